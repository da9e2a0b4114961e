#include "win32/WinHostProcess.h"

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>

namespace {

int64_t Nanoseconds(const struct timespec& time) {
  return static_cast<int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

int64_t ModifiedNanoseconds(const struct stat& info) { return Nanoseconds(info.st_mtim); }

WinFileIdentity IdentityOf(const struct stat& info) {
  return WinFileIdentity{static_cast<uint64_t>(info.st_dev),  static_cast<uint64_t>(info.st_ino),
                         static_cast<uint64_t>(info.st_size), Nanoseconds(info.st_mtim),
                         Nanoseconds(info.st_ctim),           std::string()};
}

std::atomic<uint64_t> gIdentifyFileCalls{0};

}  // namespace

WinInputFile::~WinInputFile() {
  if (fd_ >= 0) close(fd_);
}

WinInputStatus WinInputFile::Open(const std::string& path, uint64_t maxBytes) {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  size_ = 0;
  identity_ = WinFileIdentity();
  // Non-blocking, so that opening a FIFO does not wait for a writer; the
  // descriptor is refused unless it is a regular file.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  struct stat info {};
  if (fd < 0) {
    if (errno == ENOENT) return WinInputStatus::kMissing;
    if (errno == EMFILE || errno == ENFILE) return WinInputStatus::kNoDescriptor;
    // A socket, or a device with nothing behind it, cannot be opened: it is
    // not a regular file, which is what is wrong with it.
    return stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) ? WinInputStatus::kNotRegular
                                                                    : WinInputStatus::kUnreadable;
  }
  if (fstat(fd, &info) != 0) {
    close(fd);
    return WinInputStatus::kUnreadable;
  }
  if (!S_ISREG(info.st_mode)) {
    close(fd);
    return WinInputStatus::kNotRegular;
  }
  if (info.st_size < 0 || static_cast<uint64_t>(info.st_size) > maxBytes) {
    close(fd);
    return WinInputStatus::kTooLarge;
  }
  fd_ = fd;
  size_ = static_cast<uint64_t>(info.st_size);
  modified_ = ModifiedNanoseconds(info);
  identity_ = IdentityOf(info);
  return WinInputStatus::kOpen;
}

bool WinInputFile::Changed() const {
  struct stat info {};
  if (fd_ < 0 || fstat(fd_, &info) != 0) return true;
  return static_cast<uint64_t>(info.st_size) != size_ || ModifiedNanoseconds(info) != modified_;
}

int64_t WinInputFile::ReadAt(uint64_t offset, void* buffer, size_t count) const {
  if (fd_ < 0) return -1;
  if (offset >= size_) return 0;
  if (count > size_ - offset) count = static_cast<size_t>(size_ - offset);
  for (;;) {
    const ssize_t got = pread(fd_, buffer, count, static_cast<off_t>(offset));
    // A read a termination signal broke off is not tried again.
    if (got < 0 && errno == EINTR && WinTerminationSignal() == 0) continue;
    return got < 0 ? -1 : static_cast<int64_t>(got);
  }
}

bool WinInputFile::ReadAll(void* buffer, size_t count) const {
  auto* at = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < count) {
    const int64_t got = ReadAt(done, at + done, count - done);
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

WinFileIdentity WinIdentifyFile(const std::string& path) {
  gIdentifyFileCalls.fetch_add(1, std::memory_order_relaxed);
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    WinFileIdentity unknown;
    unknown.path = path;
    return unknown;
  }
  return IdentityOf(info);
}

uint64_t WinIdentifyFileCalls() { return gIdentifyFileCalls.load(std::memory_order_relaxed); }

namespace {

std::atomic<size_t> gHeldDescriptors{0};

}  // namespace

// The file keeps its descriptor when it is not taken, and closes it.
WinHeldFile::WinHeldFile(WinInputFile* file) : asked_(file->fd_ >= 0), identity_(file->identity_) {
  if (file->fd_ < 0) return;
  // Counted before it is kept, so that files held on several threads at
  // once never take the count past the bound.
  if (gHeldDescriptors.fetch_add(1, std::memory_order_relaxed) < WinMaxHeldDescriptors()) {
    descriptor_ = file->fd_;
    file->fd_ = -1;
  } else {
    gHeldDescriptors.fetch_sub(1, std::memory_order_relaxed);
  }
}

WinHeldFile::~WinHeldFile() {
  if (descriptor_ < 0) return;
  close(descriptor_);
  gHeldDescriptors.fetch_sub(1, std::memory_order_relaxed);
}

