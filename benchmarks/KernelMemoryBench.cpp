// zrkernel_bench: what the kernel allocator's pool of freed blocks buys for
// the blocks a page makes and drops by the thousand (drawing commands and
// their bundles, GPooledBlocks.h), against the same blocks taken from the
// engine and handed back each time.
//
//   KernelBlocks/pooled:P/held:H  blocks of the sizes drawing commands have
//                                 (40 to 200 bytes), made H at a time and
//                                 freed newest first, as a command and its
//                                 parts are (H = 4) or as a page holds its
//                                 commands to its end (H = 256);
//                                 P = 1 through KernelPooledNew and
//                                 KernelPooledDelete, P = 0 through
//                                 KernelOperatorNew and KernelOperatorDelete.
// items_per_second counts blocks made and freed.
//
//   SingleThreadShortcuts/alone:A/work:W
//                                 what the single-thread shortcuts buy for
//                                 one piece of a page's work: a reference
//                                 taken and given back (W = 0, RWReference),
//                                 a block made and freed through the pool
//                                 (W = 1, a pooled block reused: the
//                                 allocator's lock only) and from the
//                                 engine (W = 2, KernelMalloc and
//                                 KernelFree: the allocator's lock and the
//                                 engine heap's); A = 1 with the process
//                                 alone (plain reads and writes, no lock),
//                                 A = 0 with a second thread waiting (atomic
//                                 steps, the semaphore and the mutex taken,
//                                 none of them contended). The alone rows
//                                 run first: a process never turns single
//                                 again.
// items_per_second counts the pieces of work.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSecondThread.h"
#include "kernel/KernelMemory.h"
#include "kernel/KernelRuntime.h"
#include "rw/RWReference.h"

namespace {

constexpr size_t kSizes[] = {40, 56, 72, 104, 136, 200};

// The kernel runtime over an engine root of its own, for one run.
class GStartedRuntime {
 public:
  GStartedRuntime() {
    const std::string pattern =
        (std::filesystem::temp_directory_path() / "zrkernel_bench.XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) != nullptr) root_ = name.data();
    setenv("ZR_ENGINE_ROOT", root_.c_str(), 1);
    started_ = KernelRuntimeStart() == 0;
  }
  ~GStartedRuntime() {
    if (started_) KernelRuntimeEnd();
    std::error_code ignored;
    if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
  }
  bool Started() const { return started_; }

 private:
  std::string root_;
  bool started_ = false;
};

void KernelBlocks(benchmark::State& state) {
  const bool pooled = state.range(0) != 0;
  const auto held = static_cast<size_t>(state.range(1));
  GStartedRuntime runtime;
  if (!runtime.Started()) {
    state.SkipWithError("the kernel runtime does not start");
    return;
  }
  std::vector<void*> blocks(held);
  size_t next = 0;
  for (auto _ : state) {
    for (void*& block : blocks) {
      const size_t size = kSizes[next++ % std::size(kSizes)];
      block = pooled ? KernelPooledNew(size) : KernelOperatorNew(size);
      benchmark::DoNotOptimize(block);
    }
    for (size_t i = held; i-- > 0;) {
      if (pooled) {
        KernelPooledDelete(blocks[i]);
      } else {
        KernelOperatorDelete(blocks[i]);
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(held));
}

// The pieces of work SingleThreadShortcuts measures, by state.range(1).
enum class GShortcutWork { kReference, kPooledBlock, kEngineBlock };

void SingleThreadShortcuts(benchmark::State& state) {
  const bool alone = state.range(0) != 0;
  const auto work = static_cast<GShortcutWork>(state.range(1));
  if (!alone) StartSecondThread();
  if (RWSingleThreaded() != alone) {
    state.SkipWithError("another thread ran already: the alone rows must run first");
    return;
  }
  GStartedRuntime runtime;
  if (!runtime.Started()) {
    state.SkipWithError("the kernel runtime does not start");
    return;
  }
  RWReference reference;
  reference.addReference();
  // The pool keeps the block freed before, so each one after is reused.
  KernelPooledDelete(KernelPooledNew(kSizes[0]));
  for (auto _ : state) {
    switch (work) {
      case GShortcutWork::kReference:
        reference.addReference();
        benchmark::DoNotOptimize(reference.removeReference());
        break;
      case GShortcutWork::kPooledBlock: {
        void* block = KernelPooledNew(kSizes[0]);
        benchmark::DoNotOptimize(block);
        KernelPooledDelete(block);
        break;
      }
      case GShortcutWork::kEngineBlock: {
        void* block = KernelMalloc(kSizes[0]);
        benchmark::DoNotOptimize(block);
        KernelFree(block);
        break;
      }
    }
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(KernelBlocks)->ArgNames({"pooled", "held"})->ArgsProduct({{0, 1}, {4, 256}});
// Every alone row before the first with a second thread.
BENCHMARK(SingleThreadShortcuts)->ArgNames({"alone", "work"})->Apply([](auto* rows) {
  for (const int64_t alone : {1, 0}) {
    for (const int64_t work : {0, 1, 2}) rows->Args({alone, work});
  }
});

BENCHMARK_MAIN();
