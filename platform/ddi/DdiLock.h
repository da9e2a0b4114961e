// The lock of the engine's own tables and heap: the standard mutex (so that
// the thread checker knows it and no lock of our own has to be proven), taken
// only while the process has more than one thread. A process of one thread
// has nobody to keep out, and the engine takes these locks several times for
// every object a drawing call makes and frees; the C library's flag turns
// false before a second thread starts, so the lock is taken for real from
// then on. That holds because nothing runs under these locks but the
// table's own work: no call out, so no thread can start while one is held
// without its mutex. Not recursive. Shared between the engine stand-in's
// sources; not for the driver, and not for its semaphores (a driver may hold
// one of those while it starts a thread).
#pragma once

#include <sys/single_threaded.h>

#include <mutex>

class DdiLock {
 public:
  DdiLock() = default;
  DdiLock(const DdiLock&) = delete;
  DdiLock& operator=(const DdiLock&) = delete;

  void lock() {
    if (__libc_single_threaded != 0) {
      alone_ = true;
      return;
    }
    mutex_.lock();
    alone_ = false;
  }
  void unlock() {
    if (alone_) {
      alone_ = false;
      return;
    }
    mutex_.unlock();
  }

 private:
  std::mutex mutex_;
  // Whether the holder took it alone (without the mutex); written only by
  // the holder.
  bool alone_ = false;
};
