// The engine's table of live objects used by several threads at once: each
// thread's answers stay exact for its own objects while the others add,
// look up and remove theirs. Run under the thread checker as well, which
// watches the lookups that answer without the lock.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <thread>
#include <vector>

#include "ddi/DdiPriv.h"

namespace {

struct GThing {
  int value = 0;
};

TEST(DdiLiveSetThreads, EachThreadSeesItsOwnObjectsExactly) {
  constexpr int kThreads = 4;
  constexpr int kObjects = 64;
  constexpr int kRounds = 20000;
  DdiLiveSet<GThing> live;
  std::vector<std::vector<GThing>> objects(kThreads, std::vector<GThing>(kObjects));
  std::vector<int> wrong(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937 random(static_cast<unsigned>(31 + t));
      std::set<GThing*> mine;
      for (int round = 0; round < kRounds; ++round) {
        GThing* thing = &objects[t][random() % kObjects];
        switch (random() % 4) {
          case 0:
            if (!live.Add(thing)) ++wrong[t];
            mine.insert(thing);
            break;
          case 1:
            if (live.Remove(thing) != (mine.erase(thing) == 1)) ++wrong[t];
            break;
          case 2:
            // Another thread's object: any answer, but the lookup runs
            // while that thread changes the table.
            (void)live.Contains(&objects[(t + 1) % kThreads][random() % kObjects]);
            break;
          default:
            if (live.Contains(thing) != (mine.count(thing) == 1)) ++wrong[t];
            break;
        }
      }
      for (GThing* thing : mine) live.Remove(thing);
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
  for (const std::vector<GThing>& own : objects) {
    for (const GThing& thing : own) EXPECT_FALSE(live.Contains(&thing));
  }
}

}  // namespace
