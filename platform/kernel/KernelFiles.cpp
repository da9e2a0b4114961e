/*
 * Resolves native file routines at run time out of an engine image and offers handle-based file
 * and directory operations on top of them. The routines live in one shared table, which has to be
 * filled by the start function before an operation can succeed; a null image in it means not
 * loaded. Opening translates C runtime flags into native terms, converts the name to UTF-16 and
 * ends in a single create call. Reading, writing and seeking then rely on the position the system
 * keeps for the handle, and positions are narrowed to 32 bits on the way out.
 */
#include "kernel/KernelFiles.h"

#include <cstring>

#include "ddi/DdiModules.h"
#include "ddi/DdiNative.h"
#include "ddi/DdiText.h"
#include "kernel/KernelFilesPriv.h"
#include "kernel/KernelMemory.h"
#include "kernel/KernelRuntime.h"

namespace {

using ZwCreateFileFunction = NTSTATUS (*)(HANDLE*, ACCESS_MASK, OBJECT_ATTRIBUTES*,
                                          IO_STATUS_BLOCK*, LARGE_INTEGER*, ULONG, ULONG, ULONG,
                                          ULONG, PVOID, ULONG);
using ZwCloseFunction = NTSTATUS (*)(HANDLE);
using ZwReadFileFunction = NTSTATUS (*)(HANDLE, HANDLE, PVOID, PVOID, IO_STATUS_BLOCK*, PVOID,
                                        ULONG, LARGE_INTEGER*, ULONG*);
using ZwWriteFileFunction = NTSTATUS (*)(HANDLE, HANDLE, PVOID, PVOID, IO_STATUS_BLOCK*,
                                         const void*, ULONG, LARGE_INTEGER*, ULONG*);
using ZwInformationFunction = NTSTATUS (*)(HANDLE, IO_STATUS_BLOCK*, PVOID, ULONG,
                                           FILE_INFORMATION_CLASS);
using AnsiToUnicodeFunction = NTSTATUS (*)(UNICODE_STRING*, const ANSI_STRING*, BOOLEAN);
using FreeUnicodeFunction = void (*)(UNICODE_STRING*);
using InitAnsiFunction = void (*)(ANSI_STRING*, const char*);
using InitUnicodeFunction = void (*)(UNICODE_STRING*, const WCHAR*);
using LongToLargeFunction = LARGE_INTEGER (*)(LONG);
using LargeArithmeticFunction = LARGE_INTEGER (*)(LARGE_INTEGER, LARGE_INTEGER);

// The image handle doubles as the loaded marker: when it is non-null in the shared table, the
// function pointers are filled too, so one test covers them.
struct NativeTable {
  HANDLE image;
  ZwCreateFileFunction createFile;
  ZwCloseFunction close;
  ZwReadFileFunction readFile;
  ZwWriteFileFunction writeFile;
  ZwInformationFunction queryInformation;
  ZwInformationFunction setInformation;
  AnsiToUnicodeFunction ansiToUnicode;
  FreeUnicodeFunction freeUnicode;
  InitAnsiFunction initAnsi;
  InitUnicodeFunction initUnicode;
  LongToLargeFunction longToLarge;
  LargeArithmeticFunction largeAdd;
  LargeArithmeticFunction largeSubtract;
};

// Zero until KernelNativeFilesStart copies a complete table here, and zero again after
// KernelNativeFilesEnd.
NativeTable native{};

// Writes the slot even when the lookup gives null, and reports the result so that lookups can be
// chained with &&.
template <typename Function>
bool Find(HANDLE image, const char* name, Function* slot) {
  *slot = reinterpret_cast<Function>(EngFindImageProcAddress(image, name));
  return *slot != nullptr;
}

// Clearing the table after the unload makes KernelNativeFilesLoaded false, so later calls return
// failure and do not jump into an image that is gone.
void KernelNativeFilesEnd() {
  if (native.image != nullptr) EngUnloadImage(native.image);
  native = NativeTable{};
}

// The native access, attributes, disposition and options of C runtime open
// flags; false for an access of 3.
struct NativeOpen {
  ACCESS_MASK access;
  ULONG attributes;
  ULONG disposition;
  ULONG options;
};

// Fills the whole of `open` or returns false before touching it. For example, flags 0x0301 (write,
// create, truncate) with permission 0x0080 give GENERIC_WRITE | SYNCHRONIZE, FILE_ATTRIBUTE_NORMAL
// and FILE_OVERWRITE_IF.
bool TranslateOpenFlags(int32_t openFlags, int32_t permission, NativeOpen* open) {
  switch (openFlags & kOpenAccessMask) {
    case kOpenReadOnly:
      // SYNCHRONIZE goes with each access because the synchronous option set below is refused by
      // the native create call without it.
      open->access = GENERIC_READ | SYNCHRONIZE;
      break;
    case kOpenWriteOnly:
      open->access = GENERIC_WRITE | SYNCHRONIZE;
      break;
    case kOpenReadWrite:
      open->access = GENERIC_READ | GENERIC_WRITE | SYNCHRONIZE;
      break;
    default:
      return false;
  }
  // The permission counts only together with kOpenCreate: a file created without kPermissionWrite
  // gets the read-only attribute, while this handle keeps the access asked for above.
  open->attributes = (openFlags & kOpenCreate) != 0 && (permission & kPermissionWrite) == 0
                         ? FILE_ATTRIBUTE_READONLY
                         : FILE_ATTRIBUTE_NORMAL;
  // Synchronous mode makes the system keep a current position for the handle, which KMFileRead and
  // KMFileWrite depend on when they pass no offset. It also means a call has finished when it
  // returns, so status blocks can live on the stack.
  open->options = FILE_NON_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT;
  if ((openFlags & kOpenTemporary) != 0) {
    // Delete-on-close needs DELETE access on the same handle, so these two must be set together.
    open->access |= DELETE;
    open->attributes |= FILE_ATTRIBUTE_TEMPORARY;
    open->options |= FILE_DELETE_ON_CLOSE;
  }
  // Unlike kOpenTemporary this adds just the attribute; the file survives the close.
  if ((openFlags & kOpenShortLived) != 0) open->attributes |= FILE_ATTRIBUTE_TEMPORARY;
  // The two access hints exclude each other; sequential wins when both are given.
  if ((openFlags & kOpenSequential) != 0) {
    open->options |= FILE_SEQUENTIAL_ONLY;
  } else if ((openFlags & kOpenRandom) != 0) {
    open->options |= FILE_RANDOM_ACCESS;
  }
  bool create = (openFlags & kOpenCreate) != 0;
  bool truncate = (openFlags & kOpenTruncate) != 0;
  bool exclusive = (openFlags & kOpenExclusive) != 0;
  // Exclusive matters only with create. It is tested before truncate because a file that must be
  // new has nothing to empty: 0x0700 gives FILE_CREATE, just as 0x0500 does.
  if (exclusive && create) {
    open->disposition = FILE_CREATE;
  } else if (truncate) {
    // The _IF forms create a missing file; the plain ones fail when it does not exist.
    open->disposition = create ? FILE_OVERWRITE_IF : FILE_OVERWRITE;
  } else {
    open->disposition = create ? FILE_OPEN_IF : FILE_OPEN;
  }
  return true;
}

// The C runtime names what others are denied, the native call what they are granted, so each case
// is the complement. The values are compared whole and are not bits: 0x30 denies reading alone,
// although it equals 0x10 | 0x20.
bool TranslateShareFlags(int32_t shareFlags, ULONG* share) {
  switch (shareFlags) {
    case kShareDenyReadWrite:
      *share = 0;
      return true;
    case kShareDenyWrite:
      *share = FILE_SHARE_READ;
      return true;
    case kShareDenyRead:
      *share = FILE_SHARE_WRITE;
      return true;
    case kShareDenyNone:
      *share = FILE_SHARE_READ | FILE_SHARE_WRITE;
      return true;
    default:
      return false;
  }
}

// The one place that calls the native create function. The caller must have checked that the table
// is loaded, and `name` has to stay valid until this returns. The status code is dropped: callers
// see a handle or null.
HANDLE OpenWide(UNICODE_STRING* name, ACCESS_MASK access, ULONG attributes, ULONG share,
                ULONG disposition, ULONG options) {
  OBJECT_ATTRIBUTES objectAttributes{};
  objectAttributes.Length = 24;
  objectAttributes.RootDirectory = nullptr;
  objectAttributes.ObjectName = name;
  objectAttributes.Attributes = OBJ_CASE_INSENSITIVE;
  IO_STATUS_BLOCK ioStatus{};
  HANDLE handle = nullptr;
  NTSTATUS status = native.createFile(&handle, access, &objectAttributes, &ioStatus, nullptr,
                                      attributes, share, disposition, options, nullptr, 0);
  return NT_SUCCESS(status) ? handle : nullptr;
}

// Opens a narrow name through the engine's conversion; 0 on failure.
HANDLE OpenNarrow(const char* name, ACCESS_MASK access, ULONG attributes, ULONG share,
                  ULONG disposition, ULONG options) {
  // The table is tested first because the string setup below is itself one of the looked-up
  // functions.
  if (!KernelNativeFilesLoaded() || name == nullptr) return nullptr;
  WCHAR* wide = KernelWideName(name);
  if (wide == nullptr) return nullptr;
  UNICODE_STRING unicode;
  native.initUnicode(&unicode, wide);
  HANDLE handle = OpenWide(&unicode, access, attributes, share, disposition, options);
  // The UNICODE_STRING merely points into `wide`, so the buffer may be freed only once the open
  // has returned.
  KernelFree(wide);
  return handle;
}

// The 32-bit form of a native position: -1 unless it lies in 0..0x7FFFFFFE.
int32_t SmallPosition(LARGE_INTEGER position) {
  // A non-zero high part covers both negative values and those from 4 GiB up. Without that test
  // 0x100000005 would come back as 5.
  if (position.u.HighPart != 0 || position.u.LowPart >= 0x7FFFFFFF) return -1;
  return static_cast<int32_t>(position.u.LowPart);
}

// Leaves `*position` untouched on failure. The caller checks that the table is loaded.
bool QueryPosition(HANDLE handle, LARGE_INTEGER* position) {
  FILE_POSITION_INFORMATION information{};
  IO_STATUS_BLOCK ioStatus{};
  if (!NT_SUCCESS(native.queryInformation(handle, &ioStatus, &information, sizeof information,
                                          FilePositionInformation))) {
    return false;
  }
  *position = information.CurrentByteOffset;
  return true;
}

// Reports the size in bytes and not the space allocated on disk; `*end` is untouched on failure.
bool QueryEndOfFile(HANDLE handle, LARGE_INTEGER* end) {
  FILE_STANDARD_INFORMATION information{};
  IO_STATUS_BLOCK ioStatus{};
  if (!NT_SUCCESS(native.queryInformation(handle, &ioStatus, &information, sizeof information,
                                          FileStandardInformation))) {
    return false;
  }
  *end = information.EndOfFile;
  return true;
}

}  // namespace

