/*
 * Wraps the combo boxes and list boxes of a dialog so that entries can be added, found, selected
 * and read by index, text or a 16-bit data value. The two controls use different message numbers
 * for the same operations, so the shared helpers take a table of messages and each wrapper passes
 * its own. Selecting by text or data first searches for the index and then selects it. No entries
 * are cached: each call asks the control, and an index is good only until the list changes.
 */
#include "uiext/GDialogItems.h"

#include <vector>

#include "uiext/GUIUtilities.h"

namespace {

// The messages of one kind of list, so that both wrappers share one search.
struct GListMessages {
  // The tables below are filled by position, so their entries must follow this field order; all
  // fields are UINT, and a swapped pair would still compile.
  UINT reset, deleteString, getCurSel, setCurSel, getData, setData, count, add, getText,
      getTextLength;
};

constexpr GListMessages kComboMessages{CB_RESETCONTENT, CB_DELETESTRING, CB_GETCURSEL, CB_SETCURSEL,
                                       CB_GETITEMDATA,  CB_SETITEMDATA,  CB_GETCOUNT,  CB_ADDSTRING,
                                       CB_GETLBTEXT,    CB_GETLBTEXTLEN};
constexpr GListMessages kListMessages{LB_RESETCONTENT, LB_DELETESTRING, LB_GETCURSEL, LB_SETCURSEL,
                                      LB_GETITEMDATA,  LB_SETITEMDATA,  LB_GETCOUNT,  LB_ADDSTRING,
                                      LB_GETTEXT,      LB_GETTEXTLEN};

// A 16-bit index or data value as a message argument, -1 staying -1.
WPARAM Index(int32_t index) { return static_cast<WPARAM>(static_cast<intptr_t>(index)); }

LRESULT Send(HWND dialog, uint16_t id, UINT message, WPARAM wParam, LPARAM lParam) {
  return SendDlgItemMessageW(dialog, id, message, wParam, lParam);
}

int32_t EntryText(HWND dialog, uint16_t id, const GListMessages &m, int32_t index, RWWString &out) {
  const LRESULT length = Send(dialog, id, m.getTextLength, Index(index), 0);
  // CB_ERR and LB_ERR are both -1, so a bad index stops here, before the length is used as a size.
  if (length < 0) return 0;
  // One more than the length, for the terminating zero: a text of 5 characters needs 6 units.
  std::vector<char16_t> buffer(static_cast<size_t>(length) + 1);
  const LRESULT read =
      Send(dialog, id, m.getText, Index(index), reinterpret_cast<LPARAM>(buffer.data()));
  if (read < 0 || read > length) return 0;
  out = RWWString(buffer.data(), static_cast<size_t>(read));
  return 1;
}

int32_t GetItemData(HWND dialog, uint16_t id, const GListMessages &m, int32_t index) {
  const LRESULT data = Send(dialog, id, m.getData, Index(index), 0);
  // Only the low 16 bits are kept, with their sign: 0x10005 reads as 5 and 0xFFFF as -1. A result
  // of -1 can therefore be an error or a stored value. LB_ERR equals CB_ERR, so one test serves
  // both controls.
  return data == CB_ERR ? -1 : static_cast<int16_t>(data);
}

int32_t FindData(HWND dialog, uint16_t id, const GListMessages &m, int16_t data) {
  const auto count = static_cast<int32_t>(Send(dialog, id, m.count, 0, 0));
  // A negative count, the control's error answer, skips the loop and reports no match.
  for (int32_t i = 0; i < count; ++i) {
    const LRESULT entry = Send(dialog, id, m.getData, Index(i), 0);
    // The first match wins when several entries share the data. An entry whose stored data is -1
    // looks like an error and is never matched.
    if (entry != CB_ERR && static_cast<int16_t>(entry) == data) return i;
  }
  return -1;
}

int32_t FindText(HWND dialog, uint16_t id, const GListMessages &m, const RWWString &text) {
  const auto count = static_cast<int32_t>(Send(dialog, id, m.count, 0, 0));
  for (int32_t i = 0; i < count; ++i) {
    RWWString entry;
    // One unreadable entry ends the whole search as not found, even if a later entry would match.
    if (EntryText(dialog, id, m, i, entry) == 0) return -1;
    // Compares the whole text, case included, where the controls' own find messages ignore case.
    if (entry == text) return i;
  }
  return -1;
}

int32_t AddStringWithData(HWND dialog, uint16_t id, const GListMessages &m, const RWWString &text,
                          int16_t data) {
  const LRESULT index = Send(dialog, id, m.add, 0, reinterpret_cast<LPARAM>(text.data()));
  // Covers both failures of the add message, the general error (-1) and lack of space (-2), and
  // reports either as -1.
  if (index < 0) return -1;
  // The data must go to the index the control returned, because a sorted list may insert the
  // string anywhere and not at the end.
  Send(dialog, id, m.setData, static_cast<WPARAM>(index), static_cast<LPARAM>(data));
  return static_cast<int32_t>(index);
}

int32_t GetSelectedData(HWND dialog, uint16_t id, const GListMessages &m) {
  const LRESULT selection = Send(dialog, id, m.getCurSel, 0, 0);
  // With nothing selected the answer is -1, the same as for a selected entry whose data is -1.
  if (selection < 0) return -1;
  return GetItemData(dialog, id, m, static_cast<int32_t>(selection));
}

int32_t GetSelectedText(HWND dialog, uint16_t id, const GListMessages &m, RWWString &out) {
  const LRESULT selection = Send(dialog, id, m.getCurSel, 0, 0);
  if (selection < 0) return 0;
  return EntryText(dialog, id, m, static_cast<int32_t>(selection), out);
}

int32_t SelectIndex(HWND dialog, uint16_t id, const GListMessages &m, int32_t index) {
  // A failed search arrives here as -1. Sending that on would clear the selection; returning 0
  // leaves the present one in place.
  if (index < 0) return 0;
  Send(dialog, id, m.setCurSel, Index(index), 0);
  return 1;
}

}  // namespace

