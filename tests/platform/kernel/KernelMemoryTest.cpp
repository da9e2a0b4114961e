#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "kernel/KernelMemory.h"
#include "tests/platform/kernel/KernelRuntimeFixture.h"
#include "win32/WinOutOfMemory.h"

#if defined(__has_feature)
#define ZR_CLANG_ADDRESS_SANITIZER __has_feature(address_sanitizer)
#else
#define ZR_CLANG_ADDRESS_SANITIZER 0
#endif
#if defined(__SANITIZE_ADDRESS__) || ZR_CLANG_ADDRESS_SANITIZER
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

namespace {

using KernelMemoryTest = KernelRuntimeTest;

// Changes a byte out of the sanitizer's sight: the damage whose counting is
// tested (the sanitizer would stop the test at the write itself).
__attribute__((noinline, no_sanitize_address)) void Damage(char* byte) { *byte ^= 0x01; }
// A guard word, read out of the sanitizer's sight too (byte by byte: a call
// of memcpy would be checked).
__attribute__((noinline, no_sanitize_address)) uint32_t GuardAt(const char* at) {
  uint32_t word = 0;
  for (int i = 3; i >= 0; --i) word = word << 8 | static_cast<unsigned char>(at[i]);
  return word;
}

// The damaged blocks reported while it lives, instead of stopping the
// process.
class ScopedDamageRecord {
 public:
  ScopedDamageRecord() : before_(SetKernelDamageHandler(&Record)) { Reports().clear(); }
  ~ScopedDamageRecord() { SetKernelDamageHandler(before_); }
  static std::vector<KernelBlockDamage>& Reports() {
    static std::vector<KernelBlockDamage> reports;
    return reports;
  }

 private:
  static void Record(const KernelBlockDamage& damage) { Reports().push_back(damage); }
  KernelDamageHandler before_;
};

// The pool keeps its blocks while it lives, under the sanitizer too.
class ScopedPoolKeeping {
 public:
  ScopedPoolKeeping() : before_(KernelSetPoolKeeping(true)) {}
  ~ScopedPoolKeeping() { KernelSetPoolKeeping(before_); }

 private:
  bool before_;
};

// Restores the engine's allocations and the new handler at the end of a test.
class ScopedAllocationFailure {
 public:
  explicit ScopedAllocationFailure(int32_t after) { DdiFailAllocationsAfter(after); }
  ~ScopedAllocationFailure() {
    DdiFailAllocationsAfter(-1);
    SetKernelNewHandler(nullptr);
  }
};

TEST_F(KernelMemoryTest, BlocksCarryGuardsAndAreCountedInTheirSizeClass) {
  KernelAllocationStatistics before = GetKernelAllocationStatistics();
  int32_t engineBlocks = DdiLiveAllocations(kKernelPoolTag);
  void* small = KernelMalloc(3);
  void* large = KernelMalloc(70000);
  ASSERT_NE(small, nullptr);
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(large) % 16, 0u) << "the user area is aligned";
  EXPECT_EQ(DdiLiveAllocations(kKernelPoolTag), engineBlocks + 2) << "engine blocks carry Dvtm";

  EXPECT_EQ(GuardAt(static_cast<char*>(small) - 4), kKernelFrontGuard)
      << "the front guard sits right before the user area";
  EXPECT_EQ(GuardAt(static_cast<char*>(small) + 4), kKernelRearGuard)
      << "a 3-byte request has its rear guard 4 bytes in";
  EXPECT_EQ(GuardAt(static_cast<char*>(large) + 70000), kKernelRearGuard);

  KernelAllocationStatistics during = GetKernelAllocationStatistics();
  EXPECT_EQ(during.mallocs - before.mallocs, 2u);
  EXPECT_EQ(during.currentTotal - before.currentTotal, 70003u);
  EXPECT_EQ(during.sizeClasses[0] - before.sizeClasses[0], 1u);    // < 16
  EXPECT_EQ(during.sizeClasses[13] - before.sizeClasses[13], 1u);  // >= 64K
  EXPECT_GE(during.largestRequest, 70000u);
  EXPECT_GE(during.highWatermark, during.currentTotal);

