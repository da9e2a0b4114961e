// Whether a job with a given DEVMODE can print on the printer.
#pragma once

#include "win32/WinDriverUI.h"

class GPrinterUIDriverNT40;

// The driver object's QueryPrintEx.
BOOL QueryPrintExOf(GPrinterUIDriverNT40& driver, DEVQUERYPRINT_INFO* info);
