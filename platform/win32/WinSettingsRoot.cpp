#include "win32/WinSettingsRoot.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <utility>

#include "win32/WinFiles.h"
#include "win32/WinHostProcess.h"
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

// Why the folder open as `descriptor` is not one to use, or empty when it
// is: a folder of root or of this user (another user of a root that anyone
// may write in could have made it first, and keeps the right to rename it
// and put a link in its place). A private folder of this user is made
// private when it is not.
std::string FolderProblem(int descriptor, WinFolderAccess access) {
  struct stat info {};
  if (::fstat(descriptor, &info) != 0) return WinErrorText(errno);
  if (!S_ISDIR(info.st_mode)) return "it is not a folder";
  if (info.st_uid != 0 && info.st_uid != ::geteuid())
    return "it belongs to " + UserCalled(info.st_uid) +
           "; only a folder of root or of this user is used";
  if (access == WinFolderAccess::kPrivate) {
    if (info.st_uid != ::geteuid()) return "it belongs to " + UserCalled(info.st_uid);
    if ((info.st_mode & 07777) != 0700 && ::fchmod(descriptor, 0700) != 0)
      return "it cannot be made private (" + WinErrorText(errno) + ")";
  }
  return {};
}

// Why a settings file of status `info` is not one to use, or empty when it
// is: a file of root or of this user. Where other users may write in a
// folder of the root, one of them could make a file before its first
// writer does (the profile does not exist until a string is written).
std::string OwnerProblem(const struct stat& info) {
  if (info.st_uid == 0 || info.st_uid == ::geteuid()) return {};
  return "it belongs to " + UserCalled(info.st_uid) +
         "; only a file of root or of this user is used";
}

// What kind of file a status names, for a refusal.
const char* KindOf(const struct stat& info) {
  if (S_ISDIR(info.st_mode)) return "a folder";
  if (S_ISFIFO(info.st_mode)) return "a FIFO";
  if (S_ISSOCK(info.st_mode)) return "a socket";
  if (S_ISCHR(info.st_mode)) return "a character device";
  if (S_ISBLK(info.st_mode)) return "a block device";
  if (S_ISLNK(info.st_mode)) return "a symbolic link";
  return "not a regular file";
}

// The root's descriptor, the root made first (with its parents) when missing
// and `make` is set; -1 with `*failure` naming it and why, or with an empty
// `*failure` for a missing root not to be made.
int OpenRoot(const std::string& root, bool make, std::string* failure) {
  const auto refuse = [&](const std::string& why) {
    *failure = "the settings root '" + root + "' " + why;
    return -1;
  };
  int descriptor = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0 && errno == ENOENT && make) {
    std::error_code error;
    std::filesystem::create_directories(root, error);
    descriptor = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  if (descriptor < 0) {
    const int error = errno;
    struct stat info {};
    if (error == ENOENT) return make ? refuse("cannot be made") : -1;
    if (error == ENOTDIR && ::stat(root.c_str(), &info) == 0)
      return refuse(S_ISREG(info.st_mode) ? "is a regular file, not a folder"
                                          : std::string("is ") + KindOf(info) + ", not a folder");
    return refuse("cannot be opened (" + WinErrorText(error) + ")");
  }
  if (const std::string problem = FolderProblem(descriptor, WinFolderAccess::kShared);
      !problem.empty()) {
    ::close(descriptor);
    return refuse("is refused: " + problem);
  }
  return descriptor;
}

// A folder of the settings root this process accepted, with the status it
// had then (after the check, a private folder's mode set).
struct GOpenedFolder {
  WinSettingsDirectory folder;
  WinFolderAccess access = WinFolderAccess::kShared;
  dev_t device = 0;
  ino_t inode = 0;
  uid_t owner = 0;
  mode_t mode = 0;

  // Keeps `accepted` with its status now; false when it has none.
  bool Keep(const WinSettingsDirectory& accepted) {
    struct stat info {};
    if (::fstat(accepted.Descriptor(), &info) != 0) return false;
    folder = accepted;
    device = info.st_dev;
    inode = info.st_ino;
    owner = info.st_uid;
    mode = info.st_mode;
    return true;
  }
  // Whether `named` (an entry's status, a link not followed) is this folder
  // as it was accepted. The kept descriptor holds the folder, so its inode
  // cannot be another's meanwhile.
  bool SameAs(const struct stat& named) const {
    return named.st_dev == device && named.st_ino == inode && named.st_uid == owner &&
           named.st_mode == mode;
  }
};

// The root that ZR_SETTINGS_ROOT named when the process last opened a
// folder of it, the root and the folders of it that it accepted.
struct GOpenedFolders {
  std::string root;
  GOpenedFolder rootFolder;
  std::map<std::string, GOpenedFolder, std::less<>> folders;
};

