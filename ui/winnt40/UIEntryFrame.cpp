/*
 * Turns the exception being handled into a last error; outside a handler, the bare throw
 * terminates.
 */
#include "ui/winnt40/UIEntryFrame.h"

#include <new>

#include "win32/WinErrors.h"
#include "win32/WinLastError.h"

void SetLastErrorForCaughtException() noexcept {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_OUTOFMEMORY);
  } catch (...) {
    SetLastError(ERROR_GEN_FAILURE);
  }
}
