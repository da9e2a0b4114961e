// The running system's version.
//
// Stand-in difference: the reported system is Windows NT 5.0 build 2195 unless
// the registry stand-in says otherwise: DWORD values under HKEY_LOCAL_MACHINE
// "SOFTWARE\ZrStandIn\Version" override it: "PlatformId", "MajorVersion",
// "MinorVersion", "BuildNumber", and "VersionExFails" (nonzero: GetVersionExW
// fails, as on a system without it).
#pragma once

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
