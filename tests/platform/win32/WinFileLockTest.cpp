// WinFileLock: one holder at a time, and nothing held without a lock file.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/support/ScopedEnvironment.h"
#include "win32/WinFileLock.h"

namespace {

// Locks on one file exclude each other even within one process (each opens
// the file anew), which lets a thread stand in for a second program.
TEST(WinFileLockTest, ASecondHolderWaitsUntilTheFirstLetsGo) {
  ScopedTemporaryDirectory root;
  const std::filesystem::path file = root.Path() / "printer.lock";
  std::atomic<bool> second{false};
  std::thread waiting;
  {
    const WinFileLock first(file, 0600);
    ASSERT_TRUE(first.Held());
    EXPECT_EQ(std::filesystem::status(file).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    waiting = std::thread([&] {
      const WinFileLock lock(file, 0600);
      second = lock.Held();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(second) << "taken while the first still holds it";
  }
  waiting.join();
  EXPECT_TRUE(second);
  // Once both are gone the lock is free again at once.
  EXPECT_TRUE(WinFileLock(file, 0600).Held());
}

TEST(WinFileLockTest, AFolderThatIsMissingGivesNoLock) {
  ScopedTemporaryDirectory root;
  const WinFileLock lock(root.Path() / "missing" / "printer.lock", 0600);
  EXPECT_FALSE(lock.Held());
  EXPECT_FALSE(std::filesystem::exists(root.Path() / "missing"));
}

}  // namespace