// Builds the table in a local and publishes it only when complete, so the rest of the code never
// meets a half-filled one. Failure is silent here and shows later as failing calls.
void KernelNativeFilesStart() {
  NativeTable table{};
  table.image = EngLoadImage(u"ntdll.dll");
  if (table.image == nullptr) return;
  // The chain stops at the first name that is missing.
  bool complete = Find(table.image, "ZwCreateFile", &table.createFile) &&
                  Find(table.image, "ZwClose", &table.close) &&
                  Find(table.image, "ZwReadFile", &table.readFile) &&
                  Find(table.image, "ZwWriteFile", &table.writeFile) &&
                  Find(table.image, "ZwQueryInformationFile", &table.queryInformation) &&
                  Find(table.image, "ZwSetInformationFile", &table.setInformation) &&
                  Find(table.image, "RtlAnsiStringToUnicodeString", &table.ansiToUnicode) &&
                  Find(table.image, "RtlFreeUnicodeString", &table.freeUnicode) &&
                  Find(table.image, "RtlInitAnsiString", &table.initAnsi) &&
                  Find(table.image, "RtlInitUnicodeString", &table.initUnicode) &&
                  Find(table.image, "RtlConvertLongToLargeInteger", &table.longToLarge) &&
                  Find(table.image, "RtlLargeIntegerAdd", &table.largeAdd) &&
                  Find(table.image, "RtlLargeIntegerSubtract", &table.largeSubtract);
  if (!complete) {
    // The image was loaded here and no destructor is registered yet, so this path has to unload it
    // itself.
    EngUnloadImage(table.image);
    return;
  }
  native = table;
  // Registered only after success, so the destructor belongs to a table that was really loaded.
  RegisterStaticDestructor(&KernelNativeFilesEnd);
}

