/*
 * Ties each adapter to one job setting by handing that setting's ID to the base constructor, and
 * adds only what the base lacks. Lock states are read as setting values under UI-state IDs, the
 * graphics mode is created on its first write, and the watermark switch depends on a name being
 * set.
 */
#include "uiext/controls/GSettingCheckBox.h"

#include "device/GAttributeIds.h"
#include "uiext/framework/GSettingsAccess.h"
#include "uiext/framework/GSettingsDocument.h"
#include "uiext/framework/GUiStateIds.h"

GSetting585Adapter::GSetting585Adapter(GSettingsDocument* document)
    : GNamedSettingAdapter(document, AttributeId::kTextInBlack) {}

GSetting255Adapter::GSetting255Adapter(GSettingsDocument* document)
    : GNamedSettingAdapter(document, AttributeId::kGraphicsMode) {}

int32_t GSetting255Adapter::SetValue(int16_t value) {
  GSettingsAccess settings = document_->GetSettings();
  if (settings.Exists(AttributeId::kGraphicsMode) == 0) {
    // The job reads the graphics mode from the job options: a value made
    // anywhere else would show on the sheet and never print. (Settings
    // without job options keep it at their root.)
    GSettingsAccess options = settings;
    // Descending on the copy lets `settings` keep its own place for the write at the end.
    options.Descend(AttributeId::kJobOptions);
    options.AddValue(0, AttributeId::kGraphicsMode);
  }
  return settings.SetValue(AttributeId::kGraphicsMode, value);
}

int16_t GSetting255Adapter::GetConfiguration566() {
  // Starts at 0 because the result of GetValue is not looked at.
  int value = 0;
  document_->GetConfiguration().GetValue(kGraphicsModeOfferedId, value);
  return static_cast<int16_t>(value);
}

GFinishingOptionAdapter::GFinishingOptionAdapter(GSettingsDocument* document)
    : GNamedSettingAdapter(document, AttributeId::kStapling) {}

int16_t GFinishingOptionAdapter::GetLockState() {
  return GetSettingValue(UiStateId::kFinishingLock);
}

GAlternateFinishingOptionAdapter::GAlternateFinishingOptionAdapter(GSettingsDocument* document)
    : GNamedSettingAdapter(document, AttributeId::kBindingFinishing) {}

int16_t GAlternateFinishingOptionAdapter::GetLockState() {
  return GetSettingValue(UiStateId::kAlternateFinishingLock);
}

GWatermarkSwitchAdapter::GWatermarkSwitchAdapter(GSettingsDocument* document)
    : GOptionalSettingAdapter(document, AttributeId::kWatermarkFirstPageOnly) {}

int32_t GWatermarkSwitchAdapter::HasWatermarkName() {
  RWWString name;
  document_->GetSettings().GetString(AttributeId::kWatermarkChoiceName, name);
  // Only the length decides: a name counts here whether or not a watermark of that name still
  // exists.
  return name.length() != 0 ? 1 : 0;
}

int32_t GWatermarkSwitchAdapter::IsOptionAvailable() { return HasWatermarkName(); }

GQualityOptionCheckBox::GQualityOptionCheckBox(GSetting585Adapter* adapter, const GItemHelp* items)
    : GCheckBoxControl(adapter, items) {}
