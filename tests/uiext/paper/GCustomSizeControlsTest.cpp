// The custom paper size sub-dialog opened from the paper page's button:
// lengths typed and stepped within the printer's limits, the unit button, and
// storing, renaming, deleting and using custom sizes.
#include <gtest/gtest.h>

#include "device/GAttributeIds.h"
#include "foundation/GStringConversion.h"
#include "tests/uiext/UIExtPaperSupport.h"
#include "uiext/framework/GSettingsDialog.h"
#include "uiext/framework/GUiStateIds.h"
#include "uiext/paper/GCustomSizeAdapter.h"
#include "uiext/paper/GCustomSizeControls.h"
#include "uiext/paper/GPaperSizeListControl.h"
#include "uiext/sheets/GPageSet.h"

namespace {

using namespace uiext_test;

// Works the custom size dialog as a user would and reads the outcome back from the document. The
// fixture opens a page with one button; a test writes the job's settings, hands InDialog a
// callback that types, steps and clicks in the open dialog, then checks the end code, the
// settings, the stored sizes and the message texts. The document and the recorded message boxes
// last for the whole test, so a later dialog sees what an earlier one stored. Whatever a dialog is
// to start from has to be set before InDialog is called.
constexpr int kNames = 2050;
constexpr int kAction = 2051;
constexpr int kUseSize = 8;
constexpr int kWidth = 11411;
constexpr int kWidthSpin = 11412;
constexpr int kInchLabel = 11430;
constexpr int kMillimetreLabel = 11432;
constexpr int kHeight = 11421;
constexpr int kHeightSpin = 11422;
constexpr int kUnitButton = 2052;

class GCustomSizeControlsTest : public PaperTestBase {
 protected:
  GCustomSizeControlsTest() {
    OpenPage(950, [this](GPropertyPage* page) {
      const GItemHelp button[] = {{2016, 206}, {0, 0}};
      page->AddControl(new GCustomSizeButton(new GCustomSizeAdapter(&Document()),
                                             BuildCustomSizeDialog(&Document()), button));
    });
    // EXPECT, because a fatal assertion returns from its function and cannot be used in a
    // constructor; the test body still runs after a failure here.
    EXPECT_NE(window_, nullptr);
  }

