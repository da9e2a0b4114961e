// Scroll-bar controls (class "scrollbar"): their range, page and position,
// and the person's actions, which the bar tells its parent.
#include <algorithm>
#include <iterator>

#include "winui/WinWindowsPriv.h"

namespace {

bool IsVerticalBar(const WinWindow* window) { return (window->info.style & SBS_VERT) != 0; }

// The highest position of a scroll bar: the thumb covers a page.
int LastScrollPosition(const UiWindowInfo& info) {
  // With a range of 0 to 100 and a page of 10 the last position is 91, so that the thumb covers 91
  // to 100; a page of 0 or 1 leaves it at 100.
  return static_cast<int>(static_cast<int64_t>(info.high) - std::max(info.page - 1, 0));
}

// Takes what `in` names into the bar and keeps the whole consistent (see SetScrollInfo).
void SetScrollState(UiWindowInfo* info, const SCROLLINFO& in) {
  if ((in.fMask & SIF_RANGE) != 0) {
    info->low = in.nMin;
    // A reversed range collapses to its minimum: 10 to 5 becomes 10 to 10.
    info->high = std::max(in.nMin, in.nMax);
  }
  if ((in.fMask & SIF_PAGE) != 0)
    info->page = static_cast<int>(std::min<UINT>(in.nPage, INT32_MAX));
  // Setting the position also drops any thumb drag value; the record's own nTrackPos is not read.
  if ((in.fMask & SIF_POS) != 0) info->position = info->trackPosition = in.nPos;
  // The steps from here run whatever the mask names, so a new range or page can move the position:
  // at 95 in 0 to 100, a page of 10 pulls it back to 91. The page must be cut to the span first,
  // because that keeps the last position from falling below the low end, which std::clamp
  // requires. The span is 64-bit since a full int range does not fit in 32.
  const int64_t span = static_cast<int64_t>(info->high) - info->low + 1;
  info->page = static_cast<int>(std::min<int64_t>(info->page, std::min<int64_t>(span, INT32_MAX)));
  info->position = std::clamp(info->position, info->low, LastScrollPosition(*info));
  info->trackPosition = std::clamp(info->trackPosition, info->low, LastScrollPosition(*info));
}

// Fills what `out` names from the bar.
void GetScrollState(const UiWindowInfo& info, SCROLLINFO* out) {
  // Fields the mask does not name keep what the caller had in them.
  if ((out->fMask & SIF_RANGE) != 0) {
    out->nMin = info.low;
    out->nMax = info.high;
  }
  if ((out->fMask & SIF_PAGE) != 0) out->nPage = static_cast<UINT>(info.page);
  if ((out->fMask & SIF_POS) != 0) out->nPos = info.position;
  if ((out->fMask & SIF_TRACKPOS) != 0) out->nTrackPos = info.trackPosition;
}

// A scroll bar's notification to its parent.
void NotifyScroll(HWND bar, WORD code, WORD position) {
  // Looked up afresh on each call, because the parent's handler for an earlier notification may
  // have destroyed the bar.
  WinWindow* window = WinLiveWindow(bar);
  if (window == nullptr || window->parent == nullptr) return;
  SendMessageW(window->parent, IsVerticalBar(window) ? WM_VSCROLL : WM_HSCROLL,
               MAKEWPARAM(code, position), reinterpret_cast<LPARAM>(bar));
}

// The SB_ code each key stands for on a scroll bar.
struct ScrollKey {
  int key;
  WORD code;
};
// Both axes are listed together, so Left and Up act alike whichever way the bar runs.
constexpr ScrollKey kScrollKeys[] = {
    {VK_LEFT, SB_LINEUP},  {VK_UP, SB_LINEUP},     {VK_RIGHT, SB_LINEDOWN}, {VK_DOWN, SB_LINEDOWN},
    {VK_PRIOR, SB_PAGEUP}, {VK_NEXT, SB_PAGEDOWN}, {VK_HOME, SB_TOP},       {VK_END, SB_BOTTOM},
};

// WM_KEYDOWN's built-in handling: the parent hears the key's code, then SB_ENDSCROLL.
void ScrollBarKeyDown(WinWindow* bar, int key) {
  const auto* found = std::find_if(std::begin(kScrollKeys), std::end(kScrollKeys),
                                   [key](const ScrollKey& each) { return each.key == key; });
  if (found == std::end(kScrollKeys)) return;
  // The bar does not move itself: its position changes only when the parent answers by setting it.
  NotifyScroll(bar, found->code, 0);
  NotifyScroll(bar, SB_ENDSCROLL, 0);
}

bool IsScrollInfo(const SCROLLINFO* info) {
  return info != nullptr && info->cbSize == sizeof(SCROLLINFO);
}

// The scroll-bar control a scroll function addresses, or null.
WinWindow* ScrollBar(HWND window, int bar) {
  WinWindow* found = WinLiveWindow(window);
  return found != nullptr && bar == SB_CTL && WinIsClass(found, "scrollbar") ? found : nullptr;
}

// Asks the dialog's keyboard handling to leave the arrow keys to the bar instead of moving the
// focus.
LRESULT ScrollBarDialogCode(const WinWindow*) { return DLGC_WANTARROWS; }

// SBM_SETSCROLLINFO answers the position, SBM_GETSCROLLINFO TRUE; both 0
// for a record that is null or of another size.
bool ScrollInfoMessage(WinWindow* bar, UINT message, WPARAM, LPARAM lParam, LRESULT* answer) {
  // False leaves the message to others; a bad record still counts as handled, with 0 as the
  // answer.
  if (message != SBM_SETSCROLLINFO && message != SBM_GETSCROLLINFO) return false;
  auto* info = reinterpret_cast<SCROLLINFO*>(lParam);
  *answer = 0;
  if (!IsScrollInfo(info)) return true;
  if (message == SBM_GETSCROLLINFO) {
    GetScrollState(bar->info, info);
    *answer = TRUE;
  } else {
    SetScrollState(&bar->info, *info);
    *answer = bar->info.position;
  }
  return true;
}

}  // namespace