  KernelFree(small);
  KernelFree(large);
  KernelFree(nullptr);
  KernelAllocationStatistics after = GetKernelAllocationStatistics();
  EXPECT_EQ(after.frees - before.frees, 2u);
  EXPECT_EQ(after.currentTotal, before.currentTotal);
  EXPECT_EQ(after.totalFreed - before.totalFreed, 70003u);
  EXPECT_EQ(after.sizeClasses[0], before.sizeClasses[0]);
  EXPECT_EQ(after.frontErrors, before.frontErrors);
  EXPECT_EQ(after.rearErrors, before.rearErrors);
  EXPECT_EQ(DdiLiveAllocations(kKernelPoolTag), engineBlocks);
}

TEST_F(KernelMemoryTest, UnderrunAndOverrunAreCountedAndTheBlockIsStillFreed) {
  struct Case {
    const char* edge;
    size_t size;
    ptrdiff_t damagedByte;  // relative to the user area
    bool front;
  } cases[] = {
      {"one byte before the user area", 8, -1, true},
      {"first byte after a 3-byte request's 4-byte area", 3, 4, false},
      {"first byte after the user area", 40, 40, false},
  };
  ScopedDamageRecord record;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    int32_t engineBlocks = DdiLiveAllocations(kKernelPoolTag);
    KernelAllocationStatistics before = GetKernelAllocationStatistics();
    auto* block = static_cast<char*>(KernelMalloc(c.size));
    ASSERT_NE(block, nullptr);
    Damage(block + c.damagedByte);
    Trace().clear();
    ScopedDamageRecord::Reports().clear();
    KernelFree(block);
    KernelAllocationStatistics after = GetKernelAllocationStatistics();
    EXPECT_EQ(after.frontErrors - before.frontErrors, c.front ? 1u : 0u);
    EXPECT_EQ(after.rearErrors - before.rearErrors, c.front ? 0u : 1u);
    EXPECT_NE(Trace().find(c.front ? "Front Watchdog Altered!" : "Rear Watchdog Altered!"),
              std::string::npos);
    EXPECT_EQ(DdiLiveAllocations(kKernelPoolTag), engineBlocks);
    ASSERT_EQ(ScopedDamageRecord::Reports().size(), 1u) << "the damage is reported once";
    const KernelBlockDamage& damage = ScopedDamageRecord::Reports()[0];
    EXPECT_EQ(damage.userArea, block);
    EXPECT_EQ(damage.size, c.size);
    EXPECT_EQ(damage.front, c.front);
    EXPECT_EQ(damage.rear, !c.front);
  }
  // Inside the 4-byte minimum area nothing is damaged.
  ScopedDamageRecord::Reports().clear();
  KernelAllocationStatistics before = GetKernelAllocationStatistics();
  auto* block = static_cast<char*>(KernelMalloc(3));
  block[3] = 'x';
  KernelFree(block);
  EXPECT_EQ(GetKernelAllocationStatistics().rearErrors, before.rearErrors);
  EXPECT_TRUE(ScopedDamageRecord::Reports().empty());
}

// A byte written just before a block or just past it fails the run that
// wrote it, whatever made the block: under AddressSanitizer at the write
// (the guards are poisoned), otherwise when the block is freed (the
// allocator's own check stops the process).
TEST_F(KernelMemoryTest, AByteBeforeOrPastABlockStopsTheRun) {
  ScopedPoolKeeping keeping;
  // (The front guard shares the sanitizer's 8-byte granule with the size
  // word, which stays readable: a stray write into it is an "unknown
  // crash" to the sanitizer.)
  const char* const stop = kAddressSanitizer ? "AddressSanitizer: (use-after-poison|unknown-crash)"
                                             : "kernel memory: block .* of 40 bytes .* damaged";
  const struct {
    const char* edge;
    void* (*make)(size_t);
    void (*free)(void*);
  } ways[] = {
      {"KernelMalloc", &KernelMalloc, &KernelFree},
      {"KernelOperatorNew", &KernelOperatorNew, &KernelOperatorDelete},
      {"KernelPooledNew", &KernelPooledNew, &KernelPooledDelete},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.edge);
    // A block from the pool as well as one new from the engine.
    way.free(way.make(40));
    for (const ptrdiff_t offset : {ptrdiff_t{-1}, ptrdiff_t{40}}) {
      SCOPED_TRACE(offset);
      EXPECT_DEATH(
          {
            auto* block = static_cast<volatile char*>(way.make(40));
            block[offset] = static_cast<char>(block[offset] + 1);
            way.free(const_cast<char*>(block));
          },
          stop);
    }
  }
}

