#include "win32/WinCopyFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "rw/RWWString.h"
#include "win32/WinErrors.h"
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

BOOL Fail(LONG error) {
  SetLastError(static_cast<DWORD>(error));
  return FALSE;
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

BOOL CopyFileW(LPCWSTR existing, LPCWSTR target, BOOL failIfExists) {
  const std::string from = WinFilePathOf(existing);
  const std::string to = WinFilePathOf(target);
  if (from.empty() || to.empty()) return Fail(ERROR_INVALID_NAME);
  const int source = open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (source < 0) return Fail(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
  struct stat info {};
  if (fstat(source, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(source);
    return Fail(ERROR_FILE_NOT_FOUND);
  }
  if (failIfExists && access(to.c_str(), F_OK) == 0) {
    close(source);
    return Fail(ERROR_FILE_EXISTS);
  }
  const std::string partial = to + ".partial";
  const int copy = open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (copy < 0) {
    close(source);
    return Fail(ERROR_ACCESS_DENIED);
  }
  const bool copied = CopyBytes(source, copy);
  close(source);
  const bool closed = close(copy) == 0;
  if (!copied || !closed) {
    unlink(partial.c_str());
    return Fail(ERROR_ACCESS_DENIED);
  }
  if (failIfExists ? link(partial.c_str(), to.c_str()) != 0
                   : rename(partial.c_str(), to.c_str()) != 0) {
    const bool exists = errno == EEXIST;
    unlink(partial.c_str());
    return Fail(exists ? ERROR_FILE_EXISTS : ERROR_ACCESS_DENIED);
  }
  if (failIfExists) unlink(partial.c_str());
  return TRUE;
}
