// The finishing page's layout: the booklets and page orders a printer
// offers, what the two-sided, pages-per-sheet and quality controls store,
// and where the layout frame moves with the installed output options.
#include <gtest/gtest.h>

#include "device/GAttributeComposite.h"
#include "device/GAttributeIds.h"
#include "tests/uiext/UIExtLayoutSupport.h"
#include "uiext/controls/GSettingCheckBox.h"
#include "uiext/finishing/GLayoutAdapters.h"
#include "uiext/finishing/GLayoutControls.h"
#include "uiext/framework/GUiStateIds.h"

namespace {

using namespace uiext_test;

// Each char of std::to_string is widened one by one into a char16_t. That is enough here because
// the text holds nothing but ASCII digits and perhaps a leading minus.
std::u16string Number(int value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

// Control ids on page 3000. OpenFinishing hands them to the controls, and the tests use the same
// ids to click, type and read, so a change has to hold for both.
constexpr int kTwoSided = 3011;
constexpr int kFlip = 3012;
constexpr int kBookletList = 3025;
constexpr int kFrame = 3010;
constexpr int kTwoSidedFrame = 3901;
constexpr int kPagesEdit = 3015;
constexpr int kPagesSpin = 3016;
constexpr int kBorders = 3019;
constexpr int kOrderLabel = 3040;
constexpr int kOrderList = 3041;

class GLayoutControlsTest : public LayoutTestBase {
 protected:
  // "4" is the feature number in force unless a test calls UseResources again. It has to be set
  // before the page opens, because the page order list takes its entries from it.
  GLayoutControlsTest() { UseResources("4"); }

  // The finishing page with its layout controls, in the page builder's order.
  void OpenFinishing() {
    // Each control gets its own adapter on the same document, so a change made through one control
    // is seen by the others through the settings. Each item list ends with {0, 0}.
    OpenPage(3000, [this](GPropertyPage* page) {
      const GItemHelp frame[] = {{kFrame, kNoHelp}, {3030, kNoHelp}, {0, 0}};
      page->AddControl(new GLayoutFrameControl(new GFinishingFrameAdapter(&Document()), frame));
      const GItemHelp duplex[] = {{kTwoSided, 302}, {kFlip, 303}, {0, 0}};
      page->AddControl(new GDuplexControl(new GDuplexAdapter(&Document()), duplex));
      const GItemHelp booklet[] = {{3024, 301}, {kBookletList, 301}, {0, 0}};
      page->AddControl(new GValueComboControl(new GBookletAdapter(&Document()), booklet));
      const GItemHelp pages[] = {
          {kPagesEdit, 323},      {kPagesSpin, 323}, {3017, 323}, {kBorders, 324},
          {kOrderLabel, kNoHelp}, {kOrderList, 325}, {0, 0}};
      page->AddControl(new GPagesPerSheetControl(new GPagesPerSheetAdapter(&Document()), pages));
      // The frame has only its own id in the item list. The four ids passed last are the items it
      // holds, and their visibility decides whether the frame shows.
      const GItemHelp twoSidedFrame[] = {{kTwoSidedFrame, kNoHelp}, {0, 0}};
      page->AddControl(new GGroupFrameControl(new GSettingAdapterBase(&Document()), twoSidedFrame,
                                              {kTwoSided, kFlip, 3024, kBookletList}));
    });
    ASSERT_NE(window_, nullptr);
  }
  // For tests that change a setting behind the page's back. The rules run first because they set
  // the lock states, and the controls then show both the new values and those locks.
  void Refresh() {
    Document().RunRules(1);
    page_->UpdateControls(1);
  }
  // Reads 266, the pages per sheet, inside the kNupSettings group, so it fits only the tests that
  // keep that group. The test that deletes the group reads the setting through Setting() instead.
  int Pages() { return ValueIn(Settings()->FindById(AttributeId::kNupSettings), 266); }
  // Same lookup for the other values of the group, such as the borders and the page order.
  int NupSetting(int32_t id) {
    return ValueIn(Settings()->FindById(AttributeId::kNupSettings), id);
  }
};

// Choice 0 is there for each paper, and the rest depends on three inputs. For Letter, "2" offers 1
// and "4" adds 5 and 9. Once both large sheets exist, "2" gives 1, 2 and 6. A feature number that
// is missing or is no number gives the same list as "2". Sheet 21 without 22 adds nothing: A4 with
// "4" stays at 0, 3, 7 until both are there, and then gains 4 and 8.
TEST_F(GLayoutControlsTest, TheBookletsOfferedFollowThePaperTheFeatureNumberAndTheLargeSheets) {
  struct Case {
    const char* edge;
    const char* featureNumber;
    int16_t paper;
    int largeSheets;  // 0 none, 1 only 21, 2 both 21 and 22
    std::vector<int16_t> choices;
  };
  // The printer gains the large sheets one after the other.
  const Case cases[] = {
      {"Letter, 4, no large sheets: stops after 9", "4", kLetter, 0, {0, 1, 5, 9}},
      {"Letter, 2, no large sheets", "2", kLetter, 0, {0, 1}},
      {"Legal, no large sheets", "4", 6, 0, {0, 9}},
      {"A4, 2, no large sheets", "2", kA4, 0, {0, 3}},
      {"Letter, 2, A3 missing", "2", kLetter, 1, {0, 1}},
      {"Letter, not a number, A3 missing", "four", kLetter, 1, {0, 1}},
      {"A4, 4, A3 missing", "4", kA4, 1, {0, 3, 7}},
      {"Letter, 4, both sheets", "4", kLetter, 2, {0, 1, 5, 9, 10, 2, 6}},
      {"Letter, 2, both sheets", "2", kLetter, 2, {0, 1, 2, 6}},
      {"Letter, no string at all", nullptr, kLetter, 2, {0, 1, 2, 6}},
      {"Legal, both sheets", "4", 6, 2, {0, 9, 10}},
      {"A4, 4, both sheets", "4", kA4, 2, {0, 3, 7, 4, 8}},
  };
  // Counts the sheets added so far and lives across the cases, as sheets are added but not taken
  // away. The table must therefore keep largeSheets from falling: a later row with a smaller
  // number would still run with the sheets of the rows before it.
  int large = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    UseResources(c.featureNumber);
    // Going from 0 to 2 adds 21 and then 22; going from 1 to 2 adds just 22.
    for (; large < c.largeSheets; ++large) AddLargeSheet(large == 0 ? 21 : 22);
    SetSetting(AttributeId::kPaperSize, c.paper);
    GBookletAdapter booklets(&Document());
    // The 99 is a leftover the call has to drop. If the adapter appended instead of replacing, the
    // comparison below would find 99 in front.
    std::vector<int16_t> choices{99};
    EXPECT_EQ(booklets.GetBookletChoices(choices), 1);
    EXPECT_EQ(choices, c.choices);
  }
}

TEST_F(GLayoutControlsTest, TheBookletChoiceReadsAndWritesModeSheetAndBinding) {
  struct Read {
    const char* edge;
    int16_t mode, sheet, choice;
  };
  // Mode 0 settles the matter before the sheet is looked at. With a booklet on, mode 2 is
  // right-hand and modes 1 and 3 are left-hand. Sheet and side together give the choice: sheet 21
  // with mode 2 is 6, sheet 6 with mode 2 is 10. A sheet outside the booklet sheets reads as 0,
  // the same as off.
  const Read reads[] = {
      {"off, whatever the sheet", 0, 21, 0}, {"left on Letter", 1, 1, 1},
      {"right on 11 x 17", 2, 21, 6},        {"mode 3 counts as left", 3, 23, 3},
      {"right on Legal", 2, 6, 10},          {"on, but sheet 17 is no booklet sheet", 1, 17, 0},
  };
  // One adapter serves all the reads and writes below while the settings change underneath it, so
  // it must look the values up on each call and not keep them.
  GBookletAdapter booklet(&Document());
  for (const Read& r : reads) {
    SCOPED_TRACE(r.edge);
    SetSetting(279, r.mode);
    SetSetting(280, r.sheet);
    EXPECT_EQ(booklet.GetValue(), r.choice);
  }

  struct Write {
    const char* edge;
    int16_t modeBefore, choice, mode, sheet, binding;
  };
  // Turning a booklet on stores mode, sheet and binding 1 together. Turning it off leaves the
  // sheet at 23 and sets binding 2, but only if a booklet was on before. Choice 11 from mode 1
  // ends with mode 0 and binding 0: it switches the booklet off without touching the binding,
  // unlike choice 0.
  const Write writes[] = {
      {"right on Letter binds on the short edge", 0, 5, 2, 1, 1},
      {"left on Legal", 2, 9, 1, 6, 1},
      {"off after on: the long edge", 1, 0, 0, 23, 2},
      {"off while off leaves the binding", 0, 0, 0, 23, 0},
      {"an unknown choice only turns booklets off", 1, 11, 0, 23, 0},
  };
  for (const Write& w : writes) {
    SCOPED_TRACE(w.edge);
    SetSetting(279, w.modeBefore);
    SetSetting(280, kA4);
    // Starting from 0 makes the binding column readable: a 0 afterwards means SetValue left the
    // binding alone, while 1 or 2 was written by it.
    SetSetting(AttributeId::kDuplex, 0);
    booklet.SetValue(w.choice);
    EXPECT_EQ(Setting(279), w.mode);
    EXPECT_EQ(Setting(280), w.sheet);
    EXPECT_EQ(Setting(AttributeId::kDuplex), w.binding);
  }
  // 11 is one past the highest choice, 10, and has no text, which is reported as -1.
  EXPECT_EQ(GBookletAdapter::GetBookletStringId(9), 13524);
  EXPECT_EQ(GBookletAdapter::GetBookletStringId(11), -1);
}

TEST_F(GLayoutControlsTest, TwoSidedStoresTheBindingEdgeTheOrientationNeeds) {
  struct Case {
    const char* edge;
    int16_t orientation;
    std::vector<int> clicks;
    int16_t binding;
    bool flipShown;
  };
  // Binding 1 is the short edge and 2 the long edge. Without a flip, landscape (90, 270) takes 1
  // and portrait (0, 180) takes 2; the flip swaps them. Portrait at 0 therefore goes to 2 with the
  // first click and to 1 with the second.
  const Case cases[] = {
      {"landscape, two-sided: short edge", 90, {kTwoSided}, 1, false},
      {"portrait, two-sided: long edge", 0, {kTwoSided}, 2, false},
      {"portrait turned, two-sided", 180, {kTwoSided}, 2, false},
      {"portrait flipped: short edge", 0, {kTwoSided, kFlip}, 1, true},
      {"landscape flipped: long edge", 270, {kTwoSided, kFlip}, 2, true},
  };
  OpenFinishing();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    SetSetting(AttributeId::kOrientation, c.orientation);
    // The clicks toggle, so each case has to begin one-sided. Left two-sided from the case before,
    // the first click would switch it off.
    SetSetting(AttributeId::kDuplex, 0);
    Refresh();
    EXPECT_FALSE(Enabled(kFlip)) << "one-sided: nothing to flip";
    // The order in the list matters: the flip box is greyed until two-sided has been clicked.
    for (int item : c.clicks) ASSERT_TRUE(Click(item));
    EXPECT_EQ(Setting(AttributeId::kDuplex), c.binding);
    // The adapter's value is relative to the orientation, not the stored edge: 1 is two-sided, 2
    // is two-sided and flipped. Landscape flipped stores 2 and reads 2, but portrait flipped
    // stores 1 and also reads 2.
    GDuplexAdapter reading(&Document());
    EXPECT_EQ(reading.GetValue(), c.flipShown ? 2 : 1);
    EXPECT_TRUE(Checked(kTwoSided));
    EXPECT_EQ(Checked(kFlip), c.flipShown);
  }
}

