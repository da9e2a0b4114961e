// Bitmap fonts (glyphs realized into the renderer's cache, with simulated
// bold and the revision growing only with the cache) and scaled fonts
// (scaled metrics and bitmaps resampled so that any set source pixel sets
// the destination pixel covering it).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "fonts/GBitmapFont.h"
#include "fonts/GBitmapFontImp.h"
#include "fonts/GScaledFont.h"
#include "tests/core/fonts/FontHandleTestSupport.h"

using namespace fonttest;

namespace {

// The vertical values are odd or leave a remainder, so that scaling them shows the rounding: 41 *
// 1.5 is 61.5 and 21 * 0.5 is 10.5.
FontDescription Description(uint16_t weight = 400) {
  FontDescription description;
  description.resolutionX = 300;
  description.resolutionY = 600;
  description.ascent = 41;
  description.internalLeading = 7;
  description.externalLeading = 3;
  description.height = 50;
  description.averageWidth = 21;
  description.maximumWidth = 63;
  description.weight = weight;
  description.firstChar = 32;
  description.lastChar = 255;
  description.SetFaceName("Bitmap Face");
  return description;
}

// The weight is compared with the face's weight to choose simulated bold. The angle goes into both
// orientation and escapement, but the scripted renderer logs only the orientation.
FontRequest Request(uint16_t effectiveWeight = 400, float orientation = 0.0f) {
  FontRequest request;
  request.effectiveWeight = effectiveWeight;
  request.orientation = GAngle(orientation);
  request.escapement = GAngle(orientation);
  return request;
}

class GBitmapFontTest : public ::testing::Test {
 protected:
  // Runs after all members are built, so the script's address is ready to hand out. A font made
  // before this assignment, or after a test clears the pointer, may get no renderer.
  GBitmapFontTest() { services_->renderer = &renderer_; }

