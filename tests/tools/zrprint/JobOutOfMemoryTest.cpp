// Memory that runs out in the middle of a job through the real driver and
// its user interface, whose reserve new handler then serves the whole
// process: the handler gives its reserve back and asks the driver server for
// memory, and when that frees nothing the job ends as a failure that says so
// ("out of memory while printing page 2", exit code 4) with no job file and
// no partial file left, and the process goes on to print the next job;
// alike whether the pages come from the spool or are read from the script
// again.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include "pdl/GReserveNewHandler.h"
#include "tests/support/DriverLibraryScope.h"
#include "tests/support/ScopedEnvironment.h"
#include "zrprint/GPrintJob.h"
#include "zrprint/GPrintScript.h"

namespace fs = std::filesystem;

namespace {

// What operator new does when the system gives it no memory however often
// the new handler frees some: it calls the handler until the handler gives
// up. (The sanitizers' operator new never calls the handler, so the test
// does what the C++ library's does.)
[[noreturn]] void FailAnAllocation() {
  for (int calls = 0; calls < 16; ++calls) {
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
  std::fprintf(stderr, "the new handler never gave up\n");
  std::_Exit(20);
}

// The pages of `pages`, with an allocation that fails as page `failAt`
// (from 0) is handed on to be printed.
class GFailingPages : public GPageSource {
 public:
  GFailingPages(GPageSource& pages, size_t failAt) : pages_(pages), failAt_(failAt) {}
  const std::string& Title() const override { return pages_.Title(); }
  size_t PageCount() const override { return pages_.PageCount(); }
  bool ReadPages(const PageFunction& page, std::string* error) override {
    return pages_.ReadPages(
        [&](size_t index, const GScriptPage& read) {
          if (index == failAt_) {
            reserveHeld_ = HoldsReserve();
            FailAnAllocation();
          }
          return page(index, read);
        },
        error);
  }
  // Whether the driver's reserve was held when the allocation failed.
  int32_t ReserveHeld() const { return reserveHeld_; }

 private:
  GPageSource& pages_;
  size_t failAt_;
  int32_t reserveHeld_ = -1;
};

constexpr char kThreePages[] =
    R"({"title": "Three", "pages": [)"
    R"({"operations": [{"op": "rectangle", "rect": [72, 72, 144, 144]}]},)"
    R"({"operations": [{"op": "ellipse", "rect": [72, 72, 144, 144]}]},)"
    R"({"operations": [{"op": "line", "from": [72, 72], "to": [144, 144]}]}]})";

// Runs in a child process of its own (one load of the real driver in it):
// exits 0 when every check holds, else with the step that failed.
[[noreturn]] void RunOutOfMemoryAtPageTwo(bool spool) {
  const std::new_handler before = std::get_new_handler();
  ScopedTemporaryDirectory dir;
  const fs::path script = dir.Path() / "three.json";
  std::ofstream(script) << kThreePages;
  const fs::path out = dir.Path() / "out";
  fs::create_directory(out);
  GPrintOptions options;
  options.output = (out / "job.pjl").string();
  options.quiet = true;
  const std::string model = std::string(ZR_MODEL_BUILD_DIR) + "/office-mono.zrm";
  GScriptReader reader(4, spool);
  std::string error;
  if (!reader.Open(script.string(), &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    std::_Exit(2);
  }
  GFailingPages failing(reader, 1);
  const int code = GPrintJob(options, model, {}).Run(failing, &error);
  if (failing.ReserveHeld() != 1) {
    std::fprintf(stderr, "the driver's reserve handler was not in place (%d)\n",
                 failing.ReserveHeld());
    std::_Exit(3);
  }
  if (code != kExitPrinting || error != "out of memory while printing page 2") {
    std::fprintf(stderr, "exit code %d: %s\n", code, error.c_str());
    std::_Exit(4);
  }
  for (const fs::directory_entry& left : fs::directory_iterator(out)) {
    std::fprintf(stderr, "left behind: %s\n", left.path().filename().c_str());
    std::_Exit(5);
  }
  if (std::get_new_handler() != before) {
    std::fprintf(stderr, "the driver's new handler outlived the job\n");
    std::_Exit(6);
  }
  // The process goes on: the next job prints whole.
  GPrintJob next(options, model, {});
  if (next.Run(reader, &error) != kExitSuccess || next.PagesSent() != 3) {
    std::fprintf(stderr, "the next job: %s\n", error.c_str());
    std::_Exit(7);
  }
  std::_Exit(fs::is_regular_file(options.output) ? 0 : 8);
}

TEST(JobOutOfMemory, TheJobFailsSayingSoAndLeavesNothingBehind) {
  const fs::path library(ZR_GFX_LIBRARY);
  ASSERT_TRUE(fs::exists(library.parent_path() / "libzrui.so"))
      << "the driver's user interface beside " << library;
  ScopedDriverLibraryRun run(library);
  EXPECT_EXIT(RunOutOfMemoryAtPageTwo(true), ::testing::ExitedWithCode(0), "") << "spooled";
  EXPECT_EXIT(RunOutOfMemoryAtPageTwo(false), ::testing::ExitedWithCode(0), "") << "read again";
}

}  // namespace
