#include "win32/WinSettingsRoot.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "win32/WinFiles.h"
#include "win32/WinProcessRoot.h"

namespace {

// "user 'ann'", or "user 1001" when the system knows no name for the id.
std::string UserCalled(uid_t user) {
  struct passwd entry {};
  struct passwd* found = nullptr;
  char buffer[1024];
  if (::getpwuid_r(user, &entry, buffer, sizeof(buffer), &found) == 0 && found != nullptr)
    return "user '" + std::string(found->pw_name) + "'";
  return "user " + std::to_string(user);
}

// Why the folder open as `descriptor` is not one to write in, or empty when
// it is: a folder of root or of this user (another user of a root that
// anyone may write in could have made it first, and keeps the right to
// rename it and put a link in its place).
std::string FolderProblem(int descriptor) {
  struct stat info {};
  if (::fstat(descriptor, &info) != 0) return WinErrorText(errno);
  if (!S_ISDIR(info.st_mode)) return "it is not a folder";
  if (info.st_uid != 0 && info.st_uid != ::geteuid())
    return "it belongs to " + UserCalled(info.st_uid) +
           "; only a folder of root or of this user is written in";
  return {};
}

}  // namespace

std::string WinSettingsRoot() {
  static WinProcessRoot root("ZR_SETTINGS_ROOT", "zrsettings");
  return root.Path();
}

std::filesystem::path WinSettingsFolder(const char* name, bool make, std::string* failure) {
  std::string ignored;
  if (failure == nullptr) failure = &ignored;
  failure->clear();
  const std::string root = WinSettingsRoot();
  if (root.empty()) {
    *failure = "there is no settings root";
    return {};
  }
  const std::filesystem::path folder = std::filesystem::path(root) / name;
  const auto refuse = [&](const std::string& why) {
    *failure = "the folder '" + folder.string() + "' of the settings root " + why;
    return std::filesystem::path();
  };
  const int rootDescriptor = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (rootDescriptor < 0) {
    *failure = "the settings root '" + root + "' cannot be opened (" + WinErrorText(errno) + ")";
    return {};
  }
  if (make && ::mkdirat(rootDescriptor, name, 0777) != 0 && errno != EEXIST) {
    const int error = errno;
    ::close(rootDescriptor);
    return refuse("cannot be made (" + WinErrorText(error) + ")");
  }
  const int descriptor =
      ::openat(rootDescriptor, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  const int error = errno;
  ::close(rootDescriptor);
  if (descriptor < 0) {
    // O_NOFOLLOW with O_DIRECTORY answers ENOTDIR for a link to a folder on
    // some systems, ELOOP on others; the link is told apart by lstat.
    struct stat info {};
    if (::lstat(folder.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
      return refuse("is a symbolic link, which is never followed");
    if (error == ENOTDIR) return refuse("is not a folder");
    if (error == ENOENT && !make) return {};
    return refuse("cannot be opened (" + WinErrorText(error) + ")");
  }
  const std::string problem = FolderProblem(descriptor);
  ::close(descriptor);
  if (!problem.empty()) return refuse("is refused: " + problem);
  return folder;
}

int WinSweepSettingsRoot() {
  const char* named = std::getenv("ZR_SETTINGS_ROOT");
  if (named == nullptr || named[0] == '\0') return 0;
  std::error_code error;
  if (!std::filesystem::is_directory(named, error)) return 0;
  int removed = WinSweepAbandonedPartials(std::filesystem::path(named));
  for (const char* name : {"registry", "printers", "windows", "models"}) {
    const std::filesystem::path folder = WinSettingsFolder(name, false, nullptr);
    if (!folder.empty()) removed += WinSweepAbandonedPartials(folder);
  }
  return removed;
}
