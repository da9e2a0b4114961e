// The tab strip on the fixture's page 940 (an item of 200 x 80 pixels over a
// page frame of 200 x 60), measured with the stand-in's fallback dialog font
// of 8 x 16 pixels a character (the screen face is taken away, so the
// figures below do not hang on a font file): widths, rectangles, the tab
// list's edges, hit tests, and the pixels and labels it draws.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ScopedEnvironment.h"
#include "uiext/controls/GTabStrip.h"
#include "uiext/framework/GUIUtilities.h"
#include "win32/WinGdi.h"

namespace {

constexpr uint16_t kStripItem = 941;
constexpr uint16_t kFrameItem = 942;

// The dialog procedure is a plain function without access to the fixture, so the strip reaches it
// through this pointer. It is null outside a test's life, and draw messages are then ignored.
GTabStrip* gStrip = nullptr;

INT_PTR TabsProcedure(HWND, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_DRAWITEM && gStrip != nullptr) {
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    // One procedure serves both owner-drawn items; the second argument is 1 for the strip and 0
    // for the bare page frame.
    gStrip->DrawItem(item, item->CtlID == kStripItem ? 1 : 0);
  }
  return message == WM_INITDIALOG ? 1 : 0;
}

// Sets up in a fixed order: the font choice before anything is measured, the resources before the
// dialog made from them, and the dialog before the strip attached to its item. The destructor
// undoes it in reverse.
class GTabStripTest : public ::testing::Test {
 protected:
  GTabStripTest() {
    WinSetScreenFaceFile("/nonexistent/screen-face.ttf");
    EXPECT_EQ(LoadResourceModule(u"uiexttest.res"), 1);
    dialog_ =
        CreateDialogParamW(GetResourceModule(), MAKEINTRESOURCEW(940), nullptr, TabsProcedure, 0);
    EXPECT_NE(dialog_, nullptr);
    EXPECT_EQ(strip_.Attach(dialog_, kStripItem), 0);
    gStrip = &strip_;
  }
  ~GTabStripTest() override {
    // Cleared before the window goes, so that no message sent during its destruction reaches the
    // strip.
    gStrip = nullptr;
    DestroyWindow(dialog_);
    FreeResourceModule();
    WinSetScreenFaceFile("");
  }
  std::string Rect(int16_t index) {
    RECT r;
    // The rectangle is not initialised here, so GetTabRect must fill it even for an index without
    // a tab; the widths test expects zeros then.
    strip_.GetTabRect(index, r);
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
  }
  std::vector<std::u16string> Labels() {
    std::vector<std::u16string> labels;
    for (int16_t i = 0; i < strip_.GetTabCount(); ++i) {
      RWWString label;
      strip_.GetTabLabel(i, label);
      labels.push_back(label.str());
    }
    return labels;
  }
  // Paints the strip item; its pixels, the text it drew in `log`.
  WinDibImage Paint(HWND item, UINT state, std::vector<std::string>* log = nullptr) {
    // Painting sends the draw message through TabsProcedure, so the pixels come from the same path
    // as in a running dialog.
    WinDibImage pixels;
    EXPECT_TRUE(UiPaintItem(item, state, log));
    EXPECT_TRUE(UiGetWindowPixels(item, &pixels));
    return pixels;
  }
  static COLORREF At(const WinDibImage& image, int x, int y) {
    // Pixels are stored row by row from the top. The mask drops the high byte, as it does for the
    // system colours they are compared with.
    return image.pixels[static_cast<size_t>(y * image.width + x)] & 0xFFFFFF;
  }

  // A member, so it is set before the constructor's body loads the resource module and is restored
  // only after the destructor's body has freed it.
  ScopedEnvironmentVariable drivers_{"ZR_DRIVER_DIR", ZR_UIEXT_TEST_RESOURCE_DIR};
  HWND dialog_ = nullptr;
  GTabStrip strip_;
};

