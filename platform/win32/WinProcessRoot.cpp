#include "win32/WinProcessRoot.h"

#include <stdlib.h>

#include <filesystem>
#include <system_error>

#include "win32/WinHostProcess.h"

namespace {

std::filesystem::path TemporaryDirectory() {
  std::error_code error;
  std::filesystem::path directory = std::filesystem::temp_directory_path(error);
  return error ? std::filesystem::path("/tmp") : directory;
}

// The process id of a root name "<prefix>.<pid>.XXXXXX", or 0 when the name
// has another form.
int64_t OwnerOf(const std::string& name, const std::string& prefix) {
  if (name.size() <= prefix.size() + 1 || name.compare(0, prefix.size(), prefix) != 0 ||
      name[prefix.size()] != '.')
    return 0;
  const size_t start = prefix.size() + 1;
  const size_t dot = name.find('.', start);
  if (dot == std::string::npos || dot == start || dot - start > 10 || name.size() - dot != 7)
    return 0;
  int64_t pid = 0;
  for (size_t i = start; i < dot; ++i) {
    if (name[i] < '0' || name[i] > '9') return 0;
    pid = pid * 10 + (name[i] - '0');
  }
  return pid;
}

}  // namespace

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
    const std::string name = prefix_ + "." + std::to_string(WinCurrentProcessId()) + ".XXXXXX";
    std::string pattern = (TemporaryDirectory() / name).string();
    if (mkdtemp(pattern.data()) != nullptr) temporary_ = pattern;
  }
  return temporary_;
}

int WinProcessRoot::SweepAbandoned(const char* prefix) {
  int removed = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(TemporaryDirectory(), error)) {
    const std::string name = entry.path().filename().string();
    const int64_t pid = OwnerOf(name, prefix);
    if (pid == 0 || pid == WinCurrentProcessId() || WinProcessRuns(pid)) continue;
    if (!entry.is_directory(error) || entry.is_symlink(error)) continue;
    if (!WinOwnedByThisUser(entry.path().string())) continue;
    std::error_code ignored;
    if (std::filesystem::remove_all(entry.path(), ignored) > 0) ++removed;
  }
  return removed;
}
