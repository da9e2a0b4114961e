// The settings document: the change log and its undo, the rule runs and
// their pass limit, snapshots, restoring defaults, the configuration
// refresh, and the quick-set pool in the printer data.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ScopedEnvironment.h"
#include "tests/uiext/UIExtTestSupport.h"
#include "uiext/framework/GConstraintRuleBase.h"
#include "uiext/framework/GSettingsAccess.h"
#include "uiext/framework/GUiStateIds.h"

namespace {

using uiext_test::Block;
using uiext_test::Composite;
using uiext_test::FakeDriver;
using uiext_test::ScopedPrinterData;
using uiext_test::String;
using uiext_test::Value;
using uiext_test::ValueIn;

// A rule that counts its calls and runs `onEvaluate` in every pass.
class ProbeRule : public GConstraintRuleBase {
 public:
  explicit ProbeRule(GSettingsDocument* document) : GConstraintRuleBase(document) {}
  void Reset() override { ++resets; }
  // Keeps a copy of the IDs handed to each pass, so a test can check how many passes ran and what
  // each was told.
  void Evaluate(const std::vector<int32_t>& changed, int32_t) override {
    passes.push_back(changed);
    // The pass was recorded just above, so the number handed on counts from 1.
    if (onEvaluate) onEvaluate(passes.size());
  }
  int resets = 0;
  std::vector<std::vector<int32_t>> passes;
  // May stay empty; the rule then only records.
  std::function<void(size_t)> onEvaluate;
};

// Builds a new tree on each call, so no test sees another's writes.
GAttributeComposite* JobSettings() {
  return Composite(360, {Value(11, 1), Value(12, 1), String(13, "a")});
}

TEST(GSettingsDocument, RevertAfterTwoWritesGivesTheOldestValue) {
  Block block(JobSettings());
  GSettingsDocument document(block.info);
  GSettingsAccess settings = document.GetSettings();
  document.BeginChange(nullptr);
  // Setting 11 goes 1, 2, 3 within one action. An undo that took back only the last write would
  // leave 2, so the 1 expected below shows that the revert reaches the value before the first.
  settings.SetValue(11, 2);
  settings.SetValue(11, 3);
  settings.SetValue(12, 5);
  document.RevertChanges();
  EXPECT_EQ(ValueIn(block.info.jobSettings, 11), 1);
  EXPECT_EQ(ValueIn(block.info.jobSettings, 12), 1);
  EXPECT_EQ(settings.IsChanged(11), 0) << "the log is empty after the revert";
  document.EndChange();
}

TEST(GSettingsDocument, OnlyTheOutermostActionClearsTheLogAndOwnsTheWindow) {
  Block block(JobSettings());
  GSettingsDocument document(block.info);
  // The handles are plain numbers compared for identity; no window stands behind them.
  auto* owner = reinterpret_cast<HWND>(0x10);
  document.BeginChange(owner);
  document.GetSettings().SetValue(11, 2);
  // Set while only the outer level is open, where it reads back as 1. The same flag reads 0 once
  // the inner level opens.
  document.SetModified(1);
  EXPECT_EQ(document.IsModified(), 1);
  document.BeginChange(reinterpret_cast<HWND>(0x20));
  EXPECT_EQ(document.GetOwnerWindow(), owner);
  // Opening a second level must not empty the log, or the outer action could no longer revert its
  // own writes.
  EXPECT_EQ(document.GetSettings().IsChanged(11), 1);
  EXPECT_EQ(document.IsModified(), 0) << "an inner level never reports a change";
  // EndChange answers the number of levels still open: 1 after the inner one closes, then 0, and
  // only then is the owner window forgotten.
  EXPECT_EQ(document.EndChange(), 1);
  EXPECT_EQ(document.EndChange(), 0);
  EXPECT_EQ(document.GetOwnerWindow(), nullptr);
}

TEST(GSettingsDocument, RuleRunsResetOnlyWhenTheyMakeAPass) {
  Block block(JobSettings());
  GSettingsDocument document(block.info);
  auto* rule = new ProbeRule(&document);
  document.AddRule(rule);

  document.RunRules(0);
  EXPECT_EQ(rule->resets, 0) << "nothing pending, not full: nothing at all";
  EXPECT_TRUE(rule->passes.empty());

  document.RunRules(1);
  EXPECT_EQ(rule->resets, 1);
  ASSERT_EQ(rule->passes.size(), 1u) << "a full run makes one pass over nothing";

  // No action is open here, and the writes still queue their IDs for the next run.
  document.GetSettings().SetValue(11, 4);
  document.GetSettings().SetValue(12, 4);
  // Not a full run, but two IDs are pending, so the rules are reset once more and get one pass.
  // The probe writes nothing, so no further pass follows.
  document.RunRules(0);
  EXPECT_EQ(rule->resets, 2);
  ASSERT_EQ(rule->passes.size(), 2u);
  EXPECT_EQ(rule->passes.back(), (std::vector<int32_t>{12, 11})) << "newest first";
}

TEST(GSettingsDocument, ARuleThatWritesOnEveryPassStopsAfter101Passes) {
  Block block(JobSettings());
  GSettingsDocument document(block.info);
  auto* rule = new ProbeRule(&document);
  rule->onEvaluate = [&](size_t pass) {
    // Setting 11 starts at 1. Pass 1 writes 0, pass 2 writes 1, pass 3 writes 0 and so on, so each
    // write is a real change that calls for another pass. Writing the same value twice would log
    // nothing and end the run early.
    document.GetSettings().SetValue(11, static_cast<int16_t>((pass + 1) % 2));
  };
  document.AddRule(rule);
  document.RunRules(1);
  EXPECT_EQ(rule->passes.size(), 101u);
  // The IDs of the last pass are dropped: the next run starts from nothing.
  document.RunRules(0);
  EXPECT_EQ(rule->passes.size(), 101u);
}

TEST(GSettingsDocument, RulesThatWriteAreNotReentered) {
  Block block(JobSettings());
  GSettingsDocument document(block.info);
  auto* rule = new ProbeRule(&document);
  // Asks for a full run, which makes a pass even with nothing pending. The count can stay at 1
  // only if the inner call returns without running the rules.
  rule->onEvaluate = [&](size_t) { document.RunRules(1); };
  document.AddRule(rule);
  document.RunRules(1);
  EXPECT_EQ(rule->passes.size(), 1u);
}

TEST(GSettingsDocument, APoppedSnapshotRestoresTheValuesAtItsPush) {
  Block block(JobSettings());
  GSettingsDocument document(block.info);
  GSettingsAccess settings = document.GetSettings();
  // Written before the push, so a restore has to give 2, the value at the push, and not the 1 the
  // job began with.
  settings.SetValue(11, 2);
  // The restoring round goes first and puts back 2 and "a"; the second round makes the same writes
  // and keeps them, ending at 4 and "b".
  for (int32_t restore : {1, 0}) {
    document.PushSnapshot();
    settings.SetValue(11, 3);
    settings.SetValue(11, 4);
    settings.SetString(13, u"b");
    document.PopSnapshot(restore);
    RWCString text;
    settings.GetNarrowString(13, text);
    if (restore == 1) {
      EXPECT_EQ(ValueIn(block.info.jobSettings, 11), 2);
      EXPECT_EQ(text, RWCString("a"));
    } else {
      EXPECT_EQ(ValueIn(block.info.jobSettings, 11), 4);
      EXPECT_EQ(text, RWCString("b"));
    }
  }
  document.PopSnapshot(1);  // an empty stack: nothing happens
  EXPECT_EQ(ValueIn(block.info.jobSettings, 11), 4);
}

TEST(GSettingsDocument, RestoreDefaultsKeepsTheUiStateAndTheStoredOptionObjects) {
  FakeDriver driver;
  // The defaults differ from the job in every setting both hold: 11 is 9 instead of 1, 366 has 60
  // instead of 6, 367 has 70 instead of 7, and 365 has 0 instead of 1. Each value checked below
  // therefore tells which side it came from.
  driver.defaults = [] {
    return Composite(360, {Value(11, 9), Composite(366, {Value(1, 60)}),
                           Composite(367, {Value(2, 70)}), Composite(365, {Value(308, 0)})});
  };
  Block block(Composite(360, {Value(11, 1), Composite(366, {Value(1, 6), Value(3, 3)}),
                              Composite(367, {Value(2, 7)}), Composite(365, {Value(308, 1)})}),
              &driver);
  GSettingsDocument document(block.info);
  // The addresses are noted before the restore, because the test must tell a kept object from an
  // equal copy.
  GObjectBase* watermarks = block.info.jobSettings->FindById(366);
  GObjectBase* former = block.info.jobSettings->FindById(367);
  GObjectBase* installed = block.info.jobSettings->FindById(365);
  // Gives the UI state a value beforehand, so its survival can be checked by content as well as by
  // address.
  document.GetStatusSettings().SetValue(0x40000001, 5);
  GAttributeComposite* status = document.GetStatusComposite();

  document.RestoreDefaults();
  // The restore may put another composite in the block, so the settings are read from there again
  // and a pointer taken earlier must not be used.
  GAttributeComposite* fresh = block.info.jobSettings;
  EXPECT_EQ(document.GetJobSettings(), fresh);
  EXPECT_EQ(ValueIn(fresh, 11), 9);
  // Three outcomes follow. 366 keeps both its object and its contents, 367 keeps its object but
  // takes the default contents, and 365 keeps both.
  EXPECT_EQ(fresh->FindById(366), watermarks);
  EXPECT_EQ(fresh->FindById(367), former);
  EXPECT_EQ(ValueIn(former, 2), 70) << "the kept object holds the defaults";
  EXPECT_EQ(ValueIn(watermarks, 1), 6) << "the person's watermarks";
  // The defaults have no value 3 in 366, so this one would be lost if the contents were replaced.
  EXPECT_EQ(ValueIn(watermarks, 3), 3);
  EXPECT_EQ(fresh->FindById(365), installed) << "the printer's installed options";
  EXPECT_EQ(ValueIn(fresh, 308), 1);
  EXPECT_EQ(fresh->FindById(283), status);
  EXPECT_EQ(ValueIn(fresh, 0x40000001), 5);
  EXPECT_EQ(document.IsModified(), 1);
}

TEST(GSettingsDocument, ABareBlockAnswersNoToEveryLookUp) {
  ScopedSettingsRoot root;
  // No driver is passed, so there is no configuration and there are no defaults to read.
  Block block(JobSettings());
  GSettingsDocument document(block.info);
  EXPECT_EQ(document.GetConfiguration().Exists(401), 0);
  EXPECT_EQ(document.GetDefaultSettings().Exists(11), 0);
  // 0x7fff is the answer for no usable resolution, not a resolution.
  EXPECT_EQ(document.GetDeviceResolution(), 0x7fff);
  EXPECT_EQ(document.GetResourceMappings(), nullptr);
  EXPECT_EQ(document.CheckValueList(1), 0);
  EXPECT_EQ(document.UpdateConfiguration(), 603);
  int32_t loaded = -1;
  // A pool comes back even when there is nothing to load; only the loaded flag tells a new pool
  // from a stored one.
  ASSERT_NE(document.GetQuickSetPool(loaded), nullptr);
  EXPECT_EQ(loaded, 0);
}

TEST(GSettingsDocument, DeviceResolutionNeedsEqualValuesInTheFirstEntry) {
  struct Case {
    const char* edge;
    std::vector<std::pair<int16_t, int16_t>> entries;
    int16_t expected;
  };
  // Only the first entry counts: in the third case a later equal pair of 600 does not help. An
  // equal pair of 0x7fff gives the same answer as having no entry.
  const std::vector<Case> cases = {
      {"none", {}, 0x7fff},
      {"first equal", {{600, 600}, {1200, 1200}}, 600},
      {"first unequal", {{600, 1200}, {600, 600}}, 0x7fff},
      {"at the limit", {{0x7fff, 0x7fff}}, 0x7fff},
  };
  for (const Case& c : cases) {
    FakeDriver driver;
    auto* list = Composite(206, {});
    // Each entry is a composite with the two values side by side, 323 for the first and 324 for
    // the second of the pair.
    for (auto [x, y] : c.entries) list->AddChild(Composite(0, {Value(323, x), Value(324, y)}));
    driver.Configure(list);
    Block block(JobSettings(), &driver);
    GSettingsDocument document(block.info);
    EXPECT_EQ(document.GetDeviceResolution(), c.expected) << c.edge;
  }
}

// zrlaunch's log under the settings root, one line per start: the
// arguments after its path, tab-separated. Waits (a bound for a start that
// failed, not a measure) until there is a line.
std::string AwaitLaunchLog(const std::filesystem::path& root) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::string line;
  while (line.empty() && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Opened anew in each round, since the file may not exist yet; a failed open leaves the line
    // empty and the wait goes on.
    std::ifstream log(root / "zrlaunch.log");
    std::getline(log, line);
  }
  // Still empty once the time is up, so the caller's comparison fails and the test does not hang.
  return line;
}

