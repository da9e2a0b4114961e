/*
 * Checks that a critical section counts the entries of its owning thread and shuts other threads
 * out until the last one is left. The fixture gives each test its own section, and a helper thread
 * probes it from outside, since the owner itself could always enter again. The tests leave as
 * often as they entered, so that the section is free when the fixture deletes it.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "win32/WinCriticalSection.h"

namespace {

// TRUE when another thread could enter the section right now (it leaves again).
bool FreeForOtherThreads(CRITICAL_SECTION* section) {
  bool entered = false;
  std::thread other([&] {
    // Whoever enters must leave, so the probing thread does both before it ends; join() then makes
    // its result readable here.
    entered = TryEnterCriticalSection(section);
    if (entered) LeaveCriticalSection(section);
  });
  other.join();
  return entered;
}

class WinCriticalSectionTest : public ::testing::Test {
 protected:
  WinCriticalSectionTest() { InitializeCriticalSection(&section_); }
  ~WinCriticalSectionTest() override { DeleteCriticalSection(&section_); }
  CRITICAL_SECTION section_{};
};

TEST_F(WinCriticalSectionTest, NestedEntriesNeedOneLeaveEach) {
  EnterCriticalSection(&section_);
  EnterCriticalSection(&section_);
  // A successful try counts as a third entry, so three leaves are needed below.
  EXPECT_TRUE(TryEnterCriticalSection(&section_));
  EXPECT_FALSE(FreeForOtherThreads(&section_));
  EXPECT_TRUE(LeaveCriticalSection(&section_));
  EXPECT_TRUE(LeaveCriticalSection(&section_));
  EXPECT_FALSE(FreeForOtherThreads(&section_)) << "one entry is still held";
  EXPECT_TRUE(LeaveCriticalSection(&section_));
  EXPECT_TRUE(FreeForOtherThreads(&section_));
  EXPECT_FALSE(LeaveCriticalSection(&section_)) << "nothing left to leave";
}

TEST_F(WinCriticalSectionTest, OnlyTheOwnerCanLeave) {
  EnterCriticalSection(&section_);
  // Starts as TRUE so that the FALSE expected below can only come from the other thread's call.
  BOOL left = TRUE;
  std::thread other([&] { left = LeaveCriticalSection(&section_); });
  other.join();
  EXPECT_FALSE(left);
  EXPECT_FALSE(FreeForOtherThreads(&section_));
  EXPECT_TRUE(LeaveCriticalSection(&section_));
}

TEST_F(WinCriticalSectionTest, ExcludesOtherThreads) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 2000;
  int counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        EnterCriticalSection(&section_);
        EnterCriticalSection(&section_);
        // Reading, yielding and then writing invites lost updates: without exclusion two threads
        // could both see 5 and both write 6. With it the count reaches 4 * 2000 = 8000.
        const int seen = counter;
        std::this_thread::yield();
        counter = seen + 1;
        LeaveCriticalSection(&section_);
        LeaveCriticalSection(&section_);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(counter, kThreads * kRounds);
}

}  // namespace
