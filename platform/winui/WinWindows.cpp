#include "winui/WinWindows.h"

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>

struct WinWindow {
  UiWindowInfo info;
  HWND parent = nullptr;
  DLGPROC procedure = nullptr;
  WNDPROC windowProcedure = nullptr;  // the built-in one until subclassed
  bool dialog = false;
  LONG_PTR messageResult = 0;
  LONG_PTR user = 0;
  LONG_PTR userData = 0;  // GWLP_USERDATA
  std::vector<LONG_PTR> itemData;
  std::vector<HWND> children;
  HGDIOBJ image = nullptr;          // a static control's picture
  HGDIOBJ ownedImage = nullptr;     // the one loaded from its template, deleted with it
  HGDIOBJ pixels = nullptr;         // made on first use
  std::vector<HDC> deviceContexts;  // from GetDC, not released yet
  int anchor = -1;                  // where an extended list box's shift-click range starts
};

struct WinCursor {
  UiCursorInfo info;
  HINSTANCE module = nullptr;
  std::vector<uint8_t> record;  // the resource's bytes, to tell a reloaded module apart
};

namespace {

constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_VISIBLE = 0x10000000;

struct Posted {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

struct State {
  std::recursive_mutex mutex;
  std::set<HWND> windows;
  HWND focus = nullptr;
  POINT cursorPosition{0, 0};  // screen pixels
  std::deque<Posted> posted;
  UiModalDriver modalDriver;
  std::deque<int> boxAnswers;
  UiMessageBoxDriver boxDriver;
  std::vector<UiMessageBox> boxes;
  std::vector<UiHelpRequest> helpRequests;
  HCURSOR current = nullptr;  // null: the arrow, until a cursor is set
  bool cursorSet = false;
  std::map<std::u16string, LONG_PTR> classCursors;  // by lower-case class name
  std::vector<std::unique_ptr<WinCursor>> cursors;  // every one loaded, alive to the end
};

State& Ui() {
  static State state;
  return state;
}

// The window behind a handle, or null when the handle names no live window.
WinWindow* Find(HWND window) {
  State& ui = Ui();
  std::lock_guard<std::recursive_mutex> guard(ui.mutex);
  return ui.windows.count(window) != 0 ? window : nullptr;
}

LRESULT BuiltInProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

HWND NewWindow(HWND parent) {
  auto* window = new WinWindow;
  window->parent = parent;
  window->windowProcedure = BuiltInProcedure;
  State& ui = Ui();
  std::lock_guard<std::recursive_mutex> guard(ui.mutex);
  ui.windows.insert(window);
  return window;
}

std::u16string Lower(std::string_view text) {
  std::u16string out;
  for (const char c : text)
    out.push_back(static_cast<char16_t>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
  return out;
}

bool IsClass(const WinWindow* window, std::string_view name) {
  return Lower(window->info.className) == Lower(name);
}

char16_t LowerUnit(char16_t c) { return c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c; }

bool SameTextIgnoringCase(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char16_t x, char16_t y) { return LowerUnit(x) == LowerUnit(y); });
}

LRESULT CopyText(const std::u16string& text, WPARAM size, LPARAM buffer) {
  auto* out = reinterpret_cast<char16_t*>(buffer);
  if (out == nullptr || size == 0) return 0;
  const size_t units = std::min(text.size(), static_cast<size_t>(size - 1));
  std::copy_n(text.begin(), units, out);
  out[units] = u'\0';
  return static_cast<LRESULT>(units);
}

LRESULT Notify(HWND control, WORD code);
WinWindow* InputControl(HWND control);

// A combo box the person types in: CBS_SIMPLE or CBS_DROPDOWN.
bool IsEditableCombo(const WinWindow* window) {
  const DWORD kind = window->info.style & 0x3;
  return IsClass(window, "combobox") && (kind == CBS_SIMPLE || kind == CBS_DROPDOWN);
}

bool IsVerticalBar(const WinWindow* window) { return (window->info.style & SBS_VERT) != 0; }

// The highest position of a scroll bar: the thumb covers a page.
int LastScrollPosition(const UiWindowInfo& info) {
  return static_cast<int>(static_cast<int64_t>(info.high) - std::max(info.page - 1, 0));
}

// Takes what `in` names into the bar and keeps the whole consistent (see SetScrollInfo).
void SetScrollState(UiWindowInfo* info, const SCROLLINFO& in) {
  if ((in.fMask & SIF_RANGE) != 0) {
    info->low = in.nMin;
    info->high = std::max(in.nMin, in.nMax);
  }
  if ((in.fMask & SIF_PAGE) != 0)
    info->page = static_cast<int>(std::min<UINT>(in.nPage, INT32_MAX));
  if ((in.fMask & SIF_POS) != 0) info->position = info->trackPosition = in.nPos;
  const int64_t span = static_cast<int64_t>(info->high) - info->low + 1;
  info->page = static_cast<int>(std::min<int64_t>(info->page, std::min<int64_t>(span, INT32_MAX)));
  info->position = std::clamp(info->position, info->low, LastScrollPosition(*info));
  info->trackPosition = std::clamp(info->trackPosition, info->low, LastScrollPosition(*info));
}

// WM_GETDLGCODE's built-in answer: what the control wants of the keyboard.
LRESULT DialogCode(const WinWindow* control) {
  if (IsClass(control, "edit")) return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
  if (IsClass(control, "combobox") || IsClass(control, "listbox"))
    return DLGC_WANTCHARS | DLGC_WANTARROWS;
  if (IsClass(control, "scrollbar")) return DLGC_WANTARROWS;
  if (IsClass(control, "static")) return DLGC_STATIC;
  if (!IsClass(control, "button")) return 0;
  switch (control->info.style & BS_TYPEMASK) {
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

// BM_CLICK: the focus moves to the button, then it takes the click as
// UiClick describes.
void Click(HWND control) {
  WinWindow* window = InputControl(control);
  if (window == nullptr || !IsClass(window, "button") ||
      (window->info.style & BS_TYPEMASK) == BS_GROUPBOX)
    return;
  SetFocus(control);
  window = Find(control);
  if (window == nullptr) return;
  const DWORD type = window->info.style & BS_TYPEMASK;
  if (type == BS_AUTOCHECKBOX) window->info.check = window->info.check == 0 ? 1 : 0;
  // Clear, ticked, indeterminate, clear again.
  if (type == BS_AUTO3STATE) window->info.check = (window->info.check + 1) % 3;
  if (type == BS_AUTORADIOBUTTON) {
    // The group runs from the control that starts it (WS_GROUP) to the next one.
    WinWindow* parent = Find(window->parent);
    if (parent != nullptr) {
      const auto& siblings = parent->children;
      const auto at = std::find(siblings.begin(), siblings.end(), control) - siblings.begin();
      auto first = at;
      while (first > 0 && (siblings[first]->info.style & WS_GROUP) == 0) --first;
      for (auto i = first; i < static_cast<decltype(i)>(siblings.size()); ++i) {
        if (i > first && (siblings[i]->info.style & WS_GROUP) != 0) break;
        if (IsClass(siblings[i], "button") &&
            (siblings[i]->info.style & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
          siblings[i]->info.check = 0;
      }
    }
    window->info.check = 1;
  }
  Notify(control, BN_CLICKED);
}

// EM_REPLACESEL of an edit or an editable combo box.
void ReplaceSelection(WinWindow* control, LPARAM text) {
  const bool edit = IsClass(control, "edit");
  if (!edit && !IsEditableCombo(control)) return;
  UiWindowInfo& info = control->info;
  const std::u16string inserted = text != 0 ? reinterpret_cast<const char16_t*>(text) : u"";
  const size_t length = info.text.size();
  const size_t start = std::min(static_cast<size_t>(std::max(info.selectionStart, 0)), length);
  const size_t end = std::clamp(static_cast<size_t>(std::max(info.selectionEnd, 0)), start, length);
  info.text = info.text.substr(0, start) + inserted + info.text.substr(end);
  info.selectionStart = info.selectionEnd = static_cast<int>(start + inserted.size());
  if (!edit) info.selection = -1;
  Notify(control, edit ? EN_CHANGE : CBN_EDITCHANGE);
}

// A scroll bar's notification to its parent.
void NotifyScroll(HWND bar, WORD code, WORD position) {
  WinWindow* window = Find(bar);
  if (window == nullptr || window->parent == nullptr) return;
  SendMessageW(window->parent, IsVerticalBar(window) ? WM_VSCROLL : WM_HSCROLL,
               MAKEWPARAM(code, position), reinterpret_cast<LPARAM>(bar));
}

// A list box where the person selects any number of items.
bool IsMultipleSelection(const WinWindow* window) {
  return IsClass(window, "listbox") &&
         (window->info.style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
}

// Selects (or deselects) the items `first` to `last` (either order, the
// last cut to the list); false when `first` lies past the list.
bool SelectRange(UiWindowInfo* info, size_t first, size_t last, bool select) {
  if (first > last) std::swap(first, last);
  if (first >= info->selected.size()) return false;
  last = std::min(last, info->selected.size() - 1);
  for (size_t i = first; i <= last; ++i) info->selected[i] = select;
  return true;
}

// The person picks the item `index` of a multiple-selection list box (see
// UiSelectItem), by the list's own messages so that a subclass sees them;
// the focus frame moves to the item and the parent hears LBN_SELCHANGE.
void ChooseItem(WinWindow* control, int index, WPARAM keys) {
  HWND handle = control;
  const auto item = static_cast<LPARAM>(index);
  const bool toggle = (control->info.style & LBS_EXTENDEDSEL) == 0 || (keys & MK_CONTROL) != 0;
  const bool range = (control->info.style & LBS_EXTENDEDSEL) != 0 && (keys & MK_SHIFT) != 0;
  if (range) {
    const int anchor = control->anchor >= 0 ? control->anchor : index;
    if ((keys & MK_CONTROL) == 0) SendMessageW(handle, LB_SETSEL, FALSE, -1);
    if (Find(handle) == nullptr) return;
    SendMessageW(handle, LB_SELITEMRANGE, TRUE,
                 MAKELPARAM(static_cast<WORD>(anchor), static_cast<WORD>(index)));
  } else if (toggle) {
    const bool selected = SendMessageW(handle, LB_GETSEL, static_cast<WPARAM>(index), 0) > 0;
    if (Find(handle) == nullptr) return;
    SendMessageW(handle, LB_SETSEL, selected ? FALSE : TRUE, item);
  } else {
    SendMessageW(handle, LB_SETSEL, FALSE, -1);
    if (Find(handle) == nullptr) return;
    SendMessageW(handle, LB_SETSEL, TRUE, item);
  }
  control = Find(handle);
  if (control == nullptr) return;
  control->info.selection = index;
  if (!range) control->anchor = index;
  Notify(handle, LBN_SELCHANGE);
}

// WM_KEYDOWN's built-in handling (see UiKey).
void KeyDown(WinWindow* control, int key) {
  UiWindowInfo& info = control->info;
  if (IsClass(control, "edit")) {
    const int length = static_cast<int>(info.text.size());
    int caret = info.selectionEnd;
    if (key == VK_LEFT)
      caret = info.selectionStart == info.selectionEnd ? caret - 1 : info.selectionStart;
    else if (key == VK_RIGHT)
      caret = info.selectionStart == info.selectionEnd ? caret + 1 : caret;
    else if (key == VK_HOME)
      caret = 0;
    else if (key == VK_END)
      caret = length;
    else
      return;
    info.selectionStart = info.selectionEnd = std::clamp(caret, 0, length);
    return;
  }
  const bool combo = IsClass(control, "combobox");
  if (combo || IsClass(control, "listbox")) {
    const int count = static_cast<int>(info.items.size());
    if (count == 0) return;
    const bool multiple = IsMultipleSelection(control);
    if (multiple && key == VK_SPACE) {
      if (info.selection < 0) return;
      ChooseItem(control, info.selection, MK_CONTROL);
      return;
    }
    int next = info.selection;
    if (key == VK_UP)
      next = std::max(info.selection - 1, 0);
    else if (key == VK_DOWN)
      next = std::min(info.selection + 1, count - 1);
    else if (key == VK_HOME)
      next = 0;
    else if (key == VK_END)
      next = count - 1;
    else
      return;
    if (next == info.selection) return;
    if (multiple) {
      // The focus frame moves; an extended list selects the item it comes to.
      if ((info.style & LBS_EXTENDEDSEL) != 0)
        ChooseItem(control, next, 0);
      else
        info.selection = next;
      return;
    }
    info.selection = next;
    if (combo) info.text = info.items[static_cast<size_t>(next)];
    Notify(control, combo ? CBN_SELCHANGE : LBN_SELCHANGE);
    return;
  }
  if (IsClass(control, "scrollbar")) {
    WORD code = 0;
    switch (key) {
      case VK_LEFT:
      case VK_UP:
        code = SB_LINEUP;
        break;
      case VK_RIGHT:
      case VK_DOWN:
        code = SB_LINEDOWN;
        break;
      case VK_PRIOR:
        code = SB_PAGEUP;
        break;
      case VK_NEXT:
        code = SB_PAGEDOWN;
        break;
      case VK_HOME:
        code = SB_TOP;
        break;
      case VK_END:
        code = SB_BOTTOM;
        break;
      default:
        return;
    }
    NotifyScroll(control, code, 0);
    NotifyScroll(control, SB_ENDSCROLL, 0);
    return;
  }
  if (IsClass(control, "button") && key == VK_SPACE) Click(control);
}

// The list box messages that tell single and multiple selection apart;
// false for the others (answered as every list answers them).
bool MultipleSelectionMessage(WinWindow* control, UINT message, WPARAM wParam, LPARAM lParam,
                              LRESULT* answer) {
  UiWindowInfo& info = control->info;
  const bool multiple = IsMultipleSelection(control);
  const auto validIndex = [&](size_t index) { return index < info.items.size(); };
  switch (message) {
    case LB_SETSEL: {
      // lParam the item, -1 for all of them.
      const auto index = static_cast<size_t>(lParam);
      if (!multiple || (lParam != -1 && !validIndex(index))) {
        *answer = LB_ERR;
      } else {
        if (lParam == -1)
          std::fill(info.selected.begin(), info.selected.end(), wParam != 0);
        else
          info.selected[index] = wParam != 0;
        *answer = 0;
      }
      return true;
    }
    case LB_GETSEL:
      if (!validIndex(wParam))
        *answer = LB_ERR;
      else
        *answer = multiple ? (info.selected[wParam] ? 1 : 0)
                           : (info.selection == static_cast<int>(wParam) ? 1 : 0);
      return true;
    case LB_GETSELCOUNT:
      *answer = multiple ? std::count(info.selected.begin(), info.selected.end(), true) : LB_ERR;
      return true;
    case LB_GETSELITEMS: {
      // wParam the room in the buffer lParam; answers the items placed.
      auto* out = reinterpret_cast<int*>(lParam);
      if (!multiple || out == nullptr) {
        *answer = LB_ERR;
        return true;
      }
      LRESULT placed = 0;
      for (size_t i = 0; i < info.selected.size() && static_cast<WPARAM>(placed) < wParam; ++i)
        if (info.selected[i]) out[placed++] = static_cast<int>(i);
      *answer = placed;
      return true;
    }
    case LB_SELITEMRANGE:
      // wParam select or deselect, lParam MAKELPARAM(first, last).
      if (!multiple) {
        *answer = LB_ERR;
      } else {
        SelectRange(&info, LOWORD(static_cast<uintptr_t>(lParam)),
                    HIWORD(static_cast<uintptr_t>(lParam)), wParam != 0);
        *answer = 0;
      }
      return true;
    case LB_SETCURSEL:
      // Only a single-selection list has one selected item to set.
      if (!multiple) return false;
      *answer = LB_ERR;
      return true;
    case LB_GETCURSEL:
      // A multiple-selection list answers the item with the focus frame.
      if (!multiple) return false;
      *answer = info.selection;
      return true;
    default:
      return false;
  }
}

// What a control does with a message by itself.
LRESULT ControlMessage(WinWindow* control, UINT message, WPARAM wParam, LPARAM lParam) {
  UiWindowInfo& info = control->info;
  const bool combo = IsClass(control, "combobox");
  const bool list = IsClass(control, "listbox");
  const auto itemCount = static_cast<LRESULT>(info.items.size());
  const auto validIndex = [&](WPARAM index) { return index < info.items.size(); };
  switch (message) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      const bool gained = message == WM_SETFOCUS;
      if (IsClass(control, "edit")) Notify(control, gained ? EN_SETFOCUS : EN_KILLFOCUS);
      if (combo) Notify(control, gained ? CBN_SETFOCUS : CBN_KILLFOCUS);
      return 0;
    }
    case WM_GETDLGCODE:
      return DialogCode(control);
    case WM_KEYDOWN:
      KeyDown(control, static_cast<int>(wParam));
      return 0;
    case BM_CLICK:
      Click(control);
      return 0;
    case EM_REPLACESEL:
      ReplaceSelection(control, lParam);
      return 0;
    case SBM_SETSCROLLINFO: {
      const auto* in = reinterpret_cast<const SCROLLINFO*>(lParam);
      if (!IsClass(control, "scrollbar") || in == nullptr || in->cbSize != sizeof(SCROLLINFO))
        return 0;
      SetScrollState(&info, *in);
      return info.position;
    }
    case SBM_GETSCROLLINFO: {
      auto* out = reinterpret_cast<SCROLLINFO*>(lParam);
      if (!IsClass(control, "scrollbar") || out == nullptr || out->cbSize != sizeof(SCROLLINFO))
        return FALSE;
      if ((out->fMask & SIF_RANGE) != 0) {
        out->nMin = info.low;
        out->nMax = info.high;
      }
      if ((out->fMask & SIF_PAGE) != 0) out->nPage = static_cast<UINT>(info.page);
      if ((out->fMask & SIF_POS) != 0) out->nPos = info.position;
      if ((out->fMask & SIF_TRACKPOS) != 0) out->nTrackPos = info.trackPosition;
      return TRUE;
    }
    case WM_SETTEXT:
      info.text = lParam != 0 ? reinterpret_cast<const char16_t*>(lParam) : u"";
      return TRUE;
    case WM_GETTEXT:
      return CopyText(info.text, wParam, lParam);
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(info.text.size());
    case EM_SETSEL:
    case CB_SETEDITSEL: {
      // EM_SETSEL: start in wParam, end in lParam; CB_SETEDITSEL: both in
      // lParam's words. A start of -1 removes the selection; an end of -1
      // runs to the end of the text.
      int start = static_cast<int>(static_cast<intptr_t>(wParam));
      int end = static_cast<int>(lParam);
      if (message == CB_SETEDITSEL) {
        start = static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(lParam)));
        end = static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(lParam)));
      }
      const int length = static_cast<int>(info.text.size());
      if (start < 0) start = end = 0;
      if (end < 0 || end > length) end = length;
      start = std::min(start, length);
      info.selectionStart = std::min(start, end);
      info.selectionEnd = std::max(start, end);
      return TRUE;
    }
    case EM_GETSEL:
    case CB_GETEDITSEL:
      if (wParam != 0) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(info.selectionStart);
      if (lParam != 0) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(info.selectionEnd);
      return MAKELPARAM(static_cast<WORD>(info.selectionStart),
                        static_cast<WORD>(info.selectionEnd));
    case UDM_SETRANGE:
      info.high = static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(lParam)));
      info.low = static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(lParam)));
      info.position =
          std::clamp(info.position, std::min(info.low, info.high), std::max(info.low, info.high));
      return 0;
    case UDM_GETRANGE:
      return MAKELPARAM(static_cast<WORD>(info.high), static_cast<WORD>(info.low));
    case UDM_SETPOS: {
      const int previous = info.position;
      info.position =
          std::clamp(static_cast<int>(static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(lParam)))),
                     std::min(info.low, info.high), std::max(info.low, info.high));
      return static_cast<WORD>(previous);
    }
    case UDM_GETPOS:
      return static_cast<WORD>(info.position);
    case BM_GETCHECK:
      return info.check;
    case BM_SETCHECK:
      info.check = static_cast<int>(wParam);
      return 0;
    case BM_SETSTYLE:
      if (IsClass(control, "button"))
        info.style = (info.style & ~BS_TYPEMASK) | (static_cast<DWORD>(wParam) & BS_TYPEMASK);
      return 0;
    case UDM_SETRANGE32:
      info.low = static_cast<int>(static_cast<intptr_t>(wParam));
      info.high = static_cast<int>(lParam);
      info.position =
          std::clamp(info.position, std::min(info.low, info.high), std::max(info.low, info.high));
      return 0;
    case UDM_GETRANGE32:
      if (wParam != 0) *reinterpret_cast<int*>(wParam) = info.low;
      if (lParam != 0) *reinterpret_cast<int*>(lParam) = info.high;
      return 0;
    case UDM_SETPOS32: {
      const int previous = info.position;
      info.position = std::clamp(static_cast<int>(lParam), std::min(info.low, info.high),
                                 std::max(info.low, info.high));
      return previous;
    }
    case UDM_GETPOS32:
      return info.position;
    case STM_SETIMAGE: {
      if (!IsClass(control, "static") || wParam != IMAGE_BITMAP) return 0;
      HGDIOBJ previous = control->image;
      control->image = reinterpret_cast<HGDIOBJ>(lParam);
      return reinterpret_cast<LRESULT>(previous);
    }
    case STM_GETIMAGE:
      return IsClass(control, "static") && wParam == IMAGE_BITMAP
                 ? reinterpret_cast<LRESULT>(control->image)
                 : 0;
    default:
      break;
  }
  if (!combo && !list) return 0;
  if (list) {
    LRESULT answer = 0;
    if (MultipleSelectionMessage(control, message, wParam, lParam, &answer)) return answer;
  }
  const UINT add = combo ? CB_ADDSTRING : LB_ADDSTRING;
  const UINT reset = combo ? CB_RESETCONTENT : LB_RESETCONTENT;
  const UINT count = combo ? CB_GETCOUNT : LB_GETCOUNT;
  const UINT getSelection = combo ? CB_GETCURSEL : LB_GETCURSEL;
  const UINT setSelection = combo ? CB_SETCURSEL : LB_SETCURSEL;
  const UINT getText = combo ? CB_GETLBTEXT : LB_GETTEXT;
  const UINT getTextLength = combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN;
  const UINT remove = combo ? CB_DELETESTRING : LB_DELETESTRING;
  const UINT findExact = combo ? CB_FINDSTRINGEXACT : LB_FINDSTRINGEXACT;
  const UINT getData = combo ? CB_GETITEMDATA : LB_GETITEMDATA;
  const UINT setData = combo ? CB_SETITEMDATA : LB_SETITEMDATA;
  if (message == add) {
    info.items.push_back(lParam != 0 ? reinterpret_cast<const char16_t*>(lParam) : u"");
    control->itemData.push_back(0);
    if (list) info.selected.push_back(false);
    return itemCount;
  }
  if (message == reset) {
    info.items.clear();
    control->itemData.clear();
    info.selected.clear();
    info.selection = -1;
    control->anchor = -1;
    return 0;
  }
  if (message == count) return itemCount;
  if (message == getSelection) return info.selection;
  if (message == setSelection) {
    info.selection = validIndex(wParam) ? static_cast<int>(wParam) : -1;
    // A combo box's edit (or its closed list) shows the selected item.
    if (combo) info.text = validIndex(wParam) ? info.items[wParam] : u"";
    return validIndex(wParam) ? static_cast<LRESULT>(wParam) : CB_ERR;
  }
  if (message == getText) {
    if (!validIndex(wParam)) return CB_ERR;
    const std::u16string& text = info.items[wParam];
    auto* out = reinterpret_cast<char16_t*>(lParam);
    if (out != nullptr) std::copy(text.c_str(), text.c_str() + text.size() + 1, out);
    return static_cast<LRESULT>(text.size());
  }
  if (message == getTextLength)
    return validIndex(wParam) ? static_cast<LRESULT>(info.items[wParam].size()) : CB_ERR;
  if (message == remove) {
    if (!validIndex(wParam)) return CB_ERR;
    info.items.erase(info.items.begin() + static_cast<ptrdiff_t>(wParam));
    control->itemData.erase(control->itemData.begin() + static_cast<ptrdiff_t>(wParam));
    if (list) info.selected.erase(info.selected.begin() + static_cast<ptrdiff_t>(wParam));
    if (control->anchor >= static_cast<int>(wParam)) control->anchor = -1;
    if (info.selection == static_cast<int>(wParam)) info.selection = -1;
    if (info.selection > static_cast<int>(wParam)) --info.selection;
    return itemCount - 1;
  }
  if (message == findExact) {
    // The search starts after the item `wParam` (-1: at the first) and wraps
    // around; letter case is ignored.
    const auto* wanted = reinterpret_cast<const char16_t*>(lParam);
    if (wanted == nullptr || itemCount == 0) return CB_ERR;
    const size_t start = validIndex(wParam) ? wParam + 1 : 0;
    for (size_t step = 0; step < info.items.size(); ++step) {
      const size_t at = (start + step) % info.items.size();
      if (SameTextIgnoringCase(info.items[at], wanted)) return static_cast<LRESULT>(at);
    }
    return CB_ERR;
  }
  if (message == getData) return validIndex(wParam) ? control->itemData[wParam] : CB_ERR;
  if (message == setData) {
    if (!validIndex(wParam)) return CB_ERR;
    control->itemData[wParam] = lParam;
    return TRUE;
  }
  return 0;
}

