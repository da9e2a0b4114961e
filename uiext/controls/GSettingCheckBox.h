// The simple adapters over one on/off or small-valued job setting, which
// differ from GNamedSettingAdapter only in where their lock state comes from
// or in one added reading, and the check boxes of the print-quality details
// built on them. Every check box here behaves as GCheckBoxControl: ticked
// when the setting is 1, storing 1 when ticked and 0 otherwise.
#pragma once

#include <cstdint>

#include "uiext/controls/GGenericControls.h"
#include "uiext/framework/GSettingAdapterBase.h"

// Edits text in black (kTextInBlack), the print-quality details' text option; never locked.
class GSetting585Adapter : public GNamedSettingAdapter {
 public:
  explicit GSetting585Adapter(GSettingsDocument* document);
};

// Edits the graphics mode (kGraphicsMode), the PCL back ends' quality choice; never locked.
class GSetting255Adapter : public GNamedSettingAdapter {
 public:
  static constexpr int32_t kGraphicsModeOfferedId = 566;  // configuration
  explicit GSetting255Adapter(GSettingsDocument* document);
  // The printer models leave 255 out (a job without it takes the
  // application's choice); the first write adds it as 0, which prints the
  // same as absent, so that the write itself is logged and can be undone.
  int32_t SetValue(int16_t value) override;
  // Reads the graphics modes the configuration offers (its value 566), 0 when absent.
  int16_t GetConfiguration566();
};

// 278, the finishing option (staple) of the finishing page; its lock state
// is the finishing rule's UI value.
class GFinishingOptionAdapter : public GNamedSettingAdapter {
 public:
  explicit GFinishingOptionAdapter(GSettingsDocument* document);
  int16_t GetLockState() override;
};

// 612, the second finishing option (stitch along the fold); its lock state
// is the alternate finishing rule's UI value.
class GAlternateFinishingOptionAdapter : public GNamedSettingAdapter {
 public:
  explicit GAlternateFinishingOptionAdapter(GSettingsDocument* document);
  int16_t GetLockState() override;
};

// 382, where the watermark prints: 0 every page, 1 the first page only, 2 no
// watermark. The switch means something only while a watermark is named.
class GWatermarkSwitchAdapter : public GOptionalSettingAdapter {
 public:
  explicit GWatermarkSwitchAdapter(GSettingsDocument* document);
  // The job's watermark name (383) is not empty.
  int32_t HasWatermarkName();
  int32_t IsOptionAvailable() override;
};

// The text-optimising check box of the print-quality details.
class GQualityOptionCheckBox : public GCheckBoxControl {
 public:
  // Owns `adapter`.
  GQualityOptionCheckBox(GSetting585Adapter* adapter, const GItemHelp* items);
};
