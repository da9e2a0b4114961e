// The two check boxes of the print-quality details that the layout rules
// govern: the print-quality option 293, greyed by GQualityOptionRule, and
// the option 277, never locked. Both behave as GCheckBoxControl (ticked when
// the setting is 1), except that any state of the box other than cleared
// stores 1.
#pragma once

#include <cstdint>

#include "uiext/controls/GGenericControls.h"
#include "uiext/framework/GSettingAdapterBase.h"

// 293; its lock state is the quality-option rule's UI value (0 when absent).
class GQualityCheckBoxAdapter : public GNamedSettingAdapter {
 public:
  explicit GQualityCheckBoxAdapter(GSettingsDocument* document);
  int16_t GetLockState() override;
};

// 277.
class GDetailCheckBoxAdapter : public GNamedSettingAdapter {
 public:
  explicit GDetailCheckBoxAdapter(GSettingsDocument* document);
};

// Item 0 is the check box (3021 in the details dialog of the PCL back ends).
class GQualityCheckBoxControl : public GCheckBoxControl {
 public:
  // Owns `adapter`.
  GQualityCheckBoxControl(GQualityCheckBoxAdapter* adapter, const GItemHelp* items);
  void Store() override;
};

// Item 0 is the check box (9016).
class GDetailCheckBoxControl : public GCheckBoxControl {
 public:
  // Owns `adapter`.
  GDetailCheckBoxControl(GDetailCheckBoxAdapter* adapter, const GItemHelp* items);
  void Store() override;
};