  // Opens the sub-dialog from the button and lets `act` work in it; Cancel
  // ends it when `act` did not. The end code.
  INT_PTR InDialog(const std::function<void(HWND)>& act) {
    // Stays -1 when the click opens no dialog, which no button can be mistaken for: IDOK is 1,
    // IDCANCEL 2 and kUseSize 8.
    INT_PTR ended = -1;
    // Installed before the click, since the dialog runs inside that click. The driver fills
    // `ended` by reference before InDialog returns it.
    UiSetModalDriver([&](HWND dialog) {
      act(dialog);
      UiWindowInfo info;
      // A second button click would blur which button ended the dialog, so Cancel is sent only
      // while it is still open. A callback that clicks no closing button therefore tests what
      // survives a Cancel.
      if (UiGetWindowInfo(dialog, &info) && !info.ended) UiClick(GetDlgItem(dialog, IDCANCEL));
      // Asked again, because the first answer was taken before the Cancel click and holds no end
      // code from it.
      if (UiGetWindowInfo(dialog, &info)) ended = info.endResult;
    });
    UiClick(GetDlgItem(window_, 2016));
    // The driver refers to `act` and `ended`, which are gone once this call returns, so it must
    // not stay installed.
    UiSetModalDriver(nullptr);
    return ended;
  }
  // Types into an item and leaves it.
  static void Type(HWND dialog, int itemId, const std::u16string& text) {
    // A failure here leaves Type, not the test that called it; the caller goes on with the old
    // text in the item.
    ASSERT_TRUE(UiType(GetDlgItem(dialog, itemId), text));
    // Taking the focus away is what makes the dialog read the edit. Tests that need text still
    // pending in an edit call UiType directly instead.
    SetFocus(nullptr);
  }
  // The size being edited, kept in the status and not in the job's settings, so it can still be
  // read after the dialog was cancelled. A default pair comes back when the status holds no such
  // size.
  GCustomSizePair EditCopy() {
    GCustomSizePair size;
    auto* edit = uiext_detail::As<GCustomMediaSize>(
        Document().FindStatusChild(UiStateId::kCustomSizeEditCopy));
    if (edit != nullptr) edit->GetSize(&size);
    return size;
  }
  // Texts of all boxes since the test began, not just those of the last dialog; comparing the
  // whole list also catches a message too many.
  std::vector<std::u16string> Boxes() {
    std::vector<std::u16string> texts;
    for (const UiMessageBox& box : UiMessageBoxes()) texts.push_back(box.text);
    return texts;
  }
};

// Width 3 to 8.5 in, height 5 to 14 in; the dialog starts from A4, 8.27 x
// 11.69 in (210 x 297 mm). A text not stored as typed is named in a message
// that says what the length is now.
TEST_F(GCustomSizeControlsTest, TypedLengthsOutsideTheLimitsAreRefusedOrLimited) {
  SetSetting(AttributeId::kPaperSize, kA4);
  struct Case {
    const char* edge;
    // 1 is inches, 2 millimetres. It decides the unit of `stored` as well as that of the typed
    // text.
    int measure;
    const char* decimal;
    int item;
    // The values past 32 bits are picked so that a wrapped product would look valid: 4295100 mm is
    // 4295100000 thousandths, 132704 more than 2^32, and about 133 mm lies within both the width
    // and the height limits.
    std::u16string typed;
    // Width, then height, in hundredths of an inch or thousandths of a millimetre. A4's 8.27 in is
    // 827 in the first and 8.27 x 25400 = 210058 in the second. A height above the maximum becomes
    // the maximum; other lengths out of range leave the old value.
    GCustomSizePair stored;
    // Rounded for display: a stored 296926 shows as 297, and 355600 as 356, while the stored value
    // keeps its fraction.
    std::u16string shown;
    std::u16string message;  // none when empty
  };
  // clang-format off
  const Case cases[] = {
      {"a comma separator", 1, ",", kWidth, u"8,5", {850, 1169}, u"8,50", u""},
      {"a point where a comma separates", 1, ",", kWidth, u"4.25", {425, 1169}, u"4,25", u""},
      {"a width above the maximum", 1, ".", kWidth, u"9", {827, 1169}, u"8.27",
       u"Width 9 outside 3.00 in to 8.50 in, stays 8.27 in"},
      {"a width below the minimum", 1, ".", kWidth, u"2.99", {827, 1169}, u"8.27",
       u"Width 2.99 outside 3.00 in to 8.50 in, stays 8.27 in"},
      {"a height above the maximum", 1, ".", kHeight, u"15", {827, 1400}, u"14.00",
       u"Height 15 lowered to 14.00 in"},
      {"a height below the minimum", 1, ".", kHeight, u"4", {827, 1169}, u"11.69",
       u"Height 4 outside 5.00 in to 14.00 in, stays 11.69 in"},
      {"no number", 1, ".", kHeight, u"tall", {827, 1169}, u"11.69",
       u"Height tall unread, stays 11.69 in"},
      {"a comma where a point separates", 1, ".", kWidth, u"8,5", {827, 1169}, u"8.27",
       u"Width 8,5 unread, stays 8.27 in"},
      {"a separator with no decimals after it", 1, ".", kHeight, u"12,", {827, 1169}, u"11.69",
       u"Height 12, unread, stays 11.69 in"},
      {"a point where the separator is a comma", 1, ",", kWidth, u"8.5,5", {827, 1169}, u"8,27",
       u"Width 8.5,5 unread, stays 8,27 in"},
      {"letters after the number", 1, ".", kWidth, u"4in", {827, 1169}, u"8.27",
       u"Width 4in unread, stays 8.27 in"},
      {"an exponent", 1, ".", kWidth, u"4e0", {827, 1169}, u"8.27",
       u"Width 4e0 unread, stays 8.27 in"},
      {"blanks around the number", 1, ".", kWidth, u" 4.5 ", {450, 1169}, u"4.50", u""},
      {"the length shown, typed again", 1, ".", kWidth, u"8.27", {827, 1169}, u"8.27", u""},
      {"millimetres", 2, ".", kHeight, u"300", {210058, 300000}, u"300", u""},
      {"a unit after millimetres", 2, ".", kHeight, u"300mm", {210058, 296926}, u"297",
       u"Height 300mm unread, stays 297 mm"},
      {"a fraction of a millimetre", 2, ".", kHeight, u"300.5", {210058, 296926}, u"297",
       u"Height 300.5 unread, stays 297 mm"},
      {"millimetres past 32 bits: a height", 2, ".", kHeight, u"4295100", {210058, 355600}, u"356",
       u"Height 4295100 lowered to 356 mm"},
      {"millimetres past 32 bits: a width", 2, ".", kWidth, u"4295100", {210058, 296926}, u"210",
       u"Width 4295100 outside 76 mm to 216 mm, stays 210 mm"},
      {"fifteen digits", 2, ".", kHeight, u"999999999999999", {210058, 355600}, u"356",
       u"Height 999999999999999 lowered to 356 mm"},
      {"a negative length", 2, ".", kWidth, u"-150", {210058, 296926}, u"210",
       u"Width -150 unread, stays 210 mm"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    // Unit and separator are in place before the dialog opens and formats its lengths. Each case
    // opens it anew and starts from A4 again: the case after the height lowered to 1400 expects
    // 1169.
    SetSetting(kMeasure, static_cast<int16_t>(c.measure));
    WriteIntl(1, c.decimal);
    std::u16string shown;
    // Boxes of earlier cases are still in the list, so this case's own begin at this count.
    const size_t boxesBefore = UiMessageBoxes().size();
    InDialog([&](HWND dialog) {
      Type(dialog, c.item, c.typed);
      shown = ItemText(dialog, c.item);
    });
    EXPECT_EQ(EditCopy(), c.stored);
    EXPECT_EQ(shown, c.shown) << "a refused length shows the stored one again";
    const std::vector<UiMessageBox> boxes = UiMessageBoxes();
    std::vector<std::u16string> told;
    for (size_t at = boxesBefore; at < boxes.size(); ++at) {
      told.push_back(boxes[at].text);
      EXPECT_EQ(boxes[at].caption, u"Custom Paper Size");
    }
    // The list must match exactly: an accepted length gives no message, a refused or lowered one
    // gives a single message.
    EXPECT_EQ(told, c.message.empty() ? std::vector<std::u16string>{}
                                      : std::vector<std::u16string>{c.message});
  }
}

// A size typed in the dialog is the job's paper after "Use This Size" or
// OK, saved under the name in the box first when it is not saved yet;
// without anything typed the job keeps its paper and nothing is saved.
TEST_F(GCustomSizeControlsTest, ATypedSizeIsTheJobsPaperAfterUseThisSizeOrOk) {
  struct Case {
    const char* how;
    std::u16string name;  // typed into the box; empty: the untitled name
    bool save;            // the action button first
    bool leave;           // the focus leaves the height before the button
    // Both the button to click and the end code expected from the dialog.
    int button;
  };
  const Case cases[] = {
      {"typed, Use This Size", u"", false, true, kUseSize},
      {"typed and named, OK", u"Card", false, true, IDOK},
      {"saved, OK", u"Saved", true, true, IDOK},
      {"saved, Use This Size", u"Kept", true, true, kUseSize},
      {"the height still in its edit, Use This Size", u"Quick", false, false, kUseSize},
  };
  GCustomSizeAdapter sizes(&Document());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    // Back to Letter, or the size left by the case before would still be the job's paper and could
    // hide a button that sets nothing.
    SetSetting(AttributeId::kPaperSize, kLetter);
    const INT_PTR ended = InDialog([&](HWND dialog) {
      if (!c.name.empty()) UiType(GetDlgItem(dialog, kNames), c.name);
      Type(dialog, kWidth, u"4");
      // With the height still in its edit, the button itself has to take up the pending 6 before
      // it saves and closes.
      if (c.leave)
        Type(dialog, kHeight, u"6");
      else
        UiType(GetDlgItem(dialog, kHeight), u"6");
      if (c.save) UiClick(GetDlgItem(dialog, kAction));
      UiClick(GetDlgItem(dialog, c.button));
    });
    EXPECT_EQ(ended, c.button);
    // For a custom size the paper setting holds that size's index, so looking it up proves both
    // that it was stored and that the job uses it.
    const GCustomMediaSize* used =
        sizes.FindByIndex(static_cast<int16_t>(Setting(AttributeId::kPaperSize)));
    ASSERT_NE(used, nullptr) << "a custom size is the job's paper";
    EXPECT_EQ(used->GetName().str(),
              c.name.empty() ? std::string("Untitled") : NarrowOf(c.name).str());
    GCustomSizePair size;
    used->GetSizeInUnit(&size, GCustomMediaSize::kUnitHundredthInch);
    EXPECT_EQ(size, (GCustomSizePair{400, 600}));
  }
  // The five cases use five different names, Untitled among them, so none of them meets a stored
  // name and no question comes up.
  EXPECT_TRUE(UiMessageBoxes().empty());

  // The count must stay the same over both buttons below; a dialog opened on Letter and left
  // untouched has nothing to save.
  const size_t stored = Settings()->FindById(276)->Entries();
  SetSetting(AttributeId::kPaperSize, kLetter);
  for (const int button : {kUseSize, IDOK}) {
    InDialog([&](HWND dialog) { UiClick(GetDlgItem(dialog, button)); });
    EXPECT_EQ(Setting(AttributeId::kPaperSize), kLetter);
  }
  EXPECT_EQ(Settings()->FindById(276)->Entries(), stored) << "nothing typed: nothing saved";

  // A saved size chosen, then a width typed and not left: the typed size is
  // saved under the untitled name (which asks before it replaces the one
  // saved above) and used.
  StoreCustomSize("Memo", 500, 800);
  const GCustomMediaSize* memo = sizes.FindByName("Memo");
  ASSERT_NE(memo, nullptr);
  // With a custom size as the job's paper the dialog opens on that size, which the name box
  // confirms below.
  SetSetting(AttributeId::kPaperSize, memo->GetIndex());
  InDialog([&](HWND dialog) {
    EXPECT_EQ(ItemText(dialog, kNames), u"Memo");
    UiType(GetDlgItem(dialog, kWidth), u"4.5");
    UiClick(GetDlgItem(dialog, kUseSize));
  });
  // "Untitled" was stored by the first case above, hence the question. No answer is queued, and
  // the default one lets the replacement go ahead.
  EXPECT_EQ(Boxes(), (std::vector<std::u16string>{u"Replace?"}));
  const GCustomMediaSize* used =
      sizes.FindByIndex(static_cast<int16_t>(Setting(AttributeId::kPaperSize)));
  ASSERT_NE(used, nullptr);
  EXPECT_EQ(used->GetName().str(), "Untitled");
  GCustomSizePair size;
  used->GetSizeInUnit(&size, GCustomMediaSize::kUnitHundredthInch);
  // 450 is the typed width; 800 is Memo's height, which was not touched.
  EXPECT_EQ(size, (GCustomSizePair{450, 800}));
}

TEST_F(GCustomSizeControlsTest, StepsLandOnTenthsOfAnInchOrWholeMillimetres) {
  std::vector<std::u16string> shown;
  InDialog([&](HWND dialog) {
    Type(dialog, kWidth, u"8.47");
    UiSpin(GetDlgItem(dialog, kWidthSpin), 1);
    shown.push_back(ItemText(dialog, kWidth));
    UiSpin(GetDlgItem(dialog, kWidthSpin), 1);
    shown.push_back(ItemText(dialog, kWidth));
    // Not left before the step, so the spin has to start from the pending 3.05 and not from the
    // 8.50 stored last.
    UiType(GetDlgItem(dialog, kWidth), u"3.05");
    UiSpin(GetDlgItem(dialog, kWidthSpin), -1);
    shown.push_back(ItemText(dialog, kWidth));
  });
  // A step beyond a limit stops at the limit, unlike a typed width, which is refused and leaves
  // the old one.
  EXPECT_EQ(shown, (std::vector<std::u16string>{u"8.50", u"8.50", u"3.00"}))
      << "847 + 10 cut to 850; the maximum holds; 305 - 10 cut to 290, raised to the minimum";

  SetSetting(kMeasure, 2);
  shown.clear();
  InDialog([&](HWND dialog) {
    Type(dialog, kHeight, u"215");
    UiSpin(GetDlgItem(dialog, kHeightSpin), 1);
    shown.push_back(ItemText(dialog, kHeight));
  });
  // One step is a whole millimetre here: 215000 + 1000 = 216000 thousandths.
  EXPECT_EQ(shown, (std::vector<std::u16string>{u"216"}));
  EXPECT_EQ(EditCopy().height, 216000u);
}

TEST_F(GCustomSizeControlsTest, TheUnitButtonSwitchesAndTheEditsFollow) {
  struct Seen {
    std::u16string width, button;
    bool inches, millimetres;
  };
  std::vector<Seen> seen;
  InDialog([&](HWND dialog) {
    // The first round records the dialog as it opened, the other two the state after one and after
    // two clicks.
    for (int click = 0; click < 3; ++click) {
      if (click > 0) UiClick(GetDlgItem(dialog, kUnitButton));
      seen.push_back({ItemText(dialog, kWidth), ItemText(dialog, kUnitButton),
                      ItemVisible(dialog, kInchLabel), ItemVisible(dialog, kMillimetreLabel)});
    }
  });
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].width, u"8.50");
  // The button names the unit it switches to, not the one in use.
  EXPECT_EQ(seen[0].button, u"Millimetres");
  EXPECT_TRUE(seen[0].inches && !seen[0].millimetres);
  // Letter's 8.5 in is 215.9 mm, shown as whole millimetres.
  EXPECT_EQ(seen[1].width, u"216");
  EXPECT_EQ(seen[1].button, u"Inches");
  EXPECT_TRUE(!seen[1].inches && seen[1].millimetres);
  EXPECT_EQ(seen[2].width, u"8.50") << "converted back without loss";
  EXPECT_EQ(Setting(kMeasure), 1);
}

