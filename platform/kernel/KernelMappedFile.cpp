/*
 * Reads and writes files through memory views of engine modules, with stdio-style records layered
 * on top. A record operation checks its flags, calls the mapped file beneath it, which copies to
 * or from the view under the file's semaphore, and then refreshes its own copy of the position.
 * Growing means freeing the module and loading it again at a larger size, so the view address can
 * change on a write or seek. Logical length and mapped size are tracked apart, and closing cuts a
 * writable file to the logical length. The semaphore must exist before a mapped file is opened.
 */
#include "kernel/KernelMappedFile.h"

#include <cstring>
#include <string>

#include "ddi/DdiModules.h"
#include "ddi/DdiSemaphore.h"
#include "kernel/KernelFiles.h"
#include "kernel/KernelFilesPriv.h"
#include "kernel/KernelMemory.h"
#include "kernel/KernelRuntime.h"

namespace {

// Bytes a growing file gets beyond what a write needs.
constexpr uint32_t kGrowthSlack = 4096;
// The size of a file emptied at open, before anything is written.
constexpr uint32_t kTruncatedSize = 4096;

// Holds the file's semaphore for a scope, so early returns release it as well. The exported
// operations take it; the helpers Map, Commit and Grow run with it already held.
class GMappedFileLock {
 public:
  explicit GMappedFileLock(KMMappedFile* file) : semaphore_(file->semaphore) {
    EngAcquireSemaphore(semaphore_);
  }
  ~GMappedFileLock() { EngReleaseSemaphore(semaphore_); }
  GMappedFileLock(const GMappedFileLock&) = delete;
  GMappedFileLock& operator=(const GMappedFileLock&) = delete;

 private:
  HSEMAPHORE semaphore_;
};

// Position -1 is what later operations recognise as closed. The flags, name and semaphore are kept
// on purpose: Commit still needs the flags and name after this call.
void MarkClosed(KMMappedFile* file) {
  file->position = -1;
  file->view = nullptr;
  file->length = 0;
  file->capacity = 0;
  file->module = nullptr;
}

// Takes over the module: it is either stored in `file` or freed. Null is accepted so that a load
// result can be passed in directly. Position and length are left for the caller to set.
bool Map(KMMappedFile* file, HANDLE module) {
  if (module == nullptr) return false;
  ULONG size = 0;
  void* view = EngMapModule(module, &size);
  if (view == nullptr) {
    EngFreeModule(module);
    return false;
  }
  file->module = module;
  file->view = static_cast<uint8_t*>(view);
  file->capacity = size;
  return true;
}

// Frees the module; a writable file is then loaded once more at its logical
// length, which gives the file that length. A file of logical length 0 is
// emptied through the native functions, since loading at size 0 keeps the
// file's size (on the way to a remap that is harmless). False when that fails.
bool Commit(KMMappedFile* file, bool closing) {
  // Saved first because MarkClosed clears it.
  uint32_t length = file->length;
  EngFreeModule(file->module);
  MarkClosed(file);
  // A read-only file has no size to restore, so freeing the module was enough.
  if ((file->flags & kMappedWritable) == 0) return true;
  if (length == 0) return closing ? KernelEmptyFile(file->name) == 0 : true;
  HANDLE module = EngLoadModuleForWrite(file->name, length);
  if (module == nullptr) return false;
  ULONG size = 0;
  // Mapping shows the size the engine really gave. A file with 10 logical bytes and a capacity of
  // 4096 is reloaded at 10, and another size counts as failure.
  bool mapped = EngMapModule(module, &size) != nullptr && size == length;
  EngFreeModule(module);
  return mapped;
}

// Remaps a writable file at `size` bytes, keeping its position and length.
bool Grow(KMMappedFile* file, uint32_t size) {
  // Commit closes the file, so both values are saved here and put back once the new view is in
  // place. When growing fails the file stays closed with position -1, and later reads, writes and
  // seeks return -1.
  int32_t position = file->position;
  uint32_t length = file->length;
  if (!Commit(file, false)) return false;
  if (Map(file, EngLoadModuleForWrite(file->name, size)) && file->capacity == size) {
    file->position = position;
    file->length = length;
    return true;
  }
  // If a module was mapped but at the wrong size, the length must be back in place before this
  // second Commit, which cuts the file to it.
  file->length = length;
  if (file->module != nullptr) Commit(file, false);
  return false;
}

// The copy includes the terminator and belongs to the mapped file until KMMappedFileFreeName.
WCHAR* CopyName(const WCHAR* name) {
  size_t units = std::char_traits<char16_t>::length(name);
  auto* copy = static_cast<WCHAR*>(KernelMalloc((units + 1) * sizeof(WCHAR)));
  if (copy != nullptr) std::memcpy(copy, name, (units + 1) * sizeof(WCHAR));
  return copy;
}

}  // namespace

