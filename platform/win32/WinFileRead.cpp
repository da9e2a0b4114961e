/*
 * Loads a regular file into memory whole or not at all, sizing the buffer from the open descriptor
 * before reading.
 */
#include "win32/WinFileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

BOOL WinReadFileBytes(const char* path, size_t maxBytes, std::vector<BYTE>* bytes) {
  bytes->clear();
  if (path == nullptr) return FALSE;
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return FALSE;
  struct stat info {};
  // The limit is checked before the resize, so an oversized file costs no allocation.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 ||
      static_cast<unsigned long long>(info.st_size) > maxBytes) {
    close(fd);
    return FALSE;
  }
  bytes->resize(static_cast<size_t>(info.st_size));
  size_t done = 0;
  while (done < bytes->size()) {
    const ssize_t got = read(fd, bytes->data() + done, bytes->size() - done);
    if (got < 0 && errno == EINTR) continue;
    // Zero means the file shrank after fstat; the short count then fails below.
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  close(fd);
  if (done != bytes->size()) {
    bytes->clear();
    return FALSE;
  }
  return TRUE;
}
