// The media type list of the paper page (item 2018) and the colour page's
// choice between automatic colour matching and the user's own values
// (items 14002, 14003, with the note 13523 of the colour settings): what
// the list offers, which of 261 and 262 a choice writes, and how an
// automatic colour mode (304) follows the transparencies among the media.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "device/GAttributeIds.h"
#include "device/GChromaWiseAttribute.h"
#include "device/GFormToTrayDatabase.h"
#include "foundation/MPersistentComposite.h"
#include "tests/uiext/UIExtModuleSupport.h"
#include "uiext/framework/GSettingsDialog.h"
#include "uiext/framework/GUiStateIds.h"
#include "uiext/paper/GMediaType.h"
#include "uiext/quality/GColorMode.h"
#include "uiext/sheets/GPageSet.h"

namespace {

using namespace uiext_test;

// Checks how the media type of the first and the other pages, the automatic colour modes and the
// colour matching values of the job depend on one another. Tests fill the settings through
// UseMedia, open a page with the control under test, choose or click, and read the settings back.
// The driver's configuration holds one set of default values for paper and one for transparencies;
// comparing the job's set with the fitting one decides between automatic and custom. A case that
// needs a fresh start closes the page, drops the document and builds its settings before opening
// again.
constexpr uint16_t kPaperPage = 2000;
constexpr uint16_t kColorPage = 14000;
constexpr uint16_t kColorSettings = 14501;
constexpr int kMediaList = 2018;
constexpr int kAutomatic = 14002, kCustom = 14003, kPicture = 14001, kNote = 13523;
constexpr int16_t kLetter = 1, kA4 = 23;
// Media codes are also the ids of the strings that name them: the same number goes into a tray
// assignment and into ResourceString.
constexpr int16_t kLetterhead = 11104, kTransparency = 11105, kHeavy = 11119;
constexpr int32_t kEditingOtherPages = UiStateId::kEditingOtherPages;

// The configuration's values for paper (208) and transparencies (227), and
// a job value that is neither.
GChromaWiseAttribute* Matching(int32_t id, uint8_t base) {
  // Six consecutive bytes from `base`, so the sets below cover 10 to 15, 40 to 45 and 70 to 75.
  // They do not overlap, and the first byte is enough to tell them apart.
  return new GChromaWiseAttribute(id, base, base + 1, base + 2, base + 3, base + 4, base + 5);
}
constexpr uint8_t kPaperValues = 10, kTransparencyValues = 40, kOwnValues = 70;

// Each triple is tray, form and media type. An empty list makes a database that is present but
// assigns nothing, which is a case of its own.
GFormToTrayDatabase* Database(std::vector<std::array<int16_t, 3>> assignments) {
  auto* database = new GFormToTrayDatabase();
  database->SetId(AttributeId::kFormToTray);
  for (const auto& [tray, form, media] : assignments) database->SetAssociation(tray, form, media);
  return database;
}

// The printer's own media types are plain strings; their place in the list is what tells them
// apart, as they all get id 0.
GAttributeComposite* UserTypes(std::vector<const char*> names) {
  std::vector<GObjectBase*> children;
  for (const char* name : names) children.push_back(String(0, name));
  return Composite(AttributeId::kUserForms, std::move(children));
}

class GMediaTypeTest : public ModulePageTest {
 protected:
  // Configured before a test opens its document, as both sets are what the job's values are
  // compared with.
  GMediaTypeTest() {
    driver_.Configure(Matching(208, kPaperValues));
    driver_.Configure(Matching(227, kTransparencyValues));
  }
  // Job settings with the media types, 264, 304 and 295 (at the paper's
  // values), and whatever else a case adds.
  void UseMedia(const char* first, const char* other, int16_t separate, int16_t mode,
                std::vector<GObjectBase*> more = {}, int16_t outputPaper = 0) {
    std::vector<GObjectBase*> children{String(261, first),   String(262, other),
                                       Value(264, separate), Value(304, mode),
                                       Value(260, kLetter),  Value(270, outputPaper),
                                       Value(272, kA4),      Matching(295, kPaperValues)};
    // The pointers themselves go into the settings, so objects passed as `more` serve one call;
    // cases build their own.
    children.insert(children.end(), more.begin(), more.end());
    UseSettings(std::move(children));
  }
  HWND OpenList() {
    const GItemHelp items[] = {{kMediaList, 203}, {0, 0}};
    return Open(kPaperPage, {new GMediaTypeListControl(new GMediaTypeAdapter(&Document()), items)});
  }
  HWND OpenColorPage() {
    const GItemHelp items[] = {{kAutomatic, 1205}, {kCustom, 1206}, {kPicture, kNoHelp}, {0, 0}};
    return Open(kColorPage, {new GColorModeControl(new GColorModeAdapter(&Document()), items)});
  }
  // The index of the entry with that text, -1 when it is not listed.
  int EntryOf(const std::u16string& text) {
    // Looked up by text, because an entry's index shifts with the types that the trays let
    // through.
    const ListState list = ListOf(Window(), kMediaList);
    for (size_t i = 0; i < list.texts.size(); ++i)
      if (list.texts[i] == text) return static_cast<int>(i);
    return -1;
  }
  bool Choose(const std::u16string& text) {
    const int entry = EntryOf(text);
    // A text that is not listed gives false without selecting anything, so the test stops there
    // instead of choosing another entry.
    return entry >= 0 && UiSelect(Item(kMediaList), entry);
  }
  std::u16string Selected() {
    const ListState list = ListOf(Window(), kMediaList);
    return list.selection >= 0 ? list.texts[list.selection] : u"<none>";
  }
  // The first byte of 295: which values the job holds.
  int JobValues() {
    uint8_t byte = 0;
    auto* attribute = static_cast<GChromaWiseAttribute*>(Settings()->FindById(295));
    // A byte is 0 to 255, so -1 cannot be taken for a value; it means that 295 is missing or could
    // not be read. The cast relies on UseMedia having put a GChromaWiseAttribute there.
    return attribute != nullptr && attribute->GetSetting(0, 0, &byte) ? byte : -1;
  }
};

std::vector<std::u16string> BuiltInTexts(std::vector<int16_t> codes) {
  std::vector<std::u16string> texts;
  for (int16_t code : codes) texts.push_back(ResourceString(static_cast<uint16_t>(code)));
  return texts;
}

// 11 codes from 11101 to 11111 and 5 from 11119 to 11123, in the order the list shows them; the
// codes between the two runs are not offered.
std::vector<int16_t> AllBuiltIn() {
  std::vector<int16_t> codes;
  for (int16_t code = 11101; code <= 11111; ++code) codes.push_back(code);
  for (int16_t code = 11119; code <= 11123; ++code) codes.push_back(code);
  return codes;
}

TEST_F(GMediaTypeTest, OffersTheBuiltInTypesAndFiveOfThePrintersWithinTheTrays) {
  struct Case {
    const char* edge;
    std::vector<GObjectBase*> more;
    // Goes into 270. With 1 the trays are matched against the paper in 272, A4 here, instead of
    // the one in 260, Letter.
    int16_t outputPaper;
    std::vector<int16_t> builtIn;
    // All the printer's types a case expects, even beyond the five that fit; the loop below cuts
    // the list.
    std::vector<std::u16string> user;
  };
  // Tray 1 holds Letter with letterhead and with the printer's "Fine"
  // (11132); tray 2 holds A4 with transparencies.
  auto trays = [] {
    // A new database on each call, as two cases need one each. "Fine" is assigned with Letter and
    // "Matte" nowhere, so Letter offers "Fine" alone and A4 neither.
    return Database({{1, kLetter, kLetterhead}, {4, kLetter, 11132}, {2, kA4, kTransparency}});
  };
  // Types offered whatever the trays hold: the empty type 11101 and the five late ones.
  std::vector<int16_t> unassigned{11101};
  for (int16_t code = 11119; code <= 11123; ++code) unassigned.push_back(code);
  std::vector<int16_t> letter{11101, kLetterhead};
  // Skips 11101, which already leads the list. Letter thus expects 11101, 11104, then 11119 to
  // 11123; A4 has 11105 in place of 11104.
  letter.insert(letter.end(), unassigned.begin() + 1, unassigned.end());
  std::vector<int16_t> a4{11101, kTransparency};
  a4.insert(a4.end(), unassigned.begin() + 1, unassigned.end());
  Case cases[] = {
      {"no printer types: 16 entries, never \"Rough\"", {}, 0, AllBuiltIn(), {}},
      {"six printer types: the sixth is left out",
       {UserTypes({"Fine", "Matte", "Silk", "Linen", "Vellum", "Parchment"})},
       0,
       AllBuiltIn(),
       {u"Fine", u"Matte", u"Silk", u"Linen", u"Vellum", u"Parchment"}},
      {"trays with Letter: what they hold, the empty type and the late types",
       {trays(), UserTypes({"Fine", "Matte"})},
       0,
       letter,
       {u"Fine"}},
      {"printing on A4 (270): the trays' A4 types",
       {trays(), UserTypes({"Fine", "Matte"})},
       1,
       a4,
       {}},
      {"trays without assignments offer everything", {Database({})}, 0, AllBuiltIn(), {}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.edge);
    // The page goes before the document that its controls work on.
    Close();
    document_.reset();
    UseMedia("Plain", "Plain", 0, 6, c.more, c.outputPaper);
    ASSERT_NE(OpenList(), nullptr);
    std::vector<std::u16string> expected = BuiltInTexts(c.builtIn);
    for (size_t i = 0; i < c.user.size() && i < 5; ++i) expected.push_back(c.user[i]);
    // Order counts too: the built-in types come first, the printer's own after them.
    EXPECT_EQ(ListOf(Window(), kMediaList).texts, expected);
  }
  EXPECT_EQ(AllBuiltIn().size(), 16u);
}

TEST_F(GMediaTypeTest, AChoiceWritesThePagesTheTabEdits) {
  struct Case {
    const char* edge;
    int16_t separate;
    int16_t editingOther;
    // The text shown can differ from the name stored: "Coloured" stores "Color", and "Unspecified"
    // stores an empty name.
    const char* choice;  // the text shown
    const char* first;   // 261 and 262 afterwards
    const char* other;
  };
  const Case cases[] = {
      {"first pages, other pages following: both", 0, 0, "Heavy", "Heavy", "Heavy"},
      {"first pages, other pages apart: the first only", 1, 0, "Heavy", "Heavy", "Plain"},
      {"other pages", 1, 1, "Heavy", "Letterhead", "Heavy"},
      {"the empty type stores no name", 0, 0, "Unspecified", "", ""},
      {"a printer type stores its own name", 1, 0, "Matte", "Matte", "Plain"},
      {"a built-in type whose text differs from its name", 0, 0, "Coloured", "Color", "Color"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    Close();
    document_.reset();
    UseMedia("Letterhead", "Plain", c.separate, 6, {UserTypes({"Fine", "Matte"})});
    // Set before the list is opened, since it decides whether the list shows and writes 261 or
    // 262.
    SetStatus(kEditingOtherPages, c.editingOther);
    ASSERT_NE(OpenList(), nullptr);
    EXPECT_EQ(Selected(), c.editingOther != 0 ? u"Plain" : u"Letterhead");
    ASSERT_TRUE(Choose(RWUtf8ToUtf16(c.choice)));
    EXPECT_EQ(StringSetting(261), c.first);
    EXPECT_EQ(StringSetting(262), c.other);
    // The way back: the stored name has to lead to the same entry again, also for "Color" and the
    // empty name.
    EXPECT_EQ(Selected(), RWUtf8ToUtf16(c.choice)) << "shown again by its text";
    EXPECT_EQ(SettingValue(304), 6) << "the user's own colour values stay";
  }
}

TEST_F(GMediaTypeTest, AnAutomaticColourModeFollowsTheTransparencies) {
  struct Step {
    const char* edge;
    int16_t editingOther;
    int16_t choice;
    // 7 stands for no transparencies, 9 for the first pages only, 10 for the other pages only and
    // 8 for both. Any of the last three takes the transparency values.
    int mode;
    int values;
  };
  // 264 on: the first and the other pages apart, the other pages on plain.
  const Step steps[] = {
      {"a transparency for the first pages only", 0, kTransparency, 9, kTransparencyValues},
      {"plain again: no transparencies", 0, 11102, 7, kPaperValues},
      {"transparencies for the other pages only", 1, kTransparency, 10, kTransparencyValues},
      {"and for the first pages as well", 0, kTransparency, 8, kTransparencyValues},
      {"heavy for the first pages", 0, kHeavy, 10, kTransparencyValues},
  };
  // Set once for all steps: each step changes one side and builds on the one before. The last
  // gives 10 because the other pages still have the transparency chosen in the third.
  UseMedia("Plain", "Plain", 1, 7);
  ASSERT_NE(OpenList(), nullptr);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.edge);
    SetStatus(kEditingOtherPages, s.editingOther);
    // The status alone does not change what the open list shows; the update makes it follow the
    // pages now being edited.
    Page()->UpdateControls(1);
    ASSERT_TRUE(Choose(ResourceString(static_cast<uint16_t>(s.choice))));
    EXPECT_EQ(SettingValue(304), s.mode);
    EXPECT_EQ(JobValues(), s.values);
  }
}

