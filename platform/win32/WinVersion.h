// The running system's version.
//
// Stand-in difference: the reported system is Windows NT 5.0 build 2195 unless
// the registry stand-in says otherwise: DWORD values under HKEY_LOCAL_MACHINE
// "SOFTWARE\ZrStandIn\Version" override it: "PlatformId", "MajorVersion",
// "MinorVersion", "BuildNumber", and "VersionExFails" (nonzero: GetVersionExW
// fails, as on a system without it).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "win32/WinTypes.h"

inline constexpr DWORD VER_PLATFORM_WIN32s = 0;
inline constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
inline constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

// 276 bytes: five DWORDs and 128 UTF-16 units.
struct OSVERSIONINFOW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
};
static_assert(sizeof(OSVERSIONINFOW) == 276, "OSVERSIONINFOW is 276 bytes");

// Fills the record; FALSE (record untouched) unless dwOSVersionInfoSize is 276.
BOOL GetVersionExW(OSVERSIONINFOW* info);

// Major version in the low byte, minor in the next; the build in bits 16-30
// for NT; the top bit set for every other platform.
DWORD GetVersion();

// ---------------------------------------------------------------------------
// Version information of files.
//
// A version block has the published 32-bit layout: nodes of a 16-bit length
// (the node's bytes, trailing padding excluded), a 16-bit value length (in
// UTF-16 units for a text value, in bytes for a binary one), a 16-bit type
// (1 text, 0 binary), a zero-terminated UTF-16 key, padding to 32 bits, the
// value, padding to 32 bits, then the child nodes, each starting on a 32-bit
// boundary. The root "VS_VERSION_INFO" holds the fixed record as its value
// and the children "StringFileInfo" (string tables keyed by language and code
// page in eight hexadecimal digits, holding the strings) and "VarFileInfo"
// (the binary value "Translation": pairs of 16-bit language and code page).
//
// Stand-in difference: the block is the resource of type 16, ID 1 of a
// resource data file (WinResourceFile.h, written by zrres from a `version`
// line); a file of any other kind (a shared library, a program) has none.
// Paths are this machine's own paths, as GetModuleFileNameW answers them.

using UINT = uint32_t;

inline constexpr uint16_t kWinResourceVersion = 16;
inline constexpr uint16_t kWinVersionResourceId = 1;

inline constexpr DWORD VS_FFI_SIGNATURE = 0xFEEF04BD;
inline constexpr DWORD VS_FFI_STRUCVERSION = 0x00010000;
inline constexpr DWORD VS_FFI_FILEFLAGSMASK = 0x0000003F;
inline constexpr DWORD VOS_NT_WINDOWS32 = 0x00040004;
inline constexpr DWORD VFT_DLL = 2;

// 52 bytes: thirteen DWORDs.
struct VS_FIXEDFILEINFO {
  DWORD dwSignature;
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;
  DWORD dwFileVersionLS;
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52, "VS_FIXEDFILEINFO is 52 bytes");

// The size of the file's version block; 0 with the last error set when there
// is none: ERROR_FILE_NOT_FOUND (no readable file), ERROR_RESOURCE_DATA_NOT_FOUND
// (not a resource data file), ERROR_RESOURCE_TYPE_NOT_FOUND (no version
// resource), ERROR_INVALID_DATA (the root node's length does not fit the
// resource). `handle` (may be null) is set to 0.
DWORD GetFileVersionInfoSizeW(LPCWSTR path, DWORD* handle);

// Copies the file's version block into `data`; FALSE with the last error set
// as GetFileVersionInfoSizeW sets it, or ERROR_INSUFFICIENT_BUFFER when
// `size` is below the block's size (nothing copied). `handle` is ignored.
// Stand-in difference: a short buffer is refused rather than filled with a
// cut block, so that VerQueryValueW never reads past what was copied.
BOOL GetFileVersionInfoW(LPCWSTR path, DWORD handle, DWORD size, void* data);

// Looks a value up in a block from GetFileVersionInfoW: "\" the fixed record
// (its size), "\VarFileInfo\Translation" the pairs (their size in bytes),
// "\StringFileInfo\<language><code page>\<name>" a string (its length in
// units, as stored). Keys compare without regard to ASCII case. FALSE, with
// `*buffer` and `*length` untouched, when the value is missing or the block
// is malformed on the way: every length, key and value stays inside the root
// node's length and the enclosing node's end, keys end with a zero inside
// their node, node lengths are even, text values hold a terminating zero, and
// the fixed record is 52 bytes with its signature.
BOOL VerQueryValueW(const void* block, LPCWSTR subBlock, void** buffer, UINT* length);

// Writes the English name of a language ID into `buffer` (`size` units with
// the terminator) and returns its length without the terminator; a name that
// does not fit is cut to size - 1 units and the units the whole name needs
// (with the terminator) are returned; a null buffer or size 0 only answers
// that. Unknown IDs are named "Language Neutral", as 0 is: they are not an
// error.
DWORD VerLanguageNameW(DWORD language, LPWSTR buffer, DWORD size);

inline constexpr DWORD SCS_32BIT_BINARY = 0;
inline constexpr DWORD SCS_64BIT_BINARY = 6;

// The kind of program the file at `path` is: TRUE with SCS_32BIT_BINARY or
// SCS_64BIT_BINARY for a 32- or 64-bit program. FALSE with ERROR_FILE_NOT_FOUND
// when it cannot be read, ERROR_BAD_EXE_FORMAT for a file that is not a
// program (a shared library, a resource data file, anything else).
// Stand-in difference: the programs are this machine's ELF programs.
BOOL GetBinaryTypeW(LPCWSTR path, DWORD* type);

// What zrres writes into a version block: the file and product versions
// (four 16-bit parts each, most significant first), one translation, and the
// strings of its string table in the order given.
struct WinVersionResource {
  uint16_t fileVersion[4] = {0, 0, 0, 0};
  uint16_t productVersion[4] = {0, 0, 0, 0};
  uint16_t language = 0;
  uint16_t codePage = 0;
  std::vector<std::pair<std::u16string, std::u16string>> strings;
};

// The block's bytes: the root with the fixed record (a library for 32-bit
// Windows NT, no flags, no date), the string table "<language><code page>"
// (upper-case hexadecimal), then "VarFileInfo" with the one translation.
// Empty when a node would not fit the 16-bit lengths (a block above 64 KB).
std::vector<uint8_t> WinEncodeVersionBlock(const WinVersionResource& resource);
