/*
 * Turns each call from the spooler, a device context or the property-sheet library into one
 * operation on a driver object borrowed from the driver server. Most exports go through
 * WithDriverObject, which acquires and releases within the call. Property sheets with an info go
 * through RunSheet, which acquires at INIT and releases at DESTROY; in between, the info's
 * UserData carries the object and the object carries its server handle. Document events go to
 * RunDocumentEvent, whose table keeps the object between calls. Where the printer is named inside
 * a caller's structure, that structure is checked before it is read.
 */
#include "ui/winnt40/UIEntryPoints.h"

#include "device/GDriverServer.h"
#include "driver/GNTPrinterIdentifier.h"
#include "ui/winnt40/GPrinterUIDriverNT40.h"
#include "ui/winnt40/UIDocumentEvents.h"
#include "ui/winnt40/UIEntryFrame.h"
#include "ui/winnt40/UIModule.h"
#include "win32/WinErrors.h"
#include "win32/WinLastError.h"

namespace {

// The common shape of an entry point: acquire the printer's driver object
// for one call, pass it to `call` and release it. `failure` when there is no
// server or object.
template <typename Result, typename Call>
Result WithDriverObject(HANDLE printer, const char16_t* printerName, Result failure,
                        Call call) noexcept {
  return RunUIEntryPoint<Result>(failure, [&]() -> Result {
    GDriverServer* server = GetUIModuleDriverServer();
    if (server == nullptr) return failure;
    // The printer may be known by handle or by name alone: PrinterProperties gives no name and
    // DrvConvertDevMode a null handle. A null name becomes an empty string.
    auto* identifier = new GNTPrinterIdentifier(
        printer, printerName != nullptr ? RWWString(printerName) : RWWString());
    uint32_t handle = 0;
    GPrinterUIDriverNT40* driver =
        GPrinterUIDriverNT40::FromContext(server->AcquireDriverObject(identifier, &handle));
    // Set up ahead of the null check, so a nonzero handle whose context FromContext turns into
    // null is still given back. Handle 0 means there is nothing to release.
    GOnExit release([&] {
      if (handle != 0) server->ReleaseDriverObject(handle);
    });
    if (driver == nullptr) return failure;
    return call(*driver);
  });
}

}  // namespace

ZR_UI_ENTRY int32_t DrvDeviceCapabilities(HANDLE hPrinter, LPWSTR pDeviceName, WORD iDevCap,
                                          void* pvOutput, DEVMODEW* pDevMode) {
  return WithDriverObject<int32_t>(hPrinter, pDeviceName, 0, [&](GPrinterUIDriverNT40& driver) {
    return driver.DeviceCapabilities(hPrinter, pDeviceName, iDevCap, pvOutput, pDevMode);
  });
}

ZR_UI_ENTRY LONG DrvDocumentProperties(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName,
                                       DEVMODEW* pdmOutput, DEVMODEW* pdmInput, DWORD fMode) {
  return WithDriverObject<LONG>(hPrinter, pDeviceName, 0, [&](GPrinterUIDriverNT40& driver) {
    return driver.DocumentProperties(hWnd, hPrinter, pDeviceName, pdmOutput, pdmInput, fMode);
  });
}

ZR_UI_ENTRY LONG DrvAdvancedDocumentProperties(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName,
                                               DEVMODEW* pdmOutput, DEVMODEW* pdmInput) {
  return WithDriverObject<LONG>(hPrinter, pDeviceName, 0, [&](GPrinterUIDriverNT40& driver) {
    return driver.AdvancedDocumentProperties(hWnd, hPrinter, pDeviceName, pdmOutput, pdmInput);
  });
}

ZR_UI_ENTRY BOOL PrinterProperties(HWND hWnd, HANDLE hPrinter) {
  return WithDriverObject<BOOL>(hPrinter, nullptr, 0, [&](GPrinterUIDriverNT40& driver) {
    return driver.PrinterProperties(hWnd, hPrinter);
  });
}

namespace {

// The two property-sheet entry points: the object acquired at INIT serves
// the sheet until DESTROY. `printer` is the header's printer handle.
template <typename Operation>
LONG RunSheet(PROPSHEETUI_INFO* info, HANDLE printer, Operation operation) {
  return RunUIEntryPoint<LONG>(0, [&]() -> LONG {
    GDriverServer* server = GetUIModuleDriverServer();
    if (server == nullptr) return 0;
    GPrinterUIDriverNT40* driver = nullptr;
    if (info->Reason == PROPSHEETUI_REASON_INIT) {
      uint32_t handle = 0;
      driver = GPrinterUIDriverNT40::FromContext(
          server->AcquireDriverObject(new GNTPrinterIdentifier(printer, RWWString()), &handle));
      if (driver == nullptr) {
        // The release guard below does not exist yet, so this early return has to give the handle
        // back itself.
        if (handle != 0) server->ReleaseDriverObject(handle);
        return 0;
      }
      // Later calls bring only UserData, so the object itself must remember the handle that
      // DESTROY will release.
      driver->SetServerHandle(handle);
      info->UserData = reinterpret_cast<ULONG_PTR>(driver);
    } else {
      driver = reinterpret_cast<GPrinterUIDriverNT40*>(info->UserData);
      // Zero UserData means no object was stored, so there is nothing to run or, at DESTROY, to
      // release.
      if (driver == nullptr) return 0;
    }
    // The sheet is gone after DESTROY whatever its operation answers.
    GOnExit release([&] {
      // After INIT and the reasons between, the object stays acquired for the next call; at
      // DESTROY the release follows the operation, which can therefore still use the object.
      if (info->Reason == PROPSHEETUI_REASON_DESTROY)
        server->ReleaseDriverObject(driver->GetServerHandle());
    });
    return operation(*driver);
  });
}

}  // namespace

