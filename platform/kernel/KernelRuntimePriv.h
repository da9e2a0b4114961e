// Shared inside the kernel runtime: the table of static initialisers and the
// semaphores created on first use.
#pragma once

#include <atomic>
#include <cstddef>

#include "kernel/KernelRuntime.h"

extern const KernelStaticInitializer kKernelStaticInitializers[];
extern const size_t kKernelStaticInitializerCount;

// The semaphore in `cell`, created on first use (the library's static objects
// allocate before KernelRuntimeStart runs); null when none can be made.
HSEMAPHORE KernelMakeSemaphore(std::atomic<HSEMAPHORE>& cell);
inline HSEMAPHORE KernelLazySemaphore(std::atomic<HSEMAPHORE>& cell) {
  HSEMAPHORE semaphore = cell.load(std::memory_order_acquire);
  return semaphore != nullptr ? semaphore : KernelMakeSemaphore(cell);
}
// Deletes the semaphore in `cell` and empties the cell.
void KernelDropSemaphore(std::atomic<HSEMAPHORE>& cell);

// The allocator's semaphores, made and dropped by KernelRuntimeStart/End.
void KernelMemoryStart();
void KernelMemoryEnd();
