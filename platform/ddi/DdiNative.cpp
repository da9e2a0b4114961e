/*
 * Carries native file calls out on POSIX descriptors and builds counted strings and 64-bit
 * integers for the driver. ZwCreateFile maps the name into the sandbox, opens the file or
 * directory and stores an OpenFile in the process-wide handle table; the other file calls look
 * that record up by handle, and ZwClose takes it out. The file calls with an IO_STATUS_BLOCK
 * return through Finish, so the block and the returned status agree. The string helpers either
 * point at the caller's text or take a buffer from the engine's allocator, which
 * RtlFreeUnicodeString returns.
 */
#include "ddi/DdiNative.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

#include "ddi/DdiMemory.h"
#include "ddi/DdiSandbox.h"
#include "ddi/DdiText.h"
#include "win32/WinHostProcess.h"

namespace {

// Handed out of the table by value; every copy names the same descriptor, which ZwClose alone
// closes once the handle has been issued.
struct OpenFile {
  int fd = -1;
  std::string hostPath;
  bool deleteOnClose = false;
  bool directory = false;
};

// Open files by handle value; handles are small multiples of 4, never 0.
class GNativeHandles {
 public:
  // The first handle is 4, the next 8. next_ is not wound back on removal, so a closed handle is
  // not found again instead of naming a newer file.
  HANDLE Add(const OpenFile& file) {
    std::lock_guard<std::mutex> guard(mutex_);
    next_ += 4;
    files_[next_] = file;
    return reinterpret_cast<HANDLE>(next_);
  }
  // The lock covers the lookup only; the caller's file operation runs on the copy after it is
  // released.
  bool Find(HANDLE handle, OpenFile* file) {
    std::lock_guard<std::mutex> guard(mutex_);
    auto found = files_.find(reinterpret_cast<uintptr_t>(handle));
    if (found == files_.end()) return false;
    *file = found->second;
    return true;
  }
  // Finding and erasing under one lock means that of two closes of the same handle just one gets
  // the record, so the descriptor is closed once.
  bool Remove(HANDLE handle, OpenFile* file) {
    std::lock_guard<std::mutex> guard(mutex_);
    auto found = files_.find(reinterpret_cast<uintptr_t>(handle));
    if (found == files_.end()) return false;
    *file = found->second;
    files_.erase(found);
    return true;
  }

