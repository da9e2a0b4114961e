#include "ddi/DdiMemory.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "ddi/DdiLock.h"
#include "win32/WinOutOfMemory.h"

namespace {

// Each block starts with a header of its tag and size, a check value that
// tells the engine's blocks from others, and its links in the list of live
// blocks (so the engine holds every block it gave out until it is freed).
struct BlockHeader {
  ULONG tag;
  ULONG bytes;
  uint64_t check;
  BlockHeader* previous;
  BlockHeader* next;
};
static_assert(sizeof(BlockHeader) == 32, "the block stays aligned for any type");
constexpr uint64_t kCheck = 0x5A52454E47494E45u;

uint64_t CheckOf(const BlockHeader* header) {
  return kCheck ^ static_cast<uint64_t>(reinterpret_cast<uintptr_t>(header));
}

// The totals of each tag seen, in the order first seen: few tags, so a
// short list.
struct TagTotals {
  ULONG tag;
  DdiAllocationTotals totals;
};

// Every block comes from the C library and goes back to it when freed: the
// driver's thousands of small objects a page are what its allocator is made
// for (the host tunes it with mallopt), and a freed block is then the
// address sanitizer's to watch.
struct EngineHeap {
  DdiLock lock;
  BlockHeader* newest = nullptr;  // the live blocks
  std::vector<TagTotals> totals;
  size_t lastTag = 0;  // the entry of the last tag asked for
  // -1: no limit. Changed under the lock; atomic so that an allocation can
  // look before it asks the C library without taking the lock twice.
  std::atomic<int32_t> allocationsLeft{-1};

  DdiAllocationTotals& TotalsOf(ULONG tag) {
    if (lastTag < totals.size() && totals[lastTag].tag == tag) return totals[lastTag].totals;
    for (size_t i = 0; i < totals.size(); ++i) {
      if (totals[i].tag == tag) {
        lastTag = i;
        return totals[i].totals;
      }
    }
    totals.push_back(TagTotals{tag, {}});
    lastTag = totals.size() - 1;
    return totals.back().totals;
  }
  const DdiAllocationTotals* Find(ULONG tag) const {
    for (const TagTotals& entry : totals) {
      if (entry.tag == tag) return &entry.totals;
    }
    return nullptr;
  }
};

// Made before any code runs and never destroyed, so that it outlives every
// static destructor that frees a block.
union GHeapStorage {
  EngineHeap heap;
  constexpr GHeapStorage() : heap() {}
  ~GHeapStorage() {}
};
constinit GHeapStorage heapStorage;

constinit std::atomic<uint64_t> counted{0};
constinit std::atomic<uint64_t> countedBeforePages{0};
constinit std::atomic<uint64_t> refused{0};

EngineHeap& Heap() { return heapStorage.heap; }

void CountIn(DdiAllocationTotals& totals, ULONG bytes) {
  ++totals.liveBlocks;
  totals.liveBytes += bytes;
  if (totals.liveBytes > totals.peakBytes) totals.peakBytes = totals.liveBytes;
}

// Counts a new block under the lock, within a test's limit; false when the
// limit (or the memory for a new tag's totals) refuses it.
bool CountedIn(EngineHeap& heap, ULONG tag, ULONG bytes) {
  const int32_t left = heap.allocationsLeft.load(std::memory_order_relaxed);
  if (left == 0) return false;
  try {
    CountIn(heap.TotalsOf(tag), bytes);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (left > 0) heap.allocationsLeft.store(left - 1, std::memory_order_relaxed);
  return true;
}

void CountOut(EngineHeap& heap, ULONG tag, ULONG bytes) {
  DdiAllocationTotals& totals = heap.TotalsOf(tag);
  --totals.liveBlocks;
  totals.liveBytes -= bytes;
}

void Link(EngineHeap& heap, BlockHeader* header, ULONG tag, ULONG bytes) {
  header->tag = tag;
  header->bytes = bytes;
  header->check = CheckOf(header);
  header->previous = nullptr;
  header->next = heap.newest;
  if (heap.newest != nullptr) heap.newest->previous = header;
  heap.newest = header;
}

// A block refused: the process's state is marked before the caller hears
// null, so no answer the caller makes of it reaches a printed job.
PVOID Refused() {
  WinMarkOutOfMemory();
  return nullptr;
}

}  // namespace

// The count of DdiCountAllocations: off until a test turns it on, so an
// allocation looks at one flag only.
constinit std::atomic<bool> gDdiCountingAllocations{false};

PVOID EngAllocMem(ULONG flags, ULONG bytes, ULONG tag) {
  if (bytes > UINT32_MAX - sizeof(BlockHeader)) return Refused();
  if (DdiRefusesAllocation()) return Refused();
  EngineHeap& heap = Heap();
  // A test's limit refuses the block before the C library is asked; it is
  // checked again under the lock, which is taken once a block.
  if (heap.allocationsLeft.load(std::memory_order_relaxed) == 0) return Refused();
  // The C library is asked without the lock held.
  auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + bytes));
  if (header == nullptr) return Refused();
  {
    std::unique_lock<DdiLock> guard(heap.lock);
    if (!CountedIn(heap, tag, bytes)) {
      guard.unlock();
      std::free(header);
      return Refused();
    }
    Link(heap, header, tag, bytes);
  }
  PVOID block = header + 1;
  if ((flags & FL_ZERO_MEMORY) != 0) std::memset(block, 0, bytes);
  return block;
}

