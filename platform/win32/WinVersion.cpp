#include "win32/WinVersion.h"

#include <algorithm>
#include <iterator>

#include "win32/WinErrors.h"
#include "win32/WinRegistry.h"

namespace {

struct GReportedVersion {
  DWORD platformId = VER_PLATFORM_WIN32_NT;
  DWORD major = 5;
  DWORD minor = 0;
  DWORD build = 2195;
  DWORD versionExFails = 0;
};

void ReadOverride(HKEY key, LPCWSTR name, DWORD* value) {
  DWORD type = 0;
  DWORD stored = 0;
  DWORD size = sizeof(stored);
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&stored), &size) ==
          ERROR_SUCCESS &&
      type == REG_DWORD && size == sizeof(stored))
    *value = stored;
}

GReportedVersion ReportedVersion() {
  GReportedVersion version;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\ZrStandIn\\Version", 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return version;
  ReadOverride(key, u"PlatformId", &version.platformId);
  ReadOverride(key, u"MajorVersion", &version.major);
  ReadOverride(key, u"MinorVersion", &version.minor);
  ReadOverride(key, u"BuildNumber", &version.build);
  ReadOverride(key, u"VersionExFails", &version.versionExFails);
  RegCloseKey(key);
  return version;
}

}  // namespace

BOOL GetVersionExW(OSVERSIONINFOW* info) {
  if (info == nullptr || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOW)) return FALSE;
  const GReportedVersion version = ReportedVersion();
  if (version.versionExFails != 0) return FALSE;
  info->dwMajorVersion = version.major;
  info->dwMinorVersion = version.minor;
  info->dwBuildNumber = version.build;
  info->dwPlatformId = version.platformId;
  std::fill(std::begin(info->szCSDVersion), std::end(info->szCSDVersion), u'\0');
  return TRUE;
}

DWORD GetVersion() {
  const GReportedVersion version = ReportedVersion();
  const DWORD low = (version.major & 0xFF) | ((version.minor & 0xFF) << 8);
  if (version.platformId == VER_PLATFORM_WIN32_NT) return low | ((version.build & 0x7FFF) << 16);
  return low | 0x80000000u;
}
