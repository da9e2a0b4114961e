// Semaphores and waiting on them (Sleep is in WinTime.h).
//
// Stand-in difference: semaphores have no names and serve the threads of one
// process; CloseHandle closes only the handles made here.
#pragma once

#include "win32/WinTypes.h"

inline constexpr DWORD INFINITE = 0xFFFFFFFF;
inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_TIMEOUT = 258;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;

// A semaphore of `initial` counts (0 <= initial <= maximum, maximum > 0);
// null with ERROR_INVALID_PARAMETER otherwise, or when `name` is given.
// `security` is ignored.
HANDLE CreateSemaphoreW(void* security, LONG initial, LONG maximum, LPCWSTR name);
// Adds `count` (> 0) to the semaphore; FALSE with ERROR_TOO_MANY_POSTS when
// that would pass its maximum (nothing changes), ERROR_INVALID_HANDLE for an
// unknown handle. `previous` (may be null) receives the count before.
BOOL ReleaseSemaphore(HANDLE semaphore, LONG count, LONG* previous);
// Waits until the semaphore has a count and takes one: WAIT_OBJECT_0, or
// WAIT_TIMEOUT after `milliseconds` (INFINITE waits for good); WAIT_FAILED
// with ERROR_INVALID_HANDLE for an unknown handle.
DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);
// Closes a semaphore; FALSE with ERROR_INVALID_HANDLE for an unknown handle.
BOOL CloseHandle(HANDLE object);
