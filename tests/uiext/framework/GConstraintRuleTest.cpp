// The rule base's status values and the linked-option rule, run through the
// document as the pages run it.
#include <gtest/gtest.h>

#include <vector>

#include "tests/uiext/UIExtTestSupport.h"
#include "uiext/framework/GConstraintRuleBase.h"
#include "uiext/framework/GUiStateIds.h"
#include "uiext/options/GLinkedOptionRule.h"
#include "uiext/sheets/GSheetRules.h"

namespace {

using uiext_test::Block;
using uiext_test::Composite;
using uiext_test::FakeDriver;
using uiext_test::Value;
using uiext_test::ValueIn;

// Checks how rules report to the pages through status values, first on the base class and then on
// a real rule. StatusRule does nothing when evaluated, so the base's raise, clear and query calls
// can be made directly against a document. The second test registers the real rules, runs them
// through the document and reads the lock, the message and the dependent setting 703.
class StatusRule : public GConstraintRuleBase {
 public:
  using GConstraintRuleBase::GConstraintRuleBase;
  void Evaluate(const std::vector<int32_t>&, int32_t) override {}
};

TEST(GConstraintRuleBase, StatusOnlyRisesUntilCleared) {
  // Block, document and rule each refer to the one before, so they are declared in this order and
  // destroyed in reverse.
  Block block(Composite(360, {}));
  GSettingsDocument document(block.info);
  StatusRule rule(&document);
  constexpr int32_t kLock = 0x40000050;
  GAttributeComposite* status = document.GetStatusComposite();
  rule.RaiseStatus(kLock, 1);
  EXPECT_EQ(ValueIn(status, kLock), 1) << "created at the level";
  rule.RaiseStatus(kLock, 2);
  // Raising to 1 after 2 leaves 2: the higher level wins whatever the order of the calls.
  rule.RaiseStatus(kLock, 1);
  EXPECT_EQ(ValueIn(status, kLock), 2);
  rule.ClearStatus(kLock);
  EXPECT_EQ(ValueIn(status, kLock), 0);
  rule.ClearStatus(kLock + 1);
  EXPECT_EQ(ValueIn(status, kLock + 1), 0) << "created at 0";
  EXPECT_EQ(rule.Query(7), 0);
}

TEST(GLinkedOptionRule, GreysAndSwitchesOffTheDependentSettingWithoutItsPrerequisite) {
  struct Case {
    const char* edge;
    int linkedOption;  // -1: absent from the configuration
    int prerequisite;  // -1: absent from the job
    int lock;
    int message;
    int dependent;
  };
  // Only a linked option that is on makes the rule look at 579. Missing and 0 then count alike:
  // lock 1, message 5154 and 703 switched from 1 to 0.
  const std::vector<Case> cases = {
      {"no linked option", -1, 0, 0, 0, 1},        {"linked option off", 0, 0, 0, 0, 1},
      {"prerequisite missing", 1, -1, 1, 5154, 0}, {"prerequisite off", 1, 0, 1, 5154, 0},
      {"prerequisite on", 1, 1, 0, 0, 1},
  };
  for (const Case& c : cases) {
    FakeDriver driver;
    // For -1 the driver stays unconfigured, so 611 is absent rather than 0.
    if (c.linkedOption >= 0) driver.Configure(Value(611, static_cast<int16_t>(c.linkedOption)));
    // On the standard bin: the output rules leave the prerequisite alone.
    auto* job = Composite(360, {Value(703, 1), Value(248, 1)});
    if (c.prerequisite >= 0) job->AddChild(Value(579, static_cast<int16_t>(c.prerequisite)));
    Block block(job, &driver);
    GSettingsDocument document(block.info);
    RegisterConstraintRules(&document);
    document.RunRules(1);
    GAttributeComposite* status = document.GetStatusComposite();
    EXPECT_EQ(ValueIn(status, UiStateId::kLinkedOptionLock), c.lock) << c.edge;
    EXPECT_EQ(ValueIn(status, UiStateId::kLinkedOptionMessage), c.message) << c.edge;
    EXPECT_EQ(ValueIn(job, 703), c.dependent) << c.edge;

    // Turning the prerequisite on clears the verdict in the next run.
    if (c.prerequisite != 0) continue;
    document.GetSettings().SetValue(579, 1);
    // RaiseStatus cannot lower a value, so the drop from 5154 to 0 in the "prerequisite off" case
    // shows that the rule clears its earlier verdict.
    document.RunRules(0);
    EXPECT_EQ(ValueIn(status, UiStateId::kLinkedOptionLock), 0) << c.edge;
    EXPECT_EQ(ValueIn(status, UiStateId::kLinkedOptionMessage), 0) << c.edge;
  }
}

}  // namespace
