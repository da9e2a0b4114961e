// Choice lists from the device configuration: the adapter's walk over the
// list, the drop-down list that shows it (on the fixture's page 930), the
// setting inside a composite, and the colour-matching adapter over one byte
// of the attribute 295.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "device/GAttributeIds.h"
#include "device/GChromaWiseAttribute.h"
#include "foundation/MPersistentComposite.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/uiext/UIExtTestSupport.h"
#include "uiext/controls/GEnumChoice.h"
#include "uiext/framework/GUIUtilities.h"
#include "uiext/quality/GChromaWiseSettingAdapter.h"

namespace {

using namespace uiext_test;

// Builds choice lists in a fake driver's configuration and checks how adapters and the list
// control use them. An adapter walks the choices and reads or writes one setting; the control
// fills the list from that walk, selects the current value and stores the value of the selected
// entry. The setting may lie at the top level, inside a composite, or be one byte of a larger
// attribute, and the same control serves all three. Driver, block, document and control depend on
// one another in this order, so they are released in reverse.
constexpr uint16_t kListItem = 13525;
constexpr int32_t kChoiceList = 606;

// A choice list: {value, string ID} pairs in order.
MAssociationList* ChoiceList(int32_t id, std::vector<std::pair<int16_t, int16_t>> entries) {
  // The two values of a pair carry the ID 0, because they are found by their place in the pair.
  // The list is returned as a plain pointer for the caller to hand on, here to the driver's
  // Configure.
  auto* list = new MAssociationList(id);
  for (const auto& [value, stringId] : entries)
    list->Insert(new MPersistentAssociation(Value(0, value), Value(0, stringId)));
  return list;
}

class GEnumChoiceTest : public ::testing::Test {
 protected:
  GEnumChoiceTest() {
    EXPECT_EQ(LoadResourceModule(u"uiexttest.res"), 1);
    UiResetRecords();
    dialog_ = CreateDialogParamW(GetResourceModule(), MAKEINTRESOURCEW(930), nullptr, nullptr, 0);
    EXPECT_NE(dialog_, nullptr);
  }
  ~GEnumChoiceTest() override {
    // Both are released here and not left to the member destructors, which run after this body and
    // so after the resource module is gone.
    DestroyWindow(dialog_);
    document_.reset();
    FreeResourceModule();
  }
  GSettingsDocument& Document() {
    // Created on first use, so a test can call Configure before the document exists.
    if (document_ == nullptr) document_ = std::make_unique<GSettingsDocument>(block_.info);
    return *document_;
  }
  // Looks at the top level of the job settings, so it shows whether a write meant for the
  // composite went to the wrong 605.
  int Setting(int32_t id) { return ValueIn(block_.info.jobSettings, id); }
  UiWindowInfo List() {
    UiWindowInfo info;
    EXPECT_TRUE(UiGetWindowInfo(GetDlgItem(dialog_, kListItem), &info));
    return info;
  }

