/*
 * Lists folders by name pattern and maps file attributes onto POSIX permissions and one extended
 * attribute. FindFirstFileW reads the folder, filters and sorts the names, and stores finished
 * records in a WinFindSearch whose address is the handle. FindNextFileW only steps through that
 * snapshot, and FindClose frees it. A mutex-guarded set of live searches decides whether a handle
 * is accepted. Failures go through the last error.
 */
#include "win32/WinFindFile.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "rw/RWWString.h"
#include "win32/WinCopyFile.h"
#include "win32/WinErrors.h"
#include "win32/WinLastError.h"

// A listing FindFirstFileW read, handed out until FindClose.
struct WinFindSearch {
  std::vector<WIN32_FIND_DATAW> entries;
  // Index of the entry FindNextFileW hands out next; FindFirstFileW returns entry 0 itself and so
  // leaves 1 here.
  size_t next = 0;
};

namespace {

constexpr const char* kAttributesName = "user.zr.attributes";
// Applied on writing and again on reading, so other bits in the stored text never reach a caller:
// 0x23 is kept as 0x22.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

// Open searches by address. A handle is looked up here before it is dereferenced, so the set must
// change only with the mutex held.
struct Searches {
  std::mutex mutex;
  std::set<WinFindSearch*> live;
};

Searches& AllSearches() {
  static Searches searches;
  return searches;
}

char16_t FoldCase(char16_t c) { return c >= u'a' && c <= u'z' ? c - u'a' + u'A' : c; }

// Whether `name` matches `pattern` ('*' any run, '?' any one unit), letter
// case ignored. Backtracks to the last '*' only, so it is linear enough for
// names of MAX_PATH units.
bool MatchesPattern(std::u16string_view pattern, std::u16string_view name) {
  // Taken literally, this pattern would demand a dot in the name.
  if (pattern == u"*.*") pattern = u"*";
  size_t p = 0, n = 0, starAt = std::u16string_view::npos, resumeAt = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == u'*') {
      // The star first stands for nothing; its place and the name position are remembered so that
      // a later mismatch can widen it.
      starAt = p++;
      resumeAt = n;
    } else if (p < pattern.size() &&
               (pattern[p] == u'?' || FoldCase(pattern[p]) == FoldCase(name[n]))) {
      ++p;
      ++n;
    } else if (starAt != std::u16string_view::npos) {
      // The last star takes one more unit and the rest is tried again. For "a*b" on "acb", 'b'
      // fails against 'c', the star takes 'c', and 'b' then matches.
      p = starAt + 1;
      n = ++resumeAt;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  // Anything but stars left over has no unit to match, so "ab?" refuses "ab".
  return p == pattern.size();
}

BOOL Fail(LONG error) {
  SetLastError(static_cast<DWORD>(error));
  return FALSE;
}

// The last error for a failed stat of `path`: a missing file in a folder
// that exists, or a missing folder on the way.
LONG MissingError(const std::string& path, int error) {
  if (error == ENOTDIR) return ERROR_PATH_NOT_FOUND;
  if (error != ENOENT) return ERROR_ACCESS_DENIED;
  const size_t slash = path.rfind('/');
  struct stat folder {};
  // For "/x" the part before the slash is empty, so the root is named outright.
  const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
  return stat(parent.c_str(), &folder) == 0 && S_ISDIR(folder.st_mode) ? ERROR_FILE_NOT_FOUND
                                                                       : ERROR_PATH_NOT_FOUND;
}

// The kept attributes of the file at `path` (0 when none are kept).
DWORD KeptAttributes(const std::string& path) {
  // Zeroed and read one byte short, so the text is always terminated for strtoul. The largest
  // value written is 38, two digits.
  char text[16] = {};
  const ssize_t size = getxattr(path.c_str(), kAttributesName, text, sizeof text - 1);
  if (size <= 0) return 0;
  return static_cast<DWORD>(std::strtoul(text, nullptr, 10)) & kKeptAttributes;
}

DWORD AttributesOf(const std::string& path, const struct stat& info) {
  if (S_ISDIR(info.st_mode)) return FILE_ATTRIBUTE_DIRECTORY | KeptAttributes(path);
  DWORD attributes = KeptAttributes(path);
  if ((info.st_mode & S_IWUSR) == 0) attributes |= FILE_ATTRIBUTE_READONLY;
  // NORMAL is given only when no other bit is set, never combined with one.
  return attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
}

FILETIME FileTimeOf(const struct timespec& time) {
  // 100-nanosecond steps since 1601-01-01.
  constexpr int64_t kSecondsFrom1601To1970 = 11644473600;
  // The 1970 epoch becomes 116444736000000000. Nanoseconds below a full step are dropped (250 ns
  // gives 2 steps), and times before 1601 are held at 0 because the result is unsigned.
  const int64_t steps =
      (static_cast<int64_t>(time.tv_sec) + kSecondsFrom1601To1970) * 10000000 + time.tv_nsec / 100;
  const auto value = static_cast<uint64_t>(std::max<int64_t>(steps, 0));
  return {static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
}

// The record of the entry `name` of `folder`; false when it vanished or its
// name does not fit.
bool FindRecord(const std::string& folder, const std::string& name, WIN32_FIND_DATAW* data) {
  const std::u16string wide = RWUtf8ToUtf16(name);
  // The length counts UTF-16 units, not UTF-8 bytes. Refusing MAX_PATH itself leaves one unit of
  // the zeroed record as the terminator.
  if (wide.empty() || wide.size() >= MAX_PATH) return false;
  const std::string path = folder + "/" + name;
  struct stat info {};
  // stat follows links, so a link is described by its target and a dangling one is left out.
  if (stat(path.c_str(), &info) != 0) return false;
  *data = WIN32_FIND_DATAW{};
  data->dwFileAttributes = AttributesOf(path, info);
  data->ftCreationTime = FileTimeOf(info.st_ctim);
  data->ftLastAccessTime = FileTimeOf(info.st_atim);
  data->ftLastWriteTime = FileTimeOf(info.st_mtim);
  if (!S_ISDIR(info.st_mode)) {
    const auto size = static_cast<uint64_t>(info.st_size);
    // A file of 5368709120 bytes gives high 1 and low 1073741824. Directories keep the zeros.
    data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(size);
  }
  std::copy(wide.begin(), wide.end(), data->cFileName);
  return true;
}

}  // namespace

HANDLE FindFirstFileW(LPCWSTR pattern, WIN32_FIND_DATAW* data) {
  if (data == nullptr) {
    Fail(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  const std::string path = WinFilePathOf(pattern);
  const size_t slash = path.rfind('/');
  // npos is the largest size_t, so a path without wildcards passes the last test.
  if (path.empty() || slash == std::string::npos || path.find_first_of("*?") < slash) {
    Fail(ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
  const std::u16string namePattern = RWUtf8ToUtf16(path.substr(slash + 1));
  DIR* directory = opendir(folder.c_str());
  if (directory == nullptr) {
    Fail(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  std::vector<std::string> names;
  while (const dirent* entry = readdir(directory)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    // A path ending in a slash leaves an empty pattern, which matches no entry and ends in
    // ERROR_FILE_NOT_FOUND.
    if (!namePattern.empty() && MatchesPattern(namePattern, RWUtf8ToUtf16(name)))
      names.push_back(name);
  }
  closedir(directory);
  // readdir promises no order. Names compare as UTF-8 bytes, so "B" comes before "a".
  std::sort(names.begin(), names.end());
  auto search = std::make_unique<WinFindSearch>();
  for (const std::string& name : names) {
    WIN32_FIND_DATAW record;
    if (FindRecord(folder, name, &record)) search->entries.push_back(record);
  }
  // Tested on records rather than names, since entries may have vanished or been refused by
  // FindRecord.
  if (search->entries.empty()) {
    Fail(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  *data = search->entries[0];
  search->next = 1;
  Searches& searches = AllSearches();
  std::lock_guard<std::mutex> guard(searches.mutex);
  // Inserted while the unique_ptr still owns the search, so a throwing insert leaks nothing;
  // release then hands ownership to the caller until FindClose.
  searches.live.insert(search.get());
  return search.release();
}

BOOL FindNextFileW(HANDLE handle, WIN32_FIND_DATAW* data) {
  Searches& searches = AllSearches();
  std::lock_guard<std::mutex> guard(searches.mutex);
  auto* search = static_cast<WinFindSearch*>(handle);
  // Membership comes first: null, INVALID_HANDLE_VALUE or a closed handle must not be
  // dereferenced. The lock is held through the copy, so FindClose on another thread cannot free
  // the entries meanwhile.
  if (searches.live.count(search) == 0) return Fail(ERROR_INVALID_HANDLE);
  if (data == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  if (search->next >= search->entries.size()) return Fail(ERROR_NO_MORE_FILES);
  *data = search->entries[search->next++];
  return TRUE;
}

BOOL FindClose(HANDLE handle) {
  Searches& searches = AllSearches();
  std::lock_guard<std::mutex> guard(searches.mutex);
  auto* search = static_cast<WinFindSearch*>(handle);
  // Erasing and testing in one step under the lock lets just one of two racing closes reach the
  // delete.
  if (searches.live.erase(search) == 0) return Fail(ERROR_INVALID_HANDLE);
  delete search;
  return TRUE;
}

DWORD GetFileAttributesW(LPCWSTR name) {
  const std::string path = WinFilePathOf(name);
  if (path.empty()) {
    Fail(ERROR_INVALID_NAME);
    return INVALID_FILE_ATTRIBUTES;
  }
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    Fail(MissingError(path, errno));
    return INVALID_FILE_ATTRIBUTES;
  }
  return AttributesOf(path, info);
}

BOOL SetFileAttributesW(LPCWSTR name, DWORD attributes) {
  const std::string path = WinFilePathOf(name);
  if (path.empty()) return Fail(ERROR_INVALID_NAME);
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return Fail(MissingError(path, errno));
  const DWORD kept = attributes & kKeptAttributes;
  if (kept == 0) {
    // With nothing to keep, the attribute is removed instead of storing "0". A file that has none,
    // or a file system that supports none, is already in the wanted state.
    if (removexattr(path.c_str(), kAttributesName) != 0 && errno != ENODATA && errno != ENOTSUP)
      return Fail(ERROR_ACCESS_DENIED);
  } else {
    const std::string text = std::to_string(kept);
    // Done before the chmod below, because writing a user attribute needs write permission on the
    // file, which READONLY takes away.
    if (setxattr(path.c_str(), kAttributesName, text.data(), text.size(), 0) != 0)
      return Fail(errno == ENOTSUP ? ERROR_NOT_SUPPORTED : ERROR_ACCESS_DENIED);
  }
  if (S_ISDIR(info.st_mode)) return TRUE;
  const bool readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  // Setting READONLY clears write permission for everyone; clearing it gives back the owner's
  // only. Mode 0664 thus becomes 0444 and then 0644.
  const mode_t mode = readOnly ? info.st_mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH)
                               : info.st_mode | S_IWUSR;
  // An unchanged mode skips chmod, which could fail for a caller who does not own the file.
  if ((mode & 07777) != (info.st_mode & 07777) && chmod(path.c_str(), mode & 07777) != 0)
    return Fail(ERROR_ACCESS_DENIED);
  return TRUE;
}