bool WinHeldFile::Is(const WinFileIdentity& now) const {
  if (!asked_ || !now.path.empty() || now != identity_) return false;
  return descriptor_ >= 0 || now.changed == identity_.changed;
}

size_t WinHeldDescriptors() {
  return std::min(gHeldDescriptors.load(std::memory_order_relaxed), WinMaxHeldDescriptors());
}

size_t WinMaxHeldDescriptors() {
  static const size_t most = [] {
    struct rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
      return WinHeldFile::kMaxHeldDescriptors;
    return std::min(WinHeldFile::kMaxHeldDescriptors, static_cast<size_t>(limit.rlim_cur / 4));
  }();
  return most;
}

namespace {

// The heap's order: true when `a` leaves after `b` (the heap's top leaves
// first: fewer uses, then the spelling held longer).
template <typename Rank>
bool LeavesLater(const Rank& a, const Rank& b) {
  if (a.uses != b.uses) return a.uses > b.uses;
  return a.spelling->second.arrival > b.spelling->second.arrival;
}

}  // namespace

WinKnownFiles::WinKnownFiles(const WinKnownFiles& other)
    : known_(other.known_), arrivals_(other.arrivals_) {
  Rebuild();
}

WinKnownFiles& WinKnownFiles::operator=(const WinKnownFiles& other) {
  if (this != &other) {
    known_ = other.known_;
    arrivals_ = other.arrivals_;
    Rebuild();
  }
  return *this;
}

// The order of a copy: its own spellings, as they are now.
void WinKnownFiles::Rebuild() {
  order_.clear();
  order_.reserve(kMaxSpellings);
  for (auto it = known_.begin(); it != known_.end(); ++it)
    order_.push_back(Rank{it->second.uses, it});
  std::make_heap(order_.begin(), order_.end(), LeavesLater<Rank>);
}

void WinKnownFiles::MakeRoom() {
  if (known_.size() < kMaxSpellings) return;
  for (;;) {
    std::pop_heap(order_.begin(), order_.end(), LeavesLater<Rank>);
    Rank& least = order_.back();
    if (least.uses == least.spelling->second.uses) {
      known_.erase(least.spelling);
      order_.pop_back();
      return;
    }
    // Named since it was put there: back in with its uses now.
    least.uses = least.spelling->second.uses;
    std::push_heap(order_.begin(), order_.end(), LeavesLater<Rank>);
  }
}

const WinFileIdentity& WinKnownFiles::Add(const std::string& path,
                                          const WinFileIdentity& identity) {
  // The order's room is taken first, so that a spelling once held is always
  // in it (a failed allocation leaves both as they were).
  if (order_.capacity() < kMaxSpellings) order_.reserve(kMaxSpellings);
  MakeRoom();
  const auto added = known_.emplace(path, Known{identity, 1, arrivals_++}).first;
  order_.push_back(Rank{1, added});
  std::push_heap(order_.begin(), order_.end(), LeavesLater<Rank>);
  return added->second.identity;
}

const WinFileIdentity& WinKnownFiles::Identify(const std::string& path) {
  if (const auto found = known_.find(path); found != known_.end()) {
    ++found->second.uses;
    return found->second.identity;
  }
  return Add(path, WinIdentifyFile(path));
}

void WinKnownFiles::Learn(const std::string& path, const WinFileIdentity& identity) {
  if (const auto found = known_.find(path); found != known_.end()) {
    found->second.identity = identity;
    return;
  }
  Add(path, identity);
}

std::FILE* WinOpenAnonymousFile() {
  const char* folder = getenv("TMPDIR");
  if (folder == nullptr || *folder == '\0') folder = "/tmp";
  int fd = open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    // A file system without unnamed files: a private name, removed at once.
    std::string name = std::string(folder) + "/zrprint.XXXXXX";
    fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) unlink(name.c_str());
  }
  if (fd < 0) return nullptr;
  std::FILE* file = fdopen(fd, "w+b");
  if (file == nullptr) close(fd);
  return file;
}

std::string WinDescriptorLimitText() {
  struct rlimit limit {};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
    return "the system has as many files open as it may";
  return "the process may have at most " + std::to_string(limit.rlim_cur) +
         " files open (ulimit -n)";
}

WinInputStatus WinReadInputFile(const std::string& path, uint64_t maxBytes,
                                std::vector<uint8_t>* bytes,
                                std::shared_ptr<const WinHeldFile>* held) {
  bytes->clear();
  WinInputFile file;
  const WinInputStatus status = file.Open(path, maxBytes);
  if (status != WinInputStatus::kOpen) return status;
  bytes->resize(static_cast<size_t>(file.Size()));
  if (!file.ReadAll(bytes->data(), bytes->size())) {
    bytes->clear();
    return WinInputStatus::kUnreadable;
  }
  if (held != nullptr) *held = std::make_shared<const WinHeldFile>(&file);
  return WinInputStatus::kOpen;
}

