// The driver's allocator: a debugging allocator over engine memory
// (EngAllocMem, pool tag "Dvtm") with guard words, statistics and a list of
// live blocks, and the operator new of the driver library over it.
//
// Each block, as the engine holds it:
//   next (older) | previous (newer) | caller | size (32 bits) |
//   front guard 0xAAAAAAAA | user area (size, at least 4 bytes) |
//   rear guard 0x55555555
// The front guard sits directly before the user area, so an underrun of one
// byte changes it; the rear guard sits directly after max(size, 4) bytes.
// KernelFree counts and traces a changed guard and frees the block anyway,
// then reports it (SetKernelDamageHandler): by default the process stops
// with a line on standard error, so that a test or fuzz run that overran a
// block fails. Under AddressSanitizer both guard words are poisoned while
// the block is live, so the sanitizer reports the stray write itself.
//
// Scope: nothing here replaces the process's allocator. The library uses it
// explicitly (KernelMalloc, KernelOperatorNew, the placement form
// `new (kKernelHeap) T`, or classes deriving from GKernelAllocated); the
// driver library routes its global operator new here with symbols that never
// leave it (kernelnew/).
//
// Statistics, the live list and the new handler are shared between threads;
// the statistics and the list are changed under the allocator semaphore
// (taken once the process has a second thread), the handler is read under
// its own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ddi/DdiMemory.h"

inline constexpr ULONG kKernelPoolTag = DdiMakeTag("Dvtm");
inline constexpr uint32_t kKernelFrontGuard = 0xAAAAAAAA;
inline constexpr uint32_t kKernelRearGuard = 0x55555555;
// How often KernelOperatorNew calls the new handler for one request before
// it gives up and answers null.
inline constexpr int32_t kKernelNewHandlerCalls = 16;
// Most blocks ReportMemoryLeaks lists.
inline constexpr int32_t kKernelLeakReportLimit = 1000;

struct KernelAllocationStatistics {
  static constexpr int kSizeClasses = 18;  // <16, >=16, 32, 64, ... 512K, >=1M
  uint32_t mallocs = 0;
  uint32_t frees = 0;
  uint32_t currentTotal = 0;  // sticks at 0xFFFFFFFF once it would wrap
  uint32_t highWatermark = 0;
  uint32_t largestRequest = 0;
  uint32_t totalAllocated = 0;  // wraps; totalWraps counts how often
  uint32_t totalWraps = 0;
  uint32_t totalFreed = 0;
  uint32_t frontErrors = 0;
  uint32_t rearErrors = 0;
  uint32_t sizeClasses[kSizeClasses] = {};
};

// A block whose guards KernelFree (or KernelPooledDelete) found changed.
struct KernelBlockDamage {
  const void* userArea = nullptr;  // freed by now: for messages only
  uint32_t size = 0;
  const void* caller = nullptr;  // the code that made it
  bool front = false;            // the front guard was changed
  bool rear = false;             // the rear guard was changed
  bool suspiciousSize = false;   // a size larger than all that is allocated
};
using KernelDamageHandler = void (*)(const KernelBlockDamage& damage);
// Installs what is called for each damaged block, after it was counted,
// traced and freed (null: the default, a line on standard error and
// abort); returns the one before. For the tests of the counting.
KernelDamageHandler SetKernelDamageHandler(KernelDamageHandler handler);

// The user area of a new block, or null when the engine has no memory (or
// the size does not fit the 32-bit size word), the process's out-of-memory
// state then marked (win32/WinOutOfMemory.h). Not zeroed.
void* KernelMalloc(size_t size);
// Frees a block of KernelMalloc; null is ignored.
void KernelFree(void* userArea);

// operator new of the driver library: KernelMalloc; when it fails, calls the
// new handler (if one is installed) and tries again, at most
// kKernelNewHandlerCalls times; null when it still fails.
void* KernelOperatorNew(size_t size);
// Null is ignored.
void KernelOperatorDelete(void* userArea);

// For the small objects made and dropped by the thousand on every page (the
// drawing commands and their bundles): KernelOperatorNew, except that a
// block of up to 512 bytes freed by KernelPooledDelete is kept for the next
// request of the same size (one size for each 8 bytes of size, at most 32
// blocks each) instead of going back to the engine. The statistics, guards and live list
// treat a kept block as freed and its reuse as a new allocation, so they read
// as without the pool; the engine counts kept blocks as the driver's until
// the runtime ends. A block from the pool is not refused by a test's
// allocation limit, which applies to engine blocks only. Under
// AddressSanitizer the pool keeps no block unless KernelSetPoolKeeping asks
// it to: each goes back to the engine and the sanitizer's quarantine, so a
// use after free is reported even after another block of the size was
// made. What the pool buys: zrkernel_bench.
void* KernelPooledNew(size_t size);
// Frees a block of KernelPooledNew (or of KernelMalloc/KernelOperatorNew);
// null is ignored.
void KernelPooledDelete(void* userArea);
// Whether the pool keeps the blocks freed into it (on by default, off under
// AddressSanitizer); answers the setting before. Turned on by the tests
// under the sanitizer, so that the keeping is tested there too: a kept block
// is then poisoned while it waits. Blocks kept before it is turned off
// stay kept until the runtime ends.
bool KernelSetPoolKeeping(bool keep);

using KernelNewHandler = void (*)();
// Installs `handler` (null: none); returns the one before.
KernelNewHandler SetKernelNewHandler(KernelNewHandler handler);

// A copy of the statistics, taken under the allocator semaphore.
KernelAllocationStatistics GetKernelAllocationStatistics();
// Blocks allocated and not yet freed, the module's own included.
int32_t KernelLiveBlockCount();
// Trace the statistics and the blocks made since the runtime started and not
// yet freed (KernelTrace).
void MallocDebugReport();
void ReportMemoryLeaks();

// `new (kKernelHeap) T(...)`: a T in kernel memory; null (and no T
// constructed) when memory runs out. Destroy it with KernelDelete.
struct GKernelHeap {
  explicit constexpr GKernelHeap() = default;
};
inline constexpr GKernelHeap kKernelHeap{};

template <typename T>
void KernelDelete(T* object) {
  if (object == nullptr) return;
  object->~T();
  KernelOperatorDelete(object);
}

// Base of classes whose objects always live in kernel memory; `new T` then
// answers null instead of throwing when memory runs out.
class GKernelAllocated {
 public:
  static void* operator new(size_t size) noexcept { return KernelOperatorNew(size); }
  static void* operator new[](size_t size) noexcept { return KernelOperatorNew(size); }
  static void operator delete(void* userArea) noexcept { KernelOperatorDelete(userArea); }
  static void operator delete[](void* userArea) noexcept { KernelOperatorDelete(userArea); }
};

void* operator new(size_t size, const GKernelHeap&) noexcept;
void* operator new[](size_t size, const GKernelHeap&) noexcept;
void operator delete(void* userArea, const GKernelHeap&) noexcept;
void operator delete[](void* userArea, const GKernelHeap&) noexcept;
