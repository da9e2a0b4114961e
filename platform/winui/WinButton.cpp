// Buttons: push buttons, check boxes, radio buttons and group boxes.
#include <algorithm>

#include "winui/WinWindowsPriv.h"

namespace {

DWORD ButtonType(const WinWindow* button) { return button->info.style & BS_TYPEMASK; }

// WM_GETDLGCODE's built-in answer for a button of each kind.
LRESULT ButtonDialogCode(const WinWindow* button) {
  switch (ButtonType(button)) {
    case BS_PUSHBUTTON:
      return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_DEFPUSHBUTTON:
      return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
      return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case BS_GROUPBOX:
      return DLGC_STATIC;
    default:
      return DLGC_BUTTON;
  }
}

// Takes the check from the automatic radio buttons of the group `control`
// belongs to: the group runs from the control that starts it (WS_GROUP) to
// the next one.
void UncheckRadioGroup(const WinWindow* button, HWND control) {
  WinWindow* parent = WinLiveWindow(button->parent);
  if (parent == nullptr) return;
  const auto& siblings = parent->children;
  const auto at = std::find(siblings.begin(), siblings.end(), control) - siblings.begin();
  auto first = at;
  while (first > 0 && (siblings[first]->info.style & WS_GROUP) == 0) --first;
  for (auto i = first; i < static_cast<decltype(i)>(siblings.size()); ++i) {
    if (i > first && (siblings[i]->info.style & WS_GROUP) != 0) break;
    if (WinIsClass(siblings[i], "button") && ButtonType(siblings[i]) == BS_AUTORADIOBUTTON)
      siblings[i]->info.check = 0;
  }
}

// BM_CLICK: the focus moves to the button, then it takes the click as
// UiClick describes.
void ClickButton(HWND control) {
  WinWindow* window = WinInputControl(control);
  if (window == nullptr || !WinIsClass(window, "button") || ButtonType(window) == BS_GROUPBOX)
    return;
  SetFocus(control);
  window = WinLiveWindow(control);
  if (window == nullptr) return;
  const DWORD type = ButtonType(window);
  if (type == BS_AUTOCHECKBOX) window->info.check = window->info.check == 0 ? 1 : 0;
  // Clear, ticked, indeterminate, clear again.
  if (type == BS_AUTO3STATE) window->info.check = (window->info.check + 1) % 3;
  if (type == BS_AUTORADIOBUTTON) {
    UncheckRadioGroup(window, control);
    window->info.check = 1;
  }
  WinNotifyParent(control, BN_CLICKED);
}

// The space bar clicks the button.
void ButtonKeyDown(WinWindow* button, int key) {
  if (key == VK_SPACE) ClickButton(button);
}

bool ButtonMessage(WinWindow* button, UINT message, WPARAM wParam, LPARAM, LRESULT* answer) {
  *answer = 0;
  if (message == BM_CLICK) {
    ClickButton(button);
    return true;
  }
  if (message != BM_SETSTYLE) return false;
  button->info.style =
      (button->info.style & ~BS_TYPEMASK) | (static_cast<DWORD>(wParam) & BS_TYPEMASK);
  return true;
}

// BM_GETCHECK and BM_SETCHECK, which every control answers.
bool CheckMessage(WinWindow* control, UINT message, WPARAM wParam, LPARAM, LRESULT* answer) {
  if (message == BM_GETCHECK) {
    *answer = control->info.check;
    return true;
  }
  if (message != BM_SETCHECK) return false;
  control->info.check = static_cast<int>(wParam);
  *answer = 0;
  return true;
}

}  // namespace

constexpr WinControlClass kWinButtonClass{
    "button", ButtonDialogCode, 0, 0, ButtonKeyDown, ButtonMessage, CheckMessage,
};

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND control = GetDlgItem(dialog, id);
  if (control == nullptr) return FALSE;
  SendMessageW(control, BM_SETCHECK, check, 0);
  return TRUE;
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
  if (WinLiveWindow(dialog) == nullptr) return FALSE;
  // Control IDs are 16-bit.
  const int low = std::clamp(std::min(first, last), 0, 0xFFFF);
  const int high = std::clamp(std::max(first, last), 0, 0xFFFF);
  for (int id = low; id <= high; ++id)
    if (HWND button = GetDlgItem(dialog, id); button != nullptr)
      SendMessageW(button, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  return static_cast<UINT>(SendMessageW(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0));
}

bool UiClick(HWND control) {
  WinWindow* window = WinInputControl(control);
  if (window == nullptr || !WinIsClass(window, "button") || ButtonType(window) == BS_GROUPBOX)
    return false;
  SendMessageW(control, BM_CLICK, 0, 0);
  return true;
}

bool UiClickItemAt(HWND control, int x, int y) {
  if (WinInputControl(control) == nullptr) return false;
  POINT screen{x, y};
  if (!ClientToScreen(control, &screen)) return false;
  SetCursorPos(screen.x, screen.y);
  return UiClick(control);
}