int handlerCalls = 0;
void CountingHandler() { ++handlerCalls; }
void FreeingHandler() {
  ++handlerCalls;
  DdiFailAllocationsAfter(-1);
}

TEST_F(KernelMemoryTest, OperatorNewCallsTheHandlerABoundedNumberOfTimes) {
  ScopedAllocationFailure failing(0);
  handlerCalls = 0;
  EXPECT_EQ(KernelOperatorNew(16), nullptr) << "no handler: null at once";
  EXPECT_EQ(handlerCalls, 0);

  Trace().clear();
  EXPECT_EQ(SetKernelNewHandler(&CountingHandler), nullptr);
  EXPECT_EQ(KernelOperatorNew(16), nullptr);
  EXPECT_EQ(handlerCalls, kKernelNewHandlerCalls) << "a handler that frees nothing is given up";
  EXPECT_NE(Trace().find("Memory allocation failed in malloc; size = 16."), std::string::npos);

  handlerCalls = 0;
  EXPECT_EQ(SetKernelNewHandler(&FreeingHandler), &CountingHandler);
  void* block = KernelOperatorNew(16);
  EXPECT_NE(block, nullptr) << "the retry after the handler freed memory succeeds";
  EXPECT_EQ(handlerCalls, 1);
  KernelOperatorDelete(block);
  KernelOperatorDelete(nullptr);
}

// A block refused, by the engine or for a size the block's header cannot
// hold, marks the process's out-of-memory state; one given marks nothing.
TEST_F(KernelMemoryTest, ARefusedBlockMarksTheOutOfMemoryState) {
  const uint64_t start = WinOutOfMemoryCount();
  void* given = KernelMalloc(16);
  EXPECT_NE(given, nullptr);
  EXPECT_EQ(WinOutOfMemoryCount(), start);
  KernelFree(given);
  EXPECT_EQ(KernelMalloc(SIZE_MAX - 8), nullptr);
  EXPECT_EQ(WinOutOfMemoryCount(), start + 1) << "too large";
  {
    ScopedAllocationFailure failing(0);
    EXPECT_EQ(KernelOperatorNew(16), nullptr);
  }
  EXPECT_EQ(WinOutOfMemoryCount(), start + 2) << "refused by the engine";
}

// The pool's keeping, under the sanitizer too (where it is turned on for
// the test).
TEST_F(KernelMemoryTest, PooledBlocksAreKeptForTheSameSizeAndCountedAsFreedAndNew) {
  ScopedPoolKeeping keeping;
  ScopedDamageRecord record;
  KernelAllocationStatistics before = GetKernelAllocationStatistics();
  const int32_t live = KernelLiveBlockCount();
  const int32_t engineBlocks = DdiLiveAllocations(kKernelPoolTag);
  auto* first = static_cast<char*>(KernelPooledNew(40));
  ASSERT_NE(first, nullptr);
  std::memset(first, 0x5A, 40);
  KernelPooledDelete(first);
  EXPECT_EQ(KernelLiveBlockCount(), live) << "a kept block is not live";
  EXPECT_EQ(DdiLiveAllocations(kKernelPoolTag), engineBlocks + 1) << "the engine still counts it";
  if (kAddressSanitizer) {
    volatile char* stale = first;
    EXPECT_DEATH(stale[0] = 1, "use-after-poison") << "a kept block is poisoned while it waits";
  }

  // Another size does not take it; the same size does, with fresh guards.
  void* other = KernelPooledNew(48);
  EXPECT_NE(other, first);
  auto* again = static_cast<char*>(KernelPooledNew(40));
  EXPECT_EQ(again, first);
  std::memset(again, 0x33, 40);  // the whole user area is usable again
  EXPECT_EQ(GuardAt(again - 4), kKernelFrontGuard);
  EXPECT_EQ(GuardAt(again + 40), kKernelRearGuard);
  EXPECT_EQ(KernelLiveBlockCount(), live + 2);

  // A block whose guard was damaged is counted, reported and goes back to
  // the engine.
  Damage(again + 40);
  KernelPooledDelete(again);
  KernelPooledDelete(other);
  KernelPooledDelete(nullptr);
  KernelAllocationStatistics after = GetKernelAllocationStatistics();
  EXPECT_EQ(after.mallocs - before.mallocs, 3u);
  EXPECT_EQ(after.frees - before.frees, 3u);
  EXPECT_EQ(after.currentTotal, before.currentTotal);
  EXPECT_EQ(after.rearErrors - before.rearErrors, 1u);
  ASSERT_EQ(ScopedDamageRecord::Reports().size(), 1u);
  EXPECT_TRUE(ScopedDamageRecord::Reports()[0].rear);
  EXPECT_EQ(DdiLiveAllocations(kKernelPoolTag), engineBlocks + 1)
      << "only the 48-byte block is kept";
  void* fromEngine = KernelPooledNew(40);
  EXPECT_EQ(DdiLiveAllocations(kKernelPoolTag), engineBlocks + 2)
      << "the damaged block was not kept";
  KernelPooledDelete(fromEngine);
  EXPECT_EQ(DdiLiveAllocations(kKernelPoolTag), engineBlocks + 2) << "both sizes kept";

  // The runtime's end gives the kept blocks back (with the runtime's own).
  EndRuntime();
  EXPECT_LE(DdiLiveAllocations(kKernelPoolTag), engineBlocks);
}

