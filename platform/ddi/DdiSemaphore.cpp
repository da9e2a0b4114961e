#include "ddi/DdiSemaphore.h"

#include <atomic>
#include <new>

#include "ddi/DdiLock.h"

namespace {

// Each thread's own byte: its address tells the running thread from every
// other live one without a call into the thread library. (The engine
// library is loaded with the program, so its thread-local data sits at a
// fixed offset from the thread pointer.)
thread_local char tThreadMark __attribute__((tls_model("initial-exec")));

const void* Self() { return &tThreadMark; }

}  // namespace

// A plain lock with its owner beside it. Only the owning thread ever writes
// its own mark into `owner`, so a thread that reads its own mark there holds
// the semaphore and only counts the nesting; relaxed order is enough for
// that test, and the lock orders everything the holders do.
struct DdiSemaphore {
  DdiLock lock;
  std::atomic<const void*> owner{nullptr};
  int32_t depth = 0;  // changed only by the owner
};

HSEMAPHORE EngCreateSemaphore() { return new (std::nothrow) DdiSemaphore; }

void EngDeleteSemaphore(HSEMAPHORE semaphore) { delete semaphore; }

void EngAcquireSemaphore(HSEMAPHORE semaphore) {
  if (semaphore == nullptr) return;
  const void* const self = Self();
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
  if (semaphore->owner.load(std::memory_order_relaxed) != Self()) {
    return;  // not held here
  }
  if (--semaphore->depth != 0) return;
  semaphore->owner.store(nullptr, std::memory_order_relaxed);
  semaphore->lock.unlock();
}

BOOL EngIsSemaphoreOwnedByCurrentThread(HSEMAPHORE semaphore) {
  return semaphore != nullptr && semaphore->owner.load(std::memory_order_relaxed) == Self() ? TRUE
                                                                                            : FALSE;
}
