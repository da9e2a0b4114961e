/*
 * Converts a printer's DEVMODE in one call: it takes the printer's settings as a base, or the
 * driver's defaults when those cannot be loaded, merges the caller's input over them and copies
 * the result to the output. Mode and buffer size are checked before the printer is opened. The
 * opened handle is lent to the driver during the work, and the previous one is put back at the
 * end.
 */
#include "ui/winnt40/UIConvertDevMode.h"

#include <memory>

#include "device/GAttributeBase.h"
#include "driver/GNTDriverBase.h"
#include "driver/GPrinterDevMode.h"
#include "ui/winnt40/GPrinterUIDriverNT40.h"
#include "win32/WinErrors.h"
#include "win32/WinLastError.h"
#include "win32/WinSpooler.h"

namespace {

constexpr DWORD kConvert = 1;        // CDM_CONVERT: both records the driver's own
constexpr DWORD kConvert351 = 2;     // CDM_CONVERT351
constexpr DWORD kDriverDefault = 4;  // CDM_DRIVER_DEFAULT

BOOL Fail(LONG error) {
  SetLastError(static_cast<DWORD>(error));
  return FALSE;
}

}  // namespace

BOOL ConvertDevModeOf(GPrinterUIDriverNT40& driver, LPWSTR printerName, DEVMODEW* input,
                      DEVMODEW* output, LONG* needed, DWORD mode) {
  driver.ReplaceDevMode(std::make_unique<GPrinterDevMode>(&driver));
  switch (mode) {
    case kConvert:
      if (GPrinterDevMode::IsOwnDevMode(input) == 0 || GPrinterDevMode::IsOwnDevMode(output) == 0)
        return Fail(ERROR_INVALID_PARAMETER);
      break;
    case kConvert351:
      break;
    case kDriverDefault:
      // Without input the merge is skipped, so the output holds the base settings alone.
      input = nullptr;
      break;
    default:
      return FALSE;
  }
  const auto size = static_cast<LONG>(GNTDriverBase::kFullDevModeSize);
  if (needed == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  // A caller passing 0 gets the full size back in `needed` and can call again with a buffer that
  // large.
  if (*needed < size) {
    *needed = size;
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  HANDLE printer = nullptr;
  if (printerName == nullptr || !OpenPrinterW(printerName, &printer, nullptr)) return FALSE;
  void* previous = driver.GetOwnPrinterHandle();
  driver.SetOwnPrinterHandle(printer);

  BOOL result = TRUE;
  LONG error = ERROR_SUCCESS;
  GPrinterDevMode* devMode = driver.GetDevMode();
  if (devMode->LoadFromPrinter(printer) == 0) {
    // Not the driver's own or not current: the defaults stand in for it.
    GAttributeBase* defaults = driver.BuildDefaultSettings();
    if (defaults == nullptr || driver.ApplySettings(defaults, 0) == 0) result = FALSE;
    delete defaults;
  }
  if (result && input != nullptr && devMode->MergeFrom(input) == 0) {
    result = FALSE;
    error = ERROR_INVALID_PARAMETER;
  }
  if (result && output != nullptr) {
    if (devMode->CopyTo(output) == 0)
      result = FALSE;
    else
      *needed = size;
  }
  ClosePrinter(printer);
  driver.SetOwnPrinterHandle(previous);
  // Set after ClosePrinter, which could overwrite the last error. Only a failed merge gives
  // `error` a value.
  if (!result && error != ERROR_SUCCESS) SetLastError(static_cast<DWORD>(error));
  return result;
}
