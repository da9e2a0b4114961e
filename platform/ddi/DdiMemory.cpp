#include "ddi/DdiMemory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "ddi/DdiLock.h"
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#else
#define ASAN_POISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#endif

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

// Small blocks are made in sizes of whole granules, and a freed one is kept
// on the free list of its size for the next request of that size, up to
// kKeptBytes in all: a driver makes and drops thousands of small objects a
// page, which then cost the heap nothing.
constexpr size_t kGranule = 16;
constexpr size_t kKeptSizes = 32;  // blocks up to 512 bytes
constexpr size_t kKeptBytes = size_t{1} << 20;

// The size list of a block of `bytes`; kKeptSizes for a block too large to
// keep.
size_t SizeListOf(ULONG bytes) {
  const size_t list = bytes == 0 ? 0 : (bytes - 1) / kGranule;
  return list < kKeptSizes ? list : kKeptSizes;
}

struct EngineHeap {
  DdiLock lock;
  BlockHeader* newest = nullptr;  // the live blocks
  std::vector<TagTotals> totals;
  size_t lastTag = 0;            // the entry of the last tag asked for
  int32_t allocationsLeft = -1;  // -1: no limit
  // Freed blocks kept for reuse, linked through `next`, by size list.
  BlockHeader* kept[kKeptSizes] = {};
  size_t keptBytes = 0;

  // The totals of the tag asked for last, when it is `tag`.
  DdiAllocationTotals* LastTotals(ULONG tag) {
    return lastTag < totals.size() && totals[lastTag].tag == tag ? &totals[lastTag].totals
                                                                 : nullptr;
  }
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

EngineHeap& Heap() { return heapStorage.heap; }

// A kept block's own bytes are out of bounds to everybody until it is given
// out again, and a block's room beyond the bytes asked for always is, so
// that the address sanitizer still catches a use after free and an overrun.
void Keep(BlockHeader* header, size_t room) { ASAN_POISON_MEMORY_REGION(header + 1, room); }
void GiveOut(BlockHeader* header, size_t bytes, size_t room) {
  ASAN_UNPOISON_MEMORY_REGION(header + 1, bytes);
  ASAN_POISON_MEMORY_REGION(reinterpret_cast<char*>(header + 1) + bytes, room - bytes);
}

void CountIn(DdiAllocationTotals& totals, ULONG bytes) {
  ++totals.liveBlocks;
  totals.liveBytes += bytes;
  if (totals.liveBytes > totals.peakBytes) totals.peakBytes = totals.liveBytes;
}

// The first kept block of size list `list` (there is one), off its list.
BlockHeader* TakeKept(EngineHeap& heap, size_t list) {
  BlockHeader* header = heap.kept[list];
  heap.kept[list] = header->next;
  heap.keptBytes -= (list + 1) * kGranule;
  return header;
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

// A block from the C library (or one kept, on a first request of a tag),
// with every check.
[[gnu::noinline]] PVOID AllocateAnew(ULONG flags, ULONG bytes, ULONG tag) {
  if (bytes > UINT32_MAX - sizeof(BlockHeader)) return nullptr;
  EngineHeap& heap = Heap();
  const size_t list = SizeListOf(bytes);
  std::unique_lock<DdiLock> guard(heap.lock);
  if (heap.allocationsLeft == 0) return nullptr;
  const size_t room = list < kKeptSizes ? (list + 1) * kGranule : bytes;
  BlockHeader* header = nullptr;
  if (list < kKeptSizes && heap.kept[list] != nullptr) {
    header = TakeKept(heap, list);
  } else {
    // The heap is asked without the lock held.
    guard.unlock();
    header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + room));
    if (header == nullptr) return nullptr;
    guard.lock();
    if (heap.allocationsLeft == 0) {
      guard.unlock();
      std::free(header);
      return nullptr;
    }
  }
  GiveOut(header, bytes, room);
  try {
    CountIn(heap.TotalsOf(tag), bytes);
  } catch (const std::bad_alloc&) {
    guard.unlock();
    std::free(header);
    return nullptr;
  }
  if (heap.allocationsLeft > 0) --heap.allocationsLeft;
  Link(heap, header, tag, bytes);
  guard.unlock();
  PVOID block = header + 1;
  if ((flags & FL_ZERO_MEMORY) != 0) std::memset(block, 0, bytes);
  return block;
}

}  // namespace

PVOID EngAllocMem(ULONG flags, ULONG bytes, ULONG tag) {
  // The common case first: a kept block of the size, for the tag of the
  // last request, with no test limit in force.
  const size_t list = SizeListOf(bytes);
  if (list < kKeptSizes) {
    EngineHeap& heap = Heap();
    heap.lock.lock();
    BlockHeader* header = heap.kept[list];
    DdiAllocationTotals* totals = heap.LastTotals(tag);
    if (header != nullptr && totals != nullptr && heap.allocationsLeft < 0) {
      const size_t room = (list + 1) * kGranule;
      TakeKept(heap, list);
      CountIn(*totals, bytes);
      Link(heap, header, tag, bytes);
      heap.lock.unlock();
      GiveOut(header, bytes, room);
      PVOID block = header + 1;
      if ((flags & FL_ZERO_MEMORY) != 0) std::memset(block, 0, bytes);
      return block;
    }
    heap.lock.unlock();
  }
  return AllocateAnew(flags, bytes, tag);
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
    DdiAllocationTotals& totals = heap.TotalsOf(header->tag);
    --totals.liveBlocks;
    totals.liveBytes -= header->bytes;
    const size_t list = SizeListOf(header->bytes);
    const size_t room = (list + 1) * kGranule;
    if (list < kKeptSizes && heap.keptBytes + room <= kKeptBytes) {
      header->next = heap.kept[list];
      heap.kept[list] = header;
      heap.keptBytes += room;
      Keep(header, room);
      return;
    }
  }
  std::free(header);
}

void DdiFailAllocationsAfter(int32_t count) {
  EngineHeap& heap = Heap();
  std::lock_guard<DdiLock> guard(heap.lock);
  heap.allocationsLeft = count < 0 ? -1 : count;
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
