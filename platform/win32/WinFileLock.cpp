#include "win32/WinFileLock.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>
#include <utility>

#include "win32/WinFiles.h"
#include "win32/WinHostProcess.h"
#include "win32/WinSettingsRoot.h"

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<int64_t> gNoticeMilliseconds{3000};
std::atomic<int64_t> gLimitMilliseconds{60000};
std::mutex gReporterMutex;
std::function<void(const std::string&)> gReporter;
// The innermost WinLockWaitDeadline of the thread: what is left of its
// budget (none set: no budget), the whole budget, and who has it.
thread_local Clock::duration tLeft = Clock::duration::max();
thread_local std::chrono::milliseconds tBudget{0};
thread_local const char* tWaiter = "a request";

// The lock files this process holds or waits for, by their identity: the
// name each was taken under and how many of the process's locks take it.
struct GLockName {
  std::string path;
  int count = 0;
};
std::mutex gTableMutex;
std::map<std::pair<uint64_t, uint64_t>, GLockName> gLockFiles;

// A failure of our own beside the system's error numbers.
constexpr int kOtherName = -1;  // the file is locked under another name
constexpr int kTimedOut = -2;   // the holder kept it past the limit
constexpr int kEnded = -3;      // a termination signal ended the wait
constexpr int kOtherUser = -4;  // the file belongs to neither root nor this user

// Opens the lock file, making it when missing, without following a link in
// its last component and without waiting on a FIFO; -1 with errno set on
// failure (ELOOP for a link, EISDIR for a folder, EINVAL for any other file
// that is not a regular one).
int OpenLockFile(int folder, const std::filesystem::path& path, mode_t permissions,
                 struct stat* owner) {
  constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  int descriptor = ::openat(folder, path.c_str(), O_RDWR | O_CREAT | O_EXCL | kFlags, permissions);
  if (descriptor >= 0) {
    // Made here: the umask may have taken bits the other users need.
    ::fchmod(descriptor, permissions);
    return descriptor;
  }
  if (errno != EEXIST) return -1;
  descriptor = ::openat(folder, path.c_str(), O_RDWR | kFlags);
  if (descriptor < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
    // Another user's lock file this user may only read: locking needs no more.
    const int denied = errno;
    descriptor = ::openat(folder, path.c_str(), O_RDONLY | kFlags);
    if (descriptor < 0 && errno != ELOOP) errno = denied;
  }
  if (descriptor < 0) return -1;
  struct stat info {};
  if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(descriptor);
    errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    return -1;
  }
  // Another user who made the lock file first (in a folder every user may
  // write) could keep it locked, or have it be a second name of a file of
  // theirs: only root's or this user's is taken.
  if (!WinSettingsOwnerProblem(info).empty()) {
    *owner = info;
    ::close(descriptor);
    errno = 0;
    return -1;
  }
  return descriptor;
}

// The process that holds a flock on the file (device, inode), as
// "process 12 (zrprint) of user 'ann'"; empty when the system does not say.
std::string HolderOf(uint64_t device, uint64_t inode) {
  std::ifstream locks("/proc/locks");
  std::string line;
  int64_t holder = 0;
  int64_t sameInode = 0;  // a file system that shows another device number
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, kind, mode, access, identity;
    int64_t pid = 0;
    fields >> number >> kind;
    if (kind == "->") continue;  // a waiter, not a holder
    fields >> mode >> access >> pid >> identity;
    if (kind != "FLOCK" || !fields) continue;
    unsigned major = 0, minor = 0;
    unsigned long long node = 0;
    if (std::sscanf(identity.c_str(), "%x:%x:%llu", &major, &minor, &node) != 3 || node != inode)
      continue;
    if (makedev(major, minor) == device) {
      holder = pid;
      break;
    }
    sameInode = pid;
  }
  if (holder == 0) holder = sameInode;
  if (holder <= 0) return {};
  if (holder == WinCurrentProcessId()) return "this process";
  std::string text = "process " + std::to_string(holder);
  std::string command;
  std::getline(std::ifstream("/proc/" + std::to_string(holder) + "/comm"), command);
  for (char& c : command) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '\'') c = '?';
  }
  if (!command.empty()) text += " (" + command + ")";
  struct stat owner {};
  if (::stat(("/proc/" + std::to_string(holder)).c_str(), &owner) == 0) {
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[1024];
    if (::getpwuid_r(owner.st_uid, &entry, buffer, sizeof(buffer), &found) == 0 && found != nullptr)
      text += " of user '" + std::string(found->pw_name) + "'";
    else
      text += " of user " + std::to_string(owner.st_uid);
  }
  return text;
}

std::string Seconds(int64_t milliseconds) {
  if (milliseconds % 1000 == 0) return std::to_string(milliseconds / 1000) + " s";
  return std::to_string(milliseconds) + " ms";
}

void Report(const std::string& text) {
  std::function<void(const std::string&)> reporter;
  {
    std::lock_guard<std::mutex> hold(gReporterMutex);
    reporter = gReporter;
  }
  if (reporter) reporter(text);
}

}  // namespace

WinFileLock::WinFileLock(const std::filesystem::path& path, uint32_t permissions)
    : WinFileLock(AT_FDCWD, path, permissions) {}

