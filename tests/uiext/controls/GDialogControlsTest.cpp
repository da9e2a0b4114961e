// The control base (lock states over all items, the read-only sheet, the
// remembered states) and the generic check boxes and value list, attached
// to the fixture's page 500 without a page object.
#include <gtest/gtest.h>

#include "tests/uiext/UIExtPageSupport.h"
#include "uiext/controls/GGenericControls.h"
#include "uiext/framework/GDialogControlBase.h"

namespace {

using namespace uiext_test;

// Attaches single controls to a bare dialog window and calls them directly, without a page to pass
// on messages or updates. A control gets its adapter when it is built and its window through
// SetDialog; after that Update shows the setting, while Store or a command message writes it back.
// Update(0) may leave alone what has not changed, and Update(1) forces a fresh display. Since no
// page opens a change around a command, several tests bracket their writes with BeginChange and
// EndChange.
class GDialogControlsTest : public PageTestBase {
 protected:
  void SetUp() override {
    dialog_ = CreateDialogParamW(GetResourceModule(), MAKEINTRESOURCEW(kPageTemplate), nullptr,
                                 nullptr, 0);
    ASSERT_NE(dialog_, nullptr);
  }
  void TearDown() override { DestroyWindow(dialog_); }

  UiWindowInfo Item(uint16_t id) {
    UiWindowInfo info;
    // A missing item is reported with its ID, and the caller gets a default record to go on with.
    EXPECT_TRUE(UiGetWindowInfo(GetDlgItem(dialog_, id), &info)) << id;
    return info;
  }
  // "shown enabled" etc. for each item of the group, joined.
  std::string GroupState() {
    std::string state;
    for (uint16_t id : kGroupItems) {
      const UiWindowInfo info = Item(id);
      state += std::string(info.visible ? "shown" : "hidden") +
               (info.enabled ? " enabled;" : " disabled;");
    }
    return state;
  }

