// The quick-set pool: presets of a new pool, the factory defaults, storing,
// applying (and what a damaged or outdated entry may not do), renaming, the
// shared state, and the pool's round trip through the printer data.
#include <gtest/gtest.h>

#include "device/GAttributeIds.h"
#include "device/GStringAttribute.h"
#include "tests/uiext/UIExtQuickSetSupport.h"
#include "uiext/framework/GLiveObjects.h"
#include "uiext/framework/GUiStateIds.h"

namespace {

using namespace uiext_test;
using Names = std::vector<std::string>;

// The tests run adapters against one document and mostly compare the pool's names as an ordered
// list, because the position of an entry is part of the behaviour: storing appends, while
// repairing and renaming keep the place.
class GQuickSetAdapterTest : public QuickSetTestBase {};

TEST_F(GQuickSetAdapterTest, ANewPoolHoldsThePresetsWithTheCountrysPaperThenTheFactoryDefaults) {
  // Set before the first adapter exists, because the presets take the country's paper when the
  // pool is first built.
  driver_.countryPaper = kA4;
  {
    // The scope ends the adapter's life early, so that the names can be read once more after the
    // last adapter is gone.
    GQuickSetAdapter adapter(&Document());
    adapter.StoreFactoryDefaults("Factory");
    EXPECT_EQ(PoolNames(), (Names{"Draft 2-up", "Four up", "", "Factory"}))
        << "the template among the presets is skipped; a missing name string gives \"\"";
    const struct {
      const char* name;
      int paper;
      int pages;
    } expected[] = {{"Draft 2-up", kA4, 2}, {"Four up", -1, 4}, {"", -1, 6}, {"Factory", kA4, 1}};
    // ValueIn gives -1 where an entry lacks the setting. Draft 2-up carries a paper size and gets
    // A4, while Four up has none and stays without one. The entries all have id 0, so they are
    // told apart by name and not by id.
    for (const auto& e : expected) {
      SCOPED_TRACE(e.name);
      GObjectBase* entry = Entry(e.name);
      ASSERT_NE(entry, nullptr);
      EXPECT_EQ(entry->GetId(), 0);
      EXPECT_EQ(ValueIn(entry, AttributeId::kPaperSize), e.paper) << "none added where none was";
      EXPECT_EQ(ValueIn(entry, kPagesPerSheet), e.pages);
      EXPECT_EQ(entry->FindById(GQuickSetAdapter::kPresetNameId), nullptr);
    }
    EXPECT_EQ(adapter.GetFactoryName(), RWCString("Factory"));
    // Stored again under the same name, the factory entry stays single and last.
    adapter.StoreFactoryDefaults("Factory");
    EXPECT_EQ(PoolNames(), (Names{"Draft 2-up", "Four up", "", "Factory"}));
  }
  EXPECT_EQ(PoolNames(), (Names{"Draft 2-up", "Four up", ""}))
      << "the factory entry goes with the last adapter";

  // The pool round-trips through the printer data; a loaded pool gets no
  // presets again.
  NewSheet();
  // The value is there once the new sheet is open, so the old sheet wrote its pool on the way. Had
  // loading added the presets again, the list below would show six names instead of three.
  ASSERT_EQ(data_->values.count(u"QuicksetPool"), 1u);
  GQuickSetAdapter adapter(&Document());
  EXPECT_EQ(adapter.Exists("Draft 2-up"), 1);
  EXPECT_EQ(PoolNames(), (Names{"Draft 2-up", "Four up", ""}));
}

TEST_F(GQuickSetAdapterTest, StoringReplacesByNameAtTheEndAndKeepsBlanks) {
  GQuickSetAdapter adapter(&Document());
  ChangeSetting(kPagesPerSheet, 2);
  ASSERT_EQ(adapter.Store("Draft"), 1);
  // Two pages are stored as "Draft" and four as "Draft " with a trailing blank. If blanks were
  // trimmed, the second store would replace the first and the pool would be one entry shorter.
  ChangeSetting(kPagesPerSheet, 4);
  ASSERT_EQ(adapter.Store("Draft "), 1);
  EXPECT_EQ(PoolNames(), (Names{"Draft 2-up", "Four up", "", "Draft", "Draft "}))
      << "names are compared byte for byte";
  ChangeSetting(AttributeId::kOrientation, 90);
  ASSERT_EQ(adapter.Store("Draft"), 1);
  EXPECT_EQ(PoolNames(), (Names{"Draft 2-up", "Four up", "", "Draft ", "Draft"}))
      << "replaced at the end, not in place";
  GObjectBase* entry = Entry("Draft");
  // The first "Draft" held 2 pages. The replacement holds 4 and orientation 90, the settings
  // current at the second store, so nothing of the old entry is carried over.
  EXPECT_EQ(ValueIn(entry, kPagesPerSheet), 4);
  EXPECT_EQ(ValueIn(entry, AttributeId::kOrientation), 90);
  // What a stored entry holds: the template's settings in its order, then
  // the name; no bookkeeping of the quick sets.
  std::vector<int32_t> ids;
  for (GObjectBase* child : uiext_detail::ChildrenOf(entry)) ids.push_back(child->GetId());
  EXPECT_EQ(ids, (std::vector<int32_t>{AttributeId::kPaperSize, AttributeId::kOrientation,
                                       AttributeId::kDuplex, kPagesPerSheet, kWatermarkUse,
                                       kChosenWatermark, GQuickSetAdapter::kNameId}));
  // Matches compares an entry with the current settings. "Draft" was stored a moment ago, "Draft "
  // predates the change of orientation, and an unknown name counts as no match.
  EXPECT_EQ(adapter.Matches("Draft"), 1);
  EXPECT_EQ(adapter.Matches("Draft "), 0);
  EXPECT_EQ(adapter.Matches("Nothing"), 0);
}

TEST_F(GQuickSetAdapterTest, APoolOfTenTakesAnEleventhAndAPoolOfElevenRefuses) {
  GQuickSetAdapter adapter(&Document());
  // The three presets and seven more make ten.
  for (int i = 0; i < 7; ++i) ASSERT_EQ(adapter.Store(RWCString(std::to_string(i))), 1);
  ASSERT_EQ(Pool()->Entries(), 10u);
  // The limit is tested before the new entry is added, so ten entries still let one more in and
  // eleven do not. The nominal maximum of 10 is therefore exceeded by one.
  EXPECT_EQ(adapter.Store("Eleventh"), 1);
  EXPECT_TRUE(UiMessageBoxes().empty());
  EXPECT_EQ(adapter.Store("Twelfth"), 0);
  // An ASSERT, because the lines below index the first message box and would read past the end if
  // none had been shown.
  ASSERT_EQ(UiMessageBoxes().size(), 1u);
  EXPECT_EQ(UiMessageBoxes()[0].text, u"Pool full");
  EXPECT_EQ(UiMessageBoxes()[0].caption, u"Quick Sets");
  EXPECT_EQ(UiMessageBoxes()[0].type, static_cast<UINT>(MB_ICONINFORMATION));
  EXPECT_EQ(Pool()->Entries(), 11u);
  EXPECT_EQ(adapter.Exists("Twelfth"), 0);
  // The count is checked before the old entry is taken out. Removing it first would leave ten
  // entries, and the store would succeed.
  EXPECT_EQ(adapter.Store("Eleventh"), 0) << "a full pool refuses a replacement too";
}

TEST_F(GQuickSetAdapterTest, ApplyPutsTheSettingsBackAndSelectsTheQuickSet) {
  GQuickSetAdapter adapter(&Document());
  ChangeSetting(kPagesPerSheet, 2);
  ChangeSetting(AttributeId::kOrientation, 90);
  ASSERT_EQ(adapter.Store("Draft 2-up landscape"), 1);
  // Both settings are moved away from the stored values, so the checks after Apply can pass only
  // if it really writes them back.
  ChangeSetting(kPagesPerSheet, 1);
  ChangeSetting(AttributeId::kOrientation, 0);
  EXPECT_EQ(adapter.IsModified(), 1) << "nothing selected yet";

  EXPECT_EQ(adapter.Apply("Missing"), 0);
  ASSERT_EQ(adapter.Apply("Draft 2-up landscape"), 1);
  EXPECT_EQ(Setting(kPagesPerSheet), 2);
  EXPECT_EQ(Setting(AttributeId::kOrientation), 90);
  EXPECT_EQ(SelectedName(), RWCString("Draft 2-up landscape"));
  EXPECT_EQ(adapter.GetModified(), 0);
  EXPECT_EQ(adapter.IsModified(), 0);
  EXPECT_EQ(PoolNames().back(), "Draft 2-up landscape")
      << "an entry that matches is not stored again";
  // Duplex is one of the settings a stored entry holds, so changing it alone is enough to make the
  // selected quick set count as modified.
  ChangeSetting(AttributeId::kDuplex, 0);
  EXPECT_EQ(adapter.IsModified(), 1);
}

// A damaged "QuicksetPool" value may carry values of the UI state: the
// pool's own ID among them. Applying it must neither replace the pool
// being read nor the UI state.
TEST_F(GQuickSetAdapterTest, ApplyIgnoresStoredValuesOfTheUIState) {
  GQuickSetAdapter adapter(&Document());
  // The raw pointer is kept to compare identity afterwards: a new pool with equal contents would
  // still be a failure.
  GAttributeComposite* pool = Pool();
  // The entry mixes one ordinary setting with ids that belong to the UI state: an empty pool, a
  // state word of 0, a value the state does not have yet, and an empty UI state composite. Only
  // the ordinary setting may get through.
  pool->AddChild(Composite(
      0, {Value(kPagesPerSheet, 4), Composite(UiStateId::kQuickSetPool, {}),
          Value(UiStateId::kQuickSetStateLow, 0), Value(0x40000049, 1),
          Composite(AttributeId::kUIState, {}), String(GQuickSetAdapter::kNameId, "Damaged")}));
  const uint32_t entries = pool->Entries();
  const int lowWord = ValueIn(Document().GetStatusComposite(), UiStateId::kQuickSetStateLow);

  ASSERT_EQ(adapter.Apply("Damaged"), 1);
  EXPECT_EQ(Setting(kPagesPerSheet), 4) << "the settings it holds are put back";
  EXPECT_EQ(Pool(), pool) << "the pool is not replaced";
  EXPECT_EQ(pool->Entries(), entries);
  // Adapters find their shared state through this word, so overwriting it with the entry's 0 would
  // cut them off from it.
  EXPECT_EQ(ValueIn(Document().GetStatusComposite(), UiStateId::kQuickSetStateLow), lowWord);
  // -1 means that the value is absent, so Apply has not added it to the UI state either.
  EXPECT_EQ(ValueIn(Document().GetStatusComposite(), 0x40000049), -1);
  EXPECT_EQ(Settings()->FindById(AttributeId::kUIState), Document().GetStatusComposite());
  EXPECT_EQ(adapter.IsEditable(), 1);
}

// A quick set whose custom paper size is gone (or now has another number)
// falls back to paper 1 and is stored again where it was.
TEST_F(GQuickSetAdapterTest, ACustomSizeThatIsGoneFallsBackToLetterAndTheEntryIsStoredAgain) {
  struct Case {
    const char* edge;
    bool deleteSize;
    bool fallsBack;
  };
  for (const Case& c :
       {Case{"the size still exists", false, false}, Case{"the size was deleted", true, true}}) {
    SCOPED_TRACE(c.edge);
    NewSheet();
    // Cleared after NewSheet, because replacing a sheet can write the previous round's pool into
    // the printer data. The adapter made next then starts from the presets again.
    data_->values.clear();
    GQuickSetAdapter adapter(&Document());
    const int16_t card = StoreCustomSize("Card", 550, 850);
    ChangeSetting(AttributeId::kPaperSize, card);
    ASSERT_EQ(adapter.Store("On cards"), 1);
    // A second entry behind the first makes the position visible: if the repaired entry were
    // appended, "Last" would come before "On cards".
    ASSERT_EQ(adapter.Store("Last"), 1);
    auto* sizeName = uiext_detail::As<GStringAttribute>(
        Entry("On cards")->FindById(UiStateId::kQuickSetCustomSizeName));
    ASSERT_NE(sizeName, nullptr) << "the snapshot names its custom size";
    EXPECT_EQ(sizeName->GetValue(), RWCString("Card"));
    // RemoveChildById hands the child back to the caller, who has to delete it.
    if (c.deleteSize) delete Settings()->FindById(276)->RemoveChildById(0);
    // Switching to Letter means that the case where the size still exists passes only if Apply
    // really restores the custom number.
    ChangeSetting(AttributeId::kPaperSize, kLetter);

    ASSERT_EQ(adapter.Apply("On cards"), 1);
    EXPECT_EQ(Setting(AttributeId::kPaperSize), c.fallsBack ? kLetter : card);
    EXPECT_EQ(PoolNames(), (Names{"Draft 2-up", "Four up", "", "On cards", "Last"}))
        << "stored again in its place";
    EXPECT_EQ(ValueIn(Entry("On cards"), AttributeId::kPaperSize), c.fallsBack ? kLetter : card);
    // The recorded size name has to go together with the custom number. Left behind, it would tie
    // a Letter entry to a size that is no longer there.
    EXPECT_EQ(Entry("On cards")->FindById(UiStateId::kQuickSetCustomSizeName) == nullptr,
              c.fallsBack);
    // The entry was rewritten with the fallback, so it agrees with the settings again. Without
    // that rewrite the quick set would look modified right after being applied.
    EXPECT_EQ(adapter.IsModified(), 0);
  }
}

// A quick set whose watermark was deleted gets no watermark and is stored
// again where it was.
TEST_F(GQuickSetAdapterTest, AWatermarkThatIsGoneFallsBackToNoneAndTheEntryIsStoredAgain) {
  GQuickSetAdapter adapter(&Document());
  GSettingsAccess settings = Document().GetSettings();
  settings.SetValue(kWatermarkUse, 1);
  settings.SetNarrowString(kChosenWatermark, "DRAFT");
  ASSERT_EQ(adapter.Store("With draft"), 1);
  ASSERT_EQ(adapter.Store("Last"), 1);
  ASSERT_EQ(adapter.Apply("With draft"), 1);
  EXPECT_EQ(ReadSettingText(settings, kChosenWatermark), RWCString("DRAFT")) << "it still exists";
  EXPECT_EQ(Setting(kWatermarkUse), 1);

  delete Settings()->FindById(AttributeId::kWatermarkList)->RemoveChildById(380);
  // The settings already hold the fallback values before Apply runs, so writing the entry's old
  // use of 1 or the name "DRAFT" back would show at once.
  settings.SetValue(kWatermarkUse, 2);
  settings.SetNarrowString(kChosenWatermark, "");
  ASSERT_EQ(adapter.Apply("With draft"), 1);
  EXPECT_EQ(ReadSettingText(settings, kChosenWatermark), RWCString(""));
  EXPECT_EQ(Setting(kWatermarkUse), 2) << "no watermark, not the entry without a name";
  EXPECT_EQ(PoolNames(), (Names{"Draft 2-up", "Four up", "", "With draft", "Last"}));
  EXPECT_EQ(ValueIn(Entry("With draft"), kWatermarkUse), 2);
  auto* name = uiext_detail::As<GStringAttribute>(Entry("With draft")->FindById(kChosenWatermark));
  // Unlike the custom size name, which is removed on a fallback, the watermark name stays in the
  // entry as an empty string.
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->GetValue(), RWCString(""));
  EXPECT_EQ(adapter.IsModified(), 0);
}

