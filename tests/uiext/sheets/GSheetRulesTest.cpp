// The sheets' rule table: every rule registered in its order of evaluation,
// the pages-per-sheet rule first and only with the finishing page it lays
// out.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "tests/uiext/UIExtTestSupport.h"
#include "uiext/finishing/GFinishingRules.h"
#include "uiext/finishing/GLayoutRules.h"
#include "uiext/framework/GPropertyPage.h"
#include "uiext/options/GLinkedOptionRule.h"
#include "uiext/options/GOptionRules.h"
#include "uiext/options/GOutputBin.h"
#include "uiext/paper/GPaperRules.h"
#include "uiext/paper/GTrayMedia.h"
#include "uiext/sheets/GPageSet.h"
#include "uiext/sheets/GSheetRules.h"

namespace {

using uiext_test::Block;
using uiext_test::Composite;

// A document that writes down the class of each rule added to it.
class RecordingDocument : public GSettingsDocument {
 public:
  using GSettingsDocument::GSettingsDocument;
  void AddRule(GConstraintRuleBase* rule) override {
    added.push_back(rule != nullptr ? typeid(*rule).name() : "null");
    GSettingsDocument::AddRule(rule);
  }
  std::vector<std::string> added;
};

// The rules every sheet runs after pages per sheet, in their order.
std::vector<std::string> SheetRules() {
  return {typeid(GOutputSizeRule).name(),
          typeid(GOutputBinRule).name(),
          typeid(GPaperSourceRule).name(),
          typeid(GDuplexRule).name(),
          typeid(GBookletRule).name(),
          typeid(GFinishingRule).name(),
          typeid(GHighResolutionRule).name(),
          typeid(GJobRetentionRule).name(),
          typeid(GReadOnlyRule).name(),
          typeid(GScalingRule).name(),
          typeid(GPaperSubstitutionRule).name(),
          typeid(GInstalledOptionRule).name(),
          typeid(GQualityOptionRule).name(),
          typeid(GAccessoryOptionRule).name(),
          typeid(GStorageOptionRule).name(),
          typeid(GLinkedOptionRule).name(),
          typeid(GAlternateFinishingRule).name(),
          typeid(GExclusiveOptionRule).name(),
          typeid(GTrayMediaRule).name(),
          typeid(GProcessingLineRule).name()};
}

TEST(GSheetRules, EveryRuleIsAddedInItsOrderPagesPerSheetOnlyWithTheFinishingPage) {
  Block block(Composite(360, {}));
  RecordingDocument document(block.info);
  PROPSHEETPAGEW records[2]{};
  // The page kinds of GPageSet.h by their full names: other tests of the
  // unity batch keep template numbers of the same names.
  GPropertyPage finishing(&records[0], nullptr, ::kFinishingPage.templateId, &document, 1,
                          ::kFinishingPage.helpContext);
  GPropertyPage paper(&records[1], nullptr, ::kPaperPage.templateId, &document, 1,
                      ::kPaperPage.helpContext);

  std::vector<std::string> withPagesPerSheet = SheetRules();
  withPagesPerSheet.insert(withPagesPerSheet.begin(), typeid(GPagesPerSheetRule).name());
  const struct {
    const char* sheet;
    std::vector<GPropertyPage*> pages;
    std::vector<std::string> rules;
  } cases[] = {
      {"the finishing page, not first", {&paper, &finishing}, withPagesPerSheet},
      {"no finishing page", {&paper}, SheetRules()},
      {"no pages", {}, SheetRules()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sheet);
    document.added.clear();
    RegisterConstraintRules(&document, c.pages);
    EXPECT_EQ(document.added, c.rules);
  }
  document.added.clear();
  RegisterConstraintRules(&document);
  EXPECT_EQ(document.added, SheetRules()) << "registered without pages";
}

}  // namespace
