// The effects page's scale and its printing on another paper size: the
// scale that fits one paper onto another, what the substitution control
// stores and shows, and the scale's edit box and scroll bar.
#include <gtest/gtest.h>

#include "device/GRangeAttribute.h"
#include "tests/uiext/UIExtLayoutSupport.h"
#include "uiext/effects/GScalingControls.h"
#include "uiext/paper/GCustomSizeAdapter.h"

namespace {

using namespace uiext_test;

constexpr int kScaleEdit = 6021;
constexpr int kScaleBar = 6023;
constexpr int kOtherPaper = 6024;
constexpr int kPaperList = 6033;
constexpr int kFit = 6034;

std::u16string Number(int value) {
  const std::string digits = std::to_string(value);
  // Digits and the minus sign have the same codes in both encodings, so copying them one by one is
  // enough.
  return std::u16string(digits.begin(), digits.end());
}

// A paper of 4960 x 7016 dots.
constexpr int16_t kNarrowA4 = 40;

// Puts the scale and the paper substitution on one page over the same document, since a change in
// one shows in the other. The scale starts at 100 with fitting off, so a test sees only what it
// changes itself.
class GScalingControlsTest : public LayoutTestBase {
 protected:
  GScalingControlsTest() {
    UseResources("4");
    Put(AttributeId::kScalePercent, 100);
    Put(AttributeId::kFitProportional, 0);
    GObjectBase* pool = driver_.Configuration().FindById(AttributeId::kMediaPool);
    // The paper is entered for both orientations, so that a landscape document finds it as well.
    for (int32_t orientation : {0, 90})
      pool->AddChild(PaperMedium(kNarrowA4, 4960, 7016, orientation));
  }

  // A test that needs a printer range or other settings puts them in place before this call, so
  // the controls have them when they are attached.
  void Open() {
    OpenPage(6000, [this](GPropertyPage* page) {
      const GItemHelp scaling[] = {{kScaleEdit, 505}, {6022, 505}, {kScaleBar, 506}, {0, 0}};
      page->AddControl(new GScalingControl(new GScaleAdapter(&Document()), scaling));
      const GItemHelp paper[] = {{kOtherPaper, 507}, {kPaperList, 508}, {kFit, 509}, {0, 0}};
      page->AddControl(new GPaperSubstitutionControl(new GPaperSubstitutionAdapter(&Document()),
                                                     new GCustomSizeAdapter(&Document()), paper));
    });
    // Ends only this helper when it fails, not the test that called it.
    ASSERT_NE(window_, nullptr);
  }
  SCROLLINFO Bar() {
    SCROLLINFO info{};
    // GetScrollInfo needs both the size and the mask filled in beforehand; without them it returns
    // nothing useful.
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    GetScrollInfo(GetDlgItem(window_, kScaleBar), SB_CTL, &info);
    return info;
  }
  // The scale range of the printer: 25 % to 400 % in steps of 1.
  void ConfigureRange() { driver_.Configure(new GRangeAttribute(25, 400, 1, 100, 200)); }
};

TEST_F(GScalingControlsTest, TheFitScaleIsTheSmallerSideRatioTruncated) {
  struct Case {
    const char* edge;
    int16_t source, target, fit, orientation;
    int scale;
  };
  // Letter is 5100 x 6600 dots. Onto the narrow paper the ratios are 4960 / 5100 = 0.972 and 7016
  // / 6600 = 1.063, and the smaller one gives 97. The other way round they are 1.028 and 0.9407,
  // which gives 94. With fitting off, or with a paper that has no medium, the scale in force stays
  // at 100.
  const Case cases[] = {
      {"5100 x 6600 onto 4960 x 7016: 97, not 106", kLetter, kNarrowA4, 1, 0, 97},
      {"landscape: the same sides turned", kLetter, kNarrowA4, 1, 90, 97},
      {"onto a larger paper: the height limits", kNarrowA4, kLetter, 1, 0, 94},
      {"fitting off", kLetter, kNarrowA4, 0, 0, 100},
      {"no medium for the target", kLetter, 99, 1, 0, 100},
      {"no medium for the source", 99, kLetter, 1, 0, 100},
  };
  // One adapter serves all the cases, so it has to read the settings anew on each call.
  GScaleAdapter scale(&Document());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    SetSetting(AttributeId::kPaperSize, c.source);
    SetSetting(AttributeId::kFitPaperSize, c.target);
    SetSetting(AttributeId::kFitProportional, c.fit);
    SetSetting(AttributeId::kOrientation, c.orientation);
    EXPECT_EQ(scale.GetFitScale(), c.scale);
  }
}

