/*
 * A null from the kernel pool becomes an exception here, so callers of GPooledNew need no null
 * check in either build.
 */
#include "graphics/GPooledBlocks.h"

#include <new>

#if ZR_KERNEL_BUILD
#include "kernel/KernelMemory.h"
#endif

void* GPooledNew(size_t size) {
#if ZR_KERNEL_BUILD
  if (void* block = KernelPooledNew(size)) return block;
  throw std::bad_alloc();
#else
  return ::operator new(size);
#endif
}

void GPooledDelete(void* block) noexcept {
#if ZR_KERNEL_BUILD
  KernelPooledDelete(block);
#else
  ::operator delete(block);
#endif
}
