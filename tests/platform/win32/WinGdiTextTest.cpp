// Text drawn into pixels: checked against glyphs FreeType renders here on
// its own from the family's files, the measured extent against the box an
// opaque background fills, turned text, the fallback without the face's
// file, and the font families EnumFontFamiliesW lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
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
  // Paints the whole bitmap white, so that a pixel no drawing touched counts as kWhite. The right
  // and bottom of a RECT are exclusive, so {0, 0, 80, 40} covers all 3200 pixels.
  Canvas() {
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateBitmap(kWidth, kHeight, 1, 32, nullptr);
    // The bitmap selected before is kept, because the destructor has to put it back.
    stock_ = SelectObject(dc_, bitmap_);
    HBRUSH white = CreateSolidBrush(kWhite);
    const RECT all{0, 0, kWidth, kHeight};
    FillRect(dc_, &all, white);
    DeleteObject(white);
  }
  // The order matters: a bitmap must be out of the context before it is deleted, and the context
  // goes last.
  ~Canvas() {
    SelectObject(dc_, stock_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  HDC dc() const { return dc_; }

  // The points of colour `color`.
  Pixels Of(COLORREF color) const {
    // GetPixel takes logical coordinates, so a caller that set a scaling map mode must return to
    // MM_TEXT first. Colours are compared exactly: a blended pixel would be found under neither
    // the text colour nor the page colour.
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
  // Surface coordinates, not cut at the canvas: a comparison with Canvas::Of holds only for text
  // that fits on it.
  Pixels ink;
  int advance = 0;
  int ascent = 0;
  // Positive downwards, the opposite sign to FreeType's descender.
  int descent = 0;
};
// `baselineFromTop` is the top of the text cell; the ascent is added to it whatever its sign, so a
// caller that wants the baseline at y passes y - ascent. If FreeType or the file cannot be opened,
// the result has no ink and zero advance, which is why callers check for that before they compare.
Reference Render(const std::u16string& text, int em, int left, int baselineFromTop,
                 const char* file = kFace) {
  Reference out;
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (WinInitFreeType(&library) != 0) return out;
  const WinFreeTypeFunctions& ft = *WinFreeType();
  if (ft.New_Face(library, file, 0, &face) == 0 && ft.Set_Pixel_Sizes(face, 0, em) == 0) {
    // FreeType gives these metrics in 64ths of a pixel; adding 32 before the shift rounds to the
    // nearest pixel. For example 656 (10.25 pixels) becomes 688 >> 6 = 10.
    out.ascent = static_cast<int>((face->size->metrics.ascender + 32) >> 6);
    out.descent = static_cast<int>((-face->size->metrics.descender + 32) >> 6);
    const int baseline = baselineFromTop + out.ascent;
    int pen = left;
    for (const char16_t c : text) {
      // The mono target with rendering gives one bit per pixel, without grey levels, which is what
      // the bit test below reads.
      ft.Load_Glyph(face, ft.Get_Char_Index(face, c), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO);
      const FT_Bitmap& bitmap = face->glyph->bitmap;
      // Each row takes `pitch` bytes, with the leftmost pixel in the highest bit: column 10 is in
      // byte 1 under the mask 0x80 >> 2 = 0x20. bitmap_top counts upwards from the baseline to the
      // first row, so it is subtracted, while rows grow downwards.
      for (unsigned row = 0; row < bitmap.rows; ++row)
        for (unsigned column = 0; column < bitmap.width; ++column)
          if ((bitmap.buffer[row * bitmap.pitch + column / 8] & (0x80 >> (column % 8))) != 0)
            out.ink.insert({pen + face->glyph->bitmap_left + static_cast<int>(column),
                            baseline - face->glyph->bitmap_top + static_cast<int>(row)});
      // Every advance is rounded before it is added, so the pen stays on whole pixels and the
      // total is a sum of rounded advances, without kerning.
      pen += static_cast<int>((face->glyph->advance.x + 32) >> 6);
    }
    out.advance = pen - left;
  }
  // The face goes first, since closing the library also frees the faces still open in it.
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
  // Runs after a failed ASSERT as well, so a face file set by one test does not carry over to the
  // next.
  void TearDown() override { WinSetScreenFaceFile(""); }
};

TEST_F(WinGdiTextTest, TextLandsWhereFreeTypePutsItsGlyphsForEachAlignment) {
  const std::u16string text = u"Hg/W";
  // Rendered at the origin just for its metrics, from which the expected positions below are
  // worked out.
  const Reference at = Render(text, 11, 0, 0);
  ASSERT_GT(at.advance, 0);
  // Centred and right-aligned text starts half or all of its advance left of x = 40; with an
  // advance of 25, centring starts the pen at 40 - 12 = 28. Render adds the ascent back, so 20 -
  // ascent puts the baseline on y = 20, and taking off the descent too puts the bottom of the cell
  // there.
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
    // The stock font has to come out at 11 pixels per em, the size Render is given.
    SelectObject(canvas.dc(), GetStockObject(DEFAULT_GUI_FONT));
    SetTextColor(canvas.dc(), kRed);
    // Without this the background box would be painted too and the two-colour count below would
    // have to include it.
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
  // lfHeight is read in three ways: below zero it is the character height, above zero the height
  // of the whole cell, and zero leaves the size to a default.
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
    // Neither the background mode nor the text colour is set, so the context's defaults apply: an
    // opaque box, and black text.
    SetBkColor(canvas.dc(), kGreen);
    // Adds one pixel to each character, which both the measured extent and the filled box have to
    // include.
    SetTextCharacterExtra(canvas.dc(), 1);
    SIZE extent{};
    ASSERT_TRUE(GetTextExtentPoint32W(canvas.dc(), u"Wax", 3, &extent));
    // The extra spacing alone makes 3, so a larger width shows that the glyph advances were
    // counted too.
    EXPECT_GT(extent.cx, 3);
    ASSERT_TRUE(ExtTextOutW(canvas.dc(), 5, 3, 0, nullptr, u"Wax", 3, nullptr));
    // The background and the black text together cover the box and only it.
    Pixels box = canvas.Of(kGreen);
    const Pixels ink = canvas.Of(RGB(0, 0, 0));
    EXPECT_FALSE(ink.empty());
    // Ink covers the green beneath it, so only the union of both colours gives the full box.
    box.insert(ink.begin(), ink.end());
    Pixels expected;
    // The extent is exclusive at its far edges: columns 5 to 5 + cx - 1 and rows 3 to 3 + cy - 1.
    // A glyph pixel outside the box or a hole within it makes the sets differ.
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
  // Three characters at the fallback width of 8.
  EXPECT_EQ(extent.cx, 24);
  EXPECT_EQ(extent.cy, 16);
  // Drawing still reports success without a face; only the untouched white page shows that no
  // glyph was drawn.
  EXPECT_TRUE(ExtTextOutW(canvas.dc(), 2, 2, 0, nullptr, u"abc", 3, nullptr));
  EXPECT_EQ(canvas.Of(kWhite).size(), static_cast<size_t>(kWidth * kHeight));

  // The same context is measured again without selecting a font anew, so a change of face file
  // must take effect on a context already in use.
  WinSetScreenFaceFile("");
  ASSERT_TRUE(GetTextExtentPoint32W(canvas.dc(), u"abc", 3, &extent));
  EXPECT_EQ(extent.cx, Render(u"abc", 11, 0, 0).advance) << "the face back";
  // Text running off every edge is cut at the surface.
  EXPECT_TRUE(ExtTextOutW(canvas.dc(), -5, -6, 0, nullptr, u"WWWWWWWWWWWWWWW", 15, nullptr));
  // Starts 10 pixels from the right edge and 5 from the bottom, so it runs over both. These two
  // calls are checked for their result only, not for their pixels.
  EXPECT_TRUE(ExtTextOutW(canvas.dc(), 70, 35, 0, nullptr, u"WW", 2, nullptr));
}

constexpr char kBoldFace[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr char kLiberationSans[] =
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
constexpr char kLiberationSansBold[] =
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf";

TEST_F(WinGdiTextTest, TheFaceNameAndWeightPickTheFileAndTheMapModeScalesTheHeight) {
  if (!std::filesystem::exists(kLiberationSansBold))
    GTEST_SKIP() << "fonts-liberation2 is missing (scripts/setup.sh installs it)";
  const std::u16string text = u"Rag";
  const struct {
    const char* edge;
    const char16_t* face;
    LONG weight;
    LONG height;
    int scale;  // isotropic: device pixels a logical unit
    const char* file;
    // The em size in device pixels: the height without its sign times the scale, so 8 * 2 = 16 in
    // the last case.
    int em;
  } cases[] = {
      {"a face not listed: DejaVu Sans", u"Tahoma", FW_NORMAL, -12, 1, kFace, 12},
      {"bold: the family's bold file", u"DejaVu Sans", FW_BOLD, -12, 1, kBoldFace, 12},
      {"Arial: Liberation Sans", u"Arial", FW_NORMAL, -12, 1, kLiberationSans, 12},
      {"arial, bold, letter case aside", u"arial", 600, -12, 1, kLiberationSansBold, 12},
      {"the height in logical units, doubled by the map mode", u"", FW_NORMAL, -8, 2, kFace, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    Canvas canvas;
    // The mode comes first because MM_TEXT ignores the extents, and in an isotropic mode the
    // window extent has to be set before the viewport extent. With a window of 1 by 1, one logical
    // unit becomes `scale` pixels.
    SetMapMode(canvas.dc(), MM_ISOTROPIC);
    SetWindowExtEx(canvas.dc(), 1, 1, nullptr);
    SetViewportExtEx(canvas.dc(), c.scale, c.scale, nullptr);
    LOGFONTW description{};
    description.lfHeight = c.height;
    description.lfWeight = c.weight;
    // Copies no terminator; the zeroed structure supplies it.
    std::copy_n(c.face, std::char_traits<char16_t>::length(c.face), description.lfFaceName);
    HFONT font = CreateFontIndirectW(&description);
    HGDIOBJ previous = SelectObject(canvas.dc(), font);
    SetTextColor(canvas.dc(), kRed);
    SetBkMode(canvas.dc(), TRANSPARENT);
    ASSERT_TRUE(
        ExtTextOutW(canvas.dc(), 3 / c.scale, 2 / c.scale, 0, nullptr, text.data(), 3, nullptr));
    // The division drops the remainder, so at scale 2 the text is drawn at logical (1, 1), which
    // is device (2, 2) and not (3, 2). The same arithmetic is repeated here to give Render the
    // device position.
    const Reference expected =
        Render(text, c.em, 3 / c.scale * c.scale, 2 / c.scale * c.scale, c.file);
    SIZE extent{};
    // Measured while the scaling mode is still on, as the extent is wanted in logical units.
    ASSERT_TRUE(GetTextExtentPoint32W(canvas.dc(), text.data(), 3, &extent));
    // Device pixels turned back into logical units, rounded to the nearest: an advance of 31 at
    // scale 2 gives (31 + 1) / 2 = 16.
    EXPECT_EQ(extent.cx, (expected.advance + c.scale / 2) / c.scale) << "logical units";
    SetMapMode(canvas.dc(), MM_TEXT);  // read back device pixels
    EXPECT_FALSE(expected.ink.empty());
    EXPECT_EQ(canvas.Of(kRed), expected.ink);
    SelectObject(canvas.dc(), previous);
    DeleteObject(font);
  }
}

TEST_F(WinGdiTextTest, TheEscapementTurnsTheTextCounterClockwise) {
  const struct {
    const char* edge;
    // In tenths of a degree, so 900 is a quarter turn and 4500 is a full turn and a quarter.
    LONG escapement;
    bool upwards;  // the text runs up the surface, else down (when turned)
  } cases[] = {
      {"upright", 0, false},
      {"90 degrees: taller than wide, running up", 900, true},
      {"270 degrees: running down", 2700, false},
      {"450 degrees is 90", 4500, true},
  };
  // "L" then many "i": the text's start is where the L's foot is widest.
  const std::u16string text = u"Liiiii";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    Canvas canvas;
    LOGFONTW description{};
    description.lfHeight = -9;
    description.lfEscapement = c.escapement;
    HFONT font = CreateFontIndirectW(&description);
    HGDIOBJ previous = SelectObject(canvas.dc(), font);
    SetTextColor(canvas.dc(), kRed);
    SetBkColor(canvas.dc(), kGreen);
    // Puts the start of the baseline at the drawing point, the point the text turns about; the
    // position checks below rely on it.
    SetTextAlign(canvas.dc(), TA_BASELINE);
    ASSERT_TRUE(ExtTextOutW(canvas.dc(), 40, 20, 0, nullptr, text.data(),
                            static_cast<UINT>(text.size()), nullptr));
    const Pixels ink = canvas.Of(kRed);
    ASSERT_FALSE(ink.empty());
    // The limits start beyond the opposite edges, so the first ink pixel sets all four; the ink
    // was checked not to be empty.
    int left = kWidth, right = 0, top = kHeight, bottom = 0;
    for (const auto& [x, y] : ink) {
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
    // Multiples of 180 degrees leave the text lying flat. 2700 and 4500 both leave 900 here, so
    // they count as turned.
    const bool turned = c.escapement % 1800 != 0;
    EXPECT_EQ(bottom - top > right - left, turned);
    EXPECT_FALSE(canvas.Of(kGreen).empty()) << "the opaque box turns with the text";
    SelectObject(canvas.dc(), previous);
    DeleteObject(font);
    // Comes after the font is put back and deleted, so that the upright case cleans up as well.
    if (!turned) continue;
    // The text starts at (40, 20): the L's foot, the run of i's beyond it.
    if (c.upwards) {
      // Text running up has its start at the bottom, at most one pixel below y = 20, and climbs
      // more than 15 pixels above it. The other branch mirrors this for text running down.
      EXPECT_LE(bottom, 21);
      EXPECT_LT(top, 20 - 15);
    } else {
      EXPECT_GE(top, 19);
      EXPECT_GT(bottom, 20 + 15);
    }
  }
}

// One call of the enumeration callback, copied so that it can be examined after the listing has
// returned.
struct Listed {
  std::u16string face;
  std::u16string style;
  BYTE charSet;
  BYTE pitchAndFamily;
  DWORD type;
  DWORD flags;
};

// `data` must carry the address of a std::vector<Listed>. The enumeration hands over larger
// structures than its signature says: the LOGFONTW begins an ENUMLOGFONTW, which adds the style
// name, and for TrueType fonts the metrics are a NEWTEXTMETRICW, which adds the flags.
int CollectFont(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD type, LPARAM data) {
  auto* listed = reinterpret_cast<std::vector<Listed>*>(data);
  const auto* full = reinterpret_cast<const ENUMLOGFONTW*>(font);
  const auto* ntm = reinterpret_cast<const NEWTEXTMETRICW*>(metrics);
  listed->push_back({font->lfFaceName, full->elfStyle, font->lfCharSet, font->lfPitchAndFamily,
                     type, ntm->ntmFlags});
  // Anything but zero asks for the next font.
  return 1;
}

// Counts its calls in the int that `data` points to, so `data` must not be null when it runs.
int StopAtOnce(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM data) {
  ++*reinterpret_cast<int*>(data);
  return 0;
}

TEST_F(WinGdiTextTest, FontFamiliesAreListedFromTheFilesThereAre) {
  if (!std::filesystem::exists(kLiberationSansBold))
    GTEST_SKIP() << "fonts-liberation2 is missing (scripts/setup.sh installs it)";
  Canvas canvas;
  std::vector<Listed> families;
  // Without a family name the listing gives one regular entry for each family. The 1 returned is
  // the callback's last answer.
  EXPECT_EQ(
      EnumFontFamiliesW(canvas.dc(), nullptr, CollectFont, reinterpret_cast<LPARAM>(&families)), 1);
  std::vector<std::u16string> names;
  for (const Listed& family : families) {
    names.push_back(family.face);
    EXPECT_EQ(family.type, TRUETYPE_FONTTYPE);
    EXPECT_EQ(family.charSet, ANSI_CHARSET);
    EXPECT_EQ(family.flags, NTM_REGULAR);
  }
  for (const char16_t* expected :
       {u"Arial", u"DejaVu Sans", u"DejaVu Sans Mono", u"DejaVu Serif", u"Liberation Sans"})
    EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end());
  // Takes Arial to be listed first.
  EXPECT_EQ(families.front().pitchAndFamily, VARIABLE_PITCH | FF_SWISS) << "Arial";
  for (const Listed& family : families) {
    if (family.face == u"DejaVu Sans Mono") {
      EXPECT_EQ(family.pitchAndFamily, FIXED_PITCH | FF_MODERN);
    }
  }

  std::vector<Listed> styles;
  // The name is matched without regard to letter case, and the entries still carry the listed
  // spelling, "Arial". The styles come in a fixed order, with regular first and bold italic last.
  EnumFontFamiliesW(canvas.dc(), u"ARIAL", CollectFont, reinterpret_cast<LPARAM>(&styles));
  ASSERT_EQ(styles.size(), 4u) << "one family's styles";
  EXPECT_EQ(styles[0].style, u"Regular");
  EXPECT_EQ(styles[1].style, u"Bold");
  EXPECT_EQ(styles[1].flags, NTM_BOLD);
  EXPECT_EQ(styles[3].flags, NTM_BOLD | NTM_ITALIC);
  EXPECT_EQ(styles[3].face, u"Arial");

  int calls = 0;
  EXPECT_EQ(EnumFontFamiliesW(canvas.dc(), nullptr, StopAtOnce, reinterpret_cast<LPARAM>(&calls)),
            0);
  EXPECT_EQ(calls, 1) << "a callback answering 0 stops the listing";
  calls = 0;
  // With no callback run the answer is 1, which tells an unknown family from a listing that a
  // callback stopped with 0.
  EXPECT_EQ(
      EnumFontFamiliesW(canvas.dc(), u"Wingdings", StopAtOnce, reinterpret_cast<LPARAM>(&calls)),
      1);
  EXPECT_EQ(calls, 0) << "a family not listed";
  // No context means no listing. The callback must not run here, since it would write through a
  // null pointer.
  EXPECT_EQ(EnumFontFamiliesW(nullptr, nullptr, StopAtOnce, 0), 0);
}

TEST_F(WinGdiTextTest, AFamilyWithoutItsFilesIsNotListedAndDrawsInTheDefaultFace) {
  // Under a root holding only DejaVu Sans, nothing else is there.
  const std::filesystem::path root =
      std::filesystem::path(::testing::TempDir()) / "win-gdi-font-root";
  // Repeats the absolute font path below the root, because the root is put in front of the usual
  // paths.
  const std::filesystem::path dejavu = root / "usr/share/fonts/truetype/dejavu";
  std::filesystem::create_directories(dejavu);
  std::filesystem::copy_file(kFace, dejavu / "DejaVuSans.ttf",
                             std::filesystem::copy_options::overwrite_existing);
  // A file FreeType cannot read counts as missing.
  std::filesystem::create_directories(root / "usr/share/fonts/truetype/liberation2");
  {
    std::FILE* broken = std::fopen(
        (root / "usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf").c_str(), "wb");
    ASSERT_NE(broken, nullptr);
    std::fputs("not a font", broken);
    // Closed before the listing, so that the bytes are in the file when it is opened as a font.
    std::fclose(broken);
  }
  WinSetFontFileRoot(root.string());
  Canvas canvas;
  std::vector<Listed> families;
  EnumFontFamiliesW(canvas.dc(), nullptr, CollectFont, reinterpret_cast<LPARAM>(&families));
  // Arial is gone as well, since its regular style is drawn from the Liberation Sans file that is
  // unreadable here.
  ASSERT_EQ(families.size(), 1u);
  EXPECT_EQ(families[0].face, u"DejaVu Sans");

  LOGFONTW description{};
  description.lfHeight = -11;
  description.lfWeight = FW_BOLD;
  // 16 is the length of the name; the zeroed rest ends it.
  std::copy_n(u"Liberation Serif", 16, description.lfFaceName);
  EXPECT_EQ(WinScreenFontFile(description), (dejavu / "DejaVuSans.ttf").string())
      << "no Liberation Serif and no bold DejaVu Sans: the regular default face";
  WinSetFontFileRoot("");
  // The same description now finds its own bold file, so the earlier fallback was not remembered
  // across the change of root.
  EXPECT_EQ(WinScreenFontFile(description),
            "/usr/share/fonts/truetype/liberation2/LiberationSerif-Bold.ttf");
  // Removed only after the root is reset, so that no later lookup goes to the deleted directory.
  std::filesystem::remove_all(root);
}

}  // namespace
