// What a test sets up before it loads the real driver library in a child
// process of its own (a death test whose child checks and exits): a settings
// root and an engine root of the test's own, the driver directory where the
// library was built, and death tests in the "threadsafe" style, so that the
// child starts afresh and no thread of this process goes along. All of it is
// put back with the scope.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/ScopedEnvironment.h"

class ScopedDriverLibraryRun {
 public:
  explicit ScopedDriverLibraryRun(const std::filesystem::path& library)
      : engineVariable_("ZR_ENGINE_ROOT", engineRoot_.Path().c_str()),
        driverDirectory_("ZR_DRIVER_DIR", library.parent_path().c_str()),
        style_(GTEST_FLAG_GET(death_test_style)) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
  }
  ~ScopedDriverLibraryRun() { GTEST_FLAG_SET(death_test_style, style_); }
  ScopedDriverLibraryRun(const ScopedDriverLibraryRun&) = delete;
  ScopedDriverLibraryRun& operator=(const ScopedDriverLibraryRun&) = delete;

 private:
  ScopedSettingsRoot settings_;
  ScopedTemporaryDirectory engineRoot_;
  ScopedEnvironmentVariable engineVariable_;
  ScopedEnvironmentVariable driverDirectory_;
  std::string style_;
};
