// Runs in a process of its own, so the serial counter starts as at module load.
#include <gtest/gtest.h>

#include "foundation/GPersistableNumbers.h"

TEST(FreshProcess, SerialNumbersRunFromOne) {
  GPersistableLong first;
  GPersistableLong second;
  GPersistableULong third;
  EXPECT_EQ(first.GetSerial(), 1);
  EXPECT_EQ(second.GetSerial(), 2);
  EXPECT_EQ(third.GetSerial(), 3);
  const GPersistableLong copyOfSecond(second);  // a copy of a number takes a fresh serial
  EXPECT_EQ(copyOfSecond.GetSerial(), 4);
  const GObjectBase& base = second;
  const GObjectBase rootCopy(base);  // the root's copy keeps the serial
  EXPECT_EQ(rootCopy.GetSerial(), 2);
  GPersistableLong next;
  EXPECT_EQ(next.GetSerial(), 5);
}
