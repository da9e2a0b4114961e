// The engine's printer services for a driver: the job's output, the
// printer's information, printer data and forms, cancellation, the engine's
// own last-error code, and a few run-time helpers.
//
// Stand-in differences: EngWritePrinter writes into a host file that the
// host names per printer handle (DdiSetJobOutput); the printer information,
// printer data and forms are those of the spooler stand-in (WinSpooler.h),
// whose failures are copied into the engine's last-error code.
#pragma once

#include "ddi/DdiObjects.h"

// Writes `size` bytes into the job output named for `printer`; `*written`
// receives the bytes written. FALSE (engine error ERROR_INVALID_HANDLE) when
// no output is named for the handle, FALSE (ERROR_INVALID_PARAMETER) for
// null data with a nonzero size or a null `written`, FALSE
// (ERROR_GEN_FAILURE) when the host file refuses the bytes.
BOOL EngWritePrinter(HANDLE printer, PVOID data, DWORD size, DWORD* written);

// Level 2 only (GetPrinterW); a failure's error becomes the engine error.
BOOL EngGetPrinter(HANDLE printer, DWORD level, BYTE* buffer, DWORD size, DWORD* needed);
// GetPrinterDataW and SetPrinterDataW: the Win32 status.
DWORD EngGetPrinterData(HANDLE printer, LPWSTR valueName, DWORD* type, BYTE* data, DWORD size,
                        DWORD* needed);
DWORD EngSetPrinterData(HANDLE printer, LPWSTR valueName, DWORD type, BYTE* data, DWORD size);
// Forms, level 1 (GetFormW, EnumFormsW); a failure's error becomes the
// engine error.
BOOL EngGetForm(HANDLE printer, LPWSTR formName, DWORD level, BYTE* buffer, DWORD size,
                DWORD* needed);
BOOL EngEnumForms(HANDLE printer, DWORD level, BYTE* buffer, DWORD size, DWORD* needed,
                  DWORD* returned);

// The printer model file and the driver name the host set for the device;
// null when none is set or the device is unknown. The string stays valid
// until the host sets another or deletes the device.
LPWSTR EngGetPrinterDataFileName(HDEV device);
LPWSTR EngGetDriverName(HDEV device);

// TRUE when the job has been cancelled (DdiSetAbort).
BOOL EngCheckAbort(SURFOBJ* surface);

// The calling thread's engine error code, apart from the Win32 one.
void EngSetLastError(ULONG error);
ULONG EngGetLastError();

// a * b / c from the 64-bit product, rounded to the nearest integer (halves
// away from zero); -1 when c is 0 or the result does not fit in 32 bits.
LONG EngMulDiv(LONG a, LONG b, LONG c);

// The local time (time zone from the environment), or the time a test fixed.
void EngQueryLocalTime(TIME_FIELDS* time);

// Host and test controls.

// Opens (creating or truncating) the host file `path` as the job output of
// `printer`, replacing an output already named for it; FALSE when the file
// cannot be opened.
BOOL DdiSetJobOutput(HANDLE printer, const char* path);
// Closes the job output of `printer`; nothing when none is open.
void DdiCloseJobOutput(HANDLE printer);
// The bytes written to the job output of `printer` since it was opened (0
// when none is open). A write the file refuses for want of space fails
// EngWritePrinter with ERROR_DISK_FULL; any other refusal with
// ERROR_GEN_FAILURE.
uint64_t DdiJobOutputBytes(HANDLE printer);
// The engine error of the first write the job output of `printer` refused
// (ERROR_DISK_FULL, ERROR_GEN_FAILURE), 0 when none was. The driver reports
// a refused write as a cancelled job; the host reads the cause here.
ULONG DdiJobOutputFailure(HANDLE printer);

enum class DdiWriteFault {
  kNone,
  kShort,  // the next write takes only the first half of the bytes (TRUE)
  kFail,   // the next write takes nothing and fails
};
// Applies to the next EngWritePrinter call only.
void DdiSetNextWriteFault(DdiWriteFault fault);

// Sets (or, with null, clears) what the two device queries above answer.
void DdiSetPrinterDataFileName(HDEV device, const WCHAR* path);
void DdiSetDriverName(HDEV device, const WCHAR* name);

// What EngCheckAbort answers from now on.
void DdiSetAbort(BOOL aborted);

// Fixes what EngQueryLocalTime answers; null returns to the clock.
void DdiSetLocalTimeForTest(const TIME_FIELDS* time);