// --- GComboBoxItem
// ------------------------------------------------------------

LRESULT GComboBoxItem::Send(UINT message, WPARAM wParam, LPARAM lParam) {
  // The :: is needed here and in the wrappers below, because the member of the same name hides the
  // shared helper.
  return ::Send(dialog_, itemId_, message, wParam, lParam);
}

int32_t GComboBoxItem::EntryText(int32_t index, RWWString &out) {
  return ::EntryText(dialog_, itemId_, kComboMessages, index, out);
}

void GComboBoxItem::Clear() { Send(CB_RESETCONTENT, 0, 0); }
int32_t GComboBoxItem::DeleteString(int16_t index) {
  // On success the control answers with the number of entries left, not with the deleted index.
  return static_cast<int32_t>(Send(CB_DELETESTRING, Index(index), 0));
}
int32_t GComboBoxItem::GetCurSel() { return static_cast<int32_t>(Send(CB_GETCURSEL, 0, 0)); }
int32_t GComboBoxItem::SetCurSel(int16_t index) {
  // Passes -1 through, which clears the selection, unlike the Select methods. The control then
  // answers -1 although nothing failed.
  return static_cast<int32_t>(Send(CB_SETCURSEL, Index(index), 0));
}
int32_t GComboBoxItem::GetItemData(int16_t index) {
  return ::GetItemData(dialog_, itemId_, kComboMessages, index);
}
int32_t GComboBoxItem::SetItemData(int16_t index, int16_t data) {
  // The sign is extended on the way in, so -1 is stored as -1 and not as 0xFFFF.
  return static_cast<int32_t>(Send(CB_SETITEMDATA, Index(index), static_cast<LPARAM>(data)));
}
int32_t GComboBoxItem::GetCount() { return static_cast<int32_t>(Send(CB_GETCOUNT, 0, 0)); }
int32_t GComboBoxItem::AddString(const RWWString &text) {
  return static_cast<int32_t>(Send(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.data())));
}
int32_t GComboBoxItem::AddStringWithData(const RWWString &text, int16_t data) {
  return ::AddStringWithData(dialog_, itemId_, kComboMessages, text, data);
}
int32_t GComboBoxItem::SelectByData(int16_t data) {
  return SelectIndex(dialog_, itemId_, kComboMessages,
                     FindData(dialog_, itemId_, kComboMessages, data));
}
int32_t GComboBoxItem::ContainsData(int16_t data) {
  return FindData(dialog_, itemId_, kComboMessages, data) >= 0 ? 1 : 0;
}
int32_t GComboBoxItem::SelectByText(const RWWString &text) {
  return SelectIndex(dialog_, itemId_, kComboMessages,
                     FindText(dialog_, itemId_, kComboMessages, text));
}
int32_t GComboBoxItem::GetSelectedData() {
  return ::GetSelectedData(dialog_, itemId_, kComboMessages);
}
int32_t GComboBoxItem::GetSelectedText(RWWString &out) {
  return ::GetSelectedText(dialog_, itemId_, kComboMessages, out);
}

