// Reading a file whole in the tests: a job the driver wrote, a log, a
// program's standard error, a font or a fixture.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// The bytes of the file at `path` as they are, in a string (the default) or
// any container of bytes built from a range of chars, such as
// std::vector<uint8_t>; empty when the file cannot be read.
template <typename Bytes = std::string>
Bytes ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream stream(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}
