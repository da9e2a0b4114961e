// Reading a whole file into memory, for the font readers of user mode.
// Stand-in difference: Windows maps font files with CreateFileMapping; here
// the bytes are read into a vector with POSIX calls.
#pragma once

#include <cstddef>
#include <vector>

#include "win32/WinTypes.h"

// Reads the file at `path` (this machine's own path, UTF-8) into `*bytes`.
// FALSE (and `*bytes` empty) when the file cannot be opened or read, is not a
// regular file, or holds more than `maxBytes` bytes.
BOOL WinReadFileBytes(const char* path, size_t maxBytes, std::vector<BYTE>* bytes);
