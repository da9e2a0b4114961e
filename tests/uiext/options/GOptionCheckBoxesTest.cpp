// The check boxes of single options and their adapters, the three-state
// back-side box, the two-value and hidden-items controls, the accessory
// options button, and the effects logo, on the fixture's page 930.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/ScopedEnvironment.h"
#include "tests/uiext/UIExtPictureSupport.h"
#include "tests/uiext/UIExtTestSupport.h"
#include "uiext/controls/GLogoControl.h"
#include "uiext/controls/GSettingCheckBox.h"
#include "uiext/controls/GSharedControls.h"
#include "uiext/framework/GSettingsDialog.h"
#include "uiext/framework/GUIUtilities.h"
#include "uiext/options/GOptionCheckBoxes.h"
#include "win32/WinGdi.h"

namespace {

using namespace uiext_test;

constexpr uint16_t kOptionsPage = 930;

// Counts the times the document has the installed options applied.
class CountingDriver : public FakeDriver {
 public:
  // Does nothing but count and report success, so a test can tell whether a click led the document
  // to ask the driver, without any setting being altered by the driver.
  int32_t ApplyInstalledOptions(GAttributeBase*) override {
    ++applied;
    return 1;
  }
  int applied = 0;
};

// The control the page's WM_DRAWITEM goes to.
GDialogControlBase* gDrawTarget = nullptr;

// A dialog procedure is a plain function and cannot reach the fixture, so the control that draws
// is found through a global. With none set, draw messages are ignored.
INT_PTR PageProcedure(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DRAWITEM && gDrawTarget != nullptr)
    gDrawTarget->OnMessage(message, wParam, lParam);
  return message == WM_INITDIALOG ? 1 : 0;
}

// There is no page object here. A test makes a control over an adapter, gives it the dialog, calls
// Update to show the settings, and passes clicks on itself.
class GOptionControlsTest : public ::testing::Test {
 protected:
  // The resource module has to be loaded before the dialog is created, because the template is
  // looked up in it.
  GOptionControlsTest() {
    EXPECT_EQ(LoadResourceModule(u"uiexttest.res"), 1);
    UiResetRecords();
    dialog_ = CreateDialogParamW(GetResourceModule(), MAKEINTRESOURCEW(kOptionsPage), nullptr,
                                 PageProcedure, 0);
    EXPECT_NE(dialog_, nullptr);
  }
  // The draw target is cleared first: it points to a control local to a test, which is gone by
  // now, and destroying the window must not send a message to it. The resource module goes last,
  // after the window and the document made while it was loaded.
  ~GOptionControlsTest() override {
    gDrawTarget = nullptr;
    DestroyWindow(dialog_);
    document_.reset();
    FreeResourceModule();
  }

  GSettingsDocument& Document() {
    // Built at first use and again after a reset, so a test can change block_.info between the two
    // and get a document that starts from the change.
    if (document_ == nullptr) document_ = std::make_unique<GSettingsDocument>(block_.info);
    return *document_;
  }
  int Setting(int32_t id) { return ValueIn(block_.info.jobSettings, id); }
  // Writes into the job settings directly and tells no control, so a test has to call Update
  // before it looks at the windows.
  void SetSetting(int32_t id, int16_t value) {
    GValueAttribute attribute(value, id);
    block_.info.jobSettings->ReplaceById(id, &attribute);
  }
  void SetStatus(int32_t id, int16_t value) { Document().GetStatusSettings().SetValue(id, value); }
  UiWindowInfo Item(uint16_t id) {
    UiWindowInfo info;
    EXPECT_TRUE(UiGetWindowInfo(GetDlgItem(dialog_, id), &info)) << id;
    return info;
  }
  // "shown enabled", "shown disabled" or "hidden".
  std::string State(uint16_t id) {
    // Hidden is reported before the enabled state is looked at, so a hidden item gives the same
    // answer whether it is grey or not.
    const UiWindowInfo info = Item(id);
    if (!info.visible) return "hidden";
    return info.enabled ? "shown enabled" : "shown disabled";
  }
  // A click as the page passes it on.
  int32_t Click(GDialogControlBase& control, uint16_t id) {
    // This sends the notification alone and does not toggle the button. Tests therefore set the
    // check mark with CheckDlgButton first, and the control stores what it finds there.
    return control.OnMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                             reinterpret_cast<LPARAM>(GetDlgItem(dialog_, id)));
  }

  // Members are initialised before the constructor's body, so the directory is set by the time
  // LoadResourceModule runs, and it stays set until the destructor's body has finished.
  ScopedEnvironmentVariable drivers_{"ZR_DRIVER_DIR", ZR_UIEXT_TEST_RESOURCE_DIR};
  // Declared before block_, whose initialiser takes its address, and so also destroyed after it.
  CountingDriver driver_;
  Block block_{
      Composite(360, {Value(320, 0), Value(274, 8), Value(702, 0), Value(703, 0), Value(296, 0),
                      Value(239, 1), Value(579, 1), Value(245, 0), Value(608, 0), Value(278, 0),
                      Value(612, 0), Value(585, 0), Value(255, 0), Value(382, 0), String(316, "")}),
      &driver_};
  std::unique_ptr<GSettingsDocument> document_;
  HWND dialog_ = nullptr;
};

