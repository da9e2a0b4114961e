// The driver library's operator new is the kernel allocator, and only inside
// the library (see fixtures/KernelScopeProbe.cpp).
#include <gtest/gtest.h>

#include <cstdint>

#include "KernelMemory.h"

extern "C" int32_t DrvProbeStart();
extern "C" void DrvProbeEnd();
extern "C" int32_t DrvProbeLiveBlocks();
extern "C" void* DrvProbeNew();
extern "C" void DrvProbeDelete(void* block);

namespace {

TEST(KernelScopeTest, OnlyTheLibrarysNewUsesTheKernelAllocator) {
  ASSERT_EQ(DrvProbeStart(), 0);
  int32_t libraryBlocks = DrvProbeLiveBlocks();
  int32_t programBlocks = KernelLiveBlockCount();

  void* inside = DrvProbeNew();
  EXPECT_EQ(DrvProbeLiveBlocks(), libraryBlocks + 1) << "the library's new is a kernel block";
  EXPECT_EQ(*static_cast<int32_t*>(inside), 42);

  auto* outside = new int32_t(7);
  EXPECT_EQ(DrvProbeLiveBlocks(), libraryBlocks + 1) << "the program's new is not";
  EXPECT_EQ(KernelLiveBlockCount(), programBlocks);
  delete outside;

  DrvProbeDelete(inside);
  EXPECT_EQ(DrvProbeLiveBlocks(), libraryBlocks);
  DrvProbeEnd();
}

}  // namespace
