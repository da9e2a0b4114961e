// The font installer's readers of printer font metrics: the PFM reader
// (ReadPfm) under a PCL 5 and a PCL XL printer, the record built from what it
// read, and, built with ZR_FUZZ_PCM_READER, the cartridge (PCM) reader with
// every embedded PFM it finds. Seeds: PFMs built in the published layout
// (fixed and variable pitch, PostScript, escape and "!" selection strings,
// an XL string behind "~XL~") and PCMs holding them.
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "tests/uiext/PfmBuilder.h"
#include "uiext/fonts/GFontConversion.h"

using namespace pfmbuild;

namespace {

int Pcl5(const RWCString& text) { return text.str().find('\x1B') != std::string::npos ? 1 : 0; }
int PclXL(const RWCString& text) { return text.str().find('!') != std::string::npos ? 1 : 0; }

void ReadFont(const uint8_t* data, size_t size) {
  for (auto check : {Pcl5, PclXL}) {
    GPfmFont font;
    if (GPfmFontConverter::ReadPfm(data, size, check, &font)) {
      GPfmFontConverter::BuildRecord(font);
      GPfmFontConverter::DesignationCode(font.selection, font.selectionKind);
    }
  }
}

std::vector<Bytes> SeedFonts() {
  std::vector<Bytes> fonts;
  PfmSpec spec;
  fonts.push_back(BuildPfm(spec));
  spec.pitchAndFamily = 0x31;
  spec.selection = "\x1B(8U\x1B(s1p12v0s0b4148T";
  spec.xlSelection = "!8U!Gothic!x";
  fonts.push_back(BuildPfm(spec));
  spec.device = "PostScript";
  spec.charSet = 238;
  fonts.push_back(BuildPfm(spec));
  spec = PfmSpec();
  spec.selection = "!581L!Plain Sans";
  spec.firstChar = 200;
  spec.lastChar = 100;
  fonts.push_back(BuildPfm(spec));
  return fonts;
}

std::string AsString(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
#ifdef ZR_FUZZ_PCM_READER
  GPcmFontImporter::Layout layout;
  if (!GPcmFontImporter::ReadLayout(data, size, &layout)) return 0;
  for (auto [offset, length] : layout.fonts) ReadFont(data + offset, length);
#else
  ReadFont(data, size);
#endif
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  std::vector<std::string> seeds;
  const std::vector<Bytes> fonts = SeedFonts();
#ifdef ZR_FUZZ_PCM_READER
  seeds.push_back(AsString(BuildPcm("Cartridge", fonts)));
  seeds.push_back(AsString(BuildPcm("One", {fonts[0]})));
  Bytes broken = BuildPcm("Broken", {fonts[1], Bytes(40, 0)});
  seeds.push_back(AsString(broken));
#else
  for (const Bytes& font : fonts) seeds.push_back(AsString(font));
#endif
  return seeds;
}
