#include "win32/WinFiles.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "rw/RWWString.h"
#include "win32/WinHostProcess.h"
#include "win32/WinLoader.h"

BOOL WinFileExists(const char* path) {
  if (path == nullptr || *path == '\0') return FALSE;
  struct stat info {};
  return lstat(path, &info) == 0 ? TRUE : FALSE;
}

BOOL WinCreateNewFile(const char* path) {
  if (path == nullptr || *path == '\0') return FALSE;
  const int file = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (file < 0) return FALSE;
  close(file);
  return TRUE;
}

namespace {

constexpr char kPartialSuffix[] = ".partial";
constexpr size_t kPartialRandomDigits = 16;
// The longest name a file may have on the file systems we write (NAME_MAX).
constexpr size_t kLongestFileName = 255;

// The process id in a name WinPartialFileBeside made, or 0 for any other
// name.
int64_t PartialOwner(const std::string& name) {
  const size_t suffix = sizeof(kPartialSuffix) - 1;
  if (name.size() < 1 + suffix || name[0] != '.' ||
      name.compare(name.size() - suffix, suffix, kPartialSuffix) != 0)
    return 0;
  const std::string stem = name.substr(0, name.size() - suffix);
  const size_t randomDot = stem.rfind('.');
  if (randomDot == std::string::npos || stem.size() - randomDot - 1 != kPartialRandomDigits)
    return 0;
  for (size_t i = randomDot + 1; i < stem.size(); ++i) {
    if (!std::isxdigit(static_cast<unsigned char>(stem[i]))) return 0;
  }
  const size_t pidDot = stem.rfind('.', randomDot - 1);
  if (pidDot == std::string::npos || pidDot == 0 || randomDot - pidDot - 1 == 0 ||
      randomDot - pidDot - 1 > 10)
    return 0;
  int64_t pid = 0;
  for (size_t i = pidDot + 1; i < randomDot; ++i) {
    if (stem[i] < '0' || stem[i] > '9') return 0;
    pid = pid * 10 + (stem[i] - '0');
  }
  return pid;
}

}  // namespace

std::filesystem::path WinPartialFileBeside(const std::filesystem::path& target) {
  std::random_device random;
  const uint64_t value = (static_cast<uint64_t>(random()) << 32) | random();
  char suffix[kPartialRandomDigits + 1] = {};
  static const char kHex[] = "0123456789abcdef";
  for (size_t i = 0; i < kPartialRandomDigits; ++i) suffix[i] = kHex[(value >> (4 * i)) & 0xF];
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on the
  // chained operator+ of a literal and a temporary string.
  std::string tail = ".";
  tail += std::to_string(WinCurrentProcessId());
  tail += '.';
  tail += suffix;
  tail += kPartialSuffix;
  // The file's own name is cut where the whole would be longer than a file
  // name may be (the file's name may itself be as long as that).
  std::string name = ".";
  name += target.filename().string();
  name.resize(std::min(name.size(), kLongestFileName - tail.size()));
  name += tail;
  return target.parent_path() / name;
}

int WinSweepAbandonedPartials(const std::filesystem::path& folder) {
  const int descriptor =
      open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return 0;
  const int removed = WinSweepAbandonedPartialsAt(descriptor);
  close(descriptor);
  return removed;
}

bool WinRenameWithoutReplacing(const std::filesystem::path& temporary,
                               const std::filesystem::path& target, bool* taken) {
  *taken = false;
  if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
    return true;
  if (errno == EEXIST) {
    *taken = true;
    return false;
  }
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system that cannot rename without replacing: a hard link is made
  // only under a free name, and the temporary name then goes.
  if (::link(temporary.c_str(), target.c_str()) != 0) {
    *taken = errno == EEXIST;
    return false;
  }
  ::unlink(temporary.c_str());
  return true;
}

