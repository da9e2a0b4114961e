// The PostScript page (template 6500) and its options sub-dialog (6700):
// the font lists and what each entry writes (570 also sets 293), the page
// handling controls, the options the sub-dialog's button edits (OK keeps,
// Cancel puts back), and the one lock the page follows.
#include <gtest/gtest.h>

#include "device/GDeviceFontDescription.h"
#include "device/GDeviceFontList.h"
#include "device/GDeviceFontListComposite.h"
#include "tests/uiext/UIExtModuleSupport.h"
#include "tests/uiext/UIExtPageSupport.h"
#include "uiext/controls/GSubDialogButton.h"
#include "uiext/quality/GPostScriptControls.h"
#include "uiext/sheets/GPageSet.h"

namespace {

using namespace uiext_test;

constexpr int kFormats = 6514, kMatching = 6515, kHandling = 6523, kMirror = 6041, kNegative = 6042,
              kOptionsButton = 6530;

// All options start at 0 except 579, so the sub-dialog test sees one box cleared and one checked
// before it clicks either.
std::vector<GObjectBase*> PostScriptSettings() {
  return {Value(570, 0), Value(571, 0), Value(572, 0), Value(293, 0), Value(574, 0), Value(575, 0),
          Value(576, 0), Value(577, 0), Value(578, 0), Value(579, 1), Value(580, 0), Value(581, 0)};
}

// The constructor supplies the settings, and a test may still change settings, status or font
// lists before it opens the page. The page comes from the real builder, so the tests cover which
// controls it adds as well as what they do.
class GPostScriptControlsTest : public ModulePageTest {
 protected:
  GPostScriptControlsTest() { UseSettings(PostScriptSettings()); }
  // The page as its builder makes it.
  HWND OpenPage() {
    GPageBuildContext context;
    context.page = Record();
    context.resources = GetResourceModule();
    context.document = &Document();
    context.languageClass = kLanguagePostScript;
    return Open(BuildPostScriptPage(context));
  }
  // Picks the button out by its type, since the page holds its controls through their base class.
  // The page keeps ownership, so the pointer is good only while the page is open.
  GDialogControlBase* OptionsButton() {
    for (const auto& control : Page()->GetControls())
      if (dynamic_cast<GPostScriptOptionsButton*>(control.get()) != nullptr) return control.get();
    return nullptr;
  }
};

// The entries are not in the order of the stored values: entry 0 stores 2, entry 1 stores 0 and
// entry 2 stores 1. Only entry 2 also sets 293 to 1; the others set it back to 0.
TEST_F(GPostScriptControlsTest, EachFontFormatWritesItsValueAnd293) {
  ASSERT_NE(OpenPage(), nullptr);
  EXPECT_EQ(ListOf(Window(), kFormats).texts,
            (std::vector<std::u16string>{ResourceString(13503), ResourceString(13501),
                                         ResourceString(13502)}));
  EXPECT_EQ(SettingValue(570), 0) << "with a native format nothing is written at once";
  EXPECT_EQ(ListOf(Window(), kFormats).selection, 1);
  struct Case {
    int index;
    int format, quality;
  };
  // The order 0, 2, 1 makes each choice a change, as the list opens on entry 1. The last step also
  // shows 293 going back from 1 to 0.
  for (const Case& c : {Case{0, 2, 0}, Case{2, 1, 1}, Case{1, 0, 0}}) {
    SCOPED_TRACE(c.index);
    ASSERT_TRUE(UiSelect(Item(kFormats), c.index));
    EXPECT_EQ(SettingValue(570), c.format);
    EXPECT_EQ(SettingValue(293), c.quality);
  }
  ASSERT_TRUE(UiSelect(Item(kMatching), 1));
  EXPECT_EQ(SettingValue(571), 1);
  // Any command of a list stores it, a focus change too.
  SetSetting(571, 0);
  // The setting was put to 0 behind the list's back, so the list still stands on entry 1 and the
  // focus message writes 1 again.
  SendMessageW(Window(), WM_COMMAND, MAKEWPARAM(kMatching, CBN_KILLFOCUS),
               reinterpret_cast<LPARAM>(Item(kMatching)));
  EXPECT_EQ(SettingValue(571), 1);
}

// Font matching 2 takes only the printer fonts of list 424: its entry is
// offered where that prints otherwise than both other entries (a list 424
// and another list with fonts); elsewhere a stored 2 shows the entry that
// prints the same, and stays stored until another is chosen.
TEST_F(GPostScriptControlsTest, TheListFourTwoFourEntryIsOfferedWhereItPrintsOtherwise) {
  // Builds a list that is present but may hold no font, because an empty list 424 has to count
  // like a missing one.
  const auto list = [](int32_t id, bool withFont) {
    auto* fonts = new GDeviceFontList(id);
    if (withFont)
      fonts->Add(GDeviceFontDescription(RWCString("Nimbus Sans"), RWCString("NimbusSans-Regular"),
                                        4, {4}, 400, 0, 0, 0, 1, 0, 0, 0));
    return fonts;
  };
  const std::u16string match = ResourceString(13504), only424 = ResourceString(13506),
                       never = ResourceString(13505);
  struct Case {
    const char* edge;
    std::vector<std::pair<int32_t, bool>> lists;  // id, holds a font
    std::vector<std::u16string> entries;
    int shownForTwo;  // the entry a stored 2 shows
  };
  // With list 424 alone, taking only its fonts equals taking all printer fonts, so a stored 2
  // shows entry 0. Without a font in 424 nothing can match, so it shows the "never" entry.
  const Case cases[] = {
      {"no font lists", {}, {match, never}, 1},
      {"the built-in list only (the shipped models)", {{0, true}}, {match, never}, 1},
      {"an empty list 424", {{0, true}, {424, false}}, {match, never}, 1},
      {"list 424 only: 2 matches as 0", {{424, true}}, {match, never}, 0},
      {"list 424 and another", {{0, true}, {424, true}}, {match, only424, never}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    auto* lists = new GDeviceFontListComposite(414);
    for (const auto& [id, withFont] : c.lists) lists->AddList(list(id, withFont));
    // The driver outlives the pass, so the lists of the case before are removed first; otherwise
    // the configuration would hold two composites 414.
    delete driver_.Configuration().RemoveChildById(414);
    driver_.Configure(lists);
    SetSetting(571, 2);
    ASSERT_NE(OpenPage(), nullptr);
    const auto shown = ListOf(Window(), kMatching);
    EXPECT_EQ(shown.texts, c.entries);
    EXPECT_EQ(shown.selection, c.shownForTwo);
    EXPECT_EQ(SettingValue(571), 2) << "shown, not stored";
    // Three entries mean the middle one stands for value 2, so entry 1 has to store 2 here, while
    // in the two-entry list of the first test it stored 1.
    if (c.entries.size() == 3) {
      ASSERT_TRUE(UiSelect(Item(kMatching), 1));
      EXPECT_EQ(SettingValue(571), 2);
    }
    Close();
  }
}

TEST_F(GPostScriptControlsTest, ThePageHandlingControlsWriteTheirSettings) {
  ASSERT_NE(OpenPage(), nullptr);
  EXPECT_EQ(ListOf(Window(), kHandling).texts,
            (std::vector<std::u16string>{ResourceString(13508), ResourceString(13509)}));
  ASSERT_TRUE(UiSelect(Item(kHandling), 1));
  EXPECT_EQ(SettingValue(574), 1);
  ASSERT_TRUE(UiClick(Item(kMirror)));
  EXPECT_EQ(SettingValue(575), 1);
  EXPECT_EQ(SettingValue(576), 0);
  // Mirror goes on, negative goes on, mirror goes off. Negative staying at 1 shows that the two
  // boxes do not write each other's setting.
  ASSERT_TRUE(UiClick(Item(kNegative)));
  ASSERT_TRUE(UiClick(Item(kMirror)));
  EXPECT_EQ(SettingValue(575), 0);
  EXPECT_EQ(SettingValue(576), 1);
}

TEST_F(GPostScriptControlsTest, TheOptionsButtonRunsTheSubDialog) {
  ASSERT_NE(OpenPage(), nullptr);
  GDialogControlBase* button = OptionsButton();
  ASSERT_NE(button, nullptr);
  struct Case {
    int end;
    int32_t changed;
    int option577, option579;
  };
  // Cancel has to run first: it leaves 577 at 0 and 579 at 1, which the checks inside the dialog
  // expect again in the OK pass.
  for (const Case& c : {Case{IDCANCEL, 0, 0, 1}, Case{IDOK, 1, 1, 0}}) {
    SCOPED_TRACE(c.end);
    std::u16string caption;
    // The driver is set before the button is pressed, because the dialog runs inside OnMessage and
    // does not return until it is ended. The click on the end button therefore comes last.
    UiSetModalDriver([&](HWND dialog) {
      UiWindowInfo info;
      UiGetWindowInfo(dialog, &info);
      caption = info.text;
      EXPECT_EQ(IsDlgButtonChecked(dialog, 6701), static_cast<UINT>(BST_UNCHECKED)) << "578";
      EXPECT_EQ(IsDlgButtonChecked(dialog, 6706), static_cast<UINT>(BST_CHECKED)) << "579";
      UiClick(GetDlgItem(dialog, 6704));
      UiClick(GetDlgItem(dialog, 6706));
      EXPECT_EQ(SettingValue(577), 1) << "stored while the dialog runs";
      UiClick(GetDlgItem(dialog, c.end));
    });
    Document().BeginChange(Window());
    // The control's answer is what is tested, so the message goes straight to it, with the test
    // opening and closing the change around it. OK reports 1 and Cancel 0.
    EXPECT_EQ(button->OnMessage(WM_COMMAND, kOptionsButton, 0), c.changed);
    Document().EndChange();
    EXPECT_EQ(caption, u"PostScript Options");
    EXPECT_EQ(SettingValue(577), c.option577);
    EXPECT_EQ(SettingValue(579), c.option579);
  }
}

TEST_F(GPostScriptControlsTest, OnlyTheThirdOptionFollowsItsLock) {
  SetStatus(0x40000073, 1);
  SetStatus(0x40000049, 2);
  ASSERT_NE(OpenPage(), nullptr);
  for (int item : {kFormats, kMatching, kHandling, kMirror, kNegative, kOptionsButton})
    EXPECT_TRUE(Enabled(item)) << item;
  std::vector<int> enabled;
  // The dialog's items exist only while it runs, so their state is collected in the driver and
  // compared after it has closed.
  UiSetModalDriver([&](HWND dialog) {
    for (int item : {6704, 6705, 6706, 6701, 6702})
      if (IsWindowEnabled(GetDlgItem(dialog, item))) enabled.push_back(item);
    UiClick(GetDlgItem(dialog, IDCANCEL));
  });
  ASSERT_TRUE(UiClick(Item(kOptionsButton)));
  EXPECT_EQ(enabled, (std::vector<int>{6704, 6705, 6701, 6702}));
}

// The fixture module has no text for the Type 1 outlines.
class GPostScriptWithoutOutlineFontsTest : public PageTestBase {};

TEST_F(GPostScriptWithoutOutlineFontsTest, TwoEntriesAndTheBitmapFormatAtOnce) {
  block_.info.jobSettings->AddChild(Value(570, 0));
  block_.info.jobSettings->AddChild(Value(293, 0));
  block_.info.jobSettings->AddChild(Value(571, 0));
  // The dialog has no procedure and no page behind it, so the test calls SetDialog and StoreField
  // on the control itself.
  HWND dialog = CreateDialogParamW(GetResourceModule(), MAKEINTRESOURCEW(650), nullptr, nullptr, 0);
  ASSERT_NE(dialog, nullptr);
  const GItemHelp items[] = {{651, kNoHelp}, {652, 802}, {653, kNoHelp}, {654, 803}, {0, 0}};
  GPostScriptOutputControl control(new GPostScriptOutputAdapter(&Document()), items);
  control.SetDialog(dialog);
  EXPECT_EQ(ListOf(dialog, 652).texts,
            (std::vector<std::u16string>{u"Native TrueType", u"Bitmaps"}));
  // The stored 0 is replaced as soon as the control gets its dialog, without a choice by the user;
  // with the outline entry present the same 0 stays untouched.
  EXPECT_EQ(SettingValue(570), 1);
  EXPECT_EQ(SettingValue(293), 1);
  // Nothing selected stores the bitmap format.
  SetSetting(570, 0);
  control.StoreField(1);
  EXPECT_EQ(SettingValue(570), 1);
  // No page owns this window, so the test destroys it itself.
  DestroyWindow(dialog);
}

}  // namespace
