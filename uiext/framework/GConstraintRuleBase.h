// Constraint rules keep the job settings printable. Each rule watches a few
// settings; whenever one of them changes, the settings document lets the
// rule look at the new combination, and the rule repairs it and leaves a
// lock state and a message ID in the UI-state composite, from which the
// controls grey or hide items and the conflict indicators explain why.
#pragma once

#include <cstdint>
#include <vector>

#include "winui/WinWindows.h"

class GSettingsDocument;

class GConstraintRuleBase {
 public:
  explicit GConstraintRuleBase(GSettingsDocument* document);
  virtual ~GConstraintRuleBase();
  GConstraintRuleBase(const GConstraintRuleBase&) = delete;
  GConstraintRuleBase& operator=(const GConstraintRuleBase&) = delete;

  // Once per rule run that makes a pass, before the first pass; nothing here.
  virtual void Reset();
  // One pass: `changed` holds the IDs changed since the previous pass, `full`
  // the run's flag. The rule decides by itself whether they concern it.
  virtual void Evaluate(const std::vector<int32_t>& changed, int32_t full) = 0;
  // 0.
  virtual int32_t Query(int32_t value);
  // Raises the UI value `statusId` to `level` (creating it); never lowers it,
  // so the strictest verdict of a run wins.
  virtual void RaiseStatus(const int32_t& statusId, int16_t level);
  // Sets the UI value to 0, creating it when absent.
  virtual void ClearStatus(const int32_t& statusId);

  // A message box over the document's owner window.
  int ShowMessage(HWND owner, const char16_t* text, const char16_t* caption, UINT style);

  GSettingsDocument* GetDocument() const { return document_; }

 protected:
  GSettingsDocument* document_;
};
