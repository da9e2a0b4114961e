// An exclusive lock that processes sharing a folder take in turn, on a lock
// file of their choosing: one holder at a time, held while the object lives.
// Stand-in difference: Windows locks a range of an open file (LockFileEx);
// here the whole file is locked with flock, which binds only processes that
// take the same lock (an ordinary read or write of the file is not stopped).
#pragma once

#include <cstdint>
#include <filesystem>

class WinFileLock {
 public:
  // Opens `path`, made with `permissions` when missing (its folder must
  // exist), and waits until the lock is this object's. Without a lock file
  // (a folder that cannot be written) it holds nothing: Held() is false.
  WinFileLock(const std::filesystem::path& path, uint32_t permissions);
  // Lets the lock go.
  ~WinFileLock();
  WinFileLock(const WinFileLock&) = delete;
  WinFileLock& operator=(const WinFileLock&) = delete;

  bool Held() const { return descriptor_ >= 0; }

 private:
  int descriptor_ = -1;
};
