// The user-mode glyph renderer and font metrics, checked against FreeType
// itself, and the services object's font and file operations.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "assembly/GOSFactoryUser.h"
#include "fonts/GFontMetricsUser.h"
#include "fonts/GGlyphRendererUser.h"
#include "foundation/GByteBuffer.h"
#include "foundation/GStreamWrappers.h"
#include "tests/core/fonts/TTFontBuilder.h"
#include "tests/support/ScopedEnvironment.h"
#include "win32/WinFontEngine.h"

using namespace ttbuild;

namespace {

// Both numbers are registered for the same file at the same em height and differ only in how a
// code is read, as a character or as a glyph index. 4242, used further down, is registered by no
// test here and stands for an unknown font.
constexpr uint32_t kUnicodeFont = 9101;
constexpr uint32_t kGlyphIndexFont = 9102;
// The height the fonts are registered at. It decides the result of the queries that take no height
// of their own, such as GetGlyphMetricsFor.
constexpr int32_t kEmHeight = 40;
const std::string kSans = std::string(kDejaVuDir) + "DejaVuSans.ttf";

// FreeType's own rendering of a glyph index, with the bits repacked into rows
// of 32 bits for comparison.
struct Expected {
  // left and top are FreeType's bitmap bearings: from the origin right to the first column, and
  // from the baseline up to the top row. width counts the pixels before the rows are padded.
  int left = 0, top = 0, width = 0, rows = 0;
  std::vector<uint8_t> bits;
};

// Scales and turns the outline through a transform and renders it in one bit per pixel, which
// gives the value that the renderer's output has to equal. It changes the pixel size of the face
// it is given, so a caller that goes on using the face must set its own size again.
Expected RenderDirectly(FT_Face face, FT_UInt index, double degrees, int height, double xScale,
                        double yScale) {
  FT_Set_Pixel_Sizes(face, 0, height);
  const double r = degrees * 3.14159265358979323846 / 180.0;
  // FreeType matrices hold 16.16 fixed point: 1.0 becomes 65536 and 1.5 becomes 98304. Rounding
  // instead of truncating keeps a cosine just below 1 from losing a unit.
  auto fixed = [](double v) { return static_cast<FT_Fixed>(std::lround(v * 65536.0)); };
  // The order is xx, xy, yx, yy, so the outline is scaled first and then turned counter-clockwise.
  // For 90 degrees at scale 1 this gives 0, -65536, 65536, 0: a point on the x axis moves to the y
  // axis.
  FT_Matrix m{fixed(std::cos(r) * xScale), fixed(-std::sin(r) * yScale),
              fixed(std::sin(r) * xScale), fixed(std::cos(r) * yScale)};
  FT_Set_Transform(face, &m, nullptr);
  // EXPECT and not ASSERT, because a failing ASSERT returns without a value and this function has
  // to return one.
  EXPECT_EQ(FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_MONOCHROME | FT_LOAD_TARGET_MONO),
            0);
  // A transform stays with the face until it is replaced, so without this the caller's next load
  // would still be turned and scaled.
  FT_Set_Transform(face, nullptr, nullptr);
  const FT_Bitmap& b = face->glyph->bitmap;
  Expected e;
  e.left = face->glyph->bitmap_left;
  e.top = face->glyph->bitmap_top;
  e.width = static_cast<int>(b.width);
  e.rows = static_cast<int>(b.rows);
  // Rows are padded to whole 32-bit words: a width of 32 takes 4 bytes and a width of 33 takes 8.
  const int rowBytes = (e.width + 31) / 32 * 4;
  e.bits.assign(static_cast<size_t>(rowBytes) * e.rows, 0);
  // Source rows are pitch bytes apart and target rows rowBytes apart, so each row is copied by
  // itself. At width 33 five bytes are copied and the other three keep the zeros from assign.
  for (int y = 0; y < e.rows; ++y) {
    for (int x = 0; x < (e.width + 7) / 8; ++x)
      e.bits[y * rowBytes + x] = b.buffer[y * b.pitch + x];
  }
  return e;
}

