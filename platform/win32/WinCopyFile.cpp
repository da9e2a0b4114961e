#include "win32/WinCopyFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "rw/RWWString.h"
#include "win32/WinErrors.h"
#include "win32/WinFiles.h"
#include "win32/WinLastError.h"
#include "win32/WinSettingsRoot.h"

namespace {

// The parts of a name between separators ('\' or '/'); false when a part is
// empty, "." or "..".
bool SplitParts(const std::string& text, std::vector<std::string>* parts) {
  std::string part;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '\\' && text[i] != '/') {
      part += text[i];
      continue;
    }
    if (part.empty() || part == "." || part == "..") return false;
    parts->push_back(part);
    part.clear();
  }
  return true;
}

bool CopyBytes(int from, int to) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = read(from, buffer, sizeof buffer);
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = write(to, buffer + done, static_cast<size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return false;
      done += put;
    }
  }
}

// Why this thread's last CopyFileW refused a file of a share; empty when it
// did not.
thread_local std::string tCopyFailure;

BOOL Fail(LONG error) {
  SetLastError(static_cast<DWORD>(error));
  return FALSE;
}

// The parts of a share name ("\\server\share\path": server, share and at
// least one part of a path) in `*parts`; false for any other name (a share
// name that is refused is refused earlier, WinFilePathOf).
bool ShareParts(const std::string& text, std::vector<std::string>* parts) {
  if (text.size() <= 2 || text[0] != '\\' || text[1] != '\\') return false;
  return SplitParts(text.substr(2), parts) && parts->size() >= 3;
}

// The folder of a share's file, reached from the settings root's shares/
// folder one part at a time, each opened from the one before without
// following a link and checked as the root's folders are (root's or this
// user's, WinOpenSettingsSubfolder); the file's name in it in `*name`.
// Closed when a folder is missing (empty `*failure`) or refused (named).
WinSettingsDirectory ShareFolder(const std::vector<std::string>& parts, std::string* name,
                                 std::string* failure) {
  WinSettingsDirectory folder = WinOpenSettingsFolder("shares", false, failure);
  for (size_t i = 0; folder.IsOpen() && i + 1 < parts.size(); ++i)
    folder = WinOpenSettingsSubfolder(folder, parts[i], failure);
  *name = parts.back();
  return folder;
}

}  // namespace

std::string WinFilePathOf(LPCWSTR name) {
  if (name == nullptr) return {};
  const std::string text = RWUtf16ToUtf8(std::u16string_view(name));
  std::vector<std::string> parts;
  if (text.size() > 2 && text[0] == '\\' && text[1] == '\\') {
    // Server, share and at least one part of a path.
    if (!SplitParts(text.substr(2), &parts) || parts.size() < 3) return {};
    const std::string root = WinSettingsRoot();
    if (root.empty()) return {};
    std::string path = root + "/shares";
    for (const std::string& part : parts) path += "/" + part;
    return path;
  }
  if (text.empty() || text[0] != '/') return {};
  std::string path;
  for (char c : text) path += c == '\\' ? '/' : c;
  return path;
}

std::string WinCopyFileFailure() { return tCopyFailure; }

BOOL CopyFileW(LPCWSTR existing, LPCWSTR target, BOOL failIfExists) {
  tCopyFailure.clear();
  const std::string from = WinFilePathOf(existing);
  const std::string to = WinFilePathOf(target);
  if (from.empty() || to.empty()) return Fail(ERROR_INVALID_NAME);
  const std::string sourceText = RWUtf16ToUtf8(std::u16string_view(existing));
  const std::string targetText = RWUtf16ToUtf8(std::u16string_view(target));
  std::vector<std::string> sourceParts, targetParts;
  const bool sourceShared = ShareParts(sourceText, &sourceParts);
  const bool targetShared = ShareParts(targetText, &targetParts);

  // A share's file is read as a settings file (never a link, a FIFO, a
  // giant, or a file of another user than root and this one) through its
  // checked folder; a local file as before.
  int source = -1;
  if (sourceShared) {
    std::string name;
    const WinSettingsDirectory folder = ShareFolder(sourceParts, &name, &tCopyFailure);
    if (folder.IsOpen())
      source = WinOpenSettingsFile(folder, name, kWinShareFileLimit, nullptr, &tCopyFailure);
    if (source < 0) return Fail(tCopyFailure.empty() ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
  } else {
    source = open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (source < 0) return Fail(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
    struct stat info {};
    if (fstat(source, &info) != 0 || !S_ISREG(info.st_mode)) {
      close(source);
      return Fail(ERROR_FILE_NOT_FOUND);
    }
  }

  // The target's folder: a share's as its check accepts it, where a file of
  // another user in the target's place is refused, not replaced; a local
  // target by its path as before.
  WinSettingsDirectory shareFolder;
  int folder = AT_FDCWD;
  std::string name = to;
  std::string partial = to + ".partial";
  if (targetShared) {
    shareFolder = ShareFolder(targetParts, &name, &tCopyFailure);
    if (shareFolder.IsOpen()) tCopyFailure = WinSettingsEntryProblem(shareFolder, name);
    if (!shareFolder.IsOpen() || !tCopyFailure.empty()) {
      close(source);
      return Fail(ERROR_ACCESS_DENIED);
    }
    folder = shareFolder.Descriptor();
    partial = WinPartialFileBeside(name).string();
  }
  if (failIfExists && faccessat(folder, name.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0) {
    close(source);
    return Fail(ERROR_FILE_EXISTS);
  }
  const int copy = targetShared
                       ? openat(folder, partial.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644)
                       : open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (copy < 0) {
    close(source);
    return Fail(ERROR_ACCESS_DENIED);
  }
  const bool copied = CopyBytes(source, copy);
  close(source);
  const bool closed = close(copy) == 0;
  if (!copied || !closed) {
    unlinkat(folder, partial.c_str(), 0);
    return Fail(ERROR_ACCESS_DENIED);
  }
  if (failIfExists ? linkat(folder, partial.c_str(), folder, name.c_str(), 0) != 0
                   : renameat(folder, partial.c_str(), folder, name.c_str()) != 0) {
    const bool exists = errno == EEXIST;
    unlinkat(folder, partial.c_str(), 0);
    return Fail(exists ? ERROR_FILE_EXISTS : ERROR_ACCESS_DENIED);
  }
  if (failIfExists) unlinkat(folder, partial.c_str(), 0);
  return TRUE;
}
