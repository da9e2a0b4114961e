#include "kernel/KernelMemory.h"

#include <sanitizer/asan_interface.h>
#include <sys/single_threaded.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ddi/DdiSemaphore.h"
#include "kernel/KernelRuntime.h"
#include "kernel/KernelRuntimePriv.h"
#include "win32/WinOutOfMemory.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZR_KERNEL_POOL_TO_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZR_KERNEL_POOL_TO_SANITIZER 1
#endif
#endif

namespace {

struct BlockHeader {
  BlockHeader* next;      // older
  BlockHeader* previous;  // newer
  const void* caller;
  uint32_t size;
  uint32_t frontGuard;  // directly before the user area
};
static_assert(sizeof(BlockHeader) == 32, "the user area stays 16-byte aligned");

constexpr size_t kOverhead = sizeof(BlockHeader) + sizeof(uint32_t);
constexpr size_t kMinimumUserArea = 4;

std::atomic<HSEMAPHORE> allocatorLock{nullptr};
std::atomic<HSEMAPHORE> handlerLock{nullptr};
BlockHeader* newest = nullptr;  // head of the live list
// Blocks that were live when the runtime started: what the loader's static
// constructors made when the library was loaded. They belong to the module
// and go when it is unloaded, after the runtime has ended, so the leak report
// does not list them.
BlockHeader* moduleNewest = nullptr;
KernelAllocationStatistics statistics;
KernelNewHandler newHandler = nullptr;

// The allocator semaphore, taken only while the process has more than one
// thread: every block the driver makes and frees passes here, and a process
// of one thread has nobody to keep out. The C library's flag turns false
// before a second thread starts, and nothing under this lock starts one.
// What that buys: the SingleThreadShortcuts rows of zrkernel_bench and
// zrprint_bench.
class GAllocatorLock {
 public:
  GAllocatorLock()
      : semaphore_(__libc_single_threaded != 0 ? nullptr : KernelLazySemaphore(allocatorLock)) {
    if (semaphore_ != nullptr) EngAcquireSemaphore(semaphore_);
  }
  ~GAllocatorLock() {
    if (semaphore_ != nullptr) EngReleaseSemaphore(semaphore_);
  }
  GAllocatorLock(const GAllocatorLock&) = delete;
  GAllocatorLock& operator=(const GAllocatorLock&) = delete;

