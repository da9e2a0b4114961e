// One allocation made to fail at a time, over whole runs of zrprint from the
// start of main to its end (ZR_PRINT_FAILING_TOOL: zrprint whose operator
// new and engine heap, which serves the driver and FreeType too, fail the
// allocation numbered ZR_FAIL_ALLOCATION). Every run either prints the very
// bytes of the clean run (exit 0: the failure was absorbed, never kept as a
// value), or ends saying it ran out of memory with exit code 4 and leaves
// nothing behind: no job file, no partial file, no private folder of the
// engine or the settings. The points are spread over the whole run, the
// driver library's loading and unloading and the process's exit among them;
// a second sweep fails every Nth allocation from the job's first page to
// the run's end, where text, clips, the driver's font cache and FreeType
// take their memory, in each language and for a clipped image. (The sweep
// over every allocation of a run is scripts/sweep-out-of-memory.py, by
// hand.)
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/Files.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestPrograms.h"

namespace fs = std::filesystem;

namespace {

// The allocations numbered for the failures: `points` spread evenly over
// the run's `total`, and the first few (the program's start).
std::vector<uint64_t> SpreadOver(uint64_t total, uint64_t points) {
  std::set<uint64_t> numbers{1, 2, 3, 5, 8};
  for (uint64_t i = 0; i < points; ++i) numbers.insert(1 + (total - 1) * i / (points - 1));
  return {numbers.begin(), numbers.end()};
}

std::string Names(const fs::path& folder) {
  std::string names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    names += " " + entry.path().filename().string();
  return names;
}

struct GRunResult {
  int code = -1;
  std::string errors;
  std::string job;        // the job file's bytes, when there is one
  std::string left;       // what is in the output folder besides the job file
  std::string temporary;  // what is left in the temporary folder
  uint64_t allocations = 0;
  uint64_t beforePages = 0;  // counted when the engine made ready for the pages
};

// Runs the failing zrprint with `arguments`, allocation `fail` failing (0:
// none), in folders of its own.
GRunResult RunFailing(const std::vector<std::string>& arguments, uint64_t fail) {
  ScopedTemporaryDirectory out;
  ScopedTemporaryDirectory temporary;
  ScopedTemporaryDirectory settings;
  ScopedTemporaryDirectory dir;
  const fs::path countFile = dir.Path() / "count";
  const fs::path errorFile = dir.Path() / "stderr";
  const fs::path job = out.Path() / "job.pjl";
  const std::string failText = std::to_string(fail);
  ScopedEnvironmentVariable failVariable("ZR_FAIL_ALLOCATION",
                                         fail != 0 ? failText.c_str() : nullptr);
  ScopedEnvironmentVariable countVariable("ZR_ALLOCATION_COUNT_FILE", countFile.c_str());
  ScopedEnvironmentVariable temporaryVariable("TMPDIR", temporary.Path().c_str());
  ScopedEnvironmentVariable settingsVariable("ZR_SETTINGS_ROOT", settings.Path().c_str());
  // What a run that ends for lack of memory leaves unfreed as the process
  // exits is not what this sweep is about.
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  const std::string noLeakCheck =
      (sanitizer != nullptr ? std::string(sanitizer) + ":" : std::string()) + "detect_leaks=0";
  ScopedEnvironmentVariable sanitizerVariable("ASAN_OPTIONS", noLeakCheck.c_str());
  std::vector<std::string> command{"zrprint", "-q", "-o", job.string()};
  command.insert(command.end(), arguments.begin(), arguments.end());
  GRunResult result;
  result.code = RunProgramCapturingErrors(ZR_PRINT_FAILING_TOOL, command, errorFile);
  result.errors = ReadWholeFile(errorFile);
  if (fs::exists(job)) {
    result.job = ReadWholeFile(job);
    fs::remove(job);
  }
  result.left = Names(out.Path());
  result.temporary = Names(temporary.Path());
  if (fs::exists(countFile)) {
    std::istringstream counts(ReadWholeFile(countFile));
    counts >> result.allocations >> result.beforePages;
  }
  return result;
}

// One run with allocation `fail` failing, judged against the clean run's
// bytes: either the clean job (exit 0) or exit 4 saying "out of memory",
// with nothing left; answers whether it printed.
bool ExpectPrintedCleanOrToldOutOfMemory(const std::vector<std::string>& arguments,
                                         const GRunResult& clean, uint64_t fail) {
  SCOPED_TRACE("allocation " + std::to_string(fail) + " of " + std::to_string(clean.allocations) +
               " failed");
  const GRunResult run = RunFailing(arguments, fail);
  EXPECT_EQ(run.left, "");
  EXPECT_EQ(run.temporary, "");
  if (run.code == 0) {
    EXPECT_TRUE(run.job == clean.job) << "a job other than the clean run's; " << run.errors;
    return true;
  }
  EXPECT_EQ(run.code, 4) << run.errors;
  EXPECT_TRUE(run.job.empty()) << "a job file beside a failure";
  EXPECT_EQ(run.errors.rfind("zrprint: ", 0), 0u) << run.errors;
  EXPECT_NE(run.errors.find("out of memory"), std::string::npos) << run.errors;
  return false;
}

// The sweep over one job: a clean run, then `points` runs each with one
// failed allocation.
void ExpectEveryFailureTold(const std::vector<std::string>& arguments, uint64_t points) {
  const GRunResult clean = RunFailing(arguments, 0);
  ASSERT_EQ(clean.code, 0) << clean.errors;
  ASSERT_FALSE(clean.job.empty());
  ASSERT_GT(clean.allocations, points);
  int failed = 0;
  for (const uint64_t fail : SpreadOver(clean.allocations, points)) {
    if (!ExpectPrintedCleanOrToldOutOfMemory(arguments, clean, fail)) ++failed;
  }
  // Both ways out are taken: the sweep reaches the job and its memory.
  EXPECT_GT(failed, 0);
}

// The jobs swept, each over its whole run: the sample's shapes, clips and
// images, and text (fonts numbered and downloaded, glyphs laid out through
// FreeType) in the two languages that send fonts their own ways.
struct GSweptJob {
  const char* name;
  std::vector<std::string> arguments;
};

class ZrPrintOutOfMemory : public ::testing::TestWithParam<GSweptJob> {};

TEST_P(ZrPrintOutOfMemory, EndsSayingSoOrPrintsTheCleanJob) {
  ExpectEveryFailureTold(GetParam().arguments, 20);
}

const std::string kTextStyles = std::string(ZR_SAMPLES_DIR) + "/text-styles.json";

INSTANTIATE_TEST_SUITE_P(
    Jobs, ZrPrintOutOfMemory,
    ::testing::Values(GSweptJob{"Sample", {}},
                      GSweptJob{"TextPclXl", {"-m", "office-colour", kTextStyles}},
                      GSweptJob{"TextPostScript",
                                {"-m", "office-colour", "-l", "postscript", kTextStyles}}),
    [](const ::testing::TestParamInfo<GSweptJob>& info) { return std::string(info.param.name); });

// Every Nth allocation from the job's first page to the run's end: the
// pages' text (the driver's font records and cache, the engine's strings,
// FreeType's sizes and glyphs) and clips, the document's end and the
// driver's unloading. N is the window over kPagePoints, so that the sweep
// takes about as long whatever the job; each job starts at a point of its
// own within the first step, so the jobs together reach more places.
constexpr uint64_t kPagePoints = 40;

class ZrPrintOutOfMemoryInPages : public ::testing::TestWithParam<GSweptJob> {};

TEST_P(ZrPrintOutOfMemoryInPages, EveryNthAllocationEndsSayingSoOrPrintsTheCleanJob) {
  const std::vector<std::string>& arguments = GetParam().arguments;
  const GRunResult clean = RunFailing(arguments, 0);
  ASSERT_EQ(clean.code, 0) << clean.errors;
  ASSERT_FALSE(clean.job.empty());
  ASSERT_GT(clean.beforePages, 0u) << "the engine never made ready for the pages";
  ASSERT_GT(clean.allocations, clean.beforePages + kPagePoints);
  const uint64_t step = (clean.allocations - clean.beforePages) / kPagePoints;
  uint64_t offset = 0;
  for (const char* c = GetParam().name; *c != '\0'; ++c)
    offset = offset * 31 + static_cast<uint8_t>(*c);
  offset %= step;
  int failed = 0;
  for (uint64_t fail = clean.beforePages + 1 + offset; fail <= clean.allocations; fail += step) {
    if (!ExpectPrintedCleanOrToldOutOfMemory(arguments, clean, fail)) ++failed;
  }
  EXPECT_GT(failed, 0);
}

const std::string kClippedImage = std::string(ZR_SAMPLES_DIR) + "/image.json";

INSTANTIATE_TEST_SUITE_P(
    Jobs, ZrPrintOutOfMemoryInPages,
    ::testing::Values(GSweptJob{"TextPclXl", {"-m", "office-colour", kTextStyles}},
                      GSweptJob{"TextPcl5e", {"-m", "office-colour", "-l", "pcl5e", kTextStyles}},
                      GSweptJob{"TextPostScript",
                                {"-m", "office-colour", "-l", "postscript", kTextStyles}},
                      GSweptJob{"ClippedImage", {"-m", "office-colour", kClippedImage}}),
    [](const ::testing::TestParamInfo<GSweptJob>& info) { return std::string(info.param.name); });

}  // namespace
