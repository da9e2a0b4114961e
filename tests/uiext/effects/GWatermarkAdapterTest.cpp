// The watermark list and its editing state: the defaults an empty list gets,
// the state every adapter of a document shares, the choice the printing side
// reads, names made unique, the value <-> choice maps, and stored, replaced
// and deleted watermarks.
#include <gtest/gtest.h>

#include "tests/support/ResourceModules.h"
#include "tests/uiext/UIExtWatermarkSupport.h"
#include "uiext/framework/GLiveObjects.h"

namespace {

using namespace uiext_test;

// The fixture creates the printer before the test body runs, because gtest builds a new fixture
// object for each test. A test then sets up the document with UseSettings, builds one or more
// adapters over Document(), drives them, and compares the adapter's answers with the values stored
// in the settings. Tests that loop over cases reset document_ first, so that a list or an editing
// state left by one case does not reach the next.
class GWatermarkAdapterTest : public WatermarkTestBase {
 protected:
  GWatermarkAdapterTest() { UsePrinter(); }
  // Keeps the stored order of the children, so comparing the result checks their sequence as well
  // as their presence.
  std::vector<int32_t> ChildIds(GObjectBase* entry) {
    std::vector<int32_t> ids;
    for (GObjectBase* child : uiext_detail::ChildrenOf(entry)) ids.push_back(child->GetId());
    return ids;
  }
};

// The defaults are added while the selection is loaded. The name and the text are separate
// strings: the first entry has an empty name but the text "(none)", and that empty name is what
// marks the choice of no watermark.
TEST_F(GWatermarkAdapterTest, AnEmptyListGainsTheFourDefaultsOnce) {
  UseSettings(WatermarkSettings(2, "", {}));
  GWatermarkAdapter adapter(&Document());
  adapter.LoadSelected();
  // An ASSERT, because the loop below indexes expected by list position and must not run past its
  // four rows.
  ASSERT_EQ(Names(), (std::vector<std::string>{"", "CONFIDENTIAL", "COPY", "DRAFT"}));
  const struct {
    const char* text;
    int style;
    int size;
  } expected[] = {{"(none)", 0, 48}, {"CONFIDENTIAL", 1, 48}, {"COPY", 1, 72}, {"DRAFT", 1, 72}};
  const std::vector<GObjectBase*> entries = uiext_detail::ChildrenOf(List());
  for (size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(expected[i].text);
    // The entries share one ID, so an ID cannot pick out a particular watermark; lookups have to
    // go by name.
    EXPECT_EQ(entries[i]->GetId(), 380);
    // The sequence is compared exactly: 403 belongs between 397 and 398, and a missing, extra or
    // moved attribute fails.
    EXPECT_EQ(ChildIds(entries[i]), (std::vector<int32_t>{384, 385, 386, 387, 388, 389, 390, 392,
                                                          393, 394, 396, 397, 403, 398, 399, 400}));
    EXPECT_STREQ(static_cast<GStringAttribute*>(entries[i]->FindById(385))->GetValue().data(),
                 expected[i].text);
    EXPECT_EQ(ValueIn(entries[i], 388), expected[i].style);
    EXPECT_EQ(ValueIn(entries[i], 390), expected[i].size);
    EXPECT_EQ(ValueIn(entries[i], 393), 1) << "diagonal";
    // The shade in 403 and the red part in 398 both start at 224, which makes the default colour a
    // light grey.
    EXPECT_EQ(ValueIn(entries[i], 403), 224);
    EXPECT_EQ(ValueIn(entries[i], 398), 224);
  }
  // The module's version block names code page 1252.
  RWWString face;
  adapter.GetFaceName(face);
  EXPECT_EQ(Narrow(face), "Arial");
  EXPECT_EQ(adapter.GetCharset(), 0);
  EXPECT_EQ(adapter.GetEditState(), GWatermarkAdapter::kShowingNone)
      << "the empty-named entry is shown";
  // Filling an empty list must not mark list 378 as changed, or merely opening the settings would
  // look like an edit by the user.
  EXPECT_EQ(Document().IsChangedWithPath(378, nullptr), 0) << "the defaults are not a change";

  adapter.LoadSelected();
  EXPECT_EQ(Names().size(), 4u) << "a second load adds nothing";
}

// What triggers the defaults is an empty list, not a missing empty-named entry: one stored
// watermark is enough to keep them out. The state is kShowing here and not kShowingNone, because
// the selected name is not empty.
TEST_F(GWatermarkAdapterTest, AListOfOneGainsNothing) {
  UseSettings(WatermarkSettings(0, "Mine", {WatermarkEntry("Mine", "MINE")}));
  GWatermarkAdapter adapter(&Document());
  adapter.LoadSelected();
  EXPECT_EQ(Names(), (std::vector<std::string>{"Mine"}));
  EXPECT_EQ(adapter.GetEditState(), GWatermarkAdapter::kShowing);
  RWWString text;
  adapter.GetText(text);
  EXPECT_EQ(Narrow(text), "MINE");
}

// The code page decides the character set, and together with the second argument it decides the
// face. For 1251 the character set is 204, and the face is "Arial" with argument 4 but "Arial Cyr"
// with argument 2. Faces are compared byte for byte in the code page's own encoding, so the
// escaped literals must not be converted to another one.
TEST_F(GWatermarkAdapterTest, TheDefaultFontFollowsTheCodePage) {
  const struct {
    uint16_t codePage;
    int charset;
    std::string nt;
    std::string family2;
  } cases[] = {
      {0, 255, "Arial", "Arial"},
      {437, 255, "Arial", "Arial"},
      {874, 222, "Arial", "Arial"},
      {932, 128, "\x82\x6c\x82\x72\x20\x82\x6f\x96\xbe\x92\xa9",
       "\x82\x6c\x82\x72\x20\x96\xbe\x92\xa9"},
      {936, 134, "\xcb\xce\xcc\xe5", "\xcb\xce\xcc\xe5"},
      {949, 129, "\xb9\xd9\xc5\xc1", "\xb9\xd9\xc5\xc1\xc3\xbc"},
      {950, 136, "\xb7\x73\xb2\xd3\xa9\xfa\xc5\xe9", "\xb2\xd3\xa9\xfa\xc5\xe9"},
      {1250, 238, "Arial", "Arial CE"},
      {1251, 204, "Arial", "Arial Cyr"},
      {1252, 0, "Arial", "Arial"},
      {1253, 161, "Arial", "Arial"},
      {1257, 186, "Arial", "Arial"},
      {1361, 130, "Arial", "Arial"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codePage);
    const GWatermarkDefaultFont nt = WatermarkDefaultFont(c.codePage, 4);
    EXPECT_EQ(nt.charset, c.charset);
    EXPECT_EQ(std::string(nt.face.data()), c.nt);
    // The second argument matters for some code pages only: 1252 gives "Arial" for both 4 and 2,
    // while 1250 gives "Arial" and "Arial CE".
    EXPECT_EQ(std::string(WatermarkDefaultFont(c.codePage, 2).face.data()), c.family2);
  }
}

// The default font comes from the code page of the resource module's first
// version translation; a module without version information counts as code
// page 0.
TEST_F(GWatermarkAdapterTest, TheDefaultsTakeTheResourceModulesCodePage) {
  const struct {
    const char* edge;
    const char* version;
    int charset;
  } cases[] = {
      {"Cyrillic", "version 1.0.0.0 1.0.0.0 0x0419 1251\n", 204},
      {"no version information", "", 255},
  };
  // Numbers the module files, so that the cases load watermarks1.res and watermarks2.res and not
  // the same name twice.
  int made = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    const std::string name = "watermarks" + std::to_string(++made) + ".res";
    std::string error;
    // The module gets a single string, 11060, besides the optional version line. It has no size
    // strings, which is what the last check of the loop relies on.
    ASSERT_TRUE(WriteResourceModule(std::string(c.version) + "string 11060 \"(none)\"\n",
                                    drivers_.Path() / name, &error))
        << error;
    // The current module is released before the next one is loaded, so the strings and the code
    // page come from the file just written. Widening the name character by character works because
    // it is plain ASCII.
    FreeResourceModule();
    ASSERT_EQ(LoadResourceModule(RWWString(std::u16string(name.begin(), name.end()))), 1);
    // A new document is needed for each case: a list already filled with defaults would not be
    // filled again, and the font would still be the one from the previous module.
    document_.reset();
    UseSettings(WatermarkSettings(2, "", {}));
    GWatermarkAdapter adapter(&Document());
    adapter.LoadSelected();
    EXPECT_EQ(adapter.GetCharset(), c.charset);
    RWWString face;
    adapter.GetFaceName(face);
    EXPECT_EQ(Narrow(face), "Arial");
    EXPECT_EQ(ValueIn(List(), 390), 0) << "a missing size string gives 0";
  }
}

