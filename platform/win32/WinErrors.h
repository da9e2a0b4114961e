// The Win32 status codes that the stand-ins return.
#pragma once

#include "win32/WinTypes.h"

// Gives Win32 status numbers as typed constants, so code that returns or compares them works with
// the values Windows uses. Zero is the one success value and every other constant here is nonzero.
// They are constants and not macros, so #ifdef cannot detect them, and a header defining macros of
// the same names would clash.
inline constexpr LONG ERROR_SUCCESS = 0;
inline constexpr LONG ERROR_FILE_NOT_FOUND = 2;
inline constexpr LONG ERROR_PATH_NOT_FOUND = 3;
inline constexpr LONG ERROR_ACCESS_DENIED = 5;
inline constexpr LONG ERROR_INVALID_HANDLE = 6;
inline constexpr LONG ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr LONG ERROR_INVALID_DATA = 13;
// Distinct from ERROR_NOT_ENOUGH_MEMORY (8): a test for one does not catch the other.
inline constexpr LONG ERROR_OUTOFMEMORY = 14;
inline constexpr LONG ERROR_NO_MORE_FILES = 18;
inline constexpr LONG ERROR_GEN_FAILURE = 31;
inline constexpr LONG ERROR_LOCK_VIOLATION = 33;
inline constexpr LONG ERROR_NOT_SUPPORTED = 50;
inline constexpr LONG ERROR_FILE_EXISTS = 80;
inline constexpr LONG ERROR_DISK_FULL = 112;
inline constexpr LONG ERROR_INVALID_PARAMETER = 87;
inline constexpr LONG ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr LONG ERROR_INVALID_NAME = 123;
inline constexpr LONG ERROR_INVALID_LEVEL = 124;
inline constexpr LONG ERROR_LOCK_FAILED = 167;
inline constexpr LONG ERROR_BAD_EXE_FORMAT = 193;
inline constexpr LONG ERROR_MORE_DATA = 234;
// In Win32 enumerations this marks the normal end of the list, so a loop should stop on it without
// reporting a failure.
inline constexpr LONG ERROR_NO_MORE_ITEMS = 259;
inline constexpr LONG ERROR_BADDB = 1009;
inline constexpr LONG ERROR_CANTREAD = 1012;
inline constexpr LONG ERROR_CANTWRITE = 1013;
inline constexpr LONG ERROR_KEY_DELETED = 1018;
inline constexpr LONG ERROR_REVISION_MISMATCH = 1306;
inline constexpr LONG ERROR_INVALID_WINDOW_HANDLE = 1400;
inline constexpr LONG ERROR_TIMEOUT = 1460;
inline constexpr LONG ERROR_UNKNOWN_PRINTER_DRIVER = 1797;
inline constexpr LONG ERROR_INVALID_PRINTER_NAME = 1801;
inline constexpr LONG ERROR_PRINTER_ALREADY_EXISTS = 1802;
inline constexpr LONG ERROR_RESOURCE_DATA_NOT_FOUND = 1812;
inline constexpr LONG ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
inline constexpr LONG ERROR_INVALID_FORM_NAME = 1902;
inline constexpr LONG ERROR_INVALID_FORM_SIZE = 1903;
