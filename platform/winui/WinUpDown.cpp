// Up-down controls (class "msctls_updown32"): a position within a range,
// stepped by the person.
#include <algorithm>

#include "winui/WinWindowsPriv.h"

namespace {

// `position` kept within the range, whichever way round its ends lie.
int WithinRange(const UiWindowInfo& info, int position) {
  return std::clamp(position, std::min(info.low, info.high), std::max(info.low, info.high));
}

// The 16-bit signed value in the low word of `value`.
int LowSigned(LPARAM value) { return static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(value))); }

// The 16-bit messages: the range as MAKELPARAM(upper, lower), the position
// in the low word.
bool ShortRangeMessage(UiWindowInfo* info, UINT message, LPARAM lParam, LRESULT* answer) {
  switch (message) {
    case UDM_SETRANGE:
      info->high = LowSigned(lParam);
      info->low = static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(lParam)));
      info->position = WithinRange(*info, info->position);
      *answer = 0;
      return true;
    case UDM_GETRANGE:
      *answer = MAKELPARAM(static_cast<WORD>(info->high), static_cast<WORD>(info->low));
      return true;
    case UDM_SETPOS: {
      const int previous = info->position;
      info->position = WithinRange(*info, LowSigned(lParam));
      *answer = static_cast<WORD>(previous);
      return true;
    }
    case UDM_GETPOS:
      *answer = static_cast<WORD>(info->position);
      return true;
    default:
      return false;
  }
}

// The 32-bit messages: the range in wParam (lower) and lParam (upper), the
// position in lParam.
bool LongRangeMessage(UiWindowInfo* info, UINT message, WPARAM wParam, LPARAM lParam,
                      LRESULT* answer) {
  *answer = 0;
  switch (message) {
    case UDM_SETRANGE32:
      info->low = static_cast<int>(static_cast<intptr_t>(wParam));
      info->high = static_cast<int>(lParam);
      info->position = WithinRange(*info, info->position);
      return true;
    case UDM_GETRANGE32:
      if (wParam != 0) *reinterpret_cast<int*>(wParam) = info->low;
      if (lParam != 0) *reinterpret_cast<int*>(lParam) = info->high;
      return true;
    case UDM_SETPOS32: {
      const int previous = info->position;
      info->position = WithinRange(*info, static_cast<int>(lParam));
      *answer = previous;
      return true;
    }
    case UDM_GETPOS32:
      *answer = info->position;
      return true;
    default:
      return false;
  }
}

}  // namespace

bool WinUpDownMessage(WinWindow* control, UINT message, WPARAM wParam, LPARAM lParam,
                      LRESULT* answer) {
  return ShortRangeMessage(&control->info, message, lParam, answer) ||
         LongRangeMessage(&control->info, message, wParam, lParam, answer);
}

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