std::mutex gOpenedMutex;
GOpenedFolders gOpened;

}  // namespace

WinSettingsDirectory::WinSettingsDirectory(int descriptor, std::filesystem::path path)
    : descriptor_(descriptor >= 0 ? std::shared_ptr<const int>(new int(descriptor),
                                                               [](const int* owned) {
                                                                 ::close(*owned);
                                                                 delete owned;
                                                               })
                                  : nullptr),
      path_(std::move(path)) {}

std::string WinSettingsRoot() {
  const char* named = std::getenv("ZR_SETTINGS_ROOT");
  if (named != nullptr && named[0] != '\0') return named;
  static WinProcessRoot root("ZR_SETTINGS_ROOT", "zrsettings");
  return root.Path();
}

WinSettingsDirectory WinOpenSettingsFolder(const char* name, bool make, std::string* failure,
                                           WinFolderAccess access) {
  std::string ignored;
  if (failure == nullptr) failure = &ignored;
  failure->clear();
  const std::string root = WinSettingsRoot();
  if (root.empty()) {
    *failure = "there is no settings root";
    return {};
  }
  std::lock_guard<std::mutex> guard(gOpenedMutex);
  if (gOpened.root != root) gOpened = GOpenedFolders{root, {}, {}};
  // A writer may have to make the root: the one kept is taken only while
  // its path still names it.
  struct stat named {};
  if (gOpened.rootFolder.folder.IsOpen() && make &&
      !(::stat(root.c_str(), &named) == 0 && gOpened.rootFolder.SameAs(named)))
    gOpened = GOpenedFolders{root, {}, {}};
  WinSettingsDirectory rootFolder = gOpened.rootFolder.folder;
  if (!rootFolder.IsOpen()) {
    const int descriptor = OpenRoot(root, make, failure);
    if (descriptor < 0) return {};
    rootFolder = WinSettingsDirectory(descriptor, root);
    gOpened.rootFolder.Keep(rootFolder);
  }
  if (name == nullptr || name[0] == '\0') return rootFolder;
  const int rootDescriptor = rootFolder.Descriptor();

  // The folder accepted before, while the root's entry is still that folder.
  const bool present = ::fstatat(rootDescriptor, name, &named, AT_SYMLINK_NOFOLLOW) == 0;
  const int looked = errno;
  const auto kept = gOpened.folders.find(name);
  if (present && kept != gOpened.folders.end() && kept->second.access == access &&
      kept->second.SameAs(named))
    return kept->second.folder;
  if (kept != gOpened.folders.end()) gOpened.folders.erase(kept);
  if (!present && looked == ENOENT && !make) return {};

  const std::filesystem::path folder = std::filesystem::path(root) / name;
  const auto refuse = [&](const std::string& why) {
    *failure = "the folder '" + folder.string() + "' of the settings root " + why;
    return WinSettingsDirectory();
  };
  const mode_t mode = access == WinFolderAccess::kPrivate ? 0700 : 0777;
  if (make && ::mkdirat(rootDescriptor, name, mode) != 0 && errno != EEXIST)
    return refuse("cannot be made (" + WinErrorText(errno) + ")");
  const int descriptor =
      ::openat(rootDescriptor, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  const int error = errno;
  if (descriptor < 0) {
    // O_NOFOLLOW with O_DIRECTORY answers ENOTDIR for a link to a folder on
    // some systems, ELOOP on others; the link is told apart by its status.
    if (error != ENOENT && ::fstatat(rootDescriptor, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(named.st_mode))
      return refuse("is a symbolic link, which is never followed");
    if (error == ENOTDIR) return refuse("is not a folder");
    if (error == ENOENT && !make) return {};
    return refuse("cannot be opened (" + WinErrorText(error) + ")");
  }
  WinSettingsDirectory opened(descriptor, folder);
  const std::string problem = FolderProblem(descriptor, access);
  if (!problem.empty()) return refuse("is refused: " + problem);
  GOpenedFolder& keep = gOpened.folders[name];
  keep.access = access;
  if (!keep.Keep(opened)) gOpened.folders.erase(name);
  return opened;
}

std::string WinSettingsOwnerProblem(const struct stat& info) { return OwnerProblem(info); }

std::string WinSettingsEntryProblem(const WinSettingsDirectory& folder, const std::string& name) {
  struct stat info {};
  if (!folder.IsOpen() ||
      ::fstatat(folder.Descriptor(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
    return {};
  const std::string problem = OwnerProblem(info);
  if (problem.empty()) return {};
  return "the settings file '" + folder.Entry(name).string() + "' is refused: " + problem;
}

int WinOpenSettingsFile(const WinSettingsDirectory& folder, const std::string& name,
                        uint64_t maxBytes, struct stat* info, std::string* failure) {
  failure->clear();
  struct stat ignored {};
  if (info == nullptr) info = &ignored;
  const std::string path = folder.Entry(name).string();
  const auto refuse = [&](const std::string& why) {
    *failure = "the settings file '" + path + "' is refused: " + why;
    return -1;
  };
  if (!folder.IsOpen()) return refuse("its folder is not open");
  // As a job's inputs are opened (WinInputFile): without waiting for a
  // writer of a FIFO, and then refused unless a regular file of a size the
  // file can have; besides, never through a link.
  const int descriptor = ::openat(folder.Descriptor(), name.c_str(),
                                  O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
  if (descriptor < 0) {
    const int error = errno;
    if (error == ENOENT) return -1;
    struct stat named {};
    const bool known =
        ::fstatat(folder.Descriptor(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0;
    if (error == ELOOP && known && S_ISLNK(named.st_mode))
      return refuse("it is a symbolic link, which is never followed");
    // A socket, or a device with nothing behind it (a terminal of no
    // process, /dev/tty), cannot be opened at all: it is told by what it
    // is, not by the system's "no such device or address".
    if (known && !S_ISREG(named.st_mode))
      return refuse(std::string("it is ") + KindOf(named) + ", not a regular file");
    return refuse("it cannot be opened (" + WinErrorText(error) + ")");
  }
  if (::fstat(descriptor, info) != 0) {
    const int error = errno;
    ::close(descriptor);
    return refuse("it cannot be opened (" + WinErrorText(error) + ")");
  }
  if (!S_ISREG(info->st_mode)) {
    ::close(descriptor);
    return refuse(std::string("it is ") + KindOf(*info) + ", not a regular file");
  }
  if (info->st_size < 0 || static_cast<uint64_t>(info->st_size) > maxBytes) {
    ::close(descriptor);
    return refuse("it holds " + std::to_string(info->st_size) + " bytes, more than the " +
                  std::to_string(maxBytes) + " such a file may hold");
  }
  if (std::string problem = OwnerProblem(*info); !problem.empty()) {
    ::close(descriptor);
    return refuse(problem);
  }
  return descriptor;
}

int WinOpenSettingsFileToWrite(const WinSettingsDirectory& folder, const std::string& name,
                               int flags, mode_t mode, std::string* failure) {
  failure->clear();
  const std::string path = folder.Entry(name).string();
  const auto refuse = [&](const std::string& why) {
    *failure = "the settings file '" + path + "' is refused: " + why;
    return -1;
  };
  if (!folder.IsOpen()) return refuse("its folder is not open");
  // Emptied only once it is known to be a file of root or of this user: an
  // open that truncates would empty another user's file before the check.
  const bool truncate = (flags & O_TRUNC) != 0;
  const int descriptor =
      ::openat(folder.Descriptor(), name.c_str(),
               (flags & ~O_TRUNC) | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW, mode);
  struct stat info {};
  if (descriptor < 0) {
    const int error = errno;
    // A FIFO without a reader answers "no such device or address", a link
    // "too many levels": what is there is named instead.
    if (::fstatat(folder.Descriptor(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        !S_ISREG(info.st_mode))
      return refuse(S_ISLNK(info.st_mode)
                        ? std::string("it is a symbolic link, which is never followed")
                        : std::string("it is ") + KindOf(info) + ", not a regular file");
    return refuse("it cannot be opened (" + WinErrorText(error) + ")");
  }
  const auto closeRefused = [&](const std::string& why) {
    ::close(descriptor);
    return refuse(why);
  };
  if (::fstat(descriptor, &info) != 0)
    return closeRefused("it cannot be opened (" + WinErrorText(errno) + ")");
  if (!S_ISREG(info.st_mode))
    return closeRefused(std::string("it is ") + KindOf(info) + ", not a regular file");
  if (std::string problem = OwnerProblem(info); !problem.empty()) return closeRefused(problem);
  // Written as a regular file is: a blocking descriptor from here on.
  ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
  if (truncate && ::ftruncate(descriptor, 0) != 0)
    return closeRefused("it cannot be emptied (" + WinErrorText(errno) + ")");
  return descriptor;
}

bool WinAppendToSettingsFile(const char* name, std::string_view bytes, std::string* failure) {
  const WinSettingsDirectory root = WinOpenSettingsFolder(nullptr, false, failure);
  if (!root.IsOpen()) return failure->empty();
  const int file =
      WinOpenSettingsFileToWrite(root, name, O_WRONLY | O_APPEND | O_CREAT, 0600, failure);
  if (file < 0) return false;
  ssize_t written = 0;
  do {
    written = ::write(file, bytes.data(), bytes.size());
  } while (written < 0 && errno == EINTR && WinTerminationSignal() == 0);
  const int error = errno;
  ::close(file);
  if (written == static_cast<ssize_t>(bytes.size())) return true;
  *failure = "the settings file '" + root.Entry(name).string() + "' cannot be written" +
             (written < 0 ? " (" + WinErrorText(error) + ")" : std::string());
  return false;
}

std::unique_ptr<std::streambuf> WinCreateSettingsFileStream(const WinSettingsDirectory& folder,
                                                            const std::string& name,
                                                            std::string* failure) {
  const int file =
      WinOpenSettingsFileToWrite(folder, name, O_WRONLY | O_CREAT | O_TRUNC, 0600, failure);
  if (file < 0) return nullptr;
  // The open file again, as a stream: the descriptor's own entry names the
  // file that was checked, whatever its name reaches by now.
  auto buffer = std::make_unique<std::filebuf>();
  const std::string self = "/proc/self/fd/" + std::to_string(file);
  const bool opened = buffer->open(self, std::ios::out | std::ios::binary) != nullptr;
  const int error = errno;
  ::close(file);
  if (opened) return buffer;
  *failure = "the settings file '" + folder.Entry(name).string() + "' cannot be opened (" +
             WinErrorText(error) + ")";
  return nullptr;
}

WinSettingsDirectory WinOpenSettingsSubfolder(const WinSettingsDirectory& parent,
                                              const std::string& name, std::string* failure) {
  failure->clear();
  const std::filesystem::path folder = parent.Entry(name);
  const auto refuse = [&](const std::string& why) {
    *failure = "the folder '" + folder.string() + "' of the settings root " + why;
    return WinSettingsDirectory();
  };
  if (!parent.IsOpen()) return refuse("cannot be opened (its folder is not open)");
  const int descriptor =
      ::openat(parent.Descriptor(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0) {
    const int error = errno;
    struct stat named {};
    if (::fstatat(parent.Descriptor(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(named.st_mode))
      return refuse("is a symbolic link, which is never followed");
    if (error == ENOTDIR) return refuse("is not a folder");
    if (error == ENOENT) return {};
    return refuse("cannot be opened (" + WinErrorText(error) + ")");
  }
  WinSettingsDirectory opened(descriptor, folder);
  const std::string problem = FolderProblem(descriptor, WinFolderAccess::kShared);
  if (!problem.empty()) return refuse("is refused: " + problem);
  return opened;
}

bool WinSettingsFileOpens(const WinSettingsDirectory& folder, const std::string& name,
                          uint64_t maxBytes, std::string* failure) {
  const int descriptor = WinOpenSettingsFile(folder, name, maxBytes, nullptr, failure);
  if (descriptor < 0) return false;
  ::close(descriptor);
  return true;
}

bool WinReadSettingsBytes(int descriptor, uint64_t size, std::vector<uint8_t>* bytes) {
  bytes->resize(static_cast<size_t>(size));
  size_t at = 0;
  while (at < bytes->size()) {
    if (WinTerminationSignal() != 0) return false;
    const ssize_t got =
        ::pread(descriptor, bytes->data() + at, bytes->size() - at, static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    // Shorter than it was when opened: what is there is the file.
    if (got == 0) break;
    at += static_cast<size_t>(got);
  }
  bytes->resize(at);
  return WinTerminationSignal() == 0;
}

bool WinReadSettingsFile(const WinSettingsDirectory& folder, const std::string& name,
                         uint64_t maxBytes, std::vector<uint8_t>* bytes, std::string* failure,
                         bool* missing) {
  bytes->clear();
  if (missing != nullptr) *missing = false;
  struct stat info {};
  const int descriptor = WinOpenSettingsFile(folder, name, maxBytes, &info, failure);
  if (descriptor < 0) {
    if (!failure->empty()) return false;
    if (missing != nullptr) *missing = true;
    return true;
  }
  const bool read = WinReadSettingsBytes(descriptor, static_cast<uint64_t>(info.st_size), bytes);
  ::close(descriptor);
  if (!read) {
    bytes->clear();
    const int signal = WinTerminationSignal();
    *failure = "the settings file '" + folder.Entry(name).string() + "' " +
               (signal != 0 ? "was not read: the read was ended by " + WinSignalName(signal)
                            : std::string("cannot be read"));
  }
  return read;
}

int WinSweepSettingsRoot() {
  const char* named = std::getenv("ZR_SETTINGS_ROOT");
  if (named == nullptr || named[0] == '\0') return 0;
  int removed = 0;
  for (const char* name : {"", "registry", "printers", "windows", "models"}) {
    const WinSettingsDirectory folder = WinOpenSettingsFolder(name, false, nullptr);
    if (folder.IsOpen()) removed += WinSweepAbandonedPartialsAt(folder.Descriptor());
  }
  return removed;
}