TEST_F(GTabStripTest, TabsAreAsWideAsTheirLabelAndFourBlanks) {
  // The tabs start at 2 and follow each other without a gap: 2 to 74, 74 to 116 and 116 to 196.
  // The current one grows by 2 on both sides, so tab 0 reads 0 to 76 and overlaps its neighbour.
  EXPECT_EQ(strip_.AddTab(u"Paper"), 0);   // 5 x 8 + 32 = 72
  EXPECT_EQ(strip_.AddTab(u"A"), 1);       // 8 + 32 = 40: at least 42
  EXPECT_EQ(strip_.AddTab(u"Layout"), 2);  // 80
  // Height: 16 * 3 / 2 + 2. The current tab is 4 wider and reaches the top.
  EXPECT_EQ(Rect(0), "0,0,76,26");
  EXPECT_EQ(Rect(1), "74,2,116,26");
  EXPECT_EQ(Rect(2), "116,2,196,26");
  strip_.SetCurrentTab(1);
  EXPECT_EQ(Rect(0), "2,2,74,26");
  EXPECT_EQ(Rect(1), "72,0,118,26");
  // The new label changes the width at once: 74 + 104 = 178, and 2 more on each side for the
  // current tab gives 72 to 180.
  strip_.SetTabLabel(1, u"Finishing");  // 72 + 32 = 104
  EXPECT_EQ(Rect(1), "72,0,180,26");
  EXPECT_EQ(Rect(7), "0,0,0,0") << "no such tab";
}

TEST_F(GTabStripTest, AtMostFiveTabs) {
  for (const char16_t* label : {u"1", u"2", u"3", u"4", u"5"}) strip_.AddTab(label);
  // AddTab returns the index of the new tab; when the strip is full it returns the last index, 4,
  // and drops the label.
  EXPECT_EQ(strip_.AddTab(u"6"), 4) << "a sixth changes nothing";
  EXPECT_EQ(strip_.GetTabCount(), 5);
  EXPECT_EQ(Labels(), (std::vector<std::u16string>{u"1", u"2", u"3", u"4", u"5"}));
}

