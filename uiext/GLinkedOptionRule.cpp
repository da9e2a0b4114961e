/*
 * Turns a job setting off and locks it when the configuration value read at construction is
 * non-zero while its prerequisite job setting is 0, and rewrites the message on every evaluation.
 */
#include "uiext/GLinkedOptionRule.h"

#include "uiext/GSettingsAccess.h"
#include "uiext/GSettingsDocument.h"

GLinkedOptionRule::GLinkedOptionRule(GSettingsDocument* document) : GConstraintRuleBase(document) {
  int value = 0;
  document->GetConfiguration().GetValue(kLinkedOptionId, value);
  linkedOption_ = static_cast<int16_t>(value);
}

void GLinkedOptionRule::Reset() {
  document_->GetStatusSettings().SetValue(kMessageId, 0);
  ClearStatus(kLockId);
}

void GLinkedOptionRule::Evaluate(const std::vector<int32_t>&, int32_t) {
  int16_t message = 0;
  GSettingsAccess settings = document_->GetSettings();
  int prerequisite = 0;
  settings.GetValue(kPrerequisiteId, prerequisite);
  // Evaluate only raises the lock; lowering it is left to Reset.
  if (linkedOption_ != 0 && prerequisite == 0) {
    RaiseStatus(kLockId, 1);
    settings.SetValue(kDependentId, 0);
    message = kConflictMessage;
  }
  document_->GetStatusSettings().SetValue(kMessageId, message);
}