TEST(GSettingsDocument, UpdateWithoutAStatusProviderStartsZrlaunchAndCopiesTheConfiguration) {
  ScopedSettingsRoot root;
  FakeDriver driver;
  driver.Configure(Composite(228, {Value(313, 1)}));
  Block block(Composite(360, {Composite(365, {Value(313, 0)})}), &driver);
  // The name contains spaces and something that looks like a switch. It has to arrive as one
  // argument, which the tab-separated log makes visible.
  std::u16string printer = u"Office printer /D LPT9:";
  std::u16string port = u"IP_10.0.0.7";
  // The block points into the two local strings, so they are declared before the document and
  // outlive it.
  block.info.printerName = printer.data();
  block.info.portName = port.data();
  GSettingsDocument document(block.info);
  EXPECT_EQ(document.UpdateConfiguration(), 603);
  // The result is 603, yet the configuration was still copied: 313 in the job's 365 went from 0 to
  // 1.
  EXPECT_EQ(ValueIn(block.info.jobSettings, 313), 1);
  EXPECT_EQ(document.IsModified(), 1);
  EXPECT_EQ(AwaitLaunchLog(root.Path()), "/G\t/P\tOffice printer /D LPT9:\t/D\tIP_10.0.0.7");
}

// --- The quick-set pool --------------------------------------------------------