LRESULT DialogMessage(WinWindow* dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case DM_SETDEFID:
      dialog->info.defaultId = static_cast<uint16_t>(wParam);
      break;
    case WM_SETTEXT:
      dialog->info.text = lParam != 0 ? reinterpret_cast<const char16_t*>(lParam) : u"";
      break;
    default:
      break;
  }
  if (dialog->procedure == nullptr) {
    if (message == DM_GETDEFID) return MAKEWPARAM(dialog->info.defaultId, 0x534B);
    if (message == WM_GETTEXT) return CopyText(dialog->info.text, wParam, lParam);
    return 0;
  }
  dialog->messageResult = 0;
  const INT_PTR handled = dialog->procedure(dialog, message, wParam, lParam);
  if (message == WM_INITDIALOG) return handled;
  if (handled == 0) {
    if (message == DM_GETDEFID) return MAKEWPARAM(dialog->info.defaultId, 0x534B);
    if (message == WM_GETTEXT) return CopyText(dialog->info.text, wParam, lParam);
    return 0;
  }
  // A dialog procedure answers in its message-result slot.
  return Find(dialog) != nullptr ? dialog->messageResult : 0;
}

LRESULT Notify(HWND control, WORD code) {
  WinWindow* window = Find(control);
  if (window == nullptr || window->parent == nullptr) return 0;
  return SendMessageW(window->parent, WM_COMMAND, MAKEWPARAM(window->info.id, code),
                      reinterpret_cast<LPARAM>(control));
}

