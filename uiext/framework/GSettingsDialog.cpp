/*
 * Shows a group of settings as a modal dialog and keeps its changes apart from the user action
 * that was open on the page. Run closes the document's change levels, shows the dialog and reopens
 * them. Meanwhile DialogProcedure finds the object through the window's DWL_USER slot and hands
 * messages to HandleMessage, which ends the dialog on the three closing commands.
 */
#include "uiext/framework/GSettingsDialog.h"

#include "ui/winnt40/UIEntryFrame.h"
#include "uiext/framework/GSettingsDocument.h"
#include "uiext/framework/GUIUtilities.h"

GSettingsDialog::GSettingsDialog(uint16_t templateId, GSettingsDocument *document, int32_t helpFlag,
                                 uint16_t helpContextId)
    : GPropertyPageBase(templateId, document, helpFlag, helpContextId) {}

INT_PTR GSettingsDialog::Run(HWND owner, int32_t snapshot) {
  // Read before the levels close, because EndChange nulls the owner window at depth 0.
  HWND changeOwner = document_->GetOwnerWindow();
  // Pending IDs are worked off now; the first BeginChange inside the dialog would clear them.
  document_->RunRules(0);
  // Close every open level of the page's user action, so that the dialog's
  // own actions are brackets of their own; they are reopened afterwards.
  int32_t levels = 1;
  while (document_->EndChange() > 0) ++levels;
  if (snapshot == 1) document_->PushSnapshot();

  EnableWindow(owner, FALSE);
  const INT_PTR result = DialogBoxParamW(GetResourceModule(), MAKEINTRESOURCEW(templateId_), owner,
                                         DialogProcedure, reinterpret_cast<LPARAM>(this));
  EnableWindow(owner, TRUE);

  if (snapshot == 1) document_->PopSnapshot(result == IDCANCEL ? 1 : 0);
  // With two levels open, EndChange gave 1 and then 0, so levels is 2 and two calls restore the
  // depth.
  for (int32_t i = 0; i < levels; ++i) document_->BeginChange(changeOwner);
  document_->SetModified(1);
  return result;
}

INT_PTR GSettingsDialog::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_COMMAND) return GPropertyPageBase::HandleMessage(message, wParam, lParam);
  const uint16_t command = LOWORD(wParam);
  if (command != IDOK && command != IDCANCEL && command != IDCLOSE)
    return GPropertyPageBase::HandleMessage(message, wParam, lParam);
  if (GetDlgItem(window_, command) != nullptr) DispatchToItem(command, message, wParam, lParam);
  EndDialog(window_, command);
  return 0;
}

INT_PTR GSettingsDialog::DialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunUIEntryPoint<INT_PTR>(0, [&]() -> INT_PTR {
    GSettingsDialog *dialog = nullptr;
    if (message == WM_INITDIALOG) {
      dialog = reinterpret_cast<GSettingsDialog *>(lParam);
      if (dialog == nullptr) return 0;
      dialog->SetWindow(window);
      SetWindowLongPtrW(window, DWL_USER, lParam);
    } else {
      dialog = reinterpret_cast<GSettingsDialog *>(GetWindowLongPtrW(window, DWL_USER));
      // Messages sent before WM_INITDIALOG find an empty slot and count as not handled.
      if (dialog == nullptr) return 0;
    }
    // The window forgets the dialog when it goes, also when handling that throws.
    GOnExit forget([&] {
      if (message == WM_DESTROY) SetWindowLongPtrW(window, DWL_USER, 0);
    });
    return dialog->HandleMessage(message, wParam, lParam);
  });
}
