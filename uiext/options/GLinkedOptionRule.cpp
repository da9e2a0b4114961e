/*
 * Switches the dependent setting off and greys its control while the device has the linked option
 * and the job lacks the prerequisite. Evaluate only raises the lock; lifting it is left to Reset.
 */
#include "uiext/options/GLinkedOptionRule.h"

#include "device/GAttributeIds.h"
#include "uiext/framework/GSettingsAccess.h"
#include "uiext/framework/GSettingsDocument.h"
#include "uiext/framework/GUiStateIds.h"

GLinkedOptionRule::GLinkedOptionRule(GSettingsDocument* document) : GConstraintRuleBase(document) {
  int value = 0;
  document->GetConfiguration().GetValue(AttributeId::kJobHeaderRules, value);
  linkedOption_ = static_cast<int16_t>(value);
}

void GLinkedOptionRule::Reset() {
  document_->GetStatusSettings().SetValue(UiStateId::kLinkedOptionMessage, 0);
  ClearStatus(UiStateId::kLinkedOptionLock);
}

void GLinkedOptionRule::Evaluate(const std::vector<int32_t>&, int32_t) {
  int16_t message = 0;
  GSettingsAccess settings = document_->GetSettings();
  int prerequisite = 0;
  settings.GetValue(AttributeId::kJobHeader, prerequisite);
  if (linkedOption_ != 0 && prerequisite == 0) {
    RaiseStatus(UiStateId::kLinkedOptionLock, 1);
    settings.SetValue(AttributeId::kCleaningPage, 0);
    message = kConflictMessage;
  }
  // Written in every pass, so the message returns to 0 once the conflict is gone.
  document_->GetStatusSettings().SetValue(UiStateId::kLinkedOptionMessage, message);
}
