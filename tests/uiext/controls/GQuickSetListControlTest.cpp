// The quick-set box on a page: the mode its first attach picks, typing and
// storing a name (the name prompt for blanks, the questions for a name that
// exists), a settings change, picking a quick set, renaming, deleting, and
// its place on the document pages.
#include <gtest/gtest.h>

#include <algorithm>

#include "device/GAttributeIds.h"
#include "tests/uiext/UIExtQuickSetSupport.h"
#include "uiext/controls/GNameEntryDialog.h"
#include "uiext/framework/GUiStateIds.h"
#include "uiext/sheets/GPageSet.h"

namespace {

using namespace uiext_test;
using Names = std::vector<std::string>;

// The tests drive the real controls and then read back the page's items, the document's settings
// and the stored pool. The modes they expect from GetMode are 0 for the factory defaults, 1 for a
// stored set whose settings match, 2 for Untitled, 3 for typing over the name of a selected set
// (the button renames) and 4 for typing a new name (the button saves). A country paper of A4 opens
// a Letter sheet in mode 2, which is how the tests that store a name right away start.
class GQuickSetListControlTest : public QuickSetTestBase {
 protected:
  std::u16string NamesText() { return Info(kNamesItem).text; }
  std::u16string ButtonText() { return Info(kActionItem).text; }
  bool ButtonEnabled() { return Info(kActionItem).enabled; }
  // Expected to be 1 while the box is Untitled and 0 once the factory defaults or a stored set is
  // selected.
  int Modified() { return Setting(GQuickSetAdapter::kModifiedId); }
  // The name prompt answers OK with `name`, or Cancel when null; counts its runs.
  void AnswerPrompt(const char16_t* name) {
    // Has to be installed before the click that opens the prompt, because that click returns only
    // after the dialog has closed. The pointer itself is captured, not the text, so the name must
    // live until then; the callers pass literals.
    UiSetModalDriver([this, name](HWND dialog) {
      ++prompts_;
      UiType(GetDlgItem(dialog, GNameEntryDialog::kNameItem), name != nullptr ? name : u"");
      UiClick(GetDlgItem(dialog, name != nullptr ? IDOK : IDCANCEL));
    });
  }
  // Types a name and clicks the action button.
  void TypeAndClick(const char16_t* name) {
    // Typing comes first because it sets the mode the button acts on. From Untitled it leads to 4
    // and a save, but from a selected set with unchanged settings it leads to 3 and a rename.
    UiType(Item(kNamesItem), name);
    UiClick(Item(kActionItem));
  }