TEST_F(GLayoutControlsTest, OneSidedEndsTheBookletAndABookletLocksTheFlip) {
  OpenFinishing();
  SetSetting(AttributeId::kOrientation, 90);
  // Choice 1 is the left-hand Letter booklet. It is written through an adapter of its own, not
  // through the list, so the page learns of it only with the Refresh that follows.
  GBookletAdapter(&Document()).SetValue(1);
  Refresh();
  EXPECT_TRUE(Checked(kTwoSided));
  EXPECT_TRUE(Checked(kFlip)) << "a landscape booklet shows flipped";
  EXPECT_FALSE(Enabled(kFlip));
  EXPECT_EQ(Selection(kBookletList), 1);

  // Only the orientation changes here; the booklet stays on. The flip box follows the orientation
  // but remains greyed as long as there is a booklet.
  SetSetting(AttributeId::kOrientation, 0);
  Refresh();
  EXPECT_FALSE(Checked(kFlip)) << "a portrait booklet does not";
  EXPECT_FALSE(Enabled(kFlip));

  // The box was checked, so this click means one-sided. It has to clear the binding and the
  // booklet mode 279 together, since a booklet needs two-sided printing. No Refresh follows: the
  // click alone must bring the booklet list back to "Off".
  ASSERT_TRUE(Click(kTwoSided));
  EXPECT_EQ(Setting(AttributeId::kDuplex), 0);
  EXPECT_EQ(Setting(279), 0);
  EXPECT_EQ(Entries(kBookletList)[static_cast<size_t>(Selection(kBookletList))], u"Off");
}

