// The settings access: typed look-ups, writes that log only real changes,
// UI values created on first write, read-only refusals, lists, and the media
// look-up that sends custom paper IDs elsewhere.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/GAttributeIds.h"
#include "device/GMedia.h"
#include "device/GMediaPool.h"
#include "device/GRangeAttribute.h"
#include "tests/uiext/UIExtTestSupport.h"
#include "uiext/framework/GSettingsAccess.h"

namespace {

using uiext_test::Block;
using uiext_test::Composite;
using uiext_test::String;
using uiext_test::Value;
using uiext_test::ValueIn;

// Exercises GSettingsAccess, mostly on one small job tree that the fixture builds afresh for each
// test. An access comes from the document, for the job settings or the UI state, and its writes
// land in the block's tree while the document logs them. The tests therefore check both sides: the
// stored value through ValueIn, the log through IsChanged. Log checks sit between BeginChange and
// EndChange, because the log belongs to the open action.
constexpr int32_t kUiValue = 0x40000030;

// Media made here differ only in the paper ID, so a look-up has nothing else to tell them apart
// by.
GMedia* Medium(int16_t paperId) {
  return new GMedia("Paper", GPoint16(), GPoint16(), GPoint16(), 0, paperId, 600, 600, 190, 0, "",
                    "");
}

// The tree holds one setting of each kind: 11 is a value, 12 a string and 13 a range. List 14 has
// a string as its third child, while list 15 holds values only.
class GSettingsAccessTest : public ::testing::Test {
 protected:
  GSettingsAccessTest()
      : block_(Composite(
            360,
            {Value(265, 0), Value(11, 5), String(12, "Memo"), new GRangeAttribute(1, 99, 2, 7, 13),
             Composite(14, {Value(0, 3), Value(0, 4), String(0, "x"), Value(0, 9)}),
             Composite(15, {Value(0, 1), Value(0, 2)})})),
        document_(block_.info) {}