 private:
  HSEMAPHORE semaphore_;
};

int SizeClassOf(uint32_t size) {
  if (size < 16) return 0;
  int bit = 31 - __builtin_clz(size);  // 16 -> 4
  int sizeClass = bit - 3;
  return sizeClass < KernelAllocationStatistics::kSizeClasses
             ? sizeClass
             : KernelAllocationStatistics::kSizeClasses - 1;
}

BlockHeader* HeaderOf(void* userArea) {
  return reinterpret_cast<BlockHeader*>(static_cast<char*>(userArea) - sizeof(BlockHeader));
}

char* UserAreaOf(BlockHeader* header) { return reinterpret_cast<char*>(header + 1); }

// The user area of a block of `size` requested bytes: never below the
// minimum.
size_t UserBytes(size_t size) { return size < kMinimumUserArea ? kMinimumUserArea : size; }

// The bytes the engine gave for a block of `size` user bytes.
size_t BlockBytes(uint32_t size) { return UserBytes(size) + kOverhead; }

// Under AddressSanitizer the guard words are poisoned while the block is
// live (and a kept block's user area while it is in the pool): a write one
// byte before the user area or one past it is reported where it happens,
// not only counted when the block is freed. The words are unpoisoned to be
// written and read. Without the sanitizer these do nothing. The rear guard
// ends the engine's block, so the sanitizer can mark it from any offset.
void PoisonGuards(BlockHeader* header) {
  ASAN_POISON_MEMORY_REGION(&header->frontGuard, sizeof header->frontGuard);
  ASAN_POISON_MEMORY_REGION(UserAreaOf(header) + UserBytes(header->size), sizeof(uint32_t));
}
// From the front guard to the end of the rear guard: the block of a size
// this allocator wrote.
size_t GuardedBytes(uint32_t size) { return sizeof(uint32_t) + UserBytes(size) + sizeof(uint32_t); }
void UnpoisonBlock(BlockHeader* header) {
  ASAN_UNPOISON_MEMORY_REGION(&header->frontGuard, GuardedBytes(header->size));
}

uint32_t RearGuardOf(BlockHeader* header) {
  uint32_t guard;
  std::memcpy(&guard, UserAreaOf(header) + UserBytes(header->size), sizeof guard);
  return guard;
}

inline void CountAllocation(uint32_t size) {
  ++statistics.mallocs;
  if (size > statistics.largestRequest) statistics.largestRequest = size;
  if (statistics.currentTotal != UINT32_MAX) {
    statistics.currentTotal =
        size > UINT32_MAX - statistics.currentTotal ? UINT32_MAX : statistics.currentTotal + size;
  }
  if (statistics.currentTotal > statistics.highWatermark) {
    statistics.highWatermark = statistics.currentTotal;
  }
  if (size > UINT32_MAX - statistics.totalAllocated) ++statistics.totalWraps;
  statistics.totalAllocated += size;
  ++statistics.sizeClasses[SizeClassOf(size)];
}

// Links a block the engine gave (or the pool kept) as a new allocation of
// `size` user bytes: guards, caller, statistics and the live list. Under the
// allocator lock.
char* LinkNew(BlockHeader* header, uint32_t size32, const void* caller) {
  header->size = size32;
  UnpoisonBlock(header);
  header->frontGuard = kKernelFrontGuard;
  header->caller = caller;
  std::memcpy(UserAreaOf(header) + UserBytes(size32), &kKernelRearGuard, sizeof kKernelRearGuard);
  PoisonGuards(header);
  CountAllocation(size32);
  header->previous = nullptr;
  header->next = newest;
  if (newest != nullptr) newest->previous = header;
  newest = header;
  return UserAreaOf(header);
}

// Counts the block as freed (checking its guards) and takes it off the live
// list; the caller then gives it back to the engine or keeps it in the pool,
// and reports the damage found (ReportDamage) once the lock is released. A
// suspicious size leaves the rear guard unread. Under the allocator lock.
KernelBlockDamage UnlinkFreed(BlockHeader* header) {
  const uint32_t size = header->size;
  KernelBlockDamage damage;
  damage.userArea = UserAreaOf(header);
  damage.size = size;
  damage.caller = header->caller;
  ++statistics.frees;
  --statistics.sizeClasses[SizeClassOf(size)];
  statistics.totalFreed += size;
  // The rear guard only once the size is known to be plausible.
  ASAN_UNPOISON_MEMORY_REGION(&header->frontGuard, sizeof header->frontGuard);
  if (header->frontGuard != kKernelFrontGuard) {
    damage.front = true;
    ++statistics.frontErrors;
    KernelTrace("\tFront Watchdog Altered!\n");
  }
  if (statistics.currentTotal < size) {
    KernelTrace("\tSuspicious delete size: %lu!\n", static_cast<unsigned long>(size));
    damage.suspiciousSize = true;
  } else {
    if (statistics.currentTotal != UINT32_MAX) statistics.currentTotal -= size;
    UnpoisonBlock(header);
    uint32_t rear = RearGuardOf(header);
    if (rear != kKernelRearGuard) {
      damage.rear = true;
      ++statistics.rearErrors;
      KernelTrace("\tRear Watchdog Altered!  %lX\n", static_cast<unsigned long>(rear));
    }
  }
  if (header->previous != nullptr) {
    header->previous->next = header->next;
  } else if (newest == header) {
    newest = header->next;
  } else if (moduleNewest == header) {
    moduleNewest = header->next;
  }
  if (header->next != nullptr) header->next->previous = header->previous;
  return damage;
}

bool Sound(const KernelBlockDamage& damage) {
  return !damage.front && !damage.rear && !damage.suspiciousSize;
}

// What is done with a damaged block once it was counted, traced and freed.
// By default the process stops with a line on standard error: a write past
// a block's end (or before its start) is a bug that must fail the test or
// fuzz run that made it, which the counts and the trace (that goes nowhere
// unless a sink is set) would not.
void DamageIsFatal(const KernelBlockDamage& damage) {
  std::fprintf(stderr,
               "kernel memory: block %p of %lu bytes (made at %p) was damaged:%s%s%s; "
               "stopping\n",
               damage.userArea, static_cast<unsigned long>(damage.size), damage.caller,
               damage.front ? " the byte before it was written (front guard)" : "",
               damage.rear ? " a byte past its end was written (rear guard)" : "",
               damage.suspiciousSize ? " its size word is not one allocated" : "");
  std::abort();
}

std::atomic<KernelDamageHandler> damageHandler{nullptr};

void ReportDamage(const KernelBlockDamage& damage) {
  if (Sound(damage)) return;
  const KernelDamageHandler handler = damageHandler.load();
  (handler != nullptr ? handler : &DamageIsFatal)(damage);
}

// The pool of KernelPooledNew: freed blocks kept (as engine blocks) for the
// next request of the same size, one list for each 8 bytes of size up to
// kPoolLargestSize, which holds the first exact size freed into it (object
// sizes are multiples of 8). Open between the runtime's start and its end;
// emptied at both.
//
// Under AddressSanitizer the pool keeps nothing unless a test asks it to
// (KernelSetPoolKeeping): every freed block goes back to the engine, whose
// heap is the sanitizer's, so that a freed block waits in the sanitizer's
// quarantine before its memory is handed out again. A read or write through
// a stale pointer is then reported as a use after free even after another
// object of that size was made, where a pool that hands the newest block
// out first would put that object under the stale pointer and let the
// write corrupt it unseen. A block kept there has its user area and guards
// poisoned while it waits.
#if ZR_KERNEL_POOL_TO_SANITIZER
constexpr bool kPoolKeepsByDefault = false;
#else
constexpr bool kPoolKeepsByDefault = true;
#endif
std::atomic<bool> poolKeeps{kPoolKeepsByDefault};

struct GPoolList {
  uint32_t size = 0;
  uint32_t count = 0;
  BlockHeader* first = nullptr;  // chained through next
};
constexpr uint32_t kPoolLargestSize = 512;
constexpr size_t kPoolSizes = kPoolLargestSize / 8;
constexpr uint32_t kPoolBlocksPerSize = 32;
GPoolList pool[kPoolSizes];
bool poolOpen = false;

// The list for blocks of `size`, a free one taken for it when `claim`;
// null when the size is not pooled. Under the allocator lock.
GPoolList* PoolListFor(uint32_t size, bool claim) {
  if (!poolKeeps.load(std::memory_order_relaxed) || !poolOpen || size == 0 ||
      size > kPoolLargestSize)
    return nullptr;
  GPoolList& list = pool[(size - 1) / 8];
  if (list.size == size) return &list;
  if (list.size != 0 || !claim) return nullptr;
  list.size = size;
  return &list;
}

// Gives every pooled block back to the engine; the pool stays as `open`.
void EmptyPool(bool open) {
  BlockHeader* blocks = nullptr;
  {
    GAllocatorLock guard;
    poolOpen = open;
    for (GPoolList& list : pool) {
      while (list.first != nullptr) {
        BlockHeader* header = list.first;
        list.first = header->next;
        header->next = blocks;
        blocks = header;
      }
      list = GPoolList{};
    }
  }
  while (blocks != nullptr) {
    BlockHeader* header = blocks;
    blocks = header->next;
    DdiFreeCounted(header, static_cast<ULONG>(BlockBytes(header->size)), kKernelPoolTag);
  }
}

// A refused block marks the process's out-of-memory state: the engine's
// heap marks it for the blocks it refuses, this for the sizes it never asks
// for.
void* Allocate(size_t size, const void* caller) {
  if (size > UINT32_MAX - kOverhead - kMinimumUserArea) {
    WinMarkOutOfMemory();
    return nullptr;
  }
  uint32_t size32 = static_cast<uint32_t>(size);
  // Counted whether or not the engine gives the block; under the lock that
  // links it, so that each allocation takes the lock once. The engine counts
  // the block under the pool tag but keeps no list of its own: this one
  // holds every live block.
  void* block = DdiAllocCounted(static_cast<ULONG>(BlockBytes(size32)), kKernelPoolTag);
  if (block == nullptr) {
    {
      GAllocatorLock guard;
      CountAllocation(size32);
    }
    bool handlerInstalled;
    {
      HSEMAPHORE semaphore = KernelLazySemaphore(handlerLock);
      EngAcquireSemaphore(semaphore);
      handlerInstalled = newHandler != nullptr;
      EngReleaseSemaphore(semaphore);
    }
    if (handlerInstalled) {
      KernelTrace("Memory allocation failed in malloc; size = %lu.",
                  static_cast<unsigned long>(size32));
    }
    return nullptr;
  }
  GAllocatorLock guard;
  return LinkNew(static_cast<BlockHeader*>(block), size32, caller);
}

}  // namespace

