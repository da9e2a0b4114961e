// What the rules of the output accessories share: reads that tolerate a
// missing setting, the question every rule asks before it undoes a choice,
// the paper a job prints on, and the measuring of a paper against the sizes
// an accessory takes. Private to the UI extension's rules.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "rw/RWCString.h"
#include "uiext/framework/GSettingsAccess.h"
#include "winui/WinWindows.h"

class GConstraintRuleBase;
class GSettingsDocument;

namespace uiext_detail {

// One of `ids` is in the list of changed settings.
bool ContainsAny(const std::vector<int32_t>& changed, std::initializer_list<int32_t> ids);

// The message `messageId` in a message box of `style` over the document's
// owner window, with the caption every rule question carries (5100); the
// user's answer.
int AskUser(GConstraintRuleBase& rule, uint16_t messageId, UINT style);
// Asks with OK and Cancel; Cancel undoes the user's current action
// (the document's RevertChanges). True when the user chose OK.
bool ConfirmOrRevert(GConstraintRuleBase& rule, uint16_t messageId);

// The paper the job prints on: the output paper size 272 while 270 is
// nonzero, else the document's paper size 260.
int16_t PrintedPaper(const GSettingsAccess& settings);

// Bounds of a paper's shorter and longer side, in hundredths of an inch,
// inclusive.
struct GPaperWindow {
  int32_t shortMin;
  int32_t shortMax;
  int32_t longMin;
  int32_t longMax;
};
// The paper's medium in the device configuration, looked up in portrait at
// the smaller of the job's two resolutions (323 and 324 in 249), lies within
// `window`. False when the job has no resolution or
// the configuration no medium for the paper.
bool MeasuresWithin(GSettingsDocument* document, int16_t paperId, const GPaperWindow& window);

}  // namespace uiext_detail
