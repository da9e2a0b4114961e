/*
 * Implements counting semaphores on a mutex and a condition variable, with the object's own
 * address as the handle. CreateSemaphoreW registers the object in gSemaphores; ReleaseSemaphore
 * and WaitForSingleObject look it up through Find and then work on a shared reference.
 * gHandlesMutex guards the registry and each semaphore's mutex guards its count; the two are not
 * held together.
 */
#include "win32/WinSync.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "win32/WinErrors.h"
#include "win32/WinLastError.h"

struct WinSemaphore {
  std::mutex mutex;
  std::condition_variable available;
  LONG count = 0;
  LONG maximum = 0;
};

namespace {

inline constexpr LONG kTooManyPosts = 298;

std::mutex gHandlesMutex;
// Every open semaphore; shared, so that a wait in progress keeps its
// semaphore alive through a CloseHandle on another thread.
std::map<WinSemaphore*, std::shared_ptr<WinSemaphore>> gSemaphores;

// The handle serves purely as a map key and is not dereferenced, so an unknown pointer yields
// null.
std::shared_ptr<WinSemaphore> Find(HANDLE handle) {
  std::lock_guard<std::mutex> guard(gHandlesMutex);
  auto found = gSemaphores.find(static_cast<WinSemaphore*>(handle));
  return found != gSemaphores.end() ? found->second : nullptr;
}

}  // namespace

HANDLE CreateSemaphoreW(void*, LONG initial, LONG maximum, LPCWSTR name) {
  if (name != nullptr || maximum <= 0 || initial < 0 || initial > maximum) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto semaphore = std::make_shared<WinSemaphore>();
  semaphore->count = initial;
  semaphore->maximum = maximum;
  std::lock_guard<std::mutex> guard(gHandlesMutex);
  gSemaphores.emplace(semaphore.get(), semaphore);
  return semaphore.get();
}

BOOL ReleaseSemaphore(HANDLE handle, LONG count, LONG* previous) {
  std::shared_ptr<WinSemaphore> semaphore = Find(handle);
  if (semaphore == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (count <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  {
    std::lock_guard<std::mutex> guard(semaphore->mutex);
    // Compares with the room left because adding first could overflow LONG. With a maximum of 5
    // and a count of 3, releasing 2 fits and releasing 3 is refused.
    if (count > semaphore->maximum - semaphore->count) {
      SetLastError(kTooManyPosts);
      return FALSE;
    }
    if (previous != nullptr) *previous = semaphore->count;
    semaphore->count += count;
  }
  // One release may satisfy several waiters, so all wake; each rechecks the count under the mutex
  // and sleeps again at 0.
  semaphore->available.notify_all();
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  std::shared_ptr<WinSemaphore> semaphore = Find(handle);
  if (semaphore == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  std::unique_lock<std::mutex> lock(semaphore->mutex);
  const auto ready = [&] { return semaphore->count > 0; };
  if (milliseconds == INFINITE) {
    semaphore->available.wait(lock, ready);
  } else if (!semaphore->available.wait_for(lock, std::chrono::milliseconds(milliseconds), ready)) {
    return WAIT_TIMEOUT;
  }
  // The mutex is still held since the check that count is above 0, so the count cannot drop below
  // 0.
  --semaphore->count;
  return WAIT_OBJECT_0;
}

BOOL CloseHandle(HANDLE handle) {
  std::lock_guard<std::mutex> guard(gHandlesMutex);
  if (gSemaphores.erase(static_cast<WinSemaphore*>(handle)) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