  // Must stay ahead of document_, which is built from block_.info and has to be destroyed first.
  Block block_;
  GSettingsDocument document_;
};

TEST_F(GSettingsAccessTest, WritesLogOnlyRealChangesAndCreateOnlyUiValues) {
  struct Case {
    const char* edge;
    bool status;  // through the UI-state composite
    int32_t id;
    int16_t value;
    int32_t result;
    int stored;  // -1: absent afterwards
    bool logged;
  };
  // The rows run in order on one document, so the second row finds the 5 that the first left in
  // setting 11.
  const std::vector<Case> cases = {
      {"equal value", false, 11, 5, 1, 5, false},
      {"new value", false, 11, 6, 1, 6, true},
      {"absent in the job", false, 99, 1, 0, -1, false},
      {"a string is no value", false, 12, 1, 0, -1, false},
      {"absent UI value is created", true, kUiValue, 4, 1, 4, false},
  };
  for (const Case& c : cases) {
    // Each row gets an action of its own, so a change logged by one row cannot show up in the
    // next.
    document_.BeginChange(nullptr);
    GSettingsAccess access = c.status ? document_.GetStatusSettings() : document_.GetSettings();
    EXPECT_EQ(access.SetValue(c.id, c.value), c.result) << c.edge;
    EXPECT_EQ(ValueIn(access.GetComposite(), c.id), c.stored) << c.edge;
    EXPECT_EQ(access.IsChanged(c.id), c.logged ? 1 : 0) << c.edge;
    document_.EndChange();
  }
  // The value was written through the status access but is looked up from the job's root, which
  // shows that the UI state hangs inside the job settings.
  EXPECT_EQ(ValueIn(block_.info.jobSettings, kUiValue), 4) << "the UI value lies in the job's 283";
}

TEST_F(GSettingsAccessTest, ReadsAnswerZeroOrEmptyForMissingOrMistypedSettings) {
  GSettingsAccess access = document_.GetSettings();
  // Starting from -1 tells an output set to 0 by the failed read apart from one left untouched.
  int value = -1;
  EXPECT_EQ(access.GetValue(12, value), 0);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(access.GetValue(11, value), 1);
  EXPECT_EQ(value, 5);
  RWWString text(u"old");
  EXPECT_EQ(access.GetString(11, text), 0);
  EXPECT_EQ(text.length(), 0u);
  EXPECT_EQ(access.GetString(12, text), 1);
  EXPECT_EQ(text, RWWString(u"Memo"));
  int16_t field = -1;
  // Setting 11 exists but is a plain value without a maximum, so the call fails and zeroes the
  // output.
  EXPECT_EQ(access.GetMaximum(11, field), 0);
  EXPECT_EQ(field, 0);
  EXPECT_EQ(access.GetRangeValue(13, field), 1);
  EXPECT_EQ(field, 7);
  EXPECT_EQ(access.FindComposite(11), nullptr);
  EXPECT_NE(access.FindComposite(14), nullptr);
}

TEST_F(GSettingsAccessTest, ListsStopAtAChildThatIsNoValue) {
  GSettingsAccess access = document_.GetSettings();
  std::vector<int16_t> values = {42};
  // The old 42 is dropped, 3 and 4 are collected, and the string ends the walk before the 9. A
  // result of 0 can thus come with a partly filled list.
  EXPECT_EQ(access.GetList(14, values), 0);
  EXPECT_EQ(values, (std::vector<int16_t>{3, 4}));
  EXPECT_EQ(access.GetList(15, values), 1);
  EXPECT_EQ(values, (std::vector<int16_t>{1, 2}));
  values = {42};
  EXPECT_EQ(access.GetList(99, values), 0);
  EXPECT_EQ(values, (std::vector<int16_t>{42})) << "a missing list leaves the output alone";
}

TEST_F(GSettingsAccessTest, StringsLogLikeValues) {
  GSettingsAccess access = document_.GetSettings();
  document_.BeginChange(nullptr);
  EXPECT_EQ(access.SetString(12, u"Memo"), 1);
  EXPECT_EQ(access.IsChanged(12), 0);
  EXPECT_EQ(access.SetString(12, u"Note"), 1);
  EXPECT_EQ(access.IsChanged(12), 1);
  RWCString narrow;
  EXPECT_EQ(access.GetNarrowString(12, narrow), 1);
  EXPECT_EQ(narrow, RWCString("Note"));
  // The action is still open, so the log still knows the text from before "Note" and the revert
  // brings "Memo" back.
  document_.RevertChanges();
  EXPECT_EQ(access.GetNarrowString(12, narrow), 1);
  EXPECT_EQ(narrow, RWCString("Memo"));
  document_.EndChange();
}

TEST_F(GSettingsAccessTest, ReadOnlyAccessChangesNothing) {
  // The third argument makes this access read-only. The same composite and document accept writes
  // through an ordinary access, so the refusals below come from the access itself.
  GSettingsAccess access(block_.info.jobSettings, &document_, 1);
  EXPECT_EQ(access.SetValue(11, 9), 0);
  EXPECT_EQ(access.SetString(12, u"Other"), 0);
  EXPECT_EQ(access.AddValue(1, 77), 0);
  EXPECT_EQ(access.AddList(78, {1}), 0);
  EXPECT_EQ(ValueIn(block_.info.jobSettings, 11), 5);
  EXPECT_FALSE(access.Exists(77) || access.Exists(78));
}

TEST_F(GSettingsAccessTest, SilentAdditionsKeepExistingValues) {
  GSettingsAccess access = document_.GetSettings();
  document_.BeginChange(nullptr);
  // AddValue takes the value first and the ID second, the reverse of SetValue. Setting 11 exists
  // and keeps its 5, yet the call still answers 1.
  EXPECT_EQ(access.AddValue(8, 11), 1);
  EXPECT_EQ(ValueIn(block_.info.jobSettings, 11), 5);
  EXPECT_EQ(access.AddValue(8, 77), 1);
  EXPECT_EQ(ValueIn(block_.info.jobSettings, 77), 8);
  EXPECT_EQ(access.AddList(78, {6, 7}), 1);
  std::vector<int16_t> values;
  EXPECT_EQ(access.GetList(78, values), 1);
  EXPECT_EQ(values, (std::vector<int16_t>{6, 7}));
  EXPECT_EQ(access.IsChanged(77) + access.IsChanged(78), 0) << "additions are not logged";
  document_.EndChange();
}

TEST_F(GSettingsAccessTest, DescendMovesOnlyIntoComposites) {
  GSettingsAccess access = document_.GetSettings();
  // Setting 11 is a value, so the access must stay where it was; after a successful step
  // GetComposite gives the inner composite.
  EXPECT_EQ(access.Descend(11), 0);
  EXPECT_EQ(access.GetComposite(), block_.info.jobSettings);
  EXPECT_EQ(access.Descend(15), 1);
  EXPECT_EQ(access.GetComposite()->GetId(), 15);
}

TEST(GSettingsAccessMedia, CustomPaperIdsGoToTheCustomSizesAndOthersToThePool) {
  auto* pool = new GMediaPool(AttributeId::kMediaPool);
  // The IDs sit on both sides of the custom range, 16384 to 17383, and the pool holds its two ends
  // as well.
  for (int16_t paperId : {1, 16383, 16384, 17383, 17384}) pool->AddChild(Medium(paperId));
  Block block(Composite(360, {Value(265, 0), pool}));
  GSettingsDocument document(block.info);
  GSettingsAccess access = document.GetSettings();
  struct Case {
    int16_t paperId;
    bool fromPool;
  };
  // 16384 and 17383 are in the pool and still give null, so it is the range that turns them away.
  // ID 2 gives null because the pool has no such medium.
  for (const Case& c : std::vector<Case>{
           {1, true}, {16383, true}, {16384, false}, {17383, false}, {17384, true}, {2, false}}) {
    GMedia* medium = access.FindMedia(c.paperId);
    EXPECT_EQ(medium != nullptr, c.fromPool) << c.paperId;
    if (medium != nullptr) {
      EXPECT_EQ(medium->GetPaperId(), c.paperId);
    }
  }
  std::vector<int16_t> listed;
  // Listing the pool yields the paper IDs of its media, custom ones included; the range matters to
  // FindMedia alone.
  EXPECT_EQ(access.GetList(AttributeId::kMediaPool, listed), 1);
  EXPECT_EQ(listed, (std::vector<int16_t>{1, 16383, 16384, 17383, 17384}));
  EXPECT_EQ(access.FindMedia(1, 90, 600), nullptr) << "no landscape media in the pool";
}

}  // namespace
