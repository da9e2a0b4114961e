// The paper-source and output-bin pictures on pixels: what a click at a point
// of the picture selects with the accessories installed, where the selected
// value is highlighted, and that every highlight floods a closed area the
// value's click region covers.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/uiext/UIExtPrinterPictureSupport.h"
#include "uiext/framework/GSettingsDocument.h"
#include "uiext/framework/GUiStateIds.h"

namespace {

using namespace uiext_test;

constexpr uint16_t kPaperPage = 2000;
constexpr uint16_t kOutputPage = 4000;
constexpr uint16_t kDevicePage = 7000;
constexpr int32_t kBinLock = UiStateId::kOutputBinLock;
constexpr int32_t kOtherPages = UiStateId::kEditingOtherPages;

// Adds no members of its own; control_ and the rest of the fixture's state come from
// PrinterPictureTest.
class GPaperPathPicturesTest : public PrinterPictureTest {};

TEST_F(GPaperPathPicturesTest, AClickSelectsThePaperSourceOfItsRegion) {
  struct Case {
    const char* edge;
    PrinterSetup setup;
    POINT at;
    // Both settings are checked in each case, because a click may write one, both or neither. At
    // (120, 108) the plain printer gives 3 and 3, with a different first page 3 and 1, and with
    // the other pages being edited 1 and 3.
    int first, other;  // 258 and 263 afterwards
    uint16_t page = kPaperPage;
    int32_t interactive = 1;
    int16_t otherPages = 0;
  };
  // An untouched source stays at 1, so a case that expects 1 from a click on tray 1 starts from
  // source 3; otherwise a click that did nothing would pass too. The initializers in a setup must
  // keep the order in which PrinterSetup declares its members.
  const Case cases[] = {
      {"the deep input drawer's tray 13", {.input = "Deep Input Drawer"}, {150, 100}, 13, 13},
      {"the same point without it", {}, {150, 100}, 1, 1},
      {"tray 3", {}, {120, 108}, 3, 3},
      {"the multi-purpose tray", {}, {165, 55}, 6, 6},
      {"tray 1 needs the extra tray", {.source = 3}, {120, 95}, 3, 3},
      {"tray 1 with the extra tray", {.extraTray = 1, .source = 3}, {120, 95}, 1, 1},
      {"AX211's tray", {.input = "AX211"}, {120, 140}, 13, 13},
      {"the deep input drawer's tray 1 needs 320",
       {.input = "Deep Input Drawer", .source = 3},
       {100, 95},
       3,
       3},
      {"the deep input drawer's tray 1",
       {.input = "Deep Input Drawer", .extraTray = 1, .source = 3},
       {100, 95},
       1,
       1},
      {"a different first page keeps the others' source",
       {.firstPageDifferent = 1},
       {120, 108},
       3,
       1},
      {"the other pages' tab writes 263 only", {}, {120, 108}, 1, 3, kPaperPage, 1, 1},
      {"579 = 0 takes no clicks", {.printerFeatures = 0}, {120, 108}, 1, 1},
      {"579 = 1", {.printerFeatures = 1}, {120, 108}, 3, 3},
      {"the device page takes no clicks", {}, {120, 108}, 1, 1, kDevicePage, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    Install(c.setup);
    // Set after Install and before OpenPicture, so the picture opens with the status in place. The
    // cases after the one that sets it expect 258 to be written again, so the status must not
    // survive into the next round.
    if (c.otherPages != 0) SetStatus(kOtherPages, c.otherPages);
    OpenPicture(c.page, true, c.interactive);
    // True does not mean that something was selected: the cases that take no clicks pass here as
    // well, and only the settings below tell them apart. A failed ASSERT ends the whole test, not
    // just this case.
    ASSERT_TRUE(ClickAt(c.at));
    EXPECT_EQ(SettingValue(258), c.first);
    EXPECT_EQ(SettingValue(263), c.other);
    // The control has to show the setting being edited, which is 263 while the other pages are
    // edited and 258 otherwise.
    EXPECT_EQ(control_->GetSelectedValue(), c.otherPages != 0 ? c.other : c.first);
  }
}

TEST_F(GPaperPathPicturesTest, AClickSelectsTheOutputBinOfItsRegion) {
  struct Case {
    const char* edge;
    PrinterSetup setup;
    POINT at;
    int bin;  // 248 afterwards
    int16_t lock = 0;
  };
  // The bin starts at 1 unless a case says otherwise, so the cases in which a click selects bin 1
  // begin at bin 2. With AX203 the point (45, 100) gives 9 in mode 2 and 4 in mode 1, and leaves
  // bin 1 alone under the lock. The lock does not cover the top bin, where (50, 50) still selects
  // 2.
  const Case cases[] = {
      {"the top bin", {.bin = 2}, {140, 16}, 1},
      {"the rear bin", {}, {60, 55}, 2},
      {"outside every region", {}, {5, 5}, 1},
      {"AX203 in mailbox mode: the third bin", {.output = "AX203", .binMode = 2}, {45, 100}, 9},
      {"AX203 in mailbox mode: the last bin", {.output = "AX203", .binMode = 2}, {45, 150}, 14},
      {"AX203 in another mode: bin 4", {.output = "AX203", .binMode = 1}, {45, 100}, 4},
      {"AX203 under the bin lock", {.output = "AX203", .binMode = 2}, {45, 100}, 1, 1},
      {"AX203's top bin under the lock", {.output = "AX203", .binMode = 2}, {50, 50}, 2, 1},
      {"MBX-12's mailbox", {.output = "MBX-12"}, {30, 100}, 4},
      {"MBX-12 under the bin lock", {.output = "MBX-12"}, {30, 100}, 1, 1},
      {"MBX-12's top bin", {.output = "MBX-12"}, {45, 30}, 2},
      {"AX205's stacker", {.output = "AX205"}, {40, 110}, 4},
      {"AX205's top bin", {.output = "AX205"}, {40, 40}, 2},
      {"PILEMAX 20", {.output = "PILEMAX 20"}, {50, 100}, 2},
      {"the bulk module", {.output = "BULK OUTPUT MODULE"}, {40, 35}, 2},
      {"the deep input drawer's top bin", {.input = "Deep Input Drawer", .bin = 2}, {100, 16}, 1},
      {"the deep input drawer's rear bin", {.input = "Deep Input Drawer"}, {40, 55}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    Install(c.setup);
    // As with the other pages' status above, the lock is in place before the picture opens, and
    // the cases that follow a locked one count on it being gone.
    if (c.lock != 0) SetStatus(kBinLock, c.lock);
    OpenPicture(kOutputPage, false, 1);
    ASSERT_TRUE(ClickAt(c.at));
    EXPECT_EQ(SettingValue(248), c.bin);
  }
}

// The highlight on pixels: the area around the value's hot spot turns green
// and nothing else changes.
TEST_F(GPaperPathPicturesTest, TheSelectedValuesAreaTurnsGreen) {
  struct Case {
    const char* edge;
    PrinterSetup setup;
    bool source;
    // The base picture and the overlays drawn on it are spelled out in each case, so the expected
    // image does not depend on the choice the control makes for the same accessories.
    uint16_t base;
    std::vector<uint16_t> overlays;
    POINT spot;  // (0, 0): no highlight
    // With -1 the stored bin is not checked. Only the mailbox case with bin 8 sets it, to show
    // that opening the picture leaves a bin valid in that mode alone.
    int storedBin = -1;
  };
  // Bins 8 and 9 have their spots at y 89 and 98, nine pixels apart, so a highlight that is one
  // bin off floods the wrong area and fails. Bin 4 has the same spot, (30, 94), without an
  // accessory and with MBX-12, while AX203 marks it with a bracket, which has a test of its own
  // below.
  const Case cases[] = {
      {"tray 3", {.source = 3}, true, 2100, {}, {129, 106}},
      {"the multi-purpose tray alone", {.source = 18}, true, 2100, {}, {166, 55}},
      {"AX211's tray", {.input = "AX211", .source = 13}, true, 2100, {2109, 2103}, {112, 123}},
      {"the deep input drawer's tray 13",
       {.input = "Deep Input Drawer", .source = 13},
       true,
       2123,
       {},
       {149, 101}},
      {"source 19 is not marked", {.source = 19}, true, 2100, {}, {0, 0}},
      {"a source without a place", {.source = 7}, true, 2100, {}, {0, 0}},
      {"bin 4 without an accessory: the base highlight", {.bin = 4}, false, 2100, {}, {30, 94}},
      {"MBX-12's top bin", {.output = "MBX-12", .bin = 2}, false, 2100, {2109, 2113}, {45, 35}},
      {"MBX-12's bin 4 is no bracket",
       {.output = "MBX-12", .bin = 4},
       false,
       2100,
       {2109, 2113},
       {30, 94}},
      {"AX203's bin 9 in mailbox mode",
       {.output = "AX203", .binMode = 2, .bin = 9},
       false,
       2100,
       {2109, 2104},
       {28, 98}},
      {"bin 8 in mailbox mode stays",
       {.output = "AX203", .binMode = 2, .bin = 8},
       false,
       2100,
       {2109, 2104},
       {28, 89},
       8},
      {"AX205's stacker", {.output = "AX205", .bin = 4}, false, 2100, {2109, 2119}, {55, 129}},
      {"PILEMAX 30's bin 4 is its bin 2",
       {.output = "PILEMAX 30", .bin = 4},
       false,
       2100,
       {2109, 2117},
       {50, 115}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    Install(c.setup);
    OpenPicture(c.source ? kPaperPage : kOutputPage, c.source, 1);
    WinDibImage want = Composed(c.base, c.overlays);
    // The expected highlight is made from the composed picture and not from the painted one, so
    // without a spot the plain composition must come back unchanged.
    if (c.spot.x != 0 || c.spot.y != 0) want = Highlighted(want, c.spot);
    EXPECT_EQ(Difference(PaintedPicture(), want), "");
    if (c.storedBin >= 0) {
      EXPECT_EQ(SettingValue(248), c.storedBin);
    }
  }
}

TEST_F(GPaperPathPicturesTest, AMailboxBinOutsideTheMailboxModeShowsAndStoresBinFour) {
  // Bin 8 is one of the mailbox bins, which run from 7 to 14 (9 is the third and 14 the last), and
  // mode 1 does not offer them one by one. No click follows: opening the picture alone has to turn
  // 8 into 4.
  Install({.output = "AX203", .binMode = 1, .bin = 8});
  OpenPicture(kOutputPage, false, 1);
  const WinDibImage painted = PaintedPicture();
  EXPECT_EQ(SettingValue(248), 4);
  // The same picture without a highlight, as the reference for points that must keep their colour.
  const WinDibImage plain = Composed(2100, {2109, 2104});
  // Bin 4 with AX203: a green bracket beside the eight bins, from the first
  // bin's top to the last one's bottom; no bin itself is flooded.
  for (int y : {82, 100, 140}) EXPECT_EQ(At(painted, 27, y) & 0xFFFFFF, kGreen) << y;
  // The mask drops the top byte of the pixel, so only its colour is compared. Green at x 25 and 27
  // but not at 33 shows that the upright part is narrow and does not spill into the space beside
  // it.
  EXPECT_EQ(At(painted, 25, 100) & 0xFFFFFF, kGreen) << "six pixels wide";
  EXPECT_NE(At(painted, 33, 100) & 0xFFFFFF, kGreen);
  EXPECT_EQ(At(painted, 30, 78) & 0xFFFFFF, kGreen) << "the top edge, three pixels wide";
  EXPECT_EQ(At(painted, 30, 79) & 0xFFFFFF, kGreen) << "the top edge";
  EXPECT_EQ(At(painted, 30, 150) & 0xFFFFFF, kGreen) << "the bottom edge";
  // These are the rows of the hot spots of bins 8 and 9, taken at x 45 inside the bins. Comparing
  // with the plain picture also catches a change to a colour other than green.
  for (int y : {89, 98}) EXPECT_EQ(At(painted, 45, y), At(plain, 45, y)) << y;
  EXPECT_EQ(At(painted, 27, 30), At(plain, 27, 30)) << "nothing above the bins";
  Close();
  EXPECT_EQ(SettingValue(248), 4) << "stored, not only shown";
}

// Every value a click can select is highlighted from a point inside an area
// of one colour that is closed off from the background and that the click's
// region reaches into: the green stays where the user clicked.
TEST_F(GPaperPathPicturesTest, EveryHotSpotLiesInAClosedAreaItsRegionCovers) {
  struct Case {
    const char* edge;
    PrinterSetup setup;
    bool source;
    uint16_t base;
    std::vector<uint16_t> overlays;
  };
  // The deep input drawer has a base picture for each state, 2122 with the extra tray and 2123
  // without it, whereas the plain printer keeps 2100 and gets its extra tray from overlay 2108.
  const Case cases[] = {
      {"the printer with the extra tray", {.extraTray = 1}, true, 2100, {2108}},
      {"AX211", {.input = "AX211"}, true, 2100, {2109, 2103}},
      {"the deep input drawer with its tray",
       {.input = "Deep Input Drawer", .extraTray = 1},
       true,
       2122,
       {}},
      {"the printer's bins", {}, false, 2100, {}},
      {"AX203 in mailbox mode", {.output = "AX203", .binMode = 2}, false, 2100, {2109, 2104}},
      {"AX205", {.output = "AX205"}, false, 2100, {2109, 2119}},
      {"AX207", {.output = "AX207"}, false, 2100, {2109, 2119}},
      {"MBX-12", {.output = "MBX-12"}, false, 2100, {2109, 2113}},
      {"the bulk module", {.output = "BULK OUTPUT MODULE"}, false, 2100, {2114}},
      {"the bulk module on AX211",
       {.input = "AX211", .output = "BULK OUTPUT MODULE"},
       false,
       2100,
       {2109, 2103, 2115}},
      {"PILEMAX 20", {.output = "PILEMAX 20"}, false, 2100, {2109, 2116}},
      {"PILEMAX 30", {.output = "PILEMAX 30"}, false, 2100, {2109, 2117}},
      {"the deep input drawer's bins", {.input = "Deep Input Drawer"}, false, 2123, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    Install(c.setup);
    OpenPicture(c.source ? kPaperPage : kOutputPage, c.source, 1);
    GPrinterPictureAdapter* adapter = control_->GetAdapter();
    // HitTest takes points that include the origin, while the hot spots and the composed picture
    // count from the picture's own corner. Leaving the origin out would shift each hit against the
    // pixels it is compared with.
    const POINT origin = adapter->GetOrigin();
    const WinDibImage picture = Composed(c.base, c.overlays);
    // The corner (0, 0) stands for the background: what is connected to it in one colour lies
    // outside the printer.
    const std::vector<bool> background = AreaAt(picture, 0, 0);
    // What a click at each point of the picture selects.
    std::vector<uint16_t> hits;
    // Rows first, so that the point (x, y) is at index y * kPictureWidth + x. The areas below are
    // read with the same index and must keep this order.
    for (int y = 0; y < kPictureHeight; ++y)
      for (int x = 0; x < kPictureWidth; ++x)
        hits.push_back(adapter->HitTest(origin.x + x, origin.y + y));
    int checked = 0;
    for (int16_t value = 1; value <= 20; ++value) {
      // A value that no point of the picture selects is not required to have a hot spot with these
      // accessories, so it is skipped.
      if (std::find(hits.begin(), hits.end(), static_cast<uint16_t>(value)) == hits.end()) continue;
      SCOPED_TRACE(value);
      ++checked;
      const POINT spot = adapter->GetHotSpot(value);
      // (0, 0) means that there is no highlight, as in the table of highlights above. Going on
      // would test the background area instead.
      ASSERT_FALSE(spot.x == 0 && spot.y == 0) << "a selectable value has a hot spot";
      const std::vector<bool> area = AreaAt(picture, spot.x, spot.y);
      // One background pixel is enough to make closed false, and one pixel that selects the value
      // is enough to make reached true. An empty area would leave closed true but fails on
      // reached.
      bool closed = true, reached = false;
      for (size_t i = 0; i < area.size(); ++i) {
        if (!area[i]) continue;
        closed = closed && !background[i];
        reached = reached || hits[i] == static_cast<uint16_t>(value);
      }
      EXPECT_TRUE(closed) << "the highlight would flood the background";
      EXPECT_TRUE(reached) << "the highlight lies away from where the value is clicked";
    }
    // Without this, a hit test that selects nothing anywhere would skip all twenty values and
    // pass.
    EXPECT_GT(checked, 0);
    Close();
  }
}

}  // namespace