TEST_F(GQuickSetAdapterTest, RenamingOntoAnotherEntryDeletesIt) {
  GQuickSetAdapter adapter(&Document());
  EXPECT_EQ(adapter.Rename("Anything"), 0) << "nothing selected";
  ASSERT_EQ(adapter.Store("Mine"), 1);
  ASSERT_EQ(adapter.Store("Other"), 1);
  adapter.SetSelectedName("Mine");
  // The preset "Four up" is deleted and "Mine" takes its name but keeps its own place, between the
  // unnamed preset and "Other". The page count below tells them apart: the preset had 4, the
  // renamed entry has 1.
  ASSERT_EQ(adapter.Rename("Four up"), 1);
  EXPECT_EQ(PoolNames(), (Names{"Draft 2-up", "", "Four up", "Other"}));
  EXPECT_EQ(ValueIn(Entry("Four up"), kPagesPerSheet), 1) << "the renamed one, not the preset";
  EXPECT_EQ(SelectedName(), RWCString("Four up"));
  // Renaming deletes another entry that bears the new name, so the selected entry must not be
  // taken for that other one. The count of 4 shows that it survived.
  ASSERT_EQ(adapter.Rename("Four up"), 1) << "its own name";
  EXPECT_EQ(Pool()->Entries(), 4u);
  EXPECT_EQ(adapter.Delete("Other"), 1);
  EXPECT_EQ(adapter.Delete("Other"), 0);
  EXPECT_EQ(PoolNames(), (Names{"Draft 2-up", "", "Four up"}));
}

