#include "win32/WinWindowDirectory.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win32/WinErrors.h"
#include "win32/WinFileLock.h"
#include "win32/WinFiles.h"
#include "win32/WinLastError.h"
#include "win32/WinSettingsRoot.h"

struct WinProcessWindow {
  uint64_t id;
  uint32_t process;
  std::u16string className;
  std::u16string title;
  WNDPROC procedure;  // null for a window of another process
  bool published;
};

namespace {

constexpr char kWindowMagic[4] = {'Z', 'R', 'W', 'N'};
constexpr char kMessagesMagic[4] = {'Z', 'R', 'W', 'R'};
constexpr char kFrameMagic[4] = {'Z', 'R', 'W', 'M'};
constexpr char kAnswerMagic[4] = {'Z', 'R', 'W', 'A'};
constexpr uint32_t kFormat = 2;
constexpr size_t kFrameSize = 40;
constexpr size_t kAnswerSize = 24;
// How long a receiver waits for the rest of a frame once a sender connected.
constexpr int kReceiveMilliseconds = 2000;
// How often GetMessageW looks at its queue while it waits for senders.
constexpr int kPollMilliseconds = 100;

using Clock = std::chrono::steady_clock;

struct GWindowClass {
  std::u16string name;
  WNDPROC procedure;
};

std::mutex gMutex;
std::vector<GWindowClass> gClasses;
std::vector<std::unique_ptr<WinProcessWindow>> gWindows;  // this process's and found ones

// A window's handle is its record's address. The record is not the type
// HWND points to (that one belongs to the dialog and control model), so the
// address is converted, never dereferenced through the handle type.
HWND AsHandle(WinProcessWindow* window) { return reinterpret_cast<HWND>(window); }
uint32_t gNextLocalWindow = 1;
int gListener = -1;
std::filesystem::path gListenerPath;  // the socket file gListener is bound to
std::atomic<DWORD> gTimeout{5000};
std::atomic<DWORD> gAnswerMode{kWinAnswerNormally};
std::atomic<const WinWindowModelHooks*> gModelHooks{nullptr};

// The window model's hooks when `window` is one of its windows, else null.
const WinWindowModelHooks* ModelWindow(HWND window) {
  const WinWindowModelHooks* hooks = gModelHooks.load();
  return hooks != nullptr && hooks->owns(window) ? hooks : nullptr;
}
thread_local std::optional<int> tQuitCode;

char16_t FoldUnit(char16_t unit) {
  return (unit >= u'A' && unit <= u'Z') ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
}

bool SameIgnoringCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldUnit(a[i]) != FoldUnit(b[i])) return false;
  }
  return true;
}

// --- Little-endian records ------------------------------------------------

class GRecordWriter {
 public:
  void Raw(const char* bytes, size_t count) { bytes_.insert(bytes_.end(), bytes, bytes + count); }
  void U32(uint32_t value) { Number(value, 4); }
  void U64(uint64_t value) { Number(value, 8); }
  void Units(std::u16string_view text) {
    U32(static_cast<uint32_t>(text.size()));
    for (char16_t unit : text) Number(unit, 2);
  }
  const std::vector<char>& Bytes() const { return bytes_; }

 private:
  void Number(uint64_t value, int count) {
    for (int i = 0; i < count; ++i) bytes_.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  }
  std::vector<char> bytes_;
};

class GRecordReader {
 public:
  GRecordReader(const char* bytes, size_t size) : bytes_(bytes), size_(size) {}

  bool Magic(const char (&magic)[4]) {
    if (size_ - at_ < 4 || std::memcmp(bytes_ + at_, magic, 4) != 0) return false;
    at_ += 4;
    return true;
  }
  bool U32(uint32_t* value) {
    uint64_t wide = 0;
    if (!Number(&wide, 4)) return false;
    *value = static_cast<uint32_t>(wide);
    return true;
  }
  bool U64(uint64_t* value) { return Number(value, 8); }
  bool Units(std::u16string* text) {
    uint32_t count = 0;
    if (!U32(&count) || (size_ - at_) / 2 < count) return false;
    text->resize(count);
    for (uint32_t i = 0; i < count; ++i) {
      uint64_t unit = 0;
      Number(&unit, 2);
      (*text)[i] = static_cast<char16_t>(unit);
    }
    return true;
  }
  bool AtEnd() const { return at_ == size_; }

