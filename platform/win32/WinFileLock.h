// An exclusive lock that processes sharing a folder take in turn, on a lock
// file of their choosing: one holder at a time, held while the object lives.
// Stand-in difference: Windows locks a range of an open file (LockFileEx);
// here the whole file is locked with flock, which binds only processes that
// take the same lock (an ordinary read or write of the file is not stopped).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

class WinFileLock {
 public:
  // Opens `path` and waits until the lock is this object's. A missing lock
  // file is made (its folder must exist) with exactly `permissions`, the
  // process's umask notwithstanding, so that a lock file meant for every
  // user of a shared folder is one they can all open. A lock file of
  // another user that this one may only read is locked through a read-only
  // descriptor (flock needs no write access). Without a lock file (a folder
  // that cannot be written, a name taken by a folder) it holds nothing:
  // Held() is false and Failure() says why.
  WinFileLock(const std::filesystem::path& path, uint32_t permissions);
  // Lets the lock go.
  ~WinFileLock();
  WinFileLock(const WinFileLock&) = delete;
  WinFileLock& operator=(const WinFileLock&) = delete;

  bool Held() const { return descriptor_ >= 0; }
  // Why the lock is not held, in words ("permission denied", "it is a
  // directory"); empty while it is held.
  std::string Failure() const;

 private:
  int descriptor_ = -1;
  int error_ = 0;  // the system's error number when not held
};