// A control that takes input now: alive, enabled, visible, with an enabled parent.
WinWindow* InputControl(HWND control) {
  WinWindow* window = Find(control);
  if (window == nullptr || !window->info.enabled || !window->info.visible) return nullptr;
  return window;
}

// The records a recording device context made while painting.
class PaintSink : public WinGdiSink {
 public:
  explicit PaintSink(std::vector<std::string>* log) : log_(log) {}
  int DeviceCaps(int index) override { return index == 88 || index == 90 ? 96 : 0; }
  BOOL MeasureText(const LOGFONTW& font, const WCHAR* text, int count, SIZE* size) override {
    return WinMeasureScreenText(font, 0, text, count, size);
  }
  int Escape(const WinGdiState&, int escape, const BYTE*, int, BYTE*, int) override {
    if (log_ != nullptr) log_->push_back("Escape " + std::to_string(escape));
    return 0;
  }
  BOOL TextOut(const WinGdiState&, int x, int y, UINT, const RECT*, const WCHAR* text, UINT count,
               const INT*) override {
    std::string line = "TextOut " + std::to_string(x) + " " + std::to_string(y) + " ";
    for (UINT i = 0; i < count; ++i)
      line.push_back(text[i] < 0x80 ? static_cast<char>(text[i]) : '?');
    if (log_ != nullptr) log_->push_back(line);
    return TRUE;
  }