 private:
  std::mutex mutex_;
  uintptr_t next_ = 0;
  std::unordered_map<uintptr_t, OpenFile> files_;
};

// Allocated once and never destroyed, so the table still works for calls made while static objects
// are being torn down at exit.
GNativeHandles& Handles() {
  static GNativeHandles* handles = new GNativeHandles;
  return *handles;
}

// ELOOP is what a file open under O_NOFOLLOW gives when the last component is a symbolic link,
// hence the invalid-name status. Errors not listed, such as a full disk, become
// STATUS_UNSUCCESSFUL.
NTSTATUS StatusOf(int error) {
  switch (error) {
    case ENOENT:
      return STATUS_OBJECT_NAME_NOT_FOUND;
    case ENOTDIR:
      return STATUS_OBJECT_PATH_NOT_FOUND;
    case EEXIST:
      return STATUS_OBJECT_NAME_COLLISION;
    case EACCES:
    case EPERM:
    case EROFS:
      return STATUS_ACCESS_DENIED;
    case EISDIR:
      return STATUS_FILE_IS_A_DIRECTORY;
    case ELOOP:
      return STATUS_OBJECT_NAME_INVALID;
    case ENOMEM:
      return STATUS_NO_MEMORY;
    default:
      return STATUS_UNSUCCESSFUL;
  }
}

NTSTATUS Finish(IO_STATUS_BLOCK* ioStatus, NTSTATUS status, ULONG_PTR information) {
  if (ioStatus != nullptr) {
    ioStatus->Status = status;
    ioStatus->Information = information;
  }
  return status;
}

// ZwCreateFile with FILE_DIRECTORY_FILE: opens a directory (FILE_OPEN) or
// creates one that only the user can enter (FILE_CREATE); other dispositions
// are refused. Nothing is read or written through the handle.
NTSTATUS OpenDirectory(HANDLE* fileHandle, ACCESS_MASK desiredAccess, IO_STATUS_BLOCK* ioStatus,
                       const std::string& hostPath, ULONG createDisposition, ULONG createOptions) {
  ULONG_PTR information = FILE_OPENED;
  if (createDisposition == FILE_CREATE) {
    // An existing name makes mkdir fail with EEXIST, which the caller sees as a name collision.
    if (mkdir(hostPath.c_str(), 0700) != 0) return Finish(ioStatus, StatusOf(errno), 0);
    information = FILE_CREATED;
  } else if (createDisposition != FILE_OPEN) {
    return Finish(ioStatus, STATUS_INVALID_PARAMETER, 0);
  }
  const int fd = open(hostPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return Finish(ioStatus, StatusOf(errno), 0);
  OpenFile file;
  file.fd = fd;
  file.hostPath = hostPath;
  file.directory = true;
  file.deleteOnClose = (createOptions & FILE_DELETE_ON_CLOSE) != 0;
  // Deleting on close needs DELETE access. The descriptor is not in the table yet, so it has to be
  // closed here or it would leak.
  if (file.deleteOnClose && (desiredAccess & DELETE) == 0) {
    close(fd);
    return Finish(ioStatus, STATUS_ACCESS_DENIED, 0);
  }
  *fileHandle = Handles().Add(file);
  return Finish(ioStatus, STATUS_SUCCESS, information);
}

}  // namespace

NTSTATUS ZwCreateFile(HANDLE* fileHandle, ACCESS_MASK desiredAccess,
                      OBJECT_ATTRIBUTES* objectAttributes, IO_STATUS_BLOCK* ioStatus,
                      LARGE_INTEGER* /*allocationSize*/, ULONG fileAttributes,
                      ULONG /*shareAccess*/, ULONG createDisposition, ULONG createOptions,
                      PVOID /*eaBuffer*/, ULONG /*eaLength*/) {
  // Names relative to an open directory handle are not supported; a RootDirectory is refused.
  if (fileHandle == nullptr || objectAttributes == nullptr ||
      objectAttributes->ObjectName == nullptr || objectAttributes->RootDirectory != nullptr) {
    return Finish(ioStatus, STATUS_INVALID_PARAMETER, 0);
  }
  const UNICODE_STRING& name = *objectAttributes->ObjectName;
  std::string hostPath;
  // Length counts bytes and the mapper takes units: 8 bytes are 4 units. The buffer's terminator
  // is not relied on.
  if (!DdiMapNtPath(name.Buffer, name.Length / sizeof(WCHAR), &hostPath)) {
    return Finish(ioStatus, STATUS_OBJECT_NAME_INVALID, 0);
  }

  if ((createOptions & FILE_DIRECTORY_FILE) != 0) {
    if ((createOptions & FILE_NON_DIRECTORY_FILE) != 0) {
      return Finish(ioStatus, STATUS_INVALID_PARAMETER, 0);
    }
    return OpenDirectory(fileHandle, desiredAccess, ioStatus, hostPath, createDisposition,
                         createOptions);
  }

  // Only the two generic bits choose the open mode; a request with neither, such as DELETE alone,
  // opens read-only.
  bool wantRead = (desiredAccess & GENERIC_READ) != 0;
  bool wantWrite = (desiredAccess & GENERIC_WRITE) != 0;
  int flags = O_CLOEXEC | O_NOFOLLOW;
  flags |= wantWrite ? (wantRead ? O_RDWR : O_WRONLY) : O_RDONLY;

  struct stat existing;
  // lstat looks at the name itself and not at a link's target. The answer settles early refusals
  // and whether the result is reported as opened or created.
  bool exists = lstat(hostPath.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode) && (createOptions & FILE_NON_DIRECTORY_FILE) != 0) {
    return Finish(ioStatus, STATUS_FILE_IS_A_DIRECTORY, 0);
  }
  ULONG_PTR information = FILE_OPENED;
  switch (createDisposition) {
    case FILE_OPEN:
      if (!exists) return Finish(ioStatus, STATUS_OBJECT_NAME_NOT_FOUND, 0);
      break;
    case FILE_CREATE:
      if (exists) return Finish(ioStatus, STATUS_OBJECT_NAME_COLLISION, 0);
      // O_EXCL repeats the test atomically: a file that appears after the lstat makes open fail
      // with EEXIST, which gives the same collision status.
      flags |= O_CREAT | O_EXCL;
      information = FILE_CREATED;
      break;
    case FILE_OPEN_IF:
      flags |= O_CREAT;
      information = exists ? FILE_OPENED : FILE_CREATED;
      break;
    case FILE_OVERWRITE:
      if (!exists) return Finish(ioStatus, STATUS_OBJECT_NAME_NOT_FOUND, 0);
      // Without O_CREAT, a file that vanished since the lstat is reported as not found and is not
      // created.
      flags |= O_TRUNC;
      information = FILE_OVERWRITTEN;
      break;
    case FILE_SUPERSEDE:
    case FILE_OVERWRITE_IF:
      flags |= O_CREAT | O_TRUNC;
      information = exists
                        ? (createDisposition == FILE_SUPERSEDE ? FILE_SUPERSEDED : FILE_OVERWRITTEN)
                        : FILE_CREATED;
      break;
    default:
      return Finish(ioStatus, STATUS_INVALID_PARAMETER, 0);
  }
  if ((flags & O_TRUNC) != 0 && !wantWrite) flags |= O_WRONLY;  // emptying needs write access
  // The mode matters only when open creates the file, and the process umask still applies. The
  // descriptor of a file just created 0444 can be written; later opens are held to the mode.
  mode_t mode = (fileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0644;
  int fd = open(hostPath.c_str(), flags, mode);
  if (fd < 0) return Finish(ioStatus, StatusOf(errno), 0);

  OpenFile file;
  file.fd = fd;
  file.hostPath = hostPath;
  file.deleteOnClose = (createOptions & FILE_DELETE_ON_CLOSE) != 0;
  if (file.deleteOnClose && (desiredAccess & DELETE) == 0) {
    close(fd);
    return Finish(ioStatus, STATUS_ACCESS_DENIED, 0);
  }
  *fileHandle = Handles().Add(file);
  return Finish(ioStatus, STATUS_SUCCESS, information);
}

// The handle leaves the table first, so it is gone even when the close reports failure. A name
// marked for deletion is removed while the descriptor is still open, which POSIX permits.
NTSTATUS ZwClose(HANDLE handle) {
  OpenFile file;
  if (!Handles().Remove(handle, &file)) return STATUS_INVALID_HANDLE;
  // A directory that is not empty stays, and the close says so.
  bool removed = true;
  if (file.deleteOnClose) {
    if (file.directory) {
      removed = rmdir(file.hostPath.c_str()) == 0;
    } else {
      unlink(file.hostPath.c_str());
    }
  }
  return close(file.fd) == 0 && removed ? STATUS_SUCCESS : STATUS_UNSUCCESSFUL;
}

NTSTATUS ZwReadFile(HANDLE fileHandle, HANDLE /*event*/, PVOID /*apcRoutine*/, PVOID /*apcContext*/,
                    IO_STATUS_BLOCK* ioStatus, PVOID buffer, ULONG length,
                    LARGE_INTEGER* byteOffset, ULONG* /*key*/) {
  OpenFile file;
  if (!Handles().Find(fileHandle, &file)) return Finish(ioStatus, STATUS_INVALID_HANDLE, 0);
  if (buffer == nullptr && length != 0) return Finish(ioStatus, STATUS_INVALID_PARAMETER, 0);
  // The offset moves the handle's own position: reading 20 bytes at offset 100 leaves it at 120
  // for a following call without an offset.
  if (byteOffset != nullptr && lseek(file.fd, byteOffset->QuadPart, SEEK_SET) < 0) {
    return Finish(ioStatus, STATUS_INVALID_PARAMETER, 0);
  }
  ssize_t got = read(file.fd, buffer, length);
  if (got < 0) return Finish(ioStatus, StatusOf(errno), 0);
  // Zero bytes mean end of file only if some were asked for; a read of length 0 succeeds. A read
  // cut short by the end succeeds with the smaller count.
  if (got == 0 && length != 0) return Finish(ioStatus, STATUS_END_OF_FILE, 0);
  return Finish(ioStatus, STATUS_SUCCESS, static_cast<ULONG_PTR>(got));
}

NTSTATUS ZwWriteFile(HANDLE fileHandle, HANDLE /*event*/, PVOID /*apcRoutine*/,
                     PVOID /*apcContext*/, IO_STATUS_BLOCK* ioStatus, const void* buffer,
                     ULONG length, LARGE_INTEGER* byteOffset, ULONG* /*key*/) {
  OpenFile file;
  if (!Handles().Find(fileHandle, &file)) return Finish(ioStatus, STATUS_INVALID_HANDLE, 0);
  if (buffer == nullptr && length != 0) return Finish(ioStatus, STATUS_INVALID_PARAMETER, 0);
  if (byteOffset != nullptr && lseek(file.fd, byteOffset->QuadPart, SEEK_SET) < 0) {
    return Finish(ioStatus, STATUS_INVALID_PARAMETER, 0);
  }
  ULONG done = 0;
  // write may accept less than it was given, so the rest is offered again. If 60 of 100 bytes went
  // out before the disk filled, the caller gets a failure status with Information 60.
  while (done < length) {
    ssize_t put = write(file.fd, static_cast<const char*>(buffer) + done, length - done);
    if (put < 0) {
      // A write a termination signal broke off is not tried again.
      if (errno == EINTR && WinTerminationSignal() == 0) continue;
      return Finish(ioStatus, StatusOf(errno), done);
    }
    done += static_cast<ULONG>(put);
  }
  return Finish(ioStatus, STATUS_SUCCESS, done);
}

NTSTATUS ZwQueryInformationFile(HANDLE fileHandle, IO_STATUS_BLOCK* ioStatus, PVOID information,
                                ULONG length, FILE_INFORMATION_CLASS informationClass) {
  OpenFile file;
  if (!Handles().Find(fileHandle, &file)) return Finish(ioStatus, STATUS_INVALID_HANDLE, 0);
  if (information == nullptr) return Finish(ioStatus, STATUS_INVALID_PARAMETER, 0);
  if (informationClass == FilePositionInformation) {
    if (length < sizeof(FILE_POSITION_INFORMATION)) {
      return Finish(ioStatus, STATUS_INVALID_PARAMETER, 0);
    }
    // Seeking by 0 from the current position reports it without moving it.
    off_t at = lseek(file.fd, 0, SEEK_CUR);
    if (at < 0) return Finish(ioStatus, StatusOf(errno), 0);
    static_cast<FILE_POSITION_INFORMATION*>(information)->CurrentByteOffset.QuadPart = at;
    return Finish(ioStatus, STATUS_SUCCESS, sizeof(FILE_POSITION_INFORMATION));
  }
  if (informationClass == FileStandardInformation) {
    if (length < sizeof(FILE_STANDARD_INFORMATION)) {
      return Finish(ioStatus, STATUS_INVALID_PARAMETER, 0);
    }
    struct stat status;
    if (fstat(file.fd, &status) != 0) return Finish(ioStatus, StatusOf(errno), 0);
    auto* standard = static_cast<FILE_STANDARD_INFORMATION*>(information);
    // st_blocks counts units of 512 bytes whatever the file system's block size: 8 units are 4096
    // bytes, even for a file of 1 byte.
    standard->AllocationSize.QuadPart = static_cast<int64_t>(status.st_blocks) * 512;
    standard->EndOfFile.QuadPart = status.st_size;
    standard->NumberOfLinks = static_cast<ULONG>(status.st_nlink);
    // Taken from this handle's own record; another handle open on the same file does not show it.
    standard->DeletePending = file.deleteOnClose ? 1 : 0;
    standard->Directory = S_ISDIR(status.st_mode) ? 1 : 0;
    return Finish(ioStatus, STATUS_SUCCESS, sizeof(FILE_STANDARD_INFORMATION));
  }
  return Finish(ioStatus, STATUS_INVALID_PARAMETER, 0);
}

NTSTATUS ZwSetInformationFile(HANDLE fileHandle, IO_STATUS_BLOCK* ioStatus, PVOID information,
                              ULONG length, FILE_INFORMATION_CLASS informationClass) {
  OpenFile file;
  if (!Handles().Find(fileHandle, &file)) return Finish(ioStatus, STATUS_INVALID_HANDLE, 0);
  if (information == nullptr || informationClass != FilePositionInformation ||
      length < sizeof(FILE_POSITION_INFORMATION)) {
    return Finish(ioStatus, STATUS_INVALID_PARAMETER, 0);
  }
  int64_t at = static_cast<FILE_POSITION_INFORMATION*>(information)->CurrentByteOffset.QuadPart;
  // A position past the end is accepted, and a later write there leaves a gap that reads as zeros.
  if (at < 0 || lseek(file.fd, at, SEEK_SET) < 0) {
    return Finish(ioStatus, STATUS_INVALID_PARAMETER, 0);
  }
  return Finish(ioStatus, STATUS_SUCCESS, 0);
}

// Nothing is copied, so the source must outlive the string. "abc" gives Length 3 and MaximumLength
// 4; null gives zeros.
void RtlInitAnsiString(ANSI_STRING* destination, const char* source) {
  size_t length = source != nullptr ? std::strlen(source) : 0;
  // The cap keeps length + 1 within a USHORT. A longer source is cut, and then no terminator
  // follows the counted part.
  if (length > 0xFFFE) length = 0xFFFE;
  destination->Buffer = const_cast<char*>(source);
  destination->Length = static_cast<USHORT>(length);
  destination->MaximumLength = static_cast<USHORT>(source != nullptr ? length + 1 : 0);
}

void RtlInitUnicodeString(UNICODE_STRING* destination, const WCHAR* source) {
  size_t units = source != nullptr ? std::char_traits<char16_t>::length(source) : 0;
  // 0x7FFE units give MaximumLength 0xFFFE; one unit more would make 0x10000, which a USHORT
  // stores as 0.
  if (units > 0x7FFE) units = 0x7FFE;
  destination->Buffer = const_cast<WCHAR*>(source);
  destination->Length = static_cast<USHORT>(units * sizeof(WCHAR));
  destination->MaximumLength =
      static_cast<USHORT>(source != nullptr ? (units + 1) * sizeof(WCHAR) : 0);
}

NTSTATUS RtlAnsiStringToUnicodeString(UNICODE_STRING* destination, const ANSI_STRING* source,
                                      BOOLEAN allocate) {
  if (destination == nullptr || source == nullptr) return STATUS_INVALID_PARAMETER;
  // Reserves one UTF-16 unit per source byte plus the terminator: 3 bytes need 8. The longest
  // accepted source is 32766 bytes, needing 65534.
  size_t needed = (static_cast<size_t>(source->Length) + 1) * sizeof(WCHAR);
  if (needed > 0xFFFF) return STATUS_INVALID_PARAMETER;
  if (allocate != 0) {
    destination->Buffer =
        static_cast<WCHAR*>(EngAllocMem(0, static_cast<ULONG>(needed), DdiMakeTag("Rtls")));
    if (destination->Buffer == nullptr) return STATUS_NO_MEMORY;
    destination->MaximumLength = static_cast<USHORT>(needed);
  } else if (destination->Buffer == nullptr || destination->MaximumLength < needed) {
    return STATUS_INVALID_PARAMETER;
  }
  ULONG written = 0;
  // The output limit leaves out the last unit, so the terminator written below has room.
  EngMultiByteToUnicodeN(destination->Buffer, destination->MaximumLength - sizeof(WCHAR), &written,
                         source->Buffer, source->Length);
  // No output from a non-empty source counts as failure. A buffer allocated above is given back; a
  // caller's own buffer stays with the caller.
  if (written == 0 && source->Length != 0) {
    if (allocate != 0) RtlFreeUnicodeString(destination);
    return STATUS_INVALID_PARAMETER;
  }
  destination->Length = static_cast<USHORT>(written);
  destination->Buffer[written / sizeof(WCHAR)] = 0;
  return STATUS_SUCCESS;
}

// Only for buffers from EngAllocMem, as the allocating conversion makes; a string set up by
// RtlInitUnicodeString points at memory the engine does not own. Clearing the fields makes a
// second call harmless, since EngFreeMem ignores null.
void RtlFreeUnicodeString(UNICODE_STRING* string) {
  if (string == nullptr) return;
  EngFreeMem(string->Buffer);
  string->Buffer = nullptr;
  string->Length = 0;
  string->MaximumLength = 0;
}

LARGE_INTEGER RtlConvertLongToLargeInteger(LONG value) {
  LARGE_INTEGER result;
  // Widening keeps the sign: -1 stays -1 in 64 bits.
  result.QuadPart = value;
  return result;
}

LARGE_INTEGER RtlLargeIntegerAdd(LARGE_INTEGER a, LARGE_INTEGER b) {
  LARGE_INTEGER result;
  // Added as unsigned because signed overflow is undefined in C++; the largest positive value plus
  // 1 wraps to the most negative one.
  result.QuadPart =
      static_cast<int64_t>(static_cast<uint64_t>(a.QuadPart) + static_cast<uint64_t>(b.QuadPart));
  return result;
}

LARGE_INTEGER RtlLargeIntegerSubtract(LARGE_INTEGER a, LARGE_INTEGER b) {
  LARGE_INTEGER result;
  // Wraps in the same way: 0 minus 1 passes through the largest unsigned value and comes back as
  // -1.
  result.QuadPart =
      static_cast<int64_t>(static_cast<uint64_t>(a.QuadPart) - static_cast<uint64_t>(b.QuadPart));
  return result;
}
