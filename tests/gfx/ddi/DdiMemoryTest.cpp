// Engine memory totals per pool tag: live blocks and bytes, and the peak a
// program reads to see how much a driver held at once.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ddi/DdiMemory.h"
#include "win32/WinOutOfMemory.h"

namespace {

// Tags no other code uses, so blocks of other tests and of the engine do not
// enter the totals.
constexpr ULONG kTag = DdiMakeTag("Tmt1");
constexpr ULONG kOtherTag = DdiMakeTag("Tmt2");

TEST(DdiMemoryTotals, FollowAllocationsFreesAndThePeak) {
  const DdiAllocationTotals start = DdiTaggedAllocations(kTag);
  PVOID large = EngAllocMem(0, 100, kTag);
  PVOID small = EngAllocMem(FL_ZERO_MEMORY, 28, kTag);
  PVOID other = EngAllocMem(0, 1000, kOtherTag);
  ASSERT_NE(large, nullptr);
  ASSERT_NE(small, nullptr);
  ASSERT_NE(other, nullptr);

  DdiAllocationTotals totals = DdiTaggedAllocations(kTag);
  EXPECT_EQ(totals.liveBlocks, start.liveBlocks + 2);
  EXPECT_EQ(totals.liveBytes, start.liveBytes + 128);
  EXPECT_EQ(DdiLiveAllocations(kTag), totals.liveBlocks) << "the count and the totals agree";

  EngFreeMem(large);
  totals = DdiTaggedAllocations(kTag);
  EXPECT_EQ(totals.liveBytes, start.liveBytes + 28);
  EXPECT_GE(totals.peakBytes, start.liveBytes + 128) << "a free leaves the peak";

  DdiResetAllocationPeak(kTag);
  EXPECT_EQ(DdiTaggedAllocations(kTag).peakBytes, start.liveBytes + 28);
  PVOID again = EngAllocMem(0, 10, kTag);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(DdiTaggedAllocations(kTag).peakBytes, start.liveBytes + 38);
  EXPECT_GE(DdiTaggedAllocations(kOtherTag).liveBytes, 1000u) << "tags are counted apart";

  EngFreeMem(small);
  EngFreeMem(again);
  EngFreeMem(other);
  EngFreeMem(nullptr);
  totals = DdiTaggedAllocations(kTag);
  EXPECT_EQ(totals.liveBlocks, start.liveBlocks);
  EXPECT_EQ(totals.liveBytes, start.liveBytes);
}

TEST(DdiMemoryTotals, RefusedAllocationsAndUnknownTagsCountNothing) {
  const DdiAllocationTotals unknown = DdiTaggedAllocations(DdiMakeTag("Tmt9"));
  EXPECT_EQ(unknown.liveBlocks, 0);
  EXPECT_EQ(unknown.liveBytes, 0u);
  EXPECT_EQ(unknown.peakBytes, 0u);

  const DdiAllocationTotals before = DdiTaggedAllocations(kTag);
  DdiFailAllocationsAfter(0);
  PVOID refused = EngAllocMem(0, 64, kTag);
  DdiFailAllocationsAfter(-1);
  EXPECT_EQ(refused, nullptr);
  const DdiAllocationTotals after = DdiTaggedAllocations(kTag);
  EXPECT_EQ(after.liveBlocks, before.liveBlocks);
  EXPECT_EQ(after.liveBytes, before.liveBytes);
}

TEST(DdiMemoryTotals, CountedBlocksFollowTheirTagAndTheLimit) {
  // Blocks whose allocator keeps its own header: counted under the tag like
  // the engine's blocks, refused by a test's limit, and uncounted when freed
  // with their size.
  const DdiAllocationTotals start = DdiTaggedAllocations(kTag);
  auto* first = static_cast<unsigned char*>(DdiAllocCounted(40, kTag));
  auto* second = static_cast<unsigned char*>(DdiAllocCounted(24, kTag));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  std::memset(first, 0xA5, 40);  // the whole block is the caller's
  std::memset(second, 0x5A, 24);
  DdiAllocationTotals totals = DdiTaggedAllocations(kTag);
  EXPECT_EQ(totals.liveBlocks, start.liveBlocks + 2);
  EXPECT_EQ(totals.liveBytes, start.liveBytes + 64);
  EXPECT_GE(totals.peakBytes, start.liveBytes + 64);

  DdiFailAllocationsAfter(1);
  PVOID allowed = DdiAllocCounted(8, kTag);
  PVOID refused = DdiAllocCounted(8, kTag);
  DdiFailAllocationsAfter(-1);
  EXPECT_NE(allowed, nullptr);
  EXPECT_EQ(refused, nullptr);
  EXPECT_EQ(DdiTaggedAllocations(kTag).liveBlocks, start.liveBlocks + 3);

  DdiFreeCounted(allowed, 8, kTag);
  DdiFreeCounted(first, 40, kTag);
  DdiFreeCounted(nullptr, 40, kTag);
  EXPECT_EQ(DdiTaggedAllocations(kTag).liveBytes, start.liveBytes + 24);
  DdiFreeCounted(second, 24, kTag);
  totals = DdiTaggedAllocations(kTag);
  EXPECT_EQ(totals.liveBlocks, start.liveBlocks);
  EXPECT_EQ(totals.liveBytes, start.liveBytes);
}

TEST(DdiMemoryBlocks, ReusedBlocksAreWholeAndZeroedWhenAsked) {
  // Every small size, twice over: the second round may get the memory the
  // first gave back. Each block is filled to its last byte (the address
  // sanitizer checks the bounds) and must not overlap another live one.
  const DdiAllocationTotals start = DdiTaggedAllocations(kTag);
  for (int round = 0; round < 2; ++round) {
    std::vector<uint8_t*> blocks;
    for (ULONG bytes = 0; bytes <= 600; bytes += 7) {
      auto* block = static_cast<uint8_t*>(EngAllocMem(FL_ZERO_MEMORY, bytes, kTag));
      ASSERT_NE(block, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u) << bytes;
      for (ULONG i = 0; i < bytes; ++i) ASSERT_EQ(block[i], 0) << bytes << " byte " << i;
      std::memset(block, static_cast<int>(bytes & 0xFF) | 1, bytes);
      blocks.push_back(block);
    }
    ULONG bytes = 0;
    for (uint8_t* block : blocks) {
      for (ULONG i = 0; i < bytes; ++i)
        ASSERT_EQ(block[i], static_cast<uint8_t>(bytes & 0xFF) | 1) << "overwritten: " << bytes;
      bytes += 7;
    }
    for (uint8_t* block : blocks) EngFreeMem(block);
  }
  const DdiAllocationTotals end = DdiTaggedAllocations(kTag);
  EXPECT_EQ(end.liveBlocks, start.liveBlocks);
  EXPECT_EQ(end.liveBytes, start.liveBytes);
}

}  // namespace

