// A small lock for the engine's own tables and semaphores: taking it when
// nobody holds it is one atomic exchange, giving it back one more; a thread
// that finds it held sleeps in the kernel (a futex) until it is given back.
// While the process has only ever had one thread (the C library's
// __libc_single_threaded, which turns false before a second thread starts
// and stays so), nobody else can hold or wait for the lock, and it is taken
// and given back with plain loads and stores: a driver takes engine locks
// several times for each of its thousands of small allocations a page.
// Not recursive. Shared between the engine stand-in's sources; not for the
// driver.
#pragma once

#include <linux/futex.h>
#include <sys/single_threaded.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

class DdiLock {
 public:
  DdiLock() = default;
  DdiLock(const DdiLock&) = delete;
  DdiLock& operator=(const DdiLock&) = delete;

  void lock() {
    if (__libc_single_threaded != 0 && state_.load(std::memory_order_relaxed) == kFree) {
      state_.store(kHeld, std::memory_order_relaxed);
      std::atomic_signal_fence(std::memory_order_acquire);
      return;
    }
    uint32_t expected = kFree;
    if (state_.compare_exchange_strong(expected, kHeld, std::memory_order_acquire,
                                       std::memory_order_relaxed))
      return;
    LockContended(expected);
  }

  bool try_lock() {
    uint32_t expected = kFree;
    return state_.compare_exchange_strong(expected, kHeld, std::memory_order_acquire,
                                          std::memory_order_relaxed);
  }

  void unlock() {
    if (__libc_single_threaded != 0) {
      // Nobody can be waiting: a waiter would be a second thread.
      std::atomic_signal_fence(std::memory_order_release);
      state_.store(kFree, std::memory_order_relaxed);
      return;
    }
    if (state_.exchange(kFree, std::memory_order_release) == kWaitedFor) Wake();
  }

 private:
  // Free; held with nobody waiting; held and somebody may be asleep on it.
  static constexpr uint32_t kFree = 0;
  static constexpr uint32_t kHeld = 1;
  static constexpr uint32_t kWaitedFor = 2;

  void LockContended(uint32_t seen) {
    // A short spin first: the holders of these locks keep them for a few
    // dozen instructions.
    for (int spins = 0; spins < 64 && seen != kWaitedFor; ++spins) {
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
      seen = kFree;
      if (state_.compare_exchange_weak(seen, kHeld, std::memory_order_acquire,
                                       std::memory_order_relaxed))
        return;
    }
    // Marked as waited for while this thread sleeps, so that the holder
    // wakes somebody when it gives the lock back.
    while (state_.exchange(kWaitedFor, std::memory_order_acquire) != kFree) {
      syscall(SYS_futex, reinterpret_cast<uint32_t*>(&state_), FUTEX_WAIT_PRIVATE, kWaitedFor,
              nullptr, nullptr, 0);
    }
  }

  void Wake() {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&state_), FUTEX_WAKE_PRIVATE, 1, nullptr,
            nullptr, 0);
  }

  std::atomic<uint32_t> state_{kFree};
  static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));
};
