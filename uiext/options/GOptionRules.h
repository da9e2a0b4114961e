// Six small constraint rules over single options: the job-retention
// defaults, what the printer can report about its accessories, a sheet that
// may not be changed, printing on another paper size, the options that need
// the PostScript printer features, and the options that need the printer's
// disk. Each leaves its verdict as a lock state and a message ID in the
// UI-state composite (the conflict indicators read them); all but the
// job-retention rule act on every pass, whatever changed.
#pragma once

#include <cstdint>
#include <vector>

#include "uiext/framework/GConstraintRuleBase.h"
#include "uiext/framework/GUiStateIds.h"

// When the disk switch 239 or the held-jobs switch 441 changes: switching the
// disk on takes the device's default for held jobs, switching it off clears
// the job's retention (287) when the device keeps jobs by default (519).
// Where 855 is 1 the option switch 310 follows the disk. No verdict.
class GJobRetentionRule : public GConstraintRuleBase {
 public:
  using GConstraintRuleBase::GConstraintRuleBase;
  void Evaluate(const std::vector<int32_t>& changed, int32_t full) override;
};

// What the accessory controls of the device page may offer, from 313: 0
// (the configuration cannot be fetched) greys them with 5144; 2 notes 5136.
// Two verdict pairs, one for each indicator of the device page.
class GInstalledOptionRule : public GConstraintRuleBase {
 public:
  static constexpr int32_t kLockIds[2] = {UiStateId::kAccessoryListLock,
                                          UiStateId::kConfigurationUpdateLock};
  static constexpr int32_t kMessageIds[2] = {UiStateId::kAccessoryListMessage,
                                             UiStateId::kConfigurationUpdateMessage};

  using GConstraintRuleBase::GConstraintRuleBase;
  void Reset() override;
  void Evaluate(const std::vector<int32_t>& changed, int32_t full) override;
};

// A sheet that may not be changed (any read-only bit) greys the operations
// that act on the printer's shared state (custom sizes, quick sets,
// watermarks) with 5137; the page-wide indicator reads the same pair.
class GReadOnlyRule : public GConstraintRuleBase {
 public:
  using GConstraintRuleBase::GConstraintRuleBase;
  void Reset() override;
  void Evaluate(const std::vector<int32_t>& changed, int32_t full) override;
};

// Printing on another paper size (270 = 1, target 272) than the document's
// (260) greys the paper-size choice with 5301.
class GOutputSizeRule : public GConstraintRuleBase {
 public:
  using GConstraintRuleBase::GConstraintRuleBase;
  void Reset() override;
  void Evaluate(const std::vector<int32_t>& changed, int32_t full) override;
};

// The back-side option 245 needs the printer features (579) where the device
// links it to them (configuration 611), and cannot go with two-sided
// printing (253): either switches it off and greys it, 5408 for two-sided
// printing before 5154.
class GAccessoryOptionRule : public GConstraintRuleBase {
 public:
  // Reads the configuration value 611 once (0 when absent).
  explicit GAccessoryOptionRule(GSettingsDocument* document);
  void Reset() override;
  void Evaluate(const std::vector<int32_t>& changed, int32_t full) override;

 private:
  int16_t linkedOption_ = 0;
};

// The disk option 702 needs the disk (239). Without the disk a 702 that is on
// is first put to the user (5113): OK switches it off, Cancel undoes the
// user's action. While the disk is off 702 is off and greyed.
class GStorageOptionRule : public GConstraintRuleBase {
 public:
  using GConstraintRuleBase::GConstraintRuleBase;
  void Reset() override;
  void Evaluate(const std::vector<int32_t>& changed, int32_t full) override;
};
