/*
 * Pins dates to known Julian day numbers and the current time to the system clock. Each date is
 * built from day, month and year and then read back field by field, while impossible dates must
 * come out invalid. The clock checks depend on the machine's own clock being set to 2024 or later.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "rw/RWDate.h"
#include "rw/RWTime.h"

namespace {

TEST(RWDateTest, JulianDayNumbersAndFields) {
  struct Case {
    const char* edge;
    uint32_t day, month;
    int32_t year;
    uint32_t julian;
  };
  const Case cases[] = {
      {"reference epoch", 1, 1, 2000, 2451545},
      {"day before, across the year", 31, 12, 1999, 2451544},
      {"leap day of a 400-year leap year", 29, 2, 2000, 2451604},
      {"day after a leap day", 1, 3, 2000, 2451605},
      {"Unix epoch", 1, 1, 1970, 2440588},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    const RWDate date(c.day, c.month, c.year);
    ASSERT_TRUE(date.isValid());
    EXPECT_EQ(date.julian(), c.julian);
    EXPECT_EQ(date.day(), c.day);
    EXPECT_EQ(date.month(), c.month);
    EXPECT_EQ(date.year(), c.year);
  }
  EXPECT_LT(RWDate(31, 12, 1999), RWDate(1, 1, 2000));
}

TEST(RWDateTest, ImpossibleDatesAreInvalid) {
  EXPECT_FALSE(RWDate(29, 2, 1900).isValid()) << "1900 is not a leap year";
  EXPECT_FALSE(RWDate(31, 4, 2001).isValid());
  EXPECT_FALSE(RWDate(0, 1, 2001).isValid());
  EXPECT_FALSE(RWDate(1, 13, 2001).isValid());
  // An invalid date reports day 0, which no valid date has.
  EXPECT_EQ(RWDate(1, 13, 2001).day(), 0u);
}

// The clock is read on both sides of the call, so a second ticking over in between cannot fail the
// test. This also fixes seconds() to the epoch of system_clock.
TEST(RWTimeTest, CurrentTimeFollowsTheClock) {
  const auto before = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  const RWTime now = RWTime::currentTime();
  const auto after = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  EXPECT_GE(now.seconds(), static_cast<uint64_t>(before));
  EXPECT_LE(now.seconds(), static_cast<uint64_t>(after));
  const RWDate today = RWDate::currentDate();
  EXPECT_TRUE(today.isValid());
  EXPECT_GE(today.year(), 2024);
}

}  // namespace
