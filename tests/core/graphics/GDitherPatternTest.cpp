// The 16 x 16 dither pattern of a solid colour: which cells are ink, the
// byte layout and the two-entry palette.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/GColorBase.h"
#include "foundation/GPaletteTable.h"
#include "graphics/GBitmap.h"
#include "graphics/GDitherPattern.h"

namespace {

// The pattern's 32 bytes, after checking its geometry.
std::vector<uint8_t> Bytes(const GBitmap& bitmap) {
  EXPECT_EQ(bitmap.GetBitsPerPixel(), 1u);
  EXPECT_EQ(bitmap.GetStride(), 2u);
  EXPECT_EQ(bitmap.GetDataSize(), 32u);
  if (bitmap.GetData() == nullptr || bitmap.GetDataSize() < 32) return {};
  return std::vector<uint8_t>(bitmap.GetData(), bitmap.GetData() + 32);
}

int InkCells(const std::vector<uint8_t>& bytes) {
  int ink = 0;
  for (uint8_t byte : bytes) ink += 8 - __builtin_popcount(byte);
  return ink;
}

TEST(MakeDitherPatternBitmap, WhiteAndBlackAreTheExtremes) {
  GBitmap white;
  MakeDitherPatternBitmap(white, GRGBColor(255, 255, 255, 0));
  EXPECT_EQ(Bytes(white), std::vector<uint8_t>(32, 0xFF));
  GBitmap black;
  MakeDitherPatternBitmap(black, GRGBColor(0, 0, 0, 0));
  EXPECT_EQ(Bytes(black), std::vector<uint8_t>(32, 0x00));
}

TEST(MakeDitherPatternBitmap, ThresholdsDecideTheInkCells) {
  // min 251 gives t = 4: the thresholds at most 4 stand at (row, column)
  // (0,5), (0,13), (4,1), (4,9), (8,5), (8,13), (12,1) and (12,9).
  GBitmap light;
  MakeDitherPatternBitmap(light, GRGBColor(255, 251, 255, 0));
  const std::vector<uint8_t> bytes = Bytes(light);
  EXPECT_EQ(InkCells(bytes), 8);
  EXPECT_EQ(bytes[0], 0xFB);  // row 0, column 5
  EXPECT_EQ(bytes[1], 0xFB);  // row 0, column 13
  EXPECT_EQ(bytes[8], 0xBF);  // row 4, column 1
  EXPECT_EQ(bytes[9], 0xBF);  // row 4, column 9
  // The ink keeps only full components: red and blue.
  const GPaletteTable* palette = light.GetPalette();
  ASSERT_NE(palette, nullptr);
  ASSERT_EQ(palette->Entries(), 2u);
  GRGBColor ink;
  palette->At(0)->ToRGB(ink);
  EXPECT_EQ((std::vector<int>{ink.GetRed(), ink.GetGreen(), ink.GetBlue(), ink.GetFourthByte()}),
            (std::vector<int>{255, 0, 255, 255}));
  GRGBColor paper;
  palette->At(1)->ToRGB(paper);
  EXPECT_EQ(
      (std::vector<int>{paper.GetRed(), paper.GetGreen(), paper.GetBlue(), paper.GetFourthByte()}),
      (std::vector<int>{255, 255, 255, 255}));
}

}  // namespace