TEST(DdiMemoryCount, OneNumberedAllocationFailsOnceAndTheRestAreCounted) {
  // The engine's blocks, its counted blocks and a program's own allocations
  // (DdiRefusesAllocation) share one count; only the numbered one fails.
  DdiCountAllocations(2);
  PVOID first = EngAllocMem(0, 16, kTag);
  PVOID refused = DdiAllocCounted(16, kTag);
  const bool programRefused = DdiRefusesAllocation();
  PVOID after = EngAllocMem(0, 16, kTag);
  const uint64_t counted = DdiAllocationCount();
  DdiCountAllocations(0);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(refused, nullptr);
  EXPECT_FALSE(programRefused) << "the failure is not kept: the next allocation succeeds";
  EXPECT_NE(after, nullptr);
  EXPECT_EQ(counted, 4u);
  EngFreeMem(first);
  EngFreeMem(after);
}

TEST(DdiMemoryCount, EveryRefusedBlockMarksTheOutOfMemoryState) {
  // Each way the engine refuses a block marks the process's state; a block
  // given marks nothing.
  struct Case {
    const char* name;
    uint64_t refuse;  // the numbered allocation refused (0: none)
    PVOID (*allocate)();
  };
  const Case cases[] = {
      {"given", 0, [] { return EngAllocMem(0, 16, kTag); }},
      {"numbered", 1, [] { return EngAllocMem(0, 16, kTag); }},
      {"counted, numbered", 1, [] { return DdiAllocCounted(16, kTag); }},
      {"too large", 0, [] { return EngAllocMem(0, UINT32_MAX, kTag); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint64_t before = WinOutOfMemoryCount();
    DdiCountAllocations(c.refuse);
    PVOID block = c.allocate();
    DdiCountAllocations(0);
    EXPECT_EQ(WinOutOfMemoryCount(), before + (block != nullptr ? 0 : 1));
    EXPECT_EQ(block != nullptr, std::string(c.name) == "given");
    if (std::string(c.name) == "counted, numbered") {
      DdiFreeCounted(block, 16, kTag);
    } else {
      EngFreeMem(block);
    }
  }
  // A test's limit too.
  const uint64_t before = WinOutOfMemoryCount();
  DdiFailAllocationsAfter(0);
  EXPECT_EQ(EngAllocMem(0, 16, kTag), nullptr);
  DdiFailAllocationsAfter(-1);
  EXPECT_EQ(WinOutOfMemoryCount(), before + 1);
}