// A missing buffer and an empty one both give an empty vector. A test that has to tell them apart
// must check the pointer itself.
std::vector<uint8_t> BytesOf(const GByteBuffer* buffer) {
  if (buffer == nullptr || buffer->GetLength() == 0) return {};
  return std::vector<uint8_t>(buffer->GetData(), buffer->GetData() + buffer->GetLength());
}

// GoogleTest builds a new fixture for each test, so the fonts are registered before the test body
// and removed after it, even when an assertion ends the body early.
class GGlyphRendererUserTest : public ::testing::Test {
 protected:
  GGlyphRendererUserTest() {
    InstallUserOSFactory();
    EXPECT_TRUE(WinRegisterFont(kUnicodeFont, {kSans, 0, kEmHeight, WinFontCodes::kUnicode}));
    EXPECT_TRUE(WinRegisterFont(kGlyphIndexFont, {kSans, 0, kEmHeight, WinFontCodes::kGlyphIndex}));
  }
  ~GGlyphRendererUserTest() override {
    WinUnregisterFont(kUnicodeFont);
    WinUnregisterFont(kGlyphIndexFont);
  }

  // The cast checks that the installed factory makes the user-mode class. On a mismatch the object
  // is deleted and null is returned, so callers assert on the result before they use it.
  std::unique_ptr<GGlyphRendererUser> NewRenderer() {
    GBitmapGlyphCache* made = GetOSFactory()->CreateBitmapFontManager();
    auto* renderer = dynamic_cast<GGlyphRendererUser*>(made);
    EXPECT_NE(renderer, nullptr);
    if (renderer == nullptr) delete made;
    return std::unique_ptr<GGlyphRendererUser>(renderer);
  }

  // The test's own FreeType handle on the registered file, from which the expected values are
  // worked out.
  FreeTypeFace face_{kSans};
};

TEST_F(GGlyphRendererUserTest, BitmapsAreFreeTypesOwn) {
  struct Case {
    const char* edge;
    uint32_t font;
    uint16_t code;  // a character, or for the glyph-index font a character to look up
    double degrees;
    int16_t height;
    double xScale, yScale;
  } cases[] = {
      {"capital at the em height", kUnicodeFont, 'A', 0, 40, 1, 1},
      {"descender below the baseline", kUnicodeFont, 'g', 0, 40, 1, 1},
      {"wider than 32 pixels", kUnicodeFont, 'W', 0, 90, 1, 1},
      {"non-Latin character", kUnicodeFont, 0x0416, 0, 33, 1, 1},
      {"turned 30 degrees", kUnicodeFont, 'R', 30, 40, 1, 1},
      {"turned 90 degrees", kUnicodeFont, 'R', 90, 40, 1, 1},
      {"stretched", kUnicodeFont, 'o', 0, 40, 1.5, 1},
      {"glyph index", kGlyphIndexFont, 'k', 0, 24, 1, 1},
  };
  ASSERT_NE(face_.get(), nullptr);
  auto renderer = NewRenderer();
  ASSERT_NE(renderer, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    const FT_UInt index = FT_Get_Char_Index(face_.get(), c.code);
    // The reference rendering takes the glyph index in both cases. Only the code passed to the
    // renderer differs: the index itself for the glyph-index font, the character for the other.
    const uint16_t code = c.font == kGlyphIndexFont ? static_cast<uint16_t>(index) : c.code;
    GGlyphMetrics metrics;
    GByteBuffer* bitmap = nullptr;
    const int32_t size = renderer->RenderGlyph(
        static_cast<int32_t>(c.font), code, 0, RealFromFloat(static_cast<float>(c.degrees)),
        c.height, RealFromFloat(static_cast<float>(c.xScale)),
        RealFromFloat(static_cast<float>(c.yScale)), &metrics, &bitmap, 0);
    // The caller owns the bitmap it receives. Wrapping it at once frees it even if an ASSERT below
    // leaves the test.
    std::unique_ptr<GByteBuffer> owned(bitmap);
    // The doubles are narrowed to float here as well, so that both sides start from the same
    // number. The present values are exact in a float, but a scale of 1.1 would not be.
    const Expected e = RenderDirectly(face_.get(), index, static_cast<float>(c.degrees), c.height,
                                      static_cast<float>(c.xScale), static_cast<float>(c.yScale));
    // Without this, two empty bitmaps would compare equal and the case would prove nothing.
    ASSERT_GT(e.rows, 0);
    EXPECT_EQ(metrics.xOrigin, e.left);
    EXPECT_EQ(metrics.yOrigin, e.top);
    EXPECT_EQ(metrics.width, (e.width + 31) / 32 * 32) << "the padded row width";
    EXPECT_EQ(metrics.height, e.rows);
    EXPECT_EQ(static_cast<size_t>(size), e.bits.size());
    EXPECT_EQ(BytesOf(owned.get()), e.bits);
  }
  EXPECT_EQ(renderer->GetGlyphCount(), 0u) << "mode 0 stores nothing";
}

