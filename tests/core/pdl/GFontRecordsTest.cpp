// The TrueType glyph checks the back ends make before they send a glyph's
// bytes to the printer.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pdl/GFontRecords.h"

namespace {

// A simple glyph: `contours` in its header, a zero bounding box, the end
// points 0, 1, ..., the instructions' length and `instructions` bytes, then
// `tail` bytes of flags and coordinates.
std::vector<uint8_t> SimpleGlyph(int16_t contours, uint16_t endPoints, uint16_t instructions,
                                 uint16_t tail) {
  std::vector<uint8_t> glyph(10, 0);
  glyph[0] = static_cast<uint8_t>(static_cast<uint16_t>(contours) >> 8);
  glyph[1] = static_cast<uint8_t>(contours);
  for (uint16_t i = 0; i < endPoints; ++i) {
    glyph.push_back(static_cast<uint8_t>(i >> 8));
    glyph.push_back(static_cast<uint8_t>(i));
  }
  glyph.push_back(static_cast<uint8_t>(instructions >> 8));
  glyph.push_back(static_cast<uint8_t>(instructions));
  glyph.resize(glyph.size() + instructions + tail, 0);
  return glyph;
}

std::vector<uint8_t> Truncated(std::vector<uint8_t> glyph, size_t length) {
  glyph.resize(length);
  return glyph;
}

TEST(GFontRecordsTest, AGlyphFitsItsDataOnlyWhenItsContoursAndInstructionsDo) {
  const struct {
    const char* name;
    std::vector<uint8_t> glyph;
    bool fits;
  } cases[] = {
      {"empty", {}, true},
      {"two contours with instructions", SimpleGlyph(2, 2, 5, 3), true},
      {"no contours", SimpleGlyph(0, 0, 0, 0), true},
      {"composite", {0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x20, 0, 3}, true},
      {"shorter than its header", {0, 1, 0, 0}, false},
      {"32767 contours in a few bytes", SimpleGlyph(32767, 2, 0, 20), false},
      {"instructions past the end", Truncated(SimpleGlyph(1, 1, 200, 0), 100), false},
      {"a negative count other than -1", {0xFF, 0xFE, 0, 0, 0, 0, 0, 0, 0, 0}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GlyphFitsItsData(c.glyph.data(), static_cast<uint32_t>(c.glyph.size())), c.fits)
        << c.name;
  }
}

}  // namespace
