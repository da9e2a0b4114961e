// The spooler's printers and their printer data: named, typed values kept per
// printer for the driver.
//
// Stand-in difference: there is no list of installed printers, so every
// non-empty name opens. Printer data lives in the registry stand-in, in the
// key "<name>\PrinterDriverData" under HKEY_LOCAL_MACHINE
// "SYSTEM\CurrentControlSet\Control\Print\Printers", each backslash of the
// name written as a comma (so "\\server\queue" is kept as ",,server,queue");
// names compare with ASCII letter case ignored.
#pragma once

#include "WinTypes.h"

// Opens the printer of that name; TRUE and a handle for ClosePrinter, or
// FALSE for a null or empty name. `defaults` is ignored.
BOOL OpenPrinterW(LPCWSTR printerName, HANDLE* printer, const void* defaults);

// Closes a handle from OpenPrinterW; FALSE for anything else.
BOOL ClosePrinter(HANDLE printer);

// Stores the bytes as they are under `valueName` with the given registry type.
// ERROR_SUCCESS, ERROR_INVALID_HANDLE, or the registry's failure status.
DWORD SetPrinterDataW(HANDLE printer, LPCWSTR valueName, DWORD type, const BYTE* data, DWORD size);

// Reads a value: `*needed` receives its size; the bytes are copied when `size`
// holds them, else ERROR_MORE_DATA. ERROR_FILE_NOT_FOUND when there is no such
// value. `type` is optional.
DWORD GetPrinterDataW(HANDLE printer, LPCWSTR valueName, DWORD* type, BYTE* data, DWORD size,
                      DWORD* needed);
