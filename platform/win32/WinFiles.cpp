#include "win32/WinFiles.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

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
  if (name.empty() || name.find_first_of("/\\:") != std::string_view::npos ||
      name.find("..") != std::string_view::npos)
    return HFILE_ERROR;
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

bool WinAppendToFile(const std::filesystem::path& path, std::string_view bytes) {
  const int fd =
      open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
  if (fd < 0) return false;
  ssize_t written;
  do {
    written = write(fd, bytes.data(), bytes.size());
  } while (written < 0 && errno == EINTR);
  const bool whole = written == static_cast<ssize_t>(bytes.size());
  return close(fd) == 0 && whole;
}

bool WinReplaceFile(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::path temporary = path;
  temporary += ".new";
  std::error_code error;
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (out) {
      std::filesystem::rename(temporary, path, error);
      if (!error) return true;
    }
  }
  std::filesystem::remove(temporary, error);
  return false;
}
