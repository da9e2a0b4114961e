/*
 * Handles the messages of the paper-size list, its dimensions text and the custom-size button, and
 * passes the edits on to the adapters that reach the settings. The list's entries come from an
 * enumeration that calls back into the control, so a walk started in FillPaperList ends in
 * AddPaperSize. Show reads from the adapters and lets their change flags decide how much is
 * redrawn; Store writes back. The button stores nothing itself: its adapter prepares the edit copy
 * and the sub-dialog does the rest.
 */
#include "uiext/paper/GPaperSizeListControl.h"

#include "device/GResourceMapping.h"
#include "foundation/GStringConversion.h"
#include "uiext/framework/GSettingsDialog.h"
#include "uiext/framework/GUIUtilities.h"
#include "uiext/paper/GCustomSizeAdapter.h"

namespace {

constexpr uint16_t kHandCursor = 11270;

// Enumeration callback; `user` is the control that FillPaperList passed in. An entry without a
// mapping has no paper ID, so it is skipped, and a null form name is listed as an empty text.
int32_t AddListedPaper(GResourceMapping* mapping, uint32_t, void* user, int32_t*,
                       const char* formName) {
  if (mapping == nullptr) return 1;
  RWWString name;
  NarrowToWide(formName != nullptr ? formName : "", name);
  return static_cast<GPaperSizeListControl*>(user)->AddPaperSize(mapping->GetDeviceId(), name);
}

}  // namespace

// --- GPaperSizeListControl ------------------------------------------------------------

GPaperSizeListControl::GPaperSizeListControl(GPaperSizeAdapter* paperSizes,
                                             GCustomSizeAdapter* customSizes,
                                             const GItemHelp* items)
    : GDialogControlBase(paperSizes, items), paperSizes_(paperSizes), customSizes_(customSizes) {}

GPaperSizeListControl::~GPaperSizeListControl() {
  delete paperSizes_;
  delete customSizes_;
}

int32_t GPaperSizeListControl::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // Tested before the switch so that a read-only sheet neither stores a selection nor toggles the
  // unit; bit 0 alone counts.
  if ((paperSizes_->IsReadOnly() & 1) != 0)
    return GDialogControlBase::OnMessage(message, wParam, lParam);
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wParam) != GetItemId(0))
        return GDialogControlBase::OnMessage(message, wParam, lParam);
      if (HIWORD(wParam) != CBN_SELCHANGE) return 0;
      Store();
      return 1;
    case WM_MOUSEMOVE:
      if (IsOverText(lParam)) SetCursor(hand_);
      return 0;
    case WM_LBUTTONDOWN:
      if (!IsOverText(lParam)) return 0;
      paperSizes_->ToggleUnit();
      SetCursor(hand_);
      return 1;
    default:
      return GDialogControlBase::OnMessage(message, wParam, lParam);
  }
}

// The dialog's child at the point is compared with the text item. ChildWindowFromPoint also finds
// static texts, which WindowFromPoint passes over.
bool GPaperSizeListControl::IsOverText(LPARAM point) {
  const POINT at{LOWORD(static_cast<uintptr_t>(point)), HIWORD(static_cast<uintptr_t>(point))};
  return ChildWindowFromPoint(dialog_, at) == GetDlgItem(dialog_, GetItemId(1));
}

void GPaperSizeListControl::OnAttach() {
  papers_.Bind(dialog_, GetItemId(0));
  FillPaperList();
  hand_ = LoadCursorW(GetResourceModule(), MAKEINTRESOURCEW(kHandCursor));
  // Without a class cursor the text keeps the one the control sets.
  SetClassLongPtrW(GetDlgItem(dialog_, GetItemId(1)), GCL_HCURSOR, 0);
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
}

void GPaperSizeListControl::Show(int32_t force) {
  const bool customChanged = customSizes_->IsChanged() != 0;
  if (force == 0 && paperSizes_->IsChanged() == 0 && !customChanged) return;
  // Changed custom sizes can alter the entries, so they rebuild the list; a change of the paper
  // alone just moves the selection.
  if (force != 0 || customChanged) FillPaperList();
  // A paper missing from the list clears the selection, so that no other size appears chosen.
  if (papers_.SelectByData(paperSizes_->GetValue()) == 0) papers_.SetCurSel(-1);
  RWWString text;
  paperSizes_->FormatPaperSizeText(text, 0);
  SetItemTextIfChanged(dialog_, GetItemId(1), text);
}

void GPaperSizeListControl::Store() {
  const int32_t selected = papers_.GetSelectedData();
  paperSizes_->SetValue(static_cast<int16_t>(selected != -1 ? selected : 1));
}

void GPaperSizeListControl::RefreshState() { ApplyLockState(paperSizes_->GetLockState()); }

void GPaperSizeListControl::FillPaperList() {
  papers_.Clear();
  paperSizes_->EnumeratePaperSizes(&AddListedPaper, this);
}

int32_t GPaperSizeListControl::AddPaperSize(int16_t paperId, const RWWString& name) {
  papers_.AddStringWithData(name, paperId);
  return 1;
}

// --- GCustomSizeButton ------------------------------------------------------------------

GCustomSizeButton::GCustomSizeButton(GCustomSizeAdapter* adapter, GSettingsDialog* dialog,
                                     const GItemHelp* items)
    : GDialogControlBase(adapter, items), adapter_(adapter), dialog_(dialog) {}

GCustomSizeButton::~GCustomSizeButton() {
  delete adapter_;
  delete dialog_;
}

int32_t GCustomSizeButton::OnMessage(UINT message, WPARAM wParam, LPARAM) {
  if (message != WM_COMMAND || LOWORD(wParam) != GetItemId(0)) return 0;
  // The edit copy must be made before Run opens the sub-dialog that works on it.
  adapter_->SelectForEdit(adapter_->GetValue());
  if (dialog_ != nullptr) dialog_->Run(GetDialog(), 0);
  return 1;
}

void GCustomSizeButton::Show(int32_t) {}

void GCustomSizeButton::Store() {}

void GCustomSizeButton::RefreshState() {
  // The lock state, greyed further while the page-wide lock forbids custom
  // sizes (and enabled again once it allows them).
  int16_t state = adapter_->GetLockState();
  // A state other than kLockShown passes through unchanged, so a hidden control is not brought
  // back as a greyed one.
  if (state == kLockShown && adapter_->IsCustomSizeAllowed() == 0) state = kLockGreyed;
  ApplyLockState(state);
}
