// The exports of zrui: the eleven driver-UI entry points the spooler, the
// device context and the common property-sheet library call, and DllMain.
//
// None of the entry points does any work itself: each names the printer it
// was called for with a GNTPrinterIdentifier, acquires the printer's
// GPrinterUIDriverNT40 from the driver server, passes every argument on to
// one operation of it and gives the object back. When no object can be had
// each answers the failure value given below; only DrvUpgradePrinter's
// argument check sets a last error then. Nothing thrown inside leaves an
// entry point: it answers its failure value and leaves the reason as the
// thread's last error (UIEntryFrame.h).
#pragma once

#include "win32/WinDriverUI.h"
#include "win32/WinLoader.h"

#define ZR_UI_ENTRY extern "C" __attribute__((visibility("default")))

// Process attach builds what the entry points rely on: the services object
// (when none is installed), the driver server, the table of device contexts
// and its lock. FALSE when the services object, the server or the table is
// missing; what was built stays. Process detach releases every driver object
// and takes down the table; the services object and the server stay. Thread
// attach and detach do nothing.
ZR_UI_ENTRY BOOL DllMain(HINSTANCE instance, DWORD reason, void* reserved);

// 0 without a driver object.
ZR_UI_ENTRY int32_t DrvDeviceCapabilities(HANDLE hPrinter, LPWSTR pDeviceName, WORD iDevCap,
                                          void* pvOutput, DEVMODEW* pDevMode);
// 0 without a driver object.
ZR_UI_ENTRY LONG DrvDocumentProperties(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName,
                                       DEVMODEW* pdmOutput, DEVMODEW* pdmInput, DWORD fMode);
// 0 without a driver object.
ZR_UI_ENTRY LONG DrvAdvancedDocumentProperties(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName,
                                               DEVMODEW* pdmOutput, DEVMODEW* pdmInput);
// 0 without a driver object.
ZR_UI_ENTRY BOOL PrinterProperties(HWND hWnd, HANDLE hPrinter);
// -1 without a DOCUMENTPROPERTYHEADER (lParamInit of the info, else lParam);
// 0 without a driver object. The object acquired at INIT is kept in the
// info's UserData and released at DESTROY.
ZR_UI_ENTRY LONG DrvDocumentPropertySheets(PROPSHEETUI_INFO* pPSUIInfo, LPARAM lParam);
// 0 without a driver object.
ZR_UI_ENTRY BOOL DrvConvertDevMode(LPWSTR pPrinterName, DEVMODEW* pdmIn, DEVMODEW* pdmOut,
                                   LONG* pcbNeeded, DWORD fMode);
// -1 without the info or its DEVICEPROPERTYHEADER; 0 without a driver object.
ZR_UI_ENTRY LONG DrvDevicePropertySheets(PROPSHEETUI_INFO* pPSUIInfo, LPARAM lParam);
// 0 without the info or a driver object.
ZR_UI_ENTRY BOOL DevQueryPrintEx(DEVQUERYPRINT_INFO* pDQPInfo);
// FALSE with ERROR_INVALID_PARAMETER when the level is not 1 or the
// DRIVER_UPGRADE_INFO_1 or one of its two names is missing (checked before
// anything else); 0 without a driver object.
ZR_UI_ENTRY BOOL DrvUpgradePrinter(DWORD Level, BYTE* pDriverUpgradeInfo);
// 0 without a driver object.
ZR_UI_ENTRY BOOL DrvPrinterEvent(LPWSTR pPrinterName, int DriverEvent, DWORD Flags, LPARAM lParam);
// DOCUMENTEVENT_FAILURE without a driver object, and for a device context
// whose CREATEDCPRE was not seen.
ZR_UI_ENTRY int DrvDocumentEvent(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, void* pvIn,
                                 ULONG cbOut, void* pvOut);