HANDLE KMMappedFileOpen(const WCHAR* name, int32_t openFlags, int32_t /*shareFlags*/,
                        int32_t permission, KMMappedFile* file) {
  MarkClosed(file);
  file->flags = 0;
  int32_t access = openFlags & kOpenAccessMask;
  if (name == nullptr || access == kOpenAccessMask) return nullptr;
  bool writable = access == kOpenWriteOnly || access == kOpenReadWrite;
  // With kOpenCreate the permission alone decides, overriding the access bits tested above.
  if ((openFlags & kOpenCreate) != 0) writable = (permission & kPermissionWrite) != 0;
  int32_t createBits = openFlags & (kOpenCreate | kOpenTruncate | kOpenExclusive);
  bool truncate = createBits == kOpenTruncate || createBits == (kOpenCreate | kOpenTruncate) ||
                  createBits == (kOpenExclusive | kOpenTruncate);
  // A name left from an earlier open is reused in place of `name`. Only a copy made by this call
  // is freed on failure, so an older one stays with its owner.
  bool ownName = file->name == nullptr;
  if (ownName) file->name = CopyName(name);
  if (file->name == nullptr) return nullptr;

  GMappedFileLock guard(file);
  // Size 0 loads the file at its present size. A truncated file gets a small non-zero size to give
  // it a view, and its logical length is set to 0 below.
  HANDLE module = writable ? EngLoadModuleForWrite(file->name, truncate ? kTruncatedSize : 0)
                           : EngLoadModule(file->name);
  if (!Map(file, module)) {
    MarkClosed(file);
    if (ownName) KMMappedFileFreeName(file);
    return nullptr;
  }
  file->flags = writable ? kMappedWritable : 0;
  file->position = 0;
  file->length = truncate ? 0 : file->capacity;
  if (writable && (openFlags & kOpenAppend) != 0) {
    file->flags |= kMappedAppend;
    // A starting position only: KMMappedFileWrite moves to the logical end again before writing in
    // append mode.
    file->position = static_cast<int32_t>(file->capacity);
  }
  return file->module;
}

// A file that is already closed has no module and gives -1, so a second close does no harm to the
// file.
int32_t KMMappedFileClose(KMMappedFile* file) {
  GMappedFileLock guard(file);
  if (file->module == nullptr) return -1;
  return Commit(file, true) ? 0 : -1;
}

void KMMappedFileFreeName(KMMappedFile* file) {
  KernelFree(file->name);
  file->name = nullptr;
}

int32_t KMMappedFileRead(KMMappedFile* file, void* buffer, uint32_t count) {
  GMappedFileLock guard(file);
  if (file->position < 0 || file->view == nullptr) return -1;
  uint32_t position = static_cast<uint32_t>(file->position);
  // A seek may leave a read-only file beyond its end, where the unsigned subtraction would wrap.
  // With length 10 and position 8, a request for 5 bytes is cut to 2; at position 12 it yields 0.
  uint32_t available = position < file->length ? file->length - position : 0;
  if (count > available) count = available;
  if (count > INT32_MAX) count = INT32_MAX;
  if (count != 0) std::memcpy(buffer, file->view + position, count);
  file->position += static_cast<int32_t>(count);
  return static_cast<int32_t>(count);
}

int32_t KMMappedFileWrite(KMMappedFile* file, const void* buffer, uint32_t count) {
  GMappedFileLock guard(file);
  if (file->position < 0 || file->view == nullptr || (file->flags & kMappedWritable) == 0) {
    return -1;
  }
  // Done for each append write, so an earlier seek does not change where the data goes.
  if ((file->flags & kMappedAppend) != 0) file->position = static_cast<int32_t>(file->length);
  // Summed in 64 bits so that a large count cannot wrap past the limit test. The limit leaves room
  // for the slack, which keeps the grown size within a signed 32-bit position.
  uint64_t end = static_cast<uint64_t>(file->position) + count;
  if (end > INT32_MAX - kGrowthSlack) return -1;
  // At capacity 4096, writing 10 bytes at 4090 ends at 4100 and remaps at 8196, so following
  // writes up to 8196 need no remap. Grow replaces the view, so the copy must come after it and
  // read `file->view` afresh.
  if (end > file->capacity && !Grow(file, static_cast<uint32_t>(end) + kGrowthSlack)) return -1;
  if (count != 0) std::memcpy(file->view + file->position, buffer, count);
  file->position = static_cast<int32_t>(end);
  // Overwriting bytes in the middle leaves the length alone.
  if (end > file->length) file->length = static_cast<uint32_t>(end);
  return static_cast<int32_t>(count);
}

