// The resource module: the strings (and later the dialogs and bitmaps) of
// the user interface, kept in a data file that LoadLibraryW loads as a module
// without code and LoadStringW reads.
//
// Source (readable text, UTF-8), one entry a line; blank lines and lines
// starting with '#' are skipped:
//
//     string 12001 "The text, with \" \\ \n and \t escapes"
//
// Data file (little-endian): the 4 bytes "ZRRS", the 16-bit format version 1,
// 16 bits 0, a 32-bit record count, then per record a 16-bit type (6 =
// string), a 16-bit ID, a 32-bit length and that many bytes (a string's UTF-16
// units, no terminator). Records are in ascending (type, ID) order, each
// (type, ID) once.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "win32/WinTypes.h"

inline constexpr uint16_t kWinResourceString = 6;

// (type, ID) -> bytes.
using WinResourceTable = std::map<std::pair<uint16_t, uint16_t>, std::vector<uint8_t>>;

// Parses a source; false with a message naming the line when an entry is
// malformed, its ID is 0 or out of 16 bits, or an ID is given twice.
bool WinParseResourceSource(std::string_view source, WinResourceTable* table, std::string* error);
// The data file's bytes.
std::vector<uint8_t> WinWriteResourceFile(const WinResourceTable& table);
// True when the bytes start like a data file (a module without code).
bool WinIsResourceFile(const uint8_t* bytes, size_t size);
// Reads a data file; false (table empty) when it is damaged: a wrong head,
// a count or length past the end, records out of order or repeated, bytes
// left over, or a string of an odd length.
bool WinReadResourceFile(const uint8_t* bytes, size_t size, WinResourceTable* table);
