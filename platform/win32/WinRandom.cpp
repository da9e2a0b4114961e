/*
 * Fills a buffer with random bytes from the kernel, repeating short or interrupted requests, with
 * a device file as the second source.
 */
#include "win32/WinRandom.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

namespace {

// Reads the rest from /dev/urandom; true when every byte arrived.
bool ReadDeviceRandom(unsigned char* out, size_t length) {
  const int file = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (file < 0) return false;
  size_t done = 0;
  while (done < length) {
    const ssize_t got = read(file, out + done, length - done);
    if (got > 0) {
      done += static_cast<size_t>(got);
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  close(file);
  return done == length;
}

}  // namespace

BOOL WinGenRandom(void* buffer, size_t length) {
  // Comes before the null check, so a request for zero bytes succeeds even with a null buffer.
  if (length == 0) return TRUE;
  if (buffer == nullptr) return FALSE;
  auto* out = static_cast<unsigned char*>(buffer);
  size_t done = 0;
  while (done < length) {
    const ssize_t got = getrandom(out + done, length - done, 0);
    if (got > 0) {
      done += static_cast<size_t>(got);
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      // Bytes already delivered are kept; just the rest is asked of the device.
      return ReadDeviceRandom(out + done, length - done) ? TRUE : FALSE;
    }
  }
  return TRUE;
}
