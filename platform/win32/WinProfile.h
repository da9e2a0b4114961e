// The WIN.INI profile: sections of "key=value" lines.
//
// Stand-in difference: the profile is the text file win.ini under the settings
// root, read on every call; section and key names compare with ASCII letter
// case ignored; lines starting with ';' are comments. The file is read only
// as a settings file (WinOpenSettingsFile: a regular file of at most
// kWinProfileFileLimit bytes, never a link or a FIFO, in a root the check
// accepts); one that is refused reads as an empty profile, is never written
// over, and is named by WinProfileReadable.
#pragma once

#include <string>

#include "win32/WinTypes.h"

// Whether the profile can be read (or is not there): false with `*failure`
// naming the file or the root and why it is refused, for a program that
// checks its settings before it starts its work.
bool WinProfileReadable(std::string* failure);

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
// the name, or the profile (or the root) is refused.
BOOL WriteProfileStringA(const char* section, const char* key, const char* value);