TEST_F(GTabStripTest, RemovingATabMovesTheLaterOnesDown) {
  struct Case {
    const char* edge;
    int16_t current, removed;
    std::vector<std::u16string> labels;
    int16_t currentAfter;
  };
  // The current tab is kept by identity and not by index: with "Three" current at 2, removing
  // "One" moves it to 1. An index equal to the count removes nothing.
  const Case cases[] = {
      {"the middle one", 0, 1, {u"One", u"Three"}, 0},
      {"the current one: tab 0 becomes current", 2, 2, {u"One", u"Two"}, 0},
      {"one before the current: it stays current", 2, 0, {u"Two", u"Three"}, 1},
      {"no such tab", 1, 3, {u"One", u"Two", u"Three"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    // Attaching again empties the strip, so each case starts with just its own three tabs.
    strip_.Attach(dialog_, kStripItem);
    for (const char16_t* label : {u"One", u"Two", u"Three"}) strip_.AddTab(label);
    strip_.SetCurrentTab(c.current);
    strip_.RemoveTab(c.removed);
    EXPECT_EQ(Labels(), c.labels);
    EXPECT_EQ(strip_.GetCurrentTab(), c.currentAfter);
  }
  strip_.Attach(dialog_, kStripItem);
  strip_.RemoveTab(0);
  EXPECT_EQ(strip_.GetTabCount(), 0) << "never below 0";
  EXPECT_EQ(strip_.AddTab(u"Again"), 0);
  // "Again" has five letters, so 5 x 8 + 32 + 4 = 76 once more; a width left over from a removed
  // tab would show here.
  EXPECT_EQ(Rect(0), "0,0,76,26") << "the width moved down with its label";
}

TEST_F(GTabStripTest, NextAndPreviousStopAtTheEndsAndRedraw) {
  for (const char16_t* label : {u"One", u"Two"}) strip_.AddTab(label);
  // Counts how often the strip item was invalidated. Adding the tabs leaves it at 0, so what it
  // shows comes from changes of the current tab.
  const auto redraws = [&] {
    UiWindowInfo info;
    EXPECT_TRUE(UiGetWindowInfo(GetDlgItem(dialog_, kStripItem), &info));
    return info.invalidations;
  };
  strip_.PreviousTab();
  EXPECT_EQ(strip_.GetCurrentTab(), 0);
  EXPECT_EQ(redraws(), 0);
  strip_.NextTab();
  // The second call is already at the last tab: it neither wraps round to the first nor asks for a
  // redraw, so the count stays at 1.
  strip_.NextTab();
  EXPECT_EQ(strip_.GetCurrentTab(), 1);
  EXPECT_EQ(redraws(), 1);
  strip_.PreviousTab();
  EXPECT_EQ(strip_.GetCurrentTab(), 0);
  EXPECT_EQ(redraws(), 2);
}

TEST_F(GTabStripTest, TheTabUnderThePointerBecomesCurrent) {
  for (const char16_t* label : {u"Paper", u"Layout"}) strip_.AddTab(label);
  HWND item = GetDlgItem(dialog_, kStripItem);
  const auto pointAt = [&](int x, int y) {
    POINT point{x, y};
    ClientToScreen(item, &point);
    SetCursorPos(point.x, point.y);
    // HitTest takes the pointer's screen position itself, hence the conversion above. It also
    // makes the tab it finds current, so the checks below build on each other and cannot be
    // reordered.
    return strip_.HitTest();
  };
  EXPECT_EQ(pointAt(100, 10), 1);
  EXPECT_EQ(pointAt(75, 1), 1) << "above the tabs that are not current: the current stays";
  EXPECT_EQ(pointAt(75, 10), 1) << "the current tab reaches over its neighbour's edge";
  EXPECT_EQ(pointAt(10, 10), 0);
  // Outside the tabs the current one is returned, here 0 from the check before, and not a value
  // for "none".
  EXPECT_EQ(pointAt(100, 60), 0) << "the page area below: no tab";
}

TEST_F(GTabStripTest, TheCurrentTabOpensIntoThePageArea) {
  for (const char16_t* label : {u"Paper", u"Layout"}) strip_.AddTab(label);
  HWND item = GetDlgItem(dialog_, kStripItem);
  std::vector<std::string> log;
  // The expected text positions follow from the rectangles. "Paper" is 40 wide in 0 to 76, so it
  // starts at (76 - 40) / 2 = 18; "Layout" is 48 wide in 74 to 154, so it starts at 74 + 16 = 90.
  // Its tab begins 2 lower, which gives 5 instead of 3.
  const WinDibImage plain = Paint(item, 0, &log);
  const COLORREF face = GetSysColor(COLOR_BTNFACE) & 0xFFFFFF;
  const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT) & 0xFFFFFF;
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW) & 0xFFFFFF;
  // If both colours were the same, the checks below could not tell an open edge from a highlighted
  // one.
  ASSERT_NE(light, face);
  // Row 25 is the top of the page area: open under the current tab (0 to
  // 75), a highlight under the other tab and beyond.
  EXPECT_EQ(At(plain, 40, 25), face);
  EXPECT_EQ(At(plain, 100, 25), light);
  EXPECT_EQ(At(plain, 180, 25), light);
  EXPECT_EQ(At(plain, 0, 20), light) << "the current tab's left edge";
  EXPECT_EQ(At(plain, 0, 0), face) << "its cut corner";
  EXPECT_EQ(At(plain, 1, 1), light);
  EXPECT_EQ(At(plain, 2, 0), light) << "its top";
  // The right side of a rectangle is exclusive, so the last column of the tab 0 to 76 is 75.
  EXPECT_EQ(At(plain, 75, 10), 0u) << "its black right edge";
  EXPECT_EQ(At(plain, 74, 10), shadow);
  EXPECT_EQ(At(plain, 199, 50), 0u) << "the page area's right edge";
  EXPECT_EQ(At(plain, 198, 50), shadow);
  EXPECT_EQ(At(plain, 0, 50), light);
  // Labels centred in their tabs, three pixels below the top.
  EXPECT_EQ(log, (std::vector<std::string>{"TextOut 90 5 Layout", "TextOut 18 3 Paper"}))
      << "the current tab last";

  // The focus frame: every pixel that differs lies on the frame (3, 3) to
  // (73, 24) of the current tab.
  const WinDibImage focused = Paint(item, ODS_FOCUS);
  int changed = 0;
  for (int y = 0; y < plain.height; ++y)
    for (int x = 0; x < plain.width; ++x) {
      if (At(plain, x, y) == At(focused, x, y)) continue;
      ++changed;
      // Right and bottom are exclusive here too, so the frame's last column is 72 and its last row
      // 23.
      const bool onFrame =
          (x == 3 || x == 72 || y == 3 || y == 23) && x >= 3 && x <= 72 && y >= 3 && y <= 23;
      EXPECT_TRUE(onFrame) << x << "," << y;
    }
  // Keeps the loop from passing when no frame was drawn at all. The outline has 178 pixels, so the
  // limit leaves room for a dotted one.
  EXPECT_GT(changed, 40);
}

