#include "uiext/controls/GSubDialogButton.h"

#include "uiext/framework/GSettingAdapterBase.h"
#include "uiext/framework/GSettingsDialog.h"

GSubDialogButton::GSubDialogButton(GSettingAdapterBase* adapter, GSettingsDialog* dialog,
                                   const GItemHelp* items)
    : GDialogControlBase(adapter, items), adapter_(adapter), dialog_(dialog) {}

GSubDialogButton::~GSubDialogButton() {
  delete adapter_;
  delete dialog_;
}

int32_t GSubDialogButton::OnMessage(UINT message, WPARAM wParam, LPARAM) {
  // A click comes as a WM_COMMAND whose wParam fits a word (the item and
  // BN_CLICKED, 0, in its high half).
  if (message != WM_COMMAND || LOWORD(wParam) != GetItemId(0) || wParam > 0xFFFF) return 0;
  if (dialog_ == nullptr) return 0;
  return dialog_->Run(GetDialog(), 1) == IDOK ? 1 : 0;
}

void GSubDialogButton::OnAttach() {}

void GSubDialogButton::Show(int32_t) {}

void GSubDialogButton::Store() {}

void GSubDialogButton::RefreshState() { ApplyLockState(0); }
