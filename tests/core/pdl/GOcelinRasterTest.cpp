// The PCL XL back end's images and raster patterns, read back with the tests'
// PCL XL decoder: colour spaces and palettes, compression, clipping, pattern
// upscaling, block splitting, and the image rows compared with the bitmap's
// pixels (after undoing PackBits with a decoder of the test's own).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "device/GConfiguration.h"
#include "device/GState.h"
#include "device/GValueAttribute.h"
#include "foundation/GColorBase.h"
#include "foundation/GDitherMatrix.h"
#include "foundation/GLZWCodec.h"
#include "foundation/GPaletteTable.h"
#include "foundation/MPersistentComposite.h"
#include "graphics/GBitmap.h"
#include "graphics/GClipBase.h"
#include "graphics/GRasterGraphic.h"
#include "graphics/GRasterPaint.h"
#include "pdl/pclxl/GOcelin.h"
#include "tests/core/pdl/OcelinPageFixture.h"
#include "tests/support/SettingIds.h"

namespace {

using Bytes = std::vector<uint8_t>;

// PCL XL operator and attribute numbers, from the format's published tables.
constexpr uint8_t kBeginImage = 0xB0, kReadImage = 0xB1, kEndImage = 0xB2;
constexpr uint8_t kBeginRastPattern = 0xB3, kReadRastPattern = 0xB4, kEndRastPattern = 0xB5;
constexpr uint8_t kSetColorSpace = 0x6A, kSetCursor = 0x6B, kSetBrushSource = 0x63;
// Attributes are numbered separately from operators, so equal values do not clash: 0x63 is both
// SetBrushSource and BlockHeight, and 0x6B both SetCursor and SourceHeight. A number has a meaning
// only together with its kind.
constexpr uint8_t kColorSpace = 0x03, kPaletteDepth = 0x02, kPaletteData = 0x06;
constexpr uint8_t kColorMapping = 0x64, kColorDepth = 0x62, kSourceWidth = 0x6C,
                  kSourceHeight = 0x6B, kDestinationSize = 0x67, kStartLine = 0x6D,
                  kBlockHeight = 0x63, kCompressMode = 0x65, kPatternDefineID = 0x69,
                  kPatternPersistence = 0x68, kPatternSelectID = 0x08, kNullBrush = 0x04,
                  kPoint = 0x4C;

// PackBits as the printer reads it (CompressMode 1).
Bytes UnpackBits(const Bytes& in) {
  Bytes out;
  size_t i = 0;
  while (i < in.size()) {
    // The control byte is signed. 0 to 127 announces that many plus one literal bytes, and -1 to
    // -127 repeats the next byte 1 - control times, so 0xFD = -3 gives four copies. -128 produces
    // nothing and is passed over.
    const auto control = static_cast<int8_t>(in[i++]);
    if (control >= 0) {
      const size_t count = static_cast<size_t>(control) + 1;
      // Cut-off input ends the decoding with what has been read so far. The size check in Rows
      // then reports the shortage, and nothing is read past the end.
      if (i + count > in.size()) break;
      out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(i),
                 in.begin() + static_cast<std::ptrdiff_t>(i + count));
      i += count;
    } else if (control != -128) {
      if (i >= in.size()) break;
      out.insert(out.end(), static_cast<size_t>(1 - control), in[i++]);
    }
  }
  return out;
}

// One-page jobs around what a test draws.
class GOcelinRasterTest : public OcelinPageTest {
 protected:
  void Start(const std::vector<std::pair<int32_t, int32_t>>& settings = {}) { StartPage(settings); }

  // The image rows of every ReadImage/ReadRastPattern, decompressed and cut
  // into rows of `rowBytes`.
  static std::vector<Bytes> Rows(const std::vector<XLOperator>& ops, size_t rowBytes) {
    // Rows collects the blocks of one image in stream order, so pass it the operators of a single
    // image or pattern: the start line it expects is the number of rows gathered so far.
    std::vector<Bytes> rows;
    for (const XLOperator& op : ops) {
      if (op.code != kReadImage && op.code != kReadRastPattern) continue;
      EXPECT_EQ(op.Number(kStartLine), static_cast<double>(rows.size()));
      const Bytes data = op.Number(kCompressMode) == 1 ? UnpackBits(op.data) : op.data;
      // A wrong size is reported without stopping, and the loop below then takes whole rows only,
      // so a short last row is dropped and not read past its end.
      EXPECT_EQ(data.size(), rowBytes * static_cast<size_t>(op.Number(kBlockHeight)));
      for (size_t at = 0; at + rowBytes <= data.size(); at += rowBytes) {
        rows.emplace_back(data.begin() + static_cast<std::ptrdiff_t>(at),
                          data.begin() + static_cast<std::ptrdiff_t>(at + rowBytes));
      }
    }
    return rows;
  }
};