bool KernelNativeFilesLoaded() { return native.image != nullptr; }

// The limit keeps the name within the 16-bit byte counts of a UNICODE_STRING: 0x7FFE characters
// take 0xFFFC bytes, or 0xFFFE with the terminator, while one more would reach 0x10000.
WCHAR* KernelWideName(const char* name) {
  if (name == nullptr) return nullptr;
  size_t length = std::strlen(name);
  if (length == 0 || length > 0x7FFE) return nullptr;
  auto* wide = static_cast<WCHAR*>(KernelMalloc((length + 1) * sizeof(WCHAR)));
  if (wide == nullptr) return nullptr;
  ULONG written = 0;
  // The conversion is offered `length` units, which leaves the last unit of the buffer free for
  // the terminator.
  EngMultiByteToUnicodeN(wide, static_cast<ULONG>(length * sizeof(WCHAR)), &written, name,
                         static_cast<ULONG>(length));
  if (written == 0) {
    KernelFree(wide);
    return nullptr;
  }
  // Placed by the bytes really written, since two-byte characters of the code page make the result
  // shorter than `length`. For "ab", 4 bytes are written and the terminator goes to index 2.
  wide[written / sizeof(WCHAR)] = 0;
  return wide;
}

// FILE_OVERWRITE cuts an existing file to zero bytes and fails for a missing one. Sharing is 0, so
// the open also fails while another handle to the file is open.
int32_t KernelEmptyFile(const WCHAR* name) {
  if (!KernelNativeFilesLoaded() || name == nullptr) return -1;
  UNICODE_STRING unicode;
  native.initUnicode(&unicode, name);
  HANDLE handle = OpenWide(&unicode, GENERIC_WRITE | SYNCHRONIZE, FILE_ATTRIBUTE_NORMAL, 0,
                           FILE_OVERWRITE, FILE_NON_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT);
  if (handle == nullptr) return -1;
  return NT_SUCCESS(native.close(handle)) ? 0 : -1;
}