// The same rule is run over five settings: 1 ticks the box, while 2, 0 and -1 leave it clear. A
// click writes 1 or 0 and nothing else.
TEST_F(GOptionControlsTest, CheckBoxesTickOnlyForOneAndStoreOneOrZero) {
  struct Member {
    const char* name;
    uint16_t item;
    int32_t setting;
    // Makes a new adapter for each control, since the control is handed the pointer that `new`
    // returns.
    std::function<GNamedSettingAdapter*(GSettingsDocument*)> adapter;
  };
  const Member members[] = {
      {"input drawer", 7022, 320, [](GSettingsDocument* d) { return new GInputDrawerAdapter(d); }},
      {"disk option", 9031, 702, [](GSettingsDocument* d) { return new GDiskFormsAdapter(d); }},
      {"cleaning page", 9032, 703,
       [](GSettingsDocument* d) { return new GCleaningPageAdapter(d); }},
      {"greyscale", 9032, 296,
       [](GSettingsDocument* d) { return new GNamedSettingAdapter(d, 296); }},
      {"text optimising", 9031, 585,
       [](GSettingsDocument* d) { return new GSetting585Adapter(d); }},
  };
  for (const Member& m : members) {
    SCOPED_TRACE(m.name);
    const GItemHelp items[] = {{m.item, 1}, {0, 0}};
    GCheckBox control(m.adapter(&Document()), items);
    control.SetDialog(dialog_);
    for (const auto& [value, ticked] : {std::pair{1, 1}, {2, 0}, {0, 0}, {-1, 0}}) {
      SetSetting(m.setting, static_cast<int16_t>(value));
      control.Update(1);
      EXPECT_EQ(Item(m.item).check, ticked) << "value " << value;
    }
    // With 2 stored the box is clear. Clicking without setting a check mark stores the clear
    // state, so the 2 is replaced by 0.
    SetSetting(m.setting, 2);
    control.Update(1);
    // Changes are made between BeginChange and EndChange, as they are throughout these tests; the
    // pair is closed again before the next control is tried.
    Document().BeginChange(dialog_);
    EXPECT_EQ(Click(control, m.item), 1);
    EXPECT_EQ(Setting(m.setting), 0) << "2 shows clear and stores 0";
    CheckDlgButton(dialog_, m.item, BST_CHECKED);
    Click(control, m.item);
    EXPECT_EQ(Setting(m.setting), 1);
    Document().EndChange();
  }
  const GItemHelp qualityItems[] = {{9031, 346}, {0, 0}};
  // The quality box uses the same adapter as the text optimising entry above; here it is checked
  // for showing a stored 1 as ticked.
  GQualityOptionCheckBox quality(new GSetting585Adapter(&Document()), qualityItems);
  quality.SetDialog(dialog_);
  SetSetting(585, 1);
  quality.Update(1);
  EXPECT_EQ(Item(9031).check, 1);
}

