// Files for the driver library, over what the graphics engine allows a
// printer driver.
//
// The native layer (KMFile*) calls the native file functions, looked up in
// the engine image "ntdll.dll" when the runtime starts (KernelNativeFilesStart
// is one of its static initialisers) and dropped when it ends. When any of
// them is missing the table stays empty and every native call fails: 0 from
// the opens, -1 from the rest. Names are narrow strings of the ANSI code
// page; the engine maps them into its file space.
//
// Open flags, share flags and permissions are the C runtime's values
// (kOpen..., kShare..., kPermission...).
#pragma once

#include <cstdint>

#include "ddi/DdiTypes.h"

inline constexpr int32_t kOpenReadOnly = 0x0000;
inline constexpr int32_t kOpenWriteOnly = 0x0001;
inline constexpr int32_t kOpenReadWrite = 0x0002;
inline constexpr int32_t kOpenAccessMask = 0x0003;
inline constexpr int32_t kOpenAppend = 0x0008;
inline constexpr int32_t kOpenRandom = 0x0010;
inline constexpr int32_t kOpenSequential = 0x0020;
inline constexpr int32_t kOpenTemporary = 0x0040;
inline constexpr int32_t kOpenCreate = 0x0100;
inline constexpr int32_t kOpenTruncate = 0x0200;
inline constexpr int32_t kOpenExclusive = 0x0400;
inline constexpr int32_t kOpenShortLived = 0x1000;
inline constexpr int32_t kOpenText = 0x4000;
inline constexpr int32_t kOpenBinary = 0x8000;

inline constexpr int32_t kShareDenyReadWrite = 0x10;
inline constexpr int32_t kShareDenyWrite = 0x20;
inline constexpr int32_t kShareDenyRead = 0x30;
inline constexpr int32_t kShareDenyNone = 0x40;

inline constexpr int32_t kPermissionWrite = 0x0080;
inline constexpr int32_t kPermissionRead = 0x0100;

// Loads the native function table and registers its destructor.
void KernelNativeFilesStart();
// True while the native function table is loaded.
bool KernelNativeFilesLoaded();

// The native handle of the opened file, or 0. KMFileOpen shares read and
// write (kShareDenyNone). Access 3 (write-only and read-write at once) and
// unknown share flags fail.
HANDLE KMFileOpen(const char* name, int32_t openFlags, int32_t permission);
HANDLE KMFileShareOpen(const char* name, int32_t openFlags, int32_t shareFlags, int32_t permission);
// 0, or -1.
int32_t KMFileClose(HANDLE handle);
// Bytes transferred, or -1. A read at the end of the file transfers 0.
int32_t KMFileRead(HANDLE handle, void* buffer, uint32_t count);
int32_t KMFileWrite(HANDLE handle, const void* buffer, uint32_t count);
// Origin 0 (start), 1 (current position), 2 (end). The new position, or -1
// when it is negative, not below 0x7FFFFFFF, or the origin is unknown.
int32_t KMFileSeek(HANDLE handle, int32_t offset, int32_t origin);
// The end of file and the current position, or -1.
int32_t KMFileLength(HANDLE handle);
int32_t KMFileTell(HANDLE handle);
// 0, or -1.
int32_t KMFileDelete(const char* name);
// Makes a directory only the user can enter; -1 when any entry of that name
// exists or it cannot be made. 0 on success.
int32_t KMDirectoryCreate(const char* name);
// Deletes an empty directory; 0, or -1.
int32_t KMDirectoryDelete(const char* name);
