// Bitmaps: row geometry, the row reader over every layout, run-length
// decoding (checked against BMP files decoded by an independent decoder),
// palette reduction, hatch patterns, store sharing and restore checks.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/GColorBase.h"
#include "foundation/GPaletteTable.h"
#include "foundation/GStreamWrappers.h"
#include "foundation/MPersistentComposite.h"
#include "graphics/GBitmap.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The tests fill this aggregate by position, so the order and defaults of its members matter: {8,
// 1, 4, 3, 1, 0, 1} is 8 bits, one plane, 4 by 3 pixels, alignment 1, colour order 0 and
// bottom-up. Members left out keep values that mean an uncompressed, unpadded, top-down bitmap.
struct Layout {
  uint8_t bits = 8;
  uint8_t planes = 1;
  int16_t width = 1;
  int16_t height = 1;
  uint8_t alignment = 1;
  int32_t colorOrder = 0;
  int32_t bottomUp = 0;
  int32_t compression = 0;
};

// The table gets pointers into a local vector that dies on return, so this helper works only while
// the GPaletteTable constructor does not hold on to them. The copies are complete before their
// addresses are taken, so no reallocation can move them.
GPaletteTable* Palette(const std::vector<GRGBColor>& colors) {
  std::vector<GColorBase*> entries;
  std::vector<GRGBColor> copies(colors);
  for (GRGBColor& color : copies) entries.push_back(&color);
  return new GPaletteTable(entries);
}

// Builds the bitmap over a heap copy of the bytes and, through ownsData, hands that array over, so
// callers do not free it. The palette pointer goes into the description as it is.
GBitmap MakeBitmap(const Layout& layout, const Bytes& bytes, GPaletteTable* palette = nullptr) {
  GBitmapDescription description;
  description.ownsData = 1;
  // An empty input still gets a one-byte array while dataSize stays 0, which lets the tests pass a
  // bitmap with no data at all.
  description.data = new uint8_t[bytes.empty() ? 1 : bytes.size()];
  if (!bytes.empty()) std::memcpy(description.data, bytes.data(), bytes.size());
  description.dataSize = static_cast<uint32_t>(bytes.size());
  description.rowAlignment = layout.alignment;
  description.bounds = GRect16(0, 0, layout.width, layout.height);
  description.bitsPerSample = layout.bits;
  description.planes = layout.planes;
  description.colorOrder = layout.colorOrder;
  description.compression = layout.compression;
  description.bottomUp = layout.bottomUp;
  description.palette = palette;
  return GBitmap(description);
}

// Reads pixels x0 up to but not including x1. The buffer has four spare bytes, and the result is
// cut to the count GetRow returns, so a refused row comes back as an empty vector and a wrong
// length fails the comparison as surely as a wrong byte.
Bytes Row(const GBitmap& bitmap, uint32_t x0, uint32_t x1, uint32_t y, int32_t mode) {
  Bytes row(bitmap.GetRowBytes(x0, x1) + 4, 0xCD);
  row.resize(bitmap.GetRow(row.data(), x0, x1, y, mode));
  return row;
}

// Writes through a pointer, so the bytes start with the pointer form that Restore reads back and
// that the offsets in the damage test count from. The 64 spare bytes are trimmed off by the
// writer's final position.
Bytes Save(const GObjectBase& object) {
  Bytes buffer(object.recursiveStoreSize() + 64);
  GStreamWriter writer(buffer.data(), buffer.size(), kStreamPortable);
  *writer.GetStream() << &object;
  buffer.resize(writer.GetPosition());
  return buffer;
}

// The stream state goes out through ok because the reader is gone when the function returns. The
// pointer starts as null, so a restore that produces nothing yields an empty unique_ptr instead of
// a stray address.
std::unique_ptr<GObjectBase> Restore(const Bytes& bytes, bool* ok) {
  GStreamReader reader(bytes.data(), bytes.size(), kStreamPortable);
  GObjectBase* restored = nullptr;
  *reader.GetStream() >> restored;
  *ok = reader.GetStream()->good();
  return std::unique_ptr<GObjectBase>(restored);
}