// The state is found through an id in two 16-bit UI values: every adapter of
// the document shares it, the last one removes it, and an id whose state is
// gone (a snapshot or revert can put one back) finds nothing.
TEST_F(GWatermarkAdapterTest, AdaptersOfOneDocumentShareOneState) {
  UseSettings(WatermarkSettings(2, "", {}));
  // Held by pointer so that the test can end each adapter at a chosen moment and watch the
  // reference count take effect.
  auto first = std::make_unique<GWatermarkAdapter>(&Document());
  auto second = std::make_unique<GWatermarkAdapter>(&Document());
  ASSERT_NE(first->GetState(), nullptr);
  EXPECT_EQ(first->GetState(), second->GetState());
  EXPECT_EQ(first->GetState()->references, 2);
  first->SetEditState(GWatermarkAdapter::kNew);
  EXPECT_EQ(second->GetEditState(), GWatermarkAdapter::kNew);
  // A value outside the edit states is ignored and does not reset the state, so the kNew set
  // before it remains.
  second->SetEditState(7);
  EXPECT_EQ(first->GetEditState(), GWatermarkAdapter::kNew) << "7 is no edit state";

  GSettingsAccess status = Document().GetStatusSettings();
  // 0x4000006D holds the high half and 0x4000006E the low half. The halves are stored as signed
  // 16-bit values, so a half of 0x8001 is kept as -32767; the cast to uint16_t gives 0x8001 back
  // before the two are joined.
  const uint32_t id =
      GLiveObjects::Join(static_cast<uint16_t>(ReadSettingValue(status, 0x4000006D)),
                         static_cast<uint16_t>(ReadSettingValue(status, 0x4000006E)));
  EXPECT_EQ(id, first->GetState()->id);
  first.reset();
  // The second adapter still holds a reference, so the state outlives the adapter that was created
  // first.
  EXPECT_EQ(GLiveObjects::Find(GLiveObjects::Kind::kWatermarkState, id), second->GetState());
  second.reset();
  EXPECT_EQ(GLiveObjects::Find(GLiveObjects::Kind::kWatermarkState, id), nullptr);
  // The two halves go away together with the state, so the document keeps no ID that leads
  // nowhere.
  EXPECT_EQ(Document().FindStatusChild(0x4000006D), nullptr);
  EXPECT_EQ(Document().FindStatusChild(0x4000006E), nullptr);

  // The halves put back after the state went: a new state, a new id.
  SetStatus(0x4000006D, static_cast<int16_t>(GLiveObjects::HighWord(id)));
  // The number was saved before the state went, so it can be written back the way a revert would
  // do it.
  SetStatus(0x4000006E, static_cast<int16_t>(GLiveObjects::LowWord(id)));
  GWatermarkAdapter later(&Document());
  ASSERT_NE(later.GetState(), nullptr);
  // The new state must not reuse the old ID, or a stale pair of halves would suddenly find a state
  // it never belonged to. The new state starts from the beginning, with kShowingNone and one
  // reference.
  EXPECT_NE(later.GetState()->id, id);
  EXPECT_EQ(later.GetEditState(), GWatermarkAdapter::kShowingNone);
  EXPECT_EQ(later.GetState()->references, 1);
}

