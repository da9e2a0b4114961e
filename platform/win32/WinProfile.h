// The WIN.INI profile: sections of "key=value" lines.
//
// Stand-in difference: the profile is the text file win.ini under the settings
// root, read on every call; section and key names compare with ASCII letter
// case ignored; lines starting with ';' are comments.
#pragma once

#include "win32/WinTypes.h"

// The value's leading number ("0x" for hexadecimal, else decimal, an optional
// sign first); `defaultValue` when the key is missing or its value is empty, 0
// when the value does not start with a number. A negative number comes back as
// its 32-bit two's complement.
uint32_t GetProfileIntA(const char* section, const char* key, int32_t defaultValue);

// Copies the value (without enclosing quotes) or, when the key is missing,
// `defaultValue` (null: empty) into `buffer`, cut to size - 1 bytes and always
// terminated; returns the bytes copied without the terminating zero.
DWORD GetProfileStringA(const char* section, const char* key, const char* defaultValue,
                        char* buffer, DWORD size);

// Sets the key in the section (both created when missing). A null `value`
// removes the key; a null `key` removes the whole section. FALSE when the file
// cannot be written or a name holds a line break or '='/']' where it would end
// the name.
BOOL WriteProfileStringA(const char* section, const char* key, const char* value);