TEST_F(GQuickSetAdapterTest, ChangesAreLoggedAndARevertPutsThePoolBack) {
  GQuickSetAdapter adapter(&Document());
  // Fetching the pool first builds it with its presets outside the change. Built inside, it would
  // count as a change itself, and the revert would have to take the presets away too.
  adapter.GetPool();
  Document().BeginChange(nullptr);
  EXPECT_EQ(adapter.HasChanges(), 0);
  ASSERT_EQ(adapter.Store("Draft"), 1);
  EXPECT_EQ(adapter.PoolChanged(), 1);
  EXPECT_EQ(adapter.HasChanges(), 1);
  Document().RevertChanges();
  Document().EndChange();
  EXPECT_EQ(PoolNames(), (Names{"Draft 2-up", "Four up", ""}));
  // The revert puts another pool state in place, so an adapter must not go on answering from what
  // it knew before.
  EXPECT_EQ(adapter.Exists("Draft"), 0) << "the adapter reads the restored pool";
}

// All adapters of a document share one state; an id in the UI state that
// no longer names a live state (a revert can put one back) counts as none.
TEST_F(GQuickSetAdapterTest, AdaptersShareOneStateFoundThroughALiveId) {
  GSettingsAccess status = Document().GetStatusSettings();
  // Held by pointer so that it can be destroyed in mid-test, after the second adapter has come and
  // gone.
  auto first = std::make_unique<GQuickSetAdapter>(&Document());
  first->StoreFactoryDefaults("Factory");
  const int high = ReadSettingValue(status, UiStateId::kQuickSetStateHigh);
  const int low = ReadSettingValue(status, UiStateId::kQuickSetStateLow);
  {
    GQuickSetAdapter second(&Document());
    // The name was set through the first adapter and is read through the second, so it lives in
    // the shared state and not in either adapter.
    EXPECT_EQ(second.GetFactoryName(), RWCString("Factory"));
    EXPECT_EQ(second.GetMaximumEntries(), 10);
  }
  EXPECT_EQ(PoolNames().back(), "Factory") << "the state lives while an adapter does";
  first.reset();
  // With the last adapter gone both halves of the id are taken out of the UI state, not just set
  // to 0.
  EXPECT_EQ(Document().FindStatusChild(UiStateId::kQuickSetStateLow), nullptr);
  EXPECT_EQ(Document().FindStatusChild(UiStateId::kQuickSetStateHigh), nullptr);

  // The old id put back, as a snapshot could.
  Document().AddStatusChild(Value(UiStateId::kQuickSetStateHigh, static_cast<int16_t>(high)));
  Document().AddStatusChild(Value(UiStateId::kQuickSetStateLow, static_cast<int16_t>(low)));
  GQuickSetAdapter third(&Document());
  EXPECT_EQ(third.GetFactoryName(), RWCString()) << "a new state";
  // The joined ids are compared and not the halves, since a new id may share one word with the
  // old: 0x00010002 and 0x00010003 have the same high word.
  EXPECT_NE(GLiveObjects::Join(
                static_cast<uint16_t>(ReadSettingValue(status, UiStateId::kQuickSetStateHigh)),
                static_cast<uint16_t>(ReadSettingValue(status, UiStateId::kQuickSetStateLow))),
            GLiveObjects::Join(static_cast<uint16_t>(high), static_cast<uint16_t>(low)));
}

TEST_F(GQuickSetAdapterTest, ASheetThatNeverShowedTheBoxLeavesThePrinterDataAlone) {
  { GQuickSetAdapter adapter(&Document()); }
  // An adapter that is only made and destroyed leaves the pool unbuilt, so closing has nothing to
  // write. If the constructor built the pool, merely opening the sheet would change the printer
  // data.
  CloseSheet();
  EXPECT_EQ(data_->stores, 0);
}

}  // namespace
