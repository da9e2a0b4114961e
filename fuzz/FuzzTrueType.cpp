// The TrueType readers: the user-mode reader over the file's bytes, or (built
// with ZR_FUZZ_KERNEL_READER) the graphics driver's reader over the view the
// engine maps. Each answers the header values, reads every table, the
// metrics and outlines of the first glyphs, and maps character codes in
// several character sets. Seeds: the tests' built fonts (format 4 and
// format 0 mappings, both "loca" formats, simple and composite glyphs).
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "foundation/GByteBuffer.h"
#include "tests/core/fonts/TTFontBuilder.h"
#ifdef ZR_FUZZ_KERNEL_READER
#include "winnt/GTTFontFileNT.h"
#else
#include "fonts/GTTFontFileUser.h"
#endif

using namespace ttbuild;

namespace {

constexpr uint32_t kGlyphsRead = 48;
constexpr uint32_t kCodes[] = {0x00, 0x20, 0x41, 0x7A, 0xA9, 0x2022, 0x3042, 0xF041, 0xFFFF};
constexpr int32_t kCharsets[] = {0, 1, 2, 128, 134, 161, 177};

void Exercise(GTTFontFileImpBase& reader, void* font) {
  int16_t box[4] = {};
  reader.GetFontBox(font, box);
  uint16_t count = 0;
  reader.GetGlyphCount(font, &count);
  int16_t descender = 0;
  reader.GetTypoDescender(font, &descender);
  reader.GetIndexToLocationFormat(font);
  reader.HasDownloadTables(font);
  for (uint32_t index = 0; index < GTTFontFileImpBase::kTableCount; ++index) {
    GByteBuffer* table = nullptr;
    reader.GetTable(font, index, 1, &table);
    delete table;
    uint8_t part[16];
    reader.ReadTableBytes(font, index, 4, 1, part, sizeof part);
  }
  for (uint32_t glyph = 0; glyph < std::min<uint32_t>(count, kGlyphsRead) + 2; ++glyph) {
    uint16_t advance = 0;
    int16_t bearing = 0;
    reader.GetHorizontalMetrics(font, glyph, &advance, &bearing);
    reader.GetVerticalMetrics(font, glyph, &advance, &bearing);
    reader.LoadGlyph(font, glyph, 0, 0, 0, nullptr, 0);
    GByteBuffer* data = nullptr;
    reader.GetGlyphData(font, 1, glyph, &data);
    delete data;
  }
  for (int32_t charset : kCharsets) {
    for (uint32_t code : kCodes) {
      reader.CharToGlyph(font, 0, code, charset);
      reader.CharToGlyph(font, 1, code, charset);
    }
  }
  reader.PreloadTables(font, 0);
}

#ifdef ZR_FUZZ_KERNEL_READER
bool ResolveView(void* font, GTTFaceViewNT* view) {
  *view = *static_cast<const GTTFaceViewNT*>(font);
  return true;
}
#endif

// A font of `glyphs` simple glyphs (a composite of the first two last) in
// `locaFormat`, mapping 0x20-0x7E by a format 4 subtable.
Bytes SampleFont(uint16_t locaFormat, uint16_t glyphs) {
  Bytes loca;
  Bytes glyf;
  auto addOffset = [&](uint32_t at) { locaFormat ? U32(loca, at) : U16(loca, at / 2); };
  for (uint16_t g = 0; g < glyphs; ++g) {
    addOffset(static_cast<uint32_t>(glyf.size()));
    if (g + 1 == glyphs && glyphs > 2) {
      U16(glyf, 0xFFFF);
      glyf.resize(glyf.size() + 8, 0);
      for (uint16_t component : {0, 1}) {
        U16(glyf, component == 0 ? 0x0020 : 0);
        U16(glyf, component);
        U16(glyf, 0);
      }
    } else {
      // One contour of three points.
      U16(glyf, 1);
      for (int16_t value : {0, 0, 100, 100}) U16(glyf, static_cast<uint16_t>(value));
      U16(glyf, 2);
      U16(glyf, 0);
      for (uint8_t flag : {1, 1, 1}) glyf.push_back(flag);
      for (int16_t x : {0, 100, -50}) U16(glyf, static_cast<uint16_t>(x));
      for (int16_t y : {0, 0, 100}) U16(glyf, static_cast<uint16_t>(y));
    }
    while (glyf.size() % 4) glyf.push_back(0);
  }
  addOffset(static_cast<uint32_t>(glyf.size()));
  Bytes hmtx;
  for (uint16_t g = 0; g < glyphs; ++g) {
    U16(hmtx, 500 + g);
    U16(hmtx, g);
  }
  Bytes format0;
  U16(format0, 0);
  U16(format0, 262);
  U16(format0, 0);
  for (int code = 0; code < 256; ++code) format0.push_back(static_cast<uint8_t>(code % glyphs));
  return BuildFont({{"cmap", Cmap({{3, 1, Format4({{0x20, 0x7E, static_cast<uint16_t>(-0x1F)}})},
                                   {1, 0, format0}})},
                    {"head", Head(-5, -6, 700, 800, locaFormat)},
                    {"hhea", Hhea(glyphs)},
                    {"hmtx", hmtx},
                    {"maxp", Maxp(glyphs)},
                    {"loca", loca},
                    {"glyf", glyf},
                    {"OS/2", Os2(0x20, 0x7E, -123)}});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
#ifdef ZR_FUZZ_KERNEL_READER
  static const bool resolver = (GTTFontFileNT::SetViewResolver(&ResolveView), true);
  (void)resolver;
  GTTFaceViewNT view{data, static_cast<uint32_t>(size), 0};
  GTTFontFileNT reader(1);
  Exercise(reader, &view);
#else
  GTTFontFileUser reader(1, std::vector<uint8_t>(data, data + size), RWCString("fuzz"));
  Exercise(reader, nullptr);
#endif
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  std::vector<std::string> seeds;
  for (uint16_t locaFormat : {0, 1}) {
    for (uint16_t glyphs : {1, 3, 40}) {
      const Bytes font = SampleFont(locaFormat, glyphs);
      seeds.emplace_back(font.begin(), font.end());
    }
  }
  return seeds;
}
