// Status codes of the class library. Device operations, filters, channels and
// the command recorder answer a 16-bit status: kSuccess, or one of the numbers
// below, which the stage that receives it turns into an error command
// carrying the number. The graphics driver maps each to the error it reports
// to the engine (GNTPrinterDevice::EngineErrorFor). The numbers travel in
// error commands and reach the driver's callers, so they never change; every
// stage that answers one names it from this table.
#pragma once

#include <cstdint>

// clang-format off
namespace Status {

//                                               value  meaning
inline constexpr int16_t kSuccess              = 0;    // the operation did what was asked
inline constexpr int16_t kFailed               = 1;    // a channel or stream refused the call: not open,
                                                       // not in the state the call needs (a job begun
                                                       // twice, ended outside a job), a bad argument, a
                                                       // write that failed; a back end without its stream
inline constexpr int16_t kSpoolFailed          = 2;    // a spooling filter could not store or read back
                                                       // the pages it holds
inline constexpr int16_t kNotEnoughMemory      = 3;    // a stage could not get the memory it needed
inline constexpr int16_t kCancelled            = 4;    // the job was cancelled
inline constexpr int16_t kShortWrite           = 5;    // the spooler took fewer bytes than it was given
                                                       // (the job counts as cancelled)
inline constexpr int16_t kInvalidParameter     = 7;    // a call carried a value the stage cannot take
inline constexpr int16_t kNoDevice             = 8;    // the device the job needs is not there
inline constexpr int16_t kOutOfMemory          = 101;  // memory ran out (the fatal error of that number)
inline constexpr int16_t kStackOverflow        = 102;  // the stack ran out
inline constexpr int16_t kNoSystemResources    = 103;  // the system refused a resource
inline constexpr int16_t kCallOutOfOrder       = 401;  // the device refused a call that its state does
                                                       // not allow (a page outside a document, ...)
inline constexpr int16_t kJobFailed            = 403;  // no document is running: none is pending, or the
                                                       // job failed and only its ending calls are taken
inline constexpr int16_t kNotSupported         = 501;  // the stage does not offer the operation
inline constexpr int16_t kNoOutputChannel      = 601;  // no output channel for the job: the port registry
                                                       // gave none, or the one it gave is not usable
inline constexpr int16_t kNoDeviceStatus       = 603;  // no status provider, or no device configuration
                                                       // to ask

}  // namespace Status
// clang-format on
