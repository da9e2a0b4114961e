// Conversions between the library's narrow and wide strings.
//
// Narrow strings hold text in the system code page, which is UTF-8 on this
// platform; wide strings hold UTF-16 units. Malformed input is not an error:
// each broken sequence becomes U+FFFD. Every function returns 1; the result
// argument is replaced, never appended to.
#pragma once

#include "rw/RWCString.h"
#include "rw/RWWString.h"

int NarrowToWide(const RWCString& narrow, RWWString& wide);
// A null pointer gives an empty wide string.
int NarrowToWide(const char* const& narrow, RWWString& wide);
// ASCII text is narrowed unit by unit; any other text is converted to the
// system code page.
int WideToNarrow(const RWWString& wide, RWCString& narrow);
int WideToWide(const RWWString& source, RWWString& result);

// The same conversions answering the result.
RWWString WideOf(const RWCString& narrow);
RWCString NarrowOf(const RWWString& wide);