TEST_F(GGlyphRendererUserTest, ModeOneCachesAndCachedGlyphsComeBack) {
  auto renderer = NewRenderer();
  ASSERT_NE(renderer, nullptr);
  ASSERT_EQ(renderer->RealizeGlyph(kUnicodeFont, 'B', 0, 40, 1, 1, 0), 1);
  EXPECT_EQ(renderer->GetGlyphCount(), 1u);
  GGlyphMetrics first;
  GByteBuffer* firstBitmap = nullptr;
  ASSERT_EQ(renderer->GetGlyph('B', &firstBitmap, &first), 1);
  std::unique_ptr<GByteBuffer> firstOwned(firstBitmap);

  // A cached glyph is not rendered again, whatever is asked.
  GGlyphMetrics again;
  GByteBuffer* againBitmap = nullptr;
  // Angle 45, height 80 and the bold flag would each change the picture, so getting the first
  // bitmap back shows that the stored glyph is found by its code alone.
  const int32_t size =
      renderer->RenderGlyph(kUnicodeFont, 'B', 1, 45, 80, 1, 1, &again, &againBitmap, 1);
  std::unique_ptr<GByteBuffer> againOwned(againBitmap);
  EXPECT_EQ(again, first);
  EXPECT_EQ(BytesOf(againOwned.get()), BytesOf(firstOwned.get()));
  EXPECT_EQ(static_cast<uint32_t>(size), firstOwned->GetLength());
  EXPECT_EQ(renderer->GetGlyphCount(), 1u);

  GGlyphMetrics metrics;
  EXPECT_EQ(renderer->GetGlyphMetricsFor(kUnicodeFont, 'B', 0, &metrics), 1);
  EXPECT_EQ(metrics, first);
  EXPECT_EQ(renderer->GetGlyphMetricsFor(kUnicodeFont, 'C', 0, &metrics), 1)
      << "an uncached glyph at the registered em height";
  // The query for 'C' names no height, so the reference is rendered at the height given at
  // registration.
  const Expected c =
      RenderDirectly(face_.get(), FT_Get_Char_Index(face_.get(), 'C'), 0, kEmHeight, 1, 1);
  EXPECT_EQ(metrics.height, c.rows);
  EXPECT_EQ(renderer->GetGlyphCount(), 1u) << "metrics queries store nothing";
}

