// Where the AX205 staples, in its options dialog (template 3500): which
// button a stored position selects, when the angled corner is offered, what
// a click stores, and how the finishing rule's repairs reach the buttons.
#include <gtest/gtest.h>

#include "tests/uiext/UIExtAccessorySupport.h"
#include "uiext/finishing/GFinishingPosition.h"
#include "uiext/finishing/GFinishingRules.h"
#include "uiext/framework/GSettingsDialog.h"
#include "uiext/framework/GUiStateIds.h"
#include "uiext/options/GOptionCheckBoxes.h"
#include "uiext/sheets/GPageSet.h"

namespace {

using namespace uiext_test;

// The template number decides which item ids exist. The fixture opens 3500 by itself, while the
// last test reaches it through the finishing page's options button.
constexpr uint16_t kOptionsDialog = 3500;
// Items 0 to 5 of the control; 3503 is the angled-corner check box.
constexpr int kCorner = 3502, kAngled = 3503;
// The check box 3503 sits between the first two buttons, so it is left out here. The corner button
// 3502 stands for positions 1 and 2, and from 3504 on the position is the item id minus 3501:
// position 4 is 3505.
constexpr int kRadios[] = {3502, 3504, 3505, 3506, 3507};
constexpr int32_t kPosition = 289;
constexpr int32_t kTurnLock = UiStateId::kFinishingOrientationLock;

// With no rules registered nothing repairs a stored value, so what the buttons show comes from the
// control and its adapter alone.
void NoRules(GSettingsDocument*) {}

class GFinishingPositionTest : public AccessoryRulesTest {
 protected:
  // The defaults are finishing on (278) and the corner (289). A test's own values replace them, so
  // {{289, 2}, {260, 39}} starts with 278 = 1, 289 = 2 and 260 = 39. The accessory is AX205 in
  // each case.
  void StartPosition(const Values& values, void (*addRules)(GSettingsDocument*) = &NoRules) {
    Values all{{278, 1}, {289, 1}};
    for (const auto& [id, value] : values) all[id] = value;
    Start(AccessoryJob(all, {{316, "AX205"}}), {}, addRules);
  }
  HWND OpenPositions() {
    // The control addresses its items by their place in this table, so the order matters: index 1
    // has to be the check box, and position 4 is index 3, item 3505. The pair {0, 0} ends the
    // table.
    const GItemHelp items[] = {{3502, kNoHelp}, {3503, kNoHelp}, {3504, kNoHelp}, {3505, kNoHelp},
                               {3506, kNoHelp}, {3507, kNoHelp}, {0, 0}};
    return Open(kOptionsDialog,
                {new GFinishingPositionControl(new GFinishingPositionAdapter(&Document()), items)});
  }
  bool Checked(int item) { return IsDlgButtonChecked(Window(), item) == BST_CHECKED; }
  // The radio button selected ("none" or several joined), then the check box
  // as "angled" or "straight" and "enabled" or "disabled".
  std::string Shown() {
    // Two buttons selected together give a text such as "3502+3504", which matches no expected
    // text, so the comparison also proves that just one button is selected.
    std::string radios;
    for (int item : kRadios)
      if (Checked(item)) radios += (radios.empty() ? "" : "+") + std::to_string(item);
    return (radios.empty() ? "none" : radios) + (Checked(kAngled) ? " angled" : " straight") +
           (Enabled(kAngled) ? " enabled" : " disabled");
  }
};

TEST_F(GFinishingPositionTest, AStoredPositionSelectsItsButton) {
  // The check box is enabled only for positions 1 and 2 on a sheet that can take the angle. A
  // stored 2 on a sheet that cannot is shown as the straight corner.
  struct Case {
    const char* edge;
    Values values;
    std::string shown;
  };
  const Case cases[] = {
      {"corner on Letter in portrait", {{289, 1}}, "3502 straight enabled"},
      {"angled corner on Letter in portrait", {{289, 2}}, "3502 angled enabled"},
      {"angled corner on A4 in portrait", {{289, 2}, {260, 23}}, "3502 angled enabled"},
      {"landscape paper in portrait: no angle, position 1 shown",
       {{289, 2}, {260, 39}},
       "3502 straight disabled"},
      {"landscape paper turned takes the angle",
       {{289, 2}, {260, 39}, {265, 90}},
       "3502 angled enabled"},
      {"either way round", {{289, 2}, {260, 39}, {265, 270}}, "3502 angled enabled"},
      {"Letter turned by 180 degrees", {{289, 2}, {265, 180}}, "3502 straight disabled"},
      {"Letter in landscape", {{289, 1}, {265, 90}}, "3502 straight disabled"},
      {"two pages per sheet turn the sheet", {{289, 2}, {266, 2}}, "3502 straight disabled"},
      {"six pages per sheet turn it back upright",
       {{289, 2}, {266, 6}, {265, 90}},
       "3502 angled enabled"},
      {"paper 6 is never angled", {{289, 2}, {260, 6}, {265, 90}}, "3502 straight disabled"},
      {"the output paper decides while it is on",
       {{289, 2}, {270, 1}, {272, 39}},
       "3502 straight disabled"},
      {"the output paper only when 270 is 1",
       {{289, 2}, {270, 2}, {272, 39}},
       "3502 angled enabled"},
      {"position 3", {{289, 3}}, "3504 straight disabled"},
      {"position 4 selects item 3", {{289, 4}}, "3505 straight disabled"},
      {"position 5", {{289, 5}}, "3506 straight disabled"},
      {"position 6", {{289, 6}}, "3507 straight disabled"},
      {"none (7) shows item 0", {{289, 7}}, "3502 straight disabled"},
      {"an unknown value shows item 0", {{289, 0}}, "3502 straight disabled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    // The dialog of the previous case is closed before a new job starts, because it was built on
    // that job's document.
    Close();
    StartPosition(c.values);
    ASSERT_NE(OpenPositions(), nullptr);
    EXPECT_EQ(Shown(), c.shown);
    // at() throws for a missing key, so each case has to name 289 itself instead of relying on the
    // fixture's default.
    EXPECT_EQ(SettingValue(kPosition), c.values.at(kPosition)) << "showing writes nothing";
  }
}

TEST_F(GFinishingPositionTest, TheRulesOrientationVerdictWithholdsTheAngle) {
  StartPosition({{289, 2}});
  // The sheet itself could take the angle, so the lock alone withholds it. Position 2 stays stored
  // meanwhile, which is why the angle returns once the lock is 0 and the controls are updated.
  SetStatus(kTurnLock, 1);
  ASSERT_NE(OpenPositions(), nullptr);
  EXPECT_EQ(Shown(), "3502 straight disabled");
  SetStatus(kTurnLock, 0);
  Page()->UpdateControls(1);
  EXPECT_EQ(Shown(), "3502 angled enabled");
}

TEST_F(GFinishingPositionTest, AClickStoresThePositionOfTheButtons) {
  struct Case {
    const char* edge;
    int16_t from;
    int click;
    int16_t to;
  };
  const Case cases[] = {
      {"position 3", 1, 3504, 3},
      {"position 4", 1, 3505, 4},
      {"position 5", 1, 3506, 5},
      {"position 6", 1, 3507, 6},
      {"back to the corner", 6, 3502, 1},
      {"the check box angles the corner", 1, kAngled, 2},
      {"and straightens it", 2, kAngled, 1},
  };
  StartPosition({});
  ASSERT_NE(OpenPositions(), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    SetSetting(kPosition, c.from);
    // The stored position is worked out from the state of the buttons, so they must show the
    // starting position before the click. From 6 the angle is unchecked, hence a click on the
    // corner gives 1 and not 2.
    Page()->UpdateControls(1);
    ASSERT_TRUE(UiClick(Item(c.click)));
    EXPECT_EQ(SettingValue(kPosition), c.to);
  }
}

TEST_F(GFinishingPositionTest, NoneStaysUntilTheUserClicks) {
  StartPosition({{289, 7}});
  ASSERT_NE(OpenPositions(), nullptr);
  // The corner looks selected for a stored 7, so an update that wrote the buttons back would turn
  // 7 into 1. Both arguments of UpdateControls() are tried.
  Page()->UpdateControls(1);
  Page()->UpdateControls(0);
  EXPECT_EQ(SettingValue(kPosition), 7);
  EXPECT_EQ(Shown(), "3502 straight disabled");
  // The corner button already looks selected; clicking it stores position 1.
  ASSERT_TRUE(UiClick(Item(kCorner)));
  EXPECT_EQ(SettingValue(kPosition), 1);
  EXPECT_EQ(Shown(), "3502 straight enabled");
}

TEST_F(GFinishingPositionTest, NothingSelectedStoresTheCorner) {
  StartPosition({{289, 4}});
  ASSERT_NE(OpenPositions(), nullptr);
  // Id 0 matches no item, so this clears the whole range, the check box included. The notification
  // is then sent directly, because a real click would select 3505 first. The result is 1 rather
  // than 4: the buttons' state decides, not the item named in the message.
  CheckRadioButton(Window(), 3502, 3507, 0);
  SendMessageW(Window(), WM_COMMAND, MAKEWPARAM(3505, BN_CLICKED),
               reinterpret_cast<LPARAM>(Item(3505)));
  EXPECT_EQ(SettingValue(kPosition), 1);
}

// The sheet's own path: the options button of the finishing page opens the
// dialog its builder made, and the finishing rule repairs what the user
// picks there.
TEST_F(GFinishingPositionTest, TheOptionsDialogOfTheFinishingPageFollowsTheRule) {
  StartPosition({{278, 0}, {260, 17}, {272, 17}}, &RegisterConstraintRules);
  RunAll();
  // Finishing is switched on only after the rules have run once, so both the option and the
  // position arrive as single changes, the way a user makes them.
  Change(278, 1);
  Change(kPosition, 2);
  EXPECT_EQ(SettingValue(kPosition), 1) << "a paper fed turned takes no angle in portrait";
  EXPECT_EQ(Status(kTurnLock), 1);
  GPageBuildContext context;
  context.page = Record();
  context.resources = GetResourceModule();
  context.document = &Document();
  context.languageClass = kLanguagePclXL;
  ASSERT_NE(Open(BuildFinishingPage(context)), nullptr);

  std::vector<std::string> seen;
  // The sub-dialog is modal: the click on 3029 below returns only after it has closed. The driver
  // therefore does its work inside that click, keeps what it saw in `seen`, and ends the dialog
  // with IDOK. Shown() would read Window() instead of the dialog handed in here.
  UiSetModalDriver([&](HWND dialog) {
    const auto shown = [&] {
      std::string radios;
      for (int item : kRadios)
        if (IsDlgButtonChecked(dialog, item) == BST_CHECKED) radios += std::to_string(item);
      return radios + (IsDlgButtonChecked(dialog, kAngled) == BST_CHECKED ? " angled" : "") +
             (IsWindowEnabled(GetDlgItem(dialog, kAngled)) ? " enabled" : " disabled");
    };
    seen.push_back(shown());
    UiClick(GetDlgItem(dialog, 3505));
    seen.push_back(shown());
    UiClick(GetDlgItem(dialog, IDOK));
  });
  ASSERT_TRUE(UiClick(Item(3029)));
  UiSetModalDriver(nullptr);
  // The first entry shows the position as repaired by the rule, 1 without the angle; the second
  // shows the click on 3505, which is stored as 4.
  EXPECT_EQ(seen, (std::vector<std::string>{"3502 disabled", "3505 disabled"}));
  EXPECT_EQ(SettingValue(kPosition), 4);
}

}  // namespace