// A text not stored as typed is named in a message saying what the number
// of pages per sheet is now, as the copies and the scaling say it; the edit
// shows that number.
TEST_F(GLayoutControlsTest, TypedPagesPerSheetAreMovedToTheRowNeverWrappedAndSaidSo) {
  struct Case {
    const char* edge;
    std::u16string typed;
    int stored;
    std::u16string message;  // none when empty
  };
  // The row is 1, 2, 4, 6, 9, 16. The results fit the nearest member, a tie going up: 3 lies
  // between 2 and 4 and gives 4, while 12 is 3 from 9 and 4 from 16 and gives 9. 65537 is 2^16 + 1
  // and 4294967297 is 2^32 + 1, so cutting either to 16 or 32 bits would leave 1. The last two
  // rows rely on the 1 stored by the row before them, so they must stay at the end.
  const Case cases[] = {
      {"3 gives 4", u"3", 4, u"Pages 1 to 16: 4 for 3"},
      {"one of the row: nothing to say", u"9", 9, u""},
      {"blanks round a number of the row", u" 6 ", 6, u""},
      {"0 gives 1", u"0", 1, u"Pages 1 to 16: 1 for 0"},
      {"negative gives 1", u"-7", 1, u"Pages 1 to 16: 1 for -7"},
      {"5 gives 6", u"5", 6, u"Pages 1 to 16: 6 for 5"},
      {"7 gives 6", u"7", 6, u"Pages 1 to 16: 6 for 7"},
      {"12 gives 9", u"12", 9, u"Pages 1 to 16: 9 for 12"},
      {"20 gives 16", u"20", 16, u"Pages 1 to 16: 16 for 20"},
      {"65537 is not 1", u"65537", 16, u"Pages 1 to 16: 16 for 65537"},
      {"past 32 bits is not 1", u"4294967297", 16, u"Pages 1 to 16: 16 for 4294967297"},
      {"past 64 bits", u"99999999999999999999999", 16,
       u"Pages 1 to 16: 16 for 99999999999999999999999"},
      {"past 64 bits, negative", u"-99999999999999999999999", 1,
       u"Pages 1 to 16: 1 for -99999999999999999999999"},
      {"no number: nothing stored", u"many", 1, u"Pages many unread, stay 1"},
      {"the number in force again: nothing to say", u"1", 1, u""},
  };
  OpenFinishing();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    // The recorded boxes pile up over the cases. Remembering the count lets the loop below look at
    // just those this case raised.
    const size_t boxesBefore = UiMessageBoxes().size();
    TypeAndLeave(kPagesEdit, c.typed);
    EXPECT_EQ(Pages(), c.stored);
    const std::vector<UiMessageBox> boxes = UiMessageBoxes();
    std::vector<std::u16string> told;
    for (size_t at = boxesBefore; at < boxes.size(); ++at) {
      told.push_back(boxes[at].text);
      EXPECT_EQ(boxes[at].caption, u"Pages per Sheet");
    }
    // Compares the whole list, so a message said twice fails as well as a missing one.
    EXPECT_EQ(told, c.message.empty() ? std::vector<std::u16string>{}
                                      : std::vector<std::u16string>{c.message});
    // The edit is checked only where something was said. That includes "many", where it must go
    // back to 1. For " 6 " the test leaves open whether the blanks stay in the edit.
    if (!c.message.empty()) {
      EXPECT_EQ(ItemText(window_, kPagesEdit), Number(c.stored));
    }
  }
  // The ends of the 64-bit range must land on the ends of the row. Taking a plain difference first
  // would not do: 1 - INT64_MIN does not fit in 64 bits.
  EXPECT_EQ(GPagesPerSheetControl::Normalize(INT64_MAX), 16);
  EXPECT_EQ(GPagesPerSheetControl::Normalize(INT64_MIN), 1);
}

