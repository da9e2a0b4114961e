#include "ddi/DdiSemaphore.h"

#include <pthread.h>

#include <atomic>
#include <mutex>
#include <new>

// A plain lock with its owner beside it (pthread_self of the holding thread,
// 0 while none holds it: the C library never gives a thread the id 0). Only
// the owning thread ever writes its own id into `owner`, so a thread that
// reads its own id there holds the semaphore and only counts the nesting;
// relaxed order is enough for that test, and the lock orders everything the
// holders do.
struct DdiSemaphore {
  // The mutex always, not the engine's table lock: a holder may start a
  // thread that must then wait for it.
  std::mutex lock;
  std::atomic<pthread_t> owner{0};
  int32_t depth = 0;  // changed only by the owner
};

HSEMAPHORE EngCreateSemaphore() { return new (std::nothrow) DdiSemaphore; }

void EngDeleteSemaphore(HSEMAPHORE semaphore) { delete semaphore; }

void EngAcquireSemaphore(HSEMAPHORE semaphore) {
  if (semaphore == nullptr) return;
  const pthread_t self = pthread_self();
  if (semaphore->owner.load(std::memory_order_relaxed) == self) {
    ++semaphore->depth;
    return;
  }
  semaphore->lock.lock();
  semaphore->owner.store(self, std::memory_order_relaxed);
  semaphore->depth = 1;
}

void EngReleaseSemaphore(HSEMAPHORE semaphore) {
  if (semaphore == nullptr) return;
  if (semaphore->owner.load(std::memory_order_relaxed) != pthread_self()) {
    return;  // not held here
  }
  if (--semaphore->depth != 0) return;
  semaphore->owner.store(0, std::memory_order_relaxed);
  semaphore->lock.unlock();
}

BOOL EngIsSemaphoreOwnedByCurrentThread(HSEMAPHORE semaphore) {
  return semaphore != nullptr && semaphore->owner.load(std::memory_order_relaxed) == pthread_self()
             ? TRUE
             : FALSE;
}
