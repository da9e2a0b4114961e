/*
 * Makes a one-count semaphore recursive by remembering the holding thread and its depth; only the
 * outermost Acquire and Release touch the semaphore itself.
 */
#include "ui/GNamedSemaphoreLock.h"

#include "win32/WinSync.h"

GNamedSemaphoreLock::GNamedSemaphoreLock() : semaphore_(CreateSemaphoreW(nullptr, 1, 1, nullptr)) {}

GNamedSemaphoreLock::~GNamedSemaphoreLock() {
  if (semaphore_ != nullptr) CloseHandle(semaphore_);
}

int32_t GNamedSemaphoreLock::Acquire() {
  const std::thread::id self = std::this_thread::get_id();
  // Needs no lock: only this thread ever stores its own id, so a match cannot come from another
  // thread.
  if (owner_.load() == self) {
    ++depth_;
    return 0;
  }
  if (WaitForSingleObject(semaphore_, INFINITE) != WAIT_OBJECT_0) return -1;
  owner_.store(self);
  depth_ = 1;
  return 0;
}

int32_t GNamedSemaphoreLock::Release() {
  if (owner_.load() != std::this_thread::get_id() || depth_ == 0) return kReleaseFailed;
  if (--depth_ != 0) return 0;
  // Cleared before the semaphore is released; done afterwards, it could wipe out the id of the
  // next holder.
  owner_.store(std::thread::id());
  return ReleaseSemaphore(semaphore_, 1, nullptr) == TRUE ? 0 : kReleaseFailed;
}