  // Declared ahead of services_, whose initializer takes its address.
  ContextLog log_;
  ScopedFontServices services_{&log_};
  RendererScript renderer_;
};

TEST_F(GBitmapFontTest, RealizingAGlyphStoresItOnceAndBumpsTheRevisionOnlyThen) {
  GBitmapFont font(3, Description(400), Request(700, 90.0f), nullptr);
  GFontImpBase* implementation = font.GetImplementation();
  EXPECT_EQ(font.GetDownloadKinds(), 1);
  EXPECT_EQ(font.GetFontKind(), GFontBase::kBitmapFont);
  EXPECT_EQ(font.IsDownloadable(), 1);

  // The scripted renderer logs each call but stores a glyph only if the cache lacks it. Realizing
  // 'A' twice therefore gives two calls and one cached glyph, and the revision must follow the
  // cache, not the calls.
  EXPECT_EQ(implementation->RealizeGlyph('A', 16), 1);
  EXPECT_EQ(implementation->GetRevision(), 1u);
  EXPECT_EQ(implementation->RealizeGlyph('A', 16), 1);
  EXPECT_EQ(implementation->GetRevision(), 1u) << "already cached";
  ASSERT_EQ(renderer_.calls.size(), 2u);
  const RenderCall& call = renderer_.calls[0];
  EXPECT_EQ(call.code, 'A');
  EXPECT_EQ(call.mode, 1) << "store mode";
  EXPECT_EQ(call.orientation, 90.0f);
  EXPECT_EQ(call.height, 50);
  EXPECT_EQ(call.bold, 1) << "effective weight above the face's weight";

  GGlyphMetrics metrics;
  EXPECT_EQ(font.GetGlyphMetrics('A', &metrics), 1);
  EXPECT_EQ(metrics.height, renderer_.height);
  EXPECT_EQ(font.GetGlyphMetrics('B', &metrics), 0);

  // A glyph fetched without storing it leaves the revision alone.
  GByteBuffer* bitmap = nullptr;
  // The scripted renderer returns the byte count: 32 pixels take one 4-byte row, times 8 rows is
  // 32. Mode 0 skips the store, and the bitmap belongs to the caller.
  EXPECT_EQ(font.GetGlyphBitmap('C', 0, &metrics, &bitmap), 4 * renderer_.height);
  ASSERT_NE(bitmap, nullptr);
  delete bitmap;
  EXPECT_EQ(implementation->GetRevision(), 1u);
  // Mode 1 puts a clone into the cache, so the returned bitmap is still the caller's to delete.
  // 'C' was not stored by the call before, hence the new revision.
  EXPECT_EQ(font.GetGlyphBitmap('C', 1, &metrics, &bitmap), 4 * renderer_.height);
  delete bitmap;
  EXPECT_EQ(implementation->GetRevision(), 2u);

  // Equal weights, 700 and 700, are the boundary: bold needs a request strictly heavier than the
  // face.
  GBitmapFont regular(3, Description(700), Request(700), nullptr);
  regular.GetImplementation()->RealizeGlyph('A', 16);
  EXPECT_EQ(renderer_.calls.back().bold, 0) << "no bold when the face is already that heavy";
}

TEST_F(GBitmapFontTest, RangesAndTextsRealizeOnlyForBitmapGlyphs) {
  GBitmapFont font(3, Description(), Request(), nullptr);
  EXPECT_EQ(font.RealizeAllGlyphs(2, 16), 1) << "TrueType only: nothing to do";
  EXPECT_TRUE(renderer_.calls.empty());
  EXPECT_EQ(font.RealizeAllGlyphs(1, 16), 1);
  // Both ends of the description's range count: 255 - 32 + 1 = 224.
  ASSERT_EQ(renderer_.calls.size(), 224u);
  EXPECT_EQ(renderer_.calls.front().code, 32);
  EXPECT_EQ(renderer_.calls.back().code, 255);

  renderer_.calls.clear();
  const std::u16string codes = u"x\u0416";
  EXPECT_EQ(font.RealizeTextGlyphs(UnicodeText(codes), 2), 1);
  EXPECT_TRUE(renderer_.calls.empty());
  // The second code, 0x416, lies beyond the description's last character 255 and is still
  // rendered, so a text is not cut to the font's range.
  EXPECT_EQ(font.RealizeTextGlyphs(UnicodeText(codes), 1), 1);
  ASSERT_EQ(renderer_.calls.size(), 2u);
  EXPECT_EQ(renderer_.calls[1].code, 0x416);

  // Without a renderer nothing can be realized: the range stops at once.
  services_->renderer = nullptr;
  // Needs a new font: the services return no renderer once the script pointer is null, while the
  // earlier font has already obtained one.
  GBitmapFont bare(4, Description(), Request(), nullptr);
  EXPECT_EQ(bare.RealizeAllGlyphs(1, 16), 0);
}

TEST_F(GBitmapFontTest, AdoptingAGlyphStoreMovesTheRenderer) {
  GBitmapFontImp keeper(1, Description(), Request());
  GBitmapFontImp donor(1, Description(), Request());
  donor.RealizeGlyph('Q', 16);
  // Taken before the hand-over, because the donor gives null afterwards. Comparing pointers shows
  // that the store itself moves and is not copied.
  GBitmapGlyphCache* store = donor.GetRenderer();
  keeper.AdoptGlyphStore(donor);
  EXPECT_EQ(keeper.GetRenderer(), store);
  EXPECT_EQ(donor.GetRenderer(), nullptr);
  GGlyphMetrics metrics;
  // Only the donor realized 'Q', so finding it here proves that the cached glyphs came along with
  // the renderer.
  EXPECT_EQ(keeper.GetGlyphMetrics('Q', &metrics), 1);
}

// The OR of the source pixels a destination pixel covers, computed the slow
// way from the pixel edges.
bool Pixel(const std::vector<uint8_t>& bits, uint32_t rowBytes, int32_t x, int32_t y) {
  // The leftmost pixel is the highest bit: x = 10 reads byte 1 with mask 0x80 >> 2 = 0x20.
  return (bits[y * rowBytes + x / 8] & (0x80 >> (x % 8))) != 0;
}

TEST(GScaledFontTest, HalvingOrsEachTwoByTwoBlock) {
  // A fixed seed keeps the picture the same on each run.
  std::mt19937 random(7);
  const int32_t width = 40;
  const int32_t height = 10;
  // Rows are padded to 32 bits, so 40 pixels take 8 bytes and not 5.
  std::vector<uint8_t> source(8 * height, 0);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      // One pixel in five leaves about 0.8^4, or 41 percent, of the 2 x 2 blocks empty, so both
      // outcomes are well covered.
      if (random() % 5 == 0) source[y * 8 + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  }
  uint8_t* result = nullptr;
  int32_t newWidth = 0;
  int32_t newHeight = 0;
  // The result is an array the caller frees with delete[]. Its 20 pixels fit one 4-byte row, and 5
  // such rows make 20 bytes.
  const uint32_t size = GScaledFont::Resample(source.data(), width, height, 0.5f, 0.5f, &result,
                                              &newWidth, &newHeight);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(newWidth, 20);
  EXPECT_EQ(newHeight, 5);
  EXPECT_EQ(size, 4u * 5u);
  const std::vector<uint8_t> scaled(result, result + size);
  delete[] result;
  for (int32_t y = 0; y < 5; ++y) {
    // Runs to 32, not 20, so that the padding pixels 20 to 31 are checked to be clear.
    for (int32_t x = 0; x < 32; ++x) {
      // Destination pixel (3, 1), for example, covers source pixels (6, 2), (7, 2), (6, 3) and (7,
      // 3).
      const bool expected =
          x < 20 && (Pixel(source, 8, 2 * x, 2 * y) || Pixel(source, 8, 2 * x + 1, 2 * y) ||
                     Pixel(source, 8, 2 * x, 2 * y + 1) || Pixel(source, 8, 2 * x + 1, 2 * y + 1));
      EXPECT_EQ(Pixel(scaled, 4, x, y), expected) << "pixel " << x << ", " << y;
    }
  }
}

// Each destination row and column covers the source rows and columns between
// its own end and the previous one's; doubling leaves every other one empty
// (the first among them), and empty ones stay clear.
TEST(GScaledFontTest, DoublingLeavesRowsAndColumnsWithoutSourceClear) {
  const std::vector<uint8_t> source(4 * 3, 0xFF);  // 32 x 3, all set
  uint8_t* result = nullptr;
  int32_t newWidth = 0;
  int32_t newHeight = 0;
  const uint32_t size =
      GScaledFont::Resample(source.data(), 32, 3, 2.0f, 2.0f, &result, &newWidth, &newHeight);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(newWidth, 64);
  EXPECT_EQ(newHeight, 6);
  const std::vector<uint8_t> scaled(result, result + size);
  delete[] result;
  for (int32_t y = 0; y < 6; ++y) {
    for (int32_t x = 0; x < 64; ++x) {
      EXPECT_EQ(Pixel(scaled, 8, x, y), x % 2 == 1 && y % 2 == 1) << "pixel " << x << ", " << y;
    }
  }
  // 32 * 0.01 truncates to a width of 0. `result` still holds the pointer freed above, so the null
  // check below also proves that this path resets it.
  EXPECT_EQ(
      GScaledFont::Resample(source.data(), 32, 3, 0.01f, 1.0f, &result, &newWidth, &newHeight), 0u)
      << "an empty destination makes no bitmap";
  EXPECT_EQ(result, nullptr);
}

TEST_F(GBitmapFontTest, ScaledFontScalesMetricsAndDescription) {
  GBitmapFont font(3, Description(), Request(), nullptr);

  // Factors of 0 are taken as 1: the font itself.
  GScaledFont same(&font, 0.0f, -0.0f);
  EXPECT_EQ(same.GetHeight(), 50);
  FontDescription description;
  same.GetDescription(&description);
  EXPECT_TRUE(description == font.GetDescription());
  GGlyphMetrics plain;
  GByteBuffer* plainBitmap = nullptr;
  EXPECT_EQ(same.GetGlyphBitmap('A', 0, &plain, &plainBitmap), 4 * renderer_.height);
  ASSERT_NE(plainBitmap, nullptr);
  delete plainBitmap;
  EXPECT_EQ(plain, (GGlyphMetrics{1, 8, 32, 8}));

  GScaledFont scaled(&font, 0.5f, 1.5f);
  EXPECT_EQ(scaled.GetHeight(), 75);
  EXPECT_EQ(scaled.GetFaceName().str(), "Bitmap Face");
  // The resolution describes the device and stays as it is; only the font's measures are scaled.
  EXPECT_EQ(scaled.GetResolutionX(), 300);
  scaled.GetDescription(&description);
  // Products are truncated: vertical 41, 7 and 3 times 1.5 give 61, 10 and 4, horizontal 21 and 63
  // times 0.5 give 10 and 31.
  EXPECT_EQ(description.ascent, 61);
  EXPECT_EQ(description.internalLeading, 10);
  EXPECT_EQ(description.externalLeading, 4);
  EXPECT_EQ(description.height, 75);
  EXPECT_EQ(description.averageWidth, 10);
  EXPECT_EQ(description.maximumWidth, 31);

  // The font's renderer reads the script through a pointer, so the new size applies to its next
  // call.
  renderer_.width = 40;
  renderer_.height = 10;
  GGlyphMetrics metrics;
  GByteBuffer* bitmap = nullptr;
  // 64 padded pixels halve to 32, one 4-byte row, and 10 rows grow to 15. The horizontal origin 1
  // * 0.5 truncates to 0.
  EXPECT_EQ(scaled.GetGlyphBitmap('A', 0, &metrics, &bitmap), 4 * 15);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->GetLength(), 4u * 15u);
  delete bitmap;
  // The renderer's glyph is 64 pixels wide (40 padded), 10 high, origin (1, 10).
  EXPECT_EQ(metrics, (GGlyphMetrics{0, 15, 32, 15}));

  // Without a source bitmap the metrics are still scaled.
  GBitmapFont noRenderer;
  GScaledFont empty(&noRenderer, 2.0f, 2.0f);
  // Both input and output: the call scales these values where they stand, and a stale `bitmap`
  // pointer has to be set to null.
  GGlyphMetrics given{3, 4, 32, 5};
  EXPECT_EQ(empty.GetGlyphBitmap('A', 0, &given, &bitmap), 0);
  EXPECT_EQ(bitmap, nullptr);
  EXPECT_EQ(given, (GGlyphMetrics{6, 8, 64, 10}));
}

}  // namespace
