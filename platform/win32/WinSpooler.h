// The spooler's printers and their printer data: named, typed values kept per
// printer for the driver; the printers' level-2 information, their drivers'
// files, and the spooler-wide list of paper forms.
//
// Stand-in difference: every non-empty name opens, installed or not; only an
// installed printer (AddPrinterW) has level-2 information, and a printer name
// of the form "\\server\queue" counts as a connection to that server. A
// printer's state lives in the registry stand-in, in the key "<name>" under
// HKEY_LOCAL_MACHINE "SYSTEM\CurrentControlSet\Control\Print\Printers",
// each backslash of the name written as a comma (so "\\server\queue" is kept
// as ",,server,queue"): the values "Name", "Printer Driver", "Port" (REG_SZ)
// and "Default DevMode" (REG_BINARY), and the printer data in its sub-key
// "PrinterDriverData"; names compare with ASCII letter case ignored.
#pragma once

#include "win32/WinTypes.h"

// The DEVMODE record is bytes laid out field by field; the spooler reads its
// size from dmSize (byte 68) and dmDriverExtra (byte 70) and keeps that many.
struct DEVMODEW;

// Only the fields the driver reads are filled; the other pointers are null and
// the numbers 0.
struct PRINTER_INFO_2W {
  LPWSTR pServerName;  // "\\server" for a connection, else null
  LPWSTR pPrinterName;
  LPWSTR pShareName;
  LPWSTR pPortName;
  LPWSTR pDriverName;
  LPWSTR pComment;
  LPWSTR pLocation;
  DEVMODEW* pDevMode;  // the printer's default DEVMODE, null when none is stored
  LPWSTR pSepFile;
  LPWSTR pPrintProcessor;
  LPWSTR pDatatype;
  LPWSTR pParameters;
  void* pSecurityDescriptor;
  DWORD Attributes;
  DWORD Priority;
  DWORD DefaultPriority;
  DWORD StartTime;
  DWORD UntilTime;
  DWORD Status;
  DWORD cJobs;
  DWORD AveragePPM;
};

struct DRIVER_INFO_2W {
  DWORD cVersion;
  LPWSTR pName;
  LPWSTR pEnvironment;
  LPWSTR pDriverPath;
  LPWSTR pDataFile;
  LPWSTR pConfigFile;
};

// Form flags: a user's form, one the system provides, one a driver added.
inline constexpr DWORD FORM_USER = 0;
inline constexpr DWORD FORM_BUILTIN = 1;
inline constexpr DWORD FORM_PRINTER = 2;

struct SIZEL {
  LONG cx;
  LONG cy;
};
struct RECTL {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};

// Sizes in thousandths of a millimetre.
struct FORM_INFO_1W {
  DWORD Flags;
  LPWSTR pName;
  SIZEL Size;
  RECTL ImageableArea;
};

// Answers that fill a caller's buffer (GetPrinterW, GetPrinterDriverW,
// GetFormW, EnumFormsW) put the records first and the strings they point to
// after them; `*needed` always receives the size the answer takes, and a
// smaller buffer gives FALSE with ERROR_INSUFFICIENT_BUFFER. Failures set the
// last error (WinLastError.h).

// Installs a printer from level-2 information (pPrinterName, pDriverName and
// pPortName must be set; pDevMode is stored when given) and answers an open
// handle for ClosePrinter; null with ERROR_PRINTER_ALREADY_EXISTS when a
// printer of that name is installed, ERROR_INVALID_LEVEL or
// ERROR_INVALID_PARAMETER otherwise. `serverName` is ignored.
HANDLE AddPrinterW(LPWSTR serverName, DWORD level, BYTE* printer);

// Stand-in only: adds a printer for this process alone, from the same
// level-2 information as AddPrinterW, and answers a handle with every right.
// It is kept in the process's memory with its printer data and default
// DEVMODE, never written under the settings root, seen by no other process
// and gone when the process ends (or DeletePrinter removes it); so programs
// that print side by side each have their own, and neither waits for nor
// changes another's. While it is there, the process's handles opened by
// its name reach it instead of an installed printer of that name, which it
// neither reads nor changes. A printer this process added before under
// that name is replaced, with its data.
HANDLE WinAddProcessPrinterW(DWORD level, BYTE* printer);

// Level 2 only. ERROR_INVALID_PRINTER_NAME for a printer that is not installed.
BOOL GetPrinterW(HANDLE printer, DWORD level, BYTE* buffer, DWORD size, DWORD* needed);

