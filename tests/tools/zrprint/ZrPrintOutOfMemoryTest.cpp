// One allocation made to fail at a time, over whole runs of zrprint from the
// start of main to its end (ZR_PRINT_FAILING_TOOL: zrprint whose operator
// new and engine heap, which serves the driver and FreeType too, fail the
// allocation numbered ZR_FAIL_ALLOCATION). Every run either prints the very
// bytes of the clean run (exit 0: the failure was absorbed, never kept as a
// value), or ends saying it ran out of memory with exit code 4 and leaves
// nothing behind: no job file, no partial file, no private folder of the
// engine or the settings. The points are spread over the whole run, the
// driver library's loading and unloading and the process's exit among them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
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
  if (fs::exists(countFile)) result.allocations = std::stoull(ReadWholeFile(countFile));
  return result;
}

// The sweep over one job: a clean run, then `points` runs each with one
// failed allocation.
void ExpectEveryFailureTold(const std::vector<std::string>& arguments, uint64_t points) {
  const GRunResult clean = RunFailing(arguments, 0);
  ASSERT_EQ(clean.code, 0) << clean.errors;
  ASSERT_FALSE(clean.job.empty());
  ASSERT_GT(clean.allocations, points);
  int printed = 0;
  int failed = 0;
  for (const uint64_t fail : SpreadOver(clean.allocations, points)) {
    SCOPED_TRACE("allocation " + std::to_string(fail) + " of " + std::to_string(clean.allocations) +
                 " failed");
    const GRunResult run = RunFailing(arguments, fail);
    EXPECT_EQ(run.left, "");
    EXPECT_EQ(run.temporary, "");
    if (run.code == 0) {
      ++printed;
      EXPECT_TRUE(run.job == clean.job) << "a job other than the clean run's; " << run.errors;
      continue;
    }
    ++failed;
    EXPECT_EQ(run.code, 4) << run.errors;
    EXPECT_TRUE(run.job.empty()) << "a job file beside a failure";
    EXPECT_EQ(run.errors.rfind("zrprint: ", 0), 0u) << run.errors;
    EXPECT_NE(run.errors.find("out of memory"), std::string::npos) << run.errors;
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

}  // namespace
