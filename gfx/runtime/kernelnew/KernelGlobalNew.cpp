// The global operator new and delete of the driver library, over the kernel
// allocator. Linked only into the driver library, whose version script
// (zrgfx.map) keeps these symbols inside it: the process that loads the
// driver keeps its own allocator, and the driver's objects all come from the
// guarded, counted kernel heap.
//
// After the bounded retries of KernelOperatorNew a failed allocation throws
// std::bad_alloc (the entry points catch it); the nothrow forms answer null.
#include <cstddef>
#include <cstdint>
#include <new>

#include "kernel/KernelMemory.h"

namespace {

void* AllocateOrThrow(std::size_t size) {
  if (void* block = KernelOperatorNew(size)) return block;
  throw std::bad_alloc();
}

// Over-aligned requests: the block's own address is kept just before the
// aligned start.
void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
  auto align = static_cast<std::size_t>(alignment);
  if (size > SIZE_MAX - align - sizeof(void*)) return nullptr;
  void* block = KernelOperatorNew(size + align + sizeof(void*));
  if (block == nullptr) return nullptr;
  auto start = reinterpret_cast<uintptr_t>(block) + sizeof(void*);
  start = (start + align - 1) & ~(static_cast<uintptr_t>(align) - 1);
  reinterpret_cast<void**>(start)[-1] = block;
  return reinterpret_cast<void*>(start);
}

void FreeAligned(void* start) {
  if (start != nullptr) KernelOperatorDelete(static_cast<void**>(start)[-1]);
}

}  // namespace

void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return KernelOperatorNew(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return KernelOperatorNew(size);
}
void operator delete(void* block) noexcept { KernelOperatorDelete(block); }
void operator delete[](void* block) noexcept { KernelOperatorDelete(block); }
void operator delete(void* block, std::size_t) noexcept { KernelOperatorDelete(block); }
void operator delete[](void* block, std::size_t) noexcept { KernelOperatorDelete(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { KernelOperatorDelete(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { KernelOperatorDelete(block); }

void* operator new(std::size_t size, std::align_val_t alignment) {
  if (void* block = AllocateAligned(size, alignment)) return block;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return operator new(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AllocateAligned(size, alignment);
}
void operator delete(void* block, std::align_val_t) noexcept { FreeAligned(block); }
void operator delete[](void* block, std::align_val_t) noexcept { FreeAligned(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { FreeAligned(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { FreeAligned(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  FreeAligned(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  FreeAligned(block);
}
