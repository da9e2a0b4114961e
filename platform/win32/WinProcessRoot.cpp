#include "win32/WinProcessRoot.h"

#include <stdlib.h>

#include <filesystem>
#include <system_error>

WinProcessRoot::WinProcessRoot(const char* variable, const char* prefix)
    : variable_(variable), prefix_(prefix) {}

WinProcessRoot::~WinProcessRoot() {
  if (temporary_.empty()) return;
  std::error_code error;
  std::filesystem::remove_all(temporary_, error);
}

std::string WinProcessRoot::Path() {
  const char* configured = getenv(variable_.c_str());
  if (configured != nullptr && *configured != '\0') {
    std::error_code error;
    std::filesystem::create_directories(configured, error);
    if (!std::filesystem::is_directory(configured, error)) return std::string();
    return configured;
  }
  std::lock_guard<std::mutex> guard(mutex_);
  if (temporary_.empty()) {
    const std::string name = prefix_ + ".XXXXXX";
    std::error_code error;
    std::string pattern = (std::filesystem::temp_directory_path(error) / name).string();
    if (error) pattern = "/tmp/" + name;
    if (mkdtemp(pattern.data()) != nullptr) temporary_ = pattern;
  }
  return temporary_;
}
