// The rules over single options, registered and run as a sheet runs them:
// the verdicts they leave for the indicators and the settings they repair,
// the job-retention defaults, and the question before the disk option is
// switched off.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/uiext/UIExtPageSupport.h"
#include "uiext/framework/GUiStateIds.h"
#include "uiext/options/GOptionRules.h"
#include "uiext/sheets/GSheetRules.h"

namespace {

using namespace uiext_test;

using Values = std::map<int32_t, int16_t>;

// A document over `job` with `configuration` values and the rules of a sheet.
struct Sheet {
  // The order matters: the driver's configuration goes in before the block is built, and the rules
  // are registered last but not run. A test starts them itself, with RunRules(1) for a full run or
  // through Change.
  Sheet(const Values& configuration, const Values& job, uint32_t permissions = 0,
        const Values& defaults = {}) {
    for (const auto& [id, value] : configuration) driver.Configure(Value(id, value));
    // The standard output bin and retention available, as every model has
    // them: the output rules leave the printer features and retention alone.
    Values all{{248, 1}, {520, 1}};
    // Assigning by id lets a case replace the 248 or 520 set above, and keeps one child for each
    // id in the settings.
    for (const auto& [id, value] : job) all[id] = value;
    auto* settings = Composite(360, {});
    for (const auto& [id, value] : all) settings->AddChild(Value(id, value));
    // The driver gets a function that builds a new composite on each call. It captures `defaults`
    // by value because the argument may be a temporary that is gone once the constructor's call
    // ends.
    driver.defaults = [defaults] {
      auto* made = Composite(360, {});
      for (const auto& [id, value] : defaults) made->AddChild(Value(id, value));
      return made;
    };
    block = std::make_unique<Block>(settings, &driver);
    // Set before the document is built from the same info, so the permissions are in place for
    // whatever the document does with them.
    block->info.permissions = permissions;
    document = std::make_unique<GSettingsDocument>(block->info);
    RegisterConstraintRules(document.get());
  }
  // Reads the job settings of the block directly, so a test sees what a rule wrote there. Status
  // reads the separate composite where the rules leave their locks and messages.
  int Job(int32_t id) { return ValueIn(block->info.jobSettings, id); }
  int Status(int32_t id) { return ValueIn(document->GetStatusComposite(), id); }
  // A user action: the write, then the rules over what it changed.
  void Change(int32_t id, int16_t value) {
    // The rules run while the change is still open, because a rule may add writes of its own or,
    // after Cancel, take the user's write back. RunRules(0) covers what changed; RunRules(1) is
    // the full run.
    document->BeginChange(nullptr);
    document->GetSettings().SetValue(id, value);
    document->RunRules(0);
    document->EndChange();
  }

