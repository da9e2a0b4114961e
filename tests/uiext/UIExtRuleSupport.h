// What the rule tests share: a settings document over job settings and a
// device configuration the test makes, with the rules of a sheet registered
// in their order (the page-bound pages-per-sheet rule first), and user
// actions run as a page runs them: one change bracket, the rules over what
// changed, and the message boxes they showed.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/uiext/UIExtTestSupport.h"
#include "uiext/finishing/GLayoutRules.h"
#include "uiext/sheets/GSheetRules.h"

namespace uiext_test {

using Values = std::map<int32_t, int16_t>;
using Names = std::map<int32_t, std::string>;

class GRuleSheet {
 public:
  // The job holds `values`, the strings `names` and `objects` (composites);
  // `configuration` goes into the driver's configuration. The
  // pages-per-sheet rule has no page to lay out here. Every rule has run
  // once in full when the constructor returns.
  GRuleSheet(const Values& values, const Names& names, std::vector<GObjectBase*> configuration,
             std::vector<GObjectBase*> objects = {}) {
    for (GObjectBase* object : configuration) driver.Configure(object);
    // The standard output bin and retention available, as every model has
    // them: the output rules leave the printer features and retention alone.
    Values all{{248, 1}, {520, 1}};
    for (const auto& [id, value] : values) all[id] = value;
    auto* settings = Composite(360, {});
    for (const auto& [id, value] : all) settings->AddChild(Value(id, value));
    for (const auto& [id, name] : names) settings->AddChild(String(id, name.c_str()));
    for (GObjectBase* object : objects) settings->AddChild(object);
    block = std::make_unique<Block>(settings, &driver);
    document = std::make_unique<GSettingsDocument>(block->info);
    document->AddRule(new GPagesPerSheetRule(document.get(), nullptr));
    RegisterConstraintRules(document.get());
    document->RunRules(1);
  }
  GRuleSheet(const GRuleSheet&) = delete;
  GRuleSheet& operator=(const GRuleSheet&) = delete;

  GAttributeComposite* Settings() { return block->info.jobSettings; }
  int Job(int32_t id) { return ValueIn(Settings(), id); }
  std::string Name(int32_t id) {
    RWCString name;
    document->GetSettings().GetNarrowString(id, name);
    return name.data();
  }
  int Status(int32_t id) { return ValueIn(document->GetStatusComposite(), id); }

  // Runs `action` on the job settings as one user action, the message boxes
  // answered in turn by `answers` (then OK); the boxes it showed.
  template <typename Action>
  std::vector<UiMessageBox> Act(Action action, const std::vector<int>& answers = {}) {
    UiResetRecords();
    for (int answer : answers) UiQueueMessageBoxAnswer(answer);
    document->BeginChange(nullptr);
    action(document->GetSettings());
    document->RunRules(0);
    document->EndChange();
    return UiMessageBoxes();
  }
  std::vector<UiMessageBox> Change(int32_t id, int16_t value,
                                   const std::vector<int>& answers = {}) {
    return Act([&](GSettingsAccess settings) { settings.SetValue(id, value); }, answers);
  }
  std::vector<UiMessageBox> Rename(int32_t id, const char* name,
                                   const std::vector<int>& answers = {}) {
    return Act([&](GSettingsAccess settings) { settings.SetNarrowString(id, name); }, answers);
  }

  FakeDriver driver;
  std::unique_ptr<Block> block;
  std::unique_ptr<GSettingsDocument> document;
};

}  // namespace uiext_test