TEST(GBitmap, RowGeometryAndDeliveredDepth) {
  struct Case {
    const char* name;
    Layout layout;
    uint32_t stride;
    uint32_t bitsPerPixel;
  };
  // Stride is the row's bits rounded up to whole bytes and then to the alignment: 10 pixels of 24
  // bits make 30 bytes, padded to 32, and 5 pixels of 4 bits make 20 bits, so 3 bytes, padded to
  // 4. With planes it covers one plane's row, so 2 pixels in three 8-bit planes give 4, not 12.
  const Case cases[] = {
      {"24 bits, 10 wide, rows padded to 4", {24, 1, 10, 2, 4}, 32, 24},
      {"4 bits, 5 wide, rows padded to 2", {4, 1, 5, 1, 2}, 4, 4},
      {"1 bit, 9 wide, unpadded", {1, 1, 9, 1, 1}, 2, 1},
      {"1 bit in 3 planes delivers 4", {1, 3, 8, 1, 1}, 1, 4},
      {"8 bits in 3 planes delivers 24", {8, 3, 2, 1, 4}, 4, 24},
      {"16 bits deliver 24", {16, 1, 3, 1, 4}, 8, 24},
      {"32 bits deliver 24", {32, 1, 1, 1, 1}, 4, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 64 bytes are enough for the largest case, two rows of 32.
    const GBitmap bitmap = MakeBitmap(c.layout, Bytes(64));
    EXPECT_EQ(bitmap.GetStride(), c.stride);
    EXPECT_EQ(bitmap.GetBitsPerPixel(), c.bitsPerPixel);
  }
}

TEST(GBitmap, GetRowDeliversEveryLayout) {
  struct Case {
    const char* name;
    Layout layout;
    Bytes data;
    // x1 is exclusive. For pixels 3 to 9 of 0xB3 0x40 the bits are 1001101; GetRow moves them to
    // the top of the byte and leaves the last bit 0, which gives 0x9A.
    uint32_t x0, x1, y;
    // For 24-bit output, mode 2 delivers blue first and mode 3 red first, whatever the stored
    // order, so bytes are swapped only when colorOrder and mode disagree. Modes 0, 1 and 4 appear
    // here with one grey byte a pixel, weighted 30, 59 and 11 with integer division: red 200,
    // green 20, blue 10 gives 7290 / 100 = 72.
    int32_t mode;
    // Empty where GetRow must refuse the request outright instead of delivering part of a row. Two
    // rows of 4 bytes need 8, so with 5 bytes of data row 1 is refused although its first byte is
    // there.
    Bytes expected;
  };
  // clang-format off
  const Case cases[] = {
      {"1 bit from an unaligned pixel", {1, 1, 10, 1}, {0xB3, 0x40}, 3, 10, 0, 3, {0x9A}},
      {"4 bits from an odd pixel", {4, 1, 6, 1}, {0x12, 0x34, 0x56}, 1, 4, 0, 3, {0x23, 0x45}},
      {"8 bits, a slice", {8, 1, 5, 1}, {1, 2, 3, 4, 5}, 1, 4, 0, 3, {2, 3, 4}},
      {"24 bits as stored in mode 2", {24, 1, 2, 1}, {1, 2, 3, 4, 5, 6}, 0, 2, 0, 2,
       {1, 2, 3, 4, 5, 6}},
      {"24 bits reversed in mode 3", {24, 1, 2, 1}, {1, 2, 3, 4, 5, 6}, 1, 2, 0, 3, {6, 5, 4}},
      {"24 bits in red, green, blue order, mode 3", {24, 1, 1, 1, 1, 1}, {1, 2, 3}, 0, 1, 0, 3,
       {1, 2, 3}},
      {"24 bits in red, green, blue order, mode 2", {24, 1, 1, 1, 1, 1}, {1, 2, 3}, 0, 1, 0, 2,
       {3, 2, 1}},
      {"24 bits grey, blue first", {24, 1, 2, 1}, {10, 20, 200, 255, 255, 255}, 0, 2, 0, 0,
       {(30 * 200 + 59 * 20 + 11 * 10) / 100, 255}},
      {"24 bits grey, red first", {24, 1, 1, 1, 1, 1}, {10, 20, 200}, 0, 1, 0, 4,
       {(30 * 10 + 59 * 20 + 11 * 200) / 100}},
      {"16 bits without masks: 0x7FFF", {16, 1, 1, 1}, {0xFF, 0x7F}, 0, 1, 0, 2, {248, 248, 248}},
      {"16 bits without masks: red only", {16, 1, 1, 1}, {0x00, 0x7C}, 0, 1, 0, 2, {0, 0, 248}},
      {"32 bits without masks, mode 2", {32, 1, 1, 1}, {0x33, 0x22, 0x11, 0}, 0, 1, 0, 2,
       {0x33, 0x22, 0x11}},
      {"32 bits without masks, mode 3", {32, 1, 1, 1}, {0x33, 0x22, 0x11, 0}, 0, 1, 0, 3,
       {0x11, 0x22, 0x33}},
      {"8 bits in 3 planes, mode 2", {8, 3, 1, 1}, {10, 20, 30}, 0, 1, 0, 2, {10, 20, 30}},
      {"8 bits in 3 planes, mode 3", {8, 3, 1, 1}, {10, 20, 30}, 0, 1, 0, 3, {30, 20, 10}},
      {"8 bits in 3 planes, grey (red is plane 2)", {8, 3, 1, 1}, {10, 20, 30}, 0, 1, 0, 1,
       {(30 * 30 + 59 * 20 + 11 * 10) / 100}},
      {"1 bit in 3 planes, odd pixel count pads with 7", {1, 3, 3, 1}, {0xA0, 0x60, 0xC0},
       0, 3, 0, 2, {0x53, 0x67}},
      {"1 bit in 3 planes, swapped planes", {1, 3, 3, 1}, {0xA0, 0x60, 0xC0}, 0, 3, 0, 3,
       {0x56, 0x37}},
      {"bottom-up: row 0 is the last in memory", {8, 1, 4, 3, 1, 0, 1},
       {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3}, 0, 4, 0, 3, {3, 3, 3, 3}},
      {"row beyond the height", {8, 1, 2, 1}, {1, 2}, 0, 2, 1, 3, {}},
      {"columns beyond the width", {8, 1, 2, 1}, {1, 2}, 0, 3, 0, 3, {}},
      {"data too short for the row", {8, 1, 4, 2}, {1, 2, 3, 4, 5}, 0, 4, 1, 3, {}},
      {"LZW-compressed data is not read as rows", {8, 1, 2, 1, 1, 0, 0, 3},
       {2, 0, 0, 0, 1, 2, 3, 4}, 0, 2, 0, 3, {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GBitmap bitmap = MakeBitmap(c.layout, c.data);
    // In the three-plane 1-bit cases a pixel becomes a nibble with one bit from each plane. Planes
    // 0xA0, 0x60 and 0xC0 start with 101, 011 and 110; mode 2 puts plane 0 highest, so the pixels
    // are 5, 3 and 6, and the unused last nibble is 7. Mode 3 puts plane 2 highest and gives 5, 6
    // and 3.
    EXPECT_EQ(Row(bitmap, c.x0, c.x1, c.y, c.mode), c.expected);
  }
}

// Each masked channel is shifted to the top of its byte, not stretched to 255: the 5-bit red 31
// becomes 31 * 8 = 248 and the 6-bit green 63 becomes 63 * 4 = 252. Without masks a 16-bit pixel
// is read with five bits a channel, as the table above shows for 0x7C00.
TEST(GBitmap, SixteenBitsWithGivenMasksScaleEachChannel) {
  GBitmapDescription description;
  description.ownsData = 1;
  description.data = new uint8_t[2]{0xE0, 0xFF};  // 0xFFE0: red 31, green 63, blue 0
  description.dataSize = 2;
  description.bounds = GRect16(0, 0, 1, 1);
  description.bitsPerSample = 16;
  description.masksGiven = 1;
  description.redMask = 0xF800;
  description.greenMask = 0x07E0;
  description.blueMask = 0x001F;
  const GBitmap bitmap(description);
  EXPECT_TRUE(bitmap.HasChannelMasks());
  EXPECT_EQ(Row(bitmap, 0, 1, 0, 3), (Bytes{248, 252, 0}));
}

// --- Run-length decoding -----------------------------------------------------

struct BmpFile {
  // The zeros also report failure: ReadBmp returns them unchanged for a file it cannot use, and
  // the compression check in the test then stops the case.
  int32_t width = 0;
  int32_t height = 0;
  uint16_t bitCount = 0;
  uint32_t compression = 0;
  Bytes pixels;
  std::vector<GRGBColor> palette;
};

// Reads n bytes, lowest first, so 0x28 0 0 0 gives 40. n must not exceed 4, the size of the
// result. A position past the end makes at() throw, so a truncated file ends the test with an
// exception and not with garbage.
uint32_t Little(const Bytes& b, size_t at, size_t n) {
  uint32_t value = 0;
  for (size_t i = 0; i < n; ++i) value |= static_cast<uint32_t>(b.at(at + i)) << (8 * i);
  return value;
}

// Resolved from this source file and not from the working directory, so the source tree must still
// be in place when the tests run.
std::filesystem::path Fixture(const char* name) {
  return std::filesystem::path(__FILE__).parent_path() / "fixtures" / name;
}

// The few header fields a run-length BMP file needs (BITMAPINFOHEADER only).
BmpFile ReadBmp(const char* name) {
  std::ifstream in(Fixture(name), std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration. A file that cannot be opened gives an empty vector, which the size check below
  // catches.
  const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  BmpFile bmp;
  // 54 bytes are the 14-byte file header plus the 40-byte info header, so the header fields read
  // below lie within the file once this check has passed.
  if (file.size() < 54 || file[0] != 'B' || file[1] != 'M') return bmp;
  const uint32_t offset = Little(file, 10, 4);
  const uint32_t headerSize = Little(file, 14, 4);
  bmp.width = static_cast<int32_t>(Little(file, 18, 4));
  bmp.height = static_cast<int32_t>(Little(file, 22, 4));
  bmp.bitCount = static_cast<uint16_t>(Little(file, 28, 2));
  bmp.compression = Little(file, 30, 4);
  uint32_t colors = Little(file, 46, 4);
  // A colour count of 0 stands for the full table of the depth: 256 entries for 8 bits, 16 for 4
  // bits.
  if (colors == 0) colors = 1u << bmp.bitCount;
  for (uint32_t i = 0; i < colors; ++i) {
    // The colour table follows the headers. With a 40-byte info header entry 0 is at byte 54 and
    // entry 1 at 58. Entries are stored blue, green, red and a filler byte, hence the descending
    // offsets in the next line.
    const size_t at = 14 + headerSize + 4 * i;
    bmp.palette.emplace_back(file.at(at + 2), file.at(at + 1), file.at(at), 255);
  }
  bmp.pixels.assign(file.begin() + offset, file.end());
  return bmp;
}

// "width height", then a row of indices a line, top row first.
std::vector<Bytes> ReadExpected(const char* name, int32_t* width, int32_t* height) {
  std::ifstream in(Fixture(name));
  in >> *width >> *height;
  // The caller starts both sizes at 0, so a text file that cannot be opened gives no rows here,
  // and the comparison with the BMP's own width and height then fails.
  std::vector<Bytes> rows(*height, Bytes(*width));
  for (Bytes& row : rows) {
    for (uint8_t& pixel : row) {
      // Extracting straight into a uint8_t would read a single character, turning the text 12 into
      // the code of '1', so the number goes through an int.
      int value = 0;
      in >> value;
      pixel = static_cast<uint8_t>(value);
    }
  }
  return rows;
}

TEST(GBitmap, RunLengthFilesAgreeWithAnIndependentDecoder) {
  struct Case {
    const char* bmp;
    const char* expected;
    uint32_t fileCompression;  // 1 RLE8, 2 RLE4 in the file format
    int32_t compression;       // the store's numbering
    uint8_t bits;
  };
  const Case cases[] = {
      {"rle8.bmp", "rle8.expected.txt", 1, GBitmapImp::kCompressionRle8, 8},
      {"rle4.bmp", "rle4.expected.txt", 2, GBitmapImp::kCompressionRle4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bmp);
    const BmpFile bmp = ReadBmp(c.bmp);
    ASSERT_EQ(bmp.compression, c.fileCompression);
    ASSERT_EQ(bmp.bitCount, c.bits);
    int32_t width = 0;
    int32_t height = 0;
    const std::vector<Bytes> expected = ReadExpected(c.expected, &width, &height);
    ASSERT_EQ(bmp.width, width);
    ASSERT_EQ(bmp.height, height);

    // Alignment 4 and bottomUp 1 describe how BMP files lay out their rows: padded to four bytes,
    // bottom row first. The casts are needed because braces reject a narrowing conversion.
    Layout layout{
        c.bits,       1, static_cast<int16_t>(width), static_cast<int16_t>(height), 4, 0, 1,
        c.compression};
    const GBitmap bitmap = MakeBitmap(layout, bmp.pixels, Palette(bmp.palette));
    // Decoding has already happened when the bitmap was constructed, so it reports itself as
    // uncompressed and GetRow can serve it.
    EXPECT_FALSE(bitmap.IsCompressed());
    // The decoded store holds one row more than the picture's height. Code that derives the height
    // from the data size would count one row too many.
    EXPECT_EQ(bitmap.GetDataSize(), bitmap.GetStride() * (height + 1u));
    for (int32_t y = 0; y < height; ++y) {
      SCOPED_TRACE(y);
      // At 4 and 8 bits the row carries palette indices and not colours, which is why it can be
      // compared with the indices in the text file. Row 0 is the top row, as in that file,
      // although it lies last in memory.
      Bytes row = Row(bitmap, 0, width, y, GBitmap::kModeRgb);
      if (c.bits == 4) {  // unpack the nibbles
        Bytes unpacked;
        // The left pixel of a pair is in the high nibble: for a byte 0x12, x = 0 gives 1 and x = 1
        // gives 2.
        for (int32_t x = 0; x < width; ++x)
          unpacked.push_back((row[x / 2] >> (x % 2 ? 0 : 4)) & 15);
        row = unpacked;
      }
      EXPECT_EQ(row, expected[y]);
    }
  }
}

TEST(GBitmap, RunLengthEdgeCases) {
  struct Case {
    const char* name;
    int32_t compression;
    int16_t width, height;
    // Pairs of count and value, where count 0 starts an escape: 0 ends the line, 1 ends the
    // bitmap, 2 moves by the next two bytes and larger numbers announce literal pixels. In {1, 5,
    // 0, 2, 1, 1, 1, 6, 0, 1} the 5 leaves x at 1, the move leads to column 2 of row 1, and at
    // width 4 the 6 lands at byte 1 * 4 + 2 = 6.
    Bytes encoded;
    Bytes expected;  // every row, stride = row bytes (alignment 1), plus the extra row
  };
  const int32_t rle4 = GBitmapImp::kCompressionRle4;
  const int32_t rle8 = GBitmapImp::kCompressionRle8;
  // clang-format off
  const Case cases[] = {
      {"a run, end of line, end of bitmap", rle8, 4, 2, {3, 7, 0, 0, 0, 1},
       {7, 7, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"a 4-bit run alternates its nibbles", rle4, 5, 1, {5, 0x12, 0, 1},
       {0x12, 0x12, 0x10, 0, 0, 0}},
      {"an odd literal continues at an even offset", rle8, 5, 1, {0, 3, 1, 2, 3, 0, 2, 9},
       {1, 2, 3, 9, 9, 0, 0, 0, 0, 0}},
      {"an odd 4-bit literal", rle4, 4, 1, {0, 3, 0xAB, 0xC0, 1, 0xD0}, {0xAB, 0xCD, 0, 0}},
      {"a move right and down", rle8, 4, 3, {1, 5, 0, 2, 1, 1, 1, 6, 0, 1},
       {5, 0, 0, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"pixels past the width wait for the end of line", rle8, 2, 2, {4, 3, 0, 0, 1, 4},
       {3, 3, 4, 0, 0, 0}},
      {"rows past the last are ignored", rle8, 2, 1, {2, 1, 0, 0, 2, 2}, {1, 1, 0, 0}},
      {"a literal cut by the end of the data", rle8, 4, 1, {0, 5, 8, 9}, {8, 9, 0, 0, 0, 0, 0, 0}},
      {"a move cut by the end of the data", rle8, 2, 1, {1, 4, 0, 2, 1}, {4, 0, 0, 0}},
      {"no data at all", rle8, 2, 1, {}, {0, 0, 0, 0}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint8_t bits = c.compression == rle4 ? 4 : 8;
    const GBitmap bitmap =
        MakeBitmap({bits, 1, c.width, c.height, 1, 0, 0, c.compression}, c.encoded);
    EXPECT_EQ(bitmap.GetCompression(), 0);
    ASSERT_EQ(bitmap.GetDataSize(), c.expected.size());
    // Compares memory directly instead of going through GetRow, so skipped pixels and the extra
    // row are seen to be zero. In the overlong run of four 3s at width 2, two are stored and two
    // dropped; the 4 that follows the end of line starts the next row.
    EXPECT_EQ(Bytes(bitmap.GetData(), bitmap.GetData() + bitmap.GetDataSize()), c.expected);
  }
}

// --- Palette reduction ----------------------------------------------------

TEST(GBitmap, ReduceBlackAndWhiteToOneBitWithByteAlignedRows) {
  Bytes data;
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 10; ++x) {
      // Row 0 is white at both ends and black between, and row 1 is all white. The very first
      // pixel is white, which decides the palette order checked below.
      const uint8_t v = (x == 0 || x == 9 || y == 1) ? 255 : 0;
      data.insert(data.end(), {v, v, v});
    }
    data.insert(data.end(), {0, 0});  // rows padded to 32 bytes
  }
  const GBitmap bitmap = MakeBitmap({24, 1, 10, 2, 4}, data);
  GBitmap reduced;
  bitmap.ReduceToPalette(reduced);
  ASSERT_FALSE(reduced.IsNull());
  EXPECT_EQ(reduced.GetBitsPerPixel(), 1u);
  ASSERT_NE(reduced.GetPalette(), nullptr);
  ASSERT_EQ(reduced.GetPalette()->Entries(), 2u);
  GRGBColor first;
  reduced.GetPalette()->At(0)->ToRGB(first);
  // The first colour met.
  EXPECT_EQ((Bytes{first.GetRed(), first.GetGreen(), first.GetBlue()}), (Bytes{255, 255, 255}));
  // Two rows of 2 bytes: the reduced rows do not keep the source's alignment of 4, which would
  // have made 8.
  EXPECT_EQ(reduced.GetDataSize(), 4u);
  // White is index 0, so black pixels are the set bits.
  EXPECT_EQ(Bytes(reduced.GetData(), reduced.GetData() + 4), (Bytes{0x7F, 0x80, 0x00, 0x00}));
}

TEST(GBitmap, ReduceMapsColoursBeyondTheTableToTheNearestEntry) {
  // 256 shades of red fill the table; then (k, 1, 0) for k < 40 and one
  // colour between two entries.
  Bytes data;
  // Pixels are stored blue, green, red, so the shade goes last. Shade i is the i-th new colour met
  // and gets index i, which lets the checks below compare a pixel with its own number.
  for (int i = 0; i < 256; ++i) data.insert(data.end(), {0, 0, static_cast<uint8_t>(i)});
  for (int k = 0; k < 40; ++k) data.insert(data.end(), {0, 1, static_cast<uint8_t>(k)});
  data.insert(data.end(), {6, 0, 250});  // nearest: (250, 0, 0)
  const int16_t width = static_cast<int16_t>(data.size() / 3);
  const GBitmap bitmap = MakeBitmap({24, 1, width, 1}, data);
  GBitmap reduced;
  bitmap.ReduceToPalette(reduced);
  ASSERT_EQ(reduced.GetBitsPerPixel(), 8u);
  ASSERT_EQ(reduced.GetPalette()->Entries(), 256u);
  const uint8_t* pixels = reduced.GetData();
  // Stops at the first mismatch because the later expectations rest on the index being equal to
  // the red value. (k, 1, 0) is one step of green away from entry k, so it must map to k.
  for (int i = 0; i < 256; ++i) ASSERT_EQ(pixels[i], i);
  for (int k = 0; k < 40; ++k) EXPECT_EQ(pixels[256 + k], k) << "colour (" << k << ", 1, 0)";
  EXPECT_EQ(pixels[296], 250);
}

// Where nothing can be reduced the result is a second handle on the same store, so the data
// pointers are compared and not the contents. One handle is reused as the target, and each call
// must replace what it held.
TEST(GBitmap, ReduceKeepsWhatCannotShrink) {
  const GBitmap oneBit =
      MakeBitmap({1, 1, 8, 1}, {0x0F}, Palette({{0, 0, 0, 255}, {9, 9, 9, 255}}));
  GBitmap reduced;
  oneBit.ReduceToPalette(reduced);
  EXPECT_EQ(reduced.GetData(), oneBit.GetData());

  // The pixels use just two of the three palette entries, yet the bitmap stays at 8 bits: unused
  // entries are not dropped to reach one bit.
  const GBitmap indexed =
      MakeBitmap({8, 1, 2, 1}, {0, 2}, Palette({{0, 0, 0, 255}, {1, 1, 1, 255}, {2, 2, 2, 255}}));
  indexed.ReduceToPalette(reduced);
  EXPECT_EQ(reduced.GetData(), indexed.GetData());

  const GBitmap compressed = MakeBitmap({24, 1, 1, 1, 1, 0, 0, 3}, {3, 0, 0, 0, 1, 2, 3});
  compressed.ReduceToPalette(reduced);
  EXPECT_EQ(reduced.GetData(), compressed.GetData());

  // A two-entry palette does fit one bit. The indices 0, 1, 1 pack from the top bit as 011
  // followed by zeros, which is 0x60.
  const GBitmap twoColours =
      MakeBitmap({8, 1, 3, 1}, {0, 1, 1}, Palette({{0, 0, 0, 255}, {1, 1, 1, 255}}));
  twoColours.ReduceToPalette(reduced);
  EXPECT_EQ(reduced.GetBitsPerPixel(), 1u);
  EXPECT_EQ(reduced.GetData()[0], 0x60);
}

// --- Hatch patterns --------------------------------------------------------

TEST(GHatchPattern, StylesGiveTheirPatternsAndTwoColours) {
  struct Case {
    int32_t style;
    // One byte for each of the 8 rows, leftmost pixel in the top bit. A clear bit is palette entry
    // 0, the line colour, and a set bit entry 1, the background. 0x3F thus draws a line two pixels
    // wide at the left edge, and two rows of 0x00 a horizontal one. Styles 5, 9 and -1 all give
    // the cross.
    Bytes pattern;
  };
  const Case cases[] = {
      {0, {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {1, {0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F}},
      {2, {0x3F, 0x9F, 0xCF, 0xE7, 0xF3, 0xF9, 0xFC, 0x7E}},
      {3, {0xFC, 0xF9, 0xF3, 0xE7, 0xCF, 0x9F, 0x3F, 0x7E}},
      {4, {0x27, 0x8F, 0x8F, 0x27, 0x72, 0xF8, 0xF8, 0x72}},
      {5, {0x00, 0x00, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F}},
      {9, {0x00, 0x00, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F}},
      {-1, {0x00, 0x00, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F}},
  };
  const GRGBColor line(10, 20, 30, 255);
  const GGrayColor background(200, 255);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    const GHatchPattern hatch(c.style, line, background);
    EXPECT_EQ(Bytes(hatch.GetData(), hatch.GetData() + hatch.GetDataSize()), c.pattern);
    GRect16 bounds;
    EXPECT_EQ(hatch.GetBounds(bounds), GRect16(0, 0, 8, 8));
    EXPECT_EQ(hatch.GetBitsPerPixel(), 1u);
    ASSERT_EQ(hatch.GetPalette()->Entries(), 2u);
    EXPECT_TRUE(hatch.GetPalette()->At(0)->IsSame(line));
    EXPECT_TRUE(hatch.GetPalette()->At(1)->IsSame(background));
  }
  const GHatchPattern hatch(0, line, background);
  EXPECT_TRUE(hatch.IsKindOf(ClassId::GHatchPattern));
  EXPECT_TRUE(hatch.IsKindOf(ClassId::GBitmap));
  EXPECT_TRUE(GHatchPattern().IsNull());
}

// --- Sharing -------------------------------------------------------------------

TEST(GBitmap, HandlesShareOneStore) {
  GBitmap a = MakeBitmap({8, 1, 2, 1}, {1, 2});
  {
    const GBitmap b(a);
    GBitmap c;
    c = b;
    std::unique_ptr<GBitmap> d(static_cast<GBitmap*>(c.copy()));
    EXPECT_EQ(d->GetData(), a.GetData());
    a = c;  // self-sharing assignment keeps the store alive
  }
  // The other three handles are gone by now, so this read succeeds only if a still holds the store
  // after the assignment inside the block.
  EXPECT_EQ(Row(a, 0, 2, 0, 3), (Bytes{1, 2}));

  // Copying the store itself duplicates the pixels and keeps the root part.
  GBitmapDescription description;
  description.data = new uint8_t[2]{5, 6};
  description.dataSize = 2;
  description.bounds = GRect16(0, 0, 2, 1);
  // Built directly and not through a handle, because copying a handle would merely share the store
  // and leave its own copy() untested.
  GBitmapImp store(description);
  store.SetId(7);
  std::unique_ptr<GBitmapImp> copy(static_cast<GBitmapImp*>(store.copy()));
  EXPECT_EQ(copy->GetId(), 7);
  EXPECT_TRUE(copy->IsSame(store));
  // Must stay below the comparison, which still reads the original's pixels. The copy has its own
  // array and is not affected.
  delete[] description.data;  // the original store only borrowed it
}

// OwnData returns the new array when it has to copy and null when the bitmap already owns its
// pixels, so null here is not an error. Overwriting the caller's array between the calls shows
// that the bitmap no longer reads from it.
TEST(GBitmap, OwnDataCopiesBorrowedPixelsOnce) {
  uint8_t pixels[2] = {3, 4};
  GBitmapDescription description;
  description.data = pixels;
  description.dataSize = 2;
  description.bounds = GRect16(0, 0, 2, 1);
  GBitmap bitmap(description);
  uint8_t* owned = bitmap.OwnData();
  ASSERT_NE(owned, nullptr);
  EXPECT_NE(owned, pixels);
  pixels[0] = 99;
  EXPECT_EQ(Row(bitmap, 0, 2, 0, 3), (Bytes{3, 4}));
  EXPECT_EQ(bitmap.OwnData(), nullptr);
  EXPECT_EQ(bitmap.GetWorkingSize(), 2u);
}

TEST(GBitmap, SameMeansSameClassAndEqualStores) {
  const GBitmap a = MakeBitmap({8, 1, 2, 1}, {1, 2});
  const GBitmap b = MakeBitmap({8, 1, 2, 1}, {1, 2});
  const GBitmap c = MakeBitmap({8, 1, 2, 1}, {1, 3});
  EXPECT_TRUE(a.IsSame(b));
  EXPECT_FALSE(a.IsSame(c));
  EXPECT_TRUE(GBitmap().IsSame(GBitmap()));
  EXPECT_FALSE(GBitmap().IsSame(a));
  const GHatchPattern hatch(0, GRGBColor(0, 0, 0, 255), GRGBColor(1, 1, 1, 255));
  // Copying the hatch into a plain GBitmap drops the derived class but keeps the store, so the
  // class is the one thing that differs in the comparison below.
  const GBitmap sameStore(hatch);
  EXPECT_FALSE(hatch.IsSame(sameStore));  // different classes
}

// --- Persistence -----------------------------------------------------------

TEST(GBitmap, HandlesSavedTogetherRestoreSharingOneStore) {
  MPersistentComposite list;
  const GBitmap bitmap = MakeBitmap({8, 1, 2, 1}, {1, 2});
  list.AddChild(new GBitmap(bitmap));
  list.AddChild(new GBitmap(bitmap));
  bool ok = false;
  const auto restored = Restore(Save(list), &ok);
  ASSERT_TRUE(ok);
  ASSERT_NE(restored, nullptr);
  ASSERT_EQ(restored->Entries(), 2u);
  auto* first = dynamic_cast<GBitmap*>(restored->FindByClassId(ClassId::GBitmap));
  ASSERT_NE(first, nullptr);
  std::vector<const uint8_t*> data;
  std::unique_ptr<GIteratorBase> it(restored->CreateIterator());
  while (it->Advance()) data.push_back(static_cast<GBitmap*>(it->Current())->GetData());
  ASSERT_EQ(data.size(), 2u);
  // Equal addresses, not merely equal pixels: a store written once for each handle would restore
  // with the right contents and still fail here.
  EXPECT_EQ(data[0], data[1]);
  EXPECT_EQ(Row(*first, 0, 2, 0, 3), (Bytes{1, 2}));
}

TEST(GBitmap, RestoreChecksTheLayoutAgainstItsData) {
  // Offsets of the store's fields in a saved handle: pointer form (4), root
  // level (12) and version of the handle, then the store's pointer form,
  // root level and version.
  constexpr size_t kFields = 4 + 12 + 4 + 4 + 12 + 4;
  struct Case {
    const char* name;
    size_t offset;
    Bytes bytes;  // little-endian replacement
  };
  const Case cases[] = {
      {"data size beyond the remaining bytes", 4, {0xFF, 0xFF, 0, 0}},
      {"data size too small for the rows", 4, {7, 0, 0, 0}},
      {"right edge left of the left edge", 8, {10, 0}},
      {"bits per sample 7", 16, {7}},
      {"two planes", 17, {2}},
      {"run-length compression stored", 22, {1, 0, 0, 0}},
      {"row alignment 0", 30, {0}},
      {"stride that does not fit the width", 47, {9, 0, 0, 0}},
      {"row bytes that do not fit the width", 51, {5, 0, 0, 0}},
      {"a shift on an 8-bit layout", 63, {1}},
  };
  // Gives the numbers that the damaged values contradict: 3 pixels make 3 row bytes, alignment 4
  // makes a stride of 4, and two rows need 8 bytes. A size of 7, a stride of 9 and 5 row bytes are
  // therefore each inconsistent.
  const GBitmap bitmap = MakeBitmap({8, 1, 3, 2, 4}, {1, 2, 3, 0, 4, 5, 6, 0});
  const Bytes saved = Save(bitmap);
  {
    // The undamaged bytes must restore first; otherwise the failures below could come from
    // something other than the replaced field.
    bool ok = false;
    const auto restored = Restore(saved, &ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(restored->IsSame(bitmap));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes damaged = saved;
    // Overwrites in place on a fresh copy, so the length and the other fields stay as saved and
    // one fault is tested at a time.
    std::copy(c.bytes.begin(), c.bytes.end(), damaged.begin() + kFields + c.offset);
    bool ok = true;
    const auto restored = Restore(damaged, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(restored, nullptr);
  }
}

}  // namespace
