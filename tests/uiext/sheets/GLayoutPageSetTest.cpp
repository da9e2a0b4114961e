// Where the page builders place the layout, scaling and device-option
// controls: their order among the indicators of the finishing and effects
// pages, the device options sub-dialog with its font DIMMs sub-dialog, and
// the quality choice that only the PCL quality details hold.
#include <gtest/gtest.h>

#include <string>

#include "device/GMediaPool.h"
#include "device/GRangeAttribute.h"
#include "tests/uiext/UIExtModuleSupport.h"
#include "tests/uiext/UIExtPageSupport.h"
#include "tests/uiext/UIExtPaperSupport.h"
#include "uiext/controls/GConflictIndicator.h"
#include "uiext/controls/GLogoControl.h"
#include "uiext/controls/GSubDialogButton.h"
#include "uiext/effects/GScalingControls.h"
#include "uiext/finishing/GLayoutControls.h"
#include "uiext/fonts/GFontDimmList.h"
#include "uiext/fonts/GNewFontDimm.h"
#include "uiext/framework/GPropertyPage.h"
#include "uiext/framework/GSettingsDialog.h"
#include "uiext/options/GDeviceOptionControls.h"
#include "uiext/sheets/GPageSet.h"

namespace {

using namespace uiext_test;

// A control as "kind item/help +item/help ...", the kinds this file knows
// by name and any other as "other".
std::string Describe(GDialogControlBase* control) {
  // The casts below are separate tests without else, so a control that passes several keeps the
  // kind of the last one. A type derived from another listed type must therefore be tested after
  // its base, or it would be reported under the base's name. A control that passes none stays
  // "other", which still keeps its place in the list.
  std::string kind = "other";
  if (dynamic_cast<GConflictIndicatorControl*>(control) != nullptr) kind = "indicator";
  if (dynamic_cast<GLayoutFrameControl*>(control) != nullptr) kind = "frame";
  if (dynamic_cast<GDuplexControl*>(control) != nullptr) kind = "two-sided";
  if (dynamic_cast<GValueComboControl*>(control) != nullptr) kind = "value list";
  if (dynamic_cast<GPagesPerSheetControl*>(control) != nullptr) kind = "pages per sheet";
  if (dynamic_cast<GLogoControl*>(control) != nullptr) kind = "logo";
  if (dynamic_cast<GScalingControl*>(control) != nullptr) kind = "scaling";
  if (dynamic_cast<GPaperSubstitutionControl*>(control) != nullptr) kind = "other paper";
  if (dynamic_cast<GQualityChoiceControl*>(control) != nullptr) kind = "quality choice";
  if (dynamic_cast<GJobStorageOptionControl*>(control) != nullptr) kind = "job storage";
  if (dynamic_cast<GOptionCheckControl*>(control) != nullptr) kind = "option";
  if (dynamic_cast<GOptionWithSettingsControl*>(control) != nullptr) kind = "font storage";
  if (dynamic_cast<GNewFontDimmControl*>(control) != nullptr) kind = "new font dimm";
  if (dynamic_cast<GFontInstallReportControl*>(control) != nullptr) kind = "install report";
  std::string text = kind;
  // The first item follows the kind after a plain space and later ones get " +", so a frame with
  // items 3010 and 3030 reads "frame 3010/-1 +3030/-1".
  const char* separator = " ";
  for (const GItemHelp* item = control->GetHelpTable(); item->itemId != 0; ++item) {
    text += separator + std::to_string(item->itemId) + "/" + HelpText(item->helpId);
    separator = " +";
  }
  return text;
}

// The first `count` controls of a page or sub-dialog.
std::vector<std::string> FirstControls(const GPropertyPageBase& page, size_t count) {
  std::vector<std::string> described;
  for (const auto& control : page.GetControls()) {
    // A page with fewer controls than `count` yields all it has, so a caller can pass a number
    // above the expected size to prove that nothing follows the last expected control.
    if (described.size() == count) break;
    described.push_back(Describe(control.get()));
  }
  return described;
}

class GLayoutPageSetTest : public PageSetTestBase {};

// These comparisons cover the head of each page: the count passed is the size of the expected
// list, so controls added after it do not matter, while one inserted before or among them fails
// the test. "indicator" entries are listed too, because an indicator belongs next to the control
// it reports on.
TEST_F(GLayoutPageSetTest, TheFinishingAndEffectsPagesPlaceTheirLayoutControls) {
  const std::vector<std::string> finishing{
      "frame 3010/-1 +3030/-1",
      "two-sided 3011/302 +3012/303",
      "indicator 3013/-1",
      "value list 3024/301 +3025/301",
      "indicator 3026/-1",
      "indicator 3028/-1",
      "indicator 3043/-1",
      "pages per sheet 3015/323 +3016/323 +3017/323 +3019/324 +3040/-1 +3041/325",
      "indicator 3018/-1"};
  // The page is a temporary that lives until the end of this statement; that is long enough, since
  // the descriptions are strings of their own and keep no pointer into it.
  EXPECT_EQ(FirstControls(*Build(BuildFinishingPage), finishing.size()), finishing);

  const std::vector<std::string> effects{
      "logo 6019/-1", "scaling 6021/505 +6022/505 +6023/506", "indicator 6025/-1",
      "other paper 6024/507 +6033/508 +6034/509", "indicator 6026/-1"};
  EXPECT_EQ(FirstControls(*Build(BuildEffectsPage), effects.size()), effects);
}

// The test walks down a chain of nested dialogs: device options (7500), font DIMMs (7100), new
// DIMM (7200) and install report (7300). Each step takes its dialog from a control of the one
// before, so the null checks are fatal and stop the walk before a missing link is used.
TEST_F(GLayoutPageSetTest, TheDeviceOptionsHoldTheirThreeControls) {
  std::unique_ptr<GPropertyPage> page = Build(BuildDevicePage);
  // This pointer and those taken from it below refer to objects that hang off the page, so `page`
  // must outlive them.
  const GSettingsDialog* options = nullptr;
  for (const auto& control : page->GetControls())
    if (auto* button = dynamic_cast<GDeviceOptionsButton*>(control.get()))
      options = button->GetSubDialog();
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(options->GetTemplateId(), 7500);
  // Ten is more than the three expected, so a fourth control would show up in the list and fail
  // the comparison.
  EXPECT_EQ(FirstControls(*options, 10),
            (std::vector<std::string>{"job storage 7046/610 +7061/617", "option 7062/307",
                                      "font storage 7071/-1 +7047/614 +7048/615"}));
  // The font storage control is taken by its position as the last one, which the comparison above
  // has just fixed.
  auto* fonts = dynamic_cast<GOptionWithSettingsControl*>(options->GetControls().back().get());
  ASSERT_NE(fonts, nullptr);
  ASSERT_NE(fonts->GetSubDialog(), nullptr);
  EXPECT_EQ(fonts->GetSubDialog()->GetTemplateId(), 7100);
  EXPECT_EQ(fonts->GetSubDialog()->GetHelpContextId(), 616);

  // The manager's new-DIMM dialog and its report share one install adapter.
  auto* manager =
      dynamic_cast<GFontDimmListControl*>(fonts->GetSubDialog()->GetControls().front().get());
  ASSERT_NE(manager, nullptr);
  const GSettingsDialog* newDimm = manager->GetNewDimmDialog();
  ASSERT_NE(newDimm, nullptr);
  EXPECT_EQ(newDimm->GetTemplateId(), 7200);
  EXPECT_EQ(FirstControls(*newDimm, 10),
            (std::vector<std::string>{"new font dimm 7204/626 +7205/624 +7201/625 +1/-1"}));
  auto* installer = dynamic_cast<GNewFontDimmControl*>(newDimm->GetControls().front().get());
  ASSERT_NE(installer, nullptr);
  const GSettingsDialog* report = installer->GetReportDialog();
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->GetTemplateId(), 7300);
  EXPECT_EQ(FirstControls(*report, 10),
            (std::vector<std::string>{"install report 7303/-1 +7306/-1 +7309/-1 +1/-1"}));
  auto* reportControl =
      dynamic_cast<GFontInstallReportControl*>(report->GetControls().front().get());
  ASSERT_NE(reportControl, nullptr);
  // The adapters are compared by address: an equal but separate adapter in the report would not
  // see the results of the install that the new-DIMM control runs.
  EXPECT_EQ(reportControl->GetInstallAdapter(), installer->GetAdapter());
}

