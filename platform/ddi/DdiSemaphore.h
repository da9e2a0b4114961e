// Engine semaphores: recursive locks owned by the thread that acquires them.
// Acquiring blocks until the semaphore is free or already held by the
// calling thread; each acquire is matched by one release.
#pragma once

#include "ddi/DdiTypes.h"

// A new semaphore; null when it cannot be made.
HSEMAPHORE EngCreateSemaphore();
// Deletes a semaphore nobody holds; null is ignored.
void EngDeleteSemaphore(HSEMAPHORE semaphore);
void EngAcquireSemaphore(HSEMAPHORE semaphore);
void EngReleaseSemaphore(HSEMAPHORE semaphore);
// TRUE when the calling thread holds the semaphore.
BOOL EngIsSemaphoreOwnedByCurrentThread(HSEMAPHORE semaphore);
