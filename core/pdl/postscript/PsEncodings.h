// The re-encoding tables of resident fonts: the text that stores table
// `table` (0 to 5) into the procedure set's "mappings" array. 0 is Windows
// Latin 1, 1 Central European, 2 Turkish, 3 Baltic, 4 the symbol set, 5 an
// empty table that leaves a symbol font's own encoding; other numbers give
// table 0.
#pragma once

#include <cstdint>
#include <string>

std::string PsEncodingTable(int32_t table);

// The 256 glyph names of table `table` (0 to 4; others give table 0), in
// lines of eight, each line ending in CR LF, ready to go between "[" and "]".
std::string PsEncodingNames(int32_t table);
