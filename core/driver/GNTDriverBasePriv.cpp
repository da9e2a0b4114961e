/*
 * Gives the driver's other sources one way to reach the spooler, the engine's arithmetic and the
 * driver's own module, whichever build they are in. Each wrapper picks its call at compile time
 * through ZR_KERNEL_BUILD, so callers see one signature and one result convention. The path
 * helpers form a chain in which an empty path passes through as an empty directory. No state is
 * kept between calls.
 */
#include "driver/GNTDriverBasePriv.h"

#include <memory>
#include <string>

#include "device/GAttributeIds.h"
#include "device/GAttributeValue.h"
#include "device/GMedia.h"
#include "device/GOSFactory.h"
#include "device/GRangeAttribute.h"
#include "device/GValueAttribute.h"
#include "driver/GPrinterInfo.h"
#include "win32/WinSpooler.h"
#if ZR_KERNEL_BUILD
#include "ddi/DdiPrinter.h"
#else
#include "win32/WinLastError.h"
#include "win32/WinLoader.h"
#endif

namespace GNTDriverBasePriv {

namespace {

// The full path of the services object's module, or empty.
std::u16string ModulePath() {
#if ZR_KERNEL_BUILD
  return std::u16string();
#else
  // The longest module path the driver reads.
  constexpr uint32_t kMaxPath = 260;
  GOSFactory* factory = GetOSFactory();
  if (factory == nullptr) return std::u16string();
  char16_t buffer[kMaxPath] = {};
  const DWORD length =
      GetModuleFileNameW(static_cast<HMODULE>(factory->GetModuleHandle()), buffer, kMaxPath);
  // GetModuleFileNameW returns 0 on failure and the buffer size when it cut the path, so both are
  // rejected; a truncated path would yield a wrong directory.
  if (length == 0 || length >= kMaxPath) return std::u16string();
  return std::u16string(buffer, length);
#endif
}

}  // namespace

RWWString DecimalName(int32_t id) {
  // The cast makes negative ids large positive names: -1 becomes "4294967295". The digits are
  // ASCII, so widening them one by one is exact.
  const std::string digits = std::to_string(static_cast<uint32_t>(id));
  return RWWString(std::u16string(digits.begin(), digits.end()));
}

void SettingsResolution(GObjectBase* settings, int16_t* xResolution, int16_t* yResolution,
                        int32_t* angle) {
  *xResolution = 0;
  *yResolution = 0;
  *angle = 0;
  // The outputs are zeroed before this test, so callers can read them even for null settings.
  if (settings == nullptr) return;
  if (GObjectBase* resolution = settings->FindById(AttributeId::kResolutionGroup)) {
    *xResolution =
        static_cast<int16_t>(IntegerValueIn(resolution, AttributeId::kHorizontalResolution, 0));
    *yResolution =
        static_cast<int16_t>(IntegerValueIn(resolution, AttributeId::kVerticalResolution, 0));
  }
  *angle = static_cast<int16_t>(IntegerValueIn(settings, AttributeId::kOrientation, 0));
}

BOOL SpoolerGetForm(void* printer, const RWWString& name, BYTE* buffer, DWORD size, DWORD* needed) {
#if ZR_KERNEL_BUILD
  // The engine's prototype takes a non-const string, hence the cast.
  return EngGetForm(printer, const_cast<LPWSTR>(name.data()), 1, buffer, size, needed);
#else
  return GetFormW(printer, name.data(), 1, buffer, size, needed);
#endif
}

// A buffer that is too small makes the call fail with the required byte count in `needed`, so
// callers can ask once for the size and again for the data.
BOOL SpoolerEnumForms(void* printer, BYTE* buffer, DWORD size, DWORD* needed, DWORD* returned) {
#if ZR_KERNEL_BUILD
  return EngEnumForms(printer, 1, buffer, size, needed, returned);
#else
  return EnumFormsW(printer, 1, buffer, size, needed, returned);
#endif
}

BOOL SpoolerGetPrinter(void* printer, BYTE* buffer, DWORD size, DWORD* needed) {
#if ZR_KERNEL_BUILD
  return EngGetPrinter(printer, 2, buffer, size, needed);
#else
  return GetPrinterW(printer, 2, buffer, size, needed);
#endif
}

// Read this straight after the failed call, since a later API call may overwrite the value.
DWORD SpoolerLastError() {
#if ZR_KERNEL_BUILD
  return EngGetLastError();
#else
  return GetLastError();
#endif
}

int32_t MulDiv(int32_t value, int32_t numerator, int32_t denominator) {
#if ZR_KERNEL_BUILD
  return EngMulDiv(value, numerator, denominator);
#else
  if (denominator == 0) return -1;
  // The 64-bit product holds any pair of 32-bit factors.
  const int64_t product = static_cast<int64_t>(value) * numerator;
  const int64_t half = (denominator < 0 ? -static_cast<int64_t>(denominator) : denominator) / 2;
  const bool negative = (product < 0) != (denominator < 0);
  // Rounding works on magnitudes and the sign is restored last. For -7 * 1 / 2, half is 1,
  // magnitude 7 + 1 = 8, result 4, returned as -4.
  const int64_t magnitude = (product < 0 ? -product : product) + half;
  const int64_t divisor = denominator < 0 ? -static_cast<int64_t>(denominator) : denominator;
  const int64_t result = magnitude / divisor;
  return static_cast<int32_t>(negative ? -result : result);
#endif
}

// Each axis uses its own resolution, so the two may differ: 4800 dots at 600 dpi give 203200.
void MediumSizeInMicrons(const GMedia& medium, int32_t* width, int32_t* height) {
  *width = DotsToMicrons(medium.GetSize().GetX(), medium.GetXResolution());
  *height = DotsToMicrons(medium.GetSize().GetY(), medium.GetYResolution());
}

bool PrinterHasServer(void* printer) {
  DWORD size = 0;
  const std::unique_ptr<BYTE[]> answer = ReadPrinterInfo2(printer, &size);
  // A failed read counts as having no server.
  if (answer == nullptr) return false;
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(answer.get());
  return info->pServerName != nullptr && info->pServerName[0] != u'\0';
}

RWWString ModuleDirectory() {
  const std::u16string path = ModulePath();
  const size_t slash = path.rfind(u'\\');
  if (slash == std::u16string::npos) return RWWString();
  // The backslash is kept so that BesideModule can append a file name directly.
  return RWWString(path.substr(0, slash + 1));
}

RWWString BesideModule(const RWWString& fileName) {
  return RWWString(ModuleDirectory().str() + fileName.str());
}

}  // namespace GNTDriverBasePriv