// Three of the four boxes stand for installed options: a click on them calls the driver once and
// marks the document modified. Greyscale uses the plain adapter and does neither.
TEST_F(GOptionControlsTest, InstalledOptionBoxesApplyTheOptionsAndTheDrawerSetsItsTray) {
  struct Case {
    const char* name;
    uint16_t item;
    int32_t setting;
    std::function<GNamedSettingAdapter*(GSettingsDocument*)> adapter;
    bool applies;
  };
  const Case cases[] = {
      {"input drawer", 7022, 320, [](GSettingsDocument* d) { return new GInputDrawerAdapter(d); },
       true},
      {"disk option", 9031, 702, [](GSettingsDocument* d) { return new GDiskFormsAdapter(d); },
       true},
      {"cleaning page", 9032, 703, [](GSettingsDocument* d) { return new GCleaningPageAdapter(d); },
       true},
      {"greyscale", 7022, 296,
       [](GSettingsDocument* d) { return new GNamedSettingAdapter(d, 296); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GItemHelp items[] = {{c.item, 1}, {0, 0}};
    GCheckBox control(c.adapter(&Document()), items);
    control.SetDialog(dialog_);
    // Both the counter and the modified flag are cleared first, so what is read after the click
    // comes from that click and not from the case before.
    driver_.applied = 0;
    Document().SetModified(0);
    Document().BeginChange(dialog_);
    CheckDlgButton(dialog_, c.item, BST_CHECKED);
    Click(control, c.item);
    EXPECT_EQ(driver_.applied, c.applies ? 1 : 0);
    EXPECT_EQ(Document().IsModified(), c.applies ? 1 : 0) << "every control is shown again";
    // The drawer also moves setting 274. Ticking it turns the 8 of the fixture into 7, and
    // clearing it brings the 8 back.
    if (c.setting == 320) {
      EXPECT_EQ(Setting(274), 7) << "drawer installed";
    }
    CheckDlgButton(dialog_, c.item, BST_UNCHECKED);
    Click(control, c.item);
    if (c.setting == 320) {
      EXPECT_EQ(Setting(274), 8) << "drawer removed";
    }
    Document().EndChange();
  }
  // The drawer case ended with 8, so finding 8 here shows that the other three boxes left the
  // setting alone.
  EXPECT_EQ(Setting(274), 8);
}

// Each case sets what the lock depends on, then makes the control and updates it once, so the
// state comes from a first display and not from a change in an open page.
TEST_F(GOptionControlsTest, LockStatesComeFromTheOptionsTheyNeed) {
  struct Case {
    const char* edge;
    std::function<GDialogControlBase*(GSettingsDocument*, const GItemHelp*)> make;
    std::function<void()> arrange;
    std::string state;
  };
  const GItemHelp items[] = {{9031, 1}, {0, 0}};
  auto disk = [](GSettingsDocument* d, const GItemHelp* i) {
    return new GCheckBox(new GDiskFormsAdapter(d), i);
  };
  auto cleaning = [](GSettingsDocument* d, const GItemHelp* i) {
    return new GCheckBox(new GCleaningPageAdapter(d), i);
  };
  auto staple = [](GSettingsDocument* d, const GItemHelp* i) {
    return new GCheckBoxControl(new GFinishingOptionAdapter(d), i);
  };
  auto stitch = [](GSettingsDocument* d, const GItemHelp* i) {
    return new GCheckBoxControl(new GAlternateFinishingOptionAdapter(d), i);
  };
  auto backSide = [](GSettingsDocument* d, const GItemHelp* i) {
    return new GTriStateCheckBox(new GManualDuplexAdapter(d), i);
  };
  // Nothing is put back between cases. From the second case on 239 stays 0, and the cleaning page
  // is still enabled when 579 is 1, so it does not need the disk.
  const Case cases[] = {
      {"disk option with the disk", disk, [&] { SetSetting(239, 1); }, "shown enabled"},
      {"disk option without the disk", disk, [&] { SetSetting(239, 0); }, "shown disabled"},
      {"cleaning page with the printer features", cleaning, [&] { SetSetting(579, 1); },
       "shown enabled"},
      {"cleaning page without them", cleaning, [&] { SetSetting(579, 0); }, "shown disabled"},
      {"staple hidden by its rule", staple, [&] { SetStatus(0x4000003A, 2); }, "hidden"},
      {"stitch greyed by its rule", stitch, [&] { SetStatus(0x40000079, 1); }, "shown disabled"},
      {"back side greyed by its rule", backSide, [&] { SetStatus(0x4000001F, 1); },
       "shown disabled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    // The item is shared by all cases, and the one before may have left it hidden or grey. Showing
    // and enabling it first makes the result this control's own.
    ShowWindow(GetDlgItem(dialog_, 9031), SW_SHOW);
    EnableWindow(GetDlgItem(dialog_, 9031), TRUE);
    c.arrange();
    std::unique_ptr<GDialogControlBase> control(c.make(&Document(), items));
    control->SetDialog(dialog_);
    control->Update(1);
    EXPECT_EQ(State(9031), c.state);
  }
}

TEST_F(GOptionControlsTest, OnlyReadOnlyBitZeroDisablesTheBoxes) {
  const GItemHelp items[] = {{7022, 627}, {0, 0}};
  // 1 has bit zero set and greys the box; 2 has another bit set and leaves it enabled. A test for
  // any value other than zero would grey both.
  for (const auto& [permissions, state] :
       {std::pair{1u, "shown disabled"}, std::pair{2u, "shown enabled"}}) {
    SCOPED_TRACE(permissions);
    // The document is dropped before the permissions change, so that the next call of Document()
    // builds one from the new value.
    document_.reset();
    block_.info.permissions = permissions;
    GCheckBox control(new GInputDrawerAdapter(&Document()), items);
    control.SetDialog(dialog_);
    control.Update(1);
    EXPECT_EQ(State(7022), state);
  }
}

TEST_F(GOptionControlsTest, TheBackSideBoxShowsThreeStatesAndStoresTwo) {
  const GItemHelp items[] = {{9030, 345}, {0, 0}};
  GTriStateCheckBox control(new GManualDuplexAdapter(&Document()), items);
  control.SetDialog(dialog_);
  // The values 0, 1 and 2 map to clear, ticked and indeterminate; 3 is outside that range and
  // shows clear.
  for (const auto& [value, check] : {std::pair{0, 0}, {1, 1}, {2, 2}, {3, 0}}) {
    SetSetting(245, static_cast<int16_t>(value));
    control.Update(1);
    EXPECT_EQ(Item(9030).check, check) << "value " << value;
  }
  Document().BeginChange(dialog_);
  // The indeterminate state is stored as 1, the same as a tick, so a click does not write the 2
  // that the box is able to show.
  for (const auto& [state, stored] :
       {std::pair{BST_INDETERMINATE, 1}, {BST_UNCHECKED, 0}, {BST_CHECKED, 1}}) {
    CheckDlgButton(dialog_, 9030, static_cast<UINT>(state));
    EXPECT_EQ(Click(control, 9030), 1);
    EXPECT_EQ(Setting(245), stored) << "button state " << state;
  }
  Document().EndChange();
}

TEST_F(GOptionControlsTest, ATwoValueBoxStoresItsOwnValues) {
  const GItemHelp items[] = {{13526, 1213}, {0, 0}};
  // The value for a tick comes first and the one for a clear box second: here 3 and 5 for setting
  // 608. A stored 1 is not a tick for this box, because only a match with 3 is.
  GTwoValueCheckBoxControl control(new GNamedSettingAdapter(&Document(), 608), 3, 5, items);
  control.SetDialog(dialog_);
  for (const auto& [value, check] : {std::pair{3, 1}, {5, 0}, {1, 0}, {0, 0}}) {
    SetSetting(608, static_cast<int16_t>(value));
    control.Update(1);
    EXPECT_EQ(Item(13526).check, check) << "value " << value << ": neither value shows clear";
  }
  Document().BeginChange(dialog_);
  CheckDlgButton(dialog_, 13526, BST_CHECKED);
  Click(control, 13526);
  EXPECT_EQ(Setting(608), 3);
  CheckDlgButton(dialog_, 13526, BST_UNCHECKED);
  Click(control, 13526);
  EXPECT_EQ(Setting(608), 5);
  Document().EndChange();
}

TEST_F(GOptionControlsTest, HiddenItemsStayHiddenAndStoreNothing) {
  const GItemHelp items[] = {{13526, 1213}, {13528, kNoHelp}, {13530, kNoHelp},
                             {13525, 1214}, {13527, kNoHelp}, {0, 0}};
  GHiddenItemsControl control(new GSettingAdapterBase(&Document()), items);
  control.SetDialog(dialog_);
  control.Update(1);
  for (uint16_t id : {13526, 13528, 13530, 13525, 13527}) EXPECT_EQ(State(id), "hidden") << id;
  // The mark is set in the hidden button itself, so Store would have something to write if it
  // looked there. Setting 608 must keep its 0.
  CheckDlgButton(dialog_, 13526, BST_CHECKED);
  control.Store();
  EXPECT_EQ(Setting(608), 0);
}

// The switch depends on string 383, which the fixture's settings leave out. Absent, it makes a
// ticked box store 2; empty, it greys the box; with a name in it the box is enabled and a tick
// stores 1.
TEST_F(GOptionControlsTest, TheWatermarkSwitchNeedsAWatermarkName) {
  const GItemHelp items[] = {{9031, 503}, {0, 0}};
  GOptionalCheckBoxControl control(new GWatermarkSwitchAdapter(&Document()), items);
  control.SetDialog(dialog_);
  Document().BeginChange(dialog_);
  CheckDlgButton(dialog_, 9031, BST_CHECKED);
  control.Store();
  EXPECT_EQ(Setting(382), 2) << "no name (383 absent): no watermark";
  block_.info.jobSettings->AddChild(String(383, ""));
  control.Update(1);
  EXPECT_EQ(State(9031), "shown disabled");
  GStringAttribute named("Draft", 383);
  block_.info.jobSettings->ReplaceById(383, &named);
  control.Update(1);
  EXPECT_EQ(State(9031), "shown enabled");
  // The mark is set again after the two updates, so what Store reads does not depend on how they
  // showed the 2 stored before.
  CheckDlgButton(dialog_, 9031, BST_CHECKED);
  control.Store();
  EXPECT_EQ(Setting(382), 1) << "first page only";
  Document().EndChange();
}

// The adapter is made before 566 is configured and still returns 3 afterwards, so the value is
// looked up at the call and not kept from construction.
TEST_F(GOptionControlsTest, TheQualityChoiceReadsWhatTheDeviceOffers) {
  GSetting255Adapter adapter(&Document());
  EXPECT_EQ(adapter.GetConfiguration566(), 0) << "absent";
  driver_.Configure(Value(566, 3));
  EXPECT_EQ(adapter.GetConfiguration566(), 3);
  EXPECT_EQ(adapter.GetLockState(), kLockShown);
  EXPECT_EQ(adapter.GetId(), 255);
}

TEST_F(GOptionControlsTest, TheOutputModelIsNumberedByItsExactName) {
  struct Case {
    const char* model;
    int16_t code;
  };
  // The whole string has to match, with its case and spaces: AX205 gives 8, but ax205 and AX205
  // with a space behind it give 0, as does the empty name.
  const Case cases[] = {
      {"AX201", 1},      {"AX202", 2},      {"AX203", 3}, {"MBX-12", 4}, {"BULK OUTPUT MODULE", 5},
      {"PILEMAX 20", 6}, {"PILEMAX 30", 7}, {"AX205", 8}, {"AX206", 9},  {"AX207", 0},
      {"ax205", 0},      {"AX205 ", 0},     {"", 0}};
  GOutputModelAdapter adapter(&Document());
  for (const Case& c : cases) {
    GStringAttribute model(c.model, 316);
    block_.info.jobSettings->ReplaceById(316, &model);
    EXPECT_EQ(adapter.GetModelCode(), c.code) << "'" << c.model << "'";
  }
}

TEST_F(GOptionControlsTest, TheAccessoryOptionsButtonIsForAX205) {
  const GItemHelp items[] = {{3029, 306}, {0, 0}};
  // The button gets its own model adapter and the sub-dialog it runs, made from template 3500 over
  // the same document, so changes inside reach the settings read below.
  GAccessoryOptionsButton button(new GOutputModelAdapter(&Document()),
                                 new GSettingsDialog(3500, &Document(), 1, 65535), items);
  button.SetDialog(dialog_);
  struct Case {
    const char* model;
    int16_t option;
    std::string state;
  };
  // The model decides first and 278 second. AX205 shows the button and 278 at 0 greys it, while
  // AX206 hides it even with 278 at 1.
  for (const Case& c : {Case{"AX205", 1, "shown enabled"}, Case{"AX205", 0, "shown disabled"},
                        Case{"AX206", 1, "hidden"}, Case{"", 1, "hidden"}}) {
    GStringAttribute model(c.model, 316);
    block_.info.jobSettings->ReplaceById(316, &model);
    SetSetting(278, c.option);
    button.Update(0);
    EXPECT_EQ(State(3029), c.state) << c.model << " with 278 = " << c.option;
  }

  // A click runs the sub-dialog; Cancel puts back what changed inside it.
  GStringAttribute model("AX205", 316);
  block_.info.jobSettings->ReplaceById(316, &model);
  int end = IDCANCEL;
  // The driver holds `end` by reference, so changing that variable between the two clicks is
  // enough to switch from Cancel to OK.
  UiSetModalDriver([&](HWND sub) {
    // The sub-dialog opens its own change inside the one the page has already begun, and closes it
    // before the dialog ends.
    Document().BeginChange(sub);
    Document().GetSettings().SetValue(612, 4);
    Document().EndChange();
    SendMessageW(sub, WM_COMMAND, static_cast<WPARAM>(end), 0);
  });
  Document().BeginChange(dialog_);
  // Setting 612 was 4 while the sub-dialog was open, so the 0 found after Cancel was put back and
  // not merely left as it was.
  EXPECT_EQ(Click(button, 3029), 0) << "Cancel: no change";
  EXPECT_EQ(Setting(612), 0);
  end = IDOK;
  EXPECT_EQ(Click(button, 3029), 1) << "OK: the settings changed";
  EXPECT_EQ(Setting(612), 4);
  Document().EndChange();
  // Removed before the test returns, because the driver refers to the local `end`.
  UiSetModalDriver(nullptr);
}

TEST_F(GOptionControlsTest, TheLogoDrawsOnlyForAFullRedraw) {
  const GItemHelp items[] = {{6019, kNoHelp}, {0, 0}};
  GLogoControl logo(new GSettingAdapterBase(&Document()), items);
  logo.SetDialog(dialog_);
  // The button's parent receives WM_DRAWITEM, so the page procedure needs this pointer to pass the
  // painting further down on to the control.
  gDrawTarget = &logo;
  HWND item = GetDlgItem(dialog_, 6019);
  // Taken before any drawing as the reference for the focus case, where the pixels must remain
  // exactly the same.
  WinDibImage blank;
  ASSERT_TRUE(UiGetWindowPixels(item, &blank));

  // A focus change (ODA_FOCUS) draws nothing.
  HDC dc = GetDC(item);
  DRAWITEMSTRUCT focus{ODT_BUTTON, 6019, 0, 4, ODS_FOCUS, item, dc, {0, 0, 80, 44}, 0};
  EXPECT_EQ(logo.OnMessage(WM_DRAWITEM, 6019, reinterpret_cast<LPARAM>(&focus)), 0);
  ReleaseDC(item, dc);
  WinDibImage unchanged;
  ASSERT_TRUE(UiGetWindowPixels(item, &unchanged));
  EXPECT_TRUE(unchanged.pixels == blank.pixels);

  ASSERT_TRUE(UiPaint(item, nullptr));
  WinDibImage painted;
  ASSERT_TRUE(UiGetWindowPixels(item, &painted));
  EXPECT_TRUE(painted.pixels ==
              MaskedLogoOnFace(painted, kEffectsLogoBitmap, kLogoMaskBitmap).pixels);
  // The picture is 36 high and centred. For an item 80 wide and 44 high, `top` is 4, and the pixel
  // in row 5, column 10 has index 5 * 80 + 10 = 410. The mask drops the highest byte, which is not
  // part of the colour.
  const int top = (painted.height - 36) / 2;
  EXPECT_EQ(painted.pixels[static_cast<size_t>((top + 1) * painted.width + 10)] & 0xFFFFFF,
            0x00408000u)
      << "the green badge (0x00BBGGRR)";

  // The control never changes its items' state.
  ShowWindow(item, SW_HIDE);
  // An update would show the item again if this control set visibility as the check boxes do, so
  // the item is hidden first.
  logo.Update(1);
  EXPECT_EQ(State(6019), "hidden");
}

}  // namespace
