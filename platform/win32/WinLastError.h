// The calling thread's last-error code, which the spooler functions set when
// they answer FALSE or null.
#pragma once

#include "WinTypes.h"

DWORD GetLastError();
void SetLastError(DWORD error);