BOOL WinMakePrivateDirectory(const char* path) {
  if (path == nullptr || *path == '\0') return FALSE;
  if (mkdir(path, 0700) != 0 && errno != EEXIST) return FALSE;
  // Check and tighten through a descriptor, so a link swapped in after mkdir
  // is refused instead of followed.
  const int directory = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (directory < 0) return FALSE;
  struct stat info {};
  bool usable = fstat(directory, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid();
  if (usable && (info.st_mode & 07777) != 0700) usable = fchmod(directory, 0700) == 0;
  close(directory);
  return usable ? TRUE : FALSE;
}

HFILE OpenFile(const char* fileName, OFSTRUCT* record, DWORD style) {
  if (record != nullptr) std::memset(record, 0, sizeof(*record));
  if (style != OF_EXIST || fileName == nullptr) return HFILE_ERROR;
  const std::string_view name(fileName);
  if (!WinIsBareFileName(RWUtf8ToUtf16(name))) return HFILE_ERROR;
  const std::string directory = WinDriverDirectory();
  if (directory.empty()) return HFILE_ERROR;
  const std::string path = directory + "/" + std::string(name);
  if (record != nullptr) {
    record->cBytes = sizeof(*record);
    const size_t length = std::min(path.size(), sizeof(record->szPathName) - 1);
    std::memcpy(record->szPathName, path.data(), length);
  }
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? 1 : HFILE_ERROR;
}

bool WinIsNoSpaceError(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

std::string WinErrorText(int error) {
  std::string text = std::generic_category().message(error);
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

int WinLastSystemError() { return errno; }

bool WinWriteWholeFile(const std::filesystem::path& path, std::string_view bytes, int* error) {
  int ignored = 0;
  if (error == nullptr) error = &ignored;
  *error = 0;
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (file < 0) {
    *error = errno;
    return false;
  }
  for (size_t at = 0; at < bytes.size();) {
    const ssize_t put = write(file, bytes.data() + at, bytes.size() - at);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      // A write that takes nothing without an error is a full disk too.
      *error = put < 0 ? errno : ENOSPC;
      close(file);
      return false;
    }
    at += static_cast<size_t>(put);
  }
  if (close(file) != 0) {
    *error = errno;
    return false;
  }
  return true;
}

namespace {

// Writes `bytes` to the new file `path` (made here, only where nothing is),
// flushed to the disk when `flush` says so, and closes it. False, with the
// file removed and the system's error number in `*error`, when it cannot be
// made, written whole or flushed.
bool WriteExclusively(int folder, const std::filesystem::path& path, std::string_view bytes,
                      mode_t mode, WinFlush flush, int* error) {
  *error = 0;
  const int file =
      openat(folder, path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (file < 0) {
    *error = errno;
    return false;
  }
  bool written = true;
  for (size_t at = 0; written && at < bytes.size();) {
    const ssize_t put = write(file, bytes.data() + at, bytes.size() - at);
    if (put < 0 && errno == EINTR) continue;
    written = put > 0;
    if (written) at += static_cast<size_t>(put);
    // A write that takes nothing without an error is a full disk too.
    if (!written) *error = put < 0 ? errno : ENOSPC;
  }
  if (written && flush == WinFlush::kToDisk && fdatasync(file) != 0) {
    *error = errno;
    written = false;
  }
  if (close(file) != 0 && written) {
    *error = errno;
    written = false;
  }
  if (!written) unlinkat(folder, path.c_str(), 0);
  return written;
}

}  // namespace

bool WinWriteNewFile(const std::filesystem::path& path, std::string_view bytes, int* error) {
  int ignored = 0;
  return WriteExclusively(AT_FDCWD, path, bytes, 0644, WinFlush::kToDisk,
                          error != nullptr ? error : &ignored);
}

bool WinFlushFolder(const std::filesystem::path& folder, int* error) {
  int ignored = 0;
  if (error == nullptr) error = &ignored;
  const int descriptor =
      open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) {
    *error = errno;
    return false;
  }
  const bool flushed = WinFlushFolderAt(descriptor, error);
  close(descriptor);
  return flushed;
}

namespace {

// Writes `bytes` to a partial file beside `name` in the folder open as
// `folder` (AT_FDCWD: `name` is a path) and renames it over `name`; the
// partial file is removed when that fails. A name of this writer's own, made
// here and nowhere else: a fixed name beside the file could be taken first
// by another user of a shared folder, as a link to a file elsewhere that the
// write would then replace.
bool WriteBesideAndRename(int folder, const std::filesystem::path& name, std::string_view bytes,
                          WinFlush flush, int* error) {
  const std::filesystem::path temporary = WinPartialFileBeside(name);
  if (!WriteExclusively(folder, temporary, bytes, 0666, flush, error)) return false;
  if (renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
    *error = errno;
    unlinkat(folder, temporary.c_str(), 0);
    return false;
  }
  return true;
}

}  // namespace

bool WinReplaceFile(const std::filesystem::path& path, std::string_view bytes, int* error,
                    WinFlush flush) {
  int ignored = 0;
  if (error == nullptr) error = &ignored;
  return WriteBesideAndRename(AT_FDCWD, path, bytes, flush, error) &&
         (flush == WinFlush::kNone || WinFlushFolder(path.parent_path(), error));
}

bool WinWriteNewFileAt(int folder, const std::string& name, std::string_view bytes, int* error) {
  int ignored = 0;
  return WriteExclusively(folder, name, bytes, 0644, WinFlush::kToDisk,
                          error != nullptr ? error : &ignored);
}

bool WinFlushFolderAt(int folder, int* error) {
  if (fsync(folder) == 0) return true;
  if (error != nullptr) *error = errno;
  return false;
}

bool WinReplaceFileAt(int folder, const std::string& name, std::string_view bytes, int* error,
                      WinFlush flush) {
  int ignored = 0;
  if (error == nullptr) error = &ignored;
  return WriteBesideAndRename(folder, name, bytes, flush, error) &&
         (flush == WinFlush::kNone || WinFlushFolderAt(folder, error));
}

int WinSweepAbandonedPartialsAt(int folder) {
  // Listed through a descriptor of its own (a duplicate would share the
  // folder's read position with every other user of the descriptor, which
  // may have listed it to its end).
  const int listed = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) return 0;
  DIR* directory = fdopendir(listed);
  if (directory == nullptr) {
    close(listed);
    return 0;
  }
  std::vector<std::string> abandoned;
  while (const dirent* entry = readdir(directory)) {
    const std::string name = entry->d_name;
    const int64_t pid = PartialOwner(name);
    if (pid == 0 || pid == WinCurrentProcessId() || WinProcessRuns(pid)) continue;
    struct stat info {};
    if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode) ||
        info.st_uid != geteuid())
      continue;
    abandoned.push_back(name);
  }
  closedir(directory);
  int removed = 0;
  for (const std::string& name : abandoned) {
    if (unlinkat(folder, name.c_str(), 0) == 0) ++removed;
  }
  return removed;
}

bool WinEntryExistsAt(int folder, const std::string& name) {
  struct stat info {};
  return fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

bool WinLinkAt(int folder, const std::string& name, const std::string& link) {
  return linkat(folder, name.c_str(), folder, link.c_str(), 0) == 0;
}

bool WinRenameAt(int folder, const std::string& from, const std::string& to, int* error) {
  if (renameat(folder, from.c_str(), folder, to.c_str()) == 0) return true;
  if (error != nullptr) *error = errno;
  return false;
}

void WinRemoveAt(int folder, const std::string& name) { unlinkat(folder, name.c_str(), 0); }