// A number off the row left in the edit and then the up-down clicked: said
// once, and the step goes from the number set.
TEST_F(GLayoutControlsTest, AnUpDownClickAfterANumberOffTheRowSaysItOnceAndStepsFromIt) {
  OpenFinishing();
  const size_t boxesBefore = UiMessageBoxes().size();
  // Sets the text without leaving the edit, so the 3 has not been stored when the up-down is
  // clicked.
  SetDlgItemTextW(window_, kPagesEdit, u"3");
  // The click first settles the pending text, 3 to 4, and then steps up from 4 to 6. The message
  // names the 4, although the edit already shows 6 by the end.
  ASSERT_TRUE(UiSpin(GetDlgItem(window_, kPagesSpin), 1));
  EXPECT_EQ(Pages(), 6);
  EXPECT_EQ(ItemText(window_, kPagesEdit), u"6");
  ASSERT_EQ(UiMessageBoxes().size(), boxesBefore + 1);
  EXPECT_EQ(UiMessageBoxes().back().text, u"Pages 1 to 16: 4 for 3");
}

TEST_F(GLayoutControlsTest, TheUpDownWalksTheRowAndWrapsAtItsEnds) {
  OpenFinishing();
  struct Case {
    const char* edge;
    int16_t from;
    int delta;
    int to;
  };
  // The delta is one place in the row, not one page: up from 4 gives 6 and down from 9 gives 6.
  // Past either end it goes round, 16 to 1 and 1 to 16.
  const Case cases[] = {
      {"up from 1", 1, 1, 2},    {"up from 4", 4, 1, 6},           {"up from 16 wraps", 16, 1, 1},
      {"down from 9", 9, -1, 6}, {"down from 1 wraps", 1, -1, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    // The start is typed like a user's entry, so the edit and the setting agree before the step.
    // The values are all members of the row, or the check below would stop the test.
    TypeAndLeave(kPagesEdit, Number(c.from));
    ASSERT_EQ(Pages(), c.from);
    ASSERT_TRUE(UiSpin(GetDlgItem(window_, kPagesSpin), c.delta));
    EXPECT_EQ(Pages(), c.to);
    EXPECT_EQ(ItemText(window_, kPagesEdit), Number(c.to));
  }
}

TEST_F(GLayoutControlsTest, BordersAndOrderCountOnlyWithSeveralPagesPerSheet) {
  // The borders and the page order are added to the group by hand, before the page opens, so that
  // the page finds them and the reads at the end have something to return.
  GObjectBase* nup = Settings()->FindById(AttributeId::kNupSettings);
  nup->AddChild(Value(AttributeId::kNupBorder, 0));
  nup->AddChild(Value(AttributeId::kNupPageOrder, 0));
  OpenFinishing();
  EXPECT_EQ(Entries(kOrderList).size(), 4u) << "11051 reads 4: four page orders";
  for (int item : {kBorders, kOrderLabel, kOrderList}) EXPECT_FALSE(Enabled(item));

  TypeAndLeave(kPagesEdit, u"4");
  for (int item : {kBorders, kOrderLabel, kOrderList}) EXPECT_TRUE(Enabled(item));
  ASSERT_TRUE(Click(kBorders));
  // The index in the list is what gets stored: the fourth entry, index 3, is stored as 3.
  ASSERT_TRUE(UiSelect(GetDlgItem(window_, kOrderList), 3));
  EXPECT_EQ(NupSetting(AttributeId::kNupBorder), 1);
  EXPECT_EQ(NupSetting(AttributeId::kNupPageOrder), 3);

  // Back to one page: the borders and order stay as they were, greyed.
  TypeAndLeave(kPagesEdit, u"1");
  // The box shows unchecked while its setting is still 1. What a greyed control shows must not be
  // written back, or going to one page and back would lose the borders.
  EXPECT_FALSE(Checked(kBorders));
  EXPECT_FALSE(Enabled(kBorders));
  EXPECT_EQ(NupSetting(AttributeId::kNupBorder), 1);
  EXPECT_EQ(NupSetting(AttributeId::kNupPageOrder), 3);
}

TEST_F(GLayoutControlsTest, TheFeatureNumberDecidesThePageOrdersAndAMissingGroupIsSearched) {
  // Replaces the constructor's "4" before the page opens; with "2" the order list has two entries
  // instead of four.
  UseResources("2");
  // Pages per sheet outside their group are still found.
  delete Settings()->RemoveChildById(AttributeId::kNupSettings);
  // Both values now sit directly in the settings. The page must read them there, and the 9 typed
  // later must be written to the same place.
  Put(AttributeId::kNupPagesPerSheet, 2);
  Put(AttributeId::kNupPageOrder, 1);
  OpenFinishing();
  EXPECT_EQ(Entries(kOrderList), (std::vector<std::u16string>{u"Across", u"Down"}));
  EXPECT_EQ(ItemText(window_, kPagesEdit), u"2");
  EXPECT_EQ(Selection(kOrderList), 1);
  TypeAndLeave(kPagesEdit, u"9");
  EXPECT_EQ(Setting(AttributeId::kNupPagesPerSheet), 9);
}

TEST_F(GLayoutControlsTest, TheLayoutFrameStartsWhereTheOutputOptionsLeaveRoom) {
  struct Case {
    const char* edge;
    int16_t flag311, duplexUnit, flag613;
    bool backSide;
    LONG top;
  };
  // Three tops are possible: 115 with no option, 103 below an option, 46 with the duplex unit or a
  // configured back side. The 46 wins over the 103, as the row with 613 and the back side shows.
  // For 308 only 1 counts as the duplex unit; 2 gives 103, the same as 311 set.
  const Case cases[] = {
      {"no options", 0, 0, 0, false, 115},
      {"no options, back side configured", 0, 0, 0, true, 46},
      {"duplex unit", 0, 1, 0, false, 46},
      {"another option", 1, 0, 0, false, 103},
      {"another option, back side configured", 0, 0, 1, true, 46},
      {"duplex unit set to 2", 0, 2, 0, false, 103},
  };
  // The three settings are put in place before the page opens, and the cases then change their
  // values.
  Put(311, 0);
  Put(308, 0);
  Put(613, 0);
  OpenFinishing();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    SetSetting(311, c.flag311);
    SetSetting(308, c.duplexUnit);
    SetSetting(613, c.flag613);
    // Value 245 in the configuration is what stands for the back side. Its presence counts, since
    // the value put in is 0.
    if (c.backSide) driver_.Configure(Value(245, 0));
    Refresh();
    // The bottom is fixed at 190, so a smaller top makes the frame taller: 75 high from 115, 144
    // high from 46.
    const RECT frame = ItemRect(kFrame);
    EXPECT_EQ(frame.top, c.top);
    EXPECT_EQ(frame.left, 6);
    EXPECT_EQ(frame.right, 160);
    EXPECT_EQ(frame.bottom, 190) << "the bottom edge stays";
    // Takes 245 out again for the next case. Left in, it would give 46 in the later rows that
    // expect 103.
    if (c.backSide) delete driver_.Configuration().RemoveChildById(245);
  }
}

