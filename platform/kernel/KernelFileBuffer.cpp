/*
 * Buffers a native file through one array that serves reading and writing in turn, and makes that
 * the way RWFile's file system opens files. Before the array changes role, underflow writes out
 * pending bytes and xsputn gives back the read-ahead, so the native position is right for the next
 * transfer. Seeks and flushes do both through Settle. A null put area marks that no writing is
 * under way, and the first write after a read depends on that mark.
 */
#include "kernel/KernelFileBuffer.h"

#include <algorithm>

#include "kernel/KernelFiles.h"

namespace {

constexpr std::streamoff kMaxPosition = 0x7FFFFFFE;

// Never destroyed (its destructor is trivial), so files opened while the
// library or program unloads still find it.
KernelRWFileSystem gKernelFileSystem;

// Every file the library opens through RWFile's file system (record files,
// streams, file channels) goes through the native file functions
// from the moment the library is loaded: before the kernel runtime starts
// (and after it ends) they fail, rather than reaching the host's files.
[[maybe_unused]] const bool gKernelFileSystemInstalled = [] {
  RWFile::SetFileSystem(&gKernelFileSystem);
  return true;
}();

}  // namespace

// Pending bytes need the handle, so they are written before it is closed. The result is lost here;
// a caller that must know of a failure flushes first.
KernelFileBuffer::~KernelFileBuffer() {
  Drain();
  if (handle_ != nullptr) KMFileClose(handle_);
}

std::unique_ptr<KernelFileBuffer> KernelFileBuffer::Open(const char* name, int32_t openFlags) {
  HANDLE handle = KMFileOpen(name, openFlags, kPermissionRead | kPermissionWrite);
  if (handle == nullptr) return nullptr;
  return std::make_unique<KernelFileBuffer>(handle);
}

KernelFileBuffer::int_type KernelFileBuffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  // Pending bytes share the array that the read is about to fill, and they belong before the
  // position it reads from.
  if (handle_ == nullptr || !Drain()) return traits_type::eof();
  int32_t got = KMFileRead(handle_, buffer_.data(), static_cast<uint32_t>(buffer_.size()));
  // End of file and a failed read both end here as eof. The emptied get area leaves no read-ahead
  // to be counted by a later seek.
  if (got <= 0) {
    setg(nullptr, nullptr, nullptr);
    return traits_type::eof();
  }
  setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
  return traits_type::to_int_type(*gptr());
}

std::streamsize KernelFileBuffer::xsputn(const char_type* bytes, std::streamsize count) {
  if (handle_ == nullptr || count <= 0) return 0;
  if (pbase() == nullptr) {
    // Writing starts: the read-ahead goes back first.
    if (!DropReadAhead()) return 0;
    setp(buffer_.data(), buffer_.data() + buffer_.size());
  }
  if (count <= epptr() - pptr()) {
    traits_type::copy(pptr(), bytes, static_cast<size_t>(count));
    pbump(static_cast<int>(count));
    return count;
  }
  // The bytes do not fit behind those waiting, which must reach the file first to keep the order.
  // With 4000 held and 200 more to write, the 4000 go out and the 200 start a new put area.
  if (!Drain()) return 0;
  if (count < static_cast<std::streamsize>(buffer_.size())) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    traits_type::copy(pptr(), bytes, static_cast<size_t>(count));
    pbump(static_cast<int>(count));
    return count;
  }
  std::streamsize written = 0;
  // Large data bypasses the array in pieces of at most 1 MiB: 3,000,000 bytes go as 1,048,576
  // twice and then 902,848. A short write continues from where it stopped; zero or a failure ends
  // the loop, and the smaller count tells the caller.
  while (written < count) {
    auto chunk = static_cast<uint32_t>(std::min<std::streamsize>(count - written, 1 << 20));
    int32_t put = KMFileWrite(handle_, bytes + written, chunk);
    if (put <= 0) break;
    written += put;
  }
  return written;
}

KernelFileBuffer::int_type KernelFileBuffer::overflow(int_type c) {
  // An eof argument carries no character and asks only for the pending bytes to be written;
  // not_eof then turns it into a value that means success.
  if (traits_type::eq_int_type(c, traits_type::eof())) {
    return Drain() ? traits_type::not_eof(c) : traits_type::eof();
  }
  char_type byte = traits_type::to_char_type(c);
  return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
}

