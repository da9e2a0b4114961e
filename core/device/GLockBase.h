// GLockBase: a lock handed out by the services object (GOSFactory::CreateLock).
//
// Callers pair Acquire and Release within one operation. The user-mode
// services object hands out recursive locks owned per thread: the holder may
// acquire again and must release as often. A release by a thread that holds
// no acquisition answers kReleaseFailed and changes nothing. Callers report a
// failed Acquire or Release as a fatal error (kErrorLockAcquire and
// kErrorLockRelease, GFatalError.h).
#pragma once

#include <cstdint>

class GLockBase {
 public:
  static constexpr int32_t kReleaseFailed = -2;

  GLockBase() = default;
  GLockBase(const GLockBase&) = delete;
  GLockBase& operator=(const GLockBase&) = delete;
  virtual ~GLockBase();

  // 0, or kReleaseFailed.
  virtual int32_t Release() = 0;
  // 0 once the lock is held; any other value means it was not acquired.
  virtual int32_t Acquire() = 0;
};
