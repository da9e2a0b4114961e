#include "ddi/DdiMemory.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {

struct LiveBlock {
  ULONG tag;
  ULONG bytes;
};

struct EngineHeap {
  std::mutex lock;
  std::unordered_map<PVOID, LiveBlock> blocks;            // live block -> its tag and size
  std::unordered_map<ULONG, DdiAllocationTotals> totals;  // per tag
  int32_t allocationsLeft = -1;                           // -1: no limit
};

EngineHeap& Heap() {
  static EngineHeap* heap = new EngineHeap;  // outlives every static destructor
  return *heap;
}

}  // namespace

PVOID EngAllocMem(ULONG flags, ULONG bytes, ULONG tag) {
  EngineHeap& heap = Heap();
  std::lock_guard<std::mutex> guard(heap.lock);
  if (heap.allocationsLeft == 0) return nullptr;
  PVOID block = std::malloc(bytes == 0 ? 1 : bytes);
  if (block == nullptr) return nullptr;
  if (heap.allocationsLeft > 0) --heap.allocationsLeft;
  if ((flags & FL_ZERO_MEMORY) != 0) std::memset(block, 0, bytes);
  heap.blocks[block] = LiveBlock{tag, bytes};
  DdiAllocationTotals& totals = heap.totals[tag];
  ++totals.liveBlocks;
  totals.liveBytes += bytes;
  if (totals.liveBytes > totals.peakBytes) totals.peakBytes = totals.liveBytes;
  return block;
}

void EngFreeMem(PVOID block) {
  if (block == nullptr) return;
  EngineHeap& heap = Heap();
  {
    std::lock_guard<std::mutex> guard(heap.lock);
    const auto found = heap.blocks.find(block);
    if (found != heap.blocks.end()) {
      DdiAllocationTotals& totals = heap.totals[found->second.tag];
      --totals.liveBlocks;
      totals.liveBytes -= found->second.bytes;
      heap.blocks.erase(found);
    }
  }
  std::free(block);
}

void DdiFailAllocationsAfter(int32_t count) {
  EngineHeap& heap = Heap();
  std::lock_guard<std::mutex> guard(heap.lock);
  heap.allocationsLeft = count < 0 ? -1 : count;
}

int32_t DdiLiveAllocations(ULONG tag) {
  EngineHeap& heap = Heap();
  std::lock_guard<std::mutex> guard(heap.lock);
  int32_t count = 0;
  for (const auto& [block, live] : heap.blocks) count += live.tag == tag ? 1 : 0;
  return count;
}

DdiAllocationTotals DdiTaggedAllocations(ULONG tag) {
  EngineHeap& heap = Heap();
  std::lock_guard<std::mutex> guard(heap.lock);
  const auto found = heap.totals.find(tag);
  return found == heap.totals.end() ? DdiAllocationTotals{} : found->second;
}

void DdiResetAllocationPeak(ULONG tag) {
  EngineHeap& heap = Heap();
  std::lock_guard<std::mutex> guard(heap.lock);
  const auto found = heap.totals.find(tag);
  if (found != heap.totals.end()) found->second.peakBytes = found->second.liveBytes;
}