WinFileLock::WinFileLock(int folder, const std::filesystem::path& path, uint32_t permissions) {
  struct stat other {};
  const int descriptor = OpenLockFile(folder, folder == AT_FDCWD ? path : path.filename(),
                                      static_cast<mode_t>(permissions), &other);
  if (descriptor < 0) {
    error_ = errno;
    if (error_ == 0) {
      error_ = kOtherUser;
      cause_ = WinSettingsOwnerProblem(other);
    }
    return;
  }
  struct stat info {};
  ::fstat(descriptor, &info);
  device_ = info.st_dev;
  inode_ = info.st_ino;
  const std::string name = path.lexically_normal().string();
  {
    std::lock_guard<std::mutex> hold(gTableMutex);
    GLockName& taken = gLockFiles[{device_, inode_}];
    if (taken.count > 0 && taken.path != name) {
      error_ = kOtherName;
      cause_ = taken.path;
      ::close(descriptor);
      return;
    }
    taken.path = name;
    ++taken.count;
    registered_ = true;
  }
  const Clock::time_point start = Clock::now();
  const int64_t limit = gLimitMilliseconds.load();
  const Clock::time_point ownDeadline = start + std::chrono::milliseconds(limit);
  const Clock::duration left = tLeft;
  const bool budgeted = left != Clock::duration::max();
  const Clock::time_point deadline =
      budgeted && left < ownDeadline - start ? start + left : ownDeadline;
  // What this wait takes, counted against the budget however it ends; a
  // lock taken at the first try waited for nothing.
  struct GSpend {
    Clock::time_point start;
    bool budgeted;
    bool waited = false;
    ~GSpend() {
      if (budgeted && waited) tLeft -= std::min(tLeft, Clock::now() - start);
    }
  } spend{start, budgeted};
  const Clock::time_point notice = start + std::chrono::milliseconds(gNoticeMilliseconds.load());
  bool told = false;
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
      descriptor_ = descriptor;
      return;
    }
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      error_ = errno;
      break;
    }
    spend.waited = true;
    if (const int signal = WinTerminationSignal(); signal != 0) {
      error_ = kEnded;
      cause_ = WinSignalName(signal);
      break;
    }
    const Clock::time_point now = Clock::now();
    if (now >= deadline) {
      error_ = kTimedOut;
      const std::string holder = HolderOf(device_, inode_);
      const std::string who = holder.empty() ? std::string("another process") : holder;
      const std::string budget = Seconds(tBudget.count()) + " " + tWaiter + " may wait";
      if (deadline == ownDeadline) {
        cause_ = who + " held it for longer than the " + Seconds(limit) + " waited";
      } else if (left <= Clock::duration::zero()) {
        cause_ = who + " holds it, and earlier lock waits spent the " + budget;
      } else if (const auto rest = std::chrono::ceil<std::chrono::milliseconds>(left);
                 rest < tBudget) {
        cause_ = who + " held it for longer than the " + Seconds(rest.count()) + " left of the " +
                 budget;
      } else {
        cause_ = who + " held it for longer than the " + budget;
      }
      break;
    }
    if (!told && now >= notice) {
      told = true;
      const std::string holder = HolderOf(device_, inode_);
      Report("waiting for the lock file '" + path.string() + "'" +
             (holder.empty() ? std::string() : ", which " + holder + " holds"));
    }
    std::this_thread::sleep_for(
        std::min(pause, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now) +
                            std::chrono::milliseconds(1)));
    pause = std::min(pause * 2, std::chrono::milliseconds(20));
  }
  ::close(descriptor);
}

WinFileLock::~WinFileLock() {
  if (descriptor_ >= 0) ::close(descriptor_);  // closing lets the lock go
  if (!registered_) return;
  std::lock_guard<std::mutex> hold(gTableMutex);
  const auto found = gLockFiles.find({device_, inode_});
  if (found != gLockFiles.end() && --found->second.count == 0) gLockFiles.erase(found);
}

bool WinFileLock::KeptByAnother() const { return !Held() && error_ == kTimedOut; }

std::string WinFileLock::Failure() const {
  if (Held()) return {};
  switch (error_) {
    case EISDIR:
      return "it is a directory";
    case EINVAL:
      return "it is not a regular file";
    case ELOOP:
      return "it is a symbolic link";
    case kOtherName:
      return "it is the lock file '" + cause_ + "' under another name, which this process takes";
    case kTimedOut:
    case kOtherUser:
      return cause_;
    case kEnded:
      return "the wait for it was ended by " + cause_;
    default:
      break;
  }
  return WinErrorText(error_ > 0 ? error_ : EIO);
}

void WinSetLockWaitLimits(std::chrono::milliseconds notice, std::chrono::milliseconds limit) {
  gNoticeMilliseconds = notice.count();
  gLimitMilliseconds = limit.count();
}

void WinSetLockWaitReporter(std::function<void(const std::string&)> reporter) {
  std::lock_guard<std::mutex> hold(gReporterMutex);
  gReporter = std::move(reporter);
}

WinLockWaitDeadline::WinLockWaitDeadline(std::chrono::milliseconds budget, const char* waiter)
    : previousLeft_(tLeft), previousBudget_(tBudget), previousWaiter_(tWaiter) {
  tLeft = std::max(Clock::duration(budget), Clock::duration::zero());
  tBudget = budget;
  tWaiter = waiter;
}

WinLockWaitDeadline::~WinLockWaitDeadline() {
  tLeft = previousLeft_;
  tBudget = previousBudget_;
  tWaiter = previousWaiter_;
}
