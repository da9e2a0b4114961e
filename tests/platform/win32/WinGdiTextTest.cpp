// Text drawn into pixels: checked against glyphs FreeType renders here on
// its own, the measured extent against the box an opaque background fills,
// and the fallback without the face's file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include "win32/WinFreeType.h"
#include "win32/WinGdi.h"

namespace {

constexpr char kFace[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr int kWidth = 80;
constexpr int kHeight = 40;

using Pixels = std::set<std::pair<int, int>>;

// A memory context on a white 32-bit bitmap.
class Canvas {
 public:
  Canvas() {
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateBitmap(kWidth, kHeight, 1, 32, nullptr);
    stock_ = SelectObject(dc_, bitmap_);
    HBRUSH white = CreateSolidBrush(kWhite);
    const RECT all{0, 0, kWidth, kHeight};
    FillRect(dc_, &all, white);
    DeleteObject(white);
  }
  ~Canvas() {
    SelectObject(dc_, stock_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  HDC dc() const { return dc_; }

  // The points of colour `color`.
  Pixels Of(COLORREF color) const {
    Pixels found;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (GetPixel(dc_, x, y) == color) found.insert({x, y});
    return found;
  }

 private:
  HDC dc_ = nullptr;
  HGDIOBJ bitmap_ = nullptr;
  HGDIOBJ stock_ = nullptr;
};

// What FreeType draws of `text` at `em` pixels per em, with the pen starting
// at `left` and the baseline at the top plus the ascent (`top` < 0: at
// `baseline`), and the text's advance, ascent and descent.
struct Reference {
  Pixels ink;
  int advance = 0;
  int ascent = 0;
  int descent = 0;
};
Reference Render(const std::u16string& text, int em, int left, int baselineFromTop) {
  Reference out;
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (WinInitFreeType(&library) != 0) return out;
  const WinFreeTypeFunctions& ft = *WinFreeType();
  if (ft.New_Face(library, kFace, 0, &face) == 0 && ft.Set_Pixel_Sizes(face, 0, em) == 0) {
    out.ascent = static_cast<int>((face->size->metrics.ascender + 32) >> 6);
    out.descent = static_cast<int>((-face->size->metrics.descender + 32) >> 6);
    const int baseline = baselineFromTop + out.ascent;
    int pen = left;
    for (const char16_t c : text) {
      ft.Load_Glyph(face, ft.Get_Char_Index(face, c), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO);
      const FT_Bitmap& bitmap = face->glyph->bitmap;
      for (unsigned row = 0; row < bitmap.rows; ++row)
        for (unsigned column = 0; column < bitmap.width; ++column)
          if ((bitmap.buffer[row * bitmap.pitch + column / 8] & (0x80 >> (column % 8))) != 0)
            out.ink.insert({pen + face->glyph->bitmap_left + static_cast<int>(column),
                            baseline - face->glyph->bitmap_top + static_cast<int>(row)});
      pen += static_cast<int>((face->glyph->advance.x + 32) >> 6);
    }
    out.advance = pen - left;
  }
  if (face != nullptr) ft.Done_Face(face);
  ft.Done_FreeType(library);
  return out;
}

class WinGdiTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kFace))
      GTEST_SKIP() << kFace << " is missing (scripts/setup.sh installs fonts-dejavu-core)";
  }
  void TearDown() override { WinSetScreenFaceFile(""); }
};

