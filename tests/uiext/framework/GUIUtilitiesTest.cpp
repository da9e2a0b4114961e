// The UI utilities over the test resource module (tests/uiext/fixtures):
// the counted module, strings, item texts and the value-to-string maps.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/ScopedEnvironment.h"
#include "uiext/framework/GUIUtilities.h"

namespace {

// Checks the UI helpers against a small resource module that lies in the test resource directory.
// LoadResourceModule and FreeResourceModule keep a count, and strings, dialogs and pictures come
// from the module while that count is above 0, so tests that use resources load it first and free
// it last. The drawing tests paint a dialog green, draw into it and read single pixels back. The
// value maps need no module and are called directly.
constexpr char16_t kModule[] = u"uiexttest.res";

class GUIUtilitiesTest : public ::testing::Test {
 protected:
  // As a member it is set before any test code runs and lasts until the test has ended, so the
  // module's bare name is found in the fixture directory.
  ScopedEnvironmentVariable drivers_{"ZR_DRIVER_DIR", ZR_UIEXT_TEST_RESOURCE_DIR};
};

TEST_F(GUIUtilitiesTest, TheResourceModuleStaysLoadedUntilEveryLoadIsFreed) {
  ASSERT_EQ(LoadResourceModule(kModule), 1);
  HMODULE first = GetResourceModule();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(LoadResourceModule(kModule), 1);
  EXPECT_EQ(GetResourceModule(), first) << "a second load shares the first";
  FreeResourceModule();
  EXPECT_EQ(GetResourceModule(), first);
  RWWString text;
  // The result is the length of the text, so 0 stands for no string as well as for no module.
  EXPECT_EQ(LoadDisplayString(100, text), 6) << "still loaded after one of two frees";
  FreeResourceModule();
  EXPECT_EQ(GetResourceModule(), nullptr);
  EXPECT_EQ(LoadDisplayString(100, text), 0);
}

TEST_F(GUIUtilitiesTest, AModuleThatDoesNotLoadIsNotCounted) {
  EXPECT_EQ(LoadResourceModule(u"missing.res"), 0);
  EXPECT_EQ(GetResourceModule(), nullptr);
  EXPECT_EQ(LoadResourceModule(u"missing.res"), 0) << "a second caller is not told it loaded";
  ASSERT_EQ(LoadResourceModule(kModule), 1) << "a later load tries again";
  EXPECT_NE(GetResourceModule(), nullptr);
  FreeResourceModule();
  EXPECT_EQ(GetResourceModule(), nullptr) << "the failed loads held nothing";
  // The count is already 0. If this call took it to -1, the next load would only bring it back to
  // 0 and the module would not count as held.
  FreeResourceModule();
  EXPECT_EQ(LoadResourceModule(kModule), 1) << "a free too many leaves the count at 0";
  EXPECT_NE(GetResourceModule(), nullptr);
  FreeResourceModule();
  EXPECT_EQ(GetResourceModule(), nullptr);
}

TEST_F(GUIUtilitiesTest, AStringLoadsOrLeavesAnEmptyText) {
  ASSERT_EQ(LoadResourceModule(kModule), 1);
  // Starts with old text, so the second look-up has to clear the output and not merely report 0.
  RWWString text(u"stale");
  EXPECT_EQ(LoadDisplayString(101, text), 2);
  EXPECT_EQ(text.str(), u"A4");
  EXPECT_EQ(LoadDisplayString(103, text), 0);
  EXPECT_EQ(text.str(), u"");
  FreeResourceModule();
}

// Global because a dialog procedure is a plain function and cannot capture a test's locals.
int gSetTextCalls = 0;

INT_PTR CountSetText(HWND, UINT message, WPARAM, LPARAM) {
  if (message == WM_SETTEXT) ++gSetTextCalls;
  // 0 means not handled, so the default processing still stores the text and the test can read it
  // back.
  return 0;
}

TEST_F(GUIUtilitiesTest, AnItemsTextIsSetOnlyWhenItDiffers) {
  ASSERT_EQ(LoadResourceModule(kModule), 1);
  // A dialog made inside another is one of its items (its ID is its template's),
  // and its procedure sees every WM_SETTEXT.
  HWND outer = CreateDialogParamW(GetResourceModule(), MAKEINTRESOURCEW(700), nullptr, nullptr, 0);
  HWND item =
      CreateDialogParamW(GetResourceModule(), MAKEINTRESOURCEW(800), outer, CountSetText, 0);
  ASSERT_NE(item, nullptr);
  ASSERT_EQ(GetDlgItem(outer, 800), item);
  const std::u16string longText(300, u'x');
  struct Case {
    const char* edge;
    std::u16string text;
    int calls;
  };
  // The rows build on one another, since each starts from the text the row before left. All 300
  // characters are x, so dropping the first with substr(1) gives the same 299 as dropping the
  // last.
  const Case cases[] = {
      {"the text shown", u"Shown", 0},
      {"only the last character differs", u"Showm", 1},
      {"a prefix of the text shown", u"Show", 1},
      {"longer than the first read", longText, 1},
      {"the long text again: read whole", longText, 0},
      {"the long text less its last character", longText.substr(1), 1},
  };
  for (const Case& c : cases) {
    gSetTextCalls = 0;
    SetItemTextIfChanged(outer, 800, c.text);
    EXPECT_EQ(gSetTextCalls, c.calls) << c.edge;
    UiWindowInfo info;
    ASSERT_TRUE(UiGetWindowInfo(item, &info));
    EXPECT_EQ(info.text, c.text) << c.edge;
  }
  // Takes the inner dialog with it, and both are gone before the module they were made from is
  // freed.
  DestroyWindow(outer);
  FreeResourceModule();
}

// The fixture picture 300 (32 x 16, magenta around a blue block at 8..23,
// 4..11) drawn into dialog 700, 100 x 50 pixels painted green first.
class GUIUtilitiesPictureTest : public GUIUtilitiesTest {
 protected:
  static constexpr COLORREF kMagenta = RGB(255, 0, 255);
  static constexpr COLORREF kBlue = RGB(0, 0, 255);
  static constexpr COLORREF kGreen = RGB(0, 255, 0);