void* KernelMalloc(size_t size) { return Allocate(size, __builtin_return_address(0)); }

void KernelFree(void* userArea) {
  if (userArea == nullptr) return;
  BlockHeader* header = HeaderOf(userArea);
  const uint32_t size = header->size;
  KernelBlockDamage damage;
  {
    GAllocatorLock guard;
    damage = UnlinkFreed(header);
  }
  DdiFreeCounted(header, static_cast<ULONG>(BlockBytes(size)), kKernelPoolTag);
  ReportDamage(damage);
}

void* KernelPooledNew(size_t size) {
  if (size <= kPoolLargestSize) {
    GAllocatorLock guard;
    if (GPoolList* list = PoolListFor(static_cast<uint32_t>(size), false)) {
      if (BlockHeader* header = list->first) {
        list->first = header->next;
        --list->count;
        return LinkNew(header, static_cast<uint32_t>(size), __builtin_return_address(0));
      }
    }
  }
  return KernelOperatorNew(size);
}

void KernelPooledDelete(void* userArea) {
  if (userArea == nullptr) return;
  BlockHeader* header = HeaderOf(userArea);
  const uint32_t size = header->size;
  KernelBlockDamage damage;
  {
    GAllocatorLock guard;
    damage = UnlinkFreed(header);
    // A damaged block goes back to the engine.
    GPoolList* list = Sound(damage) ? PoolListFor(size, true) : nullptr;
    if (list != nullptr && list->count < kPoolBlocksPerSize) {
      header->next = list->first;
      list->first = header;
      ++list->count;
      ASAN_POISON_MEMORY_REGION(&header->frontGuard, GuardedBytes(size));
      return;
    }
  }
  DdiFreeCounted(header, static_cast<ULONG>(BlockBytes(size)), kKernelPoolTag);
  ReportDamage(damage);
}

