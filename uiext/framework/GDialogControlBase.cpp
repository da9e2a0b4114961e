/*
 * Applies lock states and messages to a group of dialog items looked up by ID on each use.
 * SetDialog must come first, since the item calls work on its window. ApplyLockState goes through
 * ShowAll and EnableAll, which remember the group's state and then pass each item to ShowItem or
 * EnableItem.
 */
#include "uiext/framework/GDialogControlBase.h"

#include "uiext/framework/GSettingAdapterBase.h"
#include "uiext/framework/GUIUtilities.h"

GDialogControlBase::GDialogControlBase(GSettingAdapterBase *adapter, const GItemHelp *items)
    : adapterBase_(adapter) {
  if (items != nullptr)
    for (const GItemHelp *item = items; item->itemId != 0; ++item) items_.push_back(*item);
  // Added even when `items` is null: GetItemCount subtracts this entry, so such a control has 0
  // items, not -1.
  items_.push_back({0, 0});
}

GDialogControlBase::~GDialogControlBase() = default;

void GDialogControlBase::Update(int32_t force) {
  RefreshState();
  Show(force);
}

int32_t GDialogControlBase::OnMessage(UINT message, WPARAM, LPARAM) {
  if (message != WM_COMMAND) return 0;
  Store();
  return 1;
}

void GDialogControlBase::OnAttach() {}

int32_t GDialogControlBase::OwnsWindow(HWND window) {
  if (window == nullptr) return 0;
  for (int32_t i = 0; i < GetItemCount(); ++i)
    if (GetDlgItem(dialog_, GetItemId(i)) == window) return 1;
  return 0;
}

int32_t GDialogControlBase::OwnsItem(uint16_t itemId) {
  for (int32_t i = 0; i < GetItemCount(); ++i)
    if (GetItemId(i) == itemId) return 1;
  return 0;
}

int32_t GDialogControlBase::IsSame(const GDialogControlBase *control) {
  return control == this ? 1 : 0;
}

const GItemHelp *GDialogControlBase::GetHelpTable() { return items_.data(); }

void GDialogControlBase::ApplyLockState(int16_t state) {
  switch (state) {
    case 0:
      ShowAll(1);
      EnableAll(1);
      break;
    case 1:
      ShowAll(1);
      EnableAll(0);
      break;
    case 2:
      // The enabled state is left as it was, since hidden items need no greying.
      ShowAll(0);
      break;
    default:
      break;
  }
}

void GDialogControlBase::EnableAll(int32_t flag) {
  if (enableStateValid_ != 0 && enabled_ == flag) return;
  // Set before the loop, because EnableItem refuses to enable an item while `enabled_` is 0.
  enabled_ = flag;
  enableStateValid_ = 1;
  for (int32_t i = 0; i < GetItemCount(); ++i) EnableItem(i, flag);
}

void GDialogControlBase::EnableItem(int32_t index, int32_t flag) {
  // Read-only turns an enable request into a disable, so the item is actively greyed.
  if (adapterBase_ != nullptr && (adapterBase_->IsReadOnly() & 1) != 0) flag = 0;
  if (flag == 0 || enabled_ != 0)
    EnableWindow(GetDlgItem(dialog_, GetItemId(index)), flag != 0 ? TRUE : FALSE);
}

void GDialogControlBase::ShowAll(int32_t flag) {
  if (showStateValid_ != 0 && shown_ == flag) return;
  shown_ = flag;
  showStateValid_ = 1;
  for (int32_t i = 0; i < GetItemCount(); ++i) ShowItem(i, flag);
}

void GDialogControlBase::ShowItem(int32_t index, int32_t flag) {
  // One item can be hidden within a shown group, but not shown within a hidden one.
  if (flag == 0 || shown_ != 0)
    ShowWindow(GetDlgItem(dialog_, GetItemId(index)), flag != 0 ? SW_SHOW : SW_HIDE);
}

HWND GDialogControlBase::GetDialog() { return dialog_; }

void GDialogControlBase::SetDialog(HWND dialog) {
  dialog_ = dialog;
  shown_ = 1;
  enabled_ = 1;
  // Marks the remembered states as unknown, so the first ShowAll(1) or EnableAll(1) reaches the
  // new window's items although both fields already hold 1.
  showStateValid_ = 0;
  enableStateValid_ = 0;
  OnAttach();
}

uint16_t GDialogControlBase::GetItemId(int32_t index) const {
  return static_cast<uint16_t>(items_[static_cast<size_t>(index)].itemId & 0xFFFF);
}

int GDialogControlBase::ShowMessage(const char16_t *text, const char16_t *caption, UINT style) {
  return ::ShowMessage(dialog_, text, caption, style);
}
