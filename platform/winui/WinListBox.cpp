// List boxes and combo boxes: their items, the selection (one item, or any
// number in a multiple-selection list box) and the keys that move it. A
// combo box's edit is WinEdit.cpp's.
#include <algorithm>
#include <string_view>

#include "winui/WinWindowsPriv.h"

namespace {

char16_t LowerUnit(char16_t c) { return c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c; }

bool SameTextIgnoringCase(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char16_t x, char16_t y) { return LowerUnit(x) == LowerUnit(y); });
}

// A list box where the person selects any number of items.
bool IsMultipleSelection(const WinWindow* window) {
  return WinIsClass(window, "listbox") &&
         (window->info.style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
}

bool IsItem(const UiWindowInfo& info, size_t index) { return index < info.items.size(); }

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
    if (WinLiveWindow(handle) == nullptr) return;
    SendMessageW(handle, LB_SELITEMRANGE, TRUE,
                 MAKELPARAM(static_cast<WORD>(anchor), static_cast<WORD>(index)));
  } else if (toggle) {
    const bool selected = SendMessageW(handle, LB_GETSEL, static_cast<WPARAM>(index), 0) > 0;
    if (WinLiveWindow(handle) == nullptr) return;
    SendMessageW(handle, LB_SETSEL, selected ? FALSE : TRUE, item);
  } else {
    SendMessageW(handle, LB_SETSEL, FALSE, -1);
    if (WinLiveWindow(handle) == nullptr) return;
    SendMessageW(handle, LB_SETSEL, TRUE, item);
  }
  control = WinLiveWindow(handle);
  if (control == nullptr) return;
  control->info.selection = index;
  if (!range) control->anchor = index;
  WinNotifyParent(handle, LBN_SELCHANGE);
}

// The item VK_UP, VK_DOWN, VK_HOME or VK_END moves the selection of a list
// of `count` items to from `selection`; false for another key.
bool ItemForKey(int key, int selection, int count, int* next) {
  if (key == VK_UP)
    *next = std::max(selection - 1, 0);
  else if (key == VK_DOWN)
    *next = std::min(selection + 1, count - 1);
  else if (key == VK_HOME)
    *next = 0;
  else if (key == VK_END)
    *next = count - 1;
  else
    return false;
  return true;
}

// WM_KEYDOWN's built-in handling of a combo or list box (see UiKey).
void ListKeyDown(WinWindow* control, int key) {
  UiWindowInfo& info = control->info;
  const int count = static_cast<int>(info.items.size());
  if (count == 0) return;
  const bool multiple = IsMultipleSelection(control);
  if (multiple && key == VK_SPACE) {
    if (info.selection < 0) return;
    ChooseItem(control, info.selection, MK_CONTROL);
    return;
  }
  int next = info.selection;
  if (!ItemForKey(key, info.selection, count, &next) || next == info.selection) return;
  if (multiple) {
    // The focus frame moves; an extended list selects the item it comes to.
    if ((info.style & LBS_EXTENDEDSEL) != 0)
      ChooseItem(control, next, 0);
    else
      info.selection = next;
    return;
  }
  const bool combo = WinIsClass(control, "combobox");
  info.selection = next;
  if (combo) info.text = info.items[static_cast<size_t>(next)];
  WinNotifyParent(control, combo ? CBN_SELCHANGE : LBN_SELCHANGE);
}

// LB_SETSEL of a multiple-selection list: wParam selects or deselects,
// lParam the item, -1 for all of them.
LRESULT SetSelected(UiWindowInfo* info, WPARAM wParam, LPARAM lParam) {
  const auto index = static_cast<size_t>(lParam);
  if (lParam != -1 && !IsItem(*info, index)) return LB_ERR;
  if (lParam == -1)
    std::fill(info->selected.begin(), info->selected.end(), wParam != 0);
  else
    info->selected[index] = wParam != 0;
  return 0;
}

// LB_GETSELITEMS of a multiple-selection list: wParam the room in the
// buffer lParam; answers the items placed.
LRESULT SelectedItems(const UiWindowInfo& info, WPARAM wParam, LPARAM lParam) {
  auto* out = reinterpret_cast<int*>(lParam);
  if (out == nullptr) return LB_ERR;
  LRESULT placed = 0;
  for (size_t i = 0; i < info.selected.size() && static_cast<WPARAM>(placed) < wParam; ++i)
    if (info.selected[i]) out[placed++] = static_cast<int>(i);
  return placed;
}

