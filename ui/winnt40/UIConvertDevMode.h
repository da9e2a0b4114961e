// DEVMODE conversion for the spooler (DrvConvertDevMode).
#pragma once

#include "win32/WinDriverUI.h"

class GPrinterUIDriverNT40;

// The driver object's ConvertDevMode.
BOOL ConvertDevModeOf(GPrinterUIDriverNT40& driver, LPWSTR printerName, DEVMODEW* input,
                      DEVMODEW* output, LONG* needed, DWORD mode);