// Level 2 with command 0: replaces the driver and port names and the default
// DEVMODE by those of `printer` that are not null; the other fields are
// ignored.
BOOL SetPrinterW(HANDLE printer, DWORD level, BYTE* info, DWORD command);

// Removes the printer with its printer data and default DEVMODE; the handle
// still needs ClosePrinter. ERROR_INVALID_PRINTER_NAME for a printer that is
// not installed.
BOOL DeletePrinter(HANDLE printer);

// Registers a driver's files (level 2; pName and pDataFile required) for
// GetPrinterDriverW. Stand-in difference: one environment; `environment`
// arguments are ignored, and the files are names only, never checked.
BOOL AddPrinterDriverW(LPWSTR serverName, DWORD level, BYTE* driverInfo);

// Level 2: the files registered for the printer's driver;
// ERROR_UNKNOWN_PRINTER_DRIVER when none are.
BOOL GetPrinterDriverW(HANDLE printer, LPWSTR environment, DWORD level, BYTE* buffer, DWORD size,
                       DWORD* needed);

// Level 1: the directory that holds the printer drivers' files, as a
// terminated string; `*needed` is its size in bytes with the terminator.
// ERROR_INVALID_LEVEL, ERROR_INSUFFICIENT_BUFFER. Stand-in difference: the
// driver directory the loader uses (WinDriverDirectory), as this machine's
// path; `serverName` and `environment` are ignored.
BOOL GetPrinterDriverDirectoryW(LPWSTR serverName, LPWSTR environment, DWORD level, BYTE* buffer,
                                DWORD size, DWORD* needed);

// The spooler's forms: first the built-in ones (FORM_BUILTIN; the standard
// paper sizes in the order of their public paper codes, 1 = Letter), then the
// others in the order they were added. Form names compare with ASCII letter
// case ignored. Stand-in difference: the added forms live in the registry
// stand-in, one REG_BINARY value per form under HKEY_LOCAL_MACHINE
// "SYSTEM\CurrentControlSet\Control\Print\Forms" (7 little-endian 32-bit
// numbers: flags, cx, cy, left, top, right, bottom), and every handle sees the
// same list. Level 1 only (ERROR_INVALID_LEVEL).

// The forms into `buffer` (an array of FORM_INFO_1W, then the names); the
// count in `*returned`.
BOOL EnumFormsW(HANDLE printer, DWORD level, BYTE* buffer, DWORD size, DWORD* needed,
                DWORD* returned);
// The form of that name; ERROR_INVALID_FORM_NAME when there is none.
BOOL GetFormW(HANDLE printer, LPCWSTR formName, DWORD level, BYTE* buffer, DWORD size,
              DWORD* needed);
// Adds a form with the given flags (FORM_BUILTIN is refused with
// ERROR_INVALID_PARAMETER); ERROR_FILE_EXISTS when the name is taken,
// ERROR_INVALID_FORM_SIZE for a size that is not positive.
BOOL AddFormW(HANDLE printer, DWORD level, BYTE* form);
// Replaces size and imageable area of an added form (the flags and the name
// stay); ERROR_INVALID_PARAMETER for a built-in form, ERROR_INVALID_FORM_NAME
// for an unknown one.
BOOL SetFormW(HANDLE printer, LPCWSTR formName, DWORD level, BYTE* form);
// Deletes an added form, with the same errors as SetFormW.
BOOL DeleteFormW(HANDLE printer, LPCWSTR formName);

// Access rights a printer handle is opened with.
inline constexpr DWORD PRINTER_ACCESS_ADMINISTER = 0x4;
inline constexpr DWORD PRINTER_ACCESS_USE = 0x8;
inline constexpr DWORD PRINTER_ALL_ACCESS = 0xF000C;

struct PRINTER_DEFAULTSW {
  LPWSTR pDatatype;
  DEVMODEW* pDevMode;
  DWORD DesiredAccess;
};

// Opens the printer of that name; TRUE and a handle for ClosePrinter, or
// FALSE for a null or empty name. `defaults` (a PRINTER_DEFAULTSW, may be
// null) gives the rights asked for: none (or 0) is PRINTER_ACCESS_USE. Only
// the rights matter, never the data type or DEVMODE.
BOOL OpenPrinterW(LPCWSTR printerName, HANDLE* printer, const void* defaults);

// Stand-in only: an installed printer whose printer data is written only
// through handles with PRINTER_ACCESS_ADMINISTER (others get
// ERROR_ACCESS_DENIED), as for an ordinary user's handle. FALSE for a printer
// that is not installed.
BOOL WinRestrictPrinterData(LPCWSTR printerName, BOOL restricted);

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
