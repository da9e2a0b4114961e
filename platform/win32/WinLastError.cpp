#include "win32/WinLastError.h"

namespace {

thread_local DWORD gLastError = 0;

}  // namespace

DWORD GetLastError() { return gLastError; }

void SetLastError(DWORD error) { gLastError = error; }