// A new watermark takes a place before it is stored. In state kNew or kNewEdited the count is one
// higher than the list: 30 entries make 31 and the list is full, 29 make 30 and it is not. A shown
// or changed watermark is already in the list and adds nothing.
TEST_F(GWatermarkAdapterTest, TheListIsFullAtThirtyOneCountingANewOne) {
  const struct {
    const char* edge;
    int entries;
    int16_t state;
    int full;
  } cases[] = {
      {"30 and a new one", 30, GWatermarkAdapter::kNew, 1},
      {"30 and a new one edited", 30, GWatermarkAdapter::kNewEdited, 1},
      {"30 shown", 30, GWatermarkAdapter::kShowing, 0},
      {"30 changed", 30, GWatermarkAdapter::kChanged, 0},
      {"31 shown", 31, GWatermarkAdapter::kShowing, 1},
      {"29 and a new one", 29, GWatermarkAdapter::kNew, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    // The entries are built again for each case, because the vector is moved into the settings.
    std::vector<GObjectBase*> entries;
    for (int i = 0; i < c.entries; ++i) {
      const std::string name = "W" + std::to_string(i);
      entries.push_back(WatermarkEntry(name.c_str(), name.c_str()));
    }
    document_.reset();
    UseSettings(WatermarkSettings(2, "", std::move(entries)));
    GWatermarkAdapter adapter(&Document());
    // The state has to be set before the question is asked, since the answer depends on it as well
    // as on the number of entries.
    adapter.SetEditState(c.state);
    EXPECT_EQ(adapter.IsListFull(), c.full);
    // The answer also appears in the status settings, as 1 for full and 2 for not full; when full,
    // 0x4000005F holds 11081 beside it.
    EXPECT_EQ(ReadSettingValue(Document().GetStatusSettings(), 0x4000005E), c.full ? 1 : 2);
    if (c.full) {
      EXPECT_EQ(ReadSettingValue(Document().GetStatusSettings(), 0x4000005F), 11081);
    }
  }
}

// Setting 382 says where the watermark prints: 0 on every page, 1 on the first page only, 2
// nowhere. Selecting none always gives 2 and an empty name. Selecting a name turns 2 into 0 but
// leaves 0 and 1 as they are, so switching from COPY to DRAFT with 1 keeps 1.
TEST_F(GWatermarkAdapterTest, SelectingANameSetsWhereTheWatermarkPrints) {
  const struct {
    const char* edge;
    int16_t use;
    const char* name;
    int expectedUse;
    const char* expectedName;
  } cases[] = {
      {"the no-watermark text", 0, "(none)", 2, ""},
      {"the empty name", 1, "", 2, ""},
      {"a name after none", 2, "DRAFT", 0, "DRAFT"},
      {"a name keeps the first page only", 1, "DRAFT", 1, "DRAFT"},
      {"a name keeps every page", 0, "COPY", 0, "COPY"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    document_.reset();
    UseSettings(WatermarkSettings(c.use, "COPY", {}));
    GWatermarkAdapter adapter(&Document());
    adapter.SelectByName(Wide(c.name));
    EXPECT_EQ(SettingValue(382), c.expectedUse);
    // The stored name and the adapter's answer are checked separately; for none both are the empty
    // string and not the text "(none)".
    EXPECT_EQ(Selected(), c.expectedName);
    RWWString selected;
    adapter.GetSelectedName(selected);
    EXPECT_EQ(Narrow(selected), c.expectedName);
  }
}

// A selection can name an entry that is not in the list. Loading then corrects the settings too:
// the name becomes empty and the use goes from 0 to 2, so that nothing is asked to print under a
// name that does not exist.
TEST_F(GWatermarkAdapterTest, AnUnknownSelectionFallsBackToTheEmptyName) {
  UseSettings(
      WatermarkSettings(0, "Gone", {WatermarkEntry("", "(none)"), WatermarkEntry("A", "A")}));
  {
    // The surrounding block ends this adapter before document_ is reset below. The last adapter
    // removes its state's values from the document, so it must not outlive it.
    GWatermarkAdapter adapter(&Document());
    adapter.LoadSelected();
    EXPECT_EQ(Selected(), "");
    EXPECT_EQ(SettingValue(382), 2);
    EXPECT_EQ(adapter.GetEditState(), GWatermarkAdapter::kShowingNone);
    EXPECT_NE(adapter.GetWorkingCopy(), nullptr);
  }

  // Without an empty-named entry there is no working copy: defaults, and
  // setters that do nothing.
  document_.reset();
  UseSettings(WatermarkSettings(0, "Gone", {WatermarkEntry("A", "A")}));
  GWatermarkAdapter bare(&Document());
  bare.LoadSelected();
  EXPECT_EQ(bare.GetWorkingCopy(), nullptr);
  // The 0 says that there was no working copy to write to; with one, SetSize returns 1. The
  // getters fall back to fixed answers: character set 1, shade 11090 and colour 11067.
  EXPECT_EQ(bare.SetSize(60), 0);
  EXPECT_EQ(bare.GetCharset(), 1);
  EXPECT_EQ(bare.GetShadeChoice(), 11090);
  EXPECT_EQ(bare.GetColourChoice(), 11067);
}

// The name is derived from the working copy's text. If a stored entry already has that name, a
// number is added, starting at " #2" and rising until the name is free. In state kChanged the
// entry being edited does not count as a clash with itself.
TEST_F(GWatermarkAdapterTest, NamesAreMadeUniqueWithANumber) {
  UseSettings(WatermarkSettings(0, "DRAFT",
                                {WatermarkEntry("", "(none)"), WatermarkEntry("DRAFT", "DRAFT"),
                                 WatermarkEntry("Other", "TOP SECRET")}));
  GWatermarkAdapter adapter(&Document());
  adapter.LoadSelected();
  RWWString name;
  adapter.SetEditState(GWatermarkAdapter::kChanged);
  adapter.MakeUniqueName(name);
  EXPECT_EQ(Narrow(name), "DRAFT") << "a changed entry keeping its text keeps its name";

  adapter.SetEditState(GWatermarkAdapter::kNewEdited);
  adapter.MakeUniqueName(name);
  EXPECT_EQ(Narrow(name), "DRAFT #2");
  // With "DRAFT" and "DRAFT #2" both taken, the search has to go on to 3.
  List()->AddChild(WatermarkEntry("DRAFT #2", "DRAFT"));
  adapter.MakeUniqueName(name);
  EXPECT_EQ(Narrow(name), "DRAFT #3");

  // "TOP SECRET" is the text of the entry named "Other". No entry has it as its name, so no number
  // is added.
  adapter.SetText(Wide("TOP SECRET"));
  adapter.MakeUniqueName(name);
  EXPECT_EQ(Narrow(name), "TOP SECRET") << "texts are compared with names, not texts";
  // An empty text stays empty although an entry with an empty name exists; it does not become "
  // #2".
  adapter.SetText(Wide(""));
  adapter.MakeUniqueName(name);
  EXPECT_EQ(Narrow(name), "");
}

// The setters take the number of a choice and store a value; the getters find the choice that fits
// the stored value. The two maps are not exact opposites: an unknown choice still stores
// something, and different stored values can read back as one choice.
TEST_F(GWatermarkAdapterTest, ChoicesMapToStoredValuesAndBack) {
  UseSettings(WatermarkSettings(0, "A", {WatermarkEntry("A", "A")}));
  GWatermarkAdapter adapter(&Document());
  adapter.LoadSelected();
  GObjectBase* copy = adapter.GetWorkingCopy();
  ASSERT_NE(copy, nullptr);
  const struct {
    const char* edge;
    int16_t choice;
    int stored;
  } shades[] = {{"the default shade", 11090, 224},
                {"the lightest", 11089, 255},
                {"the darkest", 11097, 0},
                {"no shade choice", 11083, 224}};
  // The working copy is fetched again after each setter, so the check does not depend on the
  // setter keeping the same object. Choice 11083 is a colour and not a shade, and stores the
  // default 224.
  for (const auto& c : shades) {
    SCOPED_TRACE(c.edge);
    adapter.SetShadeChoice(c.choice);
    EXPECT_EQ(ValueIn(copy = adapter.GetWorkingCopy(), 403), c.stored);
  }
  adapter.SetShadeChoice(11093);
  EXPECT_EQ(adapter.GetShadeChoice(), 11093);
  // Put into the working copy directly, to get a shade that does not come from a choice.
  GValueAttribute odd(100, 403);
  copy->ReplaceById(403, &odd);
  EXPECT_EQ(adapter.GetShadeChoice(), 11090) << "100 is no shade of the list";

  EXPECT_EQ(adapter.GetColourChoice(), 11067) << "light grey (224, 224, 224)";
  const struct {
    int16_t choice;
    int red, green, blue;
    // What the getter answers afterwards. It differs from the choice in the last row: 11061 is no
    // colour, leaves (255, 255, 255) and reads as 11067.
    int16_t reads;
  } colours[] = {{11083, 255, 0, 0, 11083},
                 {11086, 0, 255, 255, 11086},
                 {11088, 255, 0, 255, 11088},
                 {11067, 255, 255, 255, 11067},
                 {11061, 255, 255, 255, 11067}};
  for (const auto& c : colours) {
    SCOPED_TRACE(c.choice);
    adapter.SetColourChoice(c.choice);
    copy = adapter.GetWorkingCopy();
    EXPECT_EQ(ValueIn(copy, 398), c.red);
    EXPECT_EQ(ValueIn(copy, 399), c.green);
    EXPECT_EQ(ValueIn(copy, 400), c.blue);
    // Both (224, 224, 224) and (255, 255, 255) read as 11067, so the colour choice alone does not
    // tell which of them is stored.
    EXPECT_EQ(adapter.GetColourChoice(), c.reads);
  }
  const struct {
    int16_t choice;
    int stored;
  } styles[] = {{11064, 3}, {11062, 1}, {11090, 0}, {11063, 2}};
  // The order makes the stored value differ from row to row (3, 1, 0, 2), so a setter that did
  // nothing would be noticed. The last row leaves 2, which the getter below turns back into 11063.
  for (const auto& c : styles) {
    adapter.SetStyleChoice(c.choice);
    EXPECT_EQ(ValueIn(adapter.GetWorkingCopy(), 388), c.stored) << c.choice;
  }
  EXPECT_EQ(adapter.GetStyleChoice(), 11063);
}

// Setters move a shown watermark to "changed"; the text and name do not.
// Changes are logged for the controls, but undoing them never writes a
// working-copy value into the stored watermark of the same ID.
TEST_F(GWatermarkAdapterTest, SettersChangeTheStateAndLogWithoutTouchingTheList) {
  UseSettings(WatermarkSettings(0, "A", {WatermarkEntry("A", "A")}));
  GWatermarkAdapter adapter(&Document());
  adapter.LoadSelected();
  // Opens the change that RevertChanges undoes below; the setters have to run inside it for their
  // log entries to belong to it.
  Document().BeginChange(nullptr);
  adapter.SetText(Wide("B"));
  adapter.SetName();
  EXPECT_EQ(adapter.GetEditState(), GWatermarkAdapter::kShowing);
  EXPECT_EQ(adapter.IsNameChanged(), 1);
  EXPECT_EQ(adapter.IsAnyChanged(), 0);
  // The return value means that the size was accepted, not that it changed: 48 is already the
  // size, the answer is 1, and the state stays kShowing.
  EXPECT_EQ(adapter.SetSize(48), 1);
  EXPECT_EQ(adapter.GetEditState(), GWatermarkAdapter::kShowing) << "an equal size is no change";
  EXPECT_EQ(adapter.SetSize(100), 1);
  EXPECT_EQ(adapter.GetEditState(), GWatermarkAdapter::kChanged);
  EXPECT_EQ(adapter.IsAnyChanged(), 1);
  // The new size is in the working copy alone. The list does not change before CommitWorkingCopy.
  EXPECT_EQ(adapter.IsListChanged(), 0);

  Document().RevertChanges();
  EXPECT_EQ(ValueIn(List(), 390), 48) << "the stored entry keeps its size";
  EXPECT_EQ(Names(), (std::vector<std::string>{"A"}));
  EXPECT_EQ(ValueIn(Settings()->FindById(AttributeId::kUIState), 390), -1);
  Document().EndChange();
}

TEST_F(GWatermarkAdapterTest, ANewWatermarkIsStoredWhereThePrintingSideReadsIt) {
  UseSettings(WatermarkSettings(2, "", {}));
  GWatermarkAdapter adapter(&Document());
  adapter.LoadSelected();
  // The state is set before the values, because it makes the commit add an entry instead of
  // replacing the selected one.
  adapter.SetEditState(GWatermarkAdapter::kNew);
  adapter.SetText(Wide("SECRET"));
  adapter.SetName();
  adapter.SetStyleChoice(11062);
  adapter.SetAngleMode(4);
  adapter.SetAngle(45);
  EXPECT_EQ(adapter.GetEditState(), GWatermarkAdapter::kNew) << "setters move only state 3";
  Document().BeginChange(nullptr);
  // The commit adds the working copy to the end of the list, selects it by name and returns the
  // state to kShowing. The use was 2, so it becomes 0 and the new watermark prints.
  adapter.CommitWorkingCopy();
  EXPECT_EQ(adapter.IsListChanged(), 1);
  EXPECT_EQ(adapter.GetEditState(), GWatermarkAdapter::kShowing);
  EXPECT_EQ(Names(), (std::vector<std::string>{"", "CONFIDENTIAL", "COPY", "DRAFT", "SECRET"}));

  // As the printing side looks: the choice in the job options, the entry by
  // its name in the definitions' list.
  GObjectBase* choice =
      Settings()->FindById(AttributeId::kJobOptions)->FindById(AttributeId::kWatermarkChoice);
  EXPECT_EQ(ValueIn(choice, 381), 0);
  EXPECT_EQ(ValueIn(choice, 382), 0);
  EXPECT_STREQ(static_cast<GStringAttribute*>(choice->FindById(383))->GetValue().data(), "SECRET");
  GObjectBase* stored =
      uiext_detail::ChildrenOf(Settings()->FindById(AttributeId::kWatermarkSettings)->FindById(378))
          .back();
  EXPECT_EQ(ValueIn(stored, 388), 1);
  EXPECT_EQ(ValueIn(stored, 393), 4);
  EXPECT_EQ(ValueIn(stored, 394), 45);
  // If the two were one object, the next setter would change the stored watermark without a
  // commit.
  EXPECT_NE(stored, adapter.GetWorkingCopy()) << "the working copy is a copy again";
  Document().EndChange();

  // A change replaces the entry (at the end); a delete removes it and
  // selects none.
  adapter.SelectByName(Wide("CONFIDENTIAL"));
  // Selecting changes the stored choice; loading then brings the selected entry into the working
  // copy. Without it, the size below would be meant for the previous watermark.
  adapter.LoadSelected();
  // Moves the state from kShowing to kChanged, without which the commit below would store nothing.
  adapter.SetSize(20);
  adapter.CommitWorkingCopy();
  EXPECT_EQ(Names(), (std::vector<std::string>{"", "COPY", "DRAFT", "SECRET", "CONFIDENTIAL"}));
  EXPECT_EQ(ValueIn(uiext_detail::ChildrenOf(List()).back(), 390), 20);
  EXPECT_EQ(Selected(), "CONFIDENTIAL");
  adapter.DeleteSelected();
  EXPECT_EQ(Names(), (std::vector<std::string>{"", "COPY", "DRAFT", "SECRET"}));
  EXPECT_EQ(Selected(), "");
  EXPECT_EQ(SettingValue(382), 2);

  // Nothing is stored without a name or outside states 1, 2 and 4.
  adapter.LoadSelected();
  // Loading has selected the empty-named entry. The state is set to one that would allow storing,
  // so the empty name is what stops the commit.
  adapter.SetEditState(GWatermarkAdapter::kNewEdited);
  adapter.CommitWorkingCopy();
  EXPECT_EQ(Names().size(), 4u) << "the empty-named entry is never stored again";
}

// The walk keeps its place in the list and not a hold on an entry. After one name has been read,
// the next call gives the second entry of whatever list is there: B from the replacement, not A
// from the old list.
TEST_F(GWatermarkAdapterTest, TheIteratorWalksTheListAsItIsNow) {
  UseSettings(WatermarkSettings(0, "", {WatermarkEntry("", "x"), WatermarkEntry("A", "A")}));
  GWatermarkAdapter adapter(&Document());
  adapter.ResetIterator();
  RWWString name;
  ASSERT_EQ(adapter.NextEntryName(name), 1);
  EXPECT_EQ(Narrow(name), "");
  // The list replaced in between (as a revert does): the walk goes on safely.
  GAttributeComposite replacement(378);
  // The replacement also starts with an empty-named entry, so its second place holds B and the
  // place reached in the old list can be told apart from a restart.
  replacement.AddChild(WatermarkEntry("", "x"));
  replacement.AddChild(WatermarkEntry("B", "B"));
  replacement.AddChild(WatermarkEntry("C", "C"));
  Settings()->ReplaceById(378, &replacement);
  ASSERT_EQ(adapter.NextEntryName(name), 1);
  EXPECT_EQ(Narrow(name), "B");
  ASSERT_EQ(adapter.NextEntryName(name), 1);
  EXPECT_EQ(Narrow(name), "C");
  EXPECT_EQ(adapter.NextEntryName(name), 0);
}

TEST_F(GWatermarkAdapterTest, SizeLimitsColourAndEditable) {
  UseSettings(WatermarkSettings(0, "", {}));
  GWatermarkAdapter adapter(&Document());
  EXPECT_EQ(adapter.GetMinimumSize(), 8);
  EXPECT_EQ(adapter.GetMaximumSize(), 200);
  EXPECT_EQ(adapter.IsColourPrinter(), 1);
  EXPECT_EQ(adapter.IsEditable(), 1);
  // Setting this status value locks the watermark against editing, while GetControlLockState,
  // asked below, stays 0.
  SetStatus(0x40000049, 1);
  EXPECT_EQ(adapter.IsEditable(), 0);
  EXPECT_EQ(adapter.GetControlLockState(), 0);
}

}  // namespace