TEST_F(GTabStripTest, ALongLabelIsCutToItsTab) {
  strip_.AddTab(u"Paper");
  strip_.AddTab(u"A label of forty characters to be cut..");  // past the item's edge
  std::vector<std::string> log;
  Paint(GetDlgItem(dialog_, kStripItem), 0, &log);
  // The text is centred after it has been cut: 14 characters take 112 of the 124 pixels, which
  // leaves 6 on the left and a start at 74 + 6 = 80. It is the first entry of the log because the
  // current tab is drawn last.
  ASSERT_EQ(log.size(), 2u);
  // The second tab runs from 74 to the item's edge less 2 (198): 124 pixels,
  // room for (124 - 6) / 8 = 14 characters.
  EXPECT_EQ(log[0], "TextOut 80 5 A label of for");
}

TEST_F(GTabStripTest, ThePageFrameIsBevelled) {
  const WinDibImage frame = Paint(GetDlgItem(dialog_, kFrameItem), 0);
  ASSERT_EQ(frame.width, 200);
  ASSERT_EQ(frame.height, 60);
  const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT) & 0xFFFFFF;
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW) & 0xFFFFFF;
  const COLORREF face = GetSysColor(COLOR_BTNFACE) & 0xFFFFFF;
  // The black line is the outermost on the right and at the bottom, with the shadow one pixel
  // further in, at column 198 and row 58.
  EXPECT_EQ(At(frame, 199, 0), 0u);
  EXPECT_EQ(At(frame, 199, 59), 0u) << "black along the right and bottom edges";
  EXPECT_EQ(At(frame, 1, 59), 0u);
  EXPECT_EQ(At(frame, 198, 30), shadow);
  EXPECT_EQ(At(frame, 100, 58), shadow);
  EXPECT_EQ(At(frame, 0, 30), light);
  EXPECT_EQ(At(frame, 0, 1), light);
  EXPECT_EQ(At(frame, 100, 30), face) << "inside untouched";
}

TEST_F(GTabStripTest, PaintingTheWindowDrawsTheStrip) {
  strip_.AddTab(u"Paper");
  HWND item = GetDlgItem(dialog_, kStripItem);
  // Draws straight into the window without a draw message, so two pixels are enough: one from the
  // tab's top and one from the page area's edge.
  strip_.PaintWindow(item, 0);
  WinDibImage pixels;
  ASSERT_TRUE(UiGetWindowPixels(item, &pixels));
  EXPECT_EQ(At(pixels, 2, 0), GetSysColor(COLOR_BTNHIGHLIGHT) & 0xFFFFFF);
  EXPECT_EQ(At(pixels, 199, 50), 0u);
}

}  // namespace