ZR_UI_ENTRY LONG DrvDocumentPropertySheets(PROPSHEETUI_INFO* pPSUIInfo, LPARAM lParam) {
  // With an info the header comes from lParamInit and lParam is only passed on; without one lParam
  // is the header itself.
  const LPARAM headerValue = pPSUIInfo != nullptr ? pPSUIInfo->lParamInit : lParam;
  auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(headerValue);
  if (header == nullptr) return -1;
  // Without an info there is no UserData to hold an object between calls, so it is acquired for
  // this call alone.
  if (pPSUIInfo == nullptr) {
    return WithDriverObject<LONG>(header->hPrinter, nullptr, 0, [&](GPrinterUIDriverNT40& driver) {
      return driver.DocumentPropertySheets(nullptr, lParam);
    });
  }
  return RunSheet(pPSUIInfo, header->hPrinter, [&](GPrinterUIDriverNT40& driver) {
    return driver.DocumentPropertySheets(pPSUIInfo, lParam);
  });
}

ZR_UI_ENTRY BOOL DrvConvertDevMode(LPWSTR pPrinterName, DEVMODEW* pdmIn, DEVMODEW* pdmOut,
                                   LONG* pcbNeeded, DWORD fMode) {
  return WithDriverObject<BOOL>(nullptr, pPrinterName, 0, [&](GPrinterUIDriverNT40& driver) {
    return driver.ConvertDevMode(pPrinterName, pdmIn, pdmOut, pcbNeeded, fMode);
  });
}

ZR_UI_ENTRY LONG DrvDevicePropertySheets(PROPSHEETUI_INFO* pPSUIInfo, LPARAM lParam) {
  if (pPSUIInfo == nullptr) return -1;
  auto* header = reinterpret_cast<DEVICEPROPERTYHEADER*>(pPSUIInfo->lParamInit);
  if (header == nullptr) return -1;
  return RunSheet(pPSUIInfo, header->hPrinter, [&](GPrinterUIDriverNT40& driver) {
    return driver.DevicePropertySheets(pPSUIInfo, lParam);
  });
}

ZR_UI_ENTRY BOOL DevQueryPrintEx(DEVQUERYPRINT_INFO* pDQPInfo) {
  if (pDQPInfo == nullptr) return 0;
  return WithDriverObject<BOOL>(pDQPInfo->hPrinter, nullptr, 0, [&](GPrinterUIDriverNT40& driver) {
    return driver.QueryPrintEx(pDQPInfo);
  });
}

ZR_UI_ENTRY BOOL DrvUpgradePrinter(DWORD Level, BYTE* pDriverUpgradeInfo) {
  const auto* info = reinterpret_cast<const DRIVER_UPGRADE_INFO_1*>(pDriverUpgradeInfo);
  // The level is tested first because only level 1 makes the bytes a DRIVER_UPGRADE_INFO_1; with
  // level 2 the name fields are not read.
  if (Level != 1 || info == nullptr || info->pPrinterName == nullptr ||
      info->pOldDriverDirectory == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return WithDriverObject<BOOL>(nullptr, info->pPrinterName, 0, [&](GPrinterUIDriverNT40& driver) {
    return driver.UpgradePrinter(Level, pDriverUpgradeInfo);
  });
}

ZR_UI_ENTRY BOOL DrvPrinterEvent(LPWSTR pPrinterName, int DriverEvent, DWORD Flags, LPARAM lParam) {
  return WithDriverObject<BOOL>(nullptr, pPrinterName, 0, [&](GPrinterUIDriverNT40& driver) {
    return driver.PrinterEvent(pPrinterName, DriverEvent, Flags, lParam);
  });
}

ZR_UI_ENTRY int DrvDocumentEvent(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, void* pvIn,
                                 ULONG cbOut, void* pvOut) {
  // The object may have to outlive this call, so RunDocumentEvent does its own acquiring. A throw
  // answers DOCUMENTEVENT_FAILURE rather than 0, because 0 means an unsupported event.
  return RunUIEntryPoint<int>(DOCUMENTEVENT_FAILURE, [&] {
    return RunDocumentEvent(hPrinter, hdc, iEsc, cbIn, pvIn, cbOut, pvOut);
  });
}
