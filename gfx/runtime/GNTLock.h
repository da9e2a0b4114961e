// GNTLock: the lock the kernel services object hands out (CreateLock): one
// engine semaphore, recursive and owned per thread.
//
// Acquire and Release always answer 0, so the fatal lock errors of callers
// never arise in the driver. A lock whose semaphore could not be made is
// unusable: Acquire and Release then do nothing.
#pragma once

#include "ddi/DdiTypes.h"
#include "device/GLockBase.h"

class GNTLock : public GLockBase {
 public:
  GNTLock();
  ~GNTLock() override;

  int32_t Release() override;
  int32_t Acquire() override;

 private:
  HSEMAPHORE semaphore_;
};
