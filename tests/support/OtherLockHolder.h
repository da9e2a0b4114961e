// A lock file held by another process, for tests of what waits for it.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

// A process of its own that holds a flock on `file` until the object goes
// (as another program, or another user with flock(1), would).
class GOtherLockHolder {
 public:
  explicit GOtherLockHolder(const std::filesystem::path& file) {
    int ready[2] = {-1, -1};
    if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(release_, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(release_[1]);
      const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
      char byte = descriptor >= 0 && ::flock(descriptor, LOCK_EX) == 0 ? 'y' : 'n';
      (void)!::write(ready[1], &byte, 1);
      (void)!::read(release_[0], &byte, 1);
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release_[0]);
    char byte = 'n';
    held_ = ::read(ready[0], &byte, 1) == 1 && byte == 'y';
    ::close(ready[0]);
  }
  ~GOtherLockHolder() {
    ::close(release_[1]);
    int status = 0;
    if (pid_ > 0) ::waitpid(pid_, &status, 0);
  }
  bool Held() const { return held_; }
  pid_t Pid() const { return pid_; }

 private:
  int release_[2] = {-1, -1};
  pid_t pid_ = -1;
  bool held_ = false;
};
