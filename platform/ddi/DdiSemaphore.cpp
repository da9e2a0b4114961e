#include "ddi/DdiSemaphore.h"

#include <atomic>
#include <mutex>
#include <new>
#include <thread>

struct DdiSemaphore {
  std::recursive_mutex mutex;
  std::atomic<std::thread::id> owner{};
  int32_t depth = 0;  // changed only by the owner
};

HSEMAPHORE EngCreateSemaphore() { return new (std::nothrow) DdiSemaphore; }

void EngDeleteSemaphore(HSEMAPHORE semaphore) { delete semaphore; }

void EngAcquireSemaphore(HSEMAPHORE semaphore) {
  if (semaphore == nullptr) return;
  semaphore->mutex.lock();
  if (semaphore->depth++ == 0) semaphore->owner.store(std::this_thread::get_id());
}

void EngReleaseSemaphore(HSEMAPHORE semaphore) {
  if (semaphore == nullptr) return;
  if (semaphore->owner.load() != std::this_thread::get_id()) return;  // not held here
  if (--semaphore->depth == 0) semaphore->owner.store(std::thread::id());
  semaphore->mutex.unlock();
}

BOOL EngIsSemaphoreOwnedByCurrentThread(HSEMAPHORE semaphore) {
  return semaphore != nullptr && semaphore->owner.load() == std::this_thread::get_id() ? TRUE
                                                                                       : FALSE;
}
