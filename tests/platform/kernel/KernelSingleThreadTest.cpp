// The shortcuts the kernel allocator and the collectable library's reference
// counts take while the process has one thread (plain reads and writes, no
// semaphore), and the same objects then used from two threads. The case must
// start as the process's only thread, so CTest runs it in a process of its
// own (zrkernel_single_thread), and so does the test command under
// ThreadSanitizer (zrthread_tests), which then checks that nothing done
// before the second thread started races with what that thread does.
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "kernel/KernelMemory.h"
#include "rw/RWReference.h"
#include "tests/platform/kernel/KernelRuntimeFixture.h"

namespace {

using KernelSingleThread = KernelRuntimeTest;

constexpr int kRounds = 2000;

// One round of what a page does with its drawing objects: blocks made and
// freed (some through the pool, some from the engine), a count of
// references taken and given back.
void UseTogether(RWReference& shared, int round) {
  const size_t size = static_cast<size_t>(8 + 8 * (round % 6));
  void* pooled = KernelPooledNew(size);
  void* plain = KernelMalloc(size + 600);
  shared.addReference();
  shared.addReference();
  KernelPooledDelete(pooled);
  KernelFree(plain);
  shared.removeReference();
  shared.removeReference();
}

TEST_F(KernelSingleThread, ShortcutsHoldWhenASecondThreadStartsAndBothUseTheSameObjects) {
  if (!RWSingleThreaded()) GTEST_SKIP() << "another thread ran already in this process";
  const KernelAllocationStatistics before = GetKernelAllocationStatistics();
  const int32_t live = KernelLiveBlockCount();

  // Alone: the pool fills, the live list and the counts change without a lock.
  RWReference shared;
  shared.addReference();
  std::vector<void*> madeAlone;
  for (int round = 0; round < kRounds; ++round) UseTogether(shared, round);
  for (int i = 0; i < 64; ++i)
    madeAlone.push_back(KernelPooledNew(static_cast<size_t>(16 + i % 4 * 8)));
  ASSERT_TRUE(RWSingleThreaded());

  // The second thread frees what the first made alone and both go on with the
  // same pool, live list and count.
  std::thread other([&] {
    for (int round = 0; round < kRounds; ++round) UseTogether(shared, round);
    for (void* block : madeAlone) KernelPooledDelete(block);
  });
  EXPECT_FALSE(RWSingleThreaded());
  for (int round = 0; round < kRounds; ++round) UseTogether(shared, round + 1);
  other.join();

  EXPECT_EQ(shared.removeReference(), 0u) << "every reference taken was given back";
  const KernelAllocationStatistics after = GetKernelAllocationStatistics();
  EXPECT_EQ(after.mallocs - before.mallocs, after.frees - before.frees);
  EXPECT_EQ(after.currentTotal, before.currentTotal);
  EXPECT_EQ(after.frontErrors + after.rearErrors, before.frontErrors + before.rearErrors);
  EXPECT_EQ(KernelLiveBlockCount(), live);
}

}  // namespace
