// Keys the person presses: the focused control hears those it claims, the
// dialog keeps the others to move the focus and to press its buttons.
#include <algorithm>

#include "winui/WinWindowsPriv.h"

namespace {

bool IsArrowKey(int key) {
  return key == VK_LEFT || key == VK_UP || key == VK_RIGHT || key == VK_DOWN;
}

// The keys the dialog moves the focus or ends it with, unless the control claims them.
bool IsNavigationKey(int key) {
  return key == VK_TAB || key == VK_RETURN || key == VK_ESCAPE || IsArrowKey(key);
}

bool TakesInput(const WinWindow* window) {
  return !window->dialog && window->info.enabled && window->info.visible;
}

// The next control after `control` among its siblings (or before it, for
// `forward` false), wrapping around, that takes input and passes `fits`;
// null when none does.
template <typename Fits>
HWND NextSibling(HWND control, bool forward, Fits fits) {
  WinWindow* parent = WinLiveWindow(control->parent);
  if (parent == nullptr) return nullptr;
  const auto& siblings = parent->children;
  const auto count = static_cast<ptrdiff_t>(siblings.size());
  const ptrdiff_t at = std::find(siblings.begin(), siblings.end(), control) - siblings.begin();
  for (ptrdiff_t step = 1; step < count; ++step) {
    const ptrdiff_t i = ((forward ? at + step : at - step) % count + count) % count;
    if (TakesInput(siblings[static_cast<size_t>(i)]) && fits(i, siblings))
      return siblings[static_cast<size_t>(i)];
  }
  return nullptr;
}

// VK_TAB: the focus moves to the next control with WS_TABSTOP, and an edit
// there selects its text.
void TabToNextControl(HWND control) {
  HWND next = NextSibling(control, true, [](ptrdiff_t i, const std::vector<HWND>& siblings) {
    return (siblings[static_cast<size_t>(i)]->info.style & WS_TABSTOP) != 0;
  });
  if (next == nullptr) return;
  SetFocus(next);
  if (WinLiveWindow(next) != nullptr &&
      (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) != 0)
    SendMessageW(next, EM_SETSEL, 0, -1);
}

// VK_RETURN or VK_ESCAPE: the dialog hears BN_CLICKED of the focused push
// button, else of the default button (DM_GETDEFID, else IDOK), or of
// IDCANCEL; nothing when that button is disabled.
void PressDialogButton(HWND dialog, HWND control, int key) {
  int id = IDCANCEL;
  if (key == VK_RETURN) {
    const auto type = control->info.style & BS_TYPEMASK;
    const LRESULT defaultId = SendMessageW(dialog, DM_GETDEFID, 0, 0);
    // DC_HASDEFID in the high word; no default button set: IDOK.
    const auto answer = static_cast<uintptr_t>(defaultId);
    id = HIWORD(answer) == DC_HASDEFID && LOWORD(answer) != 0 ? LOWORD(answer) : IDOK;
    if (WinLiveWindow(control) != nullptr && WinIsClass(control, "button") &&
        (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON))
      id = control->info.id;
  }
  HWND button = GetDlgItem(dialog, id);
  if (button != nullptr && !IsWindowEnabled(button)) return;
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
               reinterpret_cast<LPARAM>(button));
}

// An arrow: the focus moves to the next or previous control of the
// control's group, which runs from the control with WS_GROUP to the next
// one; an automatic radio button there is clicked.
void MoveInGroup(HWND dialog, HWND control, int key) {
  WinWindow* parent = WinLiveWindow(dialog);
  const auto& siblings = parent->children;
  const auto at =
      static_cast<size_t>(std::find(siblings.begin(), siblings.end(), control) - siblings.begin());
  size_t first = at;
  while (first > 0 && (siblings[first]->info.style & WS_GROUP) == 0) --first;
  size_t last = at;
  while (last + 1 < siblings.size() && (siblings[last + 1]->info.style & WS_GROUP) == 0) ++last;
  const bool forward = key == VK_RIGHT || key == VK_DOWN;
  HWND next = NextSibling(control, forward, [&](ptrdiff_t i, const std::vector<HWND>&) {
    return static_cast<size_t>(i) >= first && static_cast<size_t>(i) <= last;
  });
  if (next == nullptr) return;
  if (WinIsClass(next, "button") && (next->info.style & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
    SendMessageW(next, BM_CLICK, 0, 0);
  else
    SetFocus(next);
}

// What the dialog does with a navigation key the focused control left to it.
void NavigateDialog(HWND control, int key) {
  HWND dialog = control->parent;
  if (WinLiveWindow(dialog) == nullptr) return;
  if (key == VK_TAB)
    TabToNextControl(control);
  else if (key == VK_RETURN || key == VK_ESCAPE)
    PressDialogButton(dialog, control, key);
  else
    MoveInGroup(dialog, control, key);
}

// The control a key pressed on `dialogOrControl` goes to: the dialog's
// focused control, or the control itself, which takes the focus first;
// null when the focus lies outside the dialog.
HWND KeyTarget(HWND dialogOrControl, WinWindow* target) {
  HWND control = dialogOrControl;
  if (target->dialog) {
    // The dialog's focused control, if the focus lies in it.
    control = GetFocus();
    HWND up = control;
    while (up != nullptr && up != dialogOrControl) up = GetParent(up);
    if (up == nullptr) return nullptr;
  } else if (TakesInput(target) && GetFocus() != control) {
    SetFocus(control);
  }
  return control;
}

}  // namespace

bool UiKey(HWND dialogOrControl, int virtualKey) {
  WinWindow* target = WinLiveWindow(dialogOrControl);
  if (target == nullptr) return false;
  HWND control = KeyTarget(dialogOrControl, target);
  if (control == nullptr) return false;
  WinWindow* window = WinInputControl(control);
  if (window == nullptr || window->dialog || GetFocus() != control) return false;
  MSG keyDown{control, WM_KEYDOWN, static_cast<WPARAM>(virtualKey), 1, 0};
  const LRESULT code = SendMessageW(control, WM_GETDLGCODE, static_cast<WPARAM>(virtualKey),
                                    reinterpret_cast<LPARAM>(&keyDown));
  if (WinLiveWindow(control) == nullptr) return true;
  const bool claimed = !IsNavigationKey(virtualKey) || (code & DLGC_WANTALLKEYS) != 0 ||
                       (IsArrowKey(virtualKey) && (code & DLGC_WANTARROWS) != 0) ||
                       (virtualKey == VK_TAB && (code & DLGC_WANTTAB) != 0);
  if (claimed)
    SendMessageW(control, WM_KEYDOWN, static_cast<WPARAM>(virtualKey), 1);
  else
    NavigateDialog(control, virtualKey);
  return true;
}