  // Counts across prompts, so a test that runs several cases sets it back to 0 before each one.
  int prompts_ = 0;
};

TEST_F(GQuickSetListControlTest, TheFirstAttachPicksTheModeFromTheSettings) {
  struct Case {
    const char* edge;
    int16_t countryPaper, paper, pages;
    const char* selected;  // 376 before the sheet opens; null: none
    int16_t modified;      // 377 before the sheet opens; -1: none
    int16_t mode;
    std::u16string shown;
  };
  // The third case shows the fallback: "Four up" is selected, but one page per sheet does not
  // match it, and since Letter is the country's paper the box falls back to the factory defaults
  // rather than to Untitled. The fourth and fifth differ only in the modified mark, which alone
  // turns mode 1 into mode 2.
  const Case cases[] = {
      {"the factory defaults", kLetter, kLetter, 1, nullptr, -1, 0, u"Factory Defaults"},
      {"not the country's paper", kA4, kLetter, 1, nullptr, -1, 2, u"Untitled"},
      {"a selected set that does not match", kLetter, kLetter, 1, "Four up", 0, 0,
       u"Factory Defaults"},
      {"a matching set marked modified", kA4, kA4, 2, "Draft 2-up", 1, 2, u"Untitled"},
      {"a matching set", kA4, kA4, 2, "Draft 2-up", 0, 1, u"Draft 2-up"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    NewSheet();
    // Clears what an earlier case left behind, so that the list below can be the same for every
    // case.
    data_->values.clear();
    driver_.countryPaper = c.countryPaper;
    GValueAttribute paper(c.paper, AttributeId::kPaperSize);
    // The settings have to be in place before OpenPage, because the mode is picked when the box is
    // attached and not when a setting is replaced.
    Settings()->ReplaceById(AttributeId::kPaperSize, &paper);
    GValueAttribute pages(c.pages, kPagesPerSheet);
    Settings()->ReplaceById(kPagesPerSheet, &pages);
    // A null name or a modified value of -1 leaves the attribute out altogether, which is a
    // different start from one that holds an empty name or 0.
    if (c.selected != nullptr) Settings()->AddChild(String(GQuickSetAdapter::kNameId, c.selected));
    if (c.modified >= 0) Settings()->AddChild(Value(GQuickSetAdapter::kModifiedId, c.modified));
    GQuickSetListControl* box = OpenPage();
    EXPECT_EQ(box->GetMode(), c.mode);
    EXPECT_EQ(NamesText(), c.shown);
    // Untitled is a state of the box and not an entry, so it is missing here even in the cases
    // that show it.
    EXPECT_EQ(Info(kNamesItem).items,
              (std::vector<std::u16string>{u"Draft 2-up", u"Four up", u"", u"Factory Defaults"}));
    // The factory defaults cannot be deleted: the button keeps the label Delete in mode 0 but is
    // disabled.
    EXPECT_EQ(ButtonEnabled(), c.mode != 0);
    EXPECT_EQ(ButtonText(), c.mode == 2 ? u"Save" : u"Delete");
    EXPECT_EQ(Modified(), c.mode == 2 ? 1 : 0);
    // Attaching also writes the name back. The third case comes in with "Four up" and leaves with
    // "Factory Defaults", so the setting agrees with what the box shows.
    EXPECT_EQ(SelectedName(), RWCString(c.mode == 2   ? "Untitled"
                                        : c.mode == 0 ? "Factory Defaults"
                                                      : c.selected));
  }
}

TEST_F(GQuickSetListControlTest, ATypedNameIsStoredAsTypedAndNewSheetsListIt) {
  OpenPage();
  // Gives the new set a value that differs from a fresh sheet's 1, so that restoring it further
  // down can be seen.
  ChangeSetting(kPagesPerSheet, 2);
  page_->UpdateControls(1);
  UiType(Item(kNamesItem), u"Draft 2-up ");
  EXPECT_EQ(ButtonText(), u"Save");
  EXPECT_EQ(Info(0).defaultId, kActionItem) << "Enter stores while a name is typed";
  UiClick(Item(kActionItem));
  // A new entry goes to the end of the pool, here even behind the factory entry.
  EXPECT_EQ(PoolNames(), (Names{"Draft 2-up", "Four up", "", "Factory Defaults", "Draft 2-up "}))
      << "trailing blanks kept: another name than the preset's";
  EXPECT_EQ(SelectedName(), RWCString("Draft 2-up "));
  EXPECT_EQ(Modified(), 0);
  EXPECT_EQ(ButtonText(), u"Delete");
  EXPECT_EQ(Info(0).defaultId, IDOK);
  // The style is checked as well as the default id: a button still drawn as the default would
  // mislead the user after Enter has gone back to OK.
  EXPECT_EQ(Info(kActionItem).style & BS_TYPEMASK, BS_PUSHBUTTON);

  // The next sheet lists it (the factory entry is no longer stored) and
  // picking it restores its settings.
  NewSheet();
  GQuickSetListControl* box = OpenPage();
  // The fresh sheet starts with 1 again, so the 2 read after the selection can only come from the
  // stored set.
  EXPECT_EQ(Setting(kPagesPerSheet), 1);
  const std::vector<std::u16string> items = Info(kNamesItem).items;
  // Two named presets, the one with the empty name, the stored set and the factory entry make
  // five. An assertion, because the indexes 3 and 4 are read next.
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[3], u"Draft 2-up ");
  EXPECT_EQ(items[4], u"Factory Defaults");
  UiSelect(Item(kNamesItem), 3);
  EXPECT_EQ(Setting(kPagesPerSheet), 2);
  EXPECT_EQ(box->GetMode(), 1);
  EXPECT_EQ(SelectedName(), RWCString("Draft 2-up "));
  UiSelect(Item(kNamesItem), 4);
  EXPECT_EQ(Setting(kPagesPerSheet), 1);
  EXPECT_EQ(box->GetMode(), 0);
  EXPECT_FALSE(ButtonEnabled());
}

// The restore button asks first: Cancel changes nothing, OK puts the
// printer's defaults in place of every setting (copies too, which no quick
// set holds) and selects the factory defaults; picking the factory defaults
// from the list gives the same settings without asking.
TEST_F(GQuickSetListControlTest, RestoringTheDefaultsAsksAndEqualsTheFactoryQuickSet) {
  // Supplies the settings that the restore button puts in, so that the expected values after OK
  // are known: 1 copy and 1 page per sheet.
  driver_.defaults = [] { return JobSettings(); };
  GQuickSetListControl* box = OpenPage();
  // Moves both a setting that quick sets hold and one that they do not. Used twice, so the button
  // and the list entry start from the same changed sheet.
  const auto userChanges = [&] {
    ChangeSetting(AttributeId::kCopies, 3);
    ChangeSetting(kPagesPerSheet, 4);
    page_->UpdateControls(1);
    EXPECT_EQ(box->GetMode(), 2);
  };
  userChanges();
  // Kept as a pointer: after Cancel the document must still hold the very same settings object,
  // not merely an equal one.
  GAttributeComposite* before = Settings();
  // The answer is queued before the click because the message box opens and closes within it.
  UiQueueMessageBoxAnswer(IDCANCEL);
  UiClick(Item(kRestoreItem));
  EXPECT_EQ(Settings(), before);
  EXPECT_EQ(Setting(AttributeId::kCopies), 3);
  EXPECT_EQ(Setting(kPagesPerSheet), 4);
  EXPECT_EQ(box->GetMode(), 2);

  UiQueueMessageBoxAnswer(IDOK);
  UiClick(Item(kRestoreItem));
  EXPECT_EQ(Setting(AttributeId::kCopies), 1);
  EXPECT_EQ(Setting(kPagesPerSheet), 1);
  EXPECT_EQ(box->GetMode(), 0);
  EXPECT_EQ(SelectedName(), RWCString("Factory Defaults"));
  EXPECT_EQ(NamesText(), u"Factory Defaults");
  EXPECT_FALSE(ButtonEnabled());
  // The list holds the boxes of both clicks, the cancelled one and the confirmed one, and the same
  // question is expected of each.
  const std::vector<UiMessageBox> boxes = UiMessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  for (const UiMessageBox& question : boxes) {
    EXPECT_EQ(question.text, u"Restore the defaults?");
    EXPECT_EQ(question.caption, u"Restore");
    EXPECT_EQ(question.type, static_cast<UINT>(MB_OKCANCEL | MB_ICONQUESTION));
  }

  userChanges();
  const std::vector<std::u16string> items = Info(kNamesItem).items;
  // The entry is looked up by name so that the test does not hang on its position; the assertion
  // keeps an index past the end from reaching UiSelect.
  const auto factory = std::find(items.begin(), items.end(), u"Factory Defaults");
  ASSERT_NE(factory, items.end());
  UiSelect(Item(kNamesItem), static_cast<int>(factory - items.begin()));
  EXPECT_EQ(Setting(AttributeId::kCopies), 1);
  EXPECT_EQ(Setting(kPagesPerSheet), 1);
  EXPECT_EQ(box->GetMode(), 0);
  EXPECT_EQ(UiMessageBoxes().size(), 2u) << "no question for the quick set";
}

TEST_F(GQuickSetListControlTest, BlanksOrTheUntitledNameOpenTheNamePrompt) {
  struct Case {
    const char* edge;
    const char16_t* typed;
    const char16_t* answer;  // null: Cancel
    Names names;
  };
  // The prompt's answer is stored as typed, blanks included, so " x " keeps both of its own.
  // Blanks ask for a name only when nothing else was typed.
  const Case cases[] = {
      {"blanks alone", u"   ", u"Mine", {"Draft 2-up", "Four up", "", "Factory Defaults", "Mine"}},
      {"the untitled name",
       u"Untitled",
       u" x ",
       {"Draft 2-up", "Four up", "", "Factory Defaults", " x "}},
      {"Cancel", u"  ", nullptr, {"Draft 2-up", "Four up", "", "Factory Defaults"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    NewSheet();
    data_->values.clear();
    // Makes the box start Untitled, so the typed text is a new name to save and not a rename.
    driver_.countryPaper = kA4;
    GQuickSetListControl* box = OpenPage();
    prompts_ = 0;
    AnswerPrompt(c.answer);
    TypeAndClick(c.typed);
    EXPECT_EQ(prompts_, 1);
    EXPECT_EQ(PoolNames(), c.names);
    // After Cancel the box is still in the middle of entering a name, hence 4 and not the 2 it
    // started with.
    EXPECT_EQ(box->GetMode(), c.answer != nullptr ? 1 : 4);
    if (c.answer != nullptr) {
      EXPECT_EQ(NamesText(), c.answer);
    }
  }
}

TEST_F(GQuickSetListControlTest, AnExistingNameIsReplacedOnlyAfterConfirmingAndNeverTheFactorys) {
  driver_.countryPaper = kA4;
  GQuickSetListControl* box = OpenPage();
  // The first try is declined: the pool keeps its order and the typed name stays in the box, with
  // the focus on it, so it can be changed at once.
  UiQueueMessageBoxAnswer(IDNO);
  TypeAndClick(u"Four up");
  EXPECT_EQ(PoolNames(), (Names{"Draft 2-up", "Four up", "", "Factory Defaults"}));
  EXPECT_EQ(box->GetMode(), 4);
  EXPECT_EQ(GetFocus(), Item(kNamesItem));
  UiQueueMessageBoxAnswer(IDYES);
  // Nothing is typed again; the second click works on the text left from the declined try.
  UiClick(Item(kActionItem));
  EXPECT_EQ(PoolNames(), (Names{"Draft 2-up", "", "Factory Defaults", "Four up"}))
      << "replaced at the end";
  // The entry now holds the sheet's own single page per sheet, which shows that the content was
  // replaced and not just moved to the end.
  EXPECT_EQ(ValueIn(Entry("Four up"), kPagesPerSheet), 1);
  EXPECT_EQ(box->GetMode(), 1);

  // Serves two ends. It takes the box out of mode 1, so the next typed name is saved and not
  // renamed, and it gives the sheet a duplex value that would show up in the factory entry if the
  // save went through.
  ChangeSetting(AttributeId::kDuplex, 0);
  page_->UpdateControls(1);
  TypeAndClick(u"Factory Defaults");
  EXPECT_EQ(box->GetMode(), 4);
  EXPECT_EQ(ValueIn(Entry("Factory Defaults"), AttributeId::kDuplex), AttributeId::kDuplexLongEdge);
  const std::vector<UiMessageBox> boxes = UiMessageBoxes();
  // One question declined, one confirmed and one error. The factory name leads straight to the
  // error, without the question about replacing.
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].text, u"Replace the quick set?");
  EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
  EXPECT_EQ(boxes[2].text, u"Not the factory defaults");
  EXPECT_EQ(boxes[2].caption, u"Quick Sets");
  EXPECT_EQ(boxes[2].type, static_cast<UINT>(MB_ICONERROR));
}

TEST_F(GQuickSetListControlTest, ChangingASettingOfTheSelectedQuickSetMakesItUntitled) {
  driver_.countryPaper = kA4;
  GQuickSetListControl* box = OpenPage();
  TypeAndClick(u"Mine");
  ASSERT_EQ(box->GetMode(), 1);
  // An update without a change has to keep mode 1, so the switch to Untitled below is due to the
  // changed setting and not to the call.
  page_->UpdateControls(0);
  EXPECT_EQ(box->GetMode(), 1) << "nothing changed";

  ChangeSetting(AttributeId::kOrientation, 90);
  page_->UpdateControls(0);
  EXPECT_EQ(box->GetMode(), 2);
  EXPECT_EQ(NamesText(), u"Untitled");
  // No entry is selected, since Untitled is not in the list; the name appears only as the edit
  // box's text.
  EXPECT_EQ(Info(kNamesItem).selection, -1);
  EXPECT_EQ(ButtonText(), u"Save");
  EXPECT_EQ(Modified(), 1);
  EXPECT_EQ(SelectedName(), RWCString("Untitled"));
  EXPECT_EQ(ValueIn(Entry("Mine"), AttributeId::kOrientation), 0) << "the quick set keeps its own";
}

TEST_F(GQuickSetListControlTest, TypingOverAStoredNameRenamesIt) {
  driver_.countryPaper = kA4;
  GQuickSetListControl* box = OpenPage();
  TypeAndClick(u"Mine");
  // Without this change "Other" would rename "Mine". With it the box is Untitled first, and
  // "Other" becomes a second stored set.
  ChangeSetting(kPagesPerSheet, 4);
  page_->UpdateControls(0);
  TypeAndClick(u"Other");
  ASSERT_EQ(box->GetMode(), 1);
  UiType(Item(kNamesItem), u"Four up");
  EXPECT_EQ(box->GetMode(), 3);
  EXPECT_EQ(ButtonText(), u"Rename");
  UiQueueMessageBoxAnswer(IDYES);
  UiClick(Item(kActionItem));
  // Six entries become five: "Other" takes the name "Four up" and stays at the end, while the
  // preset that had the name is dropped from second place.
  EXPECT_EQ(PoolNames(), (Names{"Draft 2-up", "", "Factory Defaults", "Mine", "Four up"}))
      << "the entry that had the name is gone";
  EXPECT_EQ(SelectedName(), RWCString("Four up"));
  EXPECT_EQ(box->GetMode(), 1);

  // Onto the factory defaults: refused, whatever the answer.
  TypeAndClick(u"Factory Defaults");
  EXPECT_EQ(PoolNames(), (Names{"Draft 2-up", "", "Factory Defaults", "Mine", "Four up"}));
  EXPECT_EQ(box->GetMode(), 3);
  EXPECT_EQ(UiMessageBoxes().back().text, u"Not the factory defaults");
  // A settings change while renaming turns it into a new name.
  ChangeSetting(AttributeId::kOrientation, 90);
  // The changed settings no longer belong to the selected set, so there is nothing left to rename.
  // The update is what makes the box notice and go from 3 to 4.
  page_->UpdateControls(0);
  EXPECT_EQ(box->GetMode(), 4);
  EXPECT_EQ(ButtonText(), u"Save");
}

TEST_F(GQuickSetListControlTest, DeletingAsksFirst) {
  driver_.countryPaper = kA4;
  GQuickSetListControl* box = OpenPage();
  TypeAndClick(u"Mine");
  UiQueueMessageBoxAnswer(IDCANCEL);
  UiClick(Item(kActionItem));
  EXPECT_EQ(Entry("Mine") != nullptr, true);
  UiQueueMessageBoxAnswer(IDOK);
  UiClick(Item(kActionItem));
  EXPECT_EQ(Entry("Mine"), nullptr);
  // Deleting takes away the entry, not the settings. They now match no stored set, and with A4 as
  // the country's paper they are not the factory defaults either.
  EXPECT_EQ(box->GetMode(), 2);
  EXPECT_EQ(NamesText(), u"Untitled");
  const std::vector<UiMessageBox> boxes = UiMessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, u"Delete?");
  EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OKCANCEL | MB_ICONEXCLAMATION));
}

