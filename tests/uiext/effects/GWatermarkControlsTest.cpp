// The watermark controls as a person uses them: the effects page's list and
// edit button, and in the sub-dialog the list with new and delete, the text
// field, the font, style, shade and colour lists, the size and the angle.
#include <gtest/gtest.h>

#include <functional>

#include "tests/uiext/UIExtPaperSupport.h"
#include "tests/uiext/UIExtWatermarkSupport.h"
#include "uiext/effects/GWatermarkControls.h"
#include "uiext/effects/GWatermarkSelectionAdapter.h"
#include "uiext/framework/GSettingsDialog.h"
#include "uiext/sheets/GPageSet.h"

namespace {

using namespace uiext_test;

// 6011 and 6013 sit on the effects page and are reached through Item(). The 50xx numbers belong to
// the sub-dialog and are looked up in the window handed to the function that acts in it, so they
// work only while that dialog is open.
constexpr int kPageList = 6011;
constexpr int kEditButton = 6013;
constexpr int kList = 5002;
// The button that starts a new watermark, not the edit state GWatermarkAdapter::kNew.
constexpr int kNew = 5003;
constexpr int kDelete = 5004;
constexpr int kText = 5006;
constexpr int kFace = 5012;
constexpr int kShade = 5014;
constexpr int kStyle = 5019;
constexpr int kColour = 5027;
constexpr int kSize = 5016;
// A control of its own beside the size field; its steps show up as text in kSize.
constexpr int kSizeSpin = 5017;
constexpr int kDiagonal = 5008;
constexpr int kUserAngle = 5021;
constexpr int kAngle = 5022;

// A test goes through a fixed order: UsePrinter, UseJob for the document, OpenPage for the page,
// then InDialog to act in the sub-dialog. The printer is left to the tests, because one of them
// needs a monochrome one. Stored values are checked after InDialog has returned, when OK or Cancel
// has taken effect.
class GWatermarkControlsTest : public WatermarkTestBase {
 protected:
  GWatermarkControlsTest() {
    auto* pool = new GMediaPool(AttributeId::kMediaPool);
    // The paper is offered in both orientations, so that the landscape job finds its medium too.
    // 5100 by 6600 dots at 600 dpi are 8.5 by 11 inches.
    for (int32_t orientation : {0, 90})
      pool->AddChild(PaperMedium(kLetter, 5100, 6600, orientation));
    driver_.Configure(pool);
    driver_.Configure(Composite(AttributeId::kResolutionList,
                                {Composite(0, {Value(AttributeId::kHorizontalResolution, 600),
                                               Value(AttributeId::kVerticalResolution, 600)})}));
  }
  // Letter portrait (or landscape) at 600 dpi with the watermark choice and
  // list.
  void UseJob(int16_t use, const char* selected, std::vector<GObjectBase*> entries,
              int16_t orientation = 0) {
    std::vector<GObjectBase*> settings = WatermarkSettings(use, selected, std::move(entries));
    settings.push_back(Value(AttributeId::kPaperSize, kLetter));
    settings.push_back(Value(AttributeId::kOrientation, orientation));
    settings.push_back(
        Composite(AttributeId::kResolutionGroup, {Value(AttributeId::kHorizontalResolution, 600),
                                                  Value(AttributeId::kVerticalResolution, 600)}));
    UseSettings(std::move(settings));
  }
  // The effects page with the watermark list and the edit button.
  void OpenPage() {
    GPageBuildContext context;
    context.page = Record();
    context.resources = GetResourceModule();
    context.document = &Document();
    // Pairs a control with its help number; the entry {0, 0} ends the list.
    const GItemHelp list[] = {{kPageList, 501}, {0, 0}};
    const GItemHelp edit[] = {{kEditButton, 502}, {0, 0}};
    // The list and the button have separate adapters over one document. What the sub-dialog stores
    // therefore reaches the page's list through the document and not through a direct call.
    Open(6000, {new GWatermarkSelectControl(new GWatermarkSelectionAdapter(&Document()), list),
                new GWatermarkEditButton(new GWatermarkAdapter(&Document()), edit,
                                         BuildWatermarkDialog(context))});
  }
  // Opens the sub-dialog; `inside` acts in it, then it ends with `end`.
  void InDialog(const std::function<void(HWND)>& inside, int end = IDOK) {
    bool ran = false;
    // The driver must be in place before the button is clicked, because the click runs the modal
    // dialog and returns only when it has ended.
    UiSetModalDriver([&](HWND dialog) {
      ran = true;
      inside(dialog);
      UiWindowInfo info;
      // The end button is clicked only if the dialog is still open, so the function passed in may
      // also close it itself.
      if (UiGetWindowInfo(dialog, &info) && !info.ended) UiClick(GetDlgItem(dialog, end));
    });
    ASSERT_TRUE(UiClick(Item(kEditButton)));
    UiSetModalDriver(nullptr);
    // Without this check, a button that opened nothing would let the steps inside go unchecked.
    EXPECT_TRUE(ran);
  }
  static void Type(HWND dialog, int item, const std::u16string& text) {
    ASSERT_TRUE(UiType(GetDlgItem(dialog, item), text));
    // Taking the focus away ends the edit, as when a person leaves the field.
    SetFocus(nullptr);
  }
  static std::u16string Text(HWND dialog, int item) {
    // The buffer starts zeroed, so a field without text gives an empty string; longer text is cut
    // to 299 characters.
    char16_t buffer[300] = {};
    GetDlgItemTextW(dialog, item, buffer, 300);
    return buffer;
  }
  // Gives the first line with this text, or -1 if there is none.
  static int IndexOf(const ListState& list, const std::u16string& text) {
    for (size_t i = 0; i < list.texts.size(); ++i)
      if (list.texts[i] == text) return static_cast<int>(i);
    return -1;
  }
  // Lines are chosen by their text and looked up at that moment, because their positions shift as
  // watermarks are added and deleted. A failed ASSERT leaves only this helper; the calling test
  // goes on.
  static void Choose(HWND dialog, int item, const std::u16string& text) {
    const int index = IndexOf(ListOf(dialog, item), text);
    ASSERT_GE(index, 0) << "no line " << std::string(text.begin(), text.end());
    ASSERT_TRUE(UiSelect(GetDlgItem(dialog, item), index));
  }
  // Finds a stored watermark by its name in 384, not by the text it prints, and gives null if no
  // entry has that name.
  GObjectBase* Entry(const char* name) {
    for (GObjectBase* entry : uiext_detail::ChildrenOf(List())) {
      auto* text = static_cast<GStringAttribute*>(entry->FindById(384));
      if (std::string(text->GetValue().data()) == name) return entry;
    }
    return nullptr;
  }
};

TEST_F(GWatermarkControlsTest, ThePageListChoosesNoneOrAWatermark) {
  UsePrinter();
  UseJob(1, "DRAFT",
         {WatermarkEntry("", "(none)"), WatermarkEntry("DRAFT", "DRAFT"),
          WatermarkEntry("COPY", "COPY")});
  OpenPage();
  const ListState shown = ListOf(Window(), kPageList);
  // The empty-named entry appears in the list as "(none)".
  EXPECT_EQ(shown.texts, (std::vector<std::u16string>{u"(none)", u"DRAFT", u"COPY"}));
  EXPECT_EQ(shown.selection, 1);

  ASSERT_TRUE(UiSelect(Item(kPageList), 0));
  EXPECT_EQ(SettingValue(382), 2);
  EXPECT_EQ(Selected(), "");
  ASSERT_TRUE(UiSelect(Item(kPageList), 2));
  // The job started with the first page only (1). Choosing none replaced that with 2, so the
  // earlier 1 is not remembered and COPY gets 0.
  EXPECT_EQ(SettingValue(382), 0) << "a watermark after none prints on every page";
  EXPECT_EQ(Selected(), "COPY");
}

// A watermark "DRAFT", bold, at 45 degrees: created in the sub-dialog, stored
// where the printing side reads it, and chosen on the page.
TEST_F(GWatermarkControlsTest, ANewWatermarkIsCreatedAndSelected) {
  UsePrinter();
  UseJob(2, "", {});
  OpenPage();
  InDialog([&](HWND dialog) {
    EXPECT_EQ(ListOf(dialog, kList).texts,
              (std::vector<std::u16string>{u"(none)", u"CONFIDENTIAL", u"COPY", u"DRAFT"}));
    ASSERT_TRUE(UiClick(GetDlgItem(dialog, kNew)));
    EXPECT_EQ(Text(dialog, kText), u"Untitled");
    Type(dialog, kText, u"DRAFT");
    // The list already has the default DRAFT. The text stays what was typed; the number goes into
    // the name.
    EXPECT_EQ(ListOf(dialog, kList).texts.back(), u"DRAFT #2") << "the name is made unique";
    // Typing again works the name out anew from the text, and since SECRET is free it gets no
    // number.
    Type(dialog, kText, u"SECRET");
    Choose(dialog, kStyle, u"Bold");
    Choose(dialog, kShade, u"Medium");
    Choose(dialog, kColour, u"Blue");
    // The angle belongs to the user-angle mode, stored as 4 in 393, so the mode is chosen before
    // the angle is typed.
    ASSERT_TRUE(UiClick(GetDlgItem(dialog, kUserAngle)));
    Type(dialog, kAngle, u"45");
    Type(dialog, kSize, u"100");
  });
  GObjectBase* stored = Entry("SECRET");
  ASSERT_NE(stored, nullptr);
  // The four defaults and the new one. DRAFT #2 was a passing name and leaves no entry behind.
  EXPECT_EQ(Names().size(), 5u);
  EXPECT_EQ(ValueIn(stored, 388), 1);
  EXPECT_EQ(ValueIn(stored, 403), 128);
  EXPECT_EQ(ValueIn(stored, 398), 0);
  EXPECT_EQ(ValueIn(stored, 400), 255);
  EXPECT_EQ(ValueIn(stored, 393), 4);
  EXPECT_EQ(ValueIn(stored, 394), 45);
  EXPECT_EQ(ValueIn(stored, 390), 100);
  EXPECT_EQ(Selected(), "SECRET");
  EXPECT_EQ(SettingValue(382), 0);
  EXPECT_EQ(ListOf(Window(), kPageList).texts.back(), u"SECRET");
  // The page's list follows the dialog without being opened again: the new watermark is the fifth
  // line, index 4.
  EXPECT_EQ(ListOf(Window(), kPageList).selection, 4);
}

// The text "(none)" would look like the choice of no watermark in the lists. It is refused with a
// message, the field goes back to the text before it, and OK then stores the new watermark as
// "Untitled".
TEST_F(GWatermarkControlsTest, TheNoWatermarkTextIsRefusedAsAText) {
  UsePrinter();
  UseJob(0, "DRAFT", {WatermarkEntry("", "(none)"), WatermarkEntry("DRAFT", "DRAFT")});
  OpenPage();
  InDialog([&](HWND dialog) {
    ASSERT_TRUE(UiClick(GetDlgItem(dialog, kNew)));
    Type(dialog, kText, u"(none)");
    EXPECT_EQ(Text(dialog, kText), u"Untitled") << "the field shows the watermark's text again";
  });
  ASSERT_FALSE(UiMessageBoxes().empty());
  EXPECT_EQ(UiMessageBoxes().front().text, ResourceString(13602));
  EXPECT_EQ(Names(), (std::vector<std::string>{"", "DRAFT", "Untitled"}))
      << "the new watermark keeps its first text";
}

// Typed numbers: a size only within the printer's range, an angle held to
// 0..360; numbers past every integer field count as out of range.
TEST_F(GWatermarkControlsTest, TypedSizesAndAnglesStayInRange) {
  UsePrinter();
  // The two fields treat bad input differently: a size out of range is dropped and the 48 from
  // before stays, while an angle is moved to the nearest limit. 4294967326 is 2^32 + 30, so it
  // must end at 360 and not at 30.
  const struct {
    const char* edge;
    int item;
    std::u16string typed;
    int setting;
    int stored;
  } cases[] = {
      {"a size within the range", kSize, u"120", 390, 120},
      {"a size above the maximum", kSize, u"201", 390, 48},
      {"a size below the minimum", kSize, u"7", 390, 48},
      {"a size that wraps to 48 in 32 bits", kSize, u"4294967344", 390, 48},
      {"a size that wraps to 48 in 16 bits", kSize, u"65584", 390, 48},
      {"no number", kSize, u"big", 390, 48},
      {"angle 500", kAngle, u"500", 394, 360},
      {"an angle that wraps to 30 in 32 bits", kAngle, u"4294967326", 394, 360},
      {"fifteen digits", kAngle, u"999999999999999", 394, 360},
      {"a negative angle", kAngle, u"-20", 394, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    // The page is closed before the document is reset, because its controls hold adapters that
    // point to the document.
    Close();
    document_.reset();
    UseJob(0, "A", {WatermarkEntry("A", "A")});
    OpenPage();
    InDialog([&](HWND dialog) {
      if (c.item == kAngle) {
        ASSERT_TRUE(UiClick(GetDlgItem(dialog, kUserAngle)));
      }
      Type(dialog, c.item, c.typed);
    });
    // The entry is looked up after the dialog has ended, since storing a change replaces the entry
    // in the list.
    EXPECT_EQ(ValueIn(Entry("A"), c.setting), c.stored);
  }
}

TEST_F(GWatermarkControlsTest, TheSpinStepsTheSizeWithinTheRange) {
  UsePrinter();
  UseJob(0, "A", {WatermarkEntry("A", "A")});
  OpenPage();
  // Filled inside the dialog and compared afterwards, because the field is gone once the dialog
  // has closed.
  std::vector<std::u16string> shown;
  InDialog([&](HWND dialog) {
    UiSpin(GetDlgItem(dialog, kSizeSpin), 1);
    shown.push_back(Text(dialog, kSize));
    // Puts the size at the upper limit, so the next step up has to stay at 200; the first step
    // went from 48 to 49.
    Type(dialog, kSize, u"200");
    UiSpin(GetDlgItem(dialog, kSizeSpin), 1);
    shown.push_back(Text(dialog, kSize));
  });
  EXPECT_EQ(shown, (std::vector<std::u16string>{u"49", u"200"}));
  EXPECT_EQ(ValueIn(Entry("A"), 390), 200);
}

// The angle is that of the paper's diagonal, cut to whole degrees. In portrait, the arctangent of
// 6600/5100 is about 52.3 and gives 52; in landscape, 5100/6600 gives about 37.7, which becomes 37
// and not 38.
TEST_F(GWatermarkControlsTest, TheDiagonalFollowsThePaper) {
  UsePrinter();
  const struct {
    const char* edge;
    int16_t orientation;
    std::u16string shown;
    int angle;
  } cases[] = {{"Letter portrait", 0, u"52", 52}, {"Letter landscape", 90, u"37", 37}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    Close();
    document_.reset();
    auto* entry = WatermarkEntry("A", "A");
    // The watermark starts with a user angle (4), so clicking the diagonal is a real change of
    // mode.
    GValueAttribute userAngle(4, 393);
    entry->ReplaceById(393, &userAngle);
    UseJob(0, "A", {entry}, c.orientation);
    OpenPage();
    std::u16string shown;
    InDialog([&](HWND dialog) {
      ASSERT_TRUE(UiClick(GetDlgItem(dialog, kDiagonal)));
      shown = Text(dialog, kAngle);
    });
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(ValueIn(Entry("A"), 393), 1);
    // The computed angle is stored along with the mode, not just shown in the field.
    EXPECT_EQ(ValueIn(Entry("A"), 394), c.angle);
  }
}

TEST_F(GWatermarkControlsTest, AMonochromePrinterOffersOnlyGrey) {
  UsePrinter(false);
  UseJob(0, "A", {WatermarkEntry("A", "A")});
  OpenPage();
  InDialog([&](HWND dialog) {
    EXPECT_EQ(ListOf(dialog, kColour).texts, (std::vector<std::u16string>{u"Grey"}));
    // Selecting the single line must leave the stored colour alone. Passed on to SetColourChoice,
    // the grey choice 11067 would turn 224 into 255.
    ASSERT_TRUE(UiSelect(GetDlgItem(dialog, kColour), 0));
  });
  EXPECT_EQ(ValueIn(Entry("A"), 398), 224) << "the colour is not written";
  EXPECT_EQ(ValueIn(Entry("A"), 400), 224);
}

TEST_F(GWatermarkControlsTest, AFaceNotInstalledBecomesArial) {
  UsePrinter();
  auto* entry = WatermarkEntry("A", "A");
  GStringAttribute face("No Such Face", 386);
  entry->ReplaceById(386, &face);
  // Set to something other than Arial's value, so that the check at the end shows the character
  // set being replaced together with the face.
  GValueAttribute charset(204, 387);
  entry->ReplaceById(387, &charset);
  UseJob(0, "A", {entry});
  OpenPage();
  InDialog([&](HWND dialog) {
    const ListState faces = ListOf(dialog, kFace);
    ASSERT_GE(IndexOf(faces, u"Arial"), 0) << "the platform lists Arial";
    EXPECT_EQ(faces.selection, IndexOf(faces, u"Arial"));
  });
  // Nothing was chosen in the dialog: opening it replaced the missing face, and OK stored the
  // replacement.
  EXPECT_STREQ(static_cast<GStringAttribute*>(Entry("A")->FindById(386))->GetValue().data(),
               "Arial");
  EXPECT_EQ(ValueIn(Entry("A"), 387), 0) << "Arial's character set as the system lists it";
}

// A delete takes effect at once and is outside what Cancel takes back. Cancel drops the unsaved
// edit and restores the choice the dialog was opened with.
TEST_F(GWatermarkControlsTest, DeleteAndCancel) {
  UsePrinter();
  UseJob(0, "B",
         {WatermarkEntry("", "(none)"), WatermarkEntry("A", "A"), WatermarkEntry("B", "B")});
  OpenPage();
  // Deleting A inside; Cancel keeps the delete and the choice of B.
  UiQueueMessageBoxAnswer(IDOK);
  InDialog(
      [&](HWND dialog) {
        // Choosing in the dialog's list changes the selection, which is why Cancel has something
        // to restore.
        Choose(dialog, kList, u"A");
        EXPECT_EQ(Text(dialog, kText), u"A");
        ASSERT_TRUE(UiClick(GetDlgItem(dialog, kDelete)));
        EXPECT_EQ(ListOf(dialog, kList).texts, (std::vector<std::u16string>{u"(none)", u"B"}));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kDelete)))
            << "nothing to delete with none shown";
        // An edit made after the delete; no entry from it may remain after Cancel.
        Type(dialog, kText, u"C");
      },
      IDCANCEL);
  EXPECT_EQ(Names(), (std::vector<std::string>{"", "B"}));
  EXPECT_EQ(Selected(), "B");
  // Deleting had selected none, which goes with the use 2, so the 0 shows that the use came back
  // together with the name.
  EXPECT_EQ(SettingValue(382), 0);
}

TEST_F(GWatermarkControlsTest, TheEditButtonFollowsTheReadOnlyLock) {
  UsePrinter();
  UseJob(0, "", {});
  OpenPage();
  EXPECT_TRUE(Enabled(kEditButton));
  Document().GetStatusSettings().SetValue(0x40000049, 1);
  // The lock was written straight into the status settings, so the page is asked to bring its
  // controls up to date before the button is checked.
  Page()->UpdateControls(1);
  EXPECT_FALSE(Enabled(kEditButton));
}

}  // namespace
