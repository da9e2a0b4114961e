// Listing a folder by a name pattern (FindFirstFileW, FindNextFileW,
// FindClose) and a file's attributes (GetFileAttributesW,
// SetFileAttributesW), over names as CopyFileW takes them (WinFilePathOf:
// the print server's share under the settings root, or this machine's
// absolute path with '\' or '/' between folders).
//
// Stand-in differences:
// - Patterns hold '*' and '?' in the last part only; letters match without
//   regard to case (ASCII), as on the real platform, and "*.*" matches every
//   name, one without a dot too. There are no short names.
// - A listing is read whole when it starts, sorted by name, and never holds
//   "." or "..".
// - FILE_ATTRIBUTE_READONLY is the file's user write permission (directories
//   ignore it). FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM and
//   FILE_ATTRIBUTE_ARCHIVE are kept with the file itself, in its extended
//   attribute "user.zr.attributes" (decimal text), so they follow it when it
//   is renamed and go with it when it is removed; a file system without user
//   extended attributes cannot keep them (ERROR_NOT_SUPPORTED). A name
//   starting with a dot is not hidden by itself.
#pragma once

#include "win32/WinTypes.h"

struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};

inline constexpr DWORD MAX_PATH = 260;

struct WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  WCHAR cFileName[MAX_PATH];
  WCHAR cAlternateFileName[14];
};

inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
inline constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x02;
inline constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x04;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));

// The first entry of the folder `pattern` names whose name matches its last
// part. INVALID_HANDLE_VALUE with the last error set when there is none:
// ERROR_INVALID_NAME for a refused name or a pattern with wildcards before
// its last part, ERROR_PATH_NOT_FOUND for a missing folder,
// ERROR_FILE_NOT_FOUND when no entry matches, ERROR_INVALID_PARAMETER for a
// null record. A name longer than MAX_PATH - 1 units is left out of the
// listing. The handle is FindClose's.
HANDLE FindFirstFileW(LPCWSTR pattern, WIN32_FIND_DATAW* data);
// The next entry; FALSE with ERROR_NO_MORE_FILES at the end, or
// ERROR_INVALID_HANDLE for a handle that FindFirstFileW did not give or that
// was closed.
BOOL FindNextFileW(HANDLE search, WIN32_FIND_DATAW* data);
BOOL FindClose(HANDLE search);

// The attributes of the file or folder (FILE_ATTRIBUTE_NORMAL when a file
// has none); INVALID_FILE_ATTRIBUTES with ERROR_INVALID_NAME,
// ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND when there is none.
DWORD GetFileAttributesW(LPCWSTR name);
// Sets READONLY, HIDDEN, SYSTEM and ARCHIVE as `attributes` has them
// (FILE_ATTRIBUTE_NORMAL alone clears them; other bits are ignored). FALSE
// with the last error as GetFileAttributesW's, ERROR_NOT_SUPPORTED when the
// file system keeps no extended attributes, or ERROR_ACCESS_DENIED.
BOOL SetFileAttributesW(LPCWSTR name, DWORD attributes);
