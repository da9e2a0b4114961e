// Conversions between Windows code pages and UTF-16, for the user-mode
// Unicode converter of the fonts.
//
// Both functions convert exactly the units or bytes given (no terminator is
// looked for; a count of 0 or less, or an output too small, answers 0) and
// answer the number of output elements written, 0 on failure.
// Stand-in differences: the conversions are glibc's iconv tables named
// "CP<code page>", which can differ from Windows in a few code points; code
// page 0 (the system's ANSI page) is always 1252 here; flags are ignored;
// a byte sequence that is not a whole, defined character is a failure
// (Windows would put in a substitute), and no best-fit mapping is done when
// converting to a code page: a unit the page lacks becomes the default
// character.
#pragma once

#include "win32/WinTypes.h"

inline constexpr uint32_t CP_ACP = 0;
inline constexpr uint32_t kWinAnsiCodePage = 1252;

int32_t MultiByteToWideChar(uint32_t codePage, DWORD flags, const char* bytes, int32_t byteCount,
                            WCHAR* wide, int32_t wideCount);

// A unit the page lacks becomes `defaultChar` (a single byte; "?" when
// null) and sets `*usedDefaultChar` (when given) to TRUE; FALSE otherwise.
int32_t WideCharToMultiByte(uint32_t codePage, DWORD flags, const WCHAR* wide, int32_t wideCount,
                            char* bytes, int32_t byteCount, const char* defaultChar,
                            BOOL* usedDefaultChar);
