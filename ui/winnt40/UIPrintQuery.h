// Whether a job with a given DEVMODE can print on the printer.
#pragma once

#include <cstdint>

#include "win32/WinDriverUI.h"

class GPrinterUIDriverNT40;

// The driver object's QueryPrintEx. A refused record gets the explanation
// the refused fields choose: at most cchErrorStr - 1 characters of it and a
// terminating zero (nothing at all into a buffer of 0 characters), and
// cchNeeded the characters the whole text needs.
BOOL QueryPrintExOf(GPrinterUIDriverNT40& driver, DEVQUERYPRINT_INFO* info);

// The resource string that explains a refusal, by the dmFields bits of the
// refused fields: 12003 paper, 12004 paper source, 12002 resolution, 12005
// two-sided printing, 12006 collation, 12001 anything else.
uint32_t QueryPrintMessageId(uint32_t badFields);