namespace {

WinOutputTarget Classify(const struct stat& info, std::string path) {
  WinOutputTarget target;
  target.path = std::move(path);
  if (S_ISREG(info.st_mode)) {
    target.kind = WinOutputKind::kRegular;
  } else if (S_ISCHR(info.st_mode)) {
    target.kind = WinOutputKind::kCharacterDevice;
  } else {
    target.kind = WinOutputKind::kOther;
    if (S_ISDIR(info.st_mode)) {
      target.what = "a directory";
    } else if (S_ISFIFO(info.st_mode)) {
      target.what = "a FIFO";
    } else if (S_ISSOCK(info.st_mode)) {
      target.what = "a socket";
    } else if (S_ISBLK(info.st_mode)) {
      target.what = "a block device";
    } else {
      target.what = "not a regular file";
    }
  }
  return target;
}

}  // namespace

WinOutputTarget WinResolveOutput(const std::string& path) {
  WinOutputTarget target;
  target.path = path;
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return target;  // a new name
  if (!S_ISLNK(info.st_mode)) return Classify(info, path);
  // A link: what it points at decides, and that is where the job goes.
  if (stat(path.c_str(), &info) != 0) {
    target.kind = WinOutputKind::kDanglingLink;
    return target;
  }
  char resolved[PATH_MAX] = {};
  if (realpath(path.c_str(), resolved) == nullptr) {
    // A descriptor's link (/dev/stdout, /proc/self/fd/N) to a pipe or a
    // socket names no file, yet leads to one: it is that, not a link to
    // nothing.
    if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) {
      target = Classify(info, path);
      if (S_ISFIFO(info.st_mode)) target.what = "a pipe";
      return target;
    }
    target.kind = WinOutputKind::kDanglingLink;
    return target;
  }
  return Classify(info, resolved);
}

bool WinProcessRuns(int64_t pid) {
  if (pid <= 0 || pid > INT_MAX) return false;
  if (kill(static_cast<pid_t>(pid), 0) == 0) return true;
  return errno == EPERM;
}

int64_t WinCurrentProcessId() { return static_cast<int64_t>(getpid()); }

bool WinOwnedByThisUser(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && info.st_uid == geteuid();
}

namespace {

volatile sig_atomic_t caughtSignal = 0;

extern "C" void CatchTermination(int signal) {
  if (caughtSignal == 0) caughtSignal = signal;
}

}  // namespace

void WinCatchTerminationSignals() {
  struct sigaction action {};
  action.sa_handler = &CatchTermination;
  sigemptyset(&action.sa_mask);
  // Not restarted: a call that waits (a poll, a pause between tries of a
  // lock) comes back at the signal, and its caller looks at the record.
  action.sa_flags = 0;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

int WinTerminationSignal() { return caughtSignal; }

WinWaitEnd WinWaitUnlessTerminated(int descriptor, short events, int milliseconds) {
  sigset_t termination;
  sigemptyset(&termination);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&termination, signal);
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &termination, &before);
  WinWaitEnd end = WinWaitEnd::kTerminated;
  if (caughtSignal == 0) {
    // The thread's own mask comes back only for the wait: a signal that came
    // after the look above is pending and ends it before it starts.
    pollfd watched{descriptor, events, 0};
    const timespec limit{static_cast<time_t>(std::max(milliseconds, 0) / 1000),
                         static_cast<long>(std::max(milliseconds, 0) % 1000) * 1000000L};
    const int ready = ppoll(&watched, descriptor >= 0 ? 1 : 0, &limit, &before);
    end = caughtSignal != 0 ? WinWaitEnd::kTerminated
          : ready > 0       ? WinWaitEnd::kReady
                            : WinWaitEnd::kTimedOut;
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return end;
}

std::string WinSignalName(int signal) {
  switch (signal) {
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "signal " + std::to_string(signal);
  }
}

void WinSetEnvironmentDefault(const char* name, const std::string& value) {
  const char* current = getenv(name);
  if (current != nullptr && current[0] != '\0') return;
  setenv(name, value.c_str(), 1);
}

void WinTuneHeap(size_t ownMappingFrom, size_t keptFree) {
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(std::min<size_t>(ownMappingFrom, INT_MAX)));
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(std::min<size_t>(keptFree, INT_MAX)));
}