void EngFreeMem(PVOID block) {
  if (block == nullptr) return;
  auto* header = static_cast<BlockHeader*>(block) - 1;
  EngineHeap& heap = Heap();
  {
    std::lock_guard<DdiLock> guard(heap.lock);
    if (header->check != CheckOf(header)) return;  // not a block of the engine's
    header->check = 0;
    if (header->previous != nullptr) {
      header->previous->next = header->next;
    } else {
      heap.newest = header->next;
    }
    if (header->next != nullptr) header->next->previous = header->previous;
    CountOut(heap, header->tag, header->bytes);
  }
  std::free(header);
}

PVOID DdiAllocCounted(ULONG bytes, ULONG tag) {
  if (DdiRefusesAllocation()) return Refused();
  EngineHeap& heap = Heap();
  if (heap.allocationsLeft.load(std::memory_order_relaxed) == 0) return Refused();
  void* block = std::malloc(bytes != 0 ? bytes : 1);
  if (block == nullptr) return Refused();
  {
    std::unique_lock<DdiLock> guard(heap.lock);
    if (!CountedIn(heap, tag, bytes)) {
      guard.unlock();
      std::free(block);
      return Refused();
    }
  }
  return block;
}

void DdiFreeCounted(PVOID block, ULONG bytes, ULONG tag) {
  if (block == nullptr) return;
  EngineHeap& heap = Heap();
  {
    std::lock_guard<DdiLock> guard(heap.lock);
    CountOut(heap, tag, bytes);
  }
  std::free(block);
}

void DdiFailAllocationsAfter(int32_t count) {
  EngineHeap& heap = Heap();
  std::lock_guard<DdiLock> guard(heap.lock);
  heap.allocationsLeft.store(count < 0 ? -1 : count, std::memory_order_relaxed);
}

void DdiCountAllocations(uint64_t refuse) {
  counted.store(0);
  countedBeforePages.store(0);
  refused.store(refuse);
  gDdiCountingAllocations.store(true);
}

uint64_t DdiAllocationCount() { return counted.load(); }

uint64_t DdiAllocationCountBeforePages() { return countedBeforePages.load(); }

void DdiNoteAllocationCountBeforePages() { countedBeforePages.store(counted.load()); }

bool DdiCountAndRefuseAllocation() {
  const uint64_t number = counted.fetch_add(1) + 1;
  return number == refused.load(std::memory_order_relaxed);
}

int32_t DdiLiveAllocations(ULONG tag) {
  EngineHeap& heap = Heap();
  std::lock_guard<DdiLock> guard(heap.lock);
  const DdiAllocationTotals* totals = heap.Find(tag);
  return totals != nullptr ? totals->liveBlocks : 0;
}

DdiAllocationTotals DdiTaggedAllocations(ULONG tag) {
  EngineHeap& heap = Heap();
  std::lock_guard<DdiLock> guard(heap.lock);
  const DdiAllocationTotals* totals = heap.Find(tag);
  return totals != nullptr ? *totals : DdiAllocationTotals{};
}

void DdiResetAllocationPeak(ULONG tag) {
  EngineHeap& heap = Heap();
  std::lock_guard<DdiLock> guard(heap.lock);
  DdiAllocationTotals* totals = const_cast<DdiAllocationTotals*>(heap.Find(tag));
  if (totals != nullptr) totals->peakBytes = totals->liveBytes;
}