  void SetUp() override {
    ASSERT_EQ(LoadResourceModule(kModule), 1);
    window_ = CreateDialogParamW(GetResourceModule(), MAKEINTRESOURCEW(700), nullptr, nullptr, 0);
    ASSERT_NE(window_, nullptr);
    PaintGreen();
  }
  void TearDown() override {
    DestroyWindow(window_);
    FreeResourceModule();
  }

  // Covers the whole client area, so any pixel that is not green afterwards was drawn by the
  // function under test.
  void PaintGreen() {
    HDC dc = GetDC(window_);
    HBRUSH green = CreateSolidBrush(kGreen);
    const RECT all{0, 0, 100, 50};
    FillRect(dc, &all, green);
    DeleteObject(green);
    ReleaseDC(window_, dc);
  }

  COLORREF Pixel(int x, int y) {
    HDC dc = GetDC(window_);
    const COLORREF color = GetPixel(dc, x, y);
    ReleaseDC(window_, dc);
    return color;
  }

  HWND window_ = nullptr;
};

TEST_F(GUIUtilitiesPictureTest, APictureIsPlacedByItsAlignment) {
  RECT picture{};
  GetBitmapRect(300, picture);
  EXPECT_EQ(picture.right, 32);
  EXPECT_EQ(picture.bottom, 16);
  struct Case {
    int alignment;
    int x, y;
  };
  // Centring gives (100 - 32) / 2 = 34 across and (50 - 16) / 2 = 17 down. Alignment 0 centres
  // both ways, 1 only down, 2 only across, and 3 puts the picture in the top-left corner.
  const Case cases[] = {{0, 34, 17}, {1, 0, 17}, {2, 34, 0}, {3, 0, 0}};
  for (const Case& c : cases) {
    // Wipes the picture of the last case, which would otherwise spoil the checks for green around
    // this one.
    PaintGreen();
    DrawBitmapInWindow(window_, 300, 0, c.alignment, 0);
    EXPECT_EQ(Pixel(c.x, c.y), kMagenta) << "alignment " << c.alignment << ": top-left corner";
    EXPECT_EQ(Pixel(c.x + 31, c.y + 15), kMagenta) << "alignment " << c.alignment;
    EXPECT_EQ(Pixel(c.x + 8, c.y + 4), kBlue) << "alignment " << c.alignment;
    EXPECT_EQ(Pixel(c.x + 32, c.y + 16), kGreen) << "alignment " << c.alignment;
    // At the window's edge there is no pixel to the left to read; the same holds above the
    // picture.
    if (c.x > 0) {
      EXPECT_EQ(Pixel(c.x - 1, c.y), kGreen) << "alignment " << c.alignment;
    }
    if (c.y > 0) {
      EXPECT_EQ(Pixel(c.x, c.y - 1), kGreen) << "alignment " << c.alignment;
    }
  }
}

TEST_F(GUIUtilitiesPictureTest, TheTopLeftColourIsTransparentWithoutAMask) {
  DrawBitmapInWindow(window_, 300, 0, 0, 2);
  EXPECT_EQ(Pixel(34, 17), kGreen) << "the picture's top-left colour lets the window show";
  // The picture's last pixel, 34 + 31 and 17 + 15. The blue block runs from 34 + 8 to 34 + 23
  // across and from 17 + 4 to 17 + 11 down, which gives the two points below.
  EXPECT_EQ(Pixel(65, 32), kGreen);
  EXPECT_EQ(Pixel(42, 21), kBlue);
  EXPECT_EQ(Pixel(57, 28), kBlue);
}

TEST_F(GUIUtilitiesPictureTest, AMaskDecidesWhereTheWindowShows) {
  DrawBitmapInWindow(window_, 300, 301, 0, 2);
  EXPECT_EQ(Pixel(42, 21), kGreen) << "left half: the window, over the blue block too";
  // 50 is 34 + 16, the first column of the picture's right half.
  EXPECT_EQ(Pixel(50, 21), kBlue) << "right half: the picture";
  // With a mask given, the picture's top-left colour is an ordinary colour; without one this
  // corner would show the window.
  EXPECT_EQ(Pixel(65, 17), kMagenta) << "right half: its top-left colour is drawn";
}

TEST_F(GUIUtilitiesPictureTest, OnTheFaceTheTopLeftColourTurnsButtonFace) {
  DrawBitmapInWindow(window_, 300, 0, 0, 1);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  EXPECT_EQ(Pixel(34, 17), face);
  EXPECT_EQ(Pixel(42, 21), kBlue);
  EXPECT_EQ(Pixel(0, 0), face) << "the whole client area is redrawn on the face";
  EXPECT_EQ(Pixel(99, 49), face);
}

TEST_F(GUIUtilitiesPictureTest, AMissingPictureDrawsNothing) {
  RECT picture{1, 1, 1, 1};
  GetBitmapRect(399, picture);
  EXPECT_EQ(picture.right - picture.left, 0);
  EXPECT_EQ(picture.bottom - picture.top, 0);
  for (int kind : {0, 1, 2}) {
    DrawBitmapInWindow(window_, 399, 0, 0, kind);
    // Kind 1 otherwise repaints the whole client area, so the green here shows that a missing
    // picture stops it before the background is touched.
    EXPECT_EQ(Pixel(50, 25), kGreen) << "kind " << kind;
    EXPECT_EQ(Pixel(0, 0), kGreen) << "kind " << kind;
  }
  DrawBitmapInWindow(window_, 300, 399, 0, 2);
  // This point is blue in the picture, so green shows that the call did not fall back to drawing
  // without a mask.
  EXPECT_EQ(Pixel(42, 21), kGreen) << "a missing mask draws nothing either";
}

TEST(GUIUtilities, ValueMapsGiveMinusOneOutsideTheirValues) {
  struct Case {
    const char* map;
    int16_t (*function)(int16_t);
    int16_t value;
    int16_t stringId;
  };
  // The maps are not all plain offsets. In the first, 8 gives 11040 but 9 jumps to 13524; in the
  // sparse one, 1 has no string and 3 gives a higher ID than 5. The map of six starts at 7, so 6
  // and 13 lie just outside it.
  const Case cases[] = {
      {"eleven", MapElevenValue, 0, 11032}, {"eleven", MapElevenValue, 8, 11040},
      {"eleven", MapElevenValue, 9, 13524}, {"eleven", MapElevenValue, 10, 13525},
      {"eleven", MapElevenValue, 11, -1},   {"eleven", MapElevenValue, -1, -1},
      {"sparse", MapSparse, 0, 11150},      {"sparse", MapSparse, 1, -1},
      {"sparse", MapSparse, 3, 11159},      {"sparse", MapSparse, 5, 11157},
      {"six", MapSixValue, 6, -1},          {"six", MapSixValue, 7, 13000},
      {"six", MapSixValue, 12, 13005},      {"six", MapSixValue, 13, -1},
      {"two A", MapTwoValueA, 1, 11302},    {"two A", MapTwoValueA, 2, -1},
      {"two B", MapTwoValueB, 0, 11351},    {"two B", MapTwoValueB, 1, 11352},
      {"four A", MapFourValueA, 3, 12123},  {"four A", MapFourValueA, 4, -1},
      {"four B", MapFourValueB, 0, 11047},  {"four B", MapFourValueB, 3, 11050},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.function(c.value), c.stringId) << c.map << " map, value " << c.value;
}

TEST(GUIUtilities, PaperIdsEightToSixteenAreOneGroup) {
  // Both ends and their outer neighbours, plus -8, which would pass if the sign were lost.
  const std::pair<int16_t, int32_t> cases[] = {{7, 0}, {8, 1}, {16, 1}, {17, 0}, {-8, 0}};
  for (const auto& [paper, expected] : cases) EXPECT_EQ(IsPaperId8To16(paper), expected) << paper;
}

}  // namespace
