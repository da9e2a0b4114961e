// A resource module written for a test: a resource source parsed and its
// data file written where LoadLibraryW finds it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "win32/WinResourceFile.h"

// Parses `source` (bitmap and cursor files through `readFile`) and writes the
// module's data file to `file`; false with the parser's message in `error`.
inline bool WriteResourceModule(std::string_view source, const std::filesystem::path& file,
                                std::string* error,
                                const WinResourceFileReader& readFile = nullptr) {
  WinResourceTable table;
  if (!WinParseResourceSource(source, &table, error, readFile)) return false;
  const std::vector<uint8_t> bytes = WinWriteResourceFile(table);
  std::ofstream stream(file, std::ios::binary);
  stream.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  if (!stream) *error = "cannot write " + file.string();
  return static_cast<bool>(stream);
}
