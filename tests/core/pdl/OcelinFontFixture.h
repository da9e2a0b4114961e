// Fonts and a whole-job fixture for the PCL XL text and font download tests:
// a TrueType font whose tables, glyphs, metrics and character map follow a
// script (so a test can give it exactly the tables, composites and damage it
// needs), DejaVu fonts read from their files, and a fixture that plays a
// document and a page on a GOcelin and decodes the whole job.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "fonts/FontDescription.h"
#include "fonts/FontRequest.h"
#include "fonts/GTTFont.h"
#include "fonts/GTTFontFileImpBase.h"
#include "fonts/GTextString.h"
#include "foundation/GByteBuffer.h"
#include "graphics/GTextGraphic.h"
#include "pdl/pclxl/XLStream.h"
#include "rw/RWWString.h"
#include "tests/core/fonts/FontHandleTestSupport.h"
#include "tests/core/pdl/OcelinPageFixture.h"

namespace ocelintext {

inline constexpr const char* kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char* kSerifBold = "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf";

inline FontDescription Description(const char* face, uint16_t first, uint16_t last,
                                   int32_t charset = 16, int16_t height = 50) {
  FontDescription description;
  description.resolutionX = description.resolutionY = 600;
  description.height = height;
  description.weight = 400;
  description.charsetCode = charset;
  description.firstChar = first;
  description.lastChar = last;
  description.SetFaceName(face);
  return description;
}

inline std::vector<uint8_t> Filled(size_t size, uint8_t seed) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7);
  return bytes;
}

// A simple glyph's "glyf" bytes: one contour, `size` bytes in all.
inline std::vector<uint8_t> SimpleGlyph(size_t size, uint8_t seed) {
  std::vector<uint8_t> bytes = Filled(size, seed);
  bytes[0] = 0;
  bytes[1] = 1;
  return bytes;
}

// A composite glyph naming `components` (flags: words as arguments, more
// components follow but after the last); `extraFlags` are ORed into each.
inline std::vector<uint8_t> CompositeGlyph(const std::vector<uint16_t>& components,
                                           uint16_t extraFlags = 0) {
  std::vector<uint8_t> bytes = {0xFF, 0xFF, 0, 0, 0, 0, 0, 10, 0, 10};
  for (size_t i = 0; i < components.size(); ++i) {
    const uint16_t flags =
        static_cast<uint16_t>(0x0001 | extraFlags | (i + 1 < components.size() ? 0x0020 : 0));
    for (uint16_t value : {flags, components[i], uint16_t{0}, uint16_t{0}}) {
      bytes.push_back(static_cast<uint8_t>(value >> 8));
      bytes.push_back(static_cast<uint8_t>(value));
    }
  }
  return bytes;
}

// A TrueType font that answers from its script. Tables by the reader's
// table index; a glyph without metrics fails its metrics query.
class ScriptedTrueTypeFont : public GTTFont {
 public:
  explicit ScriptedTrueTypeFont(const FontDescription& description,
                                const FontRequest& request = FontRequest())
      : GTTFont(0x7E00F001, description, request, nullptr) {
    using T = GTTFontFileImpBase;
    tables[T::kHead] = Filled(54, 1);
    tables[T::kMaxp] = Filled(32, 2);
    tables[T::kHhea] = Filled(36, 3);
    tables[T::kHmtx] = Filled(80, 4);
    for (uint32_t glyph = 0; glyph < 20; ++glyph) {
      glyphs[glyph] = SimpleGlyph(12 + glyph, static_cast<uint8_t>(glyph));
      metrics[glyph] = {static_cast<uint16_t>(500 + glyph), static_cast<int16_t>(glyph)};
      vertical[glyph] = {1000, static_cast<int16_t>(-static_cast<int16_t>(glyph))};
    }
    // Letters map to glyphs 1.. in order.
    for (uint32_t code = 'a'; code <= 'z'; ++code) map[code] = 1 + (code - 'a') % 19;
  }

  // Copies share the implementation (and so the record) and the script.
  ScriptedTrueTypeFont(const ScriptedTrueTypeFont& other) = default;
  RWCollectable* copy() const override { return new ScriptedTrueTypeFont(*this); }

