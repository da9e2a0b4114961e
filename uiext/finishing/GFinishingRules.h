// The rules that keep the finishing settings printable with the output
// accessory the printer has: GFinishingRule for the accessories AX201, AX205
// and MBX-12 (option 278), GAlternateFinishingRule for AX207 (option 612).
// Each couples its option with the accessory's output bin, asks the user
// before it undoes a choice the accessory cannot finish (paper, media type,
// binding edge against the paper's length), and leaves its verdict as a
// lock state and a message ID for the finishing controls and indicators.
//
// Both evaluate on every pass and start each rule run from a cleared verdict,
// so the lock and its explanation always describe the settings as they are:
// whatever decides the verdict is among their settings, and what they repair
// or ask stays repaired or answered. Within a run, an option a rule switched
// off stays off (the bin it would have turned it back on for becomes the
// standard one), and the binding edge is questioned only in the first pass,
// over what the user changed, so that no question is asked twice.
#pragma once

#include <cstdint>
#include <vector>

#include "device/GInstalledChoices.h"
#include "uiext/framework/GConstraintRuleBase.h"

// The line that sets the output processing (the stacker's stacking, the
// MBX-12's stapling); the job's PJL header takes it unchanged from setting
// 240.
inline constexpr const char* kStackerLine = kOutputProcessingLine;

class GFinishingRule : public GConstraintRuleBase {
 public:
  using GConstraintRuleBase::GConstraintRuleBase;
  void Reset() override;
  void Evaluate(const std::vector<int32_t>& changed, int32_t full) override;

 private:
  bool firstPass_ = true;
  bool optionSwitchedOff_ = false;
  // The AX205 finishing position 289 and the orientation verdict.
  void UpdatePosition();
  // 278 on and a paper the accessory cannot take: asked, then 278 off. True
  // when the paper is not taken; Cancel after a change of the paper puts
  // the paper back and keeps 278.
  bool PaperCheckFails(bool mailbox);
};

class GAlternateFinishingRule : public GConstraintRuleBase {
 public:
  using GConstraintRuleBase::GConstraintRuleBase;
  void Reset() override;
  void Evaluate(const std::vector<int32_t>& changed, int32_t full) override;

 private:
  bool firstPass_ = true;
  bool optionSwitchedOff_ = false;
  bool PaperCheckFails();
  // 612 without its prerequisite (308): 612 = 1 is told and switched off.
  bool PrerequisiteCheckFails();
};

// The papers the accessories take: AX205 by the lists and, for other papers
// the configuration's value list leaves out, by size (5.83 to 11.69 by 7.48
// to 18.11 inches); MBX-12 and AX207 by their lists.
bool IsPaperSupportedByAX205(GSettingsDocument* document, int16_t paperId);
bool IsPaperSupportedByMBX12(int16_t paperId);
bool IsPaperSupportedByAX207(int16_t paperId);
