// Jobs on a driver loaded once: the driver is enabled for the first job and
// stays enabled between jobs, each job still goes from DrvEnablePDEV to
// DrvDisablePDEV, and unloading disables it; a load that fails is undone.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/ScopedEnvironment.h"
#include "win32/WinLoader.h"
#include "zrprint/GPrintJob.h"

namespace {

using ConfigureFunction = void (*)(int failStartPageAt, int writeNothing, int banding, ULONG hooks);
using LogFunction = const char* (*)();

class LoadedDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's own load keeps the stand-in driver's log across unloads.
    library_ = LoadLibraryW(kDriverLibraryName);
    ASSERT_NE(library_, nullptr);
    // The step through void (*)() keeps compilers from warning about a cast between unlike
    // function types.
    auto configure = reinterpret_cast<ConfigureFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(library_, "FakeDriverConfigure")));
    log_ = reinterpret_cast<LogFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(library_, "FakeDriverLog")));
    ASSERT_NE(configure, nullptr);
    ASSERT_NE(log_, nullptr);
    configure(0, 0, 0, 0);
    options_.output = (out_.Path() / "job.pjl").string();
    // One page, hence the single StartPage and SendPage pair in kJob.
    document_.pages.resize(1);
  }
  // This runs even when an assertion in SetUp has failed, so the handle may still be null.
  void TearDown() override {
    if (library_ != nullptr) FreeLibrary(library_);
  }

  int Run(GLoadedDriver* driver, std::string* error) {
    GPrintJob job(options_, model_.string(), {});
    job.UseLoadedDriver(driver);
    return job.Run(document_, error);
  }

  ScopedSettingsRoot settings_;
  // Must be declared before engineVariable_, whose initializer reads this path.
  ScopedTemporaryDirectory engineRoot_;
  ScopedEnvironmentVariable engineVariable_{"ZR_ENGINE_ROOT", engineRoot_.Path().c_str()};
  ScopedEnvironmentVariable driverDirectory_{"ZR_DRIVER_DIR", ZR_FAKE_DRIVER_DIR};
  ScopedTemporaryDirectory out_;
  std::filesystem::path model_ = std::filesystem::path(ZR_MODEL_BUILD_DIR) / "office-mono.zrm";
  HMODULE library_ = nullptr;
  LogFunction log_ = nullptr;
  GPrintOptions options_;
  GScriptDocument document_;
};

// EnableDriver and DisableDriver are left out because they belong to the load, not to a job.
constexpr char kJob[] =
    "EnablePDEV CompletePDEV EnableSurface StartDoc StartPage SendPage EndDoc DisableSurface "
    "DisablePDEV";

TEST_F(LoadedDriver, IsEnabledOnceForManyJobsAndDisabledOnUnload) {
  GLoadedDriver driver;
  EXPECT_FALSE(driver.IsLoaded());
  std::string error;
  ASSERT_EQ(Run(&driver, &error), kExitSuccess) << error;
  ASSERT_EQ(Run(&driver, &error), kExitSuccess) << error;
  EXPECT_TRUE(driver.IsLoaded());
  // A reload between the jobs would put a second EnableDriver between the two sequences.
  EXPECT_EQ(log_(), std::string("EnableDriver ") + kJob + " " + kJob);
  EXPECT_TRUE(std::filesystem::exists(options_.output));

  driver.Unload();
  EXPECT_FALSE(driver.IsLoaded());
  EXPECT_EQ(log_(), std::string("EnableDriver ") + kJob + " " + kJob + " DisableDriver");
  driver.Unload();
  EXPECT_EQ(log_(), std::string("EnableDriver ") + kJob + " " + kJob + " DisableDriver")
      << "a second unload does nothing";
}

TEST_F(LoadedDriver, FailedLoadIsNamedAndLeavesNothingLoaded) {
  ScopedTemporaryDirectory empty;
  // Replaces the fixture's directory after SetUp has loaded the library, so only the load made by
  // Run meets the empty one.
  ScopedEnvironmentVariable nowhere{"ZR_DRIVER_DIR", empty.Path().c_str()};
  GLoadedDriver driver;
  std::string error;
  EXPECT_EQ(Run(&driver, &error), kExitPrinting);
  EXPECT_NE(error.find("cannot be loaded from"), std::string::npos) << error;
  EXPECT_FALSE(driver.IsLoaded());
  EXPECT_FALSE(std::filesystem::exists(options_.output));
  // An empty log shows that the failure came before EnableDriver.
  EXPECT_EQ(log_(), std::string());
}

}  // namespace