 private:
  std::vector<std::string>* log_;
};

// A window's size in pixels: 2 to a dialog unit.
constexpr LONG kPixelsPerUnit = 2;

SIZE PixelSize(const WinWindow* window) {
  const RECT& rect = window->info.rect;
  return SIZE{std::max<LONG>(0, rect.right - rect.left) * kPixelsPerUnit,
              std::max<LONG>(0, rect.bottom - rect.top) * kPixelsPerUnit};
}

// The window's pixels, made (button face) on first use; null for a window
// without area.
HGDIOBJ Pixels(WinWindow* window) {
  if (window->pixels != nullptr) return window->pixels;
  const SIZE size = PixelSize(window);
  window->pixels = CreateBitmap(size.cx, size.cy, 1, 32, nullptr);
  if (window->pixels == nullptr) return nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ previous = SelectObject(dc, window->pixels);
  const RECT all{0, 0, size.cx, size.cy};
  FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
  SelectObject(dc, previous);
  DeleteDC(dc);
  return window->pixels;
}

// A device context on the window's pixels (none for a window without area)
// sending text and escapes to `sink`.
HDC PixelDeviceContext(WinWindow* window, WinGdiSink* sink) {
  HGDIOBJ pixels = Pixels(window);
  return pixels != nullptr ? WinCreateSurfaceDeviceContext(pixels, sink)
                           : WinCreateDeviceContext(sink);
}

// The bitmap a picture control's template text names: "#" and the decimal
// ID of a bitmap resource of `instance`; null for any other text.
HGDIOBJ LoadPictureNamed(HINSTANCE instance, const std::u16string& text) {
  if (text.size() < 2 || text.size() > 6 || text[0] != u'#') return nullptr;
  uint32_t id = 0;
  for (size_t i = 1; i < text.size(); ++i) {
    if (text[i] < u'0' || text[i] > u'9') return nullptr;
    id = id * 10 + static_cast<uint32_t>(text[i] - u'0');
  }
  if (id == 0 || id > 0xFFFF) return nullptr;
  return LoadBitmapW(instance, MAKEINTRESOURCEW(static_cast<uint16_t>(id)));
}

void DestroyTree(HWND window) {
  WinWindow* found = Find(window);
  if (found == nullptr) return;
  for (HWND child : std::vector<HWND>(found->children)) DestroyTree(child);
  SendMessageW(window, WM_DESTROY, 0, 0);
  found = Find(window);
  if (found == nullptr) return;
  State& ui = Ui();
  {
    std::lock_guard<std::recursive_mutex> guard(ui.mutex);
    ui.windows.erase(window);
    if (ui.focus == window) ui.focus = nullptr;
    std::erase_if(ui.posted, [&](const Posted& posted) { return posted.window == window; });
  }
  if (WinWindow* parent = Find(found->parent)) std::erase(parent->children, window);
  if (found->ownedImage != nullptr) DeleteObject(found->ownedImage);
  for (HDC dc : found->deviceContexts) DeleteDC(dc);
  if (found->pixels != nullptr) DeleteObject(found->pixels);
  delete found;
}

}  // namespace

namespace {

LRESULT BuiltInProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WinWindow* found = Find(window);
  if (found == nullptr) return 0;
  return found->dialog ? DialogMessage(found, message, wParam, lParam)
                       : ControlMessage(found, message, wParam, lParam);
}

}  // namespace

LRESULT UiDispatchMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WinWindow* found = Find(window);
  if (found == nullptr) return 0;
  return found->windowProcedure(window, message, wParam, lParam);
}

LRESULT CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wParam,
                        LPARAM lParam) {
  return procedure != nullptr ? procedure(window, message, wParam, lParam) : 0;
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (Find(window) == nullptr) return FALSE;
  State& ui = Ui();
  std::lock_guard<std::recursive_mutex> guard(ui.mutex);
  ui.posted.push_back({window, message, wParam, lParam});
  return TRUE;
}

size_t UiPumpMessages() {
  size_t delivered = 0;
  State& ui = Ui();
  while (true) {
    Posted next{};
    {
      std::lock_guard<std::recursive_mutex> guard(ui.mutex);
      if (ui.posted.empty()) return delivered;
      next = ui.posted.front();
      ui.posted.pop_front();
    }
    SendMessageW(next.window, next.message, next.wParam, next.lParam);
    ++delivered;
  }
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  return SendMessageW(GetDlgItem(dialog, id), message, wParam, lParam);
}

BOOL IsWindow(HWND window) { return Find(window) != nullptr; }

namespace {

// Destroys a dialog or control with its children; reached through
// DestroyWindow, which hands the model the windows that are its own.
BOOL DestroyModelWindow(HWND window) {
  if (Find(window) == nullptr) return FALSE;
  DestroyTree(window);
  return TRUE;
}

bool OwnsWindow(HWND window) { return Find(window) != nullptr; }

// SendMessageW and DestroyWindow live in the library below, beside the
// windows of other processes; they reach this model's windows through these
// hooks, installed when this library loads.
const WinWindowModelHooks kModelHooks{OwnsWindow, UiDispatchMessage, DestroyModelWindow};

struct InstallModelHooks {
  InstallModelHooks() { WinSetWindowModelHooks(&kModelHooks); }
  ~InstallModelHooks() { WinSetWindowModelHooks(nullptr); }
} gInstallModelHooks;

}  // namespace

