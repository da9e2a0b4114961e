// Model files: the driver server's load of a printer model (the root
// composite, its four parts and their classes checked, the device tree handed
// to the driver object), then a DEVMODE made with the model's defaults.
// Seeds: the models of the tree, built from their sources.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "FuzzDriverFixture.h"
#include "FuzzFolder.h"
#include "FuzzTarget.h"
#include "device/GDriverServer.h"
#include "zrmodel/GModelBuilder.h"

namespace {

std::string ModelPath() {
  std::string name;
  for (const char16_t* c = devmode_test::DevModeTestDriver::kModel; *c != 0; ++c)
    name.push_back(static_cast<char>(*c));
  return FuzzFolder() + "/" + name + ".zrm";
}

GDriverServer& Server() {
  static GDriverServer* server = [] {
    setenv("ZR_MODEL_DIR", FuzzFolder().c_str(), 1);
    return new GDriverServer;
  }();
  return *server;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzDriverFixture& fixture = DriverFixture();
  GDriverServer& server = Server();
  {
    std::ofstream out(ModelPath(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  if (server.LoadPrinterModel(&fixture.driver) != 0) {
    GPrinterDevMode record(&fixture.driver);
    record.SetDefaults();
    delete record.RestoreSettings();
  }
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  std::vector<std::string> seeds;
  for (const auto& entry : std::filesystem::directory_iterator(ZR_MODELS_DIR)) {
    if (entry.path().extension() != ".json") continue;
    const std::string path = FuzzFolder() + "/seed.zrm";
    try {
      GModelSource source(entry.path().string());
      const GModelBuild build = BuildModel(source);
      WriteModelFile(*build.root, path);
    } catch (const std::exception&) {
      continue;
    }
    std::ifstream in(path, std::ios::binary);
    seeds.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
  }
  return seeds;
}
