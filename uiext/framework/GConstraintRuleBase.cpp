/*
 * Gives derived rules a common way to record verdicts in the document's status settings and to
 * show messages. The document pointer is kept, not owned, and must be valid whenever these helpers
 * run.
 */
#include "uiext/framework/GConstraintRuleBase.h"

#include "uiext/framework/GSettingsAccess.h"
#include "uiext/framework/GSettingsDocument.h"
#include "uiext/framework/GUIUtilities.h"

GConstraintRuleBase::GConstraintRuleBase(GSettingsDocument* document) : document_(document) {}

GConstraintRuleBase::~GConstraintRuleBase() = default;

void GConstraintRuleBase::Reset() {}

int32_t GConstraintRuleBase::Query(int32_t) { return 0; }

void GConstraintRuleBase::RaiseStatus(const int32_t& statusId, int16_t level) {
  GSettingsAccess status = document_->GetStatusSettings();
  int current = 0;
  // With 2 stored, a level of 1 or 2 changes nothing; an absent value is written whatever the
  // level.
  if (status.GetValue(statusId, current) != 0 && current >= level) return;
  status.SetValue(statusId, level);
}

void GConstraintRuleBase::ClearStatus(const int32_t& statusId) {
  document_->GetStatusSettings().SetValue(statusId, 0);
}

int GConstraintRuleBase::ShowMessage(HWND owner, const char16_t* text, const char16_t* caption,
                                     UINT style) {
  // The `::` reaches the free function; without it this method would call itself endlessly.
  return ::ShowMessage(owner, text, caption, style);
}