// The bitmap is drawn at its own size, 16 by 3, so the destination size equals the source size.
// The cursor carries the top left corner.
TEST_F(GOcelinRasterTest, OneBitGreyImageWithoutPalette) {
  Start();
  const Bytes pixels{0x81, 0x7E, 0xFF, 0x00, 0x12, 0x34};
  EXPECT_EQ(DrawRaster(PdlBitmap(1, 16, 3, pixels), GRect16(40, 50, 56, 53)), 0);
  const auto drawn = Drawn();
  EXPECT_EQ(Codes(drawn), "SetColorSpace SetCursor BeginImage ReadImage EndImage");
  // The colour space is the only attribute, which shows that no palette was written.
  EXPECT_EQ(drawn[0].attributes.size(), 1u);
  EXPECT_EQ(drawn[0].Number(kColorSpace), 1);
  EXPECT_EQ(drawn[1].Number(kPoint, 0), 40);
  EXPECT_EQ(drawn[1].Number(kPoint, 1), 50);
  const XLOperator& begin = drawn[2];
  EXPECT_EQ(begin.Number(kColorMapping), 0);
  EXPECT_EQ(begin.Number(kColorDepth), 0);
  EXPECT_EQ(begin.Number(kSourceWidth), 16);
  EXPECT_EQ(begin.Number(kSourceHeight), 3);
  EXPECT_EQ(begin.Number(kDestinationSize, 0), 16);
  EXPECT_EQ(begin.Number(kDestinationSize, 1), 3);
  EXPECT_EQ(drawn[3].Number(kCompressMode), 1);
  // Rows are padded to 4 bytes.
  EXPECT_EQ(Rows(drawn, 4),
            (std::vector<Bytes>{{0x81, 0x7E, 0, 0}, {0xFF, 0, 0, 0}, {0x12, 0x34, 0, 0}}));
}

// Of the values tried, only 3 turns PackBits on. The rows must read back the same in each mode, so
// the pixels are checked together with the mode that was announced for them.
TEST_F(GOcelinRasterTest, CompressModeFollowsRasterCompression) {
  const Bytes pixels{0xAA, 0xAA, 0xAA, 0xAA, 0x55, 0x55, 0x55, 0x55};
  for (const auto& [compression, mode] : {std::pair{3, 1}, {0, 0}, {2, 0}}) {
    SCOPED_TRACE(compression);
    // Each pass starts a new job on the same back end, so the output of the one before has to go
    // first.
    channel_.bytes.clear();
    Start({{297, compression}});
    DrawRaster(PdlBitmap(1, 32, 2, pixels), GRect16(0, 0, 32, 2));
    const auto drawn = Drawn();
    ASSERT_EQ(Codes(drawn), "SetColorSpace SetCursor BeginImage ReadImage EndImage");
    EXPECT_EQ(drawn[3].Number(kCompressMode), mode);
    EXPECT_EQ(Rows(drawn, 4),
              (std::vector<Bytes>{{0xAA, 0xAA, 0xAA, 0xAA}, {0x55, 0x55, 0x55, 0x55}}));
  }
}

