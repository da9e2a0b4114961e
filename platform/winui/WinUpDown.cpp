// Up-down controls (class "msctls_updown32"): a position within a range,
// stepped by the person.
#include <algorithm>

#include "winui/WinWindowsPriv.h"

namespace {

// `position` kept within the range, whichever way round its ends lie.
int WithinRange(const UiWindowInfo& info, int position) {
  return std::clamp(position, std::min(info.low, info.high), std::max(info.low, info.high));
}

int SignedWord(WORD word) { return static_cast<int16_t>(word); }

// Sets the range and keeps the position in it.
void SetRange(UiWindowInfo* info, int low, int high) {
  info->low = low;
  info->high = high;
  info->position = WithinRange(*info, info->position);
}

// Moves the position within the range; answers the one before.
int SetPosition(UiWindowInfo* info, int position) {
  const int previous = info->position;
  info->position = WithinRange(*info, position);
  return previous;
}

// The up-down messages, which every control answers. The 16-bit ones take
// the range as MAKELPARAM(upper, lower) and the position in the low word;
// the 32-bit ones the range in wParam (lower) and lParam (upper), the
// position in lParam.
bool UpDownMessage(WinWindow* control, UINT message, WPARAM wParam, LPARAM lParam,
                   LRESULT* answer) {
  UiWindowInfo* info = &control->info;
  const auto words = static_cast<uintptr_t>(lParam);
  *answer = 0;
  switch (message) {
    case UDM_SETRANGE:
      SetRange(info, SignedWord(HIWORD(words)), SignedWord(LOWORD(words)));
      return true;
    case UDM_SETRANGE32:
      SetRange(info, static_cast<int>(static_cast<intptr_t>(wParam)), static_cast<int>(lParam));
      return true;
    case UDM_GETRANGE:
      *answer = MAKELPARAM(static_cast<WORD>(info->high), static_cast<WORD>(info->low));
      return true;
    case UDM_GETRANGE32:
      if (wParam != 0) *reinterpret_cast<int*>(wParam) = info->low;
      if (lParam != 0) *reinterpret_cast<int*>(lParam) = info->high;
      return true;
    case UDM_SETPOS:
      *answer = static_cast<WORD>(SetPosition(info, SignedWord(LOWORD(words))));
      return true;
    case UDM_SETPOS32:
      *answer = SetPosition(info, static_cast<int>(lParam));
      return true;
    case UDM_GETPOS:
      *answer = static_cast<WORD>(info->position);
      return true;
    case UDM_GETPOS32:
      *answer = info->position;
      return true;
    default:
      return false;
  }
}

}  // namespace

// An up-down control has nothing of its own beyond what every control answers.
constexpr WinControlClass kWinUpDownClass{
    "msctls_updown32", nullptr, 0, 0, nullptr, nullptr, UpDownMessage,
};

bool UiSpin(HWND control, int delta) {
  WinWindow* window = WinInputControl(control);
  if (window == nullptr || !WinIsClass(window, "msctls_updown32")) return false;
  NMUPDOWN change{{control, window->info.id, UDN_DELTAPOS}, window->info.position, delta};
  if (SendMessageW(window->parent, WM_NOTIFY, window->info.id, reinterpret_cast<LPARAM>(&change)) !=
      0)
    return true;
  if (WinLiveWindow(control) == nullptr) return true;
  SendMessageW(control, UDM_SETPOS32, 0, window->info.position + change.iDelta);
  if (WinLiveWindow(control) == nullptr) return true;
  SendMessageW(window->parent, WM_VSCROLL,
               MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(window->info.position)),
               reinterpret_cast<LPARAM>(control));
  return true;
}
