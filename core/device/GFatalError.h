// ReportFatalError: the one place where the library gives up.
//
// Kinds: kFatalAbort ends the process at once (abort); kFatalShutdown first
// runs the driver-server shutdown (cached objects freed, later releases
// deleted at once), then ends the process with exit status kFatalExitStatus
// and without running static destructors, since the failure may have left
// locks or tables broken; any other kind only reports and returns.
//
// The report is one line on standard error: the text, the error ID, then the
// source file and line of the call site (and the message when not empty). For
// kFatalShutdown the text is "There has been a critical error and the printer
// driver cannot continue.  Save your work, and exit the current application.
// (Error id = N)", for every other kind "Error id = N  (No error string table,
// yet...)"; N is the error ID reduced to 16 bits.
//
// A fatal report that arrives while a shutdown is running (the shutdown itself
// failed) ends the process at once without a second shutdown.
#pragma once

#include <cstdint>

#include "rw/RWCString.h"

inline constexpr int32_t kFatalAbort = 1;
inline constexpr int32_t kFatalShutdown = 2;
inline constexpr int kFatalExitStatus = 3;

// Error IDs and the kinds they are raised with.
inline constexpr int32_t kErrorOutOfMemory = 101;         // kFatalShutdown
inline constexpr int32_t kErrorLockAcquire = 301;         // kFatalShutdown
inline constexpr int32_t kErrorLockRelease = 302;         // kFatalShutdown
inline constexpr int32_t kErrorUnregisteredHandle = 501;  // kFatalAbort

// Does not return for kFatalAbort and kFatalShutdown.
void ReportFatalError(int32_t kind, int32_t errorId, RWCString message, int32_t line,
                      RWCString sourceFile);

// What a kFatalShutdown report runs before the process ends: the driver
// server's shutdown, registered by whoever creates the server (null: none, as
// before any server exists). Returns the previous one.
using GFatalShutdown = void (*)();
GFatalShutdown SetFatalErrorShutdown(GFatalShutdown shutdown);
