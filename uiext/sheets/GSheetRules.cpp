#include "uiext/sheets/GSheetRules.h"

#include "uiext/finishing/GFinishingRules.h"
#include "uiext/finishing/GLayoutRules.h"
#include "uiext/framework/GPropertyPage.h"
#include "uiext/framework/GSettingsDocument.h"
#include "uiext/options/GLinkedOptionRule.h"
#include "uiext/options/GOptionRules.h"
#include "uiext/options/GOutputBin.h"
#include "uiext/paper/GPaperRules.h"
#include "uiext/paper/GTrayMedia.h"
#include "uiext/sheets/GPageSet.h"

namespace {

// What a rule is made with.
struct GRuleContext {
  GSettingsDocument* document;
  std::span<GPropertyPage* const> pages;
};

// Makes a rule of the table; null when the sheet has no place for it.
using GRuleMaker = GConstraintRuleBase* (*)(const GRuleContext& context);

template <typename Rule>
GConstraintRuleBase* MakeRule(const GRuleContext& context) {
  return new Rule(context.document);
}

GConstraintRuleBase* MakePagesPerSheetRule(const GRuleContext& context) {
  for (GPropertyPage* page : context.pages)
    if (page != nullptr && page->GetTemplateId() == kFinishingPage.templateId)
      return new GPagesPerSheetRule(context.document, page);
  return nullptr;
}

// Every rule of the sheets in its order of evaluation, pages per sheet ahead
// of all others.
// clang-format off
constexpr GRuleMaker kSheetRules[] = {
    MakePagesPerSheetRule,
    MakeRule<GOutputSizeRule>,
    MakeRule<GOutputBinRule>,
    MakeRule<GPaperSourceRule>,
    MakeRule<GDuplexRule>,
    MakeRule<GBookletRule>,
    MakeRule<GFinishingRule>,
    MakeRule<GHighResolutionRule>,
    MakeRule<GJobRetentionRule>,
    MakeRule<GReadOnlyRule>,
    MakeRule<GScalingRule>,
    MakeRule<GPaperSubstitutionRule>,
    MakeRule<GInstalledOptionRule>,
    MakeRule<GQualityOptionRule>,
    MakeRule<GAccessoryOptionRule>,
    MakeRule<GStorageOptionRule>,
    MakeRule<GLinkedOptionRule>,
    MakeRule<GAlternateFinishingRule>,
    MakeRule<GExclusiveOptionRule>,
    MakeRule<GTrayMediaRule>,
    MakeRule<GProcessingLineRule>,
};
// clang-format on

}  // namespace

void RegisterConstraintRules(GSettingsDocument* document, std::span<GPropertyPage* const> pages) {
  const GRuleContext context{document, pages};
  for (GRuleMaker make : kSheetRules)
    if (GConstraintRuleBase* rule = make(context)) document->AddRule(rule);
}

void RegisterConstraintRules(GSettingsDocument* document) { RegisterConstraintRules(document, {}); }
