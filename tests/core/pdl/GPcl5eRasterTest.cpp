// Raster graphics in the PCL 5e back end, read back with the tests' PCL
// tokenizer and raster decoder (PackBits and adaptive compression written
// from their published definitions): monochrome rows in mode 2 equal the
// bitmap's pixels with 1 for black, colour rows in mode 5 equal its colours
// through the palette the job wrote, the printer's scaling in decipoints,
// palettes, clipping and rows as long as a PCL data block allows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/GRect16.h"
#include "foundation/GStatusCodes.h"
#include "graphics/GClipBase.h"
#include "graphics/GRasterGraphic.h"
#include "pdl/pcl5e/GPcl5e.h"
#include "tests/core/pdl/Pcl5eColorFixture.h"

namespace {

using namespace std::string_literals;

class GPcl5eRasterTest : public Pcl5eColorTest {
 protected:
  // The palette entries the job wrote ("*v#A", "#B", "#C", "#I"), by index.
  static std::vector<std::vector<int>> PaletteEntries(const PclJob& job) {
    std::vector<std::vector<int>> entries;
    std::vector<int> rgb;
    for (const PclToken& t : job.tokens) {
      if (t.kind != PclToken::kEscape || t.parameterized != '*' || t.group != 'v') continue;
      if (t.parameter == 'A' || t.parameter == 'B' || t.parameter == 'C') {
        rgb.push_back(static_cast<int>(t.Number()));
      } else if (t.parameter == 'I') {
        const auto index = static_cast<size_t>(t.Number());
        if (entries.size() <= index) entries.resize(index + 1);
        entries[index] = rgb;
        rgb.clear();
      }
    }
    return entries;
  }
};

TEST_F(GPcl5eRasterTest, MonochromeRowsArePackBitsWithOneBitForBlack) {
  Start();
  // 16 x 4, 1 = white: a checker of bytes and a white and a black row.
  const PdlBytes rows{0xF0, 0x0F, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00};
  const GBitmap bitmap = PdlBitmap(1, 16, 4, rows);
  ASSERT_EQ(DrawRaster(bitmap, GRect16(1000, 2000, 1016, 2004)), 0);
  ASSERT_EQ(DrawRaster(bitmap, GRect16(1000, 3000, 1016, 3004)), 0);
  const PclJob job = Finish();
  const std::vector<PclRasterImage> images = PclRasterImages(job, 1);
  ASSERT_EQ(images.size(), 2u);
  for (const PclRasterImage& image : images) {
    EXPECT_EQ(image.error, "");
    EXPECT_EQ(image.width, 16);
    EXPECT_EQ(image.method, 2);
    EXPECT_EQ(image.transfers, 4);  // one transfer per row
    EXPECT_FALSE(image.ended);
    EXPECT_EQ(image.rows,
              (std::vector<PdlBytes>{{0x0F, 0xF0}, {0xFF, 0x00}, {0, 0}, {0xFF, 0xFF}}));
  }
  // The presentation once; the cursor at the destination on the PCL
  // logical page: the printable area starts 50 dots left of it and 100 dots
  // below the paper's top.
  EXPECT_EQ(job.Count("*r0F"), 1);
  EXPECT_NE(job.Find("*p950X"), -1);
  EXPECT_NE(job.Find("*p2100Y"), -1);
}

TEST_F(GPcl5eRasterTest, MonochromeGreyIsDitheredWithTheJobMatrix) {
  Start();
  // Grey 100 is white under thresholds 64 only: 0 1 / 1 1 in the 2 x 2
  // cell, repeated over 4 x 2 pixels.
  const PdlBytes grey(8, 100);
  ASSERT_EQ(DrawRaster(PdlBitmap(8, 4, 2, grey), GRect16(1000, 1000, 1004, 1002)), 0);
  const PclJob job = Finish();
  const std::vector<PclRasterImage> images = PclRasterImages(job, 1);
  ASSERT_EQ(images.size(), 1u);
  ASSERT_EQ(images[0].rows.size(), 2u);
  // Bits past the announced width do not print.
  EXPECT_EQ(images[0].rows[0][0] & 0xF0, 0x50);
  EXPECT_EQ(images[0].rows[1][0] & 0xF0, 0xF0);
}

TEST_F(GPcl5eRasterTest, ColourImagesAreScaledByThePrinter) {
  Start(0);
  // 100 x 50, blue, green, red per pixel.
  PdlBytes pixels;
  for (int y = 0; y < 50; ++y) {
    for (int x = 0; x < 100; ++x) {
      pixels.push_back(static_cast<uint8_t>(y * 5));
      pixels.push_back(static_cast<uint8_t>(255 - x * 2));
      pixels.push_back(static_cast<uint8_t>(x * 2));
    }
  }
  ASSERT_EQ(DrawRaster(PdlBitmap(24, 100, 50, pixels), GRect16(600, 600, 800, 700)), 0);
  const PclJob job = Finish();
  const std::vector<PclRasterImage> images = PclRasterImages(job, 24);
  ASSERT_EQ(images.size(), 1u);
  const PclRasterImage& image = images[0];
  EXPECT_EQ(image.error, "");
  // 200 x 100 dots at 600 dpi: 240.0 by 120.0 decipoints.
  EXPECT_EQ(image.destination, "240.0x120.0");
  EXPECT_EQ(image.width, 100);
  EXPECT_EQ(image.height, 50);
  EXPECT_EQ(image.method, 5);
  EXPECT_TRUE(image.ended);
  ASSERT_EQ(image.rows.size(), 50u);
  for (int y = 0; y < 50; ++y) {
    for (int x = 0; x < 100; ++x) {
      const uint8_t* p = &image.rows[y][static_cast<size_t>(x) * 3];
      ASSERT_EQ((std::vector<int>{p[0], p[1], p[2]}), (std::vector<int>{x * 2, 255 - x * 2, y * 5}))
          << x << "," << y;
    }
  }
  // Direct colour: the raster object type, no palette.
  EXPECT_NE(job.Find("&p3S"), -1);
  EXPECT_TRUE(PaletteEntries(job).empty());
}

TEST_F(GPcl5eRasterTest, IndexedRowsGoThroughAPaletteWrittenOncePerObjectType) {
  Start(0);
  // 4 bits, three colours; rows of indices 0 1 2 0.
  const PdlBytes rows{0x01, 0x20, 0x12, 0x00};
  auto bitmap = [&] {
    return PdlBitmap(
        4, 4, 2, rows,
        PdlPalette({GRGBColor(255, 0, 0, 0), GRGBColor(0, 255, 0, 0), GRGBColor(0, 0, 255, 0)}));
  };
  ASSERT_EQ(DrawRaster(bitmap(), GRect16(100, 100, 104, 102)), 0);
  ASSERT_EQ(DrawRaster(bitmap(), GRect16(200, 100, 204, 102)), 0);
  const PclJob job = Finish();
  const std::vector<std::vector<int>> entries = PaletteEntries(job);
  ASSERT_EQ(entries.size(), 16u);
  EXPECT_EQ(entries[0], (std::vector<int>{255, 0, 0}));
  EXPECT_EQ(entries[2], (std::vector<int>{0, 0, 255}));
  for (size_t i = 3; i < 16; ++i) EXPECT_EQ(entries[i], (std::vector<int>{0, 0, 0})) << i;
  EXPECT_EQ(job.Count("*v15I"), 1);  // the same palette is not written twice
  EXPECT_NE(job.Find("&p5S"), -1);   // raster with a 4-bit palette
  const std::vector<PclRasterImage> images = PclRasterImages(job, 4);
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[1].rows, (std::vector<PdlBytes>{{0x01, 0x20}, {0x12, 0x00}}));
}

