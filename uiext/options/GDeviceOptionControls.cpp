/*
 * Connects check boxes for device options with the adapters that hold their values. Show carries
 * values from the adapter to the items, OnMessage and Store carry them back, and RefreshState
 * applies locks or enabling. The three controls differ in when they write: the job storage control
 * on each click, the plain check control only in Store, and the control with a settings dialog
 * after every message. Each deletes the adapter it was given.
 */
#include "uiext/options/GDeviceOptionControls.h"

#include "uiext/framework/GSettingsDialog.h"
#include "uiext/options/GDeviceOptions.h"

namespace {

bool IsChecked(HWND dialog, uint16_t itemId) {
  return IsDlgButtonChecked(dialog, itemId) == BST_CHECKED;
}

void Check(HWND dialog, uint16_t itemId, bool on) {
  CheckDlgButton(dialog, itemId, on ? BST_CHECKED : BST_UNCHECKED);
}

// A click on the item `itemId`.
bool IsClickOn(UINT message, WPARAM wParam, uint16_t itemId) {
  return message == WM_COMMAND && LOWORD(wParam) == itemId && HIWORD(wParam) == BN_CLICKED;
}

}  // namespace

// --- GJobStorageOptionControl ---------------------------------------------------------

GJobStorageOptionControl::GJobStorageOptionControl(GLinkedOptionAdapter* adapter,
                                                   const GItemHelp* items)
    : GDialogControlBase(adapter, items), adapter_(adapter) {}

GJobStorageOptionControl::~GJobStorageOptionControl() { delete adapter_; }

int32_t GJobStorageOptionControl::OnMessage(UINT message, WPARAM wParam, LPARAM) {
  const bool disk = IsChecked(dialog_, GetItemId(0));
  const bool storage = IsChecked(dialog_, GetItemId(1));
  const bool tiedToDisk = adapter_->GetDefault519() != 0;
  if (IsClickOn(message, wParam, GetItemId(0))) {
    adapter_->SetValue(disk ? 1 : 0);
    // Ticking the disk box turns the secondary option on even if the storage box is clear.
    // Clearing it turns the option off when tied to the disk; otherwise the storage box decides.
    adapter_->SetSecondaryOption(disk || (!tiedToDisk && storage) ? 1 : 0);
    return 1;
  }
  if (IsClickOn(message, wParam, GetItemId(1))) {
    // When tied, a ticked storage box counts only while the adapter's disk value is 1.
    const bool on = tiedToDisk ? adapter_->GetValue() == 1 && storage : storage;
    adapter_->SetSecondaryOption(on ? 1 : 0);
    return 1;
  }
  return 0;
}

void GJobStorageOptionControl::Show(int32_t force) {
  const bool holdsJobs = adapter_->GetDefault441() != 0;
  // Where the device holds no jobs, job storage is never offered (and its
  // setting never written); the disk box still shows the disk.
  if (!holdsJobs) ShowItem(1, 0);
  // Comes after the hiding above, so the storage item is hidden even when nothing has changed.
  if (force == 0 && adapter_->IsChanged() == 0) return;
  const bool disk = adapter_->GetValue() == 1;
  Check(dialog_, GetItemId(0), disk);
  if (!holdsJobs) return;
  const bool storage = adapter_->GetSecondaryOption() == 1;
  if (adapter_->GetDefault519() != 0) {
    // Without the disk the tied box shows clear and greyed, whatever the stored option says.
    Check(dialog_, GetItemId(1), storage && disk);
    EnableItem(1, disk ? 1 : 0);
  } else {
    Check(dialog_, GetItemId(1), storage);
    EnableItem(1, 1);
  }
}

// Nothing is left to write: OnMessage has already passed each click to the adapter.
void GJobStorageOptionControl::Store() {}

void GJobStorageOptionControl::RefreshState() { ApplyLockState(adapter_->GetLockState()); }

// --- GOptionCheckControl -----------------------------------------------------------

GOptionCheckControl::GOptionCheckControl(GOption451Adapter* adapter, const GItemHelp* items)
    : GDialogControlBase(adapter, items), adapter_(adapter) {}

