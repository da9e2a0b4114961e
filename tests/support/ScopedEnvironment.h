// Test helpers that point the platform stand-ins somewhere else for the life
// of one object and put everything back afterwards.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>

// Sets (or, with a null value, unsets) one environment variable.
class ScopedEnvironmentVariable {
 public:
  ScopedEnvironmentVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnvironmentVariable() {
    if (old_) {
      setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }
  ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
  ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// True in a child that a "threadsafe" death test started: the test program
// run again on one test, which ends without running its destructors.
inline bool InDeathTestChild() {
  std::ifstream stream("/proc/self/cmdline", std::ios::binary);
  const std::string line((std::istreambuf_iterator<char>(stream)),
                         std::istreambuf_iterator<char>());
  return line.find("--gtest_internal_run_death_test") != std::string::npos;
}

// A new empty directory "zrtest-<pid>-<random>" in the temporary directory,
// removed with its contents at the end. A death-test child never reaches its
// end, so its directories are named for the test program that started it
// ("zrtest-<parent pid>-c<random>") and that program removes them whenever
// one of its own goes.
class ScopedTemporaryDirectory {
 public:
  ScopedTemporaryDirectory() {
    std::random_device random;
    const bool child = InDeathTestChild();
    const std::string prefix =
        "zrtest-" + std::to_string(child ? getppid() : getpid()) + (child ? "-c" : "-");
    for (;;) {
      path_ = std::filesystem::temp_directory_path() /
              (prefix + std::to_string(random()) + std::to_string(random()));
      if (std::filesystem::create_directory(path_)) break;
    }
  }
  ~ScopedTemporaryDirectory() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
    // What death-test children of this program left.
    const std::string children = "zrtest-" + std::to_string(getpid()) + "-c";
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::temp_directory_path(error), error)) {
      if (entry.path().filename().string().rfind(children, 0) == 0)
        std::filesystem::remove_all(entry.path(), error);
    }
  }
  ScopedTemporaryDirectory(const ScopedTemporaryDirectory&) = delete;
  ScopedTemporaryDirectory& operator=(const ScopedTemporaryDirectory&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A settings root of the test's own: registry and WIN.INI start empty.
class ScopedSettingsRoot {
 public:
  ScopedSettingsRoot() : variable_("ZR_SETTINGS_ROOT", directory_.Path().c_str()) {}
  const std::filesystem::path& Path() const { return directory_.Path(); }

 private:
  ScopedTemporaryDirectory directory_;
  ScopedEnvironmentVariable variable_;
};
