// The layout and print-quality rules of the document sheet. Pages per sheet
// (266), scaling (269), printing on another paper size (270), booklet
// printing (279) and the print-quality option 293 (where the printer lacks
// the capability it needs) exclude each other; 1200 by 1200 dpi excludes
// resolution enhancement. Each rule greys its control and names the reason
// in the UI-state composite: the first reason that applies, in the order its
// comment gives.
//
// None of them looks at what changed: each judges the whole combination in
// every pass, and its Reset clears the verdict once per rule run.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "uiext/framework/GConstraintRuleBase.h"

class GPropertyPageBase;

// Whether the printer has the capability the print-quality option 293 needs
// (bit 0 of the capability set 135 in the configuration's capability sets).
bool HasQualityOptionCapability(GSettingsDocument* document);

// A rule that greys one control and names the reason in one UI value:
// Reset clears both once per rule run; ReportFirst greys the control with
// the first reason whose condition holds.
class GLayoutRuleBase : public GConstraintRuleBase {
 public:
  GLayoutRuleBase(GSettingsDocument* document, int32_t lockId, int32_t messageId);
  void Reset() override;

 protected:
  // (condition, message) pairs in their order; the message reported, or 0
  // (nothing changed) when no condition holds.
  int16_t ReportFirst(std::initializer_list<std::pair<bool, int16_t>> reasons);

 private:
  int32_t lockId_;
  int32_t messageId_;
};

// Pages per sheet: 5108 scaling is not 100, 5110 the quality option without
// the capability, 5115 booklet printing, 5135 another paper size. It also
// lays out the pages-per-sheet items of the finishing page below the
// finishing option, further down when a finishing accessory shows a second
// line (311 or 613 is 1).
class GPagesPerSheetRule : public GLayoutRuleBase {
 public:
  // `page` is the finishing page (template 3000); the rule does not own it.
  GPagesPerSheetRule(GSettingsDocument* document, GPropertyPageBase* page);
  void Evaluate(const std::vector<int32_t>& changed, int32_t full) override;

 private:
  void ArrangeItems();

  GPropertyPageBase* page_;
};

// Scaling: 5109 more than one page per sheet, 5110, 5115, 5135.
class GScalingRule : public GLayoutRuleBase {
 public:
  explicit GScalingRule(GSettingsDocument* document);
  void Evaluate(const std::vector<int32_t>& changed, int32_t full) override;
};

// The print-quality option 293. With the capability only the quality
// setting 3 of 255 excludes it (5153); without, 5108, 5109, 5135, 5115.
// Whenever it is greyed the custom quality preset's copy (220) goes to 0.
class GQualityOptionRule : public GLayoutRuleBase {
 public:
  explicit GQualityOptionRule(GSettingsDocument* document);
  void Evaluate(const std::vector<int32_t>& changed, int32_t full) override;
};

// Printing on another paper size: 5109, 5110, 5115, 5108.
class GPaperSubstitutionRule : public GLayoutRuleBase {
 public:
  explicit GPaperSubstitutionRule(GSettingsDocument* document);
  void Evaluate(const std::vector<int32_t>& changed, int32_t full) override;
};

// Booklet printing. Hidden without the duplex unit. Greyed with 11902 (no
// explanation shown) while printing one-sided, else with 5108, 5117 (the
// finishing option without the mailbox), 5406 (the fold stitching), 5109,
// 5110, 5135 or 5116 (a paper other than Letter, A4 or Legal). Whenever it
// is hidden or greyed an active booklet is switched off, two-sided printing
// kept as binding 2. It also keeps the derived flag 288 (the mailbox with
// its bin 4).
class GBookletRule : public GLayoutRuleBase {
 public:
  explicit GBookletRule(GSettingsDocument* document);
  void Evaluate(const std::vector<int32_t>& changed, int32_t full) override;

 private:
  void Lock(int16_t level);
};

// Resolution enhancement is greyed at 1200 by 1200 dpi; no message.
class GHighResolutionRule : public GConstraintRuleBase {
 public:
  using GConstraintRuleBase::GConstraintRuleBase;
  void Reset() override;
  void Evaluate(const std::vector<int32_t>& changed, int32_t full) override;
};