class QuickSetPoolTest : public ::testing::Test {
 protected:
  // Opens a sheet, lets `use` work on its pool, closes it.
  void Sheet(const std::function<void(GAttributeComposite&, int32_t loaded)>& use) {
    Block block(JobSettings(), &driver_);
    // Declared after the block, so it is destroyed first when the function ends. That destruction
    // is the closing of the sheet, at which a changed pool is stored.
    GSettingsDocument document(block.info);
    int32_t loaded = -1;
    GAttributeComposite* pool = document.GetQuickSetPool(loaded);
    use(*pool, loaded);
  }
  int StoredSets() {
    // Stays -1 if the callback never runs, which no real count can equal.
    int count = -1;
    Sheet([&](GAttributeComposite& pool, int32_t) { count = static_cast<int>(pool.Entries()); });
    return count;
  }

  ScopedPrinterData data_;
  FakeDriver driver_;
};

TEST_F(QuickSetPoolTest, ANewPoolIsStoredAndReadBack) {
  Sheet([](GAttributeComposite& pool, int32_t loaded) {
    EXPECT_EQ(loaded, 0);
    EXPECT_EQ(pool.GetId(), UiStateId::kQuickSetPool);
    // Only the pool in memory is changed here; the test stores nothing itself and leaves that to
    // the closing of the sheet.
    pool.AddChild(Composite(1, {Value(11, 2)}));
  });
  EXPECT_EQ(data_->stores, 1);
  Sheet([](GAttributeComposite& pool, int32_t loaded) {
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(pool.Entries(), 1u);
  });
}

