// The engine's table of live objects: whatever order objects come and go
// in, it knows exactly the ones added and not yet removed.
#include <gtest/gtest.h>

#include <new>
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

// Each thread remembers the last object it added or found, so these are the
// answers a stale memory would get wrong: the object removed, the same
// address in another set, and a set made anew where an old one was.
TEST(DdiLiveSet, RemembersALookupOnlyWhileTheObjectIsLive) {
  GThing a, b;
  DdiLiveSet<GThing> live;
  ASSERT_TRUE(live.Add(&a));
  ASSERT_TRUE(live.Add(&b));
  EXPECT_TRUE(live.Contains(&a));
  EXPECT_TRUE(live.Contains(&a));
  // Another object removed: `a` is still there, `b` is not.
  EXPECT_TRUE(live.Remove(&b));
  EXPECT_TRUE(live.Contains(&a));
  EXPECT_FALSE(live.Contains(&b));
  // The remembered object itself removed, right after a lookup.
  EXPECT_TRUE(live.Contains(&a));
  EXPECT_TRUE(live.Remove(&a));
  EXPECT_FALSE(live.Contains(&a));
  // Added again, it is found again.
  ASSERT_TRUE(live.Add(&a));
  EXPECT_TRUE(live.Contains(&a));

  // The same object in one set only.
  DdiLiveSet<GThing> other;
  EXPECT_FALSE(other.Contains(&a));
  EXPECT_TRUE(live.Contains(&a));

  // A set made where another was (a live set on the stack or in a reused
  // block) knows none of the old one's objects.
  alignas(DdiLiveSet<GThing>) unsigned char storage[sizeof(DdiLiveSet<GThing>)];
  auto* first = new (storage) DdiLiveSet<GThing>;
  ASSERT_TRUE(first->Add(&b));
  EXPECT_TRUE(first->Contains(&b));
  first->~DdiLiveSet<GThing>();
  auto* second = new (storage) DdiLiveSet<GThing>;
  EXPECT_FALSE(second->Contains(&b));
  second->~DdiLiveSet<GThing>();
}

}  // namespace
