/*
 * Ties two check boxes of the print-quality details to one job setting each. An adapter hands its
 * attribute id to its base class; the control's Store reads the box, reduces its state to 0 or 1
 * and passes that to the adapter. Showing the box is left to the base control.
 */
#include "uiext/quality/GQualityCheckBoxes.h"

#include "device/GAttributeIds.h"
#include "uiext/framework/GUiStateIds.h"

namespace {

// A three-state box may report BST_INDETERMINATE: that counts as ticked.
int16_t StoredState(HWND dialog, int item) {
  // BST_CHECKED (1) and BST_INDETERMINATE (2) both give 1, so a 2 is not passed on to the setting.
  return IsDlgButtonChecked(dialog, item) != BST_UNCHECKED ? 1 : 0;
}

}  // namespace

GQualityCheckBoxAdapter::GQualityCheckBoxAdapter(GSettingsDocument* document)
    : GNamedSettingAdapter(document, AttributeId::kOutlineFontsAsBitmaps) {}

int16_t GQualityCheckBoxAdapter::GetLockState() {
  return GetSettingValue(UiStateId::kQualityOptionLock);
}

GDetailCheckBoxAdapter::GDetailCheckBoxAdapter(GSettingsDocument* document)
    : GNamedSettingAdapter(document, AttributeId::kPatternUpscaling) {}

GQualityCheckBoxControl::GQualityCheckBoxControl(GQualityCheckBoxAdapter* adapter,
                                                 const GItemHelp* items)
    : GCheckBoxControl(adapter, items) {}

void GQualityCheckBoxControl::Store() { adapter_->SetValue(StoredState(dialog_, GetItemId(0))); }

GDetailCheckBoxControl::GDetailCheckBoxControl(GDetailCheckBoxAdapter* adapter,
                                               const GItemHelp* items)
    : GCheckBoxControl(adapter, items) {}

void GDetailCheckBoxControl::Store() { adapter_->SetValue(StoredState(dialog_, GetItemId(0))); }
