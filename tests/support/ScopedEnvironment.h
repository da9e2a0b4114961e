// Test helpers that point the platform stand-ins somewhere else for the life
// of one object and put everything back afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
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

// A new empty directory, removed with its contents at the end.
class ScopedTemporaryDirectory {
 public:
  ScopedTemporaryDirectory() {
    std::random_device random;
    for (;;) {
      path_ = std::filesystem::temp_directory_path() /
              ("zrtest-" + std::to_string(random()) + std::to_string(random()));
      if (std::filesystem::create_directory(path_)) break;
    }
  }
  ~ScopedTemporaryDirectory() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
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