TEST_F(GOcelinRasterTest, FourBitPaletteInColour) {
  Start({{Setting::kColorMode, 0}});
  GPaletteTable* palette =
      PdlPalette({GRGBColor(255, 0, 0, 255), GRGBColor(0, 255, 0, 255), GRGBColor(1, 2, 3, 255)});
  DrawRaster(PdlBitmap(4, 4, 2, {0x01, 0x20, 0x21, 0x00}, palette), GRect16(0, 0, 4, 2));
  const auto drawn = Drawn();
  ASSERT_EQ(Codes(drawn), "SetColorSpace SetCursor BeginImage ReadImage EndImage");
  EXPECT_EQ(drawn[0].Number(kColorSpace), 2);
  EXPECT_EQ(drawn[0].Number(kPaletteDepth), 2);
  // Four bits index 16 colours of 3 bytes each, so the palette is always filled up to 48 bytes.
  // The three given colours come first and the other 13 entries stay zero.
  Bytes expected(48, 0);
  const Bytes colours{255, 0, 0, 0, 255, 0, 1, 2, 3};
  std::copy(colours.begin(), colours.end(), expected.begin());
  EXPECT_EQ(drawn[0].attributes.at(kPaletteData).bytes, expected);
  // Mapping 1 means that the samples are palette indexes. They are sent unchanged at 4 bits each,
  // 2 bytes to a row plus the padding.
  EXPECT_EQ(drawn[2].Number(kColorMapping), 1);
  EXPECT_EQ(drawn[2].Number(kColorDepth), 1);
  EXPECT_EQ(Rows(drawn, 4), (std::vector<Bytes>{{0x01, 0x20, 0, 0}, {0x21, 0x00, 0, 0}}));
}

// Each call writes one SetColorSpace whether or not a palette goes with it. The return value tells
// the two apart: 1 when a palette was written, 0 when only the colour space was.
TEST_F(GOcelinRasterTest, PaletteWriters) {
  Start();
  std::unique_ptr<GPaletteTable> palette(PdlPalette(
      {GRGBColor(100, 0, 0, 255), GRGBColor(0, 100, 0, 255), GRGBColor(0, 0, 100, 255)}));
  EXPECT_EQ(backEnd_.SetGrayPalette(palette.get(), 1), 1);  // two of the three entries fit
  EXPECT_EQ(backEnd_.SetGrayPalette(nullptr, 8), 0);
  // Samples of 24 bits hold their colours directly, so the palette passed in is ignored.
  EXPECT_EQ(backEnd_.SetRGBPalette(palette.get(), 24), 0);
  const auto drawn = Drawn();
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_EQ(drawn[0].Number(kColorSpace), 1);
  // Grey is weighted by the eye's response: red 100 becomes 30 and green 100 becomes 59. Blue is
  // the third entry and has no place in a one-bit palette.
  EXPECT_EQ(drawn[0].attributes.at(kPaletteData).bytes, (Bytes{30, 59}));
  EXPECT_EQ(drawn[1].attributes.size(), 1u);
  EXPECT_EQ(drawn[2].Number(kColorSpace), 2);
  EXPECT_EQ(drawn[2].attributes.size(), 1u);
}

// The clip test has to come before the first operator is written. Even the colour space would
// otherwise be left in the stream for an image that prints nothing.
TEST_F(GOcelinRasterTest, RasterOutsideTheClipWritesNothing) {
  backEnd_.GetStateFor(244)->SetAttribute(
      new GClipToSingleRectangle(GRect16(0, 0, 100, 100), 0, 1, 900));
  Start();
  DrawRaster(PdlBitmap(1, 8, 2, {0xFF, 0xFF}), GRect16(200, 200, 208, 202));
  EXPECT_EQ(Codes(Drawn()), "");
}

TEST_F(GOcelinRasterTest, RasterIsCutToTheClip) {
  backEnd_.GetStateFor(244)->SetAttribute(
      new GClipToSingleRectangle(GRect16(0, 0, 100, 101), 0, 1, 900));
  Start({{Setting::kRasterCompression, 0}});
  DrawRaster(PdlBitmap(1, 8, 4, {0x11, 0x22, 0x33, 0x44}), GRect16(92, 99, 100, 103));
  const auto drawn = Drawn();
  ASSERT_EQ(Codes(drawn), "SetColorSpace SetCursor BeginImage ReadImage EndImage");
  EXPECT_EQ(drawn[2].Number(kSourceHeight), 2);
  EXPECT_EQ(Rows(drawn, 4), (std::vector<Bytes>{{0x11, 0, 0, 0}, {0x22, 0, 0, 0}}));
}