// The sum is formed in 64 bits, so extreme offsets are caught by the range test and cannot wrap.
int32_t KMMappedFileSeek(KMMappedFile* file, int32_t offset, int32_t origin) {
  GMappedFileLock guard(file);
  if (file->position < 0) return -1;
  int64_t position = offset;
  switch (origin) {
    case 0:
      break;
    case 1:
      position += file->position;
      break;
    case 2:
      position += file->length;
      break;
    default:
      return -1;
  }
  if (position < 0 || position > INT32_MAX) return -1;
  if ((file->flags & kMappedWritable) != 0) {
    // Grows to exactly the position, without slack. Grow restores the old position, so the new one
    // is stored afterwards.
    if (position >= file->capacity && !Grow(file, static_cast<uint32_t>(position))) return -1;
    // Seeking alone lengthens a writable file: from length 10 and capacity 4096, a seek to 100
    // makes the length 100 without a remap.
    if (position > file->length) file->length = static_cast<uint32_t>(position);
  }
  file->position = static_cast<int32_t>(position);
  return file->position;
}

int32_t KMMappedFileLength(KMMappedFile* file) {
  GMappedFileLock guard(file);
  return static_cast<int32_t>(file->length);
}

int32_t KMMappedFilePosition(KMMappedFile* file) {
  GMappedFileLock guard(file);
  return file->position;
}

namespace {

// The open flags of a stdio mode; false for a mode that names no direction.
bool ParseMode(const char* mode, int32_t* openFlags) {
  if (mode == nullptr) return false;
  int32_t flags;
  switch (mode[0]) {
    case 'a':
      flags = kOpenWriteOnly | kOpenCreate | kOpenAppend;
      break;
    case 'r':
      flags = kOpenReadOnly;
      break;
    case 'w':
      flags = kOpenWriteOnly | kOpenCreate | kOpenTruncate;
      break;
    default:
      return false;
  }
  std::string seen;
  for (const char* letter = mode + 1; *letter != '\0'; ++letter) {
    char c = *letter;
    if (seen.find(c) != std::string::npos) break;  // each letter once
    // The next two tests treat R/S and b/t as pairs from which one letter may be used; the second
    // of a pair ends the mode.
    if ((c == 'R' || c == 'S') && seen.find_first_of("RS") != std::string::npos) break;
    if ((c == 'b' || c == 't') && seen.find_first_of("bt") != std::string::npos) break;
    switch (c) {
      case '+':
        // The access bits are replaced, not added to, because write-only and read-write combined
        // make 3, which the open rejects.
        flags = (flags & ~kOpenAccessMask) | kOpenReadWrite;
        break;
      case 'D':
        flags |= kOpenTemporary;
        break;
      case 'R':
        flags |= kOpenRandom;
        break;
      case 'S':
        flags |= kOpenSequential;
        break;
      case 'T':
        flags |= kOpenShortLived;
        break;
      case 'b':
        flags |= kOpenBinary;
        break;
      case 't':
        flags |= kOpenText;
        break;
      case 'c':
      case 'n':
        break;
      // An unknown letter ends the mode but is no error, and what follows it is ignored: "rx+"
      // stays read-only.
      default:
        *openFlags = flags;
        return true;
    }
    seen.push_back(c);
  }
  *openFlags = flags;
  return true;
}

// Also serves a partly built record, hence the test of `file`. The name goes before the structure
// that holds its pointer, and the semaphore must not be held here.
void FreeRecordParts(KMMappedFile* file, int32_t* position, KMFILE* record) {
  if (file != nullptr) {
    KMMappedFileFreeName(file);
    EngDeleteSemaphore(file->semaphore);
    KernelDelete(file);
  }
  KernelFree(position);
  KernelFree(record);
}

}  // namespace

KMFILE* KMMapFileOpen(const char* name, const char* mode) {
  int32_t openFlags;
  if (!ParseMode(mode, &openFlags)) return nullptr;
  WCHAR* wide = KernelWideName(name);
  if (wide == nullptr) return nullptr;
  auto* file = new (kKernelHeap) KMMappedFile;
  auto* position = static_cast<int32_t*>(KernelMalloc(sizeof(int32_t)));
  auto* record = static_cast<KMFILE*>(KernelMalloc(sizeof(KMFILE)));
  if (file != nullptr) file->semaphore = EngCreateSemaphore();
  // The order of tests matters: `file` is checked before its semaphore is read, and the semaphore
  // before the open that acquires it.
  if (file == nullptr || position == nullptr || record == nullptr || file->semaphore == nullptr ||
      KMMappedFileOpen(wide, openFlags, kShareDenyNone, kPermissionWrite, file) == nullptr) {
    KernelTrace("--KMMapFileOpen: pHandle = NULL\n");
    KernelFree(wide);
    FreeRecordParts(file, position, record);
    return nullptr;
  }
  // The mapped file has its own copy of the name, so this one can go.
  KernelFree(wide);
  KernelTrace("--KMMapFileOpen: %s\n", name);
  *position = file->position;
  record->file = file;
  record->reserved = 0;
  record->position = position;
  record->flags = 0;
  return record;
}

