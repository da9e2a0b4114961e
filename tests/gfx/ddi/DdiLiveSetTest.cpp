// The engine's table of live objects: whatever order objects come and go
// in, it knows exactly the ones added and not yet removed.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "ddi/DdiPriv.h"

namespace {

struct GThing {
  int value = 0;
};

TEST(DdiLiveSet, KnowsExactlyTheObjectsAddedAndNotRemoved) {
  // Objects side by side (addresses a few bytes apart, as the heap gives
  // them) and in two far apart blocks, so that runs of neighbours form.
  std::vector<GThing> near(3000);
  std::vector<GThing> far(300);
  std::vector<GThing*> all;
  for (GThing& thing : near) all.push_back(&thing);
  for (GThing& thing : far) all.push_back(&thing);

  DdiLiveSet<GThing> live;
  std::set<GThing*> expected;
  std::mt19937 random(17);
  for (int round = 0; round < 20000; ++round) {
    GThing* thing = all[random() % all.size()];
    if (random() % 3 != 0) {
      ASSERT_TRUE(live.Add(thing));
      expected.insert(thing);
    } else {
      EXPECT_EQ(live.Remove(thing), expected.erase(thing) == 1) << round;
    }
    if (round % 1000 == 999) {
      for (GThing* any : all) ASSERT_EQ(live.Contains(any), expected.count(any) == 1) << round;
    }
  }
  for (GThing* thing : all) live.Remove(thing);
  for (GThing* thing : all) EXPECT_FALSE(live.Contains(thing));
  EXPECT_FALSE(live.Contains(nullptr));
  EXPECT_FALSE(live.Remove(nullptr));
}

}  // namespace