// The two-sided frame shows while anything it holds shows: hidden with both
// the two-sided and the booklet controls (a printer without a duplex unit).
TEST_F(GLayoutControlsTest, TheTwoSidedFrameGoesWithWhatItHolds) {
  // The rows put the lock states directly, which reaches combinations without having to build a
  // printer for each. One row has the two-sided box greyed and the booklet hidden: greyed still
  // counts as showing.
  const struct {
    const char* edge;
    int16_t twoSided, booklet;  // lock states: 0 shown, 1 greyed, 2 hidden
    bool frame;
  } cases[] = {
      {"both shown", 0, 0, true},
      {"both hidden", 2, 2, false},
      {"two-sided greyed, booklet hidden", 1, 2, true},
      {"only the booklet shown", 2, 0, true},
  };
  OpenFinishing();
  for (const auto& c : cases) {
    PutStatus(UiStateId::kDuplexLock, c.twoSided);
    PutStatus(UiStateId::kBookletLock, c.booklet);
    // Updates the controls without running the rules, so they see exactly the two locks just put.
    page_->UpdateControls(1);
    EXPECT_EQ(IsWindowVisible(GetDlgItem(window_, kTwoSidedFrame)) != FALSE, c.frame) << c.edge;
  }
}

class GQualityChoiceTest : public LayoutTestBase {
 protected:
  GQualityChoiceTest() { UseResources("4"); }
  void Open() {
    OpenPage(9000, [this](GPropertyPage* page) {
      // Item 9020 goes with the four buttons but stores nothing itself. The buttons 9021 to 9024
      // stand for the values 0 to 3 of setting 255.
      const GItemHelp items[] = {{9020, kNoHelp}, {9021, 335}, {9022, 336},
                                 {9023, 337},     {9024, 338}, {0, 0}};
      page->AddControl(new GQualityChoiceControl(new GSetting255Adapter(&Document()), items));
    });
    ASSERT_NE(window_, nullptr);
  }
};

