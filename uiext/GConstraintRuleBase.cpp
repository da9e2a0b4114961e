/*
 * Gives the constraint rules their common defaults and status handling, and fills a settings
 * document with the rules. A rule reports through the document's status settings: RaiseStatus
 * moves a level up, and ClearStatus puts it back to 0. A rule that overrides neither Reset nor
 * Query does nothing on the first and answers 0 to the second.
 */
#include "uiext/GConstraintRuleBase.h"

#include "uiext/GFinishingRules.h"
#include "uiext/GLayoutRules.h"
#include "uiext/GLinkedOptionRule.h"
#include "uiext/GOptionRules.h"
#include "uiext/GOutputBin.h"
#include "uiext/GPaperRules.h"
#include "uiext/GSettingsAccess.h"
#include "uiext/GSettingsDocument.h"
#include "uiext/GTrayMedia.h"
#include "uiext/GUIUtilities.h"

// The document is kept as a plain pointer and used without a null test, so it must outlive the
// rule.
GConstraintRuleBase::GConstraintRuleBase(GSettingsDocument* document) : document_(document) {}

GConstraintRuleBase::~GConstraintRuleBase() = default;

void GConstraintRuleBase::Reset() {}

int32_t GConstraintRuleBase::Query(int32_t) { return 0; }

void GConstraintRuleBase::RaiseStatus(const int32_t& statusId, int16_t level) {
  GSettingsAccess status = document_->GetStatusSettings();
  int current = 0;
  // Keeps the highest level reported: with 2 stored, raising to 1 changes nothing and raising to 3
  // stores 3. When no current value can be read, the level is written whatever it is.
  if (status.GetValue(statusId, current) != 0 && current >= level) return;
  status.SetValue(statusId, level);
}

void GConstraintRuleBase::ClearStatus(const int32_t& statusId) {
  document_->GetStatusSettings().SetValue(statusId, 0);
}

int GConstraintRuleBase::ShowMessage(HWND owner, const char16_t* text, const char16_t* caption,
                                     UINT style) {
  // The :: reaches the free function; without it the method would call itself without end.
  return ::ShowMessage(owner, text, caption, style);
}

// Every constraint rule of the sheets, in their order of evaluation: each
// pass runs them in this order, after the pages-per-sheet rule that
// BuildPages adds with the finishing page it lays out.
void RegisterConstraintRules(GSettingsDocument* document) {
  // Each rule is built with the same document it is added to, so the statuses it raises land in
  // that document's settings.
  document->AddRule(new GOutputSizeRule(document));
  document->AddRule(new GOutputBinRule(document));
  document->AddRule(new GPaperSourceRule(document));
  document->AddRule(new GDuplexRule(document));
  document->AddRule(new GBookletRule(document));
  document->AddRule(new GFinishingRule(document));
  document->AddRule(new GHighResolutionRule(document));
  document->AddRule(new GJobRetentionRule(document));
  document->AddRule(new GReadOnlyRule(document));
  document->AddRule(new GScalingRule(document));
  document->AddRule(new GPaperSubstitutionRule(document));
  document->AddRule(new GInstalledOptionRule(document));
  document->AddRule(new GQualityOptionRule(document));
  document->AddRule(new GAccessoryOptionRule(document));
  document->AddRule(new GStorageOptionRule(document));
  document->AddRule(new GLinkedOptionRule(document));
  document->AddRule(new GAlternateFinishingRule(document));
  document->AddRule(new GExclusiveOptionRule(document));
  document->AddRule(new GTrayMediaRule(document));
}