HWND GetParent(HWND window) {
  WinWindow* found = Find(window);
  return found != nullptr ? found->parent : nullptr;
}

HWND GetDlgItem(HWND dialog, int id) {
  WinWindow* found = Find(dialog);
  if (found == nullptr) return nullptr;
  for (HWND child : found->children)
    if (child->info.id == id) return child;
  return nullptr;
}

int GetDlgCtrlID(HWND window) {
  WinWindow* found = Find(window);
  return found != nullptr ? found->info.id : 0;
}

LONG_PTR GetWindowLongPtrW(HWND window, int index) {
  WinWindow* found = Find(window);
  if (found == nullptr) return 0;
  switch (index) {
    case DWLP_MSGRESULT:
      return found->messageResult;
    case DWLP_DLGPROC:
      return reinterpret_cast<LONG_PTR>(found->procedure);
    case DWLP_USER:
      return found->user;
    case GWLP_WNDPROC:
      return reinterpret_cast<LONG_PTR>(found->windowProcedure);
    case GWLP_USERDATA:
      return found->userData;
    case GWL_STYLE:
      return static_cast<LONG_PTR>(found->info.style);
    default:
      return 0;
  }
}

LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value) {
  WinWindow* found = Find(window);
  if (found == nullptr) return 0;
  LONG_PTR previous = 0;
  switch (index) {
    case DWLP_MSGRESULT:
      previous = found->messageResult;
      found->messageResult = value;
      break;
    case DWLP_DLGPROC:
      previous = reinterpret_cast<LONG_PTR>(found->procedure);
      found->procedure = reinterpret_cast<DLGPROC>(value);
      break;
    case DWLP_USER:
      previous = found->user;
      found->user = value;
      break;
    case GWLP_WNDPROC:
      if (value == 0) break;
      previous = reinterpret_cast<LONG_PTR>(found->windowProcedure);
      found->windowProcedure = reinterpret_cast<WNDPROC>(value);
      break;
    case GWLP_USERDATA:
      previous = found->userData;
      found->userData = value;
      break;
    case GWL_STYLE:
      previous = static_cast<LONG_PTR>(found->info.style);
      found->info.style = static_cast<DWORD>(value);
      break;
    default:
      break;
  }
  return previous;
}

BOOL EnableWindow(HWND window, BOOL enable) {
  WinWindow* found = Find(window);
  if (found == nullptr) return FALSE;
  const bool wasDisabled = !found->info.enabled;
  found->info.enabled = enable != FALSE;
  return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND window) {
  WinWindow* found = Find(window);
  return found != nullptr && found->info.enabled ? TRUE : FALSE;
}

BOOL ShowWindow(HWND window, int command) {
  WinWindow* found = Find(window);
  if (found == nullptr) return FALSE;
  const bool wasVisible = found->info.visible;
  found->info.visible = command != SW_HIDE;
  return wasVisible ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND window) {
  WinWindow* found = Find(window);
  return found != nullptr && found->info.visible ? TRUE : FALSE;
}

namespace {

// A control of a dialog: the windows that hear the focus messages.
bool IsControl(HWND window) {
  WinWindow* found = Find(window);
  return found != nullptr && !found->dialog;
}

}  // namespace

HWND SetFocus(HWND window) {
  State& ui = Ui();
  HWND previous = nullptr;
  {
    std::lock_guard<std::recursive_mutex> guard(ui.mutex);
    previous = ui.focus;
    if (window != nullptr && Find(window) == nullptr) return previous;
    if (previous == window) return previous;
    ui.focus = window;
  }
  // The controls hear of it outside the lock, as any message is delivered.
  if (IsControl(previous))
    SendMessageW(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
  if (IsControl(window) && GetFocus() == window)
    SendMessageW(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
  return previous;
}

HWND GetFocus() {
  State& ui = Ui();
  std::lock_guard<std::recursive_mutex> guard(ui.mutex);
  return ui.focus;
}

BOOL SetWindowTextW(HWND window, LPCWSTR text) {
  if (Find(window) == nullptr) return FALSE;
  SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
  return TRUE;
}

int GetWindowTextW(HWND window, LPWSTR buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  buffer[0] = u'\0';
  WinWindow* found = Find(window);
  if (found == nullptr) return 0;
  return static_cast<int>(
      CopyText(found->info.text, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
  return SetWindowTextW(GetDlgItem(dialog, id), text);
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int size) {
  return static_cast<UINT>(GetWindowTextW(GetDlgItem(dialog, id), buffer, size));
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND control = GetDlgItem(dialog, id);
  if (control == nullptr) return FALSE;
  SendMessageW(control, BM_SETCHECK, check, 0);
  return TRUE;
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
  if (Find(dialog) == nullptr) return FALSE;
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

HGDIOBJ LoadBitmapW(HINSTANCE instance, LPCWSTR name) {
  const auto id = reinterpret_cast<uintptr_t>(name);
  std::vector<uint8_t> bytes;
  if (id == 0 || id > 0xFFFF ||
      !WinFindResource(instance, kWinResourceBitmap, static_cast<uint16_t>(id), &bytes))
    return nullptr;
  return WinCreateBitmapFromDib(bytes.data(), bytes.size());
}

HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags) {
  if (type != IMAGE_BITMAP || (flags & (LR_SHARED | LR_LOADFROMFILE)) != 0) return nullptr;
  HGDIOBJ bitmap = LoadBitmapW(instance, name);
  BITMAP size{};
  if (bitmap == nullptr || GetObjectW(bitmap, sizeof size, &size) == 0) return nullptr;
  if ((cx != 0 && cx != size.bmWidth) || (cy != 0 && cy != size.bmHeight)) {
    DeleteObject(bitmap);
    return nullptr;
  }
  return reinterpret_cast<HANDLE>(bitmap);
}

namespace {

// The dialog of `dialogTemplate` (its pictures from `instance`, which may be
// null), as CreateDialogParamW makes it.
HWND CreateDialogFromTemplate(HINSTANCE instance, uint16_t id,
                              const WinDialogTemplate& dialogTemplate, HWND parent,
                              DLGPROC procedure, LPARAM param) {
  HWND dialog = NewWindow(parent);
  dialog->dialog = true;
  dialog->procedure = procedure;
  dialog->info.className = "dialog";
  dialog->info.id = id;
  dialog->info.text = dialogTemplate.caption;
  dialog->info.rect = {dialogTemplate.x, dialogTemplate.y, dialogTemplate.x + dialogTemplate.cx,
                       dialogTemplate.y + dialogTemplate.cy};
  if (WinWindow* owner = Find(parent)) owner->children.push_back(dialog);
  HWND firstControl = nullptr;
  for (const WinDialogItem& item : dialogTemplate.items) {
    HWND control = NewWindow(dialog);
    control->info.className = item.className;
    control->info.id = item.id;
    control->info.style = item.style;
    control->info.text = item.text;
    control->info.rect = {item.x, item.y, item.x + item.cx, item.y + item.cy};
    control->info.enabled = (item.style & WS_DISABLED) == 0;
    control->info.visible = (item.style & WS_VISIBLE) != 0;
    if (IsClass(control, "static") && (item.style & SS_TYPEMASK) == SS_BITMAP)
      control->image = control->ownedImage = LoadPictureNamed(instance, item.text);
    dialog->children.push_back(control);
    if (firstControl == nullptr) firstControl = control;
  }
  if (SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstControl), param) != 0 &&
      firstControl != nullptr && Find(firstControl) != nullptr)
    SetFocus(firstControl);
  return Find(dialog) != nullptr ? dialog : nullptr;
}

// Hands the dialog to the modal driver until it ends, then destroys it.
INT_PTR RunModal(HWND dialog) {
  if (dialog == nullptr) return -1;
  UiModalDriver driver = Ui().modalDriver;
  if (!dialog->info.ended && driver) driver(dialog);
  if (Find(dialog) == nullptr) return -1;
  const INT_PTR result = dialog->info.ended ? dialog->info.endResult : -1;
  DestroyWindow(dialog);
  return result;
}

}  // namespace

HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC procedure,
                        LPARAM param) {
  const auto id = reinterpret_cast<uintptr_t>(name);
  std::vector<uint8_t> bytes;
  WinDialogTemplate dialogTemplate;
  if (id == 0 || id > 0xFFFF ||
      !WinFindResource(instance, kWinResourceDialog, static_cast<uint16_t>(id), &bytes) ||
      !WinDecodeDialog(bytes, &dialogTemplate))
    return nullptr;
  return CreateDialogFromTemplate(instance, static_cast<uint16_t>(id), dialogTemplate, parent,
                                  procedure, param);
}

INT_PTR UiDialogBoxFromTemplate(const WinDialogTemplate& dialogTemplate, HWND parent,
                                DLGPROC procedure, LPARAM param) {
  return RunModal(CreateDialogFromTemplate(nullptr, 0, dialogTemplate, parent, procedure, param));
}

HWND UiCreateFrame(HWND parent, const std::u16string& title) {
  HWND frame = NewWindow(parent);
  frame->dialog = true;
  frame->info.className = "dialog";
  frame->info.text = title;
  if (WinWindow* owner = Find(parent)) owner->children.push_back(frame);
  return frame;
}

INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC procedure,
                        LPARAM param) {
  return RunModal(CreateDialogParamW(instance, name, parent, procedure, param));
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
  WinWindow* found = Find(dialog);
  if (found == nullptr || !found->dialog) return FALSE;
  found->info.ended = true;
  found->info.endResult = result;
  found->info.visible = false;
  return TRUE;
}

