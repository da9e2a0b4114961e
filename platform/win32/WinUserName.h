// The name of the user the process runs as.
#pragma once

#include "win32/WinTypes.h"

inline constexpr LONG ERROR_NONE_MAPPED = 1332;

// The login name of the process's effective user (its account entry, else
// the session's login name), in UTF-16 with a terminator. `*size` gives the
// buffer's size in characters and answers the characters written including
// the terminator; when the buffer is too small FALSE with
// ERROR_INSUFFICIENT_BUFFER and `*size` the size needed (nothing written).
// FALSE with ERROR_INVALID_PARAMETER for a null size (or a null buffer with
// a nonzero size), with ERROR_NONE_MAPPED when the system knows no name.
BOOL GetUserNameW(LPWSTR buffer, DWORD* size);