constexpr WinControlClass kWinScrollBarClass{
    "scrollbar", ScrollBarDialogCode, 0, 0, ScrollBarKeyDown, ScrollInfoMessage, nullptr,
};

int SetScrollInfo(HWND window, int bar, const SCROLLINFO* info, BOOL redraw) {
  // Only a live scroll-bar control addressed with SB_CTL gets the message. A 0 answer can
  // therefore mean failure or a position of 0.
  if (ScrollBar(window, bar) == nullptr) return 0;
  return static_cast<int>(SendMessageW(window, SBM_SETSCROLLINFO, static_cast<WPARAM>(redraw),
                                       reinterpret_cast<LPARAM>(info)));
}

BOOL GetScrollInfo(HWND window, int bar, SCROLLINFO* info) {
  if (ScrollBar(window, bar) == nullptr) return FALSE;
  return SendMessageW(window, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)) == TRUE ? TRUE
                                                                                            : FALSE;
}

int SetScrollPos(HWND window, int bar, int position, BOOL redraw) {
  // Read before the change, since the setter answers the new position, not the old one.
  const int previous = GetScrollPos(window, bar);
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, position, 0};
  if (ScrollBar(window, bar) == nullptr) return 0;
  SetScrollInfo(window, bar, &info, redraw);
  return previous;
}

int GetScrollPos(HWND window, int bar) {
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
  return GetScrollInfo(window, bar, &info) ? info.nPos : 0;
}

BOOL SetScrollRange(HWND window, int bar, int minimum, int maximum, BOOL redraw) {
  // Subtracted in 64 bits so that extreme limits cannot overflow: 0 to INT32_MAX passes, -1 to
  // INT32_MAX is refused.
  if (ScrollBar(window, bar) == nullptr ||
      static_cast<int64_t>(maximum) - minimum > static_cast<int64_t>(INT32_MAX))
    return FALSE;
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE, minimum, maximum, 0, 0, 0};
  SetScrollInfo(window, bar, &info, redraw);
  return TRUE;
}

BOOL GetScrollRange(HWND window, int bar, int* minimum, int* maximum) {
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE, 0, 0, 0, 0, 0};
  if (minimum == nullptr || maximum == nullptr || !GetScrollInfo(window, bar, &info)) return FALSE;
  *minimum = info.nMin;
  *maximum = info.nMax;
  return TRUE;
}

bool UiScroll(HWND bar, int code, int position) {
  WinWindow* window = WinInputControl(bar);
  if (window == nullptr || !WinIsClass(window, "scrollbar") || code < 0 || code > SB_ENDSCROLL)
    return false;
  // Moving the focus can run handlers that destroy the bar, so the pointer is fetched again; the
  // action still counts as done if the bar is gone.
  if ((window->info.style & WS_TABSTOP) != 0) {
    SetFocus(bar);
    window = WinLiveWindow(bar);
    if (window == nullptr) return true;
  }
  WORD thumb = 0;
  if (code == SB_THUMBTRACK || code == SB_THUMBPOSITION) {
    UiWindowInfo& info = window->info;
    info.trackPosition = std::clamp(position, info.low, LastScrollPosition(info));
    // The message carries only 16 bits, so 70000 arrives as 4464; a parent with a larger range
    // reads the full value through SIF_TRACKPOS. The settled position is untouched by the drag.
    thumb = static_cast<WORD>(info.trackPosition);
  }
  NotifyScroll(bar, static_cast<WORD>(code), thumb);
  return true;
}
