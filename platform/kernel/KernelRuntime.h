// The kernel runtime of the graphics driver: what the C runtime would give a
// user-mode library and the graphics engine does not. It starts with
// DrvEnableDriver (KernelRuntimeStart) and ends with DrvDisableDriver
// (KernelRuntimeEnd), which runs the library's static destructors and reports
// the allocator's statistics and leaks (KernelMemory.h).
//
// Static objects: the table of static initialisers (KernelInitializers.cpp)
// runs at start, in table order; each initialiser sets up its file's static
// state (a lock, a function table) and registers the matching destructor,
// and the destructors run at the end, the last registered first.
//
// Locks are engine semaphores, recursive and owned per thread.
#pragma once

#include <cstdint>

#include "ddi/DdiTypes.h"

using KernelStaticInitializer = void (*)();
using KernelStaticDestructor = void (*)();

// Empties the destructor list, creates the runtime's semaphores and runs the
// static initialisers. 0, or -1 when a semaphore could not be made.
int32_t KernelRuntimeStart();
// Runs the static destructors, then traces MallocDebugReport and
// ReportMemoryLeaks and deletes the runtime's semaphores. Blocks still live
// stay listed, so freeing them later is safe. A later start counts them, with
// whatever the library's load-time statics made before the first start, as
// the module's own: the leak report lists only blocks made since the start.
void KernelRuntimeEnd();
// The destructor-running part of KernelRuntimeEnd (the same call).
void RunStaticDestructors();

// Adds `destructor` to the list. 0, or -1 when the list cannot grow (the
// destructor is then not registered). The list grows by 32 entries.
int32_t RegisterStaticDestructor(KernelStaticDestructor destructor);

// Engine semaphores for the library's locks. Create stores the handle in
// `*semaphore` (when given) and returns it; null when none could be made.
HSEMAPHORE KernelSemaphoreCreate(HSEMAPHORE* semaphore);
void KernelSemaphoreDelete(HSEMAPHORE semaphore);
void KernelSemaphoreAcquire(HSEMAPHORE semaphore);
void KernelSemaphoreRelease(HSEMAPHORE semaphore);

// Debug output through the engine, with an empty prefix.
void KernelDebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The allocator's and the file layer's trace. It goes nowhere unless a sink
// is installed (tests install one to read the reports).
void KernelTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
using KernelTraceSink = void (*)(const char* text);
// Installs `sink` (null: none); returns the one before.
KernelTraceSink SetKernelTraceSink(KernelTraceSink sink);

// What the runtime's abort, pure-virtual-call and assertion hooks do in the
// driver: nothing; the pure-call hook answers 0. A fatal error report
// therefore returns to its caller.
void KernelAbortHook();
int32_t KernelPureCallHook();
void KernelAssertHook(const char* expression, const char* file, uint32_t line);