  HWND dialog_ = nullptr;
};

// The sample group of three items, closed by the {0, 0} entry that ends an item table.
const GItemHelp kGroup[] = {{511, 301}, {512, 302}, {513, 303}, {0, 0}};

TEST_F(GDialogControlsTest, TheLockStateReachesEveryItem) {
  int16_t lock = kLockShown;
  // The adapter keeps a pointer to the local variable, so assigning to lock is enough to change
  // what the next Update sees.
  GCheckBoxControl control(new LockAdapter(&Document(), 11, &lock), kGroup);
  control.SetDialog(dialog_);
  const struct {
    int16_t lock;
    const char* state;
  } cases[] = {
      {kLockHidden, "hidden enabled;hidden enabled;hidden enabled;"},
      {kLockShown, "shown enabled;shown enabled;shown enabled;"},
      {kLockGreyed, "shown disabled;shown disabled;shown disabled;"},
      {7, "shown disabled;shown disabled;shown disabled;"},  // unknown: unchanged
      {kLockShown, "shown enabled;shown enabled;shown enabled;"},
  };
  for (const auto& c : cases) {
    lock = c.lock;
    control.Update(1);
    EXPECT_EQ(GroupState(), c.state) << "lock state " << c.lock;
  }
}

TEST_F(GDialogControlsTest, ARepeatedStateLeavesTheItemsAlone) {
  int16_t lock = kLockShown;
  GCheckBoxControl control(new LockAdapter(&Document(), 11, &lock), kGroup);
  control.SetDialog(dialog_);
  control.Update(0);
  // Disabled behind the control's back as a probe. If the control applied its state again, this
  // item would become enabled.
  EnableWindow(GetDlgItem(dialog_, 512), FALSE);
  control.Update(0);
  EXPECT_FALSE(Item(512).enabled) << "state 0 again: the items are not touched";
  control.SetDialog(dialog_);
  control.Update(0);
  EXPECT_TRUE(Item(512).enabled) << "attaching again forgets the state";
}

TEST_F(GDialogControlsTest, NothingIsEnabledOnAReadOnlySheet) {
  block_.info.permissions = kUIPermissionReadOnly;
  GCheckBoxControl control(new LockAdapter(&Document(), 11), kGroup);
  control.SetDialog(dialog_);
  control.Update(1);
  EXPECT_EQ(GroupState(), "shown disabled;shown disabled;shown disabled;");
  // Even direct requests to enable all items or a single one are refused, so a caller needs no
  // check of its own for the read-only sheet.
  control.EnableAll(1);
  control.EnableItem(0, 1);
  EXPECT_FALSE(Item(511).enabled);
}

TEST_F(GDialogControlsTest, TheControlOwnsItsItemsAndHandsOverItsHelpTable) {
  GCheckBoxControl control(new LockAdapter(&Document(), 11), kGroup);
  control.SetDialog(dialog_);
  EXPECT_EQ(control.OwnsItem(512), 1);
  EXPECT_EQ(control.OwnsItem(501), 0);
  EXPECT_EQ(control.OwnsWindow(GetDlgItem(dialog_, 513)), 1);
  EXPECT_EQ(control.OwnsWindow(GetDlgItem(dialog_, 501)), 0);
  EXPECT_EQ(control.OwnsWindow(nullptr), 0);
  // The table is a separate copy, so the caller's array need not live as long as the control.
  const GItemHelp* table = control.GetHelpTable();
  EXPECT_NE(table, kGroup) << "a copy";
  EXPECT_EQ(table[2].helpId, 303u);
  EXPECT_EQ(table[3].itemId, 0u) << "with its terminator";
  EXPECT_EQ(control.GetItemId(1), 512);
}

TEST_F(GDialogControlsTest, CheckBoxesShowOneAsTickedAndStoreTheirButtonState) {
  const GItemHelp item[] = {{kCheckItem, 0}, {0, 0}};
  struct Case {
    const char* edge;
    int16_t setting;
    bool ticked;
  };
  // Only the value 1 ticks the box. The 2 is no third state here, although the optional check box
  // further down stores it for an option that is not available.
  for (const Case& c :
       {Case{"1 ticks", 1, true}, Case{"2 does not", 2, false}, Case{"0 does not", 0, false}}) {
    SetSetting(11, c.setting);
    GCheckBoxControl control(new GNamedSettingAdapter(&Document(), 11), item);
    control.SetDialog(dialog_);
    control.Update(1);
    EXPECT_EQ(Item(kCheckItem).check != 0, c.ticked) << c.edge;
  }
  struct Store {
    const char* edge;
    WPARAM state;
    int stored;
  };
  const Store stores[] = {{"ticked", BST_CHECKED, 1},
                          {"indeterminate", BST_INDETERMINATE, 0},
                          {"clear", BST_UNCHECKED, 0}};
  for (const Store& s : stores) {
    // CheckDlgButton sets the state without sending a notification, so the click message is
    // delivered by hand below. The first row stores 1, which makes the 0 of the second row a real
    // change.
    CheckDlgButton(dialog_, kCheckItem, static_cast<UINT>(s.state));
    GCheckBoxControl plain(new GNamedSettingAdapter(&Document(), 12), item);
    plain.SetDialog(dialog_);
    EXPECT_EQ(plain.OnMessage(WM_COMMAND, MAKEWPARAM(kCheckItem, BN_CLICKED), 0), 1);
    EXPECT_EQ(SettingValue(12), s.stored) << s.edge;
  }
}

// The option is available while setting 13 is not 0.
class OptionAdapter : public GOptionalSettingAdapter {
 public:
  using GOptionalSettingAdapter::GOptionalSettingAdapter;
  // Availability hangs on an ordinary setting, so the test can switch the option off with
  // SetSetting while the control stays attached.
  int32_t IsOptionAvailable() override { return GetSettingValue(13) != 0 ? 1 : 0; }
};

TEST_F(GDialogControlsTest, AnOptionalCheckBoxFollowsTheOptionNotTheLockState) {
  const GItemHelp item[] = {{kCheckItem, 0}, {0, 0}};
  GOptionalCheckBoxControl control(new OptionAdapter(&Document(), 12), item);
  control.SetDialog(dialog_);

  Document().BeginChange(dialog_);
  // The plain check box stores 0 for this same state; the optional one tests only whether the box
  // is clear.
  CheckDlgButton(dialog_, kCheckItem, BST_INDETERMINATE);
  control.Store();
  EXPECT_EQ(SettingValue(12), 1) << "available: any state but clear stores 1";
  CheckDlgButton(dialog_, kCheckItem, BST_UNCHECKED);
  control.Store();
  EXPECT_EQ(SettingValue(12), 0);
  Document().EndChange();

  Document().BeginChange(dialog_);
  // The box was left clear by the step before, so seeing it ticked after an unforced update shows
  // that this control does not wait for a change.
  SetSetting(12, 1);
  control.Update(0);
  EXPECT_EQ(Item(kCheckItem).check, 1) << "available: shown as stored, even unchanged";
  SetSetting(13, 0);
  control.Update(0);
  // Setting 12 still holds 1; the missing option alone clears and disables the box.
  EXPECT_EQ(Item(kCheckItem).check, 0);
  EXPECT_FALSE(Item(kCheckItem).enabled);
  // Ticked on purpose: the 2 that is stored then cannot come from the state of the box.
  CheckDlgButton(dialog_, kCheckItem, BST_CHECKED);
  control.Store();
  EXPECT_EQ(SettingValue(12), 2) << "not available: 2";
  Document().EndChange();
}

// Values 1 to 4 and 0; 3 names a missing string, 4 none.
class SizeListAdapter : public GValueListAdapter {
 public:
  using GValueListAdapter::GValueListAdapter;
  void GetValueList(std::vector<int16_t>& values) override { values = {1, 2, 3, 4, 0}; }
  // Two ways to have no text: 3 gives an ID that has no string, 4 gives the ID 0. Both are left
  // out of the list, but the walk goes on and still reaches the value 0.
  int16_t GetStringId(int16_t value) override {
    switch (value) {
      case 1:
        return 100;
      case 2:
        return 101;
      case 3:
        return 103;
      case 0:
        return 102;
      default:
        return 0;
    }
  }
};

TEST_F(GDialogControlsTest, AValueListShowsTheValuesWithTextsAndStoresTheSelection) {
  const GItemHelp items[] = {{kLabelItem, 311}, {kComboItem, 311}, {0, 0}};
  GValueComboControl control(new SizeListAdapter(&Document(), 13), items);
  control.SetDialog(dialog_);
  control.Update(1);
  GComboBoxItem list(dialog_, kComboItem);
  EXPECT_EQ(Item(kComboItem).items, (std::vector<std::u16string>{u"Letter", u"A4", u"Legal"}));
  // Values and positions differ once entries are skipped: position 2 holds the value 0, so the
  // stored value has to come from the item's data.
  EXPECT_EQ(list.GetItemData(2), 0);
  EXPECT_EQ(list.GetSelectedData(), 2) << "the setting's value is selected";

  Document().BeginChange(dialog_);
  // SetCurSel sends no notification, so each store below is started by an explicit message or by
  // Store.
  list.SetCurSel(2);
  EXPECT_EQ(control.OnMessage(WM_COMMAND, MAKEWPARAM(kComboItem, 7), 0), 0)
      << "another notification of the list stores nothing";
  EXPECT_EQ(SettingValue(13), 2);
  EXPECT_EQ(control.OnMessage(WM_COMMAND, MAKEWPARAM(kComboItem, CBN_SELCHANGE), 0), 1);
  EXPECT_EQ(SettingValue(13), 0);
  list.SetCurSel(-1);
  list.SetCurSel(0);
  EXPECT_EQ(control.OnMessage(WM_COMMAND, MAKEWPARAM(kLabelItem, 0), 0), 1)
      << "another item stores as the base does";
  EXPECT_EQ(SettingValue(13), 1);
  // The stored 0 cannot be told apart from a chosen "Legal", whose value is also 0.
  list.SetCurSel(-1);
  control.Store();
  EXPECT_EQ(SettingValue(13), 0) << "no selection stores 0";
  Document().EndChange();

  // A new change is begun, so the 0 stored in the previous one no longer counts as changed and
  // Update(0) has nothing to show.
  Document().BeginChange(dialog_);
  list.SetCurSel(0);
  control.Update(0);
  EXPECT_EQ(list.GetCurSel(), 0) << "unchanged: not shown again";
  control.Update(1);
  EXPECT_EQ(list.GetSelectedData(), 0) << "forced: shown again";
  Document().EndChange();
}

TEST_F(GDialogControlsTest, ValuesMapToTextsThroughTheDriversMappings) {
  FakeDriver driver;
  // The device value 7 stands in both lists, so the different results 11200 and 11300 show that
  // each function searches its own list. A value that is not found gives -1.
  auto* mappings = new GResourceMappingList(1);
  mappings->AddMapping(new GResourceMapping(11200, 1, 7));
  mappings->AddMapping(new GResourceMapping(11201, 2, -3));
  driver.SetResourceMappings(mappings);
  auto* trays = new GResourceMappingList(2);
  trays->AddMapping(new GResourceMapping(11300, 4, 7));
  driver.SetTrayMappings(trays);
  block_.info.driverContext = &driver;
  block_.info.printer = driver.GetPrinter();
  EXPECT_EQ(MapResource(&Document(), 7), 11200);
  EXPECT_EQ(MapResource(&Document(), -3), 11201);
  EXPECT_EQ(MapResource(&Document(), 1), -1) << "a public code is not a device value";
  EXPECT_EQ(MapTray(&Document(), 7), 11300);
  EXPECT_EQ(MapTray(&Document(), -3), -1);
  // The driver is a local and ends with this body, before the fixture's members do. The document
  // works on a block that points to it, so it is released first.
  document_.reset();
}

}  // namespace