void* KernelOperatorNew(size_t size) {
  const void* caller = __builtin_return_address(0);
  for (int32_t calls = 0;; ++calls) {
    if (void* userArea = Allocate(size, caller)) return userArea;
    if (calls == kKernelNewHandlerCalls) return nullptr;
    HSEMAPHORE semaphore = KernelLazySemaphore(handlerLock);
    EngAcquireSemaphore(semaphore);
    KernelNewHandler handler = newHandler;
    EngReleaseSemaphore(semaphore);
    if (handler == nullptr) return nullptr;
    handler();
  }
}

void KernelOperatorDelete(void* userArea) { KernelFree(userArea); }

KernelDamageHandler SetKernelDamageHandler(KernelDamageHandler handler) {
  return damageHandler.exchange(handler);
}

bool KernelSetPoolKeeping(bool keep) { return poolKeeps.exchange(keep); }

KernelNewHandler SetKernelNewHandler(KernelNewHandler handler) {
  HSEMAPHORE semaphore = KernelLazySemaphore(handlerLock);
  EngAcquireSemaphore(semaphore);
  KernelNewHandler before = newHandler;
  newHandler = handler;
  EngReleaseSemaphore(semaphore);
  return before;
}

KernelAllocationStatistics GetKernelAllocationStatistics() {
  GAllocatorLock guard;
  return statistics;
}

int32_t KernelLiveBlockCount() {
  GAllocatorLock guard;
  int32_t count = 0;
  for (BlockHeader* block = newest; block != nullptr; block = block->next) ++count;
  for (BlockHeader* block = moduleNewest; block != nullptr; block = block->next) ++count;
  return count;
}