HANDLE KMFileOpen(const char* name, int32_t openFlags, int32_t permission) {
  return KMFileShareOpen(name, openFlags, kShareDenyNone, permission);
}

// Both translations come before the name is looked at, so bad flags fail without an allocation or
// a native call.
HANDLE KMFileShareOpen(const char* name, int32_t openFlags, int32_t shareFlags,
                       int32_t permission) {
  NativeOpen open;
  ULONG share;
  if (!TranslateOpenFlags(openFlags, permission, &open) ||
      !TranslateShareFlags(shareFlags, &share)) {
    return nullptr;
  }
  return OpenNarrow(name, open.access, open.attributes, share, open.disposition, open.options);
}

int32_t KMFileClose(HANDLE handle) {
  if (!KernelNativeFilesLoaded()) return -1;
  return NT_SUCCESS(native.close(handle)) ? 0 : -1;
}

// Counts above INT32_MAX are refused because the result is a signed 32-bit byte count. With no
// offset passed, the read starts at the handle's current position and advances it.
int32_t KMFileRead(HANDLE handle, void* buffer, uint32_t count) {
  if (!KernelNativeFilesLoaded() || count > INT32_MAX) return -1;
  IO_STATUS_BLOCK ioStatus{};
  NTSTATUS status = native.readFile(handle, nullptr, nullptr, nullptr, &ioStatus, buffer, count,
                                    nullptr, nullptr);
  // End of file arrives as an error status, so it must be tested before NT_SUCCESS or it would be
  // reported as -1.
  if (status == STATUS_END_OF_FILE) return 0;
  if (!NT_SUCCESS(status)) return -1;
  return static_cast<int32_t>(ioStatus.Information);
}

