// The rule behind an option that needs another: when the device offers the
// linked option (configuration value 611) and the job has not enabled its
// prerequisite (setting 579), the dependent setting 703 is switched off, the
// control is greyed and the explanation's string ID is left for the
// conflict indicator.
#pragma once

#include <cstdint>
#include <vector>

#include "uiext/framework/GConstraintRuleBase.h"

class GLinkedOptionRule : public GConstraintRuleBase {
 public:
  static constexpr int16_t kConflictMessage = 5154;

  // Reads the configuration value 611 once (0 when absent).
  explicit GLinkedOptionRule(GSettingsDocument* document);

  void Reset() override;
  // Runs in every pass, whatever changed.
  void Evaluate(const std::vector<int32_t>& changed, int32_t full) override;

 private:
  int16_t linkedOption_ = 0;
};
