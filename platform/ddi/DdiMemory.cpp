#include "DdiMemory.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {

struct EngineHeap {
  std::mutex lock;
  std::unordered_map<PVOID, ULONG> tags;  // live block -> its tag
  int32_t allocationsLeft = -1;           // -1: no limit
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
  heap.tags[block] = tag;
  return block;
}

void EngFreeMem(PVOID block) {
  if (block == nullptr) return;
  EngineHeap& heap = Heap();
  {
    std::lock_guard<std::mutex> guard(heap.lock);
    heap.tags.erase(block);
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
  for (const auto& [block, blockTag] : heap.tags) count += blockTag == tag ? 1 : 0;
  return count;
}