TEST_F(GGlyphRendererUserTest, BoldGlyphsAreSmearedByTheStroke) {
  auto renderer = NewRenderer();
  ASSERT_NE(renderer, nullptr);
  GGlyphMetrics plain, bold;
  GByteBuffer* plainBitmap = nullptr;
  GByteBuffer* boldBitmap = nullptr;
  renderer->RenderGlyph(kUnicodeFont, 'l', 0, 0, 100, 1, 1, &plain, &plainBitmap, 0);
  renderer->RenderGlyph(kUnicodeFont, 'l', 0, 0, 100, 1, 1, &bold, &boldBitmap, 1);
  std::unique_ptr<GByteBuffer> plainOwned(plainBitmap), boldOwned(boldBitmap);
  // plain.width is already padded to a multiple of 32, so the real pixel width has to come from
  // FreeType before the stroke can be added to it.
  const Expected e = RenderDirectly(face_.get(), FT_Get_Char_Index(face_.get(), 'l'), 0, 100, 1, 1);
  // Height 100 gives a stroke of 2 pixels to the right and 2 upward.
  EXPECT_EQ(bold.height, plain.height + 2);
  // The top edge rises by 2 while the bottom edge stays, so yOrigin grows exactly as much as the
  // height.
  EXPECT_EQ(bold.yOrigin, plain.yOrigin + 2);
  EXPECT_EQ(bold.xOrigin, plain.xOrigin);
  EXPECT_EQ(bold.width, (e.width + 2 + 31) / 32 * 32);
  // Padding can hide the wider stroke: pixel widths of 9 and 11 both give a row of 32. Counting
  // the set bits shows that pixels were really added.
  int plainPixels = 0, boldPixels = 0;
  for (uint8_t b : BytesOf(plainOwned.get())) plainPixels += __builtin_popcount(b);
  for (uint8_t b : BytesOf(boldOwned.get())) boldPixels += __builtin_popcount(b);
  EXPECT_GT(boldPixels, plainPixels);
}

TEST_F(GGlyphRendererUserTest, GlyphsWithoutPixelsAndUnknownFonts) {
  auto renderer = NewRenderer();
  ASSERT_NE(renderer, nullptr);
  GGlyphMetrics metrics{9, 9, 9, 9};
  GByteBuffer* bitmap = nullptr;
  const int32_t spaceSize =
      renderer->RenderGlyph(kUnicodeFont, ' ', 1, 0, 40, 1, 1, &metrics, &bitmap, 1);
  std::unique_ptr<GByteBuffer> space(bitmap);
  EXPECT_EQ(static_cast<size_t>(spaceSize), BytesOf(space.get()).size());
  // If the space comes back as an empty buffer, this loop checks nothing, which is accepted too.
  for (uint8_t b : BytesOf(space.get())) EXPECT_EQ(b, 0) << "a space has no pixels set";
  EXPECT_EQ(renderer->GetGlyphCount(), 1u) << "a space is a glyph too";

  // The nines make it visible that a refused call resets the metrics and does not just leave them
  // alone.
  metrics = GGlyphMetrics{9, 9, 9, 9};
  bitmap = nullptr;
  EXPECT_EQ(renderer->RenderGlyph(4242, 'A', 1, 0, 40, 1, 1, &metrics, &bitmap, 0), 0);
  std::unique_ptr<GByteBuffer> none(bitmap);
  EXPECT_EQ(metrics, GGlyphMetrics{});
  ASSERT_NE(none, nullptr) << "an empty buffer, not none";
  EXPECT_EQ(none->GetLength(), 0u);
  EXPECT_EQ(renderer->RenderGlyph(kGlyphIndexFont, 60000, 1, 0, 40, 1, 1, &metrics, &bitmap, 0), 0)
      << "a glyph index past the face's glyphs";
  // The refused call has to store a new buffer in bitmap. The previous one already belongs to
  // none, so an untouched pointer would be freed twice.
  delete bitmap;
  EXPECT_EQ(renderer->RenderGlyph(kUnicodeFont, 'A', 1, 0, 30000, 1, 1, &metrics, &bitmap, 0), 0)
      << "far beyond any printed glyph";
  delete bitmap;
  EXPECT_EQ(renderer->GetGlyphMetricsFor(4242, 'A', 0, &metrics), 0);
  // The refused calls asked for mode 1 as well, yet the space is still the only stored glyph.
  EXPECT_EQ(renderer->GetGlyphCount(), 1u);
}

