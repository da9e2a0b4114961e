// Font description files (.kqd) as the UI extension's writer edits them: the
// input becomes the description file of a font-DIMM source in a private
// folder, which the writer reads (header strings, records), edits and writes
// back, and which the font store then reads into a font list. A file that
// passes the soundness check must read whole, and what the writer saves must
// pass it. Seeds: files the writer itself makes with none, one and several
// records.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "FuzzFolder.h"
#include "FuzzTarget.h"
#include "assembly/GOSFactoryUser.h"
#include "device/GDeviceFontList.h"
#include "device/GMassStorageFonts.h"
#include "foundation/GStringConversion.h"
#include "uiext/fonts/GFontDescriptionWriter.h"

namespace {

constexpr int32_t kSource = 6;

RWWString Wide(const std::string& text) {
  RWWString wide;
  NarrowToWide(RWCString(text.c_str()), wide);
  return wide;
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Services whose printer data lives in memory and whose driver directory is
// the private folder.
class GKqdServices : public GOSFactoryUser {
 public:
  RWWString GetDriverFilePath() override { return Wide(FuzzFolder()); }
  int32_t SetPrinterDataDword(GDriverContextBase*, const RWWString& name, uint32_t value) override {
    dwords[name.str()] = value;
    return 1;
  }
  uint32_t GetPrinterDataDword(GDriverContextBase*, const RWWString& name,
                               uint32_t defaultValue) override {
    const auto found = dwords.find(name.str());
    return found != dwords.end() ? found->second : defaultValue;
  }
  int32_t SetPrinterDataString(GDriverContextBase*, const RWWString& name,
                               const RWWString& value) override {
    strings[name.str()] = value;
    return 1;
  }
  RWWString GetPrinterDataString(GDriverContextBase*, const RWWString& name,
                                 const RWWString& defaultValue) override {
    const auto found = strings.find(name.str());
    return found != strings.end() ? found->second : defaultValue;
  }

  std::map<std::u16string, uint32_t> dwords;
  std::map<std::u16string, RWWString> strings;
};

GKqdServices& Services() {
  static GKqdServices* services = [] {
    auto* made = new GKqdServices;
    SetOSFactory(made);
    return made;
  }();
  return *services;
}

std::string InputPath() { return FuzzFolder() + "/input.kqd"; }

// A record's fixed part with `codes` symbol-set codes.
std::vector<uint8_t> Record(uint16_t codes, uint8_t technology) {
  std::vector<uint8_t> bytes(26 + 2 * codes, 0);
  bytes[16] = 0x90;  // weight 400
  bytes[17] = 0x01;
  bytes[20] = 0x21;
  bytes[21] = technology;
  bytes[24] = static_cast<uint8_t>(codes);
  for (uint16_t i = 0; i < codes; ++i) bytes[26 + 2 * i] = static_cast<uint8_t>(5 + i);
  return bytes;
}

// The records the font store reads from the source's file, hidden ones
// included.
int32_t CountWithTheFontStore() {
  GFontDescriptionFile file(nullptr, kSource);
  int32_t attributeId = 0;
  if (file.Open(&attributeId) == nullptr) return -1;
  return file.EnumerateFonts([](const char*, const char*, const uint8_t*, void*) { return 1; },
                             nullptr);
}

void ReadWithTheFontStore() {
  GFontDescriptionFile file(nullptr, kSource);
  int32_t attributeId = 0;
  if (file.Open(&attributeId) == nullptr) return;
  delete file.CreateFontList();
  file.EnumerateFonts([](const char*, const char*, const uint8_t*, void*) { return 1; }, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  GKqdServices& services = Services();
  services.dwords.clear();
  services.strings.clear();
  const std::string path = InputPath();
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  services.SetPrinterDataString(
      nullptr, RWWString(kMassStorageSources[static_cast<size_t>(kSource)].pathValueName),
      Wide(path));
  ReadWithTheFontStore();
  // A file the soundness check passes (as the installer requires) reads
  // whole: every record it lists reaches the font store.
  if (GFontDescriptionFile::CheckFileBytes(data, size).empty() &&
      CountWithTheFontStore() != static_cast<int32_t>(data[28] | data[29] << 8 | data[30] << 16 |
                                                      static_cast<uint32_t>(data[31]) << 24))
    std::abort();
  {
    GFontDescriptionWriter writer(nullptr, kSource);
    int32_t attributeId = 0;
    writer.ReadHeader(&attributeId);
    writer.Contains(RWWString(u"Serif"));
    if (!writer.GetEntries().empty()) {
      const RWWString first = writer.GetEntries().front().name;
      writer.SetRecordEnabled(first, 0);
      writer.RemoveRecord(writer.GetEntries().back().name);
    }
    writer.AddRecord(RWWString(u"Added"), RWWString(u"ADDED"), Record(2, 2).data());
    // What the writer saves passes the soundness check.
    if (writer.IsDirty() && writer.Commit() == 1) {
      const std::string saved = ReadWhole(RWUtf16ToUtf8(writer.GetPath().str()));
      if (!GFontDescriptionFile::CheckFileBytes(reinterpret_cast<const uint8_t*>(saved.data()),
                                                saved.size())
               .empty())
        std::abort();
    }
  }
  // What the writer wrote reads back.
  ReadWithTheFontStore();
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  GKqdServices& services = Services();
  std::vector<std::string> seeds;
  for (int records : {0, 1, 3}) {
    services.dwords.clear();
    services.strings.clear();
    GFontDescriptionWriter writer(nullptr, kSource);
    int32_t attributeId = 0;
    writer.ReadHeader(&attributeId);
    writer.SetDescription(RWWString(u"Seed fonts"));
    for (int i = 0; i < records; ++i) {
      const std::u16string name = u"Font " + std::u16string(1, static_cast<char16_t>(u'A' + i));
      writer.AddRecord(
          RWWString(name), RWWString(u"DEV"),
          Record(static_cast<uint16_t>(1 + i), static_cast<uint8_t>(i == 1 ? 0x82 : 2)).data());
    }
    if (writer.Commit() != 1) continue;
    seeds.push_back(ReadWhole(RWUtf16ToUtf8(writer.GetPath().str())));
  }
  return seeds;
}
