// GNamedSemaphoreLock: the lock the user interface's services object hands
// out (GOSFactoryNT40::CreateLock), which also guards zrui's table of device
// contexts. A semaphore of one count without a name, so it serialises the
// threads of one process.
//
// Like every lock the services object hands out it is recursive and owned per
// thread: the holder may acquire it again and must release it as often; a
// release by a thread that holds no acquisition answers kReleaseFailed and
// changes nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "device/GLockBase.h"
#include "win32/WinTypes.h"

class GNamedSemaphoreLock : public GLockBase {
 public:
  GNamedSemaphoreLock();
  ~GNamedSemaphoreLock() override;

  // 0, or kReleaseFailed.
  int32_t Release() override;
  // 0, or -1 when the wait fails (no semaphore could be made).
  int32_t Acquire() override;

 private:
  HANDLE semaphore_;
  // The holder and its depth; written only by the holder while it holds the
  // semaphore.
  std::atomic<std::thread::id> owner_{};
  uint32_t depth_ = 0;
};
