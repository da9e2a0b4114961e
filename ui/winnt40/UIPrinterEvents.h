// Printer events, the driver's forms and the upgrade of a printer's settings.
#pragma once

#include "win32/WinDriverUI.h"

class GPrinterUIDriverNT40;

// The driver object's PrinterEvent: each event the spooler sends goes to its
// handler (OnAddConnection, OnDeleteConnection, OnInitialize,
// OnDeletePrinter, OnCacheRefresh, OnCacheDelete; any other event to
// OnOtherPrinterEvent, which fails it).
BOOL PrinterEventOf(GPrinterUIDriverNT40& driver, LPWSTR printerName, int event, DWORD flags,
                    LPARAM lParam);
// The driver object's UpgradePrinter; `info` is a DRIVER_UPGRADE_INFO_1 the
// entry point has checked.
BOOL UpgradePrinterOf(GPrinterUIDriverNT40& driver, DWORD level, BYTE* info);
// Adds the driver's forms to the spooler's form list.
BOOL InstallForms(GPrinterUIDriverNT40& driver);

// When the device configuration names a font path (attribute 445), stores it
// as the first font DIMM's path, switching the mass-storage fonts on first
// when the configuration says so (attribute 317).
void StoreConfiguredFontPath(GPrinterUIDriverNT40& driver);

// For a point-and-print client of a print server (`printerName` of the form
// "\\server\queue"): copies each font source's description file from the
// server's driver share into the driver directory. Only a source whose
// stored path is a bare file name (not "." or "..") is copied: any other path
// is not the server's to give. Errors are ignored.
void CopyServerFiles(GPrinterUIDriverNT40& driver, LPCWSTR printerName);
