/*
 * Connects check boxes and a drop-down list to setting adapters: Show copies the setting to the
 * screen, Store copies the screen to the setting, and RefreshState adjusts what the user may
 * operate. An unforced Show does nothing unless the adapter reports a change. The controls keep no
 * copy of the value, so the adapter remains the one source for it. Each control deletes its
 * adapter, which therefore must not be shared between controls.
 */
#include "uiext/controls/GGenericControls.h"

#include "uiext/framework/GUIUtilities.h"

// --- GCheckBoxControl
// -----------------------------------------------------------

GCheckBoxControl::GCheckBoxControl(GNamedSettingAdapter *adapter, const GItemHelp *items)
    : GDialogControlBase(adapter, items), adapter_(adapter) {}

GCheckBoxControl::~GCheckBoxControl() { delete adapter_; }

void GCheckBoxControl::Show(int32_t force) {
  if (force == 0 && adapter_->IsChanged() == 0) return;
  // Any value other than 1 shows as cleared, so a setting of 2 appears unticked and a later Store
  // turns it into 0.
  CheckDlgButton(dialog_, GetItemId(0), adapter_->GetValue() == 1 ? BST_CHECKED : BST_UNCHECKED);
}

void GCheckBoxControl::Store() {
  adapter_->SetValue(IsDlgButtonChecked(dialog_, GetItemId(0)) == BST_CHECKED ? 1 : 0);
}

void GCheckBoxControl::RefreshState() { ApplyLockState(adapter_->GetLockState()); }

// --- GOptionalCheckBoxControl
// ---------------------------------------------------

GOptionalCheckBoxControl::GOptionalCheckBoxControl(GOptionalSettingAdapter *adapter,
                                                   const GItemHelp *items)
    : GDialogControlBase(adapter, items), adapter_(adapter) {}

GOptionalCheckBoxControl::~GOptionalCheckBoxControl() { delete adapter_; }

void GOptionalCheckBoxControl::Show(int32_t force) {
  if (force == 0 && adapter_->IsChanged() == 0) return;
  CheckDlgButton(dialog_, GetItemId(0), adapter_->GetValue() == 1 ? BST_CHECKED : BST_UNCHECKED);
}

void GOptionalCheckBoxControl::Store() {
  if (adapter_->IsOptionAvailable() == 0) {
    // The box is not read here: RefreshState has cleared it, and its state says nothing about the
    // setting while the option is missing.
    adapter_->SetValue(2);
    return;
  }
  // Unlike GCheckBoxControl, an indeterminate box counts as ticked here and stores 1.
  adapter_->SetValue(IsDlgButtonChecked(dialog_, GetItemId(0)) != BST_UNCHECKED ? 1 : 0);
}

void GOptionalCheckBoxControl::RefreshState() {
  if (adapter_->IsOptionAvailable() != 0) {
    // Forced, because the box may have been cleared while the option was missing, without any
    // change of the setting that an unforced Show would notice.
    Show(1);
    EnableItem(0, 1);
    return;
  }
  CheckDlgButton(dialog_, GetItemId(0), BST_UNCHECKED);
  EnableItem(0, 0);
}

// --- GValueComboControl
// ---------------------------------------------------------

GValueComboControl::GValueComboControl(GValueListAdapter *adapter, const GItemHelp *items)
    : GDialogControlBase(adapter, items), adapter_(adapter) {}

GValueComboControl::~GValueComboControl() { delete adapter_; }

int32_t GValueComboControl::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_COMMAND || LOWORD(wParam) != GetItemId(1))
    return GDialogControlBase::OnMessage(message, wParam, lParam);
  if (HIWORD(wParam) != CBN_SELCHANGE) return 0;
  Store();
  return 1;
}

void GValueComboControl::OnAttach() {
  list_.Bind(dialog_, GetItemId(1));
  FillList();
}

void GValueComboControl::Show(int32_t force) {
  if (force == 0 && adapter_->IsChanged() == 0) return;
  FillList();
  list_.SelectByData(adapter_->GetValue());
}

void GValueComboControl::Store() {
  const int32_t selected = list_.GetSelectedData();
  // The item data is used only when something is selected; otherwise 0 replaces whatever number
  // the list answered.
  adapter_->SetValue(list_.GetCurSel() < 0 ? 0 : static_cast<int16_t>(selected));
}

void GValueComboControl::RefreshState() { ApplyLockState(adapter_->GetLockState()); }

void GValueComboControl::FillList() {
  list_.Clear();
  std::vector<int16_t> values;
  adapter_->GetValueList(values);
  for (const int16_t value : values) {
    const int16_t stringId = adapter_->GetStringId(value);
    RWWString text;
    // A value without a text is skipped and the loop goes on, so a gap does not hide the values
    // after it.
    if (stringId <= 0 || LoadDisplayString(static_cast<uint16_t>(stringId), text) == 0) continue;
    list_.AddStringWithData(text, value);
  }
}
