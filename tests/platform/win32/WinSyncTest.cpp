// Semaphores: counts within their maximum, waits that time out or are woken
// by another thread, and handles that are not semaphores.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "win32/WinErrors.h"
#include "win32/WinLastError.h"
#include "win32/WinSync.h"

namespace {

// The last error expected when a release would lift the count above its maximum.
constexpr DWORD kTooManyPosts = 298;

TEST(WinSyncTest, CountsStayWithinTheMaximum) {
  HANDLE semaphore = CreateSemaphoreW(nullptr, 1, 2, nullptr);
  ASSERT_NE(semaphore, nullptr);
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT) << "the count is used up";

  LONG previous = -1;
  // The two waits above left the count at 0, so adding 2 lands exactly on the maximum of 2 and is
  // allowed. `previous` receives the count from before the release.
  EXPECT_TRUE(ReleaseSemaphore(semaphore, 2, &previous));
  EXPECT_EQ(previous, 0);
  SetLastError(0);
  EXPECT_FALSE(ReleaseSemaphore(semaphore, 1, &previous)) << "past the maximum";
  EXPECT_EQ(GetLastError(), kTooManyPosts);
  EXPECT_EQ(previous, 0) << "nothing changes";
  EXPECT_FALSE(ReleaseSemaphore(semaphore, 0, nullptr));
  // Two waits succeed and a third times out, so the count is still 2: neither the release past the
  // maximum nor the release of zero changed it.
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(CloseHandle(semaphore));
}

TEST(WinSyncTest, AWaitIsWokenByAReleaseOnAnotherThread) {
  HANDLE semaphore = CreateSemaphoreW(nullptr, 0, 1, nullptr);
  ASSERT_NE(semaphore, nullptr);
  // Starts as WAIT_FAILED, so WAIT_OBJECT_0 can only come from the waiter's own store.
  std::atomic<DWORD> result{WAIT_FAILED};
  std::thread waiter([&] { result = WaitForSingleObject(semaphore, INFINITE); });
  // No ordering with the waiter is needed. If the release runs first, the count stays at 1 and the
  // later wait takes it at once.
  EXPECT_TRUE(ReleaseSemaphore(semaphore, 1, nullptr));
  waiter.join();
  EXPECT_EQ(result.load(), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT) << "the waiter took the count";
  EXPECT_TRUE(CloseHandle(semaphore));
}

TEST(WinSyncTest, RefusedArgumentsAndUnknownHandles) {
  struct Case {
    const char* edge;
    LONG initial, maximum;
    const char16_t* name;
  };
  // Each row breaks one rule: the initial count lies between 0 and the maximum, the maximum is
  // above 0, and the semaphore has no name.
  const Case cases[] = {
      {"negative count", -1, 1, nullptr},
      {"count above the maximum", 2, 1, nullptr},
      {"no maximum", 0, 0, nullptr},
      {"a name", 1, 1, u"Global\\lock"},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(CreateSemaphoreW(nullptr, c.initial, c.maximum, c.name), nullptr) << c.edge;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << c.edge;
  }

  HANDLE closed = CreateSemaphoreW(nullptr, 1, 1, nullptr);
  ASSERT_TRUE(CloseHandle(closed));
  int other = 0;
  // A handle already closed, the address of an ordinary variable and null must all be refused
  // alike.
  for (HANDLE handle : {closed, static_cast<HANDLE>(&other), static_cast<HANDLE>(nullptr)}) {
    SetLastError(0);
    EXPECT_EQ(WaitForSingleObject(handle, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(ReleaseSemaphore(handle, 1, nullptr));
    EXPECT_FALSE(CloseHandle(handle));
  }
}

}  // namespace
