// The host's script reader (JSON, fields, files named relative to the
// samples folder). Seeds: the built-in sample script and the samples.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "zrprint/GPrintScript.h"
#include "zrprint/GSampleDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  GScriptDocument document;
  std::string error;
  ParseScript(text, "fuzz", ZR_SAMPLES_DIR, &document, &error);
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  std::vector<std::string> seeds{SampleScriptText()};
  for (const auto& entry : std::filesystem::directory_iterator(ZR_SAMPLES_DIR)) {
    if (entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    seeds.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  return seeds;
}