TEST_F(WinGdiTextTest, TextLandsWhereFreeTypePutsItsGlyphsForEachAlignment) {
  const std::u16string text = u"Hg/W";
  const Reference at = Render(text, 11, 0, 0);
  ASSERT_GT(at.advance, 0);
  const struct {
    const char* alignment;
    UINT align;
    int penLeft;       // where the pen starts for x = 40
    int baselineDown;  // the baseline less the ascent, for y = 20
  } cases[] = {
      {"left, top", TA_LEFT | TA_TOP, 40, 20},
      {"centre, baseline", TA_CENTER | TA_BASELINE, 40 - at.advance / 2, 20 - at.ascent},
      {"right, bottom", TA_RIGHT | TA_BOTTOM, 40 - at.advance, 20 - at.descent - at.ascent},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.alignment);
    Canvas canvas;
    SelectObject(canvas.dc(), GetStockObject(DEFAULT_GUI_FONT));
    SetTextColor(canvas.dc(), kRed);
    SetBkMode(canvas.dc(), TRANSPARENT);
    SetTextAlign(canvas.dc(), c.align);
    ASSERT_TRUE(ExtTextOutW(canvas.dc(), 40, 20, 0, nullptr, text.data(), 4, nullptr));
    const Pixels expected = Render(text, 11, c.penLeft, c.baselineDown).ink;
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(canvas.Of(kRed), expected);
    EXPECT_EQ(canvas.Of(kRed).size() + canvas.Of(kWhite).size(),
              static_cast<size_t>(kWidth * kHeight))
        << "one bit deep: text colour or the page, nothing between";
  }
}

TEST_F(WinGdiTextTest, AnOpaqueBackgroundFillsExactlyTheMeasuredExtent) {
  const struct {
    const char* font;
    LONG height;
  } cases[] = {
      {"the stock font (no height)", 0},
      {"16 pixels a character", -16},
      {"a 20-pixel cell", 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.font);
    Canvas canvas;
    LOGFONTW description{};
    description.lfHeight = c.height;
    HFONT font = CreateFontIndirectW(&description);
    HGDIOBJ previous = SelectObject(canvas.dc(), font);
    SetBkColor(canvas.dc(), kGreen);
    SetTextCharacterExtra(canvas.dc(), 1);
    SIZE extent{};
    ASSERT_TRUE(GetTextExtentPoint32W(canvas.dc(), u"Wax", 3, &extent));
    EXPECT_GT(extent.cx, 3);
    ASSERT_TRUE(ExtTextOutW(canvas.dc(), 5, 3, 0, nullptr, u"Wax", 3, nullptr));
    // The background and the black text together cover the box and only it.
    Pixels box = canvas.Of(kGreen);
    const Pixels ink = canvas.Of(RGB(0, 0, 0));
    EXPECT_FALSE(ink.empty());
    box.insert(ink.begin(), ink.end());
    Pixels expected;
    for (int y = 3; y < 3 + extent.cy; ++y)
      for (int x = 5; x < 5 + extent.cx; ++x) expected.insert({x, y});
    EXPECT_EQ(box, expected);
    SelectObject(canvas.dc(), previous);
    DeleteObject(font);
  }
}

TEST_F(WinGdiTextTest, WithoutTheFaceTextMeasuresEightBySixteenAndDrawsNothing) {
  WinSetScreenFaceFile("/nonexistent/face.ttf");
  Canvas canvas;
  SIZE extent{};
  ASSERT_TRUE(GetTextExtentPoint32W(canvas.dc(), u"abc", 3, &extent));
  EXPECT_EQ(extent.cx, 24);
  EXPECT_EQ(extent.cy, 16);
  EXPECT_TRUE(ExtTextOutW(canvas.dc(), 2, 2, 0, nullptr, u"abc", 3, nullptr));
  EXPECT_EQ(canvas.Of(kWhite).size(), static_cast<size_t>(kWidth * kHeight));

  WinSetScreenFaceFile("");
  ASSERT_TRUE(GetTextExtentPoint32W(canvas.dc(), u"abc", 3, &extent));
  EXPECT_EQ(extent.cx, Render(u"abc", 11, 0, 0).advance) << "the face back";
  // Text running off every edge is cut at the surface.
  EXPECT_TRUE(ExtTextOutW(canvas.dc(), -5, -6, 0, nullptr, u"WWWWWWWWWWWWWWW", 15, nullptr));
  EXPECT_TRUE(ExtTextOutW(canvas.dc(), 70, 35, 0, nullptr, u"WW", 2, nullptr));
}

}  // namespace
