// Files as engine modules: a file loaded whole into memory (EngLoadModule,
// EngLoadModuleForWrite) and a stdio-style interface over it (KMMapFile*),
// the driver library's buffered files.
//
// A writable mapped file holds more than it logically contains (it grows by
// 4096 bytes beyond what a write needs, so consecutive small writes do not
// remap it); closing it gives the file its logical length. Each mapped file
// serialises its operations with its own engine semaphore.
//
// Names are NT paths; the engine maps them into its file space.
#pragma once

#include <cstdint>

#include "ddi/DdiTypes.h"

inline constexpr uint32_t kMappedWritable = 2;
inline constexpr uint32_t kMappedAppend = 4;

struct KMMappedFile {
  uint32_t flags = 0;     // kMappedWritable, kMappedAppend
  int32_t position = -1;  // -1 while closed
  uint8_t* view = nullptr;
  uint32_t length = 0;             // logical length
  uint32_t capacity = 0;           // mapped size
  HSEMAPHORE semaphore = nullptr;  // the caller's; used around every operation
  HANDLE module = nullptr;
  WCHAR* name = nullptr;  // a copy in kernel memory, made by the open
};

// Opens `file` (whose semaphore the caller has created) for the terminated
// name. Access 3 fails. With kOpenCreate the file is writable exactly when
// `permission` has kPermissionWrite; kOpenTruncate empties it; kOpenAppend
// writes at the end. Share flags are not used. The module, or null (the file
// is then closed: position -1, no view, length and capacity 0).
HANDLE KMMappedFileOpen(const WCHAR* name, int32_t openFlags, int32_t shareFlags,
                        int32_t permission, KMMappedFile* file);
// Gives a writable file its logical length and frees the module. 0, or -1.
// The name copy stays with `file` (KMMappedFileFreeName).
int32_t KMMappedFileClose(KMMappedFile* file);
void KMMappedFileFreeName(KMMappedFile* file);
// Bytes read (at most what lies before the logical end), or -1 when closed.
int32_t KMMappedFileRead(KMMappedFile* file, void* buffer, uint32_t count);
// `count`, or -1 (closed, read-only, or the file could not grow).
int32_t KMMappedFileWrite(KMMappedFile* file, const void* buffer, uint32_t count);
// Origin 0, 1 or 2; the new position, or -1 for another origin or a negative
// result. Past the end, a writable file grows to the position; a read-only
// one only moves its position.
int32_t KMMappedFileSeek(KMMappedFile* file, int32_t offset, int32_t origin);
int32_t KMMappedFileLength(KMMappedFile* file);
int32_t KMMappedFilePosition(KMMappedFile* file);

// The stdio-style record of KMMapFileOpen.
inline constexpr uint32_t kMapFileEndOfFile = 0x10;
inline constexpr uint32_t kMapFileError = 0x20;

struct KMFILE {
  KMMappedFile* file;
  uint32_t reserved;
  int32_t* position;  // equals the mapped file's position after each operation
  uint32_t flags;     // kMapFileEndOfFile, kMapFileError
};

// Mode: 'a' (append, created when missing), 'r' (read) or 'w' (created or
// emptied), then any of '+' (read and write), 'D' (temporary), 'R' or 'S'
// (random or sequential), 'T' (short-lived), 'b' or 't', 'c', 'n', each at
// most once; the first letter not accepted ends the mode. The record, or
// null (nothing stays allocated).
KMFILE* KMMapFileOpen(const char* name, const char* mode);
// 0, or -1 (both flags set). Frees the record in every case.
int32_t KMMapFileClose(KMFILE* record);
// Whole items read; fewer than `count` sets the end-of-file flag. Nothing is
// read while the error flag is set.
uint32_t KMMapFileRead(void* buffer, uint32_t size, uint32_t count, KMFILE* record);
// Whole items written; 0 (and both flags set) when the end-of-file flag was
// set or the write failed.
uint32_t KMMapFileWrite(const void* buffer, uint32_t size, uint32_t count, KMFILE* record);
// The next byte 0..255, or -1.
int32_t KMMapFileGetc(KMFILE* record);
// Steps back over the byte before the position and answers `character` (the
// file already holds that byte); -1 at position 0.
int32_t KMMapFileUngetc(int32_t character, KMFILE* record);
// 0, or -1 (error flag set); clears the end-of-file flag.
int32_t KMMapFileSeek(KMFILE* record, int32_t offset, int32_t origin);
int32_t KMMapFileTell(KMFILE* record);
int32_t KMMapFileFlush(KMFILE* record);
uint32_t KMMapFileEof(KMFILE* record);
uint32_t KMMapFileError(KMFILE* record);
// Clears both flags.
void KMMapFileClearError(KMFILE* record);
// KMFileDelete.
int32_t KMMapFileRemove(const char* name);
