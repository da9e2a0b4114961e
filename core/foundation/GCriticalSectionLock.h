// GCriticalSectionLock: a recursive lock over a critical section.
//
// The thread that holds it may acquire it again; it is free for other threads
// once its holder has released it as often as it acquired it. Releasing when
// the calling thread holds no acquisition is an error (-2) that changes
// nothing.
#pragma once

#include <cstdint>

#include "win32/WinCriticalSection.h"

class GCriticalSectionLock {
 public:
  static constexpr int32_t kReleaseFailed = -2;

  GCriticalSectionLock();
  GCriticalSectionLock(const GCriticalSectionLock&) = delete;
  GCriticalSectionLock& operator=(const GCriticalSectionLock&) = delete;
  ~GCriticalSectionLock();

  // Initialises the section when Destroy has run, then enters it; 0.
  int32_t Acquire();
  // Leaves one acquisition of the calling thread: 0, or kReleaseFailed when it
  // holds none.
  int32_t Release();
  // Deletes the section. It must not be held, and nothing may wait for it or
  // acquire it concurrently.
  void Destroy();

 private:
  CRITICAL_SECTION section_{};
  int32_t initialised_ = 0;
};