TEST_F(GGlyphRendererUserTest, WidthsAreFreeTypesAdvances) {
  std::unique_ptr<GFontMetricsBase> metrics(GetOSFactory()->CreateFontMetrics());
  ASSERT_NE(dynamic_cast<GFontMetricsUser*>(metrics.get()), nullptr);
  FT_Set_Pixel_Sizes(face_.get(), 0, kEmHeight);
  int16_t widths[26] = {};
  ASSERT_EQ(metrics->GetWidths(kUnicodeFont, 'A', 'Z', widths), 1);
  for (uint16_t code = 'A'; code <= 'Z'; ++code) {
    // The mono target selects the hinting for one-bit output, which can change an advance, so the
    // reference must load with the same target as the one it checks.
    ASSERT_EQ(FT_Load_Char(face_.get(), code, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO), 0);
    // Advances are in 1/64 pixel, and adding 32 before the shift rounds to the nearest pixel: 1570
    // is 24.53 pixels and gives 1602 >> 6 = 25.
    EXPECT_EQ(widths[code - 'A'], (face_.get()->glyph->advance.x + 32) >> 6) << code;
  }
  int16_t width = 0;
  EXPECT_EQ(metrics->GetWidth(kUnicodeFont, 'i', &width), 1);
  ASSERT_EQ(FT_Load_Char(face_.get(), 'i', FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO), 0);
  EXPECT_EQ(width, (face_.get()->glyph->advance.x + 32) >> 6);
  EXPECT_EQ(metrics->GetWidth(kUnicodeFont, 0xFFFF, &width), 0) << "a character the face lacks";
  // 0xFFFF was just shown to have no width, so a range that ends there has to fail as a whole.
  int16_t untouched[3] = {7, 7, 7};
  EXPECT_EQ(metrics->GetWidths(kUnicodeFont, 0xFFFD, 0xFFFF, untouched), 0);
  EXPECT_EQ(untouched[0], 7) << "nothing is written unless the whole range has widths";
  EXPECT_EQ(metrics->GetWidth(4242, 'A', &width), 0) << "an unknown font";
  EXPECT_EQ(metrics->GetMetricsValue(kUnicodeFont, 40, 1, 2), 0);
  EXPECT_EQ(metrics->GetMetricsValueEx(kUnicodeFont, 40, 1, 2), 0);
}

TEST(GUserFileServicesTest, FileStreamsAndTheDriverDirectory) {
  GOSFactory* factory = InstallUserOSFactory();
  ScopedTemporaryDirectory directory;
  ScopedEnvironmentVariable driverDirectory("ZR_DRIVER_DIR", directory.Path().c_str());
  const std::string folder = directory.Path().string();
  // Each byte of the path becomes one UTF-16 unit, which is correct only for ASCII paths.
  EXPECT_EQ(factory->GetDriverFilePath(), RWWString(std::u16string(folder.begin(), folder.end())));

  const std::string path = folder + "/fonts.bin";
  const RWWString name(std::u16string(path.begin(), path.end()));
  {
    // The enclosing block destroys the writer before the file is opened for reading, so nothing
    // written is still held back in it.
    std::unique_ptr<GStreamWriterBase> writer(factory->CreateFileStream(name, 1));
    ASSERT_NE(writer, nullptr);
    ASSERT_NE(writer->GetStream(), nullptr);
    *writer->GetStream() << uint32_t{0xC0FFEE} << int16_t{-2};
  }
  std::unique_ptr<GStreamReaderBase> reader(factory->OpenModuleFile(name, 1));
  ASSERT_NE(reader, nullptr);
  ASSERT_NE(reader->GetStream(), nullptr);
  uint32_t word = 0;
  int16_t half = 0;
  *reader->GetStream() >> word >> half;
  EXPECT_TRUE(reader->GetStream()->good());
  EXPECT_EQ(word, 0xC0FFEEu);
  EXPECT_EQ(half, -2);

  std::unique_ptr<GStreamReaderBase> missing(
      factory->OpenModuleFile(RWWString(u"/nonexistent/file.bin"), 1));
  ASSERT_NE(missing, nullptr);
  uint32_t nothing = 0;
  // A missing file still yields a reader object. Either it has no stream, or the first read from
  // its stream fails; both are accepted.
  if (missing->GetStream() != nullptr) {
    *missing->GetStream() >> nothing;
    EXPECT_FALSE(missing->GetStream()->good());
  }
}

}  // namespace
