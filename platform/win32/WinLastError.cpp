/*
 * Keeps one error code per thread, set directly or from a caught exception.
 */
#include "win32/WinLastError.h"

#include <new>

#include "win32/WinCaughtError.h"
#include "win32/WinErrors.h"

namespace {

thread_local DWORD gLastError = 0;

}  // namespace

DWORD GetLastError() { return gLastError; }

void SetLastError(DWORD error) { gLastError = error; }

void SetLastErrorForCaughtException() noexcept {
  try {
    // Rethrows the exception being handled to learn its type; with none in flight, this ends the
    // program.
    throw;
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_OUTOFMEMORY);
  } catch (...) {
    SetLastError(ERROR_GEN_FAILURE);
  }
}
