// The host's words for a driver call that failed: the reason the engine's
// last error gives (set by the driver, or by its entry-point frame from what
// it caught), the step of the job the call belonged to, and the call.
#pragma once

#include <string>

#include "ddi/DdiTypes.h"

// What engine error `code` says went wrong ("out of memory"); empty for 0,
// for the general failure (ERROR_GEN_FAILURE) and for codes without a reason
// of their own.
std::string EngineErrorReason(ULONG code);

// Whether engine error `code` is one the driver reports for a failure of its
// own: a code with a reason, or the general failure. (The spooler's
// answers the driver asks for, such as a buffer too small, are not.)
bool IsDriverFailure(ULONG code);

// ", engine error N" for the engine's last error, or nothing when it is 0.
std::string EngineErrorSuffix();

// Why a spooler or registry write of the settings under the root was
// refused, as a suffix of the message that tells the refusal, from error
// `code`: ": the disk is full", ": the lock file '...' cannot be taken
// (permission denied)" (the machine hive's lock, as the registry last found
// it on this thread), ": the settings under the root are damaged"; else
// nothing.
std::string StoreFailureSuffix(DWORD code);
// StoreFailureSuffix of the thread's last error.
std::string StoreFailureSuffix();

// The one-line message of driver call `call` failing during `step` ("sending
// page 3"), from the engine's last error: "out of memory while sending page
// 3 (DrvSendPage, engine error 14)" when the error gives a reason, else
// `failed` with the call and the error ("the driver failed to send page 3
// (DrvSendPage, engine error 31)", or "(DrvSendPage)" without an error).
std::string DriverCallFailure(const std::string& failed, const std::string& step,
                              const std::string& call);
