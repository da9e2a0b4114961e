/*
 * Checks that a critical section lock nests within one thread, keeps other threads out and can be
 * used again after Destroy. Acquire and Release return 0 on success, and Release gives
 * kReleaseFailed to a thread that holds nothing. Plain locals carry results back from helper
 * threads because they are read only after join.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "foundation/GCriticalSectionLock.h"

namespace {

// Another thread acquires and releases the lock (blocks while it is held).
bool OtherThreadAcquires(GCriticalSectionLock& lock) {
  int32_t acquired = -1;
  std::thread other([&] {
    acquired = lock.Acquire();
    lock.Release();
  });
  other.join();
  return acquired == 0;
}

TEST(GCriticalSectionLockTest, CountsNestedAcquisitions) {
  GCriticalSectionLock lock;
  EXPECT_EQ(lock.Acquire(), 0);
  EXPECT_EQ(lock.Acquire(), 0);
  EXPECT_EQ(lock.Release(), 0);
  // Still held once: another thread waits until the last release.
  std::atomic<bool> acquired{false};
  std::thread other([&] {
    lock.Acquire();
    acquired = true;
    lock.Release();
  });
  // The wait gives the other thread time to reach its blocked Acquire. A slow start of that thread
  // could hide a fault but not fail a correct lock.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(acquired);
  EXPECT_EQ(lock.Release(), 0);
  other.join();
  EXPECT_TRUE(acquired);
  EXPECT_EQ(lock.Release(), GCriticalSectionLock::kReleaseFailed) << "nothing held";
}

TEST(GCriticalSectionLockTest, ReleaseByAnotherThreadFails) {
  GCriticalSectionLock lock;
  lock.Acquire();
  int32_t result = 0;
  std::thread other([&] { result = lock.Release(); });
  other.join();
  EXPECT_EQ(result, GCriticalSectionLock::kReleaseFailed);
  EXPECT_EQ(lock.Release(), 0);
  EXPECT_TRUE(OtherThreadAcquires(lock));
}

TEST(GCriticalSectionLockTest, DestroyedLockInitialisesAgainOnAcquire) {
  GCriticalSectionLock lock;
  lock.Destroy();
  EXPECT_EQ(lock.Release(), GCriticalSectionLock::kReleaseFailed);
  EXPECT_EQ(lock.Acquire(), 0);
  EXPECT_EQ(lock.Release(), 0);
}

}  // namespace
