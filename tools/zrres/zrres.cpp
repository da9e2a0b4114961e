// zrres: builds a resource data file from its readable source.
//
//     zrres SOURCE OUTPUT
//
// Bitmap and cursor files are named relative to the source's folder.
// Exit status 0 on success; 1 with a message naming the source and the line
// when the source is malformed or a file cannot be read or written.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "win32/WinResourceFile.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: zrres SOURCE OUTPUT\n");
    return 1;
  }
  std::ifstream input(argv[1], std::ios::binary);
  if (!input) {
    std::fprintf(stderr, "zrres: cannot read '%s'\n", argv[1]);
    return 1;
  }
  const std::string source((std::istreambuf_iterator<char>(input)),
                           std::istreambuf_iterator<char>());
  WinResourceTable table;
  std::string error;
  const std::filesystem::path folder = std::filesystem::path(argv[1]).parent_path();
  const auto readFile = [&folder](const std::string& name, std::vector<uint8_t>* bytes) {
    std::ifstream file(folder / name, std::ios::binary);
    if (!file) return false;
    bytes->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
  };
  if (!WinParseResourceSource(source, &table, &error, readFile)) {
    std::fprintf(stderr, "zrres: '%s' %s\n", argv[1], error.c_str());
    return 1;
  }
  const std::vector<uint8_t> bytes = WinWriteResourceFile(table);
  std::ofstream output(argv[2], std::ios::binary | std::ios::trunc);
  if (!output.write(reinterpret_cast<const char*>(bytes.data()),
                    static_cast<std::streamsize>(bytes.size()))) {
    std::fprintf(stderr, "zrres: cannot write '%s'\n", argv[2]);
    return 1;
  }
  return 0;
}
