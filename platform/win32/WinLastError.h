// The calling thread's last-error code, which the spooler functions set when
// they answer FALSE or null.
#pragma once

#include "win32/WinTypes.h"

DWORD GetLastError();
void SetLastError(DWORD error);
