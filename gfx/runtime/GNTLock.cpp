/*
 * Forwards each lock call to one engine semaphore, created with the object and deleted with it.
 */
#include "runtime/GNTLock.h"

#include "ddi/DdiSemaphore.h"

GNTLock::GNTLock() : semaphore_(EngCreateSemaphore()) {}

GNTLock::~GNTLock() { EngDeleteSemaphore(semaphore_); }

int32_t GNTLock::Release() {
  EngReleaseSemaphore(semaphore_);
  return 0;
}

int32_t GNTLock::Acquire() {
  EngAcquireSemaphore(semaphore_);
  return 0;
}
