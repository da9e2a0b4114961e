/*
 * Connects check boxes to single document settings: each adapter passes its setting id to a shared
 * base and adds only what differs, such as a lock state, a configuration value or a condition for
 * being available.
 */
#include "uiext/GSettingCheckBox.h"

#include "uiext/GSettingsAccess.h"
#include "uiext/GSettingsDocument.h"

GSetting585Adapter::GSetting585Adapter(GSettingsDocument* document)
    : GNamedSettingAdapter(document, kSettingId) {}

GSetting255Adapter::GSetting255Adapter(GSettingsDocument* document)
    : GNamedSettingAdapter(document, kSettingId) {}

int32_t GSetting255Adapter::SetValue(int16_t value) {
  GSettingsAccess settings = document_->GetSettings();
  // A missing setting is first added with 0, so the write below has an entry to change; the
  // write's result is returned.
  if (settings.Exists(kSettingId) == 0) settings.AddValue(0, kSettingId);
  return settings.SetValue(kSettingId, value);
}

int16_t GSetting255Adapter::GetConfiguration566() {
  int value = 0;
  document_->GetConfiguration().GetValue(kOfferedId, value);
  return static_cast<int16_t>(value);
}

GFinishingOptionAdapter::GFinishingOptionAdapter(GSettingsDocument* document)
    : GNamedSettingAdapter(document, kSettingId) {}

int16_t GFinishingOptionAdapter::GetLockState() { return GetSettingValue(kLockId); }

GAlternateFinishingOptionAdapter::GAlternateFinishingOptionAdapter(GSettingsDocument* document)
    : GNamedSettingAdapter(document, kSettingId) {}

int16_t GAlternateFinishingOptionAdapter::GetLockState() { return GetSettingValue(kLockId); }

GWatermarkSwitchAdapter::GWatermarkSwitchAdapter(GSettingsDocument* document)
    : GOptionalSettingAdapter(document, kSettingId) {}

int32_t GWatermarkSwitchAdapter::HasWatermarkName() {
  RWWString name;
  document_->GetSettings().GetString(kNameId, name);
  // A name that is stored but empty counts as no name.
  return name.length() != 0 ? 1 : 0;
}

// The switch is offered only while a watermark name is set, so clearing the name makes it
// unavailable.
int32_t GWatermarkSwitchAdapter::IsOptionAvailable() { return HasWatermarkName(); }

GQualityOptionCheckBox::GQualityOptionCheckBox(GSetting585Adapter* adapter, const GItemHelp* items)
    : GCheckBoxControl(adapter, items) {}