// Under AddressSanitizer a pooled block's free is the engine's: a write
// through a stale pointer is reported as a use after free even once another
// block of the same size was made, which a pool handing its newest block
// out again would have put under the stale pointer.
TEST_F(KernelMemoryTest, AUseAfterFreeIsReportedAfterTheSizeWasMadeAgain) {
#if !defined(__SANITIZE_ADDRESS__) && !ZR_CLANG_ADDRESS_SANITIZER
  GTEST_SKIP() << "built without AddressSanitizer";
#endif
  const int32_t engineBlocks = DdiLiveAllocations(kKernelPoolTag);
  auto* block = static_cast<char*>(KernelPooledNew(40));
  ASSERT_NE(block, nullptr);
  KernelPooledDelete(block);
  EXPECT_EQ(DdiLiveAllocations(kKernelPoolTag), engineBlocks) << "the engine took it back";
  auto* again = static_cast<char*>(KernelPooledNew(40));
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again, block) << "the freed block waits in the quarantine";
  std::memset(again, 0x5A, 40);
  volatile char* stale = block;
  // The last byte of the object, and the block header before it.
  for (const ptrdiff_t offset : {ptrdiff_t{39}, ptrdiff_t{-12}}) {
    SCOPED_TRACE(offset);
    EXPECT_DEATH(stale[offset] = 1, "heap-use-after-free");
  }
  KernelPooledDelete(again);
}

struct GCounted : GKernelAllocated {
  explicit GCounted(int value) : value(value) {}
  int value;
};

TEST_F(KernelMemoryTest, ClassAndPlacementFormsUseTheKernelHeap) {
  int32_t live = KernelLiveBlockCount();
  auto* counted = new GCounted(7);
  auto* numbers = new (kKernelHeap) int32_t[4]{1, 2, 3, 4};
  EXPECT_EQ(KernelLiveBlockCount(), live + 2);
  EXPECT_EQ(counted->value, 7);
  EXPECT_EQ(numbers[3], 4);
  delete counted;
  KernelOperatorDelete(numbers);
  EXPECT_EQ(KernelLiveBlockCount(), live);

  // The process allocator is untouched: a plain new is not a kernel block.
  auto* plain = new int32_t(5);
  EXPECT_EQ(KernelLiveBlockCount(), live);
  delete plain;

  ScopedAllocationFailure failing(0);
  EXPECT_EQ(new GCounted(1), nullptr) << "failure answers null instead of throwing";
}

TEST_F(KernelMemoryTest, StatisticsStayExactUnderConcurrentUse) {
  KernelAllocationStatistics before = GetKernelAllocationStatistics();
  constexpr int kThreads = 4;
  constexpr int kRounds = 2000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < kRounds; ++i) {
        KernelFree(KernelMalloc(static_cast<size_t>(i % 100)));
        // The pool's blocks move between threads too.
        KernelPooledDelete(KernelPooledNew(static_cast<size_t>(8 + 8 * (i % 4))));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  KernelAllocationStatistics after = GetKernelAllocationStatistics();
  EXPECT_EQ(after.mallocs - before.mallocs, uint32_t{2 * kThreads * kRounds});
  EXPECT_EQ(after.frees - before.frees, uint32_t{2 * kThreads * kRounds});
  EXPECT_EQ(after.currentTotal, before.currentTotal);
  for (int i = 0; i < KernelAllocationStatistics::kSizeClasses; ++i) {
    EXPECT_EQ(after.sizeClasses[i], before.sizeClasses[i]) << "size class " << i;
  }
}

