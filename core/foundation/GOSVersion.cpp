/*
 * Identifies the running Windows and groups platform codes into families. QuerySystem tries
 * GetVersionExW with the plain record, then with a larger one, and last the packed word of
 * GetVersion; an NT result is then split into workstation or server by a registry value.
 * Everything is gathered in locals and stored in the members at the very end, which is how a
 * failed query leaves the old value intact.
 */
#include "foundation/GOSVersion.h"

#include <string_view>

#include "win32/WinErrors.h"
#include "win32/WinRegistry.h"
#include "win32/WinVersion.h"

namespace {

// A version record laid out at the front of a larger buffer, for the retry.
constexpr DWORD kLargeRecordSize = 552;

// The platform code of a platform identifier; 0 for an unknown one.
int32_t PlatformCode(DWORD platformId) {
  switch (platformId) {
    case VER_PLATFORM_WIN32s:
      return GOSVersion::kWin32s;
    case VER_PLATFORM_WIN32_WINDOWS:
      return GOSVersion::kWindows;
    case VER_PLATFORM_WIN32_NT:
      return GOSVersion::kNTWorkstation;
    default:
      return 0;
  }
}

bool EqualsIgnoringCase(std::u16string_view text, std::u16string_view expected) {
  const auto fold = [](char16_t c) {
    // Folds only A to Z, so the comparison does not depend on the user's locale.
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
  };
  if (text.size() != expected.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (fold(text[i]) != fold(expected[i])) return false;
  }
  return true;
}

// Reads "ProductType": 1 with *isWorkstation set, or 0 when it cannot be read.
int32_t ReadProductType(bool* isWorkstation) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\ProductOptions", 0,
                    KEY_READ, &key) != ERROR_SUCCESS)
    return 0;
  char16_t buffer[64] = {};
  DWORD size = sizeof(buffer);
  DWORD type = 0;
  const LSTATUS status =
      RegQueryValueExW(key, u"ProductType", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) return 0;
  // The size comes back in bytes and may include the terminator: "WinNT" stored with its null is
  // 12 bytes, 6 characters, cut to 5 below. A value too long for the buffer has already failed the
  // query.
  std::u16string_view text(buffer, size / sizeof(char16_t));
  if (const size_t end = text.find(u'\0'); end != std::u16string_view::npos)
    text = text.substr(0, end);
  *isWorkstation = EqualsIgnoringCase(text, u"WinNT");
  return 1;
}

}  // namespace

int32_t GOSVersion::GetFamily() const {
  switch (platform_) {
    case 1:
      return 1;
    case 2:
    case 3:
    case 4:
      return 2;
    case 5:
      return 3;
    case 6:
    case 7:
    case 8:
      return 4;
    case 9:
      return 5;
    default:
      return 0;
  }
}

int32_t GOSVersion::QuerySystem() {
  int32_t platform = 0;
  uint32_t version = 0;
  uint32_t build = 0;

  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof(info);
  if (GetVersionExW(&info)) {
    platform = PlatformCode(info.dwPlatformId);
    // An unknown platform ends the query here, while in the retry below it falls through to
    // GetVersion.
    if (platform == 0) return 0;
    // Major 4 and minor 10 give 0x0004000A. The build is masked because the Windows 95 family
    // repeats the version in the high word of dwBuildNumber.
    version = info.dwMajorVersion << 16 | (info.dwMinorVersion & 0xFFFF);
    build = info.dwBuildNumber & 0xFFFF;
  } else {
    alignas(OSVERSIONINFOW) unsigned char large[kLargeRecordSize] = {};
    auto* largeInfo = reinterpret_cast<OSVERSIONINFOW*>(large);
    largeInfo->dwOSVersionInfoSize = kLargeRecordSize;
    if (GetVersionExW(largeInfo) && PlatformCode(largeInfo->dwPlatformId) != 0) {
      platform = PlatformCode(largeInfo->dwPlatformId);
      version = largeInfo->dwMajorVersion << 16 | (largeInfo->dwMinorVersion & 0xFFFF);
      build = largeInfo->dwBuildNumber & 0xFFFF;
    } else {
      const DWORD packed = ::GetVersion();  // the system call, not the member
      // GetVersion packs the major number in the lowest byte and the minor in the next, so a low
      // word of 0x0A04 is version 4.10.
      const uint32_t major = packed & 0xFF;
      const uint32_t minor = (packed >> 8) & 0xFF;
      version = major << 16 | minor;
      build = 0;
      // A clear top bit means Windows NT. When it is set, major 3 is Win32s and anything else the
      // Windows 95 family.
      if ((packed & 0x80000000u) == 0) {
        platform = kNTWorkstation;
      } else {
        platform = major == 3 ? kWin32s : kWindows;
      }
    }
  }

  if (platform == kNTWorkstation) {
    bool isWorkstation = false;
    if (!ReadProductType(&isWorkstation)) return 0;
    // Any product type other than WinNT, such as ServerNT or LanmanNT, counts as a server.
    if (!isWorkstation) platform = kNTServer;
  }
  platform_ = platform;
  version_ = version;
  build_ = build;
  return 1;
}
