// Engine semaphores: recursive, owned by the acquiring thread, and a real
// lock between threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <thread>
#include <vector>

#include "ddi/DdiSemaphore.h"

namespace {

// The threads the process runs now.
size_t ThreadsInProcess() {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
    ++count;
  return count;
}

// Taken while the process has a single thread, and held while a second
// thread starts and asks for it. CTest runs this case in a process of its
// own (DdiSemaphoreAlone); anywhere else another thread may already have run,
// and the case would check nothing.
TEST(DdiSemaphoreAlone, KeepsOutAThreadStartedWhileItIsHeld) {
  if (ThreadsInProcess() != 1) GTEST_SKIP() << "another thread runs already";
  HSEMAPHORE semaphore = EngCreateSemaphore();
  ASSERT_NE(semaphore, nullptr);
  EngAcquireSemaphore(semaphore);
  std::atomic<bool> got{false};
  std::thread other([&] {
    EngAcquireSemaphore(semaphore);
    got = true;
    EngReleaseSemaphore(semaphore);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(got) << "the other thread got in while the semaphore was held";
  EngReleaseSemaphore(semaphore);
  other.join();
  EXPECT_TRUE(got);
  EngDeleteSemaphore(semaphore);
}

TEST(DdiSemaphore, NestsForItsOwnerAndIgnoresOthersReleases) {
  HSEMAPHORE semaphore = EngCreateSemaphore();
  ASSERT_NE(semaphore, nullptr);
  EXPECT_FALSE(EngIsSemaphoreOwnedByCurrentThread(semaphore));
  EngAcquireSemaphore(semaphore);
  EngAcquireSemaphore(semaphore);
  EXPECT_TRUE(EngIsSemaphoreOwnedByCurrentThread(semaphore));

  bool ownedElsewhere = true;
  std::thread other([&] {
    ownedElsewhere = EngIsSemaphoreOwnedByCurrentThread(semaphore) != FALSE;
    EngReleaseSemaphore(semaphore);  // not held there: nothing happens
  });
  other.join();
  EXPECT_FALSE(ownedElsewhere);

  EngReleaseSemaphore(semaphore);
  EXPECT_TRUE(EngIsSemaphoreOwnedByCurrentThread(semaphore)) << "one release of two";
  EngReleaseSemaphore(semaphore);
  EXPECT_FALSE(EngIsSemaphoreOwnedByCurrentThread(semaphore));
  EngDeleteSemaphore(semaphore);
}

TEST(DdiSemaphore, KeepsThreadsOutOfEachOthersWork) {
  HSEMAPHORE semaphore = EngCreateSemaphore();
  ASSERT_NE(semaphore, nullptr);
  constexpr int kThreads = 4;
  constexpr int kRounds = 20000;
  // Read and written in two steps, so that two holders at once lose counts.
  volatile int64_t counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        EngAcquireSemaphore(semaphore);
        EngAcquireSemaphore(semaphore);
        const int64_t seen = counter;
        if (i % 64 == 0) std::this_thread::yield();
        counter = seen + 1;
        EngReleaseSemaphore(semaphore);
        EngReleaseSemaphore(semaphore);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(counter, int64_t{kThreads} * kRounds);
  EngDeleteSemaphore(semaphore);
}

}  // namespace
