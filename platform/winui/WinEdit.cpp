// Edits, and the edit of a combo box the person types in: the text, its
// selection and the caret.
#include <algorithm>

#include "winui/WinWindowsPriv.h"

namespace {

// A combo box the person types in: CBS_SIMPLE or CBS_DROPDOWN.
bool IsEditableCombo(const WinWindow* window) {
  const DWORD kind = window->info.style & 0x3;
  return WinIsClass(window, "combobox") && (kind == CBS_SIMPLE || kind == CBS_DROPDOWN);
}

// WM_KEYDOWN's built-in handling: the arrows, VK_HOME and VK_END move the
// caret and take the selection away.
void MoveCaret(WinWindow* edit, int key) {
  UiWindowInfo* info = &edit->info;
  const int length = static_cast<int>(info->text.size());
  int caret = info->selectionEnd;
  if (key == VK_LEFT)
    caret = info->selectionStart == info->selectionEnd ? caret - 1 : info->selectionStart;
  else if (key == VK_RIGHT)
    caret = info->selectionStart == info->selectionEnd ? caret + 1 : caret;
  else if (key == VK_HOME)
    caret = 0;
  else if (key == VK_END)
    caret = length;
  else
    return;
  info->selectionStart = info->selectionEnd = std::clamp(caret, 0, length);
}

// EM_SETSEL: start in wParam, end in lParam; CB_SETEDITSEL: both in
// lParam's words. A start of -1 removes the selection; an end of -1 runs to
// the end of the text.
void SetSelection(UiWindowInfo* info, UINT message, WPARAM wParam, LPARAM lParam) {
  int start = static_cast<int>(static_cast<intptr_t>(wParam));
  int end = static_cast<int>(lParam);
  if (message == CB_SETEDITSEL) {
    start = static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(lParam)));
    end = static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(lParam)));
  }
  const int length = static_cast<int>(info->text.size());
  if (start < 0) start = end = 0;
  if (end < 0 || end > length) end = length;
  start = std::min(start, length);
  info->selectionStart = std::min(start, end);
  info->selectionEnd = std::max(start, end);
}

}  // namespace

void WinReplaceEditSelection(WinWindow* control, LPARAM text) {
  const bool edit = WinIsClass(control, "edit");
  if (!edit && !IsEditableCombo(control)) return;
  UiWindowInfo& info = control->info;
  const std::u16string inserted = text != 0 ? reinterpret_cast<const char16_t*>(text) : u"";
  const size_t length = info.text.size();
  const size_t start = std::min(static_cast<size_t>(std::max(info.selectionStart, 0)), length);
  const size_t end = std::clamp(static_cast<size_t>(std::max(info.selectionEnd, 0)), start, length);
  info.text = info.text.substr(0, start) + inserted + info.text.substr(end);
  info.selectionStart = info.selectionEnd = static_cast<int>(start + inserted.size());
  if (!edit) info.selection = -1;
  WinNotifyParent(control, edit ? EN_CHANGE : CBN_EDITCHANGE);
}

namespace {

LRESULT EditDialogCode(const WinWindow*) {
  return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
}

bool EditMessage(WinWindow* edit, UINT message, WPARAM, LPARAM lParam, LRESULT* answer) {
  if (message != EM_REPLACESEL) return false;
  WinReplaceEditSelection(edit, lParam);
  *answer = 0;
  return true;
}

// The selection messages, which every control answers.
bool SelectionMessage(WinWindow* control, UINT message, WPARAM wParam, LPARAM lParam,
                      LRESULT* answer) {
  UiWindowInfo& info = control->info;
  switch (message) {
    case EM_SETSEL:
    case CB_SETEDITSEL:
      SetSelection(&info, message, wParam, lParam);
      *answer = TRUE;
      return true;
    case EM_GETSEL:
    case CB_GETEDITSEL:
      if (wParam != 0) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(info.selectionStart);
      if (lParam != 0) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(info.selectionEnd);
      *answer =
          MAKELPARAM(static_cast<WORD>(info.selectionStart), static_cast<WORD>(info.selectionEnd));
      return true;
    default:
      return false;
  }
}

}  // namespace

constexpr WinControlClass kWinEditClass{
    "edit", EditDialogCode, EN_SETFOCUS, EN_KILLFOCUS, MoveCaret, EditMessage, SelectionMessage,
};

bool UiType(HWND control, const std::u16string& text) {
  WinWindow* window = WinInputControl(control);
  if (window == nullptr) return false;
  const bool edit = WinIsClass(window, "edit");
  if (!edit && !IsEditableCombo(window)) return false;
  SetFocus(control);
  if (WinLiveWindow(control) == nullptr) return true;
  if (edit)
    SendMessageW(control, EM_SETSEL, 0, -1);
  else
    SendMessageW(control, CB_SETEDITSEL, 0, MAKELPARAM(0, static_cast<WORD>(-1)));
  if (WinLiveWindow(control) == nullptr) return true;
  SendMessageW(control, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
  return true;
}