// The list box messages that tell single and multiple selection apart;
// false for the others (answered as every list answers them).
bool MultipleSelectionMessage(WinWindow* control, UINT message, WPARAM wParam, LPARAM lParam,
                              LRESULT* answer) {
  UiWindowInfo& info = control->info;
  const bool multiple = IsMultipleSelection(control);
  switch (message) {
    case LB_SETSEL:
      *answer = multiple ? SetSelected(&info, wParam, lParam) : LB_ERR;
      return true;
    case LB_GETSEL:
      if (!IsItem(info, wParam))
        *answer = LB_ERR;
      else
        *answer = multiple ? (info.selected[wParam] ? 1 : 0)
                           : (info.selection == static_cast<int>(wParam) ? 1 : 0);
      return true;
    case LB_GETSELCOUNT:
      *answer = multiple ? std::count(info.selected.begin(), info.selected.end(), true) : LB_ERR;
      return true;
    case LB_GETSELITEMS:
      *answer = multiple ? SelectedItems(info, wParam, lParam) : LB_ERR;
      return true;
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

// The item messages of one kind of list: a combo box's CB_ numbers or a
// list box's LB_ numbers, which do the same.
struct ItemMessages {
  bool combo;
  UINT add, reset, count, getSelection, setSelection, getText, getTextLength, remove, findExact,
      getData, setData;
};
constexpr ItemMessages kComboItems{
    true,           CB_ADDSTRING,  CB_RESETCONTENT, CB_GETCOUNT,     CB_GETCURSEL,
    CB_SETCURSEL,   CB_GETLBTEXT,  CB_GETLBTEXTLEN, CB_DELETESTRING, CB_FINDSTRINGEXACT,
    CB_GETITEMDATA, CB_SETITEMDATA};
constexpr ItemMessages kListItems{
    false,      LB_ADDSTRING,  LB_RESETCONTENT, LB_GETCOUNT,        LB_GETCURSEL,   LB_SETCURSEL,
    LB_GETTEXT, LB_GETTEXTLEN, LB_DELETESTRING, LB_FINDSTRINGEXACT, LB_GETITEMDATA, LB_SETITEMDATA};

// Adds the item lParam at the end; answers its index.
LRESULT AddItem(WinWindow* control, const ItemMessages& kind, LPARAM lParam) {
  UiWindowInfo& info = control->info;
  const auto index = static_cast<LRESULT>(info.items.size());
  info.items.push_back(lParam != 0 ? reinterpret_cast<const char16_t*>(lParam) : u"");
  control->itemData.push_back(0);
  if (!kind.combo) info.selected.push_back(false);
  return index;
}

LRESULT ResetItems(WinWindow* control) {
  UiWindowInfo& info = control->info;
  info.items.clear();
  control->itemData.clear();
  info.selected.clear();
  info.selection = -1;
  control->anchor = -1;
  return 0;
}

// Selects the item wParam (none for an index outside the list).
LRESULT SetCurrentItem(UiWindowInfo* info, const ItemMessages& kind, WPARAM wParam) {
  info->selection = IsItem(*info, wParam) ? static_cast<int>(wParam) : -1;
  // A combo box's edit (or its closed list) shows the selected item.
  if (kind.combo) info->text = IsItem(*info, wParam) ? info->items[wParam] : u"";
  return IsItem(*info, wParam) ? static_cast<LRESULT>(wParam) : CB_ERR;
}

// Copies the item wParam with its terminating zero to the buffer lParam;
// answers its length.
LRESULT ItemText(const UiWindowInfo& info, WPARAM wParam, LPARAM lParam) {
  if (!IsItem(info, wParam)) return CB_ERR;
  const std::u16string& text = info.items[wParam];
  auto* out = reinterpret_cast<char16_t*>(lParam);
  if (out != nullptr) std::copy(text.c_str(), text.c_str() + text.size() + 1, out);
  return static_cast<LRESULT>(text.size());
}

// Removes the item wParam; answers the items left.
LRESULT RemoveItem(WinWindow* control, const ItemMessages& kind, WPARAM wParam) {
  UiWindowInfo& info = control->info;
  if (!IsItem(info, wParam)) return CB_ERR;
  const auto count = static_cast<LRESULT>(info.items.size());
  info.items.erase(info.items.begin() + static_cast<ptrdiff_t>(wParam));
  control->itemData.erase(control->itemData.begin() + static_cast<ptrdiff_t>(wParam));
  if (!kind.combo) info.selected.erase(info.selected.begin() + static_cast<ptrdiff_t>(wParam));
  if (control->anchor >= static_cast<int>(wParam)) control->anchor = -1;
  if (info.selection == static_cast<int>(wParam)) info.selection = -1;
  if (info.selection > static_cast<int>(wParam)) --info.selection;
  return count - 1;
}

// The item that is the text lParam: the search starts after the item
// `wParam` (-1: at the first) and wraps around; letter case is ignored.
LRESULT FindItemExact(const UiWindowInfo& info, WPARAM wParam, LPARAM lParam) {
  const auto* wanted = reinterpret_cast<const char16_t*>(lParam);
  if (wanted == nullptr || info.items.empty()) return CB_ERR;
  const size_t start = IsItem(info, wParam) ? wParam + 1 : 0;
  for (size_t step = 0; step < info.items.size(); ++step) {
    const size_t at = (start + step) % info.items.size();
    if (SameTextIgnoringCase(info.items[at], wanted)) return static_cast<LRESULT>(at);
  }
  return CB_ERR;
}

LRESULT SetItemData(WinWindow* control, WPARAM wParam, LPARAM lParam) {
  if (!IsItem(control->info, wParam)) return CB_ERR;
  control->itemData[wParam] = lParam;
  return TRUE;
}

// The item messages every combo and list box answers alike.
bool ItemMessage(WinWindow* control, const ItemMessages& kind, UINT message, WPARAM wParam,
                 LPARAM lParam, LRESULT* answer) {
  UiWindowInfo& info = control->info;
  if (message == kind.add)
    *answer = AddItem(control, kind, lParam);
  else if (message == kind.reset)
    *answer = ResetItems(control);
  else if (message == kind.count)
    *answer = static_cast<LRESULT>(info.items.size());
  else if (message == kind.getSelection)
    *answer = info.selection;
  else if (message == kind.setSelection)
    *answer = SetCurrentItem(&info, kind, wParam);
  else if (message == kind.getText)
    *answer = ItemText(info, wParam, lParam);
  else if (message == kind.getTextLength)
    *answer = IsItem(info, wParam) ? static_cast<LRESULT>(info.items[wParam].size()) : CB_ERR;
  else if (message == kind.remove)
    *answer = RemoveItem(control, kind, wParam);
  else if (message == kind.findExact)
    *answer = FindItemExact(info, wParam, lParam);
  else if (message == kind.getData)
    *answer = IsItem(info, wParam) ? control->itemData[wParam] : CB_ERR;
  else if (message == kind.setData)
    *answer = SetItemData(control, wParam, lParam);
  else
    return false;
  return true;
}

LRESULT ListDialogCode(const WinWindow*) { return DLGC_WANTCHARS | DLGC_WANTARROWS; }

// A combo box's messages: its items, and EM_REPLACESEL for its edit.
bool ComboBoxMessage(WinWindow* combo, UINT message, WPARAM wParam, LPARAM lParam,
                     LRESULT* answer) {
  if (message != EM_REPLACESEL)
    return ItemMessage(combo, kComboItems, message, wParam, lParam, answer);
  WinReplaceEditSelection(combo, lParam);
  *answer = 0;
  return true;
}

bool ListBoxMessage(WinWindow* list, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* answer) {
  return MultipleSelectionMessage(list, message, wParam, lParam, answer) ||
         ItemMessage(list, kListItems, message, wParam, lParam, answer);
}

}  // namespace

constexpr WinControlClass kWinComboBoxClass{
    "combobox", ListDialogCode, CBN_SETFOCUS, CBN_KILLFOCUS, ListKeyDown, ComboBoxMessage, nullptr,
};
constexpr WinControlClass kWinListBoxClass{
    "listbox", ListDialogCode, 0, 0, ListKeyDown, ListBoxMessage, nullptr,
};

bool UiSelect(HWND control, int index) {
  WinWindow* window = WinInputControl(control);
  if (window == nullptr || !(WinIsClass(window, "combobox") || WinIsClass(window, "listbox")) ||
      index < 0 || static_cast<size_t>(index) >= window->info.items.size())
    return false;
  const bool combo = WinIsClass(window, "combobox");
  SetFocus(control);
  window = WinLiveWindow(control);
  if (window == nullptr) return true;
  if (IsMultipleSelection(window)) {
    ChooseItem(window, index, 0);
    return true;
  }
  SendMessageW(control, combo ? CB_SETCURSEL : LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  if (WinLiveWindow(control) == nullptr) return true;
  WinNotifyParent(control, combo ? CBN_SELCHANGE : LBN_SELCHANGE);
  return true;
}

bool UiSelectItem(HWND control, int index, WPARAM keys) {
  WinWindow* window = WinInputControl(control);
  if (window == nullptr || !IsMultipleSelection(window) || index < 0 ||
      static_cast<size_t>(index) >= window->info.items.size())
    return false;
  SetFocus(control);
  window = WinLiveWindow(control);
  if (window != nullptr) ChooseItem(window, index, keys);
  return true;
}