 private:
  bool Number(uint64_t* value, int count) {
    if (size_ - at_ < static_cast<size_t>(count)) return false;
    *value = 0;
    for (int i = 0; i < count; ++i)
      *value |= static_cast<uint64_t>(static_cast<uint8_t>(bytes_[at_ + i])) << (8 * i);
    at_ += count;
    return true;
  }
  const char* bytes_;
  size_t size_;
  size_t at_ = 0;
};

// Why this thread's last look at the published windows found no folder to
// look in (WinWindowDirectoryFailure).
thread_local std::string tDirectoryFailure;

// A settings file of the windows folder, read as one (WinReadSettingsFile:
// never a link, a FIFO or more than `limit` bytes); nothing when it is
// missing or refused.
std::optional<std::vector<char>> ReadFile(const WinSettingsDirectory& folder,
                                          const std::string& name, uint64_t limit) {
  std::vector<uint8_t> bytes;
  std::string failure;
  bool missing = false;
  if (!WinReadSettingsFile(folder, name, limit, &bytes, &failure, &missing) || missing)
    return std::nullopt;
  return std::vector<char>(bytes.begin(), bytes.end());
}

// Holds windows/.lock locked: one process at a time reads and rewrites what
// is published. The folder is made when missing and reached without
// following a link (WinOpenSettingsFolder), and everything in it is read
// and written through the descriptor its check accepted; a folder that is
// refused is neither locked nor read nor written (Folder() is closed), and
// WinWindowDirectoryFailure says why.
class GDirectoryLock {
 public:
  GDirectoryLock() : folder_(WinOpenSettingsFolder("windows", true, &tDirectoryFailure)) {
    if (folder_.IsOpen()) lock_.emplace(folder_.Descriptor(), folder_.Entry(".lock"), 0644);
    if (lock_ && !lock_->Held())
      tDirectoryFailure = "the lock file '" + folder_.Entry(".lock").string() +
                          "' cannot be taken (" + lock_->Failure() + ")";
  }
  bool Held() const { return lock_ && lock_->Held(); }
  const WinSettingsDirectory& Folder() const { return folder_; }

 private:
  WinSettingsDirectory folder_;
  std::optional<WinFileLock> lock_;
};

std::string PublicationName(uint64_t id) {
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.window", static_cast<unsigned long long>(id));
  return name;
}

bool Publish(const WinProcessWindow& window) {
  GDirectoryLock lock;
  if (!lock.Held()) return false;
  // A file another user put under this window's name is not replaced.
  if (std::string refused = WinSettingsEntryProblem(lock.Folder(), PublicationName(window.id));
      !refused.empty()) {
    tDirectoryFailure = std::move(refused);
    return false;
  }
  GRecordWriter writer;
  writer.Raw(kWindowMagic, 4);
  writer.U32(kFormat);
  writer.U64(window.id);
  writer.U32(window.process);
  writer.Units(window.className);
  writer.Units(window.title);
  // A publication goes with its process: it need not reach the disk.
  return WinReplaceFileAt(lock.Folder().Descriptor(), PublicationName(window.id),
                          std::string_view(writer.Bytes().data(), writer.Bytes().size()), nullptr,
                          WinFlush::kNone);
}

void Withdraw(uint64_t id) {
  GDirectoryLock lock;
  if (!lock.Folder().IsOpen() ||
      !WinSettingsEntryProblem(lock.Folder(), PublicationName(id)).empty())
    return;
  WinRemoveAt(lock.Folder().Descriptor(), PublicationName(id));
}

std::optional<WinProcessWindow> ParsePublication(const std::vector<char>& bytes) {
  GRecordReader reader(bytes.data(), bytes.size());
  WinProcessWindow window{0, 0, {}, {}, nullptr, true};
  uint32_t format = 0;
  if (!reader.Magic(kWindowMagic) || !reader.U32(&format) || format != kFormat ||
      !reader.U64(&window.id) || !reader.U32(&window.process) || !reader.Units(&window.className) ||
      !reader.Units(&window.title) || !reader.AtEnd())
    return std::nullopt;
  return window;
}

bool ProcessRuns(uint32_t process) {
  if (process == 0 || process > 0x7FFFFFFF) return false;  // 0 would name a process group
  return ::kill(static_cast<pid_t>(process), 0) == 0 || errno == EPERM;
}

// The socket on which process `process` takes messages: sockets/<process>.sock
// under the settings root (beside the published windows, not among them: a
// handle kept from an earlier find reaches the window while its process
// runs, listed or not), as its file name.
std::string SocketName(uint32_t process) { return std::to_string(process) + ".sock"; }