  // Members are destroyed in reverse order: the document first, then the block, then the driver
  // the block points to. Keep the driver declared first.
  FakeDriver driver;
  std::unique_ptr<Block> block;
  std::unique_ptr<GSettingsDocument> document;
};

TEST(GOptionRules, EachVerdictFollowsItsSettings) {
  // The ids are written as numbers, so the test also pins their values. Locks are expected as 0 or
  // 1, messages as a string number or 0 for none.
  constexpr int32_t kReadOnlyLock = 0x40000049, kReadOnlyMessage = 0x4000004A;
  constexpr int32_t kFetchLocks[] = {0x4000003D, 0x40000040};
  constexpr int32_t kFetchMessages[] = {0x4000003E, 0x40000041};
  constexpr int32_t kSizeLock = 0x40000046, kSizeMessage = 0x40000047;
  constexpr int32_t kBackLock = 0x4000001F, kBackMessage = 0x40000020;
  struct Case {
    const char* edge;
    Values configuration, job;
    uint32_t permissions;
    // Only the ids listed in a case are compared; other verdicts may be set without failing it.
    Values status;    // expected UI values
    Values expected;  // expected job settings
  };
  // The back side shows how the cases combine. With 611 = 1, 579 = 0 and 245 = 1 the rule locks,
  // gives 5154 and repairs 245 to 0. If 253 is also 1, the message is 5408 instead. Without 611,
  // the same 579 = 0 leaves 245 at 1 and nothing is locked.
  const Case cases[] = {
      {"a writable sheet", {}, {}, 0, {{kReadOnlyLock, 0}, {kReadOnlyMessage, 0}}, {}},
      {"read-only (bit 0)", {}, {}, 1, {{kReadOnlyLock, 1}, {kReadOnlyMessage, 5137}}, {}},
      {"an editable device sheet (bit 1) locks the shared operations too",
       {},
       {},
       2,
       {{kReadOnlyLock, 1}, {kReadOnlyMessage, 5137}},
       {}},
      {"options cannot be fetched",
       {},
       {{313, 0}},
       0,
       {{kFetchLocks[0], 1},
        {kFetchLocks[1], 1},
        {kFetchMessages[0], 5144},
        {kFetchMessages[1], 5144}},
       {}},
      {"options fetched by the printer: a note, no lock",
       {},
       {{313, 2}},
       0,
       {{kFetchLocks[0], 0},
        {kFetchLocks[1], 0},
        {kFetchMessages[0], 5136},
        {kFetchMessages[1], 5136}},
       {}},
      {"options fetchable", {}, {{313, 1}}, 0, {{kFetchLocks[0], 0}, {kFetchMessages[1], 0}}, {}},
      {"printing on another size",
       {},
       {{270, 1}, {260, 1}, {272, 23}},
       0,
       {{kSizeLock, 1}, {kSizeMessage, 5301}},
       {}},
      {"another size that is the same",
       {},
       {{270, 1}, {260, 23}, {272, 23}},
       0,
       {{kSizeLock, 0}, {kSizeMessage, 0}},
       {}},
      {"another size not in use",
       {},
       {{270, 0}, {260, 1}, {272, 23}},
       0,
       {{kSizeLock, 0}, {kSizeMessage, 0}},
       {}},
      {"the back side needs the printer features",
       {{611, 1}},
       {{579, 0}, {245, 1}, {253, 0}},
       0,
       {{kBackLock, 1}, {kBackMessage, 5154}},
       {{245, 0}}},
      {"two-sided printing wins over the printer features",
       {{611, 1}},
       {{579, 0}, {245, 1}, {253, 1}},
       0,
       {{kBackLock, 1}, {kBackMessage, 5408}},
       {{245, 0}}},
      {"two-sided printing alone",
       {},
       {{579, 1}, {245, 1}, {253, 2}},
       0,
       {{kBackLock, 1}, {kBackMessage, 5408}},
       {{245, 0}}},
      {"printer features on",
       {{611, 1}},
       {{579, 1}, {245, 1}, {253, 0}},
       0,
       {{kBackLock, 0}, {kBackMessage, 0}},
       {{245, 1}}},
      {"no link to the features (611 absent)",
       {},
       {{579, 0}, {245, 1}},
       0,
       {{kBackLock, 0}, {kBackMessage, 0}},
       {{245, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    Sheet sheet(c.configuration, c.job, c.permissions);
    // The values were there from the start and nothing has been changed, so it takes a full run to
    // judge them.
    sheet.document->RunRules(1);
    for (const auto& [id, value] : c.status) EXPECT_EQ(sheet.Status(id), value) << std::hex << id;
    for (const auto& [id, value] : c.expected) EXPECT_EQ(sheet.Job(id), value) << id;
  }
}

TEST(GOptionRules, AVerdictClearsOnceItsCauseIsGone) {
  // Three causes hold at once: 245 = 1 without the features it is tied to, 313 = 0, and 270 = 1
  // with sizes 1 and 23 differing. Each is then removed by a change of its own.
  Sheet sheet({{611, 1}}, {{579, 0}, {245, 1}, {253, 0}, {313, 0}, {270, 1}, {260, 1}, {272, 23}});
  sheet.document->RunRules(1);
  // Without a verdict at the start, the zeros expected below would prove nothing.
  ASSERT_EQ(sheet.Status(UiStateId::kAccessoryOptionMessage), 5154);
  sheet.Change(579, 1);
  EXPECT_EQ(sheet.Status(UiStateId::kAccessoryOptionLock), 0);
  EXPECT_EQ(sheet.Status(UiStateId::kAccessoryOptionMessage), 0);
  EXPECT_EQ(sheet.Job(245), 0) << "what was repaired stays repaired";
  sheet.Change(313, 1);
  // A lock from the first pair and a message from the second, so both pairs are seen to clear.
  EXPECT_EQ(sheet.Status(GInstalledOptionRule::kLockIds[0]), 0);
  EXPECT_EQ(sheet.Status(GInstalledOptionRule::kMessageIds[1]), 0);
  // Sizes 260 and 272 still differ (1 and 23); switching 270 off is enough to clear the verdict.
  sheet.Change(270, 0);
  EXPECT_EQ(sheet.Status(UiStateId::kOutputSizeLock), 0);
  EXPECT_EQ(sheet.Status(UiStateId::kOutputSizeMessage), 0);
}

TEST(GJobRetentionRule, TheDiskSwitchTakesTheDevicesDefaults) {
  struct Case {
    const char* edge;
    int16_t disk;
    Values defaults;
    Values job;       // besides 239, 441 = 0, 287 = 3, 310 = 5
    Values expected;  // 441, 287, 310
  };
  // In the second case 441 starts at 1 and falls to 0, since the defaults hold no value for it. In
  // the third, 519 = 1 in the defaults takes 287 from 3 to 0, while 519 = 0 in the fourth leaves
  // the 3.
  const Case cases[] = {
      {"disk on: held jobs from the defaults", 1, {{441, 1}}, {}, {{441, 1}, {287, 3}, {310, 5}}},
      {"disk on without a default: 0", 1, {}, {{441, 1}}, {{441, 0}}},
      {"disk off, jobs kept by default: no retention", 0, {{519, 1}}, {}, {{441, 0}, {287, 0}}},
      {"disk off, not kept by default", 0, {{519, 0}}, {}, {{287, 3}}},
      {"855 = 1: 310 follows the disk (on)", 1, {}, {{855, 1}}, {{310, 1}}},
      {"855 = 1: 310 follows the disk (off)", 0, {}, {{855, 1}}, {{310, 0}}},
      {"855 = 0: 310 left alone", 1, {}, {{855, 0}}, {{310, 5}}},
      {"another disk value changes nothing",
       3,
       {{441, 1}, {519, 1}},
       {{855, 1}},
       {{441, 0}, {287, 3}, {310, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    // The disk starts at the other value, 0 before a switch to 1 and otherwise 1, so that the
    // write below is a real change.
    Values job{{239, c.disk == 1 ? int16_t{0} : int16_t{1}}, {441, 0}, {287, 3}, {310, 5}};
    for (const auto& [id, value] : c.job) job[id] = value;
    Sheet sheet({}, job, 0, c.defaults);
    // No full run comes first: it would apply the defaults by itself and hide what the switch
    // does.
    sheet.Change(239, c.disk);
    for (const auto& [id, value] : c.expected) EXPECT_EQ(sheet.Job(id), value) << id;
  }
}

TEST(GJobRetentionRule, OnlyTheDiskAndHeldJobsTriggerIt) {
  // 441 starts at 0 and its default is 1, so any run of the rule shows as 441 turning to 1.
  Sheet sheet({}, {{239, 1}, {441, 0}, {11, 0}}, 0, {{441, 1}});
  sheet.Change(11, 1);
  EXPECT_EQ(sheet.Job(441), 0) << "an unrelated change";
  // 2 is neither the old value nor the default, so the 1 read back can only come from the rule.
  sheet.Change(441, 2);
  EXPECT_EQ(sheet.Job(441), 1) << "held jobs changed: the default again";
  // A second sheet, because 441 already holds the default in the first.
  Sheet full({}, {{239, 1}, {441, 0}}, 0, {{441, 1}});
  full.document->RunRules(1);
  EXPECT_EQ(full.Job(441), 1) << "a full run";
}

class GStorageOptionRuleTest : public PageTestBase {};

TEST_F(GStorageOptionRuleTest, SwitchingTheDiskOffAsksBeforeTheDiskOptionGoes) {
  struct Case {
    const char* edge;
    int16_t option;  // 702 before
    int answer;      // 0: no question expected
    int disk, optionAfter, lock, message;
  };
  const Case cases[] = {
      {"OK switches the option off", 1, IDOK, 0, 0, 1, 5113},
      {"Cancel undoes the switch", 1, IDCANCEL, 1, 1, 0, 0},
      {"an option already off: no question", 0, 0, 0, 0, 1, 5113},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    // The boxes are counted per case, so the record is emptied first. The answer is queued before
    // the change because the question comes up while the rules run inside it.
    UiResetRecords();
    if (c.answer != 0) UiQueueMessageBoxAnswer(c.answer);
    Sheet sheet({}, {{239, 1}, {702, c.option}});
    sheet.document->RunRules(1);
    sheet.Change(239, 0);
    const std::vector<UiMessageBox> boxes = UiMessageBoxes();
    // An assertion, not an expectation: boxes[0] below must not be read from an empty list.
    ASSERT_EQ(boxes.size(), c.answer != 0 ? 1u : 0u);
    if (c.answer != 0) {
      EXPECT_EQ(boxes[0].text, u"Jobs cannot be kept without the disk.");
      EXPECT_EQ(boxes[0].caption, u"Printer Driver");
      EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OKCANCEL | MB_ICONINFORMATION));
    }
    // After Cancel 239 is 1 again, so the option stays on and no verdict is left. After OK both
    // are 0 and the lock stands with 5113.
    EXPECT_EQ(sheet.Job(239), c.disk);
    EXPECT_EQ(sheet.Job(702), c.optionAfter);
    EXPECT_EQ(sheet.Status(UiStateId::kStorageOptionLock), c.lock);
    EXPECT_EQ(sheet.Status(UiStateId::kStorageOptionMessage), c.message);
  }
}

TEST_F(GStorageOptionRuleTest, WithTheDiskNothingIsAskedOrLocked) {
  Sheet sheet({}, {{239, 1}, {702, 1}});
  sheet.document->RunRules(1);
  // Writes the value 702 already has, with the disk on: the rules run over the storage option
  // without a reason to ask.
  sheet.Change(702, 1);
  EXPECT_TRUE(UiMessageBoxes().empty());
  EXPECT_EQ(sheet.Job(702), 1);
  EXPECT_EQ(sheet.Status(UiStateId::kStorageOptionLock), 0);
}

}  // namespace
