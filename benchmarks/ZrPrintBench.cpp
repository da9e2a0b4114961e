// zrprint_bench: prints jobs of N pages (the built-in sample pages, repeated)
// through the whole graphics driver, the way zrprint prints a document, and
// reports the speed and the memory of it.
//
// The driver library is loaded and enabled once for the whole run; each job
// goes from DrvEnablePDEV through the pages to DrvEndDoc and DrvDisablePDEV,
// into a job file in a temporary folder. Per page count the report has:
//   items_per_second         pages printed per second;
//   bytes_per_page           bytes of job output (PJL and PCL XL) per page;
//   driver_peak_KiB          the most the driver held in engine memory at once
//                            during the measured jobs (its allocator takes
//                            every block from the engine, which counts them
//                            by pool tag);
//   driver_blocks_peak       the most driver blocks live at the start of a page;
//   driver_growth_B_per_job  driver bytes live after the measured jobs that
//                            were not live before them, per job (0 when
//                            nothing is kept from job to job);
//   rss_peak_MiB             the process's peak resident size so far; it
//                            holds the benchmark's own document too (N
//                            copies of the sample pages, images included).
// driver_peak_KiB staying flat from 2 pages to 256 shows that the driver's
// memory does not grow with the number of pages.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "ddi/DdiMemory.h"
#include "kernel/KernelMemory.h"
#include "zrprint/GModelCatalog.h"
#include "zrprint/GPrintJob.h"
#include "zrprint/GPrintOptions.h"
#include "zrprint/GSampleDocument.h"

namespace {

// Everything the jobs share: the model, the sample pages, the output folder
// and the enabled driver.
class GBenchSession {
 public:
  bool Open() {
    if (opened_) return error_.empty();
    opened_ = true;
    const GModelCatalog catalog;
    if (!catalog.Find(options_.model, &modelFile_, &error_)) return false;
    sample_ = BuildSampleDocument(FindSampleFont());
    if (sample_.pages.empty()) {
      error_ = "the sample document has no pages";
      return false;
    }
    std::error_code code;
    folder_ =
        std::filesystem::temp_directory_path(code) / ("zrprint-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder_, code);
    if (code) {
      error_ = "cannot make the output folder " + folder_.string() + " (" + code.message() + ")";
      return false;
    }
    options_.output = (folder_ / "job.pjl").string();
    options_.quiet = true;
    if (!driver_.Load(&error_)) return false;
    return true;
  }

  // The driver disabled and unloaded, the output folder removed. The driver
  // blocks still live then, or -1 when the driver was never enabled.
  int32_t Close() {
    const bool loaded = driver_.IsLoaded();
    driver_.Unload();
    std::error_code code;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, code);
    folder_.clear();
    return loaded ? DdiLiveAllocations(kKernelPoolTag) : -1;
  }

  const std::string& Error() const { return error_; }

  // The sample's pages repeated to `pages` pages.
  GScriptDocument Document(int64_t pages) const {
    GScriptDocument document;
    document.title = sample_.title;
    for (int64_t i = 0; i < pages; ++i)
      document.pages.push_back(sample_.pages[static_cast<size_t>(i) % sample_.pages.size()]);
    return document;
  }

  const GPrintOptions& Options() const { return options_; }
  const std::string& ModelFile() const { return modelFile_; }
  GLoadedDriver* Driver() { return &driver_; }

 private:
  bool opened_ = false;
  std::string error_;
  GPrintOptions options_;
  std::string modelFile_;
  GScriptDocument sample_;
  std::filesystem::path folder_;
  GLoadedDriver driver_;
};

// Jobs that failed; any makes the program's exit status 1.
int gFailedJobs = 0;

GBenchSession& Session() {
  static GBenchSession session;
  return session;
}

double PeakResidentBytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) * 1024.0;  // kilobytes on Linux
}

void PrintSamplePages(benchmark::State& state) {
  GBenchSession& session = Session();
  if (!session.Open()) {
    ++gFailedJobs;
    state.SkipWithError(session.Error().c_str());
    return;
  }
  const int64_t pages = state.range(0);
  const GScriptDocument document = session.Document(pages);
  int32_t blocksPeak = 0;
  // Called at the start of each page.
  GPrintJob job(session.Options(), session.ModelFile(), [&blocksPeak](const std::string&) {
    blocksPeak = std::max(blocksPeak, DdiTaggedAllocations(kKernelPoolTag).liveBlocks);
  });
  job.UseLoadedDriver(session.Driver());
  std::string error;

  // One job first, so what the driver keeps from its first job (caches, the
  // font pool) is in place before memory is measured.
  if (job.Run(document, &error) != kExitSuccess) {
    ++gFailedJobs;
    state.SkipWithError(error.c_str());
    return;
  }
  const DdiAllocationTotals before = DdiTaggedAllocations(kKernelPoolTag);
  DdiResetAllocationPeak(kKernelPoolTag);
  blocksPeak = 0;

  uintmax_t bytes = 0;
  int64_t jobs = 0;
  for (auto _ : state) {
    if (job.Run(document, &error) != kExitSuccess) {
      ++gFailedJobs;
      state.SkipWithError(error.c_str());
      break;
    }
    bytes += job.BytesWritten();
    ++jobs;
  }
  if (jobs == 0) return;

  const DdiAllocationTotals after = DdiTaggedAllocations(kKernelPoolTag);
  state.SetItemsProcessed(jobs * pages);
  using benchmark::Counter;
  state.counters["bytes_per_page"] =
      Counter(static_cast<double>(bytes) / static_cast<double>(jobs * pages));
  state.counters["driver_peak_KiB"] = Counter(static_cast<double>(after.peakBytes) / 1024.0);
  state.counters["driver_blocks_peak"] = Counter(blocksPeak);
  state.counters["driver_growth_B_per_job"] =
      Counter((static_cast<double>(after.liveBytes) - static_cast<double>(before.liveBytes)) /
              static_cast<double>(jobs));
  state.counters["rss_peak_MiB"] = Counter(PeakResidentBytes() / (1024.0 * 1024.0));
}

BENCHMARK(PrintSamplePages)->Arg(2)->Arg(32)->Arg(256)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  const int32_t left = Session().Close();
  if (left > 0) {
    std::fprintf(stderr,
                 "zrprint_bench: %d driver block(s) live after DrvDisableDriver and unloading\n",
                 left);
  }
  benchmark::Shutdown();
  if (gFailedJobs > 0) std::fprintf(stderr, "zrprint_bench: %d job(s) failed\n", gFailedJobs);
  return gFailedJobs > 0 ? 1 : 0;
}