// Settings of an older printer without the choice: the first choice adds it
// to the job options, where the job reads it.
TEST_F(GQualityChoiceTest, TheFirstChoiceAddsTheSettingToTheJobOptions) {
  // This configuration value makes the choice show; the next test leaves it out and finds all five
  // items hidden.
  driver_.Configure(Value(566, 1));
  auto* jobOptions = new GAttributeComposite(AttributeId::kJobOptions);
  // The pointer is kept after the composite joins the settings, so the test can ask at the end
  // whether 255 was added inside it.
  Settings()->AddChild(jobOptions);
  ASSERT_EQ(Settings()->FindById(255), nullptr);
  Open();
  EXPECT_TRUE(IsDlgButtonChecked(window_, 9021)) << "absent reads as choice 0";
  for (int item = 9020; item <= 9024; ++item) EXPECT_TRUE(ItemVisible(window_, item));
  struct Case {
    int item;
    int stored;
  };
  // The first click is on 9023, so the write that adds the setting carries a 2 and cannot be
  // mistaken for a default 0. The last one, 9021, checks that 0 can be chosen back.
  for (const Case& c : {Case{9023, 2}, Case{9024, 3}, Case{9022, 1}, Case{9021, 0}}) {
    ASSERT_TRUE(UiClick(GetDlgItem(window_, c.item)));
    EXPECT_EQ(Setting(255), c.stored);
  }
  EXPECT_NE(jobOptions->FindById(255), nullptr) << "in the job options";
  // The write that added it is an ordinary change: undoing it leaves 0.
  ASSERT_TRUE(UiClick(GetDlgItem(window_, 9024)));
  // The loop ended on 0, so the click just before stores a 3. Without it, reading 0 here would not
  // show that anything had been undone.
  Document().RevertChanges();
  EXPECT_EQ(Setting(255), 0);
}

TEST_F(GQualityChoiceTest, APrinterWithoutTheChoiceHidesItButStillShowsTheValue) {
  Put(255, 2);
  Open();
  for (int item = 9020; item <= 9024; ++item) EXPECT_FALSE(ItemVisible(window_, item));
  // A hidden button can still be checked, and the buttons follow the setting even when the user
  // cannot see them.
  EXPECT_TRUE(IsDlgButtonChecked(window_, 9023));
  // 7 lies past the four choices. The last button takes it, and the one checked for 2 must be
  // released.
  SetSetting(255, 7);
  page_->UpdateControls(1);
  EXPECT_TRUE(IsDlgButtonChecked(window_, 9024)) << "any other value: the last button";
  EXPECT_FALSE(IsDlgButtonChecked(window_, 9023));
}

}  // namespace
