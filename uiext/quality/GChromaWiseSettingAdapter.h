// One of the six small numbers of the colour-matching attribute (295,
// GChromaWiseAttribute): the value of one object kind (0 text, 1 graphics,
// 2 images) in one of its two columns, offered as a choice list.
#pragma once

#include <cstdint>

#include "uiext/controls/GEnumChoice.h"

class GChromaWiseSettingAdapter : public GEnumChoiceAdapter {
 public:
  static constexpr uint16_t kAttributeClass = 792;

  // `settingId` names the colour-matching attribute inside `compositeId`
  // (AttributeId::kJobOptions: anywhere in the job settings); `kind` is 0 to 2, `column`
  // 0 or 1.
  GChromaWiseSettingAdapter(GSettingsDocument* document, int32_t compositeId, int32_t settingId,
                            int32_t choiceListId, int32_t kind, int32_t column);

  // Logs the attribute as it was, then stores the value's low byte. 0 and
  // nothing written when the attribute is missing or the kind or column out
  // of range; an equal byte logs nothing.
  int32_t SetValue(int16_t value) override;
  // The byte, zero-extended; 0 when the attribute is missing.
  void GetValue(int16_t& out) override;

 private:
  int32_t kind_;
  int32_t column_;
};