TEST_F(GQuickSetListControlTest, AFullPoolRefusesAndTheBoxStaysAsItIs) {
  driver_.countryPaper = kA4;
  GQuickSetListControl* box = OpenPage();
  // Three presets and the factory entry: seven more fill the pool to 11.
  // Each is another setting, or typing would rename the one before.
  for (int16_t i = 0; i < 7; ++i) {
    // Alternates 2, 4, 2 and so on, so that each round differs from the set just stored and from
    // the sheet's initial 1.
    ChangeSetting(kPagesPerSheet, i % 2 == 0 ? 2 : 4);
    page_->UpdateControls(0);
    ASSERT_EQ(box->GetMode(), 2);
    // Stores the names "a" to "g". The temporary string lives until the call has returned, so its
    // pointer stays valid throughout.
    TypeAndClick(std::u16string(1, static_cast<char16_t>(u'a' + i)).c_str());
  }
  ASSERT_EQ(Pool()->Entries(), 11u);
  // Leaves the set stored last, so the twelfth name is a save that needs a new entry and not a
  // rename, which would fit into a full pool.
  ChangeSetting(AttributeId::kOrientation, 90);
  page_->UpdateControls(0);
  TypeAndClick(u"Twelfth");
  EXPECT_EQ(Pool()->Entries(), 11u);
  EXPECT_EQ(UiMessageBoxes().back().text, u"Pool full");
  // The refused name stays in the box, still unsaved, so the user can delete another set or try
  // again without losing it.
  EXPECT_EQ(box->GetMode(), 4);
  EXPECT_EQ(NamesText(), u"Twelfth");
}

