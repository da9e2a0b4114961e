// The real driver library, loaded by the host as the engine does: after
// printing jobs (text included) and DrvDisableDriver, none of its blocks is
// left in engine memory, whether or not the library really goes away when
// it is unloaded. The same holds for jobs that the page filters spool to
// disk and replay (reverse order, manual duplex).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ddi/DdiMemory.h"
#include "kernel/KernelMemory.h"
#include "tests/support/DriverLibraryScope.h"
#include "tests/support/ScopedEnvironment.h"
#include "zrprint/GPrintJob.h"
#include "zrprint/GSampleDocument.h"

namespace {

// Runs in a child process started afresh (no other load of the driver in
// it); exits 0 when no driver block is left, else with the step that failed.
[[noreturn]] void PrintThenUnload(const std::string& model, const GPrintOptions& filters) {
  const int32_t before = DdiLiveAllocations(kKernelPoolTag);
  GScriptDocument document = BuildSampleDocument(FindSampleFont());
  if (document.pages.empty()) std::_Exit(2);
  ScopedTemporaryDirectory out;
  GPrintOptions options = filters;
  options.output = (out.Path() / "job.pjl").string();
  options.quiet = true;
  {
    GLoadedDriver driver;
    std::string error;
    if (!driver.Load(&error)) std::_Exit(3);
    GPrintJob job(options, model, {});
    job.UseLoadedDriver(&driver);
    for (int i = 0; i < 2; ++i) {
      if (job.Run(document, &error) != kExitSuccess) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::_Exit(4);
      }
    }
    driver.Unload();
  }
  const int32_t left = DdiLiveAllocations(kKernelPoolTag) - before;
  if (left != 0) {
    std::fprintf(stderr, "%d driver blocks left after DrvDisableDriver\n", left);
    std::_Exit(5);
  }
  std::_Exit(0);
}

TEST(DriverMemory, NothingOfTheDriverIsLeftAfterItIsDisabled) {
  const std::filesystem::path library(ZR_GFX_LIBRARY);
  ASSERT_TRUE(std::filesystem::exists(library)) << library;
  ScopedDriverLibraryRun run(library);
  const std::string model = std::string(ZR_MODEL_BUILD_DIR) + "/office-mono.zrm";
  GPrintOptions reverse;
  reverse.reverseOrder = true;
  GPrintOptions manualDuplex;
  manualDuplex.duplex = GPrintDuplex::kLongEdge;
  manualDuplex.manualDuplex = true;
  const struct {
    const char* name;
    GPrintOptions options;
  } cases[] = {{"plain", GPrintOptions()}, {"reverse", reverse}, {"manual duplex", manualDuplex}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(PrintThenUnload(model, c.options), ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace
