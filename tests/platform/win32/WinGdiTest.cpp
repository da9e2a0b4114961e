// The gdi32 stand-in: the state a device context hands its sink, saved and
// restored levels, object lifetimes, and text measured with FreeType.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "win32/WinGdi.h"

namespace {

const std::string kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The structure starts zeroed and at most LF_FACESIZE - 1 characters are copied, so the face name
// stays null-terminated even when `face` is too long; copy itself adds no terminator.
LOGFONTW Font(const char16_t* face, LONG height) {
  LOGFONTW font{};
  font.lfHeight = height;
  std::u16string name(face);
  name.copy(font.lfFaceName, LF_FACESIZE - 1);
  return font;
}

TEST(WinGdiTest, RestoreDCBringsBackStateFontAndClipOfThatLevel) {
  WinRecordingGdiSink sink(4800, 6600, 600, 600);
  HDC dc = WinCreateDeviceContext(&sink);
  const LOGFONTW first = Font(u"First", -10);
  const LOGFONTW second = Font(u"Second", -20);
  HFONT a = CreateFontIndirectW(&first);
  HFONT b = CreateFontIndirectW(&second);
  // The corners are given the wrong way round, so finding left 10 and bottom 40 in the clip below
  // also shows that they were put in order.
  HRGN region = CreateRectRgn(30, 40, 10, 20);

  HGDIOBJ stock = SelectObject(dc, a);
  ASSERT_NE(stock, nullptr);
  SetTextColor(dc, RGB(1, 2, 3));
  EXPECT_EQ(SaveDC(dc), 1);
  SelectObject(dc, b);
  EXPECT_EQ(SelectClipRgn(dc, region), SIMPLEREGION);
  EXPECT_TRUE(DeleteObject(region));  // the clip is a copy
  SetTextColor(dc, RGB(9, 9, 9));
  EXPECT_EQ(SaveDC(dc), 2);
  SetBkMode(dc, TRANSPARENT);
  EXPECT_FALSE(DeleteObject(b));  // selected

  // Fetched once and read again after RestoreDC, so the pointer must keep showing the context's
  // current state.
  const WinGdiState* state = WinGetDeviceContextState(dc);
  ASSERT_TRUE(state->clip.has_value());
  EXPECT_EQ(state->clip->left, 10);
  EXPECT_EQ(state->clip->bottom, 40);

  // Two levels are saved, so 3 is out of range. Restoring 1 drops both, which leaves nothing for
  // -1, the latest level, to name.
  EXPECT_FALSE(RestoreDC(dc, 3));
  EXPECT_TRUE(RestoreDC(dc, 1));  // both levels at once
  EXPECT_FALSE(RestoreDC(dc, -1));
  EXPECT_EQ(std::u16string(state->font.lfFaceName), u"First");
  EXPECT_EQ(state->textColor, RGB(1, 2, 3));
  EXPECT_EQ(state->backgroundMode, OPAQUE);
  EXPECT_FALSE(state->clip.has_value());
  EXPECT_TRUE(DeleteObject(b));  // no longer selected, not even by a saved level
  // Restoring selected `a` again, so it can be deleted only after the stock font has taken its
  // place.
  EXPECT_FALSE(DeleteObject(a));
  EXPECT_EQ(SelectObject(dc, stock), a);
  EXPECT_FALSE(DeleteObject(stock));
  EXPECT_TRUE(DeleteObject(a));
  EXPECT_TRUE(DeleteDC(dc));
}

TEST(WinGdiTest, EscapesAndTextReachTheSinkWithTheStateTheyWereDrawnIn) {
  WinRecordingGdiSink sink(100, 200, 300, 300);
  sink.SetEscapeResult(7);
  HDC dc = WinCreateDeviceContext(&sink);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 100);
  EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 200);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 300);
  const char payload[3] = {1, 2, 3};
  EXPECT_EQ(ExtEscape(dc, 0x1234, 3, payload, 0, nullptr), 7);
  SetTextColor(dc, RGB(255, 0, 0));
  // The count is 2 although the string has three characters, so just "ab" may reach the sink.
  EXPECT_TRUE(ExtTextOutW(dc, 5, 6, 0, nullptr, u"abc", 2, nullptr));
  ASSERT_EQ(sink.Calls().size(), 2u);
  EXPECT_EQ(sink.Calls()[0].escape, 0x1234);
  EXPECT_EQ(sink.Calls()[0].input, (std::vector<BYTE>{1, 2, 3}));
  EXPECT_EQ(sink.Calls()[1].text, u"ab");
  EXPECT_EQ(sink.Calls()[1].x, 5);
  // A COLORREF holds red in its lowest byte, so RGB(255, 0, 0) is 0x0000FF.
  EXPECT_EQ(sink.Calls()[1].state.textColor, 0x0000FFu);
  DeleteDC(dc);
}

TEST(WinGdiTest, MulDivRoundsHalfAwayFromZeroAndRefusesOverflow) {
  struct Case {
    const char* edge;
    int number, numerator, denominator, expected;
  };
  // The product is rounded after the division: 1 * 3 / 2 = 1.5 gives 2, 7 * 1 / -2 = -3.5 gives -4
  // and 10 * 1 / 3 gives 3. A zero denominator and a result beyond 32 bits both answer -1.
  const Case cases[] = {
      {"exact", 36, 600, 72, 300},
      {"half rounds up", 1, 3, 2, 2},
      {"negative half rounds down", -1, 3, 2, -2},
      {"below half", 10, 1, 3, 3},
      {"negative denominator", 7, 1, -2, -4},
      {"zero denominator", 5, 5, 0, -1},
      {"beyond 32 bits", 0x7FFFFFFF, 4, 1, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.expected) << c.edge;
}

TEST(WinGdiTest, TextIsMeasuredInTheSelectedFace) {
  if (!std::filesystem::exists(kSans)) GTEST_SKIP() << "no " << kSans;
  WinRecordingGdiSink sink(4800, 6600, 600, 600);
  sink.AddFace(u"DejaVu Sans", kSans);
  HDC dc = WinCreateDeviceContext(&sink);
  SIZE one{}, three{};
  EXPECT_FALSE(GetTextExtentPoint32W(dc, u"i", 1, &one));  // the stock font is not known

  const LOGFONTW font = Font(u"DejaVu Sans", -100);
  HFONT object = CreateFontIndirectW(&font);
  HGDIOBJ stock = SelectObject(dc, object);
  ASSERT_TRUE(GetTextExtentPoint32W(dc, u"iii", 1, &one));
  ASSERT_TRUE(GetTextExtentPoint32W(dc, u"iii", 3, &three));
  // Holds because each advance is rounded on its own: unhinted, an 'i' is 27.8 pixels, so three
  // make 3 * 28 = 84, where rounding their sum would give 83.
  EXPECT_EQ(three.cx, 3 * one.cx);
  EXPECT_EQ(three.cy, one.cy);
  // DejaVu Sans: 'i' advances 569 of 2048 units, ascender 1901 and
  // descender -483: at 100 pixels per em about 28 and 116 pixels.
  EXPECT_NEAR(one.cx, 28, 1);
  // 1901 + 483 = 2384 units, or 116.4 pixels; ascent and descent rounded up separately give 93 +
  // 24 = 117, still within the tolerance.
  EXPECT_NEAR(one.cy, 116, 2);
  SelectObject(dc, stock);
  DeleteObject(object);
  DeleteDC(dc);
}

}  // namespace
