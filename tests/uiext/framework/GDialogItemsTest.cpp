// The combo box and list box wrappers over the test page's items: 16-bit
// item data, exact text searches, and the selection reads.
#include <gtest/gtest.h>

#include "tests/support/ScopedEnvironment.h"
#include "uiext/framework/GDialogItems.h"
#include "uiext/framework/GUIUtilities.h"

namespace {

// Drives the combo box and list box wrappers against real controls on dialog page 500. The fixture
// loads the resource module and creates the dialog for each test. CheckSharedOperations then puts
// both wrappers through one sequence, and the remaining tests cover what belongs to one kind only.
constexpr uint16_t kPage = 500;
constexpr uint16_t kCombo = 503;
constexpr uint16_t kList = 504;

class GDialogItemsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(LoadResourceModule(u"uiexttest.res"), 1);
    dialog_ = CreateDialogParamW(GetResourceModule(), MAKEINTRESOURCEW(kPage), nullptr, nullptr, 0);
    ASSERT_NE(dialog_, nullptr);
  }
  void TearDown() override {
    // The window goes before the module whose template and resources it was created from.
    DestroyWindow(dialog_);
    FreeResourceModule();
  }

  // A member, so the variable is set before SetUp loads the module by its bare name.
  ScopedEnvironmentVariable drivers_{"ZR_DRIVER_DIR", ZR_UIEXT_TEST_RESOURCE_DIR};
  HWND dialog_ = nullptr;
};

// Both wrappers answer the shared operations alike.
template <typename Item>
void CheckSharedOperations(Item item) {
  RWWString text;
  // -1 is the answer for "nothing selected", which is why the negative entry below uses -2.
  EXPECT_EQ(item.GetSelectedData(), -1) << "empty";
  EXPECT_EQ(item.GetSelectedText(text), 0);
  EXPECT_EQ(item.AddStringWithData(u"Letter", 1), 0);
  // The result is the entry's index. "A4" landing at 1 behind "Letter" shows that entries keep the
  // order of adding and are not sorted.
  EXPECT_EQ(item.AddStringWithData(u"A4", -2), 1) << "a negative 16-bit value";
  EXPECT_EQ(item.AddStringWithData(u"A4", 3), 2);
  EXPECT_EQ(item.GetCount(), 3);

  EXPECT_EQ(item.SelectByData(-2), 1);
  EXPECT_EQ(item.GetCurSel(), 1);
  EXPECT_EQ(item.GetSelectedData(), -2);
  EXPECT_EQ(item.SelectByData(7), 0) << "no such data";
  EXPECT_EQ(item.GetCurSel(), 1) << "the selection stays";

  EXPECT_EQ(item.SelectByText(u"a4"), 0) << "letter case counts";
  EXPECT_EQ(item.GetCurSel(), 1);
  EXPECT_EQ(item.SelectByText(u"Letter"), 1);
  EXPECT_EQ(item.GetSelectedData(), 1);
  ASSERT_EQ(item.GetSelectedText(text), 1);
  EXPECT_EQ(text.str(), u"Letter");
  // Both "A4" entries match, with data -2 and 3; the search stops at index 1.
  EXPECT_EQ(item.SelectByText(u"A4"), 1);
  EXPECT_EQ(item.GetSelectedData(), -2) << "the first of two equal texts";

  // 0x7fff is the largest value signed 16-bit data can hold.
  EXPECT_EQ(item.SetItemData(2, 0x7fff), 1);
  EXPECT_EQ(item.GetItemData(2), 0x7fff);
  EXPECT_EQ(item.GetItemData(3), -1) << "past the end";
  item.Clear();
  EXPECT_EQ(item.GetCount(), 0);
  EXPECT_EQ(item.GetSelectedData(), -1);
}

TEST_F(GDialogItemsTest, ComboAndListBoxesShareTheirSearches) {
  CheckSharedOperations(GComboBoxItem(dialog_, kCombo));
  CheckSharedOperations(GListBoxItem(dialog_, kList));
}

TEST_F(GDialogItemsTest, AComboBoxKnowsItsDataAndItsEditText) {
  GComboBoxItem combo;
  // Bind does for a default-built wrapper what the two-argument constructor does.
  combo.Bind(dialog_, kCombo);
  combo.AddStringWithData(u"Letter", 1);
  combo.AddStringWithData(u"Legal", 5);
  EXPECT_EQ(combo.ContainsData(5), 1);
  EXPECT_EQ(combo.ContainsData(2), 0);
  // The result is a count, not an index: two entries less one leaves 1.
  EXPECT_EQ(combo.DeleteString(0), 1) << "the entries left";
  EXPECT_EQ(combo.ContainsData(1), 0);

  combo.SetText(u"Custom");
  RWWString text;
  ASSERT_EQ(combo.GetText(text), 1);
  EXPECT_EQ(text.str(), u"Custom");
}

TEST_F(GDialogItemsTest, AListBoxDeletesTheFirstEntryWithAText) {
  GListBoxItem list(dialog_, kList);
  list.AddStringWithData(u"Draft", 1);
  list.AddStringWithData(u"Final", 2);
  list.AddStringWithData(u"Draft", 3);
  // The search respects letter case, so "draft" deletes nothing and returns 0.
  EXPECT_EQ(list.DeleteByText(u"draft"), 0);
  EXPECT_EQ(list.DeleteByText(u"Draft"), 1);
  ASSERT_EQ(list.GetCount(), 2);
  // Entries behind the deleted one move up: Final goes from 1 to 0 and the second Draft from 2 to
  // 1.
  EXPECT_EQ(list.GetItemData(0), 2);
  EXPECT_EQ(list.GetItemData(1), 3) << "the second Draft stays";
}

}  // namespace