int MessageBoxW(HWND, LPCWSTR text, LPCWSTR caption, UINT type) {
  State& ui = Ui();
  const UiMessageBox box{text != nullptr ? text : u"", caption != nullptr ? caption : u"", type};
  UiMessageBoxDriver driver;
  {
    std::lock_guard<std::recursive_mutex> guard(ui.mutex);
    ui.boxes.push_back(box);
    if (!ui.boxAnswers.empty()) {
      const int answer = ui.boxAnswers.front();
      ui.boxAnswers.pop_front();
      return answer;
    }
    driver = ui.boxDriver;
  }
  // The person answers outside the lock: meanwhile the program goes on
  // working the windows.
  if (driver) return driver(box);
  return (type & 0xF) == MB_YESNO ? IDYES : IDOK;
}

void UiSetMessageBoxDriver(UiMessageBoxDriver driver) {
  State& ui = Ui();
  std::lock_guard<std::recursive_mutex> guard(ui.mutex);
  ui.boxDriver = std::move(driver);
}

BOOL WinHelpA(HWND, const char* file, UINT command, ULONG_PTR data) {
  State& ui = Ui();
  std::lock_guard<std::recursive_mutex> guard(ui.mutex);
  ui.helpRequests.push_back({file != nullptr ? file : "", command, data});
  return TRUE;
}

bool UiGetWindowInfo(HWND window, UiWindowInfo* info) {
  WinWindow* found = Find(window);
  if (found == nullptr) return false;
  *info = found->info;
  return true;
}

std::vector<HWND> UiChildren(HWND dialog) {
  WinWindow* found = Find(dialog);
  return found != nullptr ? found->children : std::vector<HWND>();
}

bool UiClick(HWND control) {
  WinWindow* window = InputControl(control);
  if (window == nullptr || !IsClass(window, "button") ||
      (window->info.style & BS_TYPEMASK) == BS_GROUPBOX)
    return false;
  SendMessageW(control, BM_CLICK, 0, 0);
  return true;
}

