// Application flags and the per-user copy of the printer's DEVMODE. The
// graphics driver (ZR_KERNEL_BUILD) has neither the compatibility library nor
// the registry: its flags come from the DEVMODE (RebuildDevMode).
#include "driver/GNTDriverBase.h"

#if ZR_KERNEL_BUILD

int32_t GNTDriverBase::IsDevmodeAppflagEnabled() { return 1; }

uint32_t GNTDriverBase::FilterAppFlags(uint32_t flags) { return flags; }

void GNTDriverBase::LoadAppFlags() { SetAppFlags(0); }

uint32_t GNTDriverBase::GetDevModeSize(int32_t) {
  return (GetAppFlags() & kPublicOnlyAppFlags) == 0 ? kFullDevModeSize : kPublicDevModeSize;
}

#else

#include "driver/GNTDriverBasePriv.h"
#include "win32/WinErrors.h"
#include "win32/WinLoader.h"
#include "win32/WinRegistry.h"

namespace {

constexpr char16_t kSwitchKey[] = u"SOFTWARE\\Kestrova\\KQ ZR Drivers";
constexpr char16_t kSwitchValue[] = u"EnableDevmodeAppflag";
constexpr char16_t kUserDevModesKey[] = u"Printers\\DevModes2";
constexpr char16_t kAppFlagsLibrary[] = u"zrappfl.DLL";
constexpr char kAppFlagsEntry[] = "GetAppFlags";
// The longest library path the driver loads.
constexpr size_t kMaxPath = 260;
// dmSize and dmDriverExtra in a stored DEVMODE.
constexpr size_t kDmSizeOffset = 68;
constexpr size_t kDmDriverExtraOffset = 70;

// The switch under one root: true and its setting when it is a readable
// 4-byte REG_DWORD.
bool ReadSwitch(HKEY root, bool* enabled) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, kSwitchKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  BYTE bytes[4] = {};
  DWORD size = sizeof(bytes);
  DWORD type = REG_NONE;
  const bool read =
      RegQueryValueExW(key, kSwitchValue, nullptr, &type, bytes, &size) == ERROR_SUCCESS &&
      type == REG_DWORD && size == sizeof(bytes);
  RegCloseKey(key);
  if (read) *enabled = (bytes[0] | bytes[1] | bytes[2] | bytes[3]) != 0;
  return read;
}

}  // namespace

int32_t GNTDriverBase::IsDevmodeAppflagEnabled() {
  bool enabled = true;
  if (ReadSwitch(HKEY_CURRENT_USER, &enabled) || ReadSwitch(HKEY_LOCAL_MACHINE, &enabled))
    return enabled ? 1 : 0;
  return 1;
}

uint32_t GNTDriverBase::FilterAppFlags(uint32_t flags) {
  if ((flags & kPublicOnlyAppFlags) != 0 && IsDevmodeAppflagEnabled() == 0)
    flags &= ~kPublicOnlyAppFlags;
  return flags;
}

void GNTDriverBase::LoadAppFlags() {
  SetAppFlags(0);
  // The library sits beside the user-interface module; the loader takes it
  // by bare name from the driver directory, which is that directory.
  if (GNTDriverBasePriv::BesideModule(kAppFlagsLibrary).length() > kMaxPath) return;
  HMODULE library = LoadLibraryW(kAppFlagsLibrary);
  if (library == nullptr) return;
  if (FARPROC entry = GetProcAddress(library, kAppFlagsEntry)) {
    const auto getAppFlags = reinterpret_cast<uint32_t (*)()>(reinterpret_cast<void (*)()>(entry));
    SetAppFlags(FilterAppFlags(getAppFlags()));
  }
  FreeLibrary(library);
}

uint32_t GNTDriverBase::GetDevModeSize(int32_t trim) {
  if ((GetAppFlags() & kPublicOnlyAppFlags) == 0) return kFullDevModeSize;
  if (trim == 0) return kPublicDevModeSize;

  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kUserDevModesKey, 0, KEY_READ | KEY_WRITE, &key) !=
      ERROR_SUCCESS)
    return kPublicDevModeSize;
  BYTE record[kFullDevModeSize] = {};
  DWORD size = sizeof(record);
  DWORD type = REG_NONE;
  if (RegQueryValueExW(key, GetPrinterName().data(), nullptr, &type, record, &size) ==
          ERROR_SUCCESS &&
      type == REG_BINARY && size > kPublicDevModeSize) {
    record[kDmSizeOffset] = static_cast<BYTE>(kPublicDevModeSize & 0xFF);
    record[kDmSizeOffset + 1] = static_cast<BYTE>(kPublicDevModeSize >> 8);
    record[kDmDriverExtraOffset] = 0;
    record[kDmDriverExtraOffset + 1] = 0;
    RegSetValueExW(key, GetPrinterName().data(), 0, REG_BINARY, record, kPublicDevModeSize);
  }
  RegCloseKey(key);
  return kPublicDevModeSize;
}

#endif  // ZR_KERNEL_BUILD