// The address of the socket `name` in the folder open as `folder`: reached
// through the descriptor (its /proc/self/fd entry), never through the
// folder's path, which another user could have swapped for a link since the
// check; false when it does not fit an address.
bool SocketAddressAt(int folder, const std::string& name, sockaddr_un* address) {
  const std::string text = "/proc/self/fd/" + std::to_string(folder) + "/" + name;
  *address = sockaddr_un{};
  address->sun_family = AF_UNIX;
  if (text.size() >= sizeof(address->sun_path)) return false;
  std::memcpy(address->sun_path, text.c_str(), text.size() + 1);
  return true;
}

// The sockets folder as its check accepted it (made when missing); a refused
// one is told (WinWindowDirectoryFailure).
WinSettingsDirectory SocketFolder() {
  return WinOpenSettingsFolder("sockets", true, &tDirectoryFailure);
}

// The folder the listening socket is bound in (its descriptor kept for the
// process's life, so that the socket is removed from there and nowhere
// else), and the socket's name in it.
int gListenerFolder = -1;
std::string gListenerName;

// Removes this process's socket file when it ends (not a forked child's end).
struct GListenerFile {
  ~GListenerFile() {
    if (gListenerFolder >= 0 && owner == ::getpid())
      ::unlinkat(gListenerFolder, gListenerName.c_str(), 0);
  }
  pid_t owner = ::getpid();
} gListenerFile;