bool UiType(HWND control, const std::u16string& text) {
  WinWindow* window = InputControl(control);
  if (window == nullptr) return false;
  const bool edit = IsClass(window, "edit");
  if (!edit && !IsEditableCombo(window)) return false;
  SetFocus(control);
  if (Find(control) == nullptr) return true;
  if (edit)
    SendMessageW(control, EM_SETSEL, 0, -1);
  else
    SendMessageW(control, CB_SETEDITSEL, 0, MAKELPARAM(0, static_cast<WORD>(-1)));
  if (Find(control) == nullptr) return true;
  SendMessageW(control, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
  return true;
}

bool UiSelect(HWND control, int index) {
  WinWindow* window = InputControl(control);
  if (window == nullptr || !(IsClass(window, "combobox") || IsClass(window, "listbox")) ||
      index < 0 || static_cast<size_t>(index) >= window->info.items.size())
    return false;
  const bool combo = IsClass(window, "combobox");
  SetFocus(control);
  window = Find(control);
  if (window == nullptr) return true;
  if (IsMultipleSelection(window)) {
    ChooseItem(window, index, 0);
    return true;
  }
  SendMessageW(control, combo ? CB_SETCURSEL : LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  if (Find(control) == nullptr) return true;
  Notify(control, combo ? CBN_SELCHANGE : LBN_SELCHANGE);
  return true;
}

bool UiSelectItem(HWND control, int index, WPARAM keys) {
  WinWindow* window = InputControl(control);
  if (window == nullptr || !IsMultipleSelection(window) || index < 0 ||
      static_cast<size_t>(index) >= window->info.items.size())
    return false;
  SetFocus(control);
  window = Find(control);
  if (window != nullptr) ChooseItem(window, index, keys);
  return true;
}

bool UiSpin(HWND control, int delta) {
  WinWindow* window = InputControl(control);
  if (window == nullptr || !IsClass(window, "msctls_updown32")) return false;
  NMUPDOWN change{{control, window->info.id, UDN_DELTAPOS}, window->info.position, delta};
  if (SendMessageW(window->parent, WM_NOTIFY, window->info.id, reinterpret_cast<LPARAM>(&change)) !=
      0)
    return true;
  if (Find(control) == nullptr) return true;
  SendMessageW(control, UDM_SETPOS32, 0, window->info.position + change.iDelta);
  if (Find(control) == nullptr) return true;
  SendMessageW(window->parent, WM_VSCROLL,
               MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(window->info.position)),
               reinterpret_cast<LPARAM>(control));
  return true;
}

namespace {

// The scroll-bar control a scroll function addresses, or null.
WinWindow* ScrollBar(HWND window, int bar) {
  WinWindow* found = Find(window);
  return found != nullptr && bar == SB_CTL && IsClass(found, "scrollbar") ? found : nullptr;
}

// The keys the dialog moves the focus or ends it with, unless the control claims them.
bool IsNavigationKey(int key) {
  return key == VK_TAB || key == VK_RETURN || key == VK_ESCAPE || key == VK_LEFT || key == VK_UP ||
         key == VK_RIGHT || key == VK_DOWN;
}

bool TakesInput(const WinWindow* window) {
  return !window->dialog && window->info.enabled && window->info.visible;
}

// The next control after `control` among its siblings (or before it, for
// `forward` false), wrapping around, that takes input and passes `fits`;
// null when none does.
template <typename Fits>
HWND NextSibling(HWND control, bool forward, Fits fits) {
  WinWindow* parent = Find(control->parent);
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

// What the dialog does with a navigation key the focused control left to it.
void NavigateDialog(HWND control, int key) {
  HWND dialog = control->parent;
  if (Find(dialog) == nullptr) return;
  if (key == VK_TAB) {
    HWND next = NextSibling(control, true, [](ptrdiff_t i, const std::vector<HWND>& siblings) {
      return (siblings[static_cast<size_t>(i)]->info.style & WS_TABSTOP) != 0;
    });
    if (next == nullptr) return;
    SetFocus(next);
    if (Find(next) != nullptr && (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) != 0)
      SendMessageW(next, EM_SETSEL, 0, -1);
    return;
  }
  if (key == VK_RETURN || key == VK_ESCAPE) {
    int id = IDCANCEL;
    if (key == VK_RETURN) {
      const auto type = control->info.style & BS_TYPEMASK;
      const LRESULT defaultId = SendMessageW(dialog, DM_GETDEFID, 0, 0);
      // DC_HASDEFID in the high word; no default button set: IDOK.
      const auto answer = static_cast<uintptr_t>(defaultId);
      id = HIWORD(answer) == 0x534B && LOWORD(answer) != 0 ? LOWORD(answer) : IDOK;
      if (Find(control) != nullptr && IsClass(control, "button") &&
          (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON))
        id = control->info.id;
    }
    HWND button = GetDlgItem(dialog, id);
    if (button != nullptr && !IsWindowEnabled(button)) return;
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
    return;
  }
  // An arrow: the group runs from the control with WS_GROUP to the next one.
  WinWindow* parent = Find(dialog);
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
  if (IsClass(next, "button") && (next->info.style & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
    SendMessageW(next, BM_CLICK, 0, 0);
  else
    SetFocus(next);
}

}  // namespace

int SetScrollInfo(HWND window, int bar, const SCROLLINFO* info, BOOL redraw) {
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
  WinWindow* window = InputControl(bar);
  if (window == nullptr || !IsClass(window, "scrollbar") || code < 0 || code > SB_ENDSCROLL)
    return false;
  if ((window->info.style & WS_TABSTOP) != 0) {
    SetFocus(bar);
    window = Find(bar);
    if (window == nullptr) return true;
  }
  WORD thumb = 0;
  if (code == SB_THUMBTRACK || code == SB_THUMBPOSITION) {
    UiWindowInfo& info = window->info;
    info.trackPosition = std::clamp(position, info.low, LastScrollPosition(info));
    thumb = static_cast<WORD>(info.trackPosition);
  }
  NotifyScroll(bar, static_cast<WORD>(code), thumb);
  return true;
}

bool UiKey(HWND dialogOrControl, int virtualKey) {
  WinWindow* target = Find(dialogOrControl);
  if (target == nullptr) return false;
  HWND control = dialogOrControl;
  if (target->dialog) {
    // The dialog's focused control, if the focus lies in it.
    control = GetFocus();
    HWND up = control;
    while (up != nullptr && up != dialogOrControl) up = GetParent(up);
    if (up == nullptr) return false;
  } else if (TakesInput(target) && GetFocus() != control) {
    SetFocus(control);
  }
  WinWindow* window = InputControl(control);
  if (window == nullptr || window->dialog || GetFocus() != control) return false;
  MSG keyDown{control, WM_KEYDOWN, static_cast<WPARAM>(virtualKey), 1, 0};
  const LRESULT code = SendMessageW(control, WM_GETDLGCODE, static_cast<WPARAM>(virtualKey),
                                    reinterpret_cast<LPARAM>(&keyDown));
  if (Find(control) == nullptr) return true;
  const bool arrow = virtualKey == VK_LEFT || virtualKey == VK_UP || virtualKey == VK_RIGHT ||
                     virtualKey == VK_DOWN;
  const bool claimed = !IsNavigationKey(virtualKey) || (code & DLGC_WANTALLKEYS) != 0 ||
                       (arrow && (code & DLGC_WANTARROWS) != 0) ||
                       (virtualKey == VK_TAB && (code & DLGC_WANTTAB) != 0);
  if (claimed)
    SendMessageW(control, WM_KEYDOWN, static_cast<WPARAM>(virtualKey), 1);
  else
    NavigateDialog(control, virtualKey);
  return true;
}

BOOL GetClientRect(HWND window, RECT* rect) {
  WinWindow* found = Find(window);
  if (found == nullptr || rect == nullptr) return FALSE;
  const SIZE size = PixelSize(found);
  *rect = RECT{0, 0, size.cx, size.cy};
  return TRUE;
}

BOOL GetWindowRect(HWND window, RECT* rect) {
  WinWindow* found = Find(window);
  if (found == nullptr || rect == nullptr) return FALSE;
  POINT origin{0, 0};
  if (found->parent != nullptr && Find(found->parent) != nullptr) {
    RECT parent{};
    GetWindowRect(found->parent, &parent);
    origin = POINT{parent.left, parent.top};
  }
  const RECT& units = found->info.rect;
  *rect = RECT{origin.x + units.left * kPixelsPerUnit, origin.y + units.top * kPixelsPerUnit,
               origin.x + units.right * kPixelsPerUnit, origin.y + units.bottom * kPixelsPerUnit};
  return TRUE;
}

BOOL MapDialogRect(HWND dialog, RECT* rect) {
  if (Find(dialog) == nullptr || rect == nullptr) return FALSE;
  *rect = RECT{rect->left * kPixelsPerUnit, rect->top * kPixelsPerUnit,
               rect->right * kPixelsPerUnit, rect->bottom * kPixelsPerUnit};
  return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL) {
  WinWindow* found = Find(window);
  if (found == nullptr) return FALSE;
  // A dialog is placed in screen pixels like a top-level window, though it
  // is kept relative to its parent.
  if (found->dialog && found->parent != nullptr && Find(found->parent) != nullptr) {
    RECT parent{};
    GetWindowRect(found->parent, &parent);
    x -= parent.left;
    y -= parent.top;
  }
  const LONG left = x / kPixelsPerUnit;
  const LONG top = y / kPixelsPerUnit;
  const RECT moved{left, top, left + std::max(0, width) / kPixelsPerUnit,
                   top + std::max(0, height) / kPixelsPerUnit};
  const RECT& old = found->info.rect;
  const bool resized = moved.right - moved.left != old.right - old.left ||
                       moved.bottom - moved.top != old.bottom - old.top;
  found->info.rect = moved;
  // Pixels of another size are made again on next use.
  if (resized && found->pixels != nullptr) {
    DeleteObject(found->pixels);
    found->pixels = nullptr;
  }
  return TRUE;
}

BOOL ScreenToClient(HWND window, POINT* point) {
  RECT rect{};
  if (point == nullptr || !GetWindowRect(window, &rect)) return FALSE;
  point->x -= rect.left;
  point->y -= rect.top;
  return TRUE;
}

BOOL ClientToScreen(HWND window, POINT* point) {
  RECT rect{};
  if (point == nullptr || !GetWindowRect(window, &rect)) return FALSE;
  point->x += rect.left;
  point->y += rect.top;
  return TRUE;
}

BOOL GetCursorPos(POINT* point) {
  if (point == nullptr) return FALSE;
  State& ui = Ui();
  std::lock_guard<std::recursive_mutex> guard(ui.mutex);
  *point = ui.cursorPosition;
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  State& ui = Ui();
  std::lock_guard<std::recursive_mutex> guard(ui.mutex);
  ui.cursorPosition = POINT{x, y};
  return TRUE;
}

BOOL InvalidateRect(HWND window, const RECT*, BOOL) {
  WinWindow* found = Find(window);
  if (found == nullptr) return FALSE;
  ++found->info.invalidations;
  return TRUE;
}

HDC GetDC(HWND window) {
  WinWindow* found = Find(window);
  if (found == nullptr) return nullptr;
  static PaintSink sink(nullptr);
  HDC dc = PixelDeviceContext(found, &sink);
  found->deviceContexts.push_back(dc);
  return dc;
}

int ReleaseDC(HWND window, HDC dc) {
  WinWindow* found = Find(window);
  if (found == nullptr || dc == nullptr || std::erase(found->deviceContexts, dc) == 0) return 0;
  DeleteDC(dc);
  return 1;
}

HWND ChildWindowFromPoint(HWND parent, POINT point) {
  WinWindow* found = Find(parent);
  if (found == nullptr) return nullptr;
  const SIZE size = PixelSize(found);
  if (point.x < 0 || point.y < 0 || point.x >= size.cx || point.y >= size.cy) return nullptr;
  for (HWND child : found->children) {
    const RECT& rect = child->info.rect;
    if (point.x >= rect.left * kPixelsPerUnit && point.x < rect.right * kPixelsPerUnit &&
        point.y >= rect.top * kPixelsPerUnit && point.y < rect.bottom * kPixelsPerUnit)
      return child;
  }
  return parent;
}

bool UiGetWindowPixels(HWND window, WinDibImage* image) {
  WinWindow* found = Find(window);
  if (found == nullptr) return false;
  HGDIOBJ pixels = Pixels(found);
  if (pixels == nullptr) {
    *image = WinDibImage{};
    return true;
  }
  return WinGetBitmapImage(pixels, image);
}

bool UiMoveTo(HWND dialog, int x, int y) {
  POINT screen{x, y};
  if (!ClientToScreen(dialog, &screen)) return false;
  SetCursorPos(screen.x, screen.y);
  SendMessageW(dialog, WM_MOUSEMOVE, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
  return true;
}

bool UiClickAt(HWND dialog, int x, int y) {
  POINT screen{x, y};
  if (!ClientToScreen(dialog, &screen)) return false;
  SetCursorPos(screen.x, screen.y);
  const LPARAM point = MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
  SendMessageW(dialog, WM_LBUTTONDOWN, MK_LBUTTON, point);
  SendMessageW(dialog, WM_LBUTTONUP, 0, point);
  return true;
}

bool UiClickItemAt(HWND control, int x, int y) {
  if (InputControl(control) == nullptr) return false;
  POINT screen{x, y};
  if (!ClientToScreen(control, &screen)) return false;
  SetCursorPos(screen.x, screen.y);
  return UiClick(control);
}

bool UiPaint(HWND control, std::vector<std::string>* log) { return UiPaintItem(control, 0, log); }

bool UiPaintItem(HWND control, UINT itemState, std::vector<std::string>* log) {
  WinWindow* window = Find(control);
  if (window == nullptr || window->parent == nullptr) return false;
  const bool button =
      IsClass(window, "button") && (window->info.style & BS_TYPEMASK) == BS_OWNERDRAW;
  const bool picture =
      IsClass(window, "static") && (window->info.style & SS_TYPEMASK) == SS_OWNERDRAW;
  if (!button && !picture) return false;
  PaintSink sink(log);
  HDC dc = PixelDeviceContext(window, &sink);
  const SIZE size = PixelSize(window);
  DRAWITEMSTRUCT item{button ? ODT_BUTTON : ODT_STATIC,
                      window->info.id,
                      0,
                      ODA_DRAWENTIRE,
                      itemState,
                      control,
                      dc,
                      {0, 0, size.cx, size.cy},
                      0};
  SendMessageW(window->parent, WM_DRAWITEM, window->info.id, reinterpret_cast<LPARAM>(&item));
  DeleteDC(dc);
  return true;
}

bool UiGetPicture(HWND control, WinDibImage* image) {
  WinWindow* found = Find(control);
  return found != nullptr && IsClass(found, "static") && found->image != nullptr &&
         WinGetBitmapImage(found->image, image);
}

bool UiHelp(HWND control) {
  WinWindow* window = Find(control);
  if (window == nullptr || window->parent == nullptr) return false;
  HELPINFO help{sizeof(HELPINFO), 1, window->info.id, control, 0, {0, 0}};
  SendMessageW(window->parent, WM_HELP, 0, reinterpret_cast<LPARAM>(&help));
  return true;
}

bool UiContextMenu(HWND control) {
  WinWindow* window = Find(control);
  if (window == nullptr || window->parent == nullptr) return false;
  SendMessageW(window->parent, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(control), -1);
  return true;
}

void UiSetModalDriver(UiModalDriver driver) { Ui().modalDriver = std::move(driver); }

void UiQueueMessageBoxAnswer(int answer) {
  State& ui = Ui();
  std::lock_guard<std::recursive_mutex> guard(ui.mutex);
  ui.boxAnswers.push_back(answer);
}

std::vector<UiMessageBox> UiMessageBoxes() {
  State& ui = Ui();
  std::lock_guard<std::recursive_mutex> guard(ui.mutex);
  return ui.boxes;
}

std::vector<std::string> UiHelpRequests() {
  std::vector<std::string> lines;
  for (const UiHelpRequest& request : UiHelpCalls())
    lines.push_back(request.file + " " + std::to_string(request.command) + " " +
                    std::to_string(request.data));
  return lines;
}

std::vector<UiHelpRequest> UiHelpCalls() {
  State& ui = Ui();
  std::lock_guard<std::recursive_mutex> guard(ui.mutex);
  return ui.helpRequests;
}

void UiResetRecords() {
  State& ui = Ui();
  std::lock_guard<std::recursive_mutex> guard(ui.mutex);
  ui.boxes.clear();
  ui.helpRequests.clear();
  ui.boxAnswers.clear();
  ui.posted.clear();
  ui.current = nullptr;
  ui.cursorSet = false;
  ui.classCursors.clear();
  ui.cursorPosition = POINT{0, 0};
}

size_t UiWindowCount() {
  State& ui = Ui();
  std::lock_guard<std::recursive_mutex> guard(ui.mutex);
  return ui.windows.size();
}

// --- Cursors -------------------------------------------------------------------

namespace {

HCURSOR SystemCursor(uint16_t id) {
  static WinCursor arrow{{0, 32512, {0, 0}, {}}, nullptr, {}};
  static WinCursor wait{{0, 32514, {0, 0}, {}}, nullptr, {}};
  return id == 32512 ? &arrow : id == 32514 ? &wait : nullptr;
}

HCURSOR Arrow() { return SystemCursor(32512); }

}  // namespace

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
  const auto id = reinterpret_cast<uintptr_t>(name);
  if (id == 0 || id > 0xFFFF) return nullptr;
  if (instance == nullptr) return SystemCursor(static_cast<uint16_t>(id));
  std::vector<uint8_t> record;
  WinCursorResource resource;
  if (!WinFindResource(instance, kWinResourceCursor, static_cast<uint16_t>(id), &record) ||
      !WinDecodeCursor(record, &resource))
    return nullptr;
  State& ui = Ui();
  std::lock_guard<std::recursive_mutex> guard(ui.mutex);
  for (const auto& cursor : ui.cursors)
    if (cursor->module == instance && cursor->info.resourceId == id && cursor->record == record)
      return cursor.get();
  auto cursor = std::make_unique<WinCursor>();
  std::string why;
  if (!WinDecodeDib(resource.dib.data(), resource.dib.size(), &cursor->info.image, &why))
    return nullptr;
  cursor->info.resourceId = static_cast<uint16_t>(id);
  cursor->info.hotSpot = POINT{resource.hotX, resource.hotY};
  cursor->module = instance;
  cursor->record = std::move(record);
  ui.cursors.push_back(std::move(cursor));
  return ui.cursors.back().get();
}

HCURSOR SetCursor(HCURSOR cursor) {
  State& ui = Ui();
  std::lock_guard<std::recursive_mutex> guard(ui.mutex);
  const HCURSOR previous = ui.cursorSet ? ui.current : Arrow();
  ui.current = cursor;
  ui.cursorSet = true;
  return previous;
}

HCURSOR UiCurrentCursor() {
  State& ui = Ui();
  std::lock_guard<std::recursive_mutex> guard(ui.mutex);
  return ui.cursorSet ? ui.current : Arrow();
}

ULONG_PTR GetClassLongPtrW(HWND window, int index) {
  WinWindow* found = Find(window);
  if (found == nullptr || index != GCL_HCURSOR) return 0;
  State& ui = Ui();
  std::lock_guard<std::recursive_mutex> guard(ui.mutex);
  const auto set = ui.classCursors.find(Lower(found->info.className));
  return static_cast<ULONG_PTR>(set != ui.classCursors.end() ? set->second
                                                             : reinterpret_cast<LONG_PTR>(Arrow()));
}

ULONG_PTR SetClassLongPtrW(HWND window, int index, LONG_PTR value) {
  const ULONG_PTR previous = GetClassLongPtrW(window, index);
  WinWindow* found = Find(window);
  if (found == nullptr || index != GCL_HCURSOR) return 0;
  State& ui = Ui();
  std::lock_guard<std::recursive_mutex> guard(ui.mutex);
  ui.classCursors[Lower(found->info.className)] = value;
  return previous;
}

bool UiSetCursorOver(HWND window) {
  if (Find(window) == nullptr) return false;
  const LPARAM where = MAKELPARAM(HTCLIENT, static_cast<WORD>(WM_MOUSEMOVE));
  for (HWND parent = window->parent; parent != nullptr && Find(parent) != nullptr;
       parent = parent->parent) {
    if (SendMessageW(parent, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), where) != 0)
      return true;
    if (Find(window) == nullptr) return true;
  }
  if (const ULONG_PTR cursor = GetClassLongPtrW(window, GCL_HCURSOR); cursor != 0)
    SetCursor(reinterpret_cast<HCURSOR>(cursor));
  return true;
}

bool UiGetCursorInfo(HCURSOR cursor, UiCursorInfo* info) {
  if (cursor == nullptr) return false;
  *info = cursor->info;
  return true;
}

BOOL DrawFocusRect(HDC dc, const RECT* rect) {
  if (dc == nullptr || rect == nullptr) return FALSE;
  const auto invert = [dc](int x, int y) {
    const COLORREF color = GetPixel(dc, x, y);
    if (color != CLR_INVALID) SetPixel(dc, x, y, ~color & 0xFFFFFF);
  };
  // Every other pixel, counted around the frame from the top-left corner.
  for (int x = rect->left; x < rect->right; x += 2) {
    invert(x, rect->top);
    if (rect->bottom - 1 > rect->top) invert(x, rect->bottom - 1);
  }
  for (int y = rect->top + 2; y < rect->bottom - 1; y += 2) {
    invert(rect->left, y);
    if (rect->right - 1 > rect->left) invert(rect->right - 1, y);
  }
  return TRUE;
}
