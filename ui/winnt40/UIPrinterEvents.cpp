#include "ui/winnt40/UIPrinterEvents.h"

BOOL PrinterEventOf(GPrinterUIDriverNT40&, LPWSTR, int, DWORD, LPARAM) { return FALSE; }

BOOL UpgradePrinterOf(GPrinterUIDriverNT40&, DWORD, BYTE*) { return FALSE; }

BOOL InstallFormsOf(GPrinterUIDriverNT40&) { return FALSE; }
