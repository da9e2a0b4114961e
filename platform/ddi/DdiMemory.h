// Engine memory: EngAllocMem and EngFreeMem, with a pool tag per block.
//
// Stand-in difference: blocks come from the process heap, small freed ones
// kept for reuse (up to 1 MiB in all); the engine keeps a count of live
// blocks per tag so tests can see what a driver left behind, and a test can
// make allocations fail. Every block refused marks the process's
// out-of-memory state (win32/WinOutOfMemory.h), so a job whose driver or
// fonts were answered null ends for lack of memory whatever they made of it.
#pragma once

#include <atomic>

#include "ddi/DdiTypes.h"

// A block of `bytes` bytes, aligned for any type, zeroed when `flags` has
// FL_ZERO_MEMORY; null when the heap (or a test's limit) refuses it.
PVOID EngAllocMem(ULONG flags, ULONG bytes, ULONG tag);
// Frees a block of EngAllocMem; null is ignored.
void EngFreeMem(PVOID block);

// A block of `bytes` bytes counted under `tag` like EngAllocMem's (live
// totals, peak, a test's limit), for an allocator that keeps its own list
// and header of each block: the engine adds neither. Freed with
// DdiFreeCounted with the same size and tag, never with EngFreeMem.
PVOID DdiAllocCounted(ULONG bytes, ULONG tag);
void DdiFreeCounted(PVOID block, ULONG bytes, ULONG tag);

// Test controls: after `count` more successful allocations every allocation
// fails, until DdiFailAllocationsAfter(-1) lifts the limit.
void DdiFailAllocationsAfter(int32_t count);
// Test controls for one allocation that fails, as a heap that ran out once
// would: from the call on, every allocation the engine makes and every one a
// program routes through DdiRefusesAllocation is counted, and the one
// numbered `refuse` (from 1) is refused; 0 refuses none and only counts.
// DdiAllocationCount answers how many were counted.
// DdiAllocationCountBeforePages answers how many had been counted when the
// engine last made ready for a job's pages (DdiPrepareForJob), so that a
// sweep can aim at what a job's pages allocate.
void DdiCountAllocations(uint64_t refuse);
uint64_t DdiAllocationCount();
uint64_t DdiAllocationCountBeforePages();
// What DdiPrepareForJob calls to note it.
void DdiNoteAllocationCountBeforePages();
// Counts one allocation when counting (above) and answers whether it is the
// one to refuse; false at once when not counting. Inline: every allocation
// of the engine asks, and outside the sweep the answer is one relaxed load.
extern std::atomic<bool> gDdiCountingAllocations;
bool DdiCountAndRefuseAllocation();
inline bool DdiRefusesAllocation() {
  return gDdiCountingAllocations.load(std::memory_order_relaxed) && DdiCountAndRefuseAllocation();
}
// Blocks allocated with `tag` and not yet freed.
int32_t DdiLiveAllocations(ULONG tag);

// The blocks with `tag` as totals: those live now, and the most bytes that
// were live at once since the engine started or since the last
// DdiResetAllocationPeak. A program that loads a driver reads the driver's
// memory here (the driver's allocator takes every block from the engine).
struct DdiAllocationTotals {
  int32_t liveBlocks = 0;
  uint64_t liveBytes = 0;
  uint64_t peakBytes = 0;
};
DdiAllocationTotals DdiTaggedAllocations(ULONG tag);
// Starts the peak of `tag` again from its live bytes.
void DdiResetAllocationPeak(ULONG tag);

// The tag of four characters as the engine reads it ("Dvtm" for the driver's
// blocks): the first character in the low byte.
constexpr ULONG DdiMakeTag(const char (&text)[5]) {
  return static_cast<ULONG>(static_cast<uint8_t>(text[0])) |
         static_cast<ULONG>(static_cast<uint8_t>(text[1])) << 8 |
         static_cast<ULONG>(static_cast<uint8_t>(text[2])) << 16 |
         static_cast<ULONG>(static_cast<uint8_t>(text[3])) << 24;
}