void MallocDebugReport() {
  KernelAllocationStatistics counts = GetKernelAllocationStatistics();
  auto value = [](uint32_t number) { return static_cast<unsigned long>(number); };
  KernelTrace("   MallocDebugReport:  counts for malloc/free\n");
  if (counts.mallocs == 0) return;
  KernelTrace("\tNumber of mallocs made:              %9lu\n", value(counts.mallocs));
  KernelTrace("\tNumber of frees made:                %9lu\n", value(counts.frees));
  KernelTrace("\tMemory currently allocated:          %9lu\n", value(counts.currentTotal));
  KernelTrace("\tAllocated memory high watermark:     %9lu\n", value(counts.highWatermark));
  KernelTrace("\tMaximum size requested:              %9lu\n", value(counts.largestRequest));
  if (counts.totalWraps != 0) {
    KernelTrace("\tTimes the total wrapped (too large): %9lu\n", value(counts.totalWraps));
    KernelTrace("\tTotal of all allocations (wrapped):  %9lu\n", value(counts.totalAllocated));
    KernelTrace("\tTotal of all frees (wrapped):        %9lu\n", value(counts.totalFreed));
  } else {
    KernelTrace("\tTotal of all allocations:            %9lu\n", value(counts.totalAllocated));
    KernelTrace("\tTotal of all frees:                  %9lu\n", value(counts.totalFreed));
  }
  KernelTrace("\n");
  static const char* const kClassNames[KernelAllocationStatistics::kSizeClasses] = {
      "<    16", ">=   16", ">=   32", ">=   64", ">=  128", ">=  256",
      ">=  512", ">=  1K ", ">=  2K ", ">=  4K ", ">=  8K ", ">= 16K ",
      ">= 32K ", ">= 64K ", ">= 128K", ">= 256K", ">= 512K", ">= 1M  "};
  for (int i = 0; i < KernelAllocationStatistics::kSizeClasses; ++i) {
    KernelTrace("\t# mallocs of size %s: %9lu\n", kClassNames[i], value(counts.sizeClasses[i]));
  }
  KernelTrace("\n");
  KernelTrace("\tWatchdog errors - front: %6lu\n", value(counts.frontErrors));
  KernelTrace("\tWatchdog errors - rear:  %6lu\n", value(counts.rearErrors));
  KernelTrace("\n");
  KernelTrace("\tAverage allocation size: %6lu\n", value(counts.totalAllocated / counts.mallocs));
  KernelTrace("\tNOT Resetting counts!\n");
}

void ReportMemoryLeaks() {
  KernelTrace(" Displaying memory leak data!\n");
  GAllocatorLock guard;
  if (newest == nullptr) {
    KernelTrace("Tail of linked memory list is NULL!\n");
    return;
  }
  int32_t listed = 0;
  for (BlockHeader* block = newest; block != nullptr && listed < kKernelLeakReportLimit;
       block = block->next, ++listed) {
    KernelTrace("--Leak %d: Address %lX, Size %d\n", listed,
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(block)),
                static_cast<int>(block->size));
  }
}

void KernelMemoryStart() {
  KernelLazySemaphore(allocatorLock);
  KernelLazySemaphore(handlerLock);
  EmptyPool(true);
  // What is live now is the module's: its live list joins the module list.
  GAllocatorLock guard;
  if (newest == nullptr) return;
  BlockHeader* oldest = newest;
  while (oldest->next != nullptr) oldest = oldest->next;
  oldest->next = moduleNewest;
  if (moduleNewest != nullptr) moduleNewest->previous = oldest;
  moduleNewest = newest;
  newest = nullptr;
}

void KernelMemoryEnd() {
  EmptyPool(false);
  KernelDropSemaphore(allocatorLock);
  KernelDropSemaphore(handlerLock);
}

namespace {

// The compiler's own static destructors run when the library is unloaded,
// after KernelRuntimeEnd; the blocks they free take the allocator's lock
// again and so make its semaphore anew. This object is made before every
// other static object of the library, so it is destroyed after all of them
// and deletes the semaphores they made.
class GUnloadSemaphores {
 public:
  GUnloadSemaphores() {}  // made at run time, first, so destroyed last
  ~GUnloadSemaphores() { KernelMemoryEnd(); }
};
__attribute__((init_priority(101))) GUnloadSemaphores unloadSemaphores;

}  // namespace

void* operator new(size_t size, const GKernelHeap&) noexcept { return KernelOperatorNew(size); }
void* operator new[](size_t size, const GKernelHeap&) noexcept { return KernelOperatorNew(size); }
void operator delete(void* userArea, const GKernelHeap&) noexcept {
  KernelOperatorDelete(userArea);
}
void operator delete[](void* userArea, const GKernelHeap&) noexcept {
  KernelOperatorDelete(userArea);
}