// Upscaling is left to the printer. The 8 by 8 samples are sent as they are, and the destination
// size of 32 by 32 makes each one cover 4 by 4 device pixels.
TEST_F(GOcelinRasterTest, BrushPatternUpscaledAt600Dpi) {
  Start({{Setting::kPatternUpscaling, 1}});
  const Bytes pixels{0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
  GRasterPaint paint(PdlBitmap(1, 8, 8, pixels), 0, 0);
  EXPECT_EQ(backEnd_.SetBrushRasterPaint(&paint), 0);
  EXPECT_EQ(backEnd_.GetBrushKind(), GOcelin::kPaintPatternNoForeground);
  const auto drawn = Drawn();
  // The pattern has to be complete before SetBrushSource names it, and the id selected must be the
  // id defined, here 1.
  ASSERT_EQ(
      Codes(drawn),
      "SetColorSpace SetCursor BeginRastPattern ReadRastPattern EndRastPattern SetBrushSource");
  const XLOperator& begin = drawn[2];
  EXPECT_EQ(begin.Number(kDestinationSize, 0), 32);
  EXPECT_EQ(begin.Number(kDestinationSize, 1), 32);
  EXPECT_EQ(begin.Number(kSourceWidth), 8);
  EXPECT_EQ(begin.Number(kPatternDefineID), 1);
  EXPECT_EQ(begin.Number(kPatternPersistence), 0);
  EXPECT_EQ(drawn[3].Number(kCompressMode), 0);  // patterns are never compressed
  std::vector<Bytes> expected;
  for (uint8_t byte : pixels) expected.push_back({byte, 0, 0, 0});
  EXPECT_EQ(Rows(drawn, 4), expected);
  EXPECT_EQ(drawn[5].Number(kPatternSelectID), 1);
}

TEST_F(GOcelinRasterTest, PatternScaleByPaintFlags) {
  struct Case {
    const char* edge;
    int32_t upscaling, style, extra;
    double side;
  };
  // The paint's own flags win over the setting. A hatch style is scaled from 8 to 32 with the
  // setting off, and a device-resolution paint stays at 8 with it on.
  for (const Case& c :
       {Case{"hatch asks for upscaling", 0, 1, 0, 32}, Case{"device-resolution paint", 1, 0, 1, 8},
        Case{"upscaling off", 0, 0, 0, 8}}) {
    SCOPED_TRACE(c.edge);
    channel_.bytes.clear();
    Start({{277, c.upscaling}});
    // The bitmap is twice as high as it is wide, 8 by 16, which shows that the tile is made square
    // from the smaller side: 8 by 8, or 32 by 32 when scaled.
    GRasterPaint paint(PdlBitmap(1, 8, 16, Bytes(16, 0xF0)), c.style, c.extra);
    backEnd_.SetPenRasterPaint(&paint);
    const auto drawn = Drawn();
    ASSERT_EQ(drawn.size(), 6u);
    EXPECT_EQ(drawn[2].Number(kDestinationSize, 0), c.side);  // the smaller side
    EXPECT_EQ(drawn[2].Number(kDestinationSize, 1), c.side);
  }
}

// Without a bitmap DefinePattern returns 0 and writes nothing. The brush is then set to none, so
// an earlier brush does not stay in force.
TEST_F(GOcelinRasterTest, PaintWithoutBitmapSelectsNullBrush) {
  Start();
  GRasterPaint paint;
  EXPECT_EQ(backEnd_.DefinePattern(&paint, 1), 0);
  backEnd_.SetBrushRasterPaint(&paint);
  const auto drawn = Drawn();
  ASSERT_EQ(Codes(drawn), "SetBrushSource");
  EXPECT_TRUE(drawn[0].Has(kNullBrush));
}

TEST_F(GOcelinRasterTest, RowsAreGatheredIntoBlocks) {
  // 1000-byte rows: 16 fit below 16,384 bytes.
  Bytes pixels(1000 * 40);
  // The row number is added because 7 x 1000 is 88 modulo 256, so without it row 32 would equal
  // row 0. With it row y starts at 89y modulo 256, which differs for all 40 rows, and a swapped
  // block cannot pass unnoticed.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 + i / 1000);
  Start({{Setting::kRasterCompression, 0}});
  DrawRaster(PdlBitmap(1, 8000, 40, pixels), GRect16(0, 0, 8000, 40));
  const auto drawn = Drawn();
  std::vector<double> heights;
  for (const XLOperator& op : drawn) {
    if (op.code == kReadImage) heights.push_back(op.Number(kBlockHeight));
  }
  // 16 rows make 16,000 bytes and a 17th would make 17,000, past the block size. The 40 rows are
  // therefore split 16 + 16 + 8.
  EXPECT_EQ(heights, (std::vector<double>{16, 16, 8}));
  const auto rows = Rows(drawn, 1000);
  ASSERT_EQ(rows.size(), 40u);
  for (size_t y = 0; y < rows.size(); ++y) {
    EXPECT_EQ(rows[y], Bytes(pixels.begin() + static_cast<std::ptrdiff_t>(y * 1000),
                             pixels.begin() + static_cast<std::ptrdiff_t>((y + 1) * 1000)))
        << "row " << y;
  }
}

// A row is not split between blocks: at 18,000 bytes it exceeds the block size, yet it goes out
// whole in its own ReadImage. Both compression settings are tried, since the block count must be
// the same.
TEST_F(GOcelinRasterTest, RowLargerThanABlockTravelsAlone) {
  // 24-bit colour rows of 6000 pixels: 18,000 bytes each.
  const int16_t width = 6000;
  Bytes pixels(static_cast<size_t>(width) * 3 * 3);
  // 251 does not divide the 18,000-byte row, so the rows start with different values, and the
  // bytes within a pixel differ, which makes exchanged channels visible.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i % 251);
  for (int compression : {0, 3}) {
    SCOPED_TRACE(compression);
    channel_.bytes.clear();
    Start({{Setting::kColorMode, 0}, {Setting::kRasterCompression, compression}});
    DrawRaster(PdlBitmap(24, width, 3, pixels), GRect16(0, 0, width, 3));
    const auto drawn = Drawn();
    ASSERT_EQ(Codes(drawn),
              "SetColorSpace SetCursor BeginImage ReadImage ReadImage ReadImage EndImage");
    EXPECT_EQ(drawn[2].Number(kColorDepth), 2);
    EXPECT_EQ(drawn[2].Number(kColorMapping), 0);
    const auto rows = Rows(drawn, 18000);
    ASSERT_EQ(rows.size(), 3u);
    // The bitmap stores blue, green, red; the image rows are red, green, blue.
    for (size_t y = 0; y < 3; ++y) {
      const size_t base = y * 18000;
      EXPECT_EQ(rows[y][0], pixels[base + 2]);
      EXPECT_EQ(rows[y][2], pixels[base]);
      // The last byte of a row is the blue of pixel 5,999, stored first in that pixel at 5,999 x 3
      // = 17,997.
      EXPECT_EQ(rows[y][17999], pixels[base + 17997]);
    }
  }
}

// A grey image drawn larger than its samples goes out once, at its own
// resolution, with the destination's size: the printer stretches it. Rows are
// brought to device pixels only to reduce them (in either direction) or to
// dither them with the back end's matrix, which works on device pixels.
struct StretchCase {
  const char* edge;
  GRect16 destination;
  // True installs the back end's own dither matrix, which brings the rows to device pixels even
  // when the image is enlarged.
  bool matrix;
  bool colour;
  double sourceWidth, sourceHeight, depth;
};

// Googletest finds this function through the type's namespace and uses it to show a failing case
// by its name; otherwise it would print the raw bytes of the struct.
void PrintTo(const StretchCase& c, std::ostream* out) { *out << c.edge; }

class GOcelinStretchTest : public GOcelinRasterTest,
                           public ::testing::WithParamInterface<StretchCase> {};

TEST_P(GOcelinStretchTest, SamplesGoOutAtTheirOwnResolutionUnlessReducedOrDithered) {
  const StretchCase& c = GetParam();
  // The matrix is set up two containers deep, in the form the back end takes as its configuration.
  // It has to be there before the job starts and the image is drawn.
  if (c.matrix) {
    const uint8_t thresholds[4] = {64, 128, 192, 255};
    auto* matrix = new GDitherMatrix(2, 2, thresholds, 600, 0);
    matrix->SetState(1);
    auto* matrices = new MPersistentComposite(330);
    matrices->AddChild(matrix);
    auto* configuration = new GConfiguration;
    configuration->AddChild(matrices);
    backEnd_.SetConfiguration(configuration);
  }
  std::vector<std::pair<int32_t, int32_t>> settings{{Setting::kRasterCompression, 0}};
  if (c.colour) settings.emplace_back(Setting::kColorMode, 0);
  Start(settings);
  const Bytes pixels{10, 20, 30, 40, 50, 60, 70, 80};
  EXPECT_EQ(DrawRaster(PdlBitmap(8, 4, 2, pixels), c.destination), 0);
  const auto drawn = Drawn();
  // The operators before SetCursor are left out of the comparison, because the colour set-up is
  // not what this test checks. If SetCursor were missing, substr would throw and the test would
  // fail there.
  ASSERT_EQ(Codes(drawn).substr(Codes(drawn).find("SetCursor")),
            "SetCursor BeginImage ReadImage EndImage");
  // Counting from the end finds the operators wherever the colour set-up stops, as the tail has
  // just been shown to be four long.
  const XLOperator& cursor = drawn[drawn.size() - 4];
  const XLOperator& begin = drawn[drawn.size() - 3];
  EXPECT_EQ(cursor.Number(kPoint, 0), c.destination.GetLeft());
  EXPECT_EQ(cursor.Number(kPoint, 1), c.destination.GetTop());
  EXPECT_EQ(begin.Number(kSourceWidth), c.sourceWidth);
  EXPECT_EQ(begin.Number(kSourceHeight), c.sourceHeight);
  EXPECT_EQ(begin.Number(kColorDepth), c.depth);
  EXPECT_EQ(begin.Number(kDestinationSize, 0), c.destination.Width());
  EXPECT_EQ(begin.Number(kDestinationSize, 1), c.destination.Height());
  // The samples are compared only where they are sent unchanged and in grey. In the other cases
  // the size and depth above show which way was taken.
  if (c.sourceWidth == 4 && !c.colour) {
    EXPECT_EQ(Rows(drawn, 4), (std::vector<Bytes>{{10, 20, 30, 40}, {50, 60, 70, 80}}));
  }
}

// Reducing one direction is enough to bring both to device pixels: 4 by 2 drawn at 12 by 1 is sent
// as 12 by 1, not as 4 by 1. Dithering the 8 by 4 destination also lowers the depth to 0, one bit
// per sample.
INSTANTIATE_TEST_SUITE_P(
    Cases, GOcelinStretchTest,
    ::testing::Values(
        StretchCase{"Stretched", GRect16(100, 200, 108, 204), false, false, 4, 2, 2},
        StretchCase{"StretchedInColour", GRect16(100, 200, 108, 204), false, true, 4, 2, 2},
        StretchCase{"WiderButShorter", GRect16(100, 200, 112, 201), false, false, 12, 1, 2},
        StretchCase{"Shrunk", GRect16(100, 200, 102, 201), false, false, 2, 1, 2},
        StretchCase{"StretchedAndDithered", GRect16(100, 200, 108, 204), true, false, 8, 4, 0}),
    [](const ::testing::TestParamInfo<StretchCase>& info) { return std::string(info.param.edge); });

TEST_F(GOcelinRasterTest, LzwBitmapIsExpandedFirst) {
  const Bytes pixels{0x0F, 0xF0, 0x3C, 0xC3, 0x00, 0xFF};
  std::istringstream in(std::string(pixels.begin(), pixels.end()));
  std::ostringstream codes;
  GLZWCodec codec;
  ASSERT_EQ(codec.Compress(in, codes), 1);
  // The compressed data starts with the expanded length in four bytes, low byte first, here 6, 0,
  // 0, 0. The LZW codes follow directly behind it.
  Bytes data{static_cast<uint8_t>(pixels.size()), 0, 0, 0};
  for (char c : codes.str()) data.push_back(static_cast<uint8_t>(c));
  GBitmapDescription description;
  // The description takes over the array allocated on the next line, so the test must not free it.
  description.ownsData = 1;
  description.data = new uint8_t[data.size()];
  std::memcpy(description.data, data.data(), data.size());
  // The size counts the stored bytes, that is the four length bytes and the codes, and not the
  // expanded pixels.
  description.dataSize = static_cast<uint32_t>(data.size());
  description.bounds = GRect16(0, 0, 16, 3);
  description.bitsPerSample = 1;
  description.compression = GBitmapImp::kCompressionLzw;
  Start({{Setting::kRasterCompression, 0}});
  DrawRaster(GBitmap(description), GRect16(0, 0, 16, 3));
  // PCL XL gets plain rows: the 2-byte rows appear expanded and padded to 4, as for a bitmap that
  // was never compressed.
  EXPECT_EQ(Rows(Drawn(), 4),
            (std::vector<Bytes>{{0x0F, 0xF0, 0, 0}, {0x3C, 0xC3, 0, 0}, {0x00, 0xFF, 0, 0}}));
}

}  // namespace
