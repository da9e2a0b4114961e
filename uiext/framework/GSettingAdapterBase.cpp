/*
 * Passes a control's reads and writes on to the document's settings access and keeps no copy of
 * the value, so each call sees the current setting.
 */
#include "uiext/framework/GSettingAdapterBase.h"

#include "uiext/framework/GSettingsAccess.h"
#include "uiext/framework/GSettingsDocument.h"

GSettingAdapterBase::GSettingAdapterBase(GSettingsDocument* document) : document_(document) {}

GSettingAdapterBase::~GSettingAdapterBase() = default;

int16_t GSettingAdapterBase::GetLockState() { return kLockShown; }

int32_t GSettingAdapterBase::IsReadOnly() {
  return static_cast<int32_t>(document_->GetReadOnlyState());
}

int16_t GSettingAdapterBase::GetSettingValue(const int32_t& id) const {
  int value = 0;
  // GetValue sets the output to 0 when it fails, so its answer can be ignored. Values are written
  // as 16-bit numbers, so narrowing loses nothing of them.
  document_->GetSettings().GetValue(id, value);
  return static_cast<int16_t>(value);
}

GNamedSettingAdapter::GNamedSettingAdapter(GSettingsDocument* document, const int32_t& id)
    : GSettingAdapterBase(document), id_(id) {}

int32_t GNamedSettingAdapter::SetValue(int16_t value) {
  return document_->GetSettings().SetValue(id_, value);
}

int32_t GNamedSettingAdapter::IsChanged() { return document_->GetSettings().IsChanged(id_); }

int16_t GNamedSettingAdapter::GetValue() { return GetSettingValue(id_); }
