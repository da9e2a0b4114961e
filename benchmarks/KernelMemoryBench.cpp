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
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kernel/KernelMemory.h"
#include "kernel/KernelRuntime.h"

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

}  // namespace

BENCHMARK(KernelBlocks)->ArgNames({"pooled", "held"})->ArgsProduct({{0, 1}, {4, 256}});

BENCHMARK_MAIN();