KernelFileBuffer::pos_type KernelFileBuffer::seekoff(off_type offset,
                                                     std::ios_base::seekdir direction,
                                                     std::ios_base::openmode /*which*/) {
  const pos_type failed(off_type(-1));
  if (handle_ == nullptr) return failed;
  if (direction == std::ios_base::cur && offset == 0) {
    // The caller's position: the native one, less what was read ahead, plus
    // what waits in the put area. Nothing is written for it.
    int32_t native = KMFileTell(handle_);
    if (native < 0) return failed;
    // At most one of the two corrections is nonzero. With 4096 bytes read from the start and 100
    // consumed, 4096 - 3996 gives 100; with 50 bytes waiting at native position 0, it gives 50.
    return pos_type(off_type(native - (egptr() - gptr()) + (pptr() - pbase())));
  }
  // After this the native position is the caller's, so the relative base below needs no
  // correction, and pending bytes count towards the length.
  if (!Settle()) return failed;
  std::streamoff base = 0;
  if (direction == std::ios_base::cur) {
    base = KMFileTell(handle_);
  } else if (direction == std::ios_base::end) {
    base = KMFileLength(handle_);
  }
  if (base < 0) return failed;
  std::streamoff target = base + offset;
  // Checked in the wide type before the narrowing to 32 bits below. A refused target leaves the
  // caller's position as it was.
  if (target < 0 || target > kMaxPosition) return failed;
  int32_t moved = KMFileSeek(handle_, static_cast<int32_t>(target), 0);
  return moved < 0 ? failed : pos_type(off_type(moved));
}

KernelFileBuffer::pos_type KernelFileBuffer::seekpos(pos_type position,
                                                     std::ios_base::openmode which) {
  return seekoff(off_type(position), std::ios_base::beg, which);
}

int KernelFileBuffer::sync() { return Settle() ? 0 : -1; }

// With 4096 bytes read and 100 consumed, it seeks by -3996 from the current position. The get area
// is gone even when that seek fails.
bool KernelFileBuffer::DropReadAhead() {
  std::streamoff ahead = egptr() - gptr();
  setg(nullptr, nullptr, nullptr);
  if (ahead == 0) return true;
  return handle_ != nullptr && KMFileSeek(handle_, static_cast<int32_t>(-ahead), 1) >= 0;
}

bool KernelFileBuffer::Drain() {
  auto pending = static_cast<uint32_t>(pptr() - pbase());
  // The null put area sends the next written character through overflow to xsputn, which drops any
  // read-ahead first. It is cleared before the write, so bytes that fail to go out are not tried
  // again.
  setp(nullptr, nullptr);
  if (pending == 0) return true;
  return handle_ != nullptr &&
         KMFileWrite(handle_, buffer_.data(), pending) == static_cast<int32_t>(pending);
}

std::unique_ptr<std::streambuf> KernelRWFileSystem::Open(const char* name, RWFileAccess access) {
  int32_t flags = kOpenBinary;
  switch (access) {
    case RWFileAccess::kRead:
      flags |= kOpenReadOnly;
      break;
    // Without the create flag, updating needs a file that already exists.
    case RWFileAccess::kUpdate:
      flags |= kOpenReadWrite;
      break;
    case RWFileAccess::kTruncate:
      flags |= kOpenReadWrite | kOpenCreate | kOpenTruncate;
      break;
  }
  return KernelFileBuffer::Open(name, flags);
}

// Tests by opening for reading, so a file that cannot be opened counts as absent.
bool KernelRWFileSystem::Exists(const char* name) {
  HANDLE handle = KMFileOpen(name, kOpenReadOnly | kOpenBinary, kPermissionRead);
  if (handle == nullptr) return false;
  KMFileClose(handle);
  return true;
}

bool KernelRWFileSystem::Remove(const char* name) { return KMFileDelete(name) == 0; }

bool KernelRWFileSystem::CreateNew(const char* name) {
  // Create with exclusive makes the test and the creation one step: an existing file fails the
  // open and is left untouched.
  HANDLE handle = KMFileOpen(name, kOpenWriteOnly | kOpenCreate | kOpenExclusive | kOpenBinary,
                             kPermissionRead | kPermissionWrite);
  if (handle == nullptr) return false;
  KMFileClose(handle);
  return true;
}

bool KernelRWFileSystem::MakeDirectory(const char* name) { return KMDirectoryCreate(name) == 0; }

bool KernelRWFileSystem::RemoveDirectory(const char* name) { return KMDirectoryDelete(name) == 0; }