TEST_F(GLayoutPageSetTest, OnlyThePclQualityDetailsHoldTheQualityChoice) {
  // Two PCL languages and PostScript go through the same builder, so the difference in the result
  // comes from languageClass alone. No page or resources are set, as building the dialog does not
  // open a window.
  for (int32_t language : {kLanguagePclXL, kLanguagePcl5e, kLanguagePostScript}) {
    SCOPED_TRACE(language);
    GPageBuildContext context;
    context.document = &Document();
    context.languageClass = language;
    std::unique_ptr<GSettingsDialog> dialog(BuildQualityDialog(context));
    ASSERT_NE(dialog, nullptr);
    std::vector<std::string> choices;
    for (const auto& control : dialog->GetControls()) {
      const std::string described = Describe(control.get());
      // Searching backwards from position 0 can match only at the start, so this is a prefix test;
      // the items after the kind are compared later in full.
      if (described.rfind("quality choice", 0) == 0) choices.push_back(described);
    }
    // The message reads front() of the list, which is valid because a streamed message is
    // evaluated just when the expectation fails, and then the list is not empty.
    if (language == kLanguagePostScript)
      EXPECT_TRUE(choices.empty()) << choices.front();
    else
      EXPECT_EQ(choices, (std::vector<std::string>{
                             "quality choice 9020/-1 +9021/335 +9022/336 +9023/337 +9024/338"}));
  }
}

