/*
 * Moves a setting between the job and a check box through two values chosen by the caller, and
 * keeps another group of items hidden by applying the hidden lock state at each refresh. Both
 * controls delete their adapter when they go.
 */
#include "uiext/controls/GSharedControls.h"

GTwoValueCheckBoxControl::GTwoValueCheckBoxControl(GNamedSettingAdapter* adapter,
                                                   int16_t checkedValue, int16_t uncheckedValue,
                                                   const GItemHelp* items)
    : GDialogControlBase(adapter, items),
      checkedValue_(checkedValue),
      uncheckedValue_(uncheckedValue),
      adapter_(adapter) {}

GTwoValueCheckBoxControl::~GTwoValueCheckBoxControl() { delete adapter_; }

void GTwoValueCheckBoxControl::Show(int32_t force) {
  if (force == 0 && adapter_->IsChanged() == 0) return;
  // A value that is neither of the two shows as unticked. With 2 and 0 as the pair, a 1 shows
  // unticked, and Store then writes 0.
  CheckDlgButton(dialog_, GetItemId(0),
                 adapter_->GetValue() == checkedValue_ ? BST_CHECKED : BST_UNCHECKED);
}

void GTwoValueCheckBoxControl::Store() {
  const bool checked = IsDlgButtonChecked(dialog_, GetItemId(0)) == BST_CHECKED;
  adapter_->SetValue(checked ? checkedValue_ : uncheckedValue_);
}

void GTwoValueCheckBoxControl::RefreshState() { ApplyLockState(adapter_->GetLockState()); }

GHiddenItemsControl::GHiddenItemsControl(GSettingAdapterBase* adapter, const GItemHelp* items)
    : GDialogControlBase(adapter, items), adapter_(adapter) {}

GHiddenItemsControl::~GHiddenItemsControl() { delete adapter_; }

void GHiddenItemsControl::Show(int32_t) {}

void GHiddenItemsControl::Store() {}

void GHiddenItemsControl::RefreshState() { ApplyLockState(kLockHidden); }