  ScopedEnvironmentVariable drivers_{"ZR_DRIVER_DIR", ZR_UIEXT_TEST_RESOURCE_DIR};
  FakeDriver driver_;
  // 605 at the top and, with another value, inside the composite 500.
  Block block_{Composite(360, {Value(605, 2), Composite(500, {Value(605, 4)}),
                               new GChromaWiseAttribute(295, 15, 40, 21, 50, 31, 62)}),
               &driver_};
  // Declared after the block and the driver, so it would also be destroyed before them.
  std::unique_ptr<GSettingsDocument> document_;
  HWND dialog_ = nullptr;
};

const GItemHelp kListItems[] = {{kListItem, 1214}, {0, 0}};

TEST_F(GEnumChoiceTest, TheListEndsAtTheFirstChoiceWithoutAText) {
  // 952 is missing: the fourth choice is not listed either.
  driver_.Configure(ChoiceList(kChoiceList, {{1, 950}, {2, 951}, {3, 952}, {4, 953}}));
  GEnumChoiceListControl control(
      new GEnumChoiceAdapter(&Document(), AttributeId::kJobOptions, 605, kChoiceList), kListItems);
  // The control needs its window before Update, because the window holds the list to be filled.
  control.SetDialog(dialog_);
  control.Update(1);
  // Unlike the value list, which skips an entry without a text, this walk stops there. An entry
  // placed after a missing string is therefore out of the user's reach.
  EXPECT_EQ(List().items, (std::vector<std::u16string>{u"Perceptual", u"Saturation"}));
  EXPECT_EQ(List().selection, 1) << "605 = 2 is selected";
  GComboBoxItem list(dialog_, kListItem);
  EXPECT_EQ(list.GetItemData(0), 1);
}

TEST_F(GEnumChoiceTest, ASelectionChangeStoresTheChoicesValue) {
  driver_.Configure(ChoiceList(kChoiceList, {{1, 950}, {7, 951}}));
  GEnumChoiceListControl control(
      new GEnumChoiceAdapter(&Document(), AttributeId::kJobOptions, 605, kChoiceList), kListItems);
  control.SetDialog(dialog_);
  control.Update(1);
  EXPECT_EQ(List().selection, -1) << "2 is not a choice";
  GComboBoxItem list(dialog_, kListItem);
  Document().BeginChange(dialog_);
  list.SetCurSel(1);
  // The selection has already moved to the entry for 7, so this message would store 7 if the
  // control did not look at the kind of notification.
  EXPECT_EQ(control.OnMessage(WM_COMMAND, MAKEWPARAM(kListItem, CBN_KILLFOCUS), 0), 0);
  EXPECT_EQ(Setting(605), 2) << "another notification stores nothing";
  EXPECT_EQ(control.OnMessage(WM_COMMAND, MAKEWPARAM(kListItem, CBN_SELCHANGE), 0), 1);
  EXPECT_EQ(Setting(605), 7);
  // Here a list without a selection keeps the stored value, whereas the generic value list would
  // write 0.
  list.SetCurSel(-1);
  control.Store();
  EXPECT_EQ(Setting(605), 7) << "nothing selected: nothing outside the choices is written";
  Document().EndChange();
}

TEST_F(GEnumChoiceTest, WithoutAUsableChoiceListTheListIsEmpty) {
  struct Case {
    const char* edge;
    std::function<void(FakeDriver&)> configure;
  };
  const Case cases[] = {
      {"no choice list", [](FakeDriver&) {}},
      {"a value under the list's ID", [](FakeDriver& d) { d.Configure(Value(kChoiceList, 1)); }},
      {"an entry that is not a pair of values",
       [](FakeDriver& d) {
         auto* list = new MAssociationList(kChoiceList);
         // The second half is a text and not a value, so the pair yields no string ID and the walk
         // ends at its first entry.
         list->Insert(new MPersistentAssociation(Value(0, 1), String(0, "950")));
         d.Configure(list);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    // Each case has its own driver, block and document, and only the dialog window is shared. As
    // locals they are destroyed in reverse order, the control first and the driver last.
    FakeDriver driver;
    c.configure(driver);
    Block block(Composite(360, {Value(605, 1)}), &driver);
    GSettingsDocument document(block.info);
    GEnumChoiceListControl control(
        new GEnumChoiceAdapter(&document, AttributeId::kJobOptions, 605, kChoiceList), kListItems);
    control.SetDialog(dialog_);
    control.Update(1);
    EXPECT_TRUE(List().items.empty());
    RWWString text;
    int16_t value = 0;
    // Update has already walked the list to its end, so the walk is set back before asking;
    // otherwise false would say nothing about the first entry.
    control.GetAdapter()->RestartChoices();
    EXPECT_FALSE(control.GetAdapter()->NextChoice(text, value));
  }
}

TEST_F(GEnumChoiceTest, TheSettingIsTakenFromItsComposite) {
  struct Case {
    const char* edge;
    int32_t composite;
    int16_t shown;
  };
  for (const Case& c :
       {Case{"the top level", AttributeId::kJobOptions, 2}, Case{"composite 500", 500, 4},
        Case{"a missing composite: the top", 501, 2}}) {
    SCOPED_TRACE(c.edge);
    GEnumChoiceAdapter adapter(&Document(), c.composite, 605, kChoiceList);
    // Starts at a value that no case expects, so a read that wrote nothing would be noticed.
    int16_t value = -1;
    adapter.GetValue(value);
    EXPECT_EQ(value, c.shown);
  }
  // Writing inside the composite leaves the top-level value alone.
  GEnumChoiceAdapter inside(&Document(), 500, 605, kChoiceList);
  Document().BeginChange(dialog_);
  // SetValue reports that the setting exists and was written; IsChanged then compares it with its
  // state before the change.
  EXPECT_EQ(inside.SetValue(9), 1);
  EXPECT_EQ(inside.IsChanged(), 1);
  Document().EndChange();
  // 605 is looked up inside the composite, because the same ID also exists at the top level with
  // the value 2.
  GObjectBase* composite = block_.info.jobSettings->FindById(500);
  EXPECT_EQ(ValueIn(composite, 605), 9);
  EXPECT_EQ(Setting(605), 2);
  GEnumChoiceAdapter missing(&Document(), AttributeId::kJobOptions, 777, kChoiceList);
  int16_t value = -1;
  missing.GetValue(value);
  EXPECT_EQ(value, 0) << "absent";
  EXPECT_EQ(missing.SetValue(1), 0) << "nothing is created";
}

TEST_F(GEnumChoiceTest, TheColourMatchingAdapterEditsOneByteOfItsAttribute) {
  // Kinds 0, 1, 2 in columns 0 and 1: 15/40, 21/50, 31/62.
  struct Case {
    int32_t kind, column;
    int16_t value;
  };
  // The last two rows step outside the table, to kind 3 and to column 2. Reading there gives 0 and
  // leaves no old value behind.
  for (const Case& c : {Case{0, 0, 15},
                        {0, 1, 40},
                        {1, 0, 21},
                        {1, 1, 50},
                        {2, 0, 31},
                        {2, 1, 62},
                        {3, 0, 0},
                        {0, 2, 0}}) {
    GChromaWiseSettingAdapter adapter(&Document(), AttributeId::kJobOptions, 295, 534, c.kind,
                                      c.column);
    int16_t value = -1;
    adapter.GetValue(value);
    EXPECT_EQ(value, c.value) << "kind " << c.kind << ", column " << c.column;
  }

  GChromaWiseSettingAdapter images(&Document(), AttributeId::kJobOptions, 295, 534, 2, 1);
  auto* attribute = static_cast<GChromaWiseAttribute*>(block_.info.jobSettings->FindById(295));
  uint8_t byte = 0;
  Document().BeginChange(dialog_);
  EXPECT_EQ(images.SetValue(62), 1);
  // The write before returned 1 although 62 was already stored, so success and change are two
  // separate answers.
  EXPECT_EQ(images.IsChanged(), 0) << "an equal byte is no change";
  // 0x1C8 is 456; one byte keeps 0xC8, which is 200. Read back as a signed byte it would be -56,
  // which the check for 200 rules out.
  EXPECT_EQ(images.SetValue(0x1C8), 1);
  ASSERT_TRUE(attribute->GetSetting(2, 1, &byte));
  EXPECT_EQ(byte, 0xC8) << "the low byte";
  int16_t value = 0;
  images.GetValue(value);
  EXPECT_EQ(value, 200) << "zero-extended";
  EXPECT_EQ(images.IsChanged(), 1);
  ASSERT_TRUE(attribute->GetSetting(1, 1, &byte));
  EXPECT_EQ(byte, 50) << "the other bytes stay";
  Document().RevertChanges();
  // The attribute is looked up again after the revert, so the check does not rely on the earlier
  // object having survived it.
  attribute = static_cast<GChromaWiseAttribute*>(block_.info.jobSettings->FindById(295));
  ASSERT_TRUE(attribute->GetSetting(2, 1, &byte));
  EXPECT_EQ(byte, 62) << "the change can be undone";
  Document().EndChange();

  GChromaWiseSettingAdapter missing(&Document(), AttributeId::kJobOptions, 296, 534, 0, 0);
  EXPECT_EQ(missing.SetValue(3), 0);
  // value still holds 200 from the read above, so the 0 shows that a missing attribute clears the
  // result.
  missing.GetValue(value);
  EXPECT_EQ(value, 0);
}

TEST_F(GEnumChoiceTest, AColourMatchingListSelectsTheAttributesByte) {
  // The choices belong to the list 534, while the value to match comes from the attribute: column
  // 1 of kind 0 is 40, the second choice, hence position 1.
  driver_.Configure(ChoiceList(534, {{21, 950}, {40, 951}}));
  GEnumChoiceListControl control(
      new GChromaWiseSettingAdapter(&Document(), AttributeId::kJobOptions, 295, 534, 0, 1),
      kListItems);
  control.SetDialog(dialog_);
  control.Update(1);
  EXPECT_EQ(List().selection, 1) << "kind 0, column 1 holds 40";
  GComboBoxItem list(dialog_, kListItem);
  Document().BeginChange(dialog_);
  // Position 0 carries the value 21, which the message below has to put into the byte that held
  // 40.
  list.SetCurSel(0);
  control.OnMessage(WM_COMMAND, MAKEWPARAM(kListItem, CBN_SELCHANGE), 0);
  Document().EndChange();
  uint8_t byte = 0;
  ASSERT_TRUE(static_cast<GChromaWiseAttribute*>(block_.info.jobSettings->FindById(295))
                  ->GetSetting(0, 1, &byte));
  EXPECT_EQ(byte, 21);
}

}  // namespace