// The record and its parts are freed even when the close fails, so the pointer must not be used
// again.
int32_t KMMapFileClose(KMFILE* record) {
  if (record == nullptr) return -1;
  int32_t result = KMMappedFileClose(record->file);
  if (result != 0) record->flags |= kMapFileEndOfFile | kMapFileError;
  FreeRecordParts(record->file, record->position, record);
  return result;
}

uint32_t KMMapFileRead(void* buffer, uint32_t size, uint32_t count, KMFILE* record) {
  if (size == 0 || count == 0) return 0;
  // In 32 bits, 65536 items of 65536 bytes would wrap to 0 and pass as a tiny read.
  uint64_t bytes = static_cast<uint64_t>(size) * count;
  int32_t read = -1;
  if ((record->flags & kMapFileError) == 0 && bytes <= INT32_MAX) {
    read = KMMappedFileRead(record->file, buffer, static_cast<uint32_t>(bytes));
  }
  if (read < 0) {
    record->flags |= kMapFileError;
    return 0;
  }
  *record->position += read;
  // A partial item still moves the position: 10 bytes read with size 4 count as 2 items, yet the
  // position advances by 10.
  uint32_t items = static_cast<uint32_t>(read) / size;
  if (items < count) record->flags |= kMapFileEndOfFile;
  return items;
}

// After a read has met the end, the flag blocks writing until a seek or KMMapFileClearError clears
// it. The position is fetched from the mapped file, not added up, because append mode may have
// moved it before the write.
uint32_t KMMapFileWrite(const void* buffer, uint32_t size, uint32_t count, KMFILE* record) {
  if (size == 0 || count == 0) return 0;
  uint64_t bytes = static_cast<uint64_t>(size) * count;
  int32_t written = -1;
  if ((record->flags & kMapFileEndOfFile) == 0 && bytes <= INT32_MAX) {
    written = KMMappedFileWrite(record->file, buffer, static_cast<uint32_t>(bytes));
  }
  if (written < 0) {
    record->flags |= kMapFileEndOfFile | kMapFileError;
    return 0;
  }
  *record->position = KMMappedFilePosition(record->file);
  record->flags &= ~kMapFileEndOfFile;
  return static_cast<uint32_t>(written) / size;
}

// The unsigned byte keeps 0xFF as 255, distinct from the -1 that stands for both end and error.
int32_t KMMapFileGetc(KMFILE* record) {
  uint8_t byte = 0;
  return KMMapFileRead(&byte, 1, 1, record) == 1 ? byte : -1;
}

int32_t KMMapFileUngetc(int32_t character, KMFILE* record) {
  // Tested here so that stepping back from the start does not reach the seek, which would set the
  // error flag.
  if (*record->position <= 0) return -1;
  if (KMMapFileSeek(record, -1, 1) != 0) return -1;
  return character;
}

// Turns the request into an absolute target and seeks from origin 0. With length 100, offset -4
// and origin 2 give 96. An unknown origin becomes -1 and takes the same failure path as a negative
// target. Once the error flag is set, seeks fail until it is cleared.
int32_t KMMapFileSeek(KMFILE* record, int32_t offset, int32_t origin) {
  int64_t target = offset;
  if (origin == 1) {
    target += *record->position;
  } else if (origin == 2) {
    target += KMMappedFileLength(record->file);
  } else if (origin != 0) {
    target = -1;
  }
  int32_t result = -1;
  if ((record->flags & kMapFileError) == 0 && target >= 0 && target <= INT32_MAX) {
    result = KMMappedFileSeek(record->file, static_cast<int32_t>(target), 0);
  }
  if (result < 0) {
    record->flags |= kMapFileError;
    return -1;
  }
  *record->position = result;
  record->flags &= ~kMapFileEndOfFile;
  return 0;
}

int32_t KMMapFileTell(KMFILE* record) { return *record->position; }

// Writes go straight into the mapped view and this layer keeps no buffer of its own, so there is
// nothing to pass on.
int32_t KMMapFileFlush(KMFILE* /*record*/) { return 0; }

// Gives the flag bit itself, 0x10 or 0, so test it for non-zero and not for 1.
uint32_t KMMapFileEof(KMFILE* record) { return record->flags & kMapFileEndOfFile; }

uint32_t KMMapFileError(KMFILE* record) { return record->flags & kMapFileError; }

void KMMapFileClearError(KMFILE* record) { record->flags &= ~(kMapFileEndOfFile | kMapFileError); }

int32_t KMMapFileRemove(const char* name) { return KMFileDelete(name); }
