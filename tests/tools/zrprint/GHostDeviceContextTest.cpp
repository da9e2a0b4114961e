// The host's printer device context: what the driver's user interface draws
// on it becomes the page's own kind of text operation, placed on the
// baseline under the clip, and escapes are kept in order for the driver.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "zrprint/GHostDeviceContext.h"

namespace {

const std::string kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

LOGFONTW SansFont(LONG height, LONG escapement) {
  LOGFONTW font{};
  font.lfHeight = height;
  font.lfEscapement = escapement;
  std::u16string(u"DejaVu Sans").copy(font.lfFaceName, LF_FACESIZE - 1);
  return font;
}

TEST(GHostDeviceContextTest, TextFromTheTopOfItsCellBecomesBaselineTextInPoints) {
  if (!std::filesystem::exists(kSans)) GTEST_SKIP() << "no " << kSans;
  GHostGdiSink sink(5100, 6600, 600, 600);
  sink.AddFace(u"DejaVu Sans", kSans);
  HDC dc = WinCreateDeviceContext(&sink);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 5100);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 600);
  LONG ascent = 0;
  ASSERT_TRUE(WinMeasureFontAscent(kSans, 600, &ascent));

  struct Case {
    const char* edge;
    LONG escapement;
    double dx, dy;  // from the cell's top to the baseline, in device pixels
  };
  const Case cases[] = {
      {"level text: the baseline one ascent down", 0, 0, 1},
      {"straight up: one ascent to the right", 900, 1, 0},
  };
  for (const Case& c : cases) {
    const LOGFONTW font = SansFont(-600, c.escapement);
    HFONT object = CreateFontIndirectW(&font);
    HGDIOBJ stock = SelectObject(dc, object);
    SetTextColor(dc, RGB(0x11, 0x22, 0x33));
    HRGN page = CreateRectRgn(0, 0, 5100, 6600);
    SelectClipRgn(dc, page);
    DeleteObject(page);
    const char payload[] = {1, 2, 3, 4};
    ExtEscape(dc, 0x303EB8ED, 4, payload, 0, nullptr);
    EXPECT_TRUE(ExtTextOutW(dc, 1200, 2400, 0, nullptr, u"DRAFT", 5, nullptr)) << c.edge;
    SelectObject(dc, stock);
    DeleteObject(object);

    const std::vector<GHostDrawing> drawings = sink.TakeDrawings();
    ASSERT_EQ(drawings.size(), 2u) << c.edge;
    EXPECT_EQ(drawings[0].kind, GHostDrawing::Kind::kEscape);
    EXPECT_EQ(drawings[0].escape, 0x303EB8EDu);
    EXPECT_EQ(drawings[0].input, (std::vector<uint8_t>{1, 2, 3, 4}));
    const GScriptOperation& text = drawings[1].text;
    EXPECT_EQ(text.kind, GOperationKind::kText) << c.edge;
    EXPECT_EQ(text.text, u"DRAFT");
    EXPECT_EQ(text.fontFile, kSans);
    EXPECT_DOUBLE_EQ(text.fontSize, 72.0);  // 600 pixels at 600 dpi
    EXPECT_DOUBLE_EQ(text.angle, c.escapement / 10.0);
    EXPECT_EQ(text.textColor, 0x112233u);  // 0x00RRGGBB
    EXPECT_NEAR(text.at.x, (1200 + c.dx * ascent) * 72 / 600.0, 1e-6) << c.edge;
    EXPECT_NEAR(text.at.y, (2400 + c.dy * ascent) * 72 / 600.0, 1e-6) << c.edge;
    ASSERT_TRUE(drawings[1].clip.has_value());
    EXPECT_EQ(drawings[1].clip->right, 5100);
  }
  DeleteDC(dc);
}

TEST(GHostDeviceContextTest, FacesWithoutAFileAreNeitherMeasuredNorDrawn) {
  GHostGdiSink sink(5100, 6600, 600, 600);
  HDC dc = WinCreateDeviceContext(&sink);
  LOGFONTW font = SansFont(-100, 0);
  std::u16string(u"No Such Face").copy(font.lfFaceName, LF_FACESIZE - 1);
  HFONT object = CreateFontIndirectW(&font);
  HGDIOBJ stock = SelectObject(dc, object);
  SIZE size{};
  EXPECT_FALSE(GetTextExtentPoint32W(dc, u"x", 1, &size));
  EXPECT_FALSE(ExtTextOutW(dc, 0, 0, 0, nullptr, u"x", 1, nullptr));
  EXPECT_TRUE(sink.TakeDrawings().empty());
  SelectObject(dc, stock);
  DeleteObject(object);
  DeleteDC(dc);
}

// A face the host was given no file for is drawn with the installed family
// of that name (the sheets' watermarks name "Arial"), its bold file for a
// bold font, as a printer's device context knows the machine's fonts.
TEST(GHostDeviceContextTest, InstalledFamiliesAreDrawnWithTheirOwnFiles) {
  struct Case {
    const char16_t* face;
    LONG weight;
  };
  for (const Case& c : {Case{u"Arial", FW_BOLD}, Case{u"arial", 0}, Case{u"DejaVu Sans", 0}}) {
    LOGFONTW font = SansFont(-600, 450);
    std::fill(std::begin(font.lfFaceName), std::end(font.lfFaceName), u'\0');
    std::u16string(c.face).copy(font.lfFaceName, LF_FACESIZE - 1);
    font.lfWeight = c.weight;
    const std::string expected = WinScreenFontFile(font);
    if (expected.empty() || !std::filesystem::exists(expected)) GTEST_SKIP() << "no font files";
    GHostGdiSink sink(5100, 6600, 600, 600);
    HDC dc = WinCreateDeviceContext(&sink);
    HFONT object = CreateFontIndirectW(&font);
    HGDIOBJ stock = SelectObject(dc, object);
    SIZE size{};
    EXPECT_TRUE(GetTextExtentPoint32W(dc, u"DRAFT", 5, &size));
    EXPECT_GT(size.cx, 0);
    EXPECT_TRUE(ExtTextOutW(dc, 1200, 2400, 0, nullptr, u"DRAFT", 5, nullptr));
    const std::vector<GHostDrawing> drawings = sink.TakeDrawings();
    ASSERT_EQ(drawings.size(), 1u);
    EXPECT_EQ(drawings[0].text.text, u"DRAFT");
    EXPECT_EQ(drawings[0].text.fontFile, expected);
    EXPECT_DOUBLE_EQ(drawings[0].text.angle, 45.0);
    if (c.weight == FW_BOLD) {
      EXPECT_NE(expected.find("Bold"), std::string::npos) << expected;
    }
    SelectObject(dc, stock);
    DeleteObject(object);
    DeleteDC(dc);
  }
}

}  // namespace