// The builders' pages over the extension's own resource module: its
// templates hold every item the controls address, and its feature number
// offers all four page orders.
class GLayoutModulePageTest : public ModulePageTest {
 protected:
  // The driver and the settings are prepared in the constructor, before a test body can open a
  // page, because the pages read their lists and start values from them. Duplex, 267, 268, 270 and
  // 271 start at 0, and 280 and 272 start at A4 while the paper size is Letter, so a change made
  // by a click can be told from the start value.
  GLayoutModulePageTest() {
    auto* pool = new GMediaPool(AttributeId::kMediaPool);
    // The four papers share one size, so whatever sets them apart on the page comes from their
    // ids.
    for (int16_t paper : {kLetter, kA4, int16_t{21}, int16_t{22}})
      pool->AddChild(PaperMedium(paper, 5100, 6600, 0));
    driver_.Configure(pool);
    driver_.Configure(new GRangeAttribute(25, 400, 1, 100, 200));
    UseSettings(
        {Value(AttributeId::kPaperSize, kLetter), Value(AttributeId::kOrientation, 0),
         Value(AttributeId::kDuplex, 0), Value(279, 0), Value(280, kA4),
         Composite(AttributeId::kNupSettings, {Value(266, 1), Value(267, 0), Value(268, 0)}),
         Value(269, 100), Value(270, 0), Value(271, 0), Value(272, kA4)});
  }
  // This opens a real window from the module's templates, so a null result means that the page
  // failed to open and the items the tests address do not exist.
  HWND Build(GPropertyPage* (*build)(const GPageBuildContext&)) {
    GPageBuildContext context;
    context.page = Record();
    context.resources = GetResourceModule();
    context.document = &Document();
    context.languageClass = kLanguagePclXL;
    return Open(build(context));
  }
};

TEST_F(GLayoutModulePageTest, TheFinishingPageOffersEveryOrderAndBooklet) {
  ASSERT_NE(Build(BuildFinishingPage), nullptr);
  EXPECT_EQ(ListOf(Window(), 3041).texts.size(), 4u);
  EXPECT_EQ(ListOf(Window(), 3025).texts.size(), 7u) << "Letter with both large sheets";
  // One click on the two-sided box takes the duplex setting from its start value 0 to 2, not to 1.
  ASSERT_TRUE(UiClick(Item(3011)));
  EXPECT_EQ(SettingValue(AttributeId::kDuplex), 2);
  ASSERT_TRUE(UiType(Item(3015), u"5"));
  // Taking the focus away ends the edit before the setting is read. The typed 5 is not kept as it
  // stands: setting 266 goes from 1 to 6.
  SetFocus(nullptr);
  EXPECT_EQ(ValueIn(Settings()->FindById(AttributeId::kNupSettings), 266), 6);
  UiWindowInfo frame;
  ASSERT_TRUE(UiGetWindowInfo(Item(3010), &frame));
  EXPECT_EQ(frame.rect.top, 115) << "no output options";
}

TEST_F(GLayoutModulePageTest, TheEffectsPageScalesWithItsScrollBar) {
  ASSERT_NE(Build(BuildEffectsPage), nullptr);
  UiWindowInfo bar;
  ASSERT_TRUE(UiGetWindowInfo(Item(6023), &bar));
  EXPECT_EQ(bar.className, "scrollbar");
  // The thumb-track code is the sole scroll message sent, so the setting has to follow while the
  // thumb is still being dragged. Position and setting are different numbers: 391 on the bar gives
  // 400 in setting 269, which started at 100.
  ASSERT_TRUE(UiScroll(Item(6023), SB_THUMBTRACK, 391));
  EXPECT_EQ(SettingValue(269), 400);
  // Ticking the box sets 270 to 1 and also moves 272 from A4 to Letter, the document's current
  // paper size, so one click changes two settings.
  ASSERT_TRUE(UiClick(Item(6024)));
  EXPECT_EQ(SettingValue(270), 1);
  EXPECT_EQ(SettingValue(272), kLetter);
}

}  // namespace