  int32_t GetDownloadKinds() const override { return kinds; }
  uint32_t GetTableLength(uint32_t index) override {
    const auto found = tables.find(index);
    return found == tables.end() ? 0 : static_cast<uint32_t>(found->second.size());
  }
  uint32_t GetTable(uint32_t index, int32_t, GByteBuffer** buffer) override {
    *buffer = nullptr;
    const auto found = tables.find(index);
    if (found == tables.end()) return 0;
    *buffer = Copy(found->second);
    return static_cast<uint32_t>(found->second.size());
  }
  uint32_t GetGlyphData(int32_t, uint32_t glyph, GByteBuffer** buffer) override {
    *buffer = nullptr;
    const auto found = glyphs.find(glyph);
    if (found == glyphs.end() || found->second.empty()) return 0;
    *buffer = Copy(found->second);
    return static_cast<uint32_t>(found->second.size());
  }
  uint32_t CharToGlyph(uint32_t code, int32_t) override {
    const auto found = map.find(code);
    return found == map.end() ? 0 : found->second;
  }
  int32_t GetGlyphCount(uint16_t* count) override {
    *count = glyphCount;
    return hasGlyphCount ? 1 : 0;
  }
  int32_t GetTypoDescender(int16_t* value) override {
    *value = descender;
    return hasDescender ? 1 : 0;
  }
  int32_t GetHorizontalMetrics(uint32_t glyph, uint16_t* advance, int16_t* bearing) override {
    const auto found = metrics.find(glyph);
    if (found == metrics.end()) return 0;
    *advance = found->second.first;
    *bearing = found->second.second;
    return 1;
  }
  int32_t GetVerticalMetrics(uint32_t glyph, uint16_t* advance, int16_t* bearing) override {
    const auto found = vertical.find(glyph);
    if (found == vertical.end()) return 0;
    *advance = found->second.first;
    *bearing = found->second.second;
    return 1;
  }

  int32_t kinds = 2;
  std::map<uint32_t, std::vector<uint8_t>> tables;
  std::map<uint32_t, std::vector<uint8_t>> glyphs;
  std::map<uint32_t, std::pair<uint16_t, int16_t>> metrics;
  std::map<uint32_t, std::pair<uint16_t, int16_t>> vertical;
  std::map<uint32_t, uint32_t> map;
  uint16_t glyphCount = 20;
  bool hasGlyphCount = true;
  int16_t descender = -200;
  bool hasDescender = true;

 private:
  static GByteBuffer* Copy(const std::vector<uint8_t>& bytes) {
    auto* data = new uint8_t[bytes.size()];
    std::memcpy(data, bytes.data(), bytes.size());
    return new GByteBuffer(data, static_cast<uint32_t>(bytes.size()), 1);
  }
};

// A 16-bit text in `encoding` over `codes`, which must outlive it.
inline GTextString WideText(const std::u16string& codes, int32_t encoding = 16) {
  const auto length = static_cast<uint16_t>(codes.size());
  return GTextString(new GCharArray(reinterpret_cast<const uint16_t*>(codes.data()), length),
                     length, 2, encoding);
}

// A page of a job on a GOcelin with the font services the fonts need; the
// whole job decoded at the end.
class OcelinTextTest : public OcelinPageTest {
 protected:
  OcelinTextTest() { services_->renderer = &renderer_; }

  // A text command at `start` drawn with a copy of `font`, advances 10 each
  // unless given.
  int16_t Draw(GFontBase& font, const std::u16string& text, int16_t x = 100, int16_t y = 200,
               std::vector<int16_t> advances = {}, int32_t encoding = 16) {
    if (advances.empty()) advances.assign(text.size(), 10);
    auto* copy = static_cast<GFontBase*>(font.copy());
    GTextStringGraphic command(copy, encoding, text.data(), advances.data(),
                               static_cast<uint16_t>(text.size()), GPoint16(x, y), nullptr,
                               nullptr);
    return backEnd_.PlayTextString(&command);
  }
  // The same for a font the command takes over (a scripted font).
  int16_t DrawOwned(GFontBase* font, const std::u16string& text, int32_t encoding = 16) {
    std::vector<int16_t> advances(text.size(), 10);
    GTextStringGraphic command(font, encoding, text.data(), advances.data(),
                               static_cast<uint16_t>(text.size()), GPoint16(100, 200), nullptr,
                               nullptr);
    return backEnd_.PlayTextString(&command);
  }

  // Ends the page and the document; the whole job, checked for structure.
  XLJob Finish() {
    GPageEnd end(3);
    EXPECT_EQ(backEnd_.PlayPageEnd(&end), 0);
    GDocumentEnd documentEnd(RWWString(u"doc"), RWWString(u"out"), 4);
    EXPECT_EQ(backEnd_.PlayDocumentEnd(&documentEnd), 0);
    XLJob job = DecodeXL(channel_.bytes);
    EXPECT_EQ(CheckXLStructure(job), "");
    return job;
  }

  // The operators of `job` with code `code`.
  static std::vector<XLOperator> All(const XLJob& job, uint8_t code) {
    std::vector<XLOperator> found;
    for (const XLOperator& op : job.operators) {
      if (op.code == code) found.push_back(op);
    }
    return found;
  }

  // Leaves exactly `bytes` of printer memory free.
  void LeaveFree(uint32_t bytes) {
    const GMemoryBudget& memory = backEnd_.GetPrinterMemory();
    const uint32_t available = memory.GetAvailable();
    if (available > bytes) {
      backEnd_.ReservePrinterMemory(static_cast<int32_t>(available - bytes));
    } else {
      backEnd_.ReleasePrinterMemory(static_cast<int32_t>(bytes - available));
    }
  }

  ContextLog log_;
  fonttest::ScopedFontServices services_{&log_};
  fonttest::RendererScript renderer_;
};

}  // namespace ocelintext
