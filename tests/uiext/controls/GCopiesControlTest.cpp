// The number of copies on the basics page: the range the printer model
// publishes (or none), what typing and the up-down store, and the label.
#include <gtest/gtest.h>

#include "tests/uiext/UIExtPaperSupport.h"
#include "uiext/controls/GCopiesControl.h"

namespace {

using namespace uiext_test;

// Types into the copies field or steps its up-down, then compares the stored setting, the text
// shown, the label and the messages. The range comes from the driver's configuration, which has to
// be in place before the page opens. One page serves several steps in a row, so the value left by
// one step is where the next one starts.
constexpr int kEdit = 1021;
constexpr int kSpin = 1022;
constexpr int kSingular = 1024;
constexpr int kPlural = 1023;

class GCopiesControlTest : public PaperTestBase {
 protected:
  void Open() {
    OpenPage(960, [this](GPropertyPage* page) {
      const GItemHelp items[] = {
          {kEdit, 101}, {kSpin, 101}, {kSingular, 101}, {kPlural, 101}, {0, 0}};
      page->AddControl(new GCopiesControl(new GCopiesAdapter(&Document()), items));
    });
    ASSERT_NE(window_, nullptr);
  }
  void TypeAndLeave(const std::u16string& text) {
    ASSERT_TRUE(UiType(GetDlgItem(window_, kEdit), text));
    // Typing alone only changes the text. Taking the focus away is what makes the control read,
    // limit and store it.
    SetFocus(nullptr);
  }
  UiWindowInfo Spin() {
    UiWindowInfo info;
    UiGetWindowInfo(GetDlgItem(window_, kSpin), &info);
    return info;
  }
};

TEST_F(GCopiesControlTest, ATypedNumberIsStoredWithinTheRangeWhenTheFocusLeaves) {
  // The first three arguments are minimum, maximum and step; the other test passes 1, 5, 2 for a
  // range that steps by two.
  driver_.Configure(new GRangeAttribute(1, 999, 1, 1, AttributeId::kCopiesRange));
  // A text not stored as typed is named in a message saying how many
  // copies are set.
  struct Case {
    const char* edge;
    std::u16string typed;
    int stored;
    std::u16string shown;
    std::u16string message;  // none when empty
  };
  // The rows depend on their order: "many" and "-2" store nothing, so the 999 they expect was left
  // by the overflowing row before them. 4294967297 is 2^32 + 1 and would turn into 1 if cut to 32
  // bits.
  const Case cases[] = {
      {"in the range", u"3", 3, u"3", u""},
      {"above the maximum", u"1000", 999, u"999", u"Copies 1 to 999: 999 for 1000"},
      {"below the minimum: one copy, singular", u"0", 1, u"1", u"Copies 1 to 999: one copy for 0"},
      {"past 32 bits, not wrapped to 1", u"4294967297", 999, u"999",
       u"Copies 1 to 999: 999 for 4294967297"},
      {"past 64 bits", u"99999999999999999999999", 999, u"999",
       u"Copies 1 to 999: 999 for 99999999999999999999999"},
      {"no number: nothing stored", u"many", 999, u"999", u"Copies many unread, stay 999"},
      {"a sign is no number", u"-2", 999, u"999", u"Copies -2 unread, stay 999"},
      {"blanks around: the number shown stays as typed", u" 12 ", 12, u" 12 ", u""},
  };
  Open();
  EXPECT_EQ(Spin().low, 1);
  EXPECT_EQ(Spin().high, 999);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    // The message record keeps growing over the rows, so only the boxes from this index on belong
    // to the current one.
    const size_t boxesBefore = UiMessageBoxes().size();
    TypeAndLeave(c.typed);
    EXPECT_EQ(Setting(AttributeId::kCopies), c.stored);
    EXPECT_EQ(ItemText(window_, kEdit), c.shown);
    const std::vector<UiMessageBox> boxes = UiMessageBoxes();
    std::vector<std::u16string> told;
    for (size_t at = boxesBefore; at < boxes.size(); ++at) {
      told.push_back(boxes[at].text);
      EXPECT_EQ(boxes[at].caption, u"Copies");
    }
    EXPECT_EQ(told, c.message.empty() ? std::vector<std::u16string>{}
                                      : std::vector<std::u16string>{c.message});
  }
}

TEST_F(GCopiesControlTest, TheLabelSaysCopyForOneAndCopiesOtherwise) {
  Open();
  EXPECT_TRUE(ItemVisible(window_, kSingular));
  EXPECT_FALSE(ItemVisible(window_, kPlural));
  TypeAndLeave(u"2");
  EXPECT_FALSE(ItemVisible(window_, kSingular));
  EXPECT_TRUE(ItemVisible(window_, kPlural));
  // Zero takes the plural label, so the singular one depends on the value being exactly 1.
  TypeAndLeave(u"0");
  EXPECT_EQ(Setting(AttributeId::kCopies), 0) << "no range: from 0";
  EXPECT_TRUE(ItemVisible(window_, kPlural));
}

TEST_F(GCopiesControlTest, TheUpDownStepsByTheRangesStep) {
  Open();
  EXPECT_EQ(Spin().low, 0) << "no range: 0 to 32767";
  EXPECT_EQ(Spin().high, 32767);
  UiSpin(GetDlgItem(window_, kSpin), 1);
  EXPECT_EQ(Setting(AttributeId::kCopies), 1) << "step 0: the value stays";

  // The new range is picked up by a newly opened page, so the old one is released by hand first.
  // The pointers are set to null so that the base does not release them a second time.
  DestroyWindow(window_);
  window_ = nullptr;
  delete page_;
  page_ = nullptr;
  driver_.Configure(new GRangeAttribute(1, 5, 2, 1, AttributeId::kCopiesRange));
  Open();
  ASSERT_TRUE(UiType(GetDlgItem(window_, kEdit), u"4"));
  UiSpin(GetDlgItem(window_, kSpin), 1);
  EXPECT_EQ(Setting(AttributeId::kCopies), 5) << "the typed 4 first, then 4 + 2 lowered to 5";
  EXPECT_EQ(ItemText(window_, kEdit), u"5");
  // From 5 the steps give 3 and 1; the third would reach -1 and is held at the minimum of 1.
  UiSpin(GetDlgItem(window_, kSpin), -1);
  UiSpin(GetDlgItem(window_, kSpin), -1);
  UiSpin(GetDlgItem(window_, kSpin), -1);
  EXPECT_EQ(Setting(AttributeId::kCopies), 1) << "5 - 2 - 2, then raised to the minimum";
}

}  // namespace
