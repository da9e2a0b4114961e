// The settings sub-dialog run modally over a sheet's frame: snapshots undone
// on Cancel (rule repairs too), the page's change levels reopened, and the
// commands that end it.
#include <gtest/gtest.h>

#include "tests/uiext/UIExtPageSupport.h"
#include "uiext/framework/GSettingsDialog.h"

namespace {

using namespace uiext_test;

// Runs GSettingsDialog over a frame window, with a callback set by UiSetModalDriver standing in
// for the person. Run shows the dialog and calls the driver, which clicks items or sends commands,
// and the command that ends the dialog becomes Run's result. The document is shared with the page,
// so the tests look at its settings and change levels after Run returns. Both templates hold
// option 601, and only the first has OK and Cancel buttons.
constexpr uint16_t kDetails = 600;  // option 601, OK and Cancel
constexpr uint16_t kBare = 610;     // option 601 only
constexpr uint16_t kOption = 601;

class GSettingsDialogTest : public PageTestBase {
 protected:
  GSettingsDialogTest() : owner_(UiCreateFrame(nullptr, u"Sheet")) {}
  ~GSettingsDialogTest() override {
    // The drivers capture locals of a test body by reference, so the last one must not stay
    // installed once the test is over.
    UiSetModalDriver(nullptr);
    DestroyWindow(owner_);
  }

  HWND owner_;
};

TEST_F(GSettingsDialogTest, CancelUndoesTheDialogsChangesOnlyWithASnapshot) {
  // Every case starts with setting 11 at 1 and setting 12 at 0. Clicking the option turns 11 to 0,
  // and the rule then sets 12 to 5, so 1 and 0 mean undone while 0 and 5 mean kept.
  struct Case {
    const char* edge;
    int32_t snapshot;
    int button;
    int setting11, setting12;
  };
  const Case cases[] = {
      {"snapshot, Cancel: all undone, the rule's repair too", 1, IDCANCEL, 1, 0},
      {"no snapshot, Cancel: kept", 0, IDCANCEL, 0, 5},
      {"snapshot, OK: kept", 1, IDOK, 0, 5},
  };
  for (const Case& c : cases) {
    // Drops the last case's document together with its rule and log before the settings are put
    // back.
    document_.reset();
    SetSetting(11, 1);
    SetSetting(12, 0);
    Document().AddRule(new FollowRule(&Document(), 5, false));
    GSettingsDialog dialog(kDetails, &Document(), 1, 332);
    const GItemHelp option[] = {{kOption, 346}, {0, 0}};
    dialog.AddControl(new GCheckBoxControl(new GNamedSettingAdapter(&Document(), 11), option));
    // Starts as true, so the check after Run also fails if the driver was never called.
    bool ownerEnabled = true;
    UiSetModalDriver([&](HWND window) {
      ownerEnabled = IsWindowEnabled(owner_) != FALSE;
      EXPECT_EQ(IsDlgButtonChecked(window, kOption), 1u) << c.edge;
      UiClick(GetDlgItem(window, kOption));
      // Checked before the closing click: the repair already stands when Cancel comes, so the
      // snapshot has to cover it as well.
      EXPECT_EQ(SettingValue(12), 5) << c.edge << ": the rule ran inside";
      UiClick(GetDlgItem(window, c.button));
    });
    // The page's user action is open while its control runs the dialog.
    Document().BeginChange(owner_);
    EXPECT_EQ(dialog.Run(owner_, c.snapshot), c.button) << c.edge;
    EXPECT_FALSE(ownerEnabled) << c.edge << ": the sheet is disabled while it runs";
    EXPECT_TRUE(IsWindowEnabled(owner_)) << c.edge;
    EXPECT_EQ(SettingValue(11), c.setting11) << c.edge;
    EXPECT_EQ(SettingValue(12), c.setting12) << c.edge;
    EXPECT_EQ(Document().GetOwnerWindow(), owner_) << c.edge << ": the page's level is open again";
    EXPECT_EQ(Document().IsModified(), 1) << c.edge << ": the page refreshes everything";
    // 0 says no level remains open, so the dialog reopened exactly the one level the page had.
    EXPECT_EQ(Document().EndChange(), 0) << c.edge;
  }
}

TEST_F(GSettingsDialogTest, OkCancelAndCloseEndTheDialogWithoutSuchAnItem) {
  std::vector<std::string> heard;
  GSettingsDialog dialog(kBare, &Document(), 1, 65535);
  const GItemHelp option[] = {{kOption, 0}, {0, 0}};
  dialog.AddControl(new RecordingControl("option", option, &heard));
  for (int command : {IDOK, IDCANCEL, IDCLOSE}) {
    UiSetModalDriver([&](HWND window) {
      // This template has no button for these commands, so the message goes straight to the dialog
      // window.
      SendMessageW(window, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(command), BN_CLICKED), 0);
    });
    EXPECT_EQ(dialog.Run(owner_, 1), command);
  }
  EXPECT_TRUE(heard.empty()) << "no item: the controls are not told";
}

TEST_F(GSettingsDialogTest, AnExistingItemsControlHearsTheCommandFirst) {
  std::vector<std::string> heard;
  GSettingsDialog dialog(kDetails, &Document(), 1, 332);
  // One control serves both the option and OK, so its record shows every command that reached it.
  const GItemHelp buttons[] = {{kOption, 0}, {IDOK, 0}, {0, 0}};
  dialog.AddControl(new RecordingControl("buttons", buttons, &heard));
  bool endedByOption = false;
  UiSetModalDriver([&](HWND window) {
    UiClick(GetDlgItem(window, kOption));
    UiWindowInfo info;
    UiGetWindowInfo(window, &info);
    // Read between the two clicks, while the driver is still running; after Run the dialog has
    // ended either way.
    endedByOption = info.ended;
    UiClick(GetDlgItem(window, IDOK));
  });
  EXPECT_EQ(dialog.Run(owner_, 0), IDOK);
  EXPECT_FALSE(endedByOption) << "another command does not end it";
  // One entry comes from the option and one from OK: the control was told of OK although that
  // command ends the dialog.
  EXPECT_EQ(heard, (std::vector<std::string>{"buttons " + std::to_string(WM_COMMAND),
                                             "buttons " + std::to_string(WM_COMMAND)}));
}

TEST_F(GSettingsDialogTest, ADialogThatCannotBeMadeLeavesTheDocumentAsItWas) {
  SetSetting(11, 1);
  // There is no template 999, so Run answers -1 and needs no driver.
  GSettingsDialog dialog(999, &Document(), 1, 332);
  Document().BeginChange(owner_);
  // The page's own write comes before Run. A snapshot was asked for, yet the failure must not roll
  // this write back as Cancel would.
  Document().GetSettings().SetValue(11, 0);
  EXPECT_EQ(dialog.Run(owner_, 1), -1);
  EXPECT_TRUE(IsWindowEnabled(owner_));
  EXPECT_EQ(SettingValue(11), 0) << "only Cancel restores";
  EXPECT_EQ(Document().EndChange(), 0);
}

}  // namespace
