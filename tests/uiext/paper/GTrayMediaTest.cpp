// The paper per tray of the device sheet (template 12000): the lists the
// control offers, how a choice edits the form-to-tray database, and the rule
// that keeps the paper size, source and media types within the database.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "device/GAttributeIds.h"
#include "device/GFormToTrayDatabase.h"
#include "device/GResourceMapping.h"
#include "tests/uiext/UIExtModuleSupport.h"
#include "uiext/paper/GTrayMedia.h"

namespace {

using namespace uiext_test;

constexpr uint16_t kTrayPage = 12000;
constexpr int kTrays = 12003, kForms = 12006, kMedia = 12008, kRemoveAll = 12009;
// These are form values, not list positions: A4 has the value 23 but is entry 2 of the form list,
// after "none" and Letter.
constexpr int16_t kLetter = 1, kA4 = 23, kLegal = 6;
constexpr int16_t kPlain = 11102, kHeavy = 11119, kGlossy = 11120;

// Reports three forms and takes A4 for the country's default.
class FormsDriver : public FakeDriver {
 public:
  // Calls back once per form and stops at the first answer other than 1. The mapping lives for one
  // pass of the loop, so its address is good only during the callback.
  int32_t EnumeratePaperForms(GFormCallback callback, void* user, GAttributeBase*) override {
    const std::pair<int16_t, const char*> forms[] = {
        {kLetter, "Letter"}, {kA4, "A4"}, {kLegal, "Legal"}};
    uint32_t index = 0;
    for (const auto& [value, name] : forms) {
      // The position is raised in the call below, so the mappings are numbered 1, 2, 3 while the
      // callback gets 0, 1, 2.
      GResourceMapping mapping(0, static_cast<uint16_t>(index + 1), value);
      int32_t selected = 0;
      if (callback(&mapping, index++, user, &selected, name) != 1) break;
    }
    return 1;
  }
  int16_t GetDefaultMediaForCountry() override { return kA4; }
};

// Each triple is tray, form, media type. They are entered in the order given, which matters to the
// rule's cases that expect the first assigned form. The caller takes over the new object.
GFormToTrayDatabase* Database(std::vector<std::array<int16_t, 3>> assignments) {
  auto* database = new GFormToTrayDatabase();
  database->SetId(AttributeId::kFormToTray);
  for (const auto& [tray, form, media] : assignments) database->SetAssociation(tray, form, media);
  return database;
}

class GTrayMediaTest : public ModulePageTestOf<FormsDriver> {
 protected:
  // Tray numbers do not follow the labels: number 1 is "Tray 2" and number 4 is "Tray 1". With 18
  // and 19 left out, entries 0, 1 and 2 of the list are trays 6, 1 and 4.
  GTrayMediaTest() {
    driver_.Configure(Composite(
        90,
        {Device("Input", 0, 0, 1, "",
                {{1, Composite(0, {Tray(6, "Automatic"), Tray(1, "Tray 2"), Tray(18, "Manual feed"),
                                   Tray(19, "Any tray"), Tray(4, "Tray 1")})}})}));
  }
  // Surrounds the given database with the paper, source and media settings. The two names in
  // composite 701 are the user-defined types that close the media list.
  void UseDatabase(GFormToTrayDatabase* database) {
    UseSettings({Value(258, 1), Value(263, 1), Value(264, 0), Value(260, kLetter), Value(270, 0),
                 Value(272, kLetter), String(261, "Plain"), String(262, ""),
                 Composite(365, {database}),
                 Composite(701, {String(0, "Fine"), String(0, "Matte")})});
  }
  HWND OpenTrays() {
    const GItemHelp items[] = {
        {kTrays, 701}, {kForms, 702}, {kMedia, 703}, {kRemoveAll, 704}, {0, 0}};
    return Open(kTrayPage, {new GTrayMediaControl(new GTrayMediaAdapter(&Document()), items)});
  }
  // Call this only when the settings hold a database, because the pointer is dereferenced; the
  // test without one asks FindById itself.
  const GFormToTrayDatabase& StoredDatabase() {
    return *static_cast<GFormToTrayDatabase*>(Settings()->FindById(AttributeId::kFormToTray));
  }
  // Copies the associations out in stored order, so one comparison covers the whole database and
  // an extra entry or a changed order shows up too.
  std::vector<std::array<int16_t, 3>> Assignments() {
    std::vector<std::array<int16_t, 3>> list;
    const GCountedPtrVector& children = StoredDatabase().GetAssociations().Children();
    for (uint32_t i = 0; i < children.Count(); ++i) {
      auto* a = static_cast<GFormToTrayAssociation*>(children.At(i).Get());
      list.push_back({a->GetTray(), a->GetForm(), a->GetMediaType()});
    }
    return list;
  }
};

TEST_F(GTrayMediaTest, OffersTheTraysFormsAndMediaTypes) {
  UseDatabase(Database({}));
  ASSERT_NE(OpenTrays(), nullptr);
  const ListState trays = ListOf(Window(), kTrays);
  EXPECT_EQ(trays.texts, (std::vector<std::u16string>{u"Automatic", u"Tray 2", u"Tray 1"}))
      << "never manual feed (18) or any tray (19)";
  EXPECT_EQ(trays.selection, 0) << "automatic selection (6) first";

  const std::u16string none = ResourceString(kNoTrayMedia);
  EXPECT_EQ(ListOf(Window(), kForms).texts,
            (std::vector<std::u16string>{none, u"Letter", u"A4", u"Legal"}));
  std::vector<std::u16string> media{none};
  // Codes 11101 to 11111 give 11 types and 11119 to 11123 give 5. With "none" in front and the two
  // user-defined names behind, that makes the 19 entries expected below.
  for (int16_t code = 11101; code <= 11123; ++code)
    if (code <= 11111 || code >= 11119) media.push_back(ResourceString(code));
  media.push_back(u"Fine");
  media.push_back(u"Matte");
  const ListState offered = ListOf(Window(), kMedia);
  EXPECT_EQ(offered.texts, media) << "\"Rough\" is never listed";
  EXPECT_EQ(offered.texts.size(), 19u) << "every built-in type's text is in the module";
  EXPECT_EQ(ListOf(Window(), kForms).selection, 0);
  EXPECT_EQ(offered.selection, 0) << "no assignment: none";
}

TEST_F(GTrayMediaTest, AChoiceEditsTheCurrentTraysAssignment) {
  UseDatabase(Database({{1, kA4, kHeavy}}));
  ASSERT_NE(OpenTrays(), nullptr);
  ASSERT_TRUE(UiSelect(Item(kTrays), 1));
  EXPECT_EQ(ListOf(Window(), kForms).selection, 2) << "tray 2 holds A4";
  EXPECT_EQ(ListOf(Window(), kMedia).texts[ListOf(Window(), kMedia).selection],
            ResourceString(kHeavy));
  EXPECT_EQ(Assignments(), (std::vector<std::array<int16_t, 3>>{{1, kA4, kHeavy}}))
      << "choosing a tray stores nothing";

  // Choosing "none" keeps an entry for the tray, with form 0; Remove All further down leaves no
  // entry at all.
  ASSERT_TRUE(UiSelect(Item(kForms), 0));
  EXPECT_EQ(Assignments(), (std::vector<std::array<int16_t, 3>>{{1, 0, kNoTrayMedia}}))
      << "no form: no media type either";
  // Works out as 1 + 19 - 7 = 13: "none" is 0, 11101 to 11111 are 1 to 11, 11119 is 12. The 7
  // stands for the unlisted codes 11112 to 11118.
  const int glossy = 1 + (kGlossy - 11101) - 7;  // after "none", 11101..11111, 11119
  ASSERT_EQ(ListOf(Window(), kMedia).texts[glossy], ResourceString(kGlossy));
  ASSERT_TRUE(UiSelect(Item(kMedia), glossy));
  EXPECT_EQ(Assignments(), (std::vector<std::array<int16_t, 3>>{{1, kA4, kGlossy}}))
      << "a media type without a form takes the country's default form";
  const int matte = static_cast<int>(ListOf(Window(), kMedia).texts.size()) - 1;
  ASSERT_TRUE(UiSelect(Item(kMedia), matte));
  EXPECT_EQ(Assignments(), (std::vector<std::array<int16_t, 3>>{{1, kA4, 11133}}))
      << "the second user-defined type";

  ASSERT_TRUE(UiClick(Item(kRemoveAll)));
  EXPECT_TRUE(Assignments().empty());
  EXPECT_EQ(ListOf(Window(), kForms).selection, 0);
}

TEST_F(GTrayMediaTest, AnEditIsLoggedAndUndone) {
  UseDatabase(Database({{1, kA4, kHeavy}}));
  GTrayMediaAdapter adapter(&Document());
  // The edit and its revert lie inside one open change. The revert takes tray 4's new entry back
  // and leaves tray 1's as it was.
  Document().BeginChange(nullptr);
  EXPECT_EQ(adapter.SetTrayAssignment(4, kLetter, kPlain), 1);
  EXPECT_EQ(Document().GetSettings().IsChanged(AttributeId::kFormToTray), 1);
  Document().RevertChanges();
  Document().EndChange();
  EXPECT_EQ(Assignments(), (std::vector<std::array<int16_t, 3>>{{1, kA4, kHeavy}}));
  // Starting from -1 shows that both results are written even for a tray that has no entry.
  int16_t form = -1, media = -1;
  adapter.GetTrayAssignment(4, form, media);
  EXPECT_EQ(form, 0);
  EXPECT_EQ(media, kNoTrayMedia);
}

TEST_F(GTrayMediaTest, WithoutADatabaseTheListsShowNoneAndNothingIsStored) {
  UseSettings({Value(258, 1)});
  ASSERT_NE(OpenTrays(), nullptr);
  EXPECT_EQ(ListOf(Window(), kForms).selection, 0);
  // The forms come from the driver, so Letter can be chosen without a database; the store must not
  // create one.
  ASSERT_TRUE(UiSelect(Item(kForms), 1));
  EXPECT_EQ(Settings()->FindById(AttributeId::kFormToTray), nullptr);
}

// In these cases an assigned form turns source 258 into 19 and sets the lock to 1. The other
// pages' source 263 and media type 262 follow only while 264 is 1; otherwise they keep their
// values.
TEST_F(GTrayMediaTest, TheRuleKeepsTheDocumentWithinTheAssignments) {
  // Paper size 260, output paper switch 270 and size 272, 264, media types.
  struct Before {
    int16_t paper, outputOn, outputPaper, separate;
    const char *firstMedia, *otherMedia;
  };
  // Sources 258 and 263, 260, 270, media types, the source list's lock.
  struct After {
    int source, otherSource, paper, outputOn;
    std::string firstMedia, otherMedia;
    int lock;
  };
  struct Case {
    const char* edge;
    std::vector<std::array<int16_t, 3>> assignments;
    Before before;
    After after;
  };
  // In the third case tray 4 has form 0 and is passed over, so the paper becomes tray 1's A4. In
  // the sixth, "Heavy" is tested against Letter and cleared, although the A4 that replaces it has
  // that very type assigned.
  const Case cases[] = {
      {"no assignments: nothing changes",
       {{1, 0, kNoTrayMedia}},
       {kLetter, 0, kLetter, 0, "Heavy", "Heavy"},
       {1, 1, kLetter, 0, "Heavy", "Heavy", -1}},
      {"an assigned paper and media type stay",
       {{1, kLetter, kPlain}},
       {kLetter, 0, kLetter, 0, "Plain", "Heavy"},
       {19, 1, kLetter, 0, "Plain", "Heavy", 1}},
      {"an unassigned paper gives way to the first assigned form",
       {{4, 0, kNoTrayMedia}, {1, kA4, kHeavy}},
       {kLetter, 0, kLetter, 1, "", ""},
       {19, 19, kA4, 0, "", "", 1}},
      {"an unassigned output paper turns the output paper off",
       {{1, kA4, kHeavy}},
       {kA4, 1, kLetter, 0, "", ""},
       {19, 1, kA4, 0, "", "", 1}},
      {"a media type no tray holds with the paper is cleared",
       {{1, kLetter, kPlain}},
       {kLetter, 0, kLetter, 1, "Heavy", "Heavy"},
       {19, 19, kLetter, 0, "", "", 1}},
      {"the media test uses the paper before the change",
       {{1, kA4, kHeavy}},
       {kLetter, 0, kLetter, 0, "Heavy", "Heavy"},
       {19, 1, kA4, 0, "", "Heavy", 1}},
      {"a user-defined type by its place in the printer's list",
       {{1, kLetter, 11133}},
       {kLetter, 0, kLetter, 1, "Matte", "Fine"},
       {19, 19, kLetter, 0, "Matte", "", 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    // A new document for each case keeps the rule and the status values of the case before from
    // acting on this one.
    document_.reset();
    const Before& in = c.before;
    UseSettings({Value(258, 1), Value(263, 1), Value(264, in.separate), Value(260, in.paper),
                 Value(270, in.outputOn), Value(272, in.outputPaper), String(261, in.firstMedia),
                 String(262, in.otherMedia), Composite(365, {Database(c.assignments)}),
                 Composite(701, {String(0, "Fine"), String(0, "Matte")})});
    Document().AddRule(new GTrayMediaRule(&Document()));
    Document().RunRules(1);
    const After& out = c.after;
    EXPECT_EQ(SettingValue(258), out.source);
    EXPECT_EQ(SettingValue(263), out.otherSource);
    EXPECT_EQ(SettingValue(260), out.paper);
    EXPECT_EQ(SettingValue(270), out.outputOn);
    EXPECT_EQ(StringSetting(261), out.firstMedia);
    EXPECT_EQ(StringSetting(262), out.otherMedia);
    EXPECT_EQ(ValueIn(Document().GetStatusComposite(), 0x40000052), out.lock);
  }
}

}  // namespace