TEST_F(GCustomSizeControlsTest, ASizeIsStoredUsedRenamedAndDeleted) {
  // Store "Card" and use it.
  const INT_PTR used = InDialog([&](HWND dialog) {
    EXPECT_EQ(ItemText(dialog, kNames), u"Untitled");
    EXPECT_EQ(ItemText(dialog, kAction), u"Save");
    UiType(GetDlgItem(dialog, kNames), u"Card");
    // Typed wider than high on purpose. Both lengths are within their own limits, 8.5 being the
    // largest width, and the sides are swapped when the size is stored.
    Type(dialog, kWidth, u"8.5");
    Type(dialog, kHeight, u"5.5");
    UiClick(GetDlgItem(dialog, kAction));
    // The action button follows the name box: Save for a size not stored yet, Delete for a stored
    // one, Rename once another name is typed over it.
    EXPECT_EQ(ItemText(dialog, kAction), u"Delete");
    UiWindowInfo info;
    UiGetWindowInfo(dialog, &info);
    EXPECT_EQ(info.defaultId, kUseSize) << "a stored size is selected: using it is the default";
    UiClick(GetDlgItem(dialog, kUseSize));
  });
  EXPECT_EQ(used, kUseSize);
  GCustomSizeAdapter sizes(&Document());
  const GCustomMediaSize* card = sizes.FindByName("Card");
  ASSERT_NE(card, nullptr);
  GCustomSizePair size;
  card->GetSize(&size);
  EXPECT_EQ(size, (GCustomSizePair{550, 850})) << "the shorter side is the width";
  const int16_t cardIndex = card->GetIndex();
  EXPECT_EQ(Setting(AttributeId::kPaperSize), cardIndex);
  // Stored so that its name is taken when the next dialog tries to rename Card.
  StoreCustomSize("Memo", 500, 800);

  // Typing over the selected size's name renames it; a stored name is refused.
  InDialog([&](HWND dialog) {
    EXPECT_EQ(ItemText(dialog, kNames), u"Card");
    // Lower case on purpose: "memo" clashes with the stored "Memo", so names are compared without
    // regard to case. The refusal leaves the dialog open for the second try.
    UiType(GetDlgItem(dialog, kNames), u"memo");
    EXPECT_EQ(ItemText(dialog, kAction), u"Rename");
    UiClick(GetDlgItem(dialog, kAction));
    UiType(GetDlgItem(dialog, kNames), u"Postcard");
    UiClick(GetDlgItem(dialog, kAction));
    UiClick(GetDlgItem(dialog, IDOK));
  });
  EXPECT_EQ(Boxes(), (std::vector<std::u16string>{u"Name taken"}));
  EXPECT_EQ(sizes.FindByName("Card"), nullptr);
  const GCustomMediaSize* postcard = sizes.FindByName("Postcard");
  ASSERT_NE(postcard, nullptr);
  postcard->GetSize(&size);
  EXPECT_EQ(size, (GCustomSizePair{550, 850}));
  EXPECT_EQ(Setting(AttributeId::kPaperSize), postcard->GetIndex())
      << "the job's paper follows its size to the new name";

  // Deleting the size in use asks first, then selects the default paper.
  UiQueueMessageBoxAnswer(IDCANCEL);
  // Answers are used in the order they are queued: the first Delete is cancelled, the second
  // confirmed.
  UiQueueMessageBoxAnswer(IDOK);
  InDialog([&](HWND dialog) {
    UiClick(GetDlgItem(dialog, kAction));
    EXPECT_NE(sizes.FindByName("Postcard"), nullptr) << "cancelled";
    UiClick(GetDlgItem(dialog, kAction));
    EXPECT_EQ(ItemText(dialog, kNames), u"Untitled");
    EXPECT_EQ(ItemText(dialog, kAction), u"Save");
  });
  EXPECT_EQ(sizes.FindByName("Postcard"), nullptr);
  // The callback clicked no closing button, so the dialog ended with Cancel; the deletion and the
  // change to Letter hold all the same.
  EXPECT_EQ(Setting(AttributeId::kPaperSize), kLetter);
}