TEST_F(GPcl5eRasterTest, GreyModeWritesPaletteColoursAsGreys) {
  Start(1);
  const PdlBytes rows{0x40};
  ASSERT_EQ(DrawRaster(PdlBitmap(1, 2, 1, rows,
                                 PdlPalette({GRGBColor(255, 0, 0, 0), GRGBColor(0, 0, 255, 0)})),
                       GRect16(100, 100, 102, 101)),
            0);
  const PclJob job = Finish();
  const std::vector<std::vector<int>> entries = PaletteEntries(job);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0], (std::vector<int>{76, 76, 76}));
  EXPECT_EQ(entries[1], (std::vector<int>{28, 28, 28}));
}

TEST_F(GPcl5eRasterTest, ClipsCutOrSuppressTheImage) {
  Start();
  const PdlBytes black(2 * 8, 0);
  const GBitmap bitmap = PdlBitmap(1, 16, 8, black);
  backEnd_.GetStateFor(244)->SetAttribute(
      new GClipToSingleRectangle(GRect16(0, 0, 100, 100), 0, 1, 900));
  ASSERT_EQ(DrawRaster(bitmap, GRect16(500, 500, 516, 508)), 0);
  // Two rectangles: the image goes once per rectangle, cut to it.
  backEnd_.GetStateFor(244)->SetAttribute(new GClipToRectangle(
      std::vector<GRect16>{GRect16(500, 500, 508, 504), GRect16(500, 504, 516, 508)}, 0, 1, 900));
  ASSERT_EQ(DrawRaster(bitmap, GRect16(500, 500, 516, 508)), 0);
  const PclJob job = Finish();
  const std::vector<PclRasterImage> images = PclRasterImages(job, 1);
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0].width, 8);
  EXPECT_EQ(images[0].rows.size(), 4u);
  EXPECT_EQ(images[1].width, 16);
  EXPECT_EQ(images[1].rows.size(), 4u);
}

