// The paper-size list and text of the paper page, and the custom-size
// button's lock: what the list offers and stores, the pointer and clicks on
// the text, and the page-wide lock.
#include <gtest/gtest.h>

#include "device/GAttributeIds.h"
#include "tests/uiext/UIExtPaperSupport.h"
#include "uiext/framework/GUiStateIds.h"
#include "uiext/paper/GCustomSizeAdapter.h"
#include "uiext/paper/GPaperSizeListControl.h"
#include "uiext/sheets/GPageSet.h"

namespace {

using namespace uiext_test;

constexpr int kPapers = 2015;
constexpr int kText = 2014;
constexpr int kCustomButton = 2016;
// Points of the fixture page, in pixels: on the text and on the list.
constexpr POINT kOnText{30, 52};
constexpr POINT kOnList{30, 20};

// Each test puts its settings in place, opens the page, works on the windows and reads the
// settings back. The list and the button get adapters of their own, so the document is what they
// share.
class GPaperSizeListControlTest : public PaperTestBase {
 protected:
  // Returns nothing because gtest allows a fatal assertion only in a function returning void.
  void Open() {
    OpenPage(950, [this](GPropertyPage* page) {
      const GItemHelp papers[] = {{kPapers, 202}, {kText, 215}, {0, 0}};
      page->AddControl(new GPaperSizeListControl(new GPaperSizeAdapter(&Document()),
                                                 new GCustomSizeAdapter(&Document()), papers));
      const GItemHelp button[] = {{kCustomButton, 206}, {0, 0}};
      page->AddControl(new GCustomSizeButton(new GCustomSizeAdapter(&Document()),
                                             BuildCustomSizeDialog(&Document()), button));
    });
    ASSERT_NE(window_, nullptr);
  }
  UiWindowInfo List() {
    UiWindowInfo info;
    UiGetWindowInfo(GetDlgItem(window_, kPapers), &info);
    return info;
  }
  void SetStatus(int32_t id, int16_t value) {
    // The old child is taken out and freed before the new one goes in, so an ID set to 1 and later
    // to 0 is held once. Deleting a null pointer does nothing, which covers an ID that was not set
    // before.
    delete Document().RemoveStatusChild(id);
    Document().AddStatusChild(Value(id, value));
  }
};

TEST_F(GPaperSizeListControlTest, TheListOffersTheFormsAndAChoiceStoresIt) {
  // Both are set before the page opens: the custom size must exist when the list is filled, and
  // booklet printing must be on for its switching off to show.
  StoreCustomSize("Card", 550, 850);
  SetSetting(AttributeId::kBookletMode, 1);
  Open();
  EXPECT_EQ(List().items, (std::vector<std::u16string>{u"Letter", u"A4", u"Card"}));
  EXPECT_EQ(List().selection, 0);
  EXPECT_EQ(ItemText(window_, kText), u"11.00 x 8.50 in");

  ASSERT_TRUE(UiSelect(GetDlgItem(window_, kPapers), 1));
  EXPECT_EQ(Setting(AttributeId::kPaperSize), kA4);
  EXPECT_EQ(Setting(AttributeId::kBookletMode), 0) << "another paper turns booklet printing off";
  EXPECT_EQ(ItemText(window_, kText), u"11.69 x 8.27 in");
}

TEST_F(GPaperSizeListControlTest, APaperTheListHasNotIsShownUnselectedAndStoresPaperOne) {
  SetSetting(AttributeId::kPaperSize, 77);
  Open();
  EXPECT_EQ(List().selection, -1);
  EXPECT_EQ(ItemText(window_, kText), u"") << "a paper without a medium has no text";
  // No entry is selected, so the command is sent by hand. The control finds no choice and falls
  // back to Letter instead of keeping 77.
  SendMessageW(window_, WM_COMMAND, MAKEWPARAM(kPapers, CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(GetDlgItem(window_, kPapers)));
  EXPECT_EQ(Setting(AttributeId::kPaperSize), kLetter);
}

TEST_F(GPaperSizeListControlTest, AClickOnTheTextSwitchesTheUnitUnlessTheSheetIsReadOnly) {
  Open();
  UiCursorInfo cursor;
  ASSERT_TRUE(UiMoveTo(window_, kOnList.x, kOnList.y));
  ASSERT_TRUE(UiGetCursorInfo(UiCurrentCursor(), &cursor));
  EXPECT_EQ(cursor.systemId, 32512) << "the list keeps the arrow";
  ASSERT_TRUE(UiMoveTo(window_, kOnText.x, kOnText.y));
  ASSERT_TRUE(UiGetCursorInfo(UiCurrentCursor(), &cursor));
  EXPECT_EQ(cursor.resourceId, 11270) << "the hand over the text";

  ASSERT_TRUE(UiClickAt(window_, kOnList.x, kOnList.y));
  EXPECT_EQ(Setting(kMeasure), 1) << "a click on the list is the list's";
  ASSERT_TRUE(UiClickAt(window_, kOnText.x, kOnText.y));
  // The unit goes from 1, inches, to 2, millimetres: 11.00 x 25.4 rounds to 279 and 8.50 x 25.4
  // rounds to 216.
  EXPECT_EQ(Setting(kMeasure), 2);
  EXPECT_EQ(ItemText(window_, kText), u"279 x 216 mm");

  // Changed while the page is open, so the permission has to be looked up at the click and not
  // once at opening.
  block_.info.permissions = 1;
  ASSERT_TRUE(UiClickAt(window_, kOnText.x, kOnText.y));
  EXPECT_EQ(Setting(kMeasure), 2) << "read-only: the unit stays";
  EXPECT_EQ(ItemText(window_, kText), u"279 x 216 mm");
}

TEST_F(GPaperSizeListControlTest, ThePageWideLockGreysTheCustomSizeButton) {
  Open();
  HWND button = GetDlgItem(window_, kCustomButton);
  EXPECT_TRUE(IsWindowEnabled(button));
  SetStatus(UiStateId::kReadOnlyLock, 1);
  page_->UpdateControls(0);
  EXPECT_FALSE(IsWindowEnabled(button));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window_, kPapers))) << "the list is not locked by it";
  SetStatus(UiStateId::kReadOnlyLock, 0);
  page_->UpdateControls(0);
  EXPECT_TRUE(IsWindowEnabled(button)) << "enabled again once allowed";

  // The read-only lock is back at 0 here, so the greying of both the list and the button comes
  // from this state alone.
  SetStatus(UiStateId::kEditingOtherPages, 1);
  page_->UpdateControls(0);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window_, kPapers)))
      << "greyed while the sheet edits the other pages";
  EXPECT_FALSE(IsWindowEnabled(button));
}

}  // namespace
