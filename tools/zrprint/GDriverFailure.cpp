/*
 * Words failure codes for the host's messages. EngineErrorReason is the table behind both
 * IsDriverFailure and DriverCallFailure, while StoreFailureSuffix covers refused writes of the
 * settings. An empty string means that a code has no words here.
 */
#include "zrprint/GDriverFailure.h"

#include "ddi/DdiObjects.h"
#include "ddi/DdiPrinter.h"
#include "win32/WinErrors.h"
#include "win32/WinLastError.h"
#include "win32/WinRegistry.h"
#include "zrprint/GMessageText.h"

std::string EngineErrorReason(ULONG code) {
  // The engine errors the driver reports for its own failures.
  switch (static_cast<LONG>(code)) {
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return "out of memory";
    case ERROR_DISK_FULL:
      return "disk full";
    case ERROR_CANCELLED:
      return "job cancelled";
    case ERROR_INVALID_PARAMETER:
      return "invalid parameter";
    case ERROR_DEV_NOT_EXIST:
      return "printer no longer there";
    case ERROR_STACK_OVERFLOW:
      return "stack overflow";
    case ERROR_NO_SYSTEM_RESOURCES:
      return "out of system resources";
    case ERROR_INVALID_PRINTER_STATE:
      return "printer in a failed state";
    // The empty string is a signal: a case added above also makes its code a driver failure and
    // changes the wording of DriverCallFailure.
    default:
      return std::string();
  }
}

bool IsDriverFailure(ULONG code) {
  // The general failure has no reason text, so it is tested by itself.
  return code == static_cast<ULONG>(ERROR_GEN_FAILURE) || !EngineErrorReason(code).empty();
}

std::string StoreFailureSuffix(DWORD code) {
  switch (static_cast<LONG>(code)) {
    case ERROR_DISK_FULL:
      return ": the disk is full";
    case ERROR_LOCK_FAILED:
    case ERROR_LOCK_VIOLATION: {
      // The registry's own text goes in when there is one, else a fixed phrase.
      const std::string why = WinHiveLockFailure(HKEY_LOCAL_MACHINE);
      return ": " +
             (why.empty() ? std::string("the settings' lock cannot be taken") : Escaped(why));
    }
    case ERROR_BADDB:
      return ": the settings under the root are damaged";
    case ERROR_CANTWRITE:
      return ": the settings under the root cannot be written";
    case ERROR_CANTREAD: {
      const std::string why = WinHiveReadFailure(HKEY_LOCAL_MACHINE);
      return ": " + (why.empty() ? std::string("the settings cannot be read") : Escaped(why));
    }
    default:
      return std::string();
  }
}

std::string StoreFailureSuffix() { return StoreFailureSuffix(GetLastError()); }

std::string EngineErrorSuffix() {
  const ULONG code = EngGetLastError();
  return code == 0 ? std::string() : ", engine error " + std::to_string(code);
}

std::string DriverCallFailure(const std::string& failed, const std::string& step,
                              const std::string& call) {
  // The last error is read here and again in EngineErrorSuffix, so nothing in between may set it,
  // or reason and number would disagree.
  const std::string reason = EngineErrorReason(EngGetLastError());
  const std::string detail = " (" + call + EngineErrorSuffix() + ")";
  return reason.empty() ? failed + detail : reason + " while " + step + detail;
}
