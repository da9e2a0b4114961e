#include "win32/WinProcessRoot.h"

#include <dirent.h>
#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "win32/WinHostProcess.h"

namespace {

std::filesystem::path TemporaryDirectory() {
  std::error_code error;
  std::filesystem::path directory = std::filesystem::temp_directory_path(error);
  return error ? std::filesystem::path("/tmp") : directory;
}

// The process id of a root name "<prefix>.<pid>.XXXXXX", or 0 when the name
// has another form.
int64_t OwnerOf(std::string_view name, std::string_view prefix) {
  if (name.size() <= prefix.size() + 1 || name.compare(0, prefix.size(), prefix) != 0 ||
      name[prefix.size()] != '.')
    return 0;
  const size_t start = prefix.size() + 1;
  const size_t dot = name.find('.', start);
  if (dot == std::string_view::npos || dot == start || dot - start > 10 || name.size() - dot != 7)
    return 0;
  int64_t pid = 0;
  for (size_t i = start; i < dot; ++i) {
    if (name[i] < '0' || name[i] > '9') return 0;
    pid = pid * 10 + (name[i] - '0');
  }
  return pid;
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  ::remove(path);
  return 0;
}

}  // namespace

WinProcessRoot::WinProcessRoot(const char* variable, const char* prefix)
    : variable_(variable), prefix_(prefix) {}

WinProcessRoot::~WinProcessRoot() {
  // The system's walk of the tree, which allocates nothing of ours and
  // cannot throw: the library's remove_all may end the process when memory
  // runs out inside it, which at exit would leave the folder behind.
  if (!temporary_.empty()) ::nftw(temporary_.c_str(), &RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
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

int WinProcessRoot::SweepAbandoned(std::initializer_list<const char*> prefixes) {
  // The temporary directory can hold thousands of entries: one pass for all
  // the prefixes, looking at nothing but the name of an entry that is not a
  // root's.
  const std::filesystem::path folder = TemporaryDirectory();
  DIR* directory = ::opendir(folder.c_str());
  if (directory == nullptr) return 0;
  std::vector<std::filesystem::path> abandoned;
  while (const dirent* entry = ::readdir(directory)) {
    const std::string_view name = entry->d_name;
    int64_t pid = 0;
    for (const char* prefix : prefixes) {
      pid = OwnerOf(name, prefix);
      if (pid != 0) break;
    }
    if (pid == 0 || pid == WinCurrentProcessId() || WinProcessRuns(pid)) continue;
    const std::filesystem::path path = folder / name;
    bool isDirectory = entry->d_type == DT_DIR;
    if (entry->d_type == DT_UNKNOWN) {
      struct stat status {};
      isDirectory = ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
    }
    if (isDirectory && WinOwnedByThisUser(path.string())) abandoned.push_back(path);
  }
  ::closedir(directory);
  int removed = 0;
  for (const std::filesystem::path& path : abandoned) {
    std::error_code ignored;
    if (std::filesystem::remove_all(path, ignored) > 0) ++removed;
  }
  return removed;
}
