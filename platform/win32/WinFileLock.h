// An exclusive lock that processes sharing a folder take in turn, on a lock
// file of their choosing: one holder at a time, held while the object lives.
// Stand-in difference: Windows locks a range of an open file (LockFileEx);
// here the whole file is locked with flock, which binds only processes that
// take the same lock (an ordinary read or write of the file is not stopped).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

class WinFileLock {
 public:
  // Opens `path` and waits until the lock is this object's. A missing lock
  // file is made (its folder must exist) with exactly `permissions`, the
  // process's umask notwithstanding, so that a lock file meant for every
  // user of a shared folder is one they can all open. A lock file of root
  // that this user may only read is locked through a read-only descriptor
  // (flock needs no write access).
  //
  // The lock file must be a regular file of root or of this user
  // (WinSettingsOwnerProblem) reached without a symbolic link in its last
  // component: a folder may be shared with users who could plant a link to
  // any file there, or make the lock file first and keep it locked. The
  // file is never written. A file this process
  // already locks (or waits for) under another name (a hard link) is refused
  // at once: the second lock would wait for the first for ever.
  //
  // The wait is bounded (WinSetLockWaitLimits, WinLockWaitDeadline): after
  // the notice time the lock wait reporter hears whose lock is awaited, and
  // after the limit the wait gives up naming the holder. A caught
  // termination signal (WinCatchTerminationSignals) ends the wait too.
  //
  // Without the lock it holds nothing: Held() is false and Failure() says
  // why (a folder that cannot be written, a name taken by a folder or a
  // link, a holder that kept the lock too long).
  WinFileLock(const std::filesystem::path& path, uint32_t permissions);
  // The same for the lock file named `path` in the folder open as `folder`
  // (a settings folder as its check accepted it): the file is opened and
  // made relative to that descriptor, by the last component of `path`
  // alone; `path` names it in the messages.
  WinFileLock(int folder, const std::filesystem::path& path, uint32_t permissions);
  // Lets the lock go.
  ~WinFileLock();
  WinFileLock(const WinFileLock&) = delete;
  WinFileLock& operator=(const WinFileLock&) = delete;

  bool Held() const { return descriptor_ >= 0; }
  // True when the lock is not held only because another process kept it
  // past the wait (the file itself could be taken).
  bool KeptByAnother() const;
  // Why the lock is not held, in words ("permission denied", "it is a
  // directory", "it belongs to user 'ann'; only a file of root or of this
  // user is used", "process 12 (zrprint) of user 'ann' held it for longer than
  // the 60 s waited", "... for longer than the 3 s a request may wait",
  // "... holds it, and earlier lock waits spent the 60 s a job may wait");
  // empty while it is held.
  std::string Failure() const;

 private:
  int descriptor_ = -1;
  int error_ = 0;      // the system's error number when not held
  std::string cause_;  // the details of a failure the error number alone does not tell
  uint64_t device_ = 0;
  uint64_t inode_ = 0;
  bool registered_ = false;  // counted in the process's table of lock files
};

// How long a lock wait goes on before the reporter hears of it (`notice`),
// and before it gives up (`limit`), for every WinFileLock of the process
// from now on. The defaults are 3 s and 60 s.
void WinSetLockWaitLimits(std::chrono::milliseconds notice, std::chrono::milliseconds limit);

// Who hears that a wait goes on past the notice time: one line without an
// end of line ("waiting for the lock file '...', which process 12 (zrprint)
// of user 'ann' holds"). Nobody by default; called on the waiting thread.
void WinSetLockWaitReporter(std::function<void(const std::string&)> reporter);

// While it lives, the lock waits of this thread take at most `budget` in
// all: each wait counts against it the time it waited, so a request that
// must be answered in time, or a job, that takes several locks one after
// another waits no longer than it may, however long its work between them
// takes; once the budget is spent a further wait gives up at once. A wait
// it ends is said to have waited for longer than "the 3 s <waiter> may
// wait" (or what was left of it; `waiter`: "a request", "a job"; a string
// that outlives the object). Scopes nest: the innermost one counts while it
// lives (a request served while an earlier one waits for a dialog has a
// budget of its own).
class WinLockWaitDeadline {
 public:
  explicit WinLockWaitDeadline(std::chrono::milliseconds budget, const char* waiter = "a request");
  ~WinLockWaitDeadline();
  WinLockWaitDeadline(const WinLockWaitDeadline&) = delete;
  WinLockWaitDeadline& operator=(const WinLockWaitDeadline&) = delete;

 private:
  std::chrono::steady_clock::duration previousLeft_;
  std::chrono::milliseconds previousBudget_;
  const char* previousWaiter_;
};
