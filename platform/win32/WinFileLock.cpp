#include "win32/WinFileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace {

// Opens the lock file, making it when missing; -1 with errno set on failure.
int OpenLockFile(const std::filesystem::path& path, mode_t permissions) {
  int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, permissions);
  if (descriptor >= 0) {
    // Made here: the umask may have taken bits the other users need.
    ::fchmod(descriptor, permissions);
    return descriptor;
  }
  if (errno != EEXIST) return -1;
  descriptor = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (descriptor >= 0 || (errno != EACCES && errno != EPERM && errno != EROFS)) return descriptor;
  // Another user's lock file this user may only read: locking needs no more.
  const int denied = errno;
  descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    errno = denied;
    return -1;
  }
  struct stat info {};
  if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(descriptor);
    errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    return -1;
  }
  return descriptor;
}

}  // namespace

WinFileLock::WinFileLock(const std::filesystem::path& path, uint32_t permissions) {
  descriptor_ = OpenLockFile(path, static_cast<mode_t>(permissions));
  if (descriptor_ < 0) {
    error_ = errno;
    return;
  }
  while (::flock(descriptor_, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    error_ = errno;
    ::close(descriptor_);
    descriptor_ = -1;
    return;
  }
}

WinFileLock::~WinFileLock() {
  if (descriptor_ >= 0) ::close(descriptor_);  // closing lets the lock go
}

std::string WinFileLock::Failure() const {
  if (Held()) return {};
  if (error_ == EISDIR) return "it is a directory";
  if (error_ == EINVAL) return "it is not a regular file";
  std::string text = std::generic_category().message(error_ != 0 ? error_ : EIO);
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}