TEST_F(GMediaTypeTest, TheColourPageShowsAutomaticWhileTheValuesAreTheMediasDefaults) {
  struct Case {
    const char* edge;
    const char* first;
    const char* other;
    // First byte of the job's set. It counts as the default when it belongs to the set the media
    // call for: transparency values as soon as either page set has a transparency, paper values
    // otherwise.
    uint8_t values;
    bool automatic;
    int mode;  // 304 after the page showed
  };
  const Case cases[] = {
      {"paper with the paper values", "Plain", "Plain", kPaperValues, true, 7},
      {"a first-page transparency with its values", "Transparency", "Plain", kTransparencyValues,
       true, 9},
      {"a transparency with the paper values", "Plain", "Transparency", kPaperValues, false, 6},
      {"values of the user's own", "Plain", "Plain", kOwnValues, false, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    Close();
    document_.reset();
    // Starts from 6, so a 7 or 9 afterwards can only come from opening the page.
    UseMedia(c.first, c.other, 1, 6);
    auto* job = static_cast<GChromaWiseAttribute*>(Settings()->FindById(295));
    // Replaces the paper values that UseMedia stored, and does so before the page opens and
    // compares them.
    job->CopySettings(GChromaWiseAttribute(295, c.values, c.values + 1, c.values + 2, c.values + 3,
                                           c.values + 4, c.values + 5));
    ASSERT_NE(OpenColorPage(), nullptr);
    EXPECT_EQ(IsDlgButtonChecked(Window(), kAutomatic) == BST_CHECKED, c.automatic);
    EXPECT_EQ(IsDlgButtonChecked(Window(), kCustom) == BST_CHECKED, !c.automatic);
    EXPECT_EQ(SettingValue(304), c.mode) << "an automatic mode is stored as it is shown";
  }
}

TEST_F(GMediaTypeTest, ChoosingAutomaticCopiesTheDefaultsBackAndOtherModesStoreCustom) {
  UseMedia("Plain", "Transparency", 1, 6);
  auto* job = static_cast<GChromaWiseAttribute*>(Settings()->FindById(295));
  // The other pages' transparency makes 40 to 45 the defaults. The job now holds 70 followed by 11
  // to 15, so the page opens on the custom choice.
  job->SetSetting(0, 0, kOwnValues);
  ASSERT_NE(OpenColorPage(), nullptr);
  ASSERT_EQ(IsDlgButtonChecked(Window(), kCustom), static_cast<UINT>(BST_CHECKED));
  ASSERT_TRUE(UiClick(Item(kAutomatic)));
  // The media on both page sets are looked at again on the click: plain first, transparency on the
  // others, hence 10.
  EXPECT_EQ(SettingValue(304), 10) << "transparencies on the other pages";
  EXPECT_EQ(JobValues(), kTransparencyValues);
  ASSERT_TRUE(UiClick(Item(kCustom)));
  EXPECT_EQ(SettingValue(304), 6);
  // Going to custom changes the mode alone, so the user's own values start from the defaults just
  // copied.
  EXPECT_EQ(JobValues(), kTransparencyValues) << "the custom choice keeps the values";
  EXPECT_TRUE(Enabled(kCustom));

  GColorModeAdapter adapter(&Document());
  for (int16_t request : {1, 0, 11, -1}) {
    // Put back to an automatic mode each time, so that a 6 afterwards was written by the call and
    // not left from the round before.
    SetSetting(304, 9);
    adapter.SetColorMode(request);
    EXPECT_EQ(SettingValue(304), 6) << "mode " << request;
  }
}

TEST_F(GMediaTypeTest, TheColourSettingsNoteTellsWhatColourMatchingFollows) {
  struct Case {
    const char* edge;
    uint8_t values;
    uint16_t note;
  };
  for (const Case& c : {Case{"the media's defaults", kPaperValues, 11360},
                        Case{"the user's own values", kOwnValues, 11361}}) {
    SCOPED_TRACE(c.edge);
    Close();
    document_.reset();
    UseMedia("Plain", "Plain", 0, 7);
    // One byte is enough to leave the defaults. Writing kPaperValues stores the 10 that is already
    // there and changes nothing.
    static_cast<GChromaWiseAttribute*>(Settings()->FindById(295))->SetSetting(0, 0, c.values);
    const GItemHelp items[] = {{kNote, kNoHelp}, {0, 0}};
    ASSERT_NE(Open(kColorSettings,
                   {new GTransparencyNoteControl(new GColorModeAdapter(&Document()), items)}),
              nullptr);
    UiWindowInfo info;
    ASSERT_TRUE(UiGetWindowInfo(Item(kNote), &info));
    EXPECT_EQ(info.text, ResourceString(c.note));
    // Guards the comparison above, which would also hold if both texts were empty.
    EXPECT_FALSE(info.text.empty());
  }
}

// The whole path: values edited in the colour settings make the page show
// the custom choice and the note say so; Cancel puts them back.
TEST_F(GMediaTypeTest, EditingTheColourSettingsTurnsThePageToCustom) {
  // Text's colour matching (kind 0, column 0): the paper value or another.
  auto* choices = new MAssociationList(534);
  // Pairs a stored byte with the id of the text that shows it. The first entry is the job's own
  // 10, the second a 99 that matches neither default set.
  choices->Insert(new MPersistentAssociation(Value(0, kPaperValues), Value(0, 11301)));
  choices->Insert(new MPersistentAssociation(Value(0, 99), Value(0, 11302)));
  driver_.Configure(choices);
  struct Case {
    int end;
    bool automatic;
    int firstByte;
  };
  // Both rounds make the same edit; only the closing button differs, so any difference in the job
  // comes from that button.
  for (const Case& c : {Case{IDCANCEL, true, kPaperValues}, Case{IDOK, false, 99}}) {
    SCOPED_TRACE(c.end);
    Close();
    document_.reset();
    UseMedia("Plain", "Plain", 0, 7);
    const GItemHelp mode[] = {{kAutomatic, 1205}, {kCustom, 1206}, {kPicture, kNoHelp}, {0, 0}};
    const GItemHelp button[] = {{14004, 1207}, {0, 0}};
    // Both controls are on the page, so the check at the end sees whether the radio buttons follow
    // a change made in the dialog.
    ASSERT_NE(
        Open(kColorPage, {new GColorModeControl(new GColorModeAdapter(&Document()), mode),
                          new GColorSettingsButton(new GColorModeAdapter(&Document()),
                                                   BuildColorSettingsDialog(&Document()), button)}),
        nullptr);
    ASSERT_EQ(IsDlgButtonChecked(Window(), kAutomatic), static_cast<UINT>(BST_CHECKED));
    std::u16string noteBefore, noteAfter;
    UiSetModalDriver([&](HWND dialog) {
      UiWindowInfo info;
      UiGetWindowInfo(GetDlgItem(dialog, kNote), &info);
      noteBefore = info.text;
      // The list opens on the entry for the job's byte 10; selecting entry 1 changes it to 99.
      EXPECT_EQ(ListOf(dialog, 13506).selection, 0);
      EXPECT_TRUE(UiSelect(GetDlgItem(dialog, 13506), 1));
      // Read again while the dialog is open: the note follows the edit at once and does not wait
      // for OK.
      UiGetWindowInfo(GetDlgItem(dialog, kNote), &info);
      noteAfter = info.text;
      UiClick(GetDlgItem(dialog, c.end));
    });
    ASSERT_TRUE(UiClick(Item(14004)));
    UiSetModalDriver(nullptr);
    EXPECT_EQ(noteBefore, ResourceString(11360));
    EXPECT_EQ(noteAfter, ResourceString(11361));
    // OK keeps the 99, which no longer fits the defaults and turns the page to custom. Cancel
    // brings the 10 back and the page stays automatic.
    EXPECT_EQ(JobValues(), c.firstByte);
    EXPECT_EQ(IsDlgButtonChecked(Window(), kAutomatic) == BST_CHECKED, c.automatic);
  }
}

// The picture beside the buttons is drawn from the resource module.
TEST_F(GMediaTypeTest, TheColourPageDrawsItsPicture) {
  UseMedia("Plain", "Plain", 0, 7);
  ASSERT_NE(OpenColorPage(), nullptr);
  std::vector<std::string> log;
  // The pixels exist only once the item was painted, so this comes before they are fetched.
  ASSERT_TRUE(UiPaintItem(Item(kPicture), 0, &log));
  WinDibImage pixels;
  ASSERT_TRUE(UiGetWindowPixels(Item(kPicture), &pixels));
  // The mask drops the top byte, which is no part of the colour. One matching pixel is enough, so
  // the place and size of the disc do not matter.
  const bool red = std::any_of(pixels.pixels.begin(), pixels.pixels.end(),
                               [](DWORD pixel) { return (pixel & 0xFFFFFF) == 0x2828DC; });
  EXPECT_TRUE(red) << "the red disc (0x00BBGGRR) shows";
}

}  // namespace
