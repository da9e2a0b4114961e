// Printer events, the driver's forms and the upgrade of a printer's settings.
#pragma once

#include "win32/WinDriverUI.h"

class GPrinterUIDriverNT40;

// The driver object's PrinterEvent.
BOOL PrinterEventOf(GPrinterUIDriverNT40& driver, LPWSTR printerName, int event, DWORD flags,
                    LPARAM lParam);
// The driver object's UpgradePrinter; `info` is a DRIVER_UPGRADE_INFO_1 the
// entry point has checked.
BOOL UpgradePrinterOf(GPrinterUIDriverNT40& driver, DWORD level, BYTE* info);
// Adds the driver's forms to the spooler's form list.
BOOL InstallFormsOf(GPrinterUIDriverNT40& driver);
