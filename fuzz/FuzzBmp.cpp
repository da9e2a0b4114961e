// The host's BMP reader. Seeds: the built-in sample's grey ramps at a few
// sizes.
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "zrprint/GBmpImage.h"
#include "zrprint/GSampleDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> file(data, data + size);
  GBmpImage image;
  std::string error;
  DecodeBmp(file, &image, &error);
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  std::vector<std::string> seeds;
  for (const auto& [width, height] : {std::pair{1, 1}, std::pair{3, 2}, std::pair{64, 16}}) {
    const std::vector<uint8_t> bytes = SampleBmpBytes(width, height);
    seeds.emplace_back(bytes.begin(), bytes.end());
  }
  return seeds;
}
