/*
 * Wraps a critical section as a lock whose initialised_ flag makes a second Destroy do nothing,
 * makes Release fail after Destroy, and lets Acquire set the section up again.
 */
#include "foundation/GCriticalSectionLock.h"

GCriticalSectionLock::GCriticalSectionLock() {
  InitializeCriticalSection(&section_);
  initialised_ = 1;
}

GCriticalSectionLock::~GCriticalSectionLock() { Destroy(); }

int32_t GCriticalSectionLock::Acquire() {
  if (!initialised_) {
    InitializeCriticalSection(&section_);
    initialised_ = 1;
  }
  EnterCriticalSection(&section_);
  return 0;
}

int32_t GCriticalSectionLock::Release() {
  if (!initialised_) return kReleaseFailed;
  return LeaveCriticalSection(&section_) ? 0 : kReleaseFailed;
}

void GCriticalSectionLock::Destroy() {
  if (!initialised_) return;
  DeleteCriticalSection(&section_);
  initialised_ = 0;
}
