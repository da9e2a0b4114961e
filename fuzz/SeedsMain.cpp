// zrfuzz-seeds-<target>: writes the target's seeds into a folder, as the
// starting corpus of a libFuzzer run.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzTarget.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder(argv[1]);
  std::filesystem::create_directories(folder);
  const std::vector<std::string> seeds = FuzzSeeds();
  for (size_t i = 0; i < seeds.size(); ++i)
    std::ofstream(folder / ("seed-" + std::to_string(i)), std::ios::binary) << seeds[i];
  std::printf("%zu seed(s) in %s\n", seeds.size(), folder.c_str());
  return 0;
}