TEST_F(GScalingControlsTest, TurningSubstitutionOnWithoutAPickTakesTheDocumentsPaper) {
  Open();
  EXPECT_EQ(ItemText(window_, kOtherPaper), u"Print the document on:");
  EXPECT_FALSE(Checked(kOtherPaper));
  // The narrow paper is in the printer's pool but not in this list, which the next test makes use
  // of.
  EXPECT_EQ(Entries(kPaperList), (std::vector<std::u16string>{u"Letter", u"A4"}));
  EXPECT_EQ(Selection(kPaperList), 0) << "off: the document's own paper";
  EXPECT_FALSE(Enabled(kPaperList));
  EXPECT_FALSE(Enabled(kFit));

  EXPECT_FALSE(Click(kFit)) << "greyed while off";
  // The document's own paper is stored as the target right away, so the setting is valid even if
  // the user never touches the list.
  ASSERT_TRUE(Click(kOtherPaper));
  EXPECT_EQ(Setting(AttributeId::kFitToSize), 1);
  EXPECT_EQ(Setting(AttributeId::kFitPaperSize), kLetter);
  EXPECT_EQ(Setting(AttributeId::kFitProportional), 0) << "the fit box was still greyed";
  EXPECT_TRUE(Enabled(kPaperList));
  EXPECT_TRUE(Enabled(kFit));

  ASSERT_TRUE(Click(kFit));
  EXPECT_EQ(Setting(AttributeId::kFitProportional), 1);
  EXPECT_EQ(ItemText(window_, kScaleEdit), u"100") << "Letter onto Letter";

  ASSERT_TRUE(UiSelect(GetDlgItem(window_, kPaperList), 1));
  EXPECT_EQ(Setting(AttributeId::kFitPaperSize), kA4);
  EXPECT_EQ(ItemText(window_, kScaleEdit), u"97") << "the fit scale is shown, not 269";
  // The fit scale is only shown. The user's own 100 stays stored and is not overwritten by a value
  // worked out from the papers.
  EXPECT_EQ(Setting(AttributeId::kScalePercent), 100);
}

TEST_F(GScalingControlsTest, TheListShowsTheTargetWhileOnAndNothingForAPaperItLacks) {
  SetSetting(AttributeId::kFitToSize, 1);
  SetSetting(AttributeId::kFitPaperSize, kA4);
  Open();
  EXPECT_TRUE(Checked(kOtherPaper));
  EXPECT_EQ(Selection(kPaperList), 1);

  SetSetting(AttributeId::kFitPaperSize, kNarrowA4);
  // A setting changed behind the page's back shows only after an update.
  page_->UpdateControls(1);
  EXPECT_EQ(Selection(kPaperList), -1) << "not in the list";

  // Turning it off keeps the target but shows the document's paper.
  ASSERT_TRUE(Click(kOtherPaper));
  EXPECT_EQ(Setting(AttributeId::kFitToSize), 0);
  EXPECT_EQ(Setting(AttributeId::kFitPaperSize), kLetter) << "nothing selected: the document's";
  EXPECT_EQ(Selection(kPaperList), 0);
}

