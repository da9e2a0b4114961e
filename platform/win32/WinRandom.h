// The operating system's random source, for values that must not be guessed
// or repeated across processes (temporary file names).
// Stand-in difference: Windows offers this as RtlGenRandom; here it is the
// kernel's getrandom, or /dev/urandom where that call is missing.
#pragma once

#include <cstddef>

#include "win32/WinTypes.h"

// Fills `length` bytes of `buffer`; FALSE when the source cannot deliver them
// all (the buffer's contents are then unspecified).
BOOL WinGenRandom(void* buffer, size_t length);