TEST_F(QuickSetPoolTest, ASheetThatChangedNothingDoesNotOverwriteAnother) {
  Sheet([](GAttributeComposite& pool, int32_t) { pool.AddChild(Composite(1, {})); });
  // The first sheet has already stored once, so the check below is made against this count.
  const int stores = data_->stores;
  {
    // Two sheets open at once: the first only looks, the second adds a set.
    Block first(JobSettings(), &driver_);
    // Allocated by hand so that it can be closed after the second sheet, which opens and closes in
    // between.
    auto* looking = new GSettingsDocument(first.info);
    int32_t loaded = 0;
    looking->GetQuickSetPool(loaded);
    // Finds the one stored set, adds another and stores two on closing, while the first sheet
    // still holds the pool of one.
    Sheet([](GAttributeComposite& pool, int32_t) { pool.AddChild(Composite(2, {})); });
    delete looking;
  }
  // One more store, not two. Had the first sheet written its older pool on closing, the second set
  // would be gone and the count below would be 1.
  EXPECT_EQ(data_->stores, stores + 1);
  EXPECT_EQ(StoredSets(), 2);
}

TEST_F(QuickSetPoolTest, AValueThatDoesNotRestoreCountsAsMissing) {
  // The value exists but cannot be turned back into a pool, so the sheet has to get an empty pool
  // and be told that nothing was loaded.
  data_->values[u"QuicksetPool"] = {0xde, 0xad, 0xbe, 0xef};
  Sheet([](GAttributeComposite& pool, int32_t loaded) {
    EXPECT_EQ(loaded, 0);
    EXPECT_EQ(pool.Entries(), 0u);
  });
  EXPECT_EQ(StoredSets(), 0) << "the empty pool replaced the broken value";
}

TEST_F(QuickSetPoolTest, AnUnusedPoolIsNeverStored) {
  {
    Block block(JobSettings(), &driver_);
    // GetQuickSetPool is never called. The inner block ends the document's life before the stores
    // are counted.
    GSettingsDocument document(block.info);
  }
  EXPECT_EQ(data_->stores, 0);
}

}  // namespace
