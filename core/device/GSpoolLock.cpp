/*
 * Creates the spool lock on demand and offers two ways to hold it, both working on gSpoolLock.
 * TakeSpoolLock and GiveBackSpoolLock may sit in different functions and are tied together by the
 * thread's mark, while GSpoolLockHolder ties entry and exit to a scope.
 */
#include "device/GSpoolLock.h"

#include "device/GFatalError.h"
#include "device/GLockBase.h"
#include "device/GOSFactory.h"

namespace {

// Fatal errors name the spooling filter's source, as they did when the lock
// lived beside it.
constexpr const char* kSourceFile = "spoolflt";

GLockBase* gSpoolLock = nullptr;
thread_local bool gSpoolLockHeldHere = false;

}  // namespace

GLockBase* GetSpoolLock() {
  if (gSpoolLock == nullptr) {
    if (GOSFactory* factory = GetOSFactory()) factory->EnsureLock(&gSpoolLock);
  }
  return gSpoolLock;
}

void TakeSpoolLock() {
  GLockBase* lock = GetSpoolLock();
  if (lock == nullptr) return;
  if (lock->Acquire() != 0) {
    ReportFatalError(kFatalShutdown, kErrorLockAcquire, "", __LINE__, kSourceFile);
    return;
  }
  // Marked only after Acquire has succeeded, so a take that found no lock or failed leaves
  // GiveBackSpoolLock with nothing to do.
  gSpoolLockHeldHere = true;
}

void GiveBackSpoolLock() {
  if (!gSpoolLockHeldHere) return;
  gSpoolLockHeldHere = false;
  GLockBase* lock = GetSpoolLock();
  if (lock != nullptr && lock->Release() != 0) {
    ReportFatalError(kFatalShutdown, kErrorLockRelease, "", __LINE__, kSourceFile);
  }
}

bool IsSpoolLockHeldHere() { return gSpoolLockHeldHere; }

void DestroySpoolLock() {
  delete gSpoolLock;
  gSpoolLock = nullptr;
}

// Keeps the pointer so that the destructor releases the lock entered here without looking it up
// again.
GSpoolLockHolder::GSpoolLockHolder() : lock_(GetSpoolLock()) {
  if (lock_ != nullptr && lock_->Acquire() != 0) {
    ReportFatalError(kFatalShutdown, kErrorLockAcquire, "", __LINE__, kSourceFile);
  }
}

GSpoolLockHolder::~GSpoolLockHolder() {
  if (lock_ != nullptr && lock_->Release() != 0) {
    ReportFatalError(kFatalShutdown, kErrorLockRelease, "", __LINE__, kSourceFile);
  }
}