std::vector<int> destructorOrder;
template <int N>
void RecordDestructor() {
  destructorOrder.push_back(N);
}

TEST_F(KernelMemoryTest, StaticDestructorsRunLastFirstAndTheListGrowsBy32) {
  destructorOrder.clear();
  ASSERT_EQ(RegisterStaticDestructor(&RecordDestructor<1>), 0);
  // Fill the list past its first 32 entries, whatever the initialisers took.
  for (int i = 0; i < 40; ++i) ASSERT_EQ(RegisterStaticDestructor(&RecordDestructor<2>), 0);
  ASSERT_EQ(RegisterStaticDestructor(&RecordDestructor<3>), 0);
  EndRuntime();
  ASSERT_EQ(destructorOrder.size(), 42u);
  EXPECT_EQ(destructorOrder.front(), 3);
  EXPECT_EQ(destructorOrder.back(), 1) << "the first registered runs last";
}

TEST_F(KernelMemoryTest, ADestructorListThatCannotGrowRefuses) {
  int accepted = 0;
  {
    ScopedAllocationFailure failing(0);
    while (RegisterStaticDestructor(&RecordDestructor<4>) == 0) ++accepted;
  }
  EXPECT_LT(accepted, 32) << "only the free entries of the current array are taken";
  destructorOrder.clear();
  EndRuntime();
  EXPECT_EQ(static_cast<int>(destructorOrder.size()), accepted);
}

TEST_F(KernelMemoryTest, LeakReportListsLiveBlocksAndIsEmptyOnceAllIsFreed) {
  EndRuntime();
  // Blocks from before this test (the test framework's own are not kernel
  // blocks) would show here; there are none.
  EXPECT_NE(Trace().find("Tail of linked memory list is NULL!"), std::string::npos) << Trace();
  EXPECT_NE(Trace().find("MallocDebugReport"), std::string::npos);

  StartRuntime();
  void* leaked = KernelMalloc(24);
  Trace().clear();
  ReportMemoryLeaks();
  EXPECT_NE(Trace().find("--Leak 0: Address "), std::string::npos);
  EXPECT_NE(Trace().find(", Size 24\n"), std::string::npos);
  KernelFree(leaked);
  Trace().clear();
  EndRuntime();
  EXPECT_NE(Trace().find("Tail of linked memory list is NULL!"), std::string::npos);
  EXPECT_EQ(Trace().find("--Leak"), std::string::npos);
  EXPECT_NE(Trace().find("\tWatchdog errors - front: "), std::string::npos);
  EXPECT_NE(Trace().find("\t# mallocs of size >= 1M  : "), std::string::npos);
}

TEST_F(KernelMemoryTest, LeakReportStopsAtTheLimit) {
  std::vector<void*> blocks;
  for (int i = 0; i < kKernelLeakReportLimit + 5; ++i) blocks.push_back(KernelMalloc(1));
  Trace().clear();
  ReportMemoryLeaks();
  EXPECT_NE(Trace().find("--Leak 999:"), std::string::npos);
  EXPECT_EQ(Trace().find("--Leak 1000:"), std::string::npos);
  for (void* block : blocks) KernelFree(block);
}

}  // namespace

namespace {

// Blocks made before the start are the library's load-time statics: the
// module's, freed at unload, after the runtime has ended. The leak report
// leaves them out; they still count as live and can be freed at any time.
TEST_F(KernelMemoryTest, BlocksFromBeforeTheStartAreTheModulesAndNotReported) {
  EndRuntime();
  void* early = KernelMalloc(5);  // as the library's static objects allocate at load
  ASSERT_NE(early, nullptr);
  StartRuntime();
  void* late = KernelMalloc(7);
  ASSERT_NE(late, nullptr);
  Trace().clear();
  ReportMemoryLeaks();
  EXPECT_EQ(Trace().find(", Size 5\n"), std::string::npos) << Trace();
  EXPECT_NE(Trace().find(", Size 7\n"), std::string::npos) << Trace();
  int32_t live = KernelLiveBlockCount();
  KernelFree(early);
  EXPECT_EQ(KernelLiveBlockCount(), live - 1);
  KernelFree(late);
  EXPECT_EQ(KernelLiveBlockCount(), live - 2);
  Trace().clear();
  ReportMemoryLeaks();
  EXPECT_EQ(Trace().find("--Leak"), std::string::npos) << Trace();
}

}  // namespace