GOptionCheckControl::~GOptionCheckControl() { delete adapter_; }

// Ignores the force argument and sets the box anew on each call. With the setting off the box
// shows clear even for a stored 1, and a later Store writes 0.
void GOptionCheckControl::Show(int32_t) {
  const bool available = adapter_->IsSetting310On() != 0;
  EnableItem(0, available ? 1 : 0);
  Check(dialog_, GetItemId(0), available && adapter_->GetValue() == 1);
}

void GOptionCheckControl::Store() { adapter_->SetValue(IsChecked(dialog_, GetItemId(0)) ? 1 : 0); }

void GOptionCheckControl::RefreshState() { ApplyLockState(adapter_->GetLockState()); }

// --- GOptionWithSettingsControl ------------------------------------------------------

GOptionWithSettingsControl::GOptionWithSettingsControl(GFontStorageAdapter* adapter,
                                                       GSettingsDialog* dialog,
                                                       const GItemHelp* items)
    : GDialogControlBase(adapter, items), adapter_(adapter), subDialog_(dialog) {}

GOptionWithSettingsControl::~GOptionWithSettingsControl() {
  delete adapter_;
  delete subDialog_;
}

int32_t GOptionWithSettingsControl::OnMessage(UINT message, WPARAM wParam, LPARAM) {
  int32_t handled = 0;
  if (IsClickOn(message, wParam, GetItemId(1))) {
    const bool on = IsChecked(dialog_, GetItemId(1));
    EnableItem(2, on ? 1 : 0);
    if (on && openOnCheck_ != 0) {
      // Cleared before the dialog runs, so it opens by itself at most once after each attach.
      openOnCheck_ = 0;
      RunSubDialog();
    }
    handled = 1;
  } else if (IsClickOn(message, wParam, GetItemId(2))) {
    RunSubDialog();
    handled = 1;
  }
  // Runs for unhandled messages too, so the adapter follows the box whatever arrived.
  Store();
  return handled;
}

void GOptionWithSettingsControl::OnAttach() {
  const bool configured = adapter_->IsFontStorageSupported() != 0;
  // The dialog opens by itself only for an option that was off at attach; one already on has to be
  // opened with its button.
  openOnCheck_ = configured && adapter_->GetValue() == 0 ? 1 : 0;
  ShowItem(1, configured ? 1 : 0);
  ShowItem(2, configured ? 1 : 0);
  ShowItem(0, configured ? 1 : 0);
}

void GOptionWithSettingsControl::Show(int32_t force) {
  if (force == 0 && adapter_->IsChanged() == 0) return;
  // A configuration value of 0 hides all three items, whatever OnAttach showed.
  if (adapter_->GetConfiguration568() == 0) {
    for (int32_t index : {0, 1, 2}) ShowItem(index, 0);
    return;
  }
  if (adapter_->IsFontStorageSupported() == 0) return;
  const bool on = adapter_->GetValue() == 1;
  Check(dialog_, GetItemId(1), on);
  EnableItem(2, on ? 1 : 0);
}

void GOptionWithSettingsControl::Store() {
  const bool configured = adapter_->IsFontStorageSupported() != 0;
  // An unsupported option is stored as 0, whatever its hidden box holds.
  adapter_->SetValue(configured && IsChecked(dialog_, GetItemId(1)) ? 1 : 0);
}

void GOptionWithSettingsControl::RefreshState() {
  if (adapter_->IsFontStorageSupported() == 0) {
    ApplyLockState(kLockHidden);
    return;
  }
  // The button follows the stored value here, not the box, and no lock state is asked of the
  // adapter.
  EnableItem(2, adapter_->GetValue() == 1 ? 1 : 0);
}

void GOptionWithSettingsControl::RunSubDialog() {
  // The sub-dialog may be null; the button then does nothing. It runs with this control's dialog
  // as its first argument, and its result is not used.
  if (subDialog_ != nullptr) subDialog_->Run(dialog_, 0);
}