TEST_F(GPcl5eRasterTest, RowsAsLongAsABlockGoOneBlockEachAndLongerOnesAreRefused) {
  Start(0, -1,
        new GMedia("Wide", GPoint16(12000, 2000), GPoint16(11800, 1800), GPoint16(100, 100), 0, 1,
                   600, 600, 259, 1, nullptr, nullptr));
  // 24-bit rows of 9,500 pixels (28,500 bytes) leave no room for a second
  // row in a block: three rows, three transfers, each from a zero seed.
  PdlBytes pixels;
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 9500; ++x) {
      pixels.push_back(static_cast<uint8_t>(x));
      pixels.push_back(static_cast<uint8_t>(x / 256));
      pixels.push_back(static_cast<uint8_t>(y));
    }
  }
  // From x 100: the PCL cursor cannot reach the 50 dots left of the
  // logical page, and raster there is clipped.
  ASSERT_EQ(DrawRaster(PdlBitmap(24, 9500, 3, pixels), GRect16(100, 0, 9600, 3)), 0);
  // 11,000 pixels make rows of 33,000 bytes, more than any data count.
  const PdlBytes wide(static_cast<size_t>(11000) * 3, 0x80);
  const size_t before = channel_.bytes.size();
  EXPECT_EQ(DrawRaster(PdlBitmap(24, 11000, 1, wide), GRect16(0, 100, 11000, 101)),
            Status::kInvalidParameter);
  EXPECT_EQ(channel_.bytes.size(), before);
  const PclJob job = Finish();
  const std::vector<PclRasterImage> images = PclRasterImages(job, 24);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].error, "");
  EXPECT_EQ(images[0].transfers, 3);
  ASSERT_EQ(images[0].rows.size(), 3u);
  for (int y = 0; y < 3; ++y) {
    EXPECT_EQ(images[0].rows[y][3 * 9000], y) << y;
    EXPECT_EQ(images[0].rows[y][3 * 9000 + 1], 9000 / 256) << y;
    EXPECT_EQ(images[0].rows[y][3 * 9000 + 2], 9000 % 256) << y;
  }
  for (const PclToken& t : job.tokens) EXPECT_LE(t.data.size(), GPcl5e::kMaxDataCount);
}

}  // namespace
