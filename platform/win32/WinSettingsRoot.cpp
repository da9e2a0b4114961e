#include "win32/WinSettingsRoot.h"

#include <stdlib.h>

#include <filesystem>
#include <mutex>
#include <system_error>

namespace {

// The per-process default root; removed again when the library unloads.
class GProcessRoot {
 public:
  const std::string& Path() {
    std::lock_guard<std::mutex> guard(mutex_);
    if (path_.empty()) {
      std::error_code error;
      std::string pattern =
          (std::filesystem::temp_directory_path(error) / "zrsettings.XXXXXX").string();
      if (error) pattern = "/tmp/zrsettings.XXXXXX";
      if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    return path_;
  }

  ~GProcessRoot() {
    if (path_.empty()) return;
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }

 private:
  std::mutex mutex_;
  std::string path_;
};

GProcessRoot& ProcessRoot() {
  static GProcessRoot root;
  return root;
}

}  // namespace

std::string WinSettingsRoot() {
  const char* configured = getenv("ZR_SETTINGS_ROOT");
  if (configured == nullptr || *configured == '\0') return ProcessRoot().Path();
  std::error_code error;
  std::filesystem::create_directories(configured, error);
  if (!std::filesystem::is_directory(configured, error)) return std::string();
  return configured;
}