// A text not stored as typed is named in a message saying what the scaling
// is now; a text that is no whole number shows the scaling in force again.
TEST_F(GScalingControlsTest, ATypedScaleIsLimitedToTheRangeNeverWrapped) {
  // Called before the page opens, so both the edit box and the scroll bar work with 25 to 400.
  ConfigureRange();
  struct Case {
    const char* edge;
    std::u16string typed;
    int stored;
    std::u16string shown;
    std::u16string message;  // none when empty
  };
  // The large numbers are chosen for what they would wrap to: 65540 - 65536 = 4 and 4294967386 -
  // 4294967296 = 90, the latter a value that would pass as valid. The order matters too, since the
  // texts that are not numbers expect the 25 left by the case before them.
  const Case cases[] = {
      {"in the range", u"90", 90, u"90", u""},
      {"above the maximum", u"401", 400, u"400", u"Scaling 25 to 400: 400 for 401"},
      {"below the minimum", u"3", 25, u"25", u"Scaling 25 to 400: 25 for 3"},
      {"past 16 bits, not 4", u"65540", 400, u"400", u"Scaling 25 to 400: 400 for 65540"},
      {"past 32 bits, not 90", u"4294967386", 400, u"400",
       u"Scaling 25 to 400: 400 for 4294967386"},
      {"past 64 bits", u"99999999999999999999999", 400, u"400",
       u"Scaling 25 to 400: 400 for 99999999999999999999999"},
      {"negative", u"-90", 25, u"25", u"Scaling 25 to 400: 25 for -90"},
      {"no number: nothing stored", u"half", 25, u"25", u"Scaling half unread, stays 25"},
      {"a decimal comma is no whole number", u"8,5", 25, u"25", u"Scaling 8,5 unread, stays 25"},
      {"the scaling in force again: nothing to say", u"25", 25, u"25", u""},
  };
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    // The list of message boxes grows through the whole test, so only those beyond this count
    // belong to the case.
    const size_t boxesBefore = UiMessageBoxes().size();
    // The text is judged when the field is left and not while it is typed, or the first digit of
    // 90 would already be out of range.
    TypeAndLeave(kScaleEdit, c.typed);
    EXPECT_EQ(Setting(AttributeId::kScalePercent), c.stored);
    EXPECT_EQ(ItemText(window_, kScaleEdit), c.shown);
    const std::vector<UiMessageBox> boxes = UiMessageBoxes();
    std::vector<std::u16string> told;
    for (size_t at = boxesBefore; at < boxes.size(); ++at) {
      told.push_back(boxes[at].text);
      EXPECT_EQ(boxes[at].caption, u"Scaling");
    }
    EXPECT_EQ(told, c.message.empty() ? std::vector<std::u16string>{}
                                      : std::vector<std::u16string>{c.message});
  }
}

TEST_F(GScalingControlsTest, TheScrollBarStepsAndSnapsToTheMaximum) {
  ConfigureRange();
  Open();
  SCROLLINFO bar = Bar();
  EXPECT_EQ(bar.nMin, 25);
  EXPECT_EQ(bar.nMax, 400);
  // With a page of 10, the thumb can go no further than 400 - 10 + 1 = 391, so the bar alone could
  // never report 400.
  EXPECT_EQ(bar.nPage, 10u) << "ten steps";
  EXPECT_EQ(bar.nPos, 100);

  struct Case {
    const char* edge;
    int code, position;
    int stored;
  };
  // Each step starts from the value before it: 100, 101, 111, 110, 100, then the drag to 250.
  // Position 391 is as far as the thumb goes and therefore stands for 400. From there a page left
  // counts from 400, not from 391, and gives 390.
  const Case cases[] = {
      {"a line right", SB_LINERIGHT, 0, 101},
      {"a page right", SB_PAGERIGHT, 0, 111},
      {"a line left", SB_LINELEFT, 0, 110},
      {"a page left", SB_PAGELEFT, 0, 100},
      {"the thumb dragged", SB_THUMBTRACK, 250, 250},
      {"the thumb at 391 of 400: the end", SB_THUMBPOSITION, 391, 400},
      {"a page left from the end", SB_PAGELEFT, 0, 390},
      {"a page right past 390: the end", SB_PAGERIGHT, 0, 400},
      {"a line right at the end stays", SB_LINERIGHT, 0, 400},
      {"the thumb at the start", SB_THUMBPOSITION, 25, 25},
      {"a page left at the start stays", SB_PAGELEFT, 0, 25},
      {"the end of the drag changes nothing", SB_ENDSCROLL, 0, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    ASSERT_TRUE(UiScroll(GetDlgItem(window_, kScaleBar), c.code, c.position));
    EXPECT_EQ(Setting(AttributeId::kScalePercent), c.stored);
    EXPECT_EQ(ItemText(window_, kScaleEdit), Number(c.stored));
    // At 400 the bar reports 391, while any value up to 391 is reported as it is, for example 390
    // after the page left.
    EXPECT_EQ(Bar().nPos, std::min(c.stored, 391)) << "the thumb follows, a page short of the end";
  }
}

}  // namespace