TEST_F(GCustomSizeControlsTest, ASizeTheSpoolerRefusesShowsWhyAndChangesNothing) {
  // Set after the page was opened, which is early enough: the driver is asked when the size is
  // saved.
  driver_.refuseForms = true;
  InDialog([&](HWND dialog) {
    UiType(GetDlgItem(dialog, kNames), u"Letter");
    UiClick(GetDlgItem(dialog, kAction));
    EXPECT_EQ(ItemText(dialog, kAction), u"Save");
    UiClick(GetDlgItem(dialog, kUseSize));
  });
  // Just one box, although Use This Size is clicked after the failed save: that click adds no
  // message of its own.
  ASSERT_EQ(UiMessageBoxes().size(), 1u);
  EXPECT_EQ(UiMessageBoxes()[0].text, u"Not saved");
  EXPECT_EQ(UiMessageBoxes()[0].caption, u"Custom Paper Size");
  EXPECT_EQ(UiMessageBoxes()[0].type, MB_ICONERROR);
  EXPECT_EQ(Settings()->FindById(276)->Entries(), 0u);
  EXPECT_EQ(Setting(AttributeId::kPaperSize), kLetter) << "nothing stored: nothing to use";
}

// A name longer than a form's (255 characters) is refused, stored or
// renamed to, with a message of its own: nothing is stored, and a size
// being renamed keeps its old name.
TEST_F(GCustomSizeControlsTest, ANameTooLongForAFormSaysSoAndChangesNothing) {
  GCustomSizeAdapter sizes(&Document());
  InDialog([&](HWND dialog) {
    UiType(GetDlgItem(dialog, kNames), std::u16string(3900, u'A'));
    UiClick(GetDlgItem(dialog, kAction));
    EXPECT_EQ(ItemText(dialog, kAction), u"Save") << "nothing stored";
    // The longest name that fits, tried in the same dialog, so the refusal before it must not have
    // blocked a later save.
    UiType(GetDlgItem(dialog, kNames), std::u16string(255, u'B'));
    UiClick(GetDlgItem(dialog, kAction));
    EXPECT_EQ(ItemText(dialog, kAction), u"Delete") << "255 characters fit";
    UiClick(GetDlgItem(dialog, IDOK));
  });
  EXPECT_EQ(Boxes(), (std::vector<std::u16string>{u"Name of 3900 characters, at most 255"}));
  ASSERT_EQ(UiMessageBoxes().size(), 1u);
  EXPECT_EQ(UiMessageBoxes()[0].caption, u"Custom Paper Size");
  EXPECT_NE(sizes.FindByName(RWCString(std::string(255, 'B'))), nullptr);

  // StoreCustomSize returns the new size's index, which as the job's paper makes the dialog open
  // on Memo.
  SetSetting(AttributeId::kPaperSize, StoreCustomSize("Memo", 500, 800));
  InDialog([&](HWND dialog) {
    EXPECT_EQ(ItemText(dialog, kNames), u"Memo");
    // One character over the limit, to meet the check at its edge on the rename path.
    UiType(GetDlgItem(dialog, kNames), std::u16string(256, u'C'));
    EXPECT_EQ(ItemText(dialog, kAction), u"Rename");
    UiClick(GetDlgItem(dialog, kAction));
  });
  // The box from the first dialog is still in the list, so the new message is the last one.
  EXPECT_EQ(Boxes().back(), u"Name of 256 characters, at most 255");
  EXPECT_NE(sizes.FindByName("Memo"), nullptr) << "the renamed size keeps its name";
  EXPECT_EQ(sizes.FindByName(RWCString(std::string(256, 'C'))), nullptr);
}

}  // namespace
