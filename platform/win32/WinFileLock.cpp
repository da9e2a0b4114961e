#include "win32/WinFileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

WinFileLock::WinFileLock(const std::filesystem::path& path, uint32_t permissions) {
  descriptor_ =
      ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, static_cast<mode_t>(permissions));
  if (descriptor_ < 0) return;
  while (::flock(descriptor_, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    ::close(descriptor_);
    descriptor_ = -1;
    return;
  }
}

WinFileLock::~WinFileLock() {
  if (descriptor_ >= 0) ::close(descriptor_);  // closing lets the lock go
}
