/*
 * Both methods look the attribute up afresh on each call and exchange one byte with it, chosen by
 * the kind and column fixed at construction. SetValue reads that byte before it writes, so a
 * failed read stops it early.
 */
#include "uiext/quality/GChromaWiseSettingAdapter.h"

#include "device/GChromaWiseAttribute.h"
#include "uiext/framework/GSettingsAccess.h"
#include "uiext/framework/GSettingsDocument.h"

GChromaWiseSettingAdapter::GChromaWiseSettingAdapter(GSettingsDocument* document,
                                                     int32_t compositeId, int32_t settingId,
                                                     int32_t choiceListId, int32_t kind,
                                                     int32_t column)
    : GEnumChoiceAdapter(document, compositeId, settingId, choiceListId),
      kind_(kind),
      column_(column) {}

int32_t GChromaWiseSettingAdapter::SetValue(int16_t value) {
  auto* attribute =
      static_cast<GChromaWiseAttribute*>(Settings().FindOfClass(GetSettingId(), kAttributeClass));
  uint8_t current = 0;
  if (attribute == nullptr || !attribute->GetSetting(kind_, column_, &current)) return 0;
  // Only the low byte counts: 258 is compared and stored as 2, and -1 as 255, which GetValue
  // returns as 255.
  const auto byte = static_cast<uint8_t>(value & 0xFF);
  if (byte == current) return 1;
  // Recorded before the write, while the attribute still holds the old byte.
  document_->RecordChange(*attribute, nullptr);
  attribute->SetSetting(kind_, column_, byte);
  return 1;
}

void GChromaWiseSettingAdapter::GetValue(int16_t& out) {
  out = 0;
  auto* attribute =
      static_cast<GChromaWiseAttribute*>(Settings().FindOfClass(GetSettingId(), kAttributeClass));
  uint8_t byte = 0;
  if (attribute != nullptr && attribute->GetSetting(kind_, column_, &byte)) out = byte;
}