// The listening socket of this process under the settings root, made on first
// use and made again when the root changed or the file went. Only the user
// may connect (mode 0600): that is the check on who may send a message.
// Everything is done through the checked folder's descriptor; a file of
// another user in the socket's place is refused by name and left alone.
// Caller holds gMutex.
bool EnsureListener() {
  const WinSettingsDirectory folder = SocketFolder();
  if (!folder.IsOpen()) return false;
  const auto process = static_cast<uint32_t>(::getpid());
  const std::string name = SocketName(process);
  const std::filesystem::path path = folder.Entry(name);
  struct stat status {};
  const bool present =
      ::fstatat(folder.Descriptor(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
  if (gListener >= 0 && path == gListenerPath && present && S_ISSOCK(status.st_mode)) return true;
  if (gListener >= 0) {
    ::close(gListener);
    gListener = -1;
  }
  if (std::string refused = WinSettingsEntryProblem(folder, name); !refused.empty()) {
    tDirectoryFailure = std::move(refused);
    return false;
  }
  // A file left by an ended process of the same id.
  if (present) ::unlinkat(folder.Descriptor(), name.c_str(), 0);
  sockaddr_un address{};
  if (!SocketAddressAt(folder.Descriptor(), name, &address)) return false;
  const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (descriptor < 0) return false;
  // Nobody can connect before listen, so the mode is set before anyone could.
  if (::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::fchmodat(folder.Descriptor(), name.c_str(), 0600, 0) != 0 ||
      ::listen(descriptor, 16) != 0) {
    ::close(descriptor);
    ::unlinkat(folder.Descriptor(), name.c_str(), 0);
    return false;
  }
  const int kept = ::fcntl(folder.Descriptor(), F_DUPFD_CLOEXEC, 0);
  if (kept < 0) {
    ::close(descriptor);
    ::unlinkat(folder.Descriptor(), name.c_str(), 0);
    return false;
  }
  if (gListenerFolder >= 0) ::close(gListenerFolder);
  gListenerFolder = kept;
  gListenerName = name;
  gListener = descriptor;
  gListenerPath = path;
  gListenerFile.owner = ::getpid();
  return true;
}

// The record behind a handle, or null (caller holds gMutex).
WinProcessWindow* Lookup(HWND window) {
  for (const auto& known : gWindows) {
    if (AsHandle(known.get()) == window) return known.get();
  }
  return nullptr;
}

int RemainingMilliseconds(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for `events` on the socket until the deadline; false on time-out or
// error.
bool WaitFor(int descriptor, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd entry{descriptor, events, 0};
    const int ready = ::poll(&entry, 1, RemainingMilliseconds(deadline));
    if (ready > 0) return (entry.revents & (events | POLLHUP | POLLERR)) != 0;
    if (ready == 0 || errno != EINTR) return false;
  }
}

bool SendAll(int descriptor, const char* bytes, size_t count, Clock::time_point deadline) {
  while (count > 0) {
    if (!WaitFor(descriptor, POLLOUT, deadline)) return false;
    const ssize_t sent = ::send(descriptor, bytes, count, MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    bytes += sent;
    count -= static_cast<size_t>(sent);
  }
  return true;
}

// Reads exactly `count` bytes; false on time-out, error or an early end.
bool ReceiveAll(int descriptor, char* bytes, size_t count, Clock::time_point deadline) {
  while (count > 0) {
    if (!WaitFor(descriptor, POLLIN, deadline)) return false;
    const ssize_t received = ::recv(descriptor, bytes, count, 0);
    if (received == 0) return false;
    if (received < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    bytes += received;
    count -= static_cast<size_t>(received);
  }
  return true;
}

class GSocket {
 public:
  explicit GSocket(int descriptor) : descriptor_(descriptor) {}
  ~GSocket() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  GSocket(const GSocket&) = delete;
  GSocket& operator=(const GSocket&) = delete;
  int Get() const { return descriptor_; }

 private:
  int descriptor_;
};

LRESULT NotDelivered(DWORD error) {
  SetLastError(error);
  return kWinMessageNotDelivered;
}

LRESULT SendToProcess(uint64_t id, uint32_t process, UINT message, WPARAM wParam, LPARAM lParam) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(gTimeout.load());
  // The other process's socket, reached through the checked folder, and
  // only when root or this user bound it: a socket another user put in its
  // place would be sent the message and answer it.
  const WinSettingsDirectory folder = WinOpenSettingsFolder("sockets", false, nullptr);
  const std::string name = SocketName(process);
  sockaddr_un address{};
  if (!folder.IsOpen() || !WinSettingsEntryProblem(folder, name).empty() ||
      !SocketAddressAt(folder.Descriptor(), name, &address))
    return NotDelivered(ERROR_TIMEOUT);
  GSocket connection(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (connection.Get() < 0) return NotDelivered(ERROR_TIMEOUT);
  if (::connect(connection.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (errno != EINPROGRESS || !WaitFor(connection.Get(), POLLOUT, deadline))
      return NotDelivered(ERROR_TIMEOUT);
    int failure = 0;
    socklen_t length = sizeof failure;
    if (::getsockopt(connection.Get(), SOL_SOCKET, SO_ERROR, &failure, &length) != 0 ||
        failure != 0)
      return NotDelivered(ERROR_TIMEOUT);
  }
  GRecordWriter frame;
  frame.Raw(kFrameMagic, 4);
  frame.U32(kFormat);
  frame.U64(id);
  frame.U32(message);
  frame.U32(0);
  frame.U64(static_cast<uint64_t>(wParam));
  frame.U64(static_cast<uint64_t>(lParam));
  if (!SendAll(connection.Get(), frame.Bytes().data(), kFrameSize, deadline))
    return NotDelivered(ERROR_TIMEOUT);
  std::array<char, kAnswerSize> answer{};
  if (!ReceiveAll(connection.Get(), answer.data(), answer.size(), deadline))
    return NotDelivered(ERROR_TIMEOUT);
  GRecordReader reader(answer.data(), answer.size());
  uint32_t format = 0;
  uint64_t answeredId = 0;
  uint64_t result = 0;
  if (!reader.Magic(kAnswerMagic) || !reader.U32(&format) || format != kFormat ||
      !reader.U64(&answeredId) || answeredId != id || !reader.U64(&result))
    return NotDelivered(ERROR_TIMEOUT);
  return static_cast<LRESULT>(result);
}

// Takes one message from a sender that connected, hands it to the window's
// procedure and answers.
void ServeConnection(int listener) {
  GSocket connection(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
  if (connection.Get() < 0) return;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kReceiveMilliseconds);
  std::array<char, kFrameSize> frame{};
  if (!ReceiveAll(connection.Get(), frame.data(), frame.size(), deadline)) return;
  GRecordReader reader(frame.data(), frame.size());
  uint32_t format = 0;
  uint64_t id = 0;
  uint32_t message = 0;
  uint32_t reserved = 0;
  uint64_t wParam = 0;
  uint64_t lParam = 0;
  if (!reader.Magic(kFrameMagic) || !reader.U32(&format) || format != kFormat || !reader.U64(&id) ||
      !reader.U32(&message) || !reader.U32(&reserved) || !reader.U64(&wParam) ||
      !reader.U64(&lParam))
    return;
  HWND target = nullptr;
  WNDPROC procedure = nullptr;
  {
    std::lock_guard<std::mutex> guard(gMutex);
    for (const auto& window : gWindows) {
      if (window->id == id && window->procedure != nullptr) {
        target = AsHandle(window.get());
        procedure = window->procedure;
      }
    }
  }
  if (procedure == nullptr) return;  // no such window here: the sender gets no answer
  const LRESULT result =
      procedure(target, message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
  GRecordWriter answer;
  answer.Raw(gAnswerMode.load() == kWinAnswerGarbled ? kFrameMagic : kAnswerMagic, 4);
  answer.U32(kFormat);
  answer.U64(id);
  answer.U64(static_cast<uint64_t>(result));
  SendAll(connection.Get(), answer.Bytes().data(), kAnswerSize,
          Clock::now() + std::chrono::milliseconds(kReceiveMilliseconds));
}

}  // namespace

ATOM RegisterClassW(const WNDCLASSW* windowClass) {
  if (windowClass == nullptr || windowClass->lpfnWndProc == nullptr ||
      windowClass->lpszClassName == nullptr || *windowClass->lpszClassName == u'\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard<std::mutex> guard(gMutex);
  for (const GWindowClass& known : gClasses) {
    if (SameIgnoringCase(known.name, windowClass->lpszClassName)) {
      SetLastError(ERROR_FILE_EXISTS);
      return 0;
    }
  }
  gClasses.push_back({windowClass->lpszClassName, windowClass->lpfnWndProc});
  return static_cast<ATOM>(kWinFirstRegisteredMessage + gClasses.size());
}

HWND CreateWindowExW(DWORD, LPCWSTR className, LPCWSTR windowName, DWORD, int, int, int, int,
                     HWND parent, HANDLE, HANDLE, void*) {
  std::unique_ptr<WinProcessWindow> window;
  {
    std::lock_guard<std::mutex> guard(gMutex);
    const GWindowClass* found = nullptr;
    for (const GWindowClass& known : gClasses) {
      if (className != nullptr && SameIgnoringCase(known.name, className)) found = &known;
    }
    if (found == nullptr || (parent != nullptr && Lookup(parent) == nullptr)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    if (parent == nullptr && !EnsureListener()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
    const auto process = static_cast<uint32_t>(::getpid());
    window.reset(new WinProcessWindow{
        static_cast<uint64_t>(process) << 32 | gNextLocalWindow++, process, found->name,
        windowName != nullptr ? windowName : u"", found->procedure, parent == nullptr});
  }
  if (window->published && !Publish(*window)) {
    SetLastError(ERROR_CANTWRITE);
    return nullptr;
  }
  std::lock_guard<std::mutex> guard(gMutex);
  gWindows.push_back(std::move(window));
  return AsHandle(gWindows.back().get());
}

BOOL DestroyWindow(HWND window) {
  uint64_t id = 0;
  bool published = false;
  bool gone = false;
  {
    std::lock_guard<std::mutex> guard(gMutex);
    WinProcessWindow* known = Lookup(window);
    if (known == nullptr) {
      gone = true;
    } else if (known->procedure != nullptr) {
      id = known->id;
      published = known->published;
      std::erase_if(gWindows, [&](const auto& entry) { return entry.get() == known; });
    } else {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
  }
  // Not a window of this library: perhaps one of the window model's, asked
  // without holding the lock, since destroying a dialog sends it messages.
  if (gone) {
    if (const WinWindowModelHooks* model = ModelWindow(window)) return model->destroy(window);
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (published) Withdraw(id);
  return TRUE;
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
  std::optional<WinProcessWindow> match;
  {
    GDirectoryLock lock;
    std::error_code error;
    std::vector<std::string> stale;
    if (!lock.Folder().IsOpen()) return nullptr;
    for (const auto& entry : std::filesystem::directory_iterator(lock.Folder().Path(), error)) {
      if (entry.path().extension() != ".window") continue;
      // Only the names come from the path; each file is read from the
      // folder's descriptor.
      const std::string name = entry.path().filename().string();
      const std::optional<std::vector<char>> bytes =
          ReadFile(lock.Folder(), name, kWinWindowFileLimit);
      if (!bytes) continue;
      std::optional<WinProcessWindow> window = ParsePublication(*bytes);
      if (!window) continue;
      if (!ProcessRuns(window->process)) {
        stale.push_back(name);
        continue;
      }
      if (className != nullptr && !SameIgnoringCase(window->className, className)) continue;
      if (windowName != nullptr && !SameIgnoringCase(window->title, windowName)) continue;
      // The window made first wins when several match.
      if (!match || window->id < match->id) match = std::move(window);
    }
    if (lock.Held()) {
      for (const auto& name : stale) WinRemoveAt(lock.Folder().Descriptor(), name);
    }
  }
  if (!match) return nullptr;
  std::lock_guard<std::mutex> guard(gMutex);
  for (const auto& known : gWindows) {
    if (known->id == match->id) return AsHandle(known.get());
  }
  gWindows.push_back(std::make_unique<WinProcessWindow>(std::move(*match)));
  return AsHandle(gWindows.back().get());
}

UINT RegisterWindowMessageW(LPCWSTR name) {
  if (name == nullptr || *name == u'\0') return 0;
  GDirectoryLock lock;
  if (!lock.Held()) return 0;
  std::vector<std::pair<uint32_t, std::u16string>> entries;
  std::vector<uint8_t> stored;
  bool missing = false;
  if (!WinReadSettingsFile(lock.Folder(), "messages", kWinMessagesFileLimit, &stored,
                           &tDirectoryFailure, &missing))
    return 0;
  if (!missing) {
    GRecordReader reader(reinterpret_cast<const char*>(stored.data()), stored.size());
    uint32_t count = 0;
    if (!reader.Magic(kMessagesMagic) || !reader.U32(&count)) return 0;
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t number = 0;
      std::u16string known;
      if (!reader.U32(&number) || !reader.Units(&known)) return 0;
      if (SameIgnoringCase(known, name)) return number;
      entries.emplace_back(number, std::move(known));
    }
  }
  const uint32_t number = kWinFirstRegisteredMessage + static_cast<uint32_t>(entries.size());
  if (number > kWinLastRegisteredMessage) return 0;
  entries.emplace_back(number, name);
  GRecordWriter writer;
  writer.Raw(kMessagesMagic, 4);
  writer.U32(static_cast<uint32_t>(entries.size()));
  for (const auto& [known, text] : entries) {
    writer.U32(known);
    writer.Units(text);
  }
  return WinReplaceFileAt(lock.Folder().Descriptor(), "messages",
                          std::string_view(writer.Bytes().data(), writer.Bytes().size()))
             ? number
             : 0;
}

void WinSetWindowModelHooks(const WinWindowModelHooks* hooks) { gModelHooks = hooks; }

std::string WinWindowDirectoryFailure() { return tDirectoryFailure; }

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  bool gone = false;
  WNDPROC procedure = nullptr;
  uint64_t id = 0;
  uint32_t process = 0;
  {
    std::lock_guard<std::mutex> guard(gMutex);
    const WinProcessWindow* known = Lookup(window);
    if (known == nullptr) {
      gone = true;
    } else {
      procedure = known->procedure;
      id = known->id;
      process = known->process;
    }
  }
  // Not a window of this library: perhaps one of the window model's, asked
  // without holding the lock, since its dialogs send messages in turn.
  if (gone) {
    const WinWindowModelHooks* model = ModelWindow(window);
    if (model == nullptr) return NotDelivered(ERROR_INVALID_WINDOW_HANDLE);
    return model->send(window, message, wParam, lParam);
  }
  if (procedure != nullptr) return procedure(window, message, wParam, lParam);
  return SendToProcess(id, process, message, wParam, lParam);
}

BOOL GetMessageW(MSG* message, HWND, UINT, UINT) {
  if (message == nullptr) return -1;
  for (;;) {
    if (tQuitCode) {
      *message = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(*tQuitCode), 0, 0};
      tQuitCode.reset();
      return 0;
    }
    int listener = -1;
    {
      std::lock_guard<std::mutex> guard(gMutex);
      listener = gListener;
    }
    if (listener < 0) return -1;
    pollfd entry{listener, POLLIN, 0};
    const int ready = ::poll(&entry, 1, kPollMilliseconds);
    if (ready > 0 && (entry.revents & POLLIN) != 0) ServeConnection(listener);
    if (ready < 0 && errno != EINTR) return -1;
  }
}

void PostQuitMessage(int exitCode) { tQuitCode = exitCode; }

DWORD WinSetSendMessageTimeout(DWORD milliseconds) { return gTimeout.exchange(milliseconds); }

void WinSetSentMessageAnswers(DWORD mode) { gAnswerMode = mode; }
