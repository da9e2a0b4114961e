/*
 * Checks the arithmetic of simulated bold and the storing of rendered glyphs, using a renderer
 * that draws a simple block. The bold tests go from small steps to the whole: a stroke height
 * gives an offset, a rotation turns it into two vectors, bits are shifted and smeared along a
 * vector, and a glyph is emboldened into a larger bitmap. Bits and Picture translate between
 * packed rows and text, with the highest bit of a byte leftmost and the first row on top. The last
 * test renders a glyph into the cache, saves it and compares the restored cache.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fonts/GBitmapGlyphCache.h"
#include "fonts/GGlyphCache.h"
#include "foundation/GByteBuffer.h"
#include "foundation/GStreamWrappers.h"

namespace {

// A renderer that draws every glyph as a filled square of `height` pixels.
class GSquareRenderer : public GBitmapGlyphCache {
 public:
  RWCollectable* newSpecies() const override { return new GSquareRenderer; }
  RWCollectable* copy() const override { return new GSquareRenderer(*this); }

  // Draws into 4-byte rows and sets the first byte of each, so the left 8 of 32 pixels are on. It
  // returns 1 and not a byte count, and mode 1 also stores the glyph.
  int32_t RenderGlyph(int32_t, uint16_t code, int32_t mode, GReal, int16_t height, GReal, GReal,
                      GGlyphMetrics* metrics, GByteBuffer** bitmap, int32_t) override {
    const uint32_t bytes = 4u * static_cast<uint32_t>(height);
    // The parentheses zero the array; without them the other three bytes of each row would be
    // undefined.
    auto* bits = new uint8_t[bytes]();
    for (int16_t row = 0; row < height; ++row) bits[4 * row] = 0xFF;
    *metrics = GGlyphMetrics{0, height, 32, height};
    *bitmap = new GByteBuffer(bits, bytes, 1);
    // A clone goes into the cache because the caller takes the original and may delete it.
    if (mode == 1) AddGlyph(code, (*bitmap)->Clone(), *metrics);
    return 1;
  }
  int32_t GetGlyphMetricsFor(int32_t, uint16_t, GReal, GGlyphMetrics*) override { return 0; }
};

// A bitmap as text, one string per row, '#' for a set pixel; rows are
// `rowBytes` wide.
std::vector<uint8_t> Bits(const std::vector<std::string>& rows, int32_t rowBytes) {
  // Starts clear, so that dots and short strings both leave pixels off and only '#' needs work.
  std::vector<uint8_t> bits(rows.size() * rowBytes, 0);
  for (size_t y = 0; y < rows.size(); ++y) {
    for (size_t x = 0; x < rows[y].size(); ++x) {
      // Column 9, for example, is byte 1 with mask 0x80 >> 1 = 0x40.
      if (rows[y][x] == '#') bits[y * rowBytes + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  }
  return bits;
}

// The inverse of Bits. It shows only the first `width` columns, so pixels set in the row padding
// do not appear in a comparison.
std::vector<std::string> Picture(const uint8_t* bits, int32_t rowBytes, int32_t width,
                                 int32_t rows) {
  std::vector<std::string> picture;
  for (int32_t y = 0; y < rows; ++y) {
    std::string row;
    for (int32_t x = 0; x < width; ++x)
      row += (bits[y * rowBytes + x / 8] & (0x80 >> (x % 8))) ? '#' : '.';
    picture.push_back(row);
  }
  return picture;
}

// The offset is 0.0299 of the height, truncated and then held between 1 and 0x7FFF. Zero and
// negative heights thus still give a stroke of 1.
TEST(GBitmapGlyphCacheTest, BoldOffsetsGrowWithTheHeight) {
  struct Case {
    int32_t height;
    int16_t offset;
  } const cases[] = {
      {20, 1},                                      // trunc(0.598) = 0, raised to 1
      {100, 2},                                     // trunc(2.99)
      {1000, 29},                                   // trunc(29.9)
      {0, 1},     {-500, 1}, {0x7FFFFFFF, 0x7FFF},  // clamped to 16 bits
  };
  GSquareRenderer renderer;
  for (const Case& c : cases) {
    // Starts at 0, a value no case expects, so an output left unwritten fails the comparison.
    int16_t x = 0;
    int16_t y = 0;
    renderer.GetBoldOffsets(&x, &y, c.height);
    EXPECT_EQ(x, c.offset) << "height " << c.height;
    EXPECT_EQ(y, c.offset) << "height " << c.height;
  }
}

// P is the stroke turned by the angle and Q is P turned a further 90 degrees, with y pointing up.
// For 30 degrees and a stroke of 2, P is (2 * 0.866 * 2, 2 * 0.5 * 2) and Q is (-2 * 0.5, 2 *
// 0.866). Truncation is toward zero, so -1.41 at 225 degrees becomes -1.
TEST(GBitmapGlyphCacheTest, RotatedOffsetsAtRightAndOtherAngles) {
  struct Case {
    float degrees;
    float horizontalScale, verticalScale;
    int16_t px, py, qx, qy;
  } const cases[] = {
      {0, 3, 3, 2, 0, 0, 2},  // right angles ignore the scales
      {90, 3, 3, 0, 2, -2, 0},    {180, 3, 3, -2, 0, 0, -2},
      {270, 3, 3, 0, -2, 2, 0},   {-90, 1, 1, 0, -2, 2, 0},  // the same as 270
      {45, 1, 1, 1, 1, -1, 1},                               // 1.41 truncated
      {30, 2, 1, 3, 2, -1, 1},                               // 3.46, 2.0 (hs 2); -1.0, 1.73 (vs 1)
      {225, 1, 1, -1, -1, 1, -1},
  };
  GSquareRenderer renderer;
  for (const Case& c : cases) {
    // No case expects 9, so each output must really be written.
    int16_t px = 9, py = 9, qx = 9, qy = 9;
    renderer.RotateOffsets(&px, &py, &qx, &qy, RealFromFloat(c.degrees),
                           RealFromFloat(c.horizontalScale), RealFromFloat(c.verticalScale), 2, 2);
    EXPECT_EQ((std::vector<int16_t>{px, py, qx, qy}),
              (std::vector<int16_t>{c.px, c.py, c.qx, c.qy}))
        << c.degrees << " degrees";
  }
}

TEST(GBitmapGlyphCacheTest, ShiftOrMovesRightAndUpAndDropsPixelsPastTheEdges) {
  const int32_t rowBytes = 2;  // 16 pixels wide
  const std::vector<uint8_t> source =
      Bits({"#..............#", ".......##.......", "#..............."}, rowBytes);
  struct Case {
    const char* edge;
    int32_t x, y;
    std::vector<std::string> expected;
  } const cases[] = {
      {"right by 1: last column drops",
       1,
       0,
       {".#..............", "........##......", ".#.............."}},
      {"right by 9 across a byte",
       9,
       0,
       {".........#......", "................", ".........#......"}},
      {"left by 8: a pixel drops off the left",
       -8,
       0,
       {".......#........", "#...............", "................"}},
      {"up by 1: top row drops",
       0,
       1,
       {".......##.......", "#...............", "................"}},
      {"down by 2", 0, -2, {"................", "................", "#..............#"}},
      {"past the whole width", 16, 0, {"................", "................", "................"}},
  };
  GSquareRenderer renderer;
  for (const Case& c : cases) {
    // Fresh and clear for each case, because pixels are ORed in and those of an earlier case would
    // remain.
    std::vector<uint8_t> destination(source.size(), 0);
    // The vertical shift is passed before the horizontal one, the reverse of the table's order.
    // Positive values move up and right: a shift of 9 takes column 0 to column 9 and pushes
    // columns 7 and 8 past the edge.
    renderer.ShiftOr(source.data(), destination.data(), rowBytes, 3, c.y, c.x);
    EXPECT_EQ(Picture(destination.data(), rowBytes, 16, 3), c.expected) << c.edge;
  }
}

TEST(GBitmapGlyphCacheTest, SmearAlongThickensOnceAtTheFirstDiagonalStep) {
  const int32_t rowBytes = 1;
  GSquareRenderer renderer;
  // The pixel at column 2, row 1 first becomes columns 2 and 3. Moved one right and one up, the
  // pair also lands on columns 3 and 4 of row 0.
  std::vector<uint8_t> source = Bits({"........", "..#.....", "........"}, rowBytes);
  std::vector<uint8_t> destination(source.size(), 0);
  // (1, 1): thicken to the right, then the shifted copy one right and up.
  EXPECT_EQ(renderer.SmearAlong(source.data(), destination.data(), rowBytes, 3, 1, 1, 0), 1);
  EXPECT_EQ(Picture(destination.data(), rowBytes, 8, 3),
            (std::vector<std::string>{"...##...", "..##....", "........"}));

  // With the flag already set the source stays thin.
  std::vector<uint8_t> thin = Bits({"........", "..#.....", "........"}, rowBytes);
  std::vector<uint8_t> out(thin.size(), 0);
  // The last argument tells whether thickening has been done, and the result hands that state on
  // to a next call.
  EXPECT_EQ(renderer.SmearAlong(thin.data(), out.data(), rowBytes, 3, 1, 1, 1), 1);
  EXPECT_EQ(Picture(out.data(), rowBytes, 8, 3),
            (std::vector<std::string>{"...#....", "..#.....", "........"}));

  // (3, 0): steps 1, 2, 3 to the right; (0, 0) copies only.
  std::vector<uint8_t> line(thin.size(), 0);
  // A purely horizontal run has no diagonal step, so the flag comes back as 0. The four expected
  // pixels also rely on the call before having left `thin` one pixel wide; a thickened source
  // would give five.
  EXPECT_EQ(renderer.SmearAlong(thin.data(), line.data(), rowBytes, 3, 3, 0, 0), 0);
  EXPECT_EQ(Picture(line.data(), rowBytes, 8, 3)[1], "..####..");
  std::vector<uint8_t> copy(thin.size(), 0);
  renderer.SmearAlong(thin.data(), copy.data(), rowBytes, 3, 0, 0, 0);
  EXPECT_EQ(copy, thin);
}

TEST(GBitmapGlyphCacheTest, EmboldensATenByTwelveGlyphWithStrokeTwo) {
  // A 10 x 12 glyph: a vertical bar in column 0 and a dot at (9, 11).
  std::vector<std::string> rows(12, "#.........");
  rows[11] = "#........#";
  const std::vector<uint8_t> bits = Bits(rows, 4);
  // Heap memory, because the buffer is created with the owner flag 1.
  auto* data = new uint8_t[bits.size()];
  std::copy(bits.begin(), bits.end(), data);
  auto* bitmap = new GByteBuffer(data, static_cast<uint32_t>(bits.size()), 1);

  GSquareRenderer renderer;
  // Only the second and fourth values are expected to change, each by 2: the glyph grows upward by
  // the stroke, while its left edge and the padded width of 32 stay.
  GGlyphMetrics metrics{-3, 10, 32, 12};
  uint32_t size = 0;
  GByteBuffer* bold = nullptr;
  // Stroke height 100 gives s = 2.
  ASSERT_EQ(renderer.EmboldenGlyph(bitmap, 10, 12, 0, 1, 1, 100, &metrics, &size, &bold), 1);
  std::unique_ptr<GByteBuffer> owned(bold);
  EXPECT_EQ(metrics, (GGlyphMetrics{-3, 12, 32, 14}));
  EXPECT_EQ(size, 4u * 14);
  ASSERT_EQ(bold->GetLength(), size);
  EXPECT_EQ(bold->IsOwner(), 1);
  // At 0 degrees the stroke runs 2 right and 2 up, so 10 x 12 becomes 12 x 14. The bar fills
  // columns 0 to 2, and the dot from (9, 11) fills columns 9 to 11 in rows 11 to 13, since the old
  // bottom row is now row 13.
  std::vector<std::string> expected(14, "###.........");
  expected[11] = "###......###";
  expected[12] = "###......###";
  expected[13] = "###......###";
  EXPECT_EQ(Picture(bold->GetData(), 4, 12, 14), expected);
  // Nothing set in the row padding.
  for (uint32_t row = 0; row < 14; ++row) EXPECT_EQ(bold->GetData()[row * 4 + 2] & 0x0F, 0);
}

TEST(GBitmapGlyphCacheTest, EmboldenAtOneEightyExtendsLeftAndDown) {
  // A single set pixel, so that each pixel in the result comes from the growth alone.
  auto* bitmap = new GByteBuffer(new uint8_t[4]{0x80, 0, 0, 0}, 4, 1);
  GSquareRenderer renderer;
  GGlyphMetrics metrics{5, 5, 32, 1};
  uint32_t size = 0;
  GByteBuffer* bold = nullptr;
  // Stroke height 20 gives the minimum offset 1. Growth to the left lowers the first metric from 5
  // to 4; growth downward raises the height to 2 but leaves the top at 5.
  ASSERT_EQ(renderer.EmboldenGlyph(bitmap, 1, 1, 180, 1, 1, 20, &metrics, &size, &bold), 1);
  std::unique_ptr<GByteBuffer> owned(bold);
  EXPECT_EQ(metrics, (GGlyphMetrics{4, 5, 32, 2}));  // P = (-1, 0), Q = (0, -1)
  EXPECT_EQ(Picture(bold->GetData(), 4, 2, 2), (std::vector<std::string>{"##", "##"}));
}

TEST(GBitmapGlyphCacheTest, EmboldenRefusesBadSizesAndKeepsTheInput) {
  struct Case {
    const char* edge;
    uint32_t length;
    int32_t width, height, stroke;
  } const cases[] = {
      {"bitmap shorter than its rows", 8, 10, 12, 100},
      {"zero width", 48, 0, 12, 100},
      {"negative height", 48, 10, -1, 100},
      {"width beyond the limit", 48, 100000, 1, 100},
      {"stroke beyond the limit", 48, 10, 12, 1000000},
  };
  GSquareRenderer renderer;
  for (const Case& c : cases) {
    // A 10 pixel wide glyph takes 4 bytes a row, so 12 rows need 48 bytes; the first case offers
    // 8.
    auto* data = new uint8_t[c.length]();
    // Lives on the stack, so a refused call must not delete its input.
    GByteBuffer bitmap(data, c.length, 1);
    GGlyphMetrics metrics{1, 2, 32, 12};
    // A marker: a refusal has to leave the size as well as the metrics untouched.
    uint32_t size = 7;
    GByteBuffer* bold = nullptr;
    EXPECT_EQ(renderer.EmboldenGlyph(&bitmap, c.width, c.height, 0, 1, 1, c.stroke, &metrics, &size,
                                     &bold),
              0)
        << c.edge;
    EXPECT_EQ(bold, nullptr) << c.edge;
    EXPECT_EQ(size, 7u) << c.edge;
    EXPECT_EQ(metrics, (GGlyphMetrics{1, 2, 32, 12})) << c.edge;
  }
  uint8_t bytes[4] = {};
  uint8_t small[4] = {};
  GGlyphMetrics metrics;
  EXPECT_EQ(renderer.EmboldenBitmap(bytes, 4, 10, 1, small, 1, 1, 2, 0, 0, 2, &metrics), 0)
      << "destination too small for the offsets";
}

TEST(GBitmapGlyphCacheTest, RenderedGlyphsAreCachedAndSaved) {
  GSquareRenderer renderer;
  EXPECT_EQ(renderer.GetGlyphCount(), 0u);
  EXPECT_EQ(renderer.GetGlyphMetrics(65, nullptr), 0);
  // Height 3 gives three 4-byte rows, which explains the 12 bytes and the metrics expected below.
  EXPECT_EQ(renderer.RealizeGlyph(1, 65, 0, 3, 1, 1, 0), 1);
  EXPECT_EQ(renderer.GetGlyphCount(), 1u);

  GByteBuffer* bitmap = nullptr;
  GGlyphMetrics metrics;
  ASSERT_EQ(renderer.GetGlyph(65, &bitmap, &metrics), 1);
  // The caller deletes the buffer object, but its bytes stay with the cache, as the owner flag 0
  // shows. It must therefore not be used after the glyph is gone.
  std::unique_ptr<GByteBuffer> borrowed(bitmap);
  EXPECT_EQ(borrowed->IsOwner(), 0);
  EXPECT_EQ(borrowed->GetLength(), 12u);
  EXPECT_EQ(metrics, (GGlyphMetrics{0, 3, 32, 3}));
  EXPECT_EQ(renderer.GetGlyph(66, &bitmap, &metrics), 0);

  // The announced size has to be exact: the writer gets just this much room and must end at its
  // last byte.
  std::vector<unsigned char> buffer(renderer.binaryStoreSize());
  {
    GStreamWriter writer(buffer.data(), buffer.size(), kStreamPortable);
    renderer.saveGuts(*writer.GetStream());
    EXPECT_EQ(writer.GetPosition(), buffer.size());
  }
  GSquareRenderer restored;
  // Must name the same stream format as the writer.
  GStreamReader reader(buffer.data(), buffer.size(), kStreamPortable);
  restored.restoreGuts(*reader.GetStream());
  ASSERT_TRUE(reader.GetStream()->good());
  ASSERT_NE(restored.GetCache(), nullptr);
  EXPECT_TRUE(restored.GetCache()->IsSame(*renderer.GetCache()));
  EXPECT_EQ(restored.GetGlyphMetrics(65, &metrics), 1);
}

}  // namespace