// Writes at the handle's current position and advances it, with the same limit on `count` as
// KMFileRead.
int32_t KMFileWrite(HANDLE handle, const void* buffer, uint32_t count) {
  if (!KernelNativeFilesLoaded() || count > INT32_MAX) return -1;
  IO_STATUS_BLOCK ioStatus{};
  NTSTATUS status = native.writeFile(handle, nullptr, nullptr, nullptr, &ioStatus, buffer, count,
                                     nullptr, nullptr);
  if (!NT_SUCCESS(status)) return -1;
  return static_cast<int32_t>(ioStatus.Information);
}

// Works out an absolute 64-bit position first, since the native call accepts no relative one. With
// an end of file of 100, offset -10 and origin 2 give 90.
int32_t KMFileSeek(HANDLE handle, int32_t offset, int32_t origin) {
  if (!KernelNativeFilesLoaded()) return -1;
  LARGE_INTEGER position = native.longToLarge(offset);
  LARGE_INTEGER base;
  switch (origin) {
    case 0:
      break;
    case 1:
      if (!QueryPosition(handle, &base)) return -1;
      position = native.largeAdd(base, position);
      break;
    case 2:
      if (!QueryEndOfFile(handle, &base)) return -1;
      position = native.largeAdd(base, position);
      break;
    default:
      return -1;
  }
  FILE_POSITION_INFORMATION information{};
  information.CurrentByteOffset = position;
  IO_STATUS_BLOCK ioStatus{};
  if (!NT_SUCCESS(native.setInformation(handle, &ioStatus, &information, sizeof information,
                                        FilePositionInformation))) {
    return -1;
  }
  // Narrowing comes after the move, so -1 for a position beyond the 32-bit range does not mean
  // that the handle stayed where it was.
  return SmallPosition(position);
}

int32_t KMFileLength(HANDLE handle) {
  LARGE_INTEGER end;
  if (!KernelNativeFilesLoaded() || !QueryEndOfFile(handle, &end)) return -1;
  return SmallPosition(end);
}

int32_t KMFileTell(HANDLE handle) {
  LARGE_INTEGER position;
  if (!KernelNativeFilesLoaded() || !QueryPosition(handle, &position)) return -1;
  return SmallPosition(position);
}

// Deletes by opening with delete-on-close and closing again. Sharing is 0, so the open fails while
// the file is open elsewhere.
int32_t KMFileDelete(const char* name) {
  KernelTrace("***** IN KMFileDelete(ANSI) *****\n");
  KernelTrace("filename ='%s'\n", name != nullptr ? name : "");
  if (!KernelNativeFilesLoaded() || name == nullptr) return -1;
  WCHAR* wide = KernelWideName(name);
  if (wide == nullptr) return -1;
  UNICODE_STRING unicode;
  native.initUnicode(&unicode, wide);
  KernelTrace("unicode ='%s'\n", name);
  HANDLE handle =
      OpenWide(&unicode, DELETE | SYNCHRONIZE, FILE_ATTRIBUTE_NORMAL, 0, FILE_OPEN,
               FILE_DELETE_ON_CLOSE | FILE_NON_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT);
  // Freed before the handle is tested, so both outcomes release the name.
  KernelFree(wide);
  if (handle == nullptr) return -1;
  return NT_SUCCESS(native.close(handle)) ? 0 : -1;
}

// FILE_CREATE makes an existing entry an error. The handle is merely a by-product of creating the
// directory and is closed at once.
int32_t KMDirectoryCreate(const char* name) {
  HANDLE handle = OpenNarrow(name, FILE_LIST_DIRECTORY | SYNCHRONIZE, FILE_ATTRIBUTE_NORMAL, 0,
                             FILE_CREATE, FILE_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT);
  if (handle == nullptr) return -1;
  // A non-null handle proves that the table is loaded, because OpenNarrow checks it; no second
  // test is needed before the close.
  return NT_SUCCESS(native.close(handle)) ? 0 : -1;
}

// Uses the same delete-on-close approach as KMFileDelete, but FILE_DIRECTORY_FILE makes the open
// fail when the name is that of an ordinary file.
int32_t KMDirectoryDelete(const char* name) {
  HANDLE handle =
      OpenNarrow(name, DELETE | SYNCHRONIZE, FILE_ATTRIBUTE_NORMAL, 0, FILE_OPEN,
                 FILE_DELETE_ON_CLOSE | FILE_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT);
  if (handle == nullptr) return -1;
  return NT_SUCCESS(native.close(handle)) ? 0 : -1;
}