// Reads the window text of the control itself, which in an editable combo box may be typed text
// that matches no entry; GetSelectedText reads the selected list entry instead.
int32_t GComboBoxItem::GetText(RWWString &out) {
  HWND item = GetDlgItem(dialog_, itemId_);
  if (item == nullptr) return 0;
  const LRESULT length = SendMessageW(item, WM_GETTEXTLENGTH, 0, 0);
  if (length < 0) return 0;
  std::vector<char16_t> buffer(static_cast<size_t>(length) + 1);
  const int read = GetWindowTextW(item, buffer.data(), static_cast<int>(buffer.size()));
  // A read of 0 characters gives an empty string and still returns 1, whether the text is empty or
  // the call failed.
  out = RWWString(buffer.data(), static_cast<size_t>(read > 0 ? read : 0));
  return 1;
}

void GComboBoxItem::SetText(const RWWString &text) { SetItemTextIfChanged(dialog_, itemId_, text); }

// --- GListBoxItem
// -------------------------------------------------------------

LRESULT GListBoxItem::Send(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::Send(dialog_, itemId_, message, wParam, lParam);
}

int32_t GListBoxItem::EntryText(int32_t index, RWWString &out) {
  return ::EntryText(dialog_, itemId_, kListMessages, index, out);
}

int32_t GListBoxItem::FindText(const RWWString &text) {
  return ::FindText(dialog_, itemId_, kListMessages, text);
}

void GListBoxItem::Clear() { Send(LB_RESETCONTENT, 0, 0); }
int32_t GListBoxItem::DeleteString(int16_t index) {
  return static_cast<int32_t>(Send(LB_DELETESTRING, Index(index), 0));
}
// Suits a single-selection list box, where -1 means nothing is selected; with multiple selection
// the control answers with the entry that has the focus.
int32_t GListBoxItem::GetCurSel() { return static_cast<int32_t>(Send(LB_GETCURSEL, 0, 0)); }
int32_t GListBoxItem::SetCurSel(int16_t index) {
  return static_cast<int32_t>(Send(LB_SETCURSEL, Index(index), 0));
}
int32_t GListBoxItem::GetItemData(int16_t index) {
  return ::GetItemData(dialog_, itemId_, kListMessages, index);
}
int32_t GListBoxItem::SetItemData(int16_t index, int16_t data) {
  return static_cast<int32_t>(Send(LB_SETITEMDATA, Index(index), static_cast<LPARAM>(data)));
}
int32_t GListBoxItem::GetCount() { return static_cast<int32_t>(Send(LB_GETCOUNT, 0, 0)); }
int32_t GListBoxItem::AddString(const RWWString &text) {
  return static_cast<int32_t>(Send(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.data())));
}
int32_t GListBoxItem::AddStringWithData(const RWWString &text, int16_t data) {
  return ::AddStringWithData(dialog_, itemId_, kListMessages, text, data);
}
int32_t GListBoxItem::SelectByData(int16_t data) {
  return SelectIndex(dialog_, itemId_, kListMessages,
                     FindData(dialog_, itemId_, kListMessages, data));
}
int32_t GListBoxItem::SelectByText(const RWWString &text) {
  return SelectIndex(dialog_, itemId_, kListMessages, FindText(text));
}
// Deletes only the first entry with this text and returns 1, or 0 when there is none. Later
// entries move down by one: after entry 2 goes, the former entry 3 is entry 2, so indexes obtained
// earlier must be fetched again.
int32_t GListBoxItem::DeleteByText(const RWWString &text) {
  const int32_t index = FindText(text);
  if (index < 0) return 0;
  Send(LB_DELETESTRING, Index(index), 0);
  return 1;
}
int32_t GListBoxItem::GetSelectedData() {
  return ::GetSelectedData(dialog_, itemId_, kListMessages);
}
int32_t GListBoxItem::GetSelectedText(RWWString &out) {
  return ::GetSelectedText(dialog_, itemId_, kListMessages, out);
}