TEST_F(GQuickSetListControlTest, AReadOnlySheetDisablesTheButton) {
  driver_.countryPaper = kA4;
  // Added before the page is opened, so the box is already locked when it is attached.
  Document().AddStatusChild(Value(UiStateId::kReadOnlyLock, 1));
  GQuickSetListControl* box = OpenPage();
  EXPECT_EQ(box->GetMode(), 2);
  // Mode 2 enables the button on a sheet that may be edited, so it is the lock that disables it
  // here.
  EXPECT_FALSE(ButtonEnabled());
  UiType(Item(kNamesItem), u"Mine");
  EXPECT_NE(Info(0).defaultId, kActionItem) << "no default button without editing";
}

// Every document page holds the box after the about logo and before the
// page-wide indicator; the colour page, without that indicator, ends with
// it; the device pages have none.
TEST_F(GQuickSetListControlTest, EveryDocumentPageCarriesTheBox) {
  using Builder = GPropertyPage* (*)(const GPageBuildContext&);
  struct Case {
    const char* page;
    Builder build;
    int fromEnd;  // where the box is, counted from the last control; 0: none
  };
  const Case cases[] = {
      {"basics", BuildBasicsPage, 2},          {"paper", BuildPaperPage, 2},
      {"finishing", BuildFinishingPage, 2},    {"destination", BuildDestinationPage, 2},
      {"PostScript", BuildPostScriptPage, 2},  {"effects", BuildEffectsPage, 2},
      {"colour", BuildColorPage, 1},           {"paper trays", BuildTrayPage, 0},
      {"device settings", BuildDevicePage, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    // Declared ahead of the page, and therefore destroyed after it, since the context hands its
    // address to the builder.
    PROPSHEETPAGEW record{};
    record.dwSize = sizeof record;
    GPageBuildContext context;
    context.page = &record;
    context.resources = GetResourceModule();
    context.document = &Document();
    context.languageClass = kLanguagePclXL;
    std::unique_ptr<GPropertyPage> page(c.build(context));
    ASSERT_NE(page, nullptr);
    const auto& controls = page->GetControls();
    // Collects every position instead of stopping at the first, so a page that carries the box
    // twice fails as well.
    std::vector<size_t> boxes;
    for (size_t i = 0; i < controls.size(); ++i)
      if (dynamic_cast<GQuickSetListControl*>(controls[i].get()) != nullptr) boxes.push_back(i);
    if (c.fromEnd == 0) {
      EXPECT_TRUE(boxes.empty());
      continue;
    }
    ASSERT_EQ(boxes.size(), 1u);
    // Counting from the end does not depend on how many controls a page has before the box: the
    // last control gives 1, the one before it 2.
    EXPECT_EQ(controls.size() - boxes[0], static_cast<size_t>(c.fromEnd));
    const GItemHelp* items = controls[boxes[0]]->GetHelpTable();
    EXPECT_EQ(items[0].itemId, 1011u);
    EXPECT_EQ(items[0].helpId, 902u);
    EXPECT_EQ(items[1].itemId, 1012u);
    EXPECT_EQ(items[1].helpId, 903u);
    EXPECT_EQ(items[2].itemId, 1016u) << "the restore button";
    EXPECT_EQ(items[2].helpId, 904u);
    // A zero item id closes the help table, so the box has exactly three items with help.
    EXPECT_EQ(items[3].itemId, 0u);
  }
}

}  // namespace
