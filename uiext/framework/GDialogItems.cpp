/*
 * Drives one combo box or list box of a dialog by sending it window messages. The base holds a
 * pointer to one of the two message tables below, picked by the derived constructor, so the shared
 * operations name a table field instead of a CB_ or LB_ constant. Searches by data or text walk
 * the entries from index 0, and the select and delete helpers act on the index found. No entry is
 * cached; the control is asked anew.
 */
#include "uiext/framework/GDialogItems.h"

#include <vector>

#include "uiext/framework/GUIUtilities.h"

namespace {

// The table is filled by position, so each message must stand in the place of its GListMessages
// field; two swapped entries would still compile.
constexpr GListMessages kComboMessages{CB_RESETCONTENT, CB_DELETESTRING, CB_GETCURSEL, CB_SETCURSEL,
                                       CB_GETITEMDATA,  CB_SETITEMDATA,  CB_GETCOUNT,  CB_ADDSTRING,
                                       CB_GETLBTEXT,    CB_GETLBTEXTLEN};
constexpr GListMessages kListMessages{LB_RESETCONTENT, LB_DELETESTRING, LB_GETCURSEL, LB_SETCURSEL,
                                      LB_GETITEMDATA,  LB_SETITEMDATA,  LB_GETCOUNT,  LB_ADDSTRING,
                                      LB_GETTEXT,      LB_GETTEXTLEN};

// A 16-bit index or data value as a message argument, -1 staying -1.
WPARAM Index(int32_t index) { return static_cast<WPARAM>(static_cast<intptr_t>(index)); }

}  // namespace

// --- GListItemBase ------------------------------------------------------------

LRESULT GListItemBase::Send(UINT message, WPARAM wParam, LPARAM lParam) {
  return SendDlgItemMessageW(dialog_, itemId_, message, wParam, lParam);
}

// Asks for the length first, then reads into a buffer with room for the terminator: an entry of 5
// characters gets 6 units. An empty entry counts as read and returns 1. On failure `out` keeps its
// old value.
int32_t GListItemBase::EntryText(int32_t index, RWWString &out) {
  const LRESULT length = Send(messages_->getTextLength, Index(index), 0);
  if (length < 0) return 0;
  std::vector<char16_t> buffer(static_cast<size_t>(length) + 1);
  const LRESULT read =
      Send(messages_->getText, Index(index), reinterpret_cast<LPARAM>(buffer.data()));
  if (read < 0 || read > length) return 0;
  out = RWWString(buffer.data(), static_cast<size_t>(read));
  return 1;
}

int32_t GListItemBase::FindData(int16_t data) {
  const auto count = static_cast<int32_t>(Send(messages_->count, 0, 0));
  for (int32_t i = 0; i < count; ++i) {
    const LRESULT entry = Send(messages_->getData, Index(i), 0);
    // Data is compared by its low 16 bits as a signed value, so a stored 40000 matches -25536.
    // Data of -1 looks the same as CB_ERR and is passed over. LB_ERR is also -1, so the test
    // serves both kinds of list.
    if (entry != CB_ERR && static_cast<int16_t>(entry) == data) return i;
  }
  return -1;
}

int32_t GListItemBase::FindText(const RWWString &text) {
  const auto count = static_cast<int32_t>(Send(messages_->count, 0, 0));
  for (int32_t i = 0; i < count; ++i) {
    RWWString entry;
    // An unreadable entry ends the search, so a match further down is not reported.
    if (EntryText(i, entry) == 0) return -1;
    if (entry == text) return i;
  }
  return -1;
}

void GListItemBase::Clear() { Send(messages_->reset, 0, 0); }

int32_t GListItemBase::DeleteString(int16_t index) {
  return static_cast<int32_t>(Send(messages_->deleteString, Index(index), 0));
}

int32_t GListItemBase::GetCurSel() {
  return static_cast<int32_t>(Send(messages_->getCurSel, 0, 0));
}

// An index of -1 clears the selection, and the control answers -1 for it although nothing went
// wrong.
int32_t GListItemBase::SetCurSel(int16_t index) {
  return static_cast<int32_t>(Send(messages_->setCurSel, Index(index), 0));
}

int32_t GListItemBase::GetItemData(int16_t index) {
  const LRESULT data = Send(messages_->getData, Index(index), 0);
  // A result of -1 can mean a failed query or stored data of -1.
  return data == CB_ERR ? -1 : static_cast<int16_t>(data);
}

int32_t GListItemBase::SetItemData(int16_t index, int16_t data) {
  return static_cast<int32_t>(Send(messages_->setData, Index(index), static_cast<LPARAM>(data)));
}

int32_t GListItemBase::GetCount() { return static_cast<int32_t>(Send(messages_->count, 0, 0)); }

int32_t GListItemBase::AddString(const RWWString &text) {
  return static_cast<int32_t>(Send(messages_->add, 0, reinterpret_cast<LPARAM>(text.data())));
}

int32_t GListItemBase::AddStringWithData(const RWWString &text, int16_t data) {
  // A sorted control chooses the position itself, so the data is attached at the index it returns.
  // Running out of space is reported as -2, not -1, hence the test for any negative value.
  const LRESULT index = Send(messages_->add, 0, reinterpret_cast<LPARAM>(text.data()));
  if (index < 0) return -1;
  Send(messages_->setData, static_cast<WPARAM>(index), static_cast<LPARAM>(data));
  return static_cast<int32_t>(index);
}

int32_t GListItemBase::SelectByData(int16_t data) {
  const int32_t index = FindData(data);
  if (index < 0) return 0;
  // A selection set by message raises no selection-change notification, so code that relies on
  // that handler has to be run by the caller.
  Send(messages_->setCurSel, Index(index), 0);
  return 1;
}

int32_t GListItemBase::SelectByText(const RWWString &text) {
  const int32_t index = FindText(text);
  if (index < 0) return 0;
  Send(messages_->setCurSel, Index(index), 0);
  return 1;
}

int32_t GListItemBase::GetSelectedData() {
  const LRESULT selection = Send(messages_->getCurSel, 0, 0);
  if (selection < 0) return -1;
  const LRESULT data = Send(messages_->getData, static_cast<WPARAM>(selection), 0);
  return data == CB_ERR ? -1 : static_cast<int16_t>(data);
}

int32_t GListItemBase::GetSelectedText(RWWString &out) {
  const LRESULT selection = Send(messages_->getCurSel, 0, 0);
  if (selection < 0) return 0;
  return EntryText(static_cast<int32_t>(selection), out);
}

// --- GComboBoxItem ------------------------------------------------------------

GComboBoxItem::GComboBoxItem(HWND dialog, uint16_t itemId)
    : GListItemBase(kComboMessages, dialog, itemId) {}

// Index 0 is a valid hit, so only negative results mean absent.
int32_t GComboBoxItem::ContainsData(int16_t data) { return FindData(data) >= 0 ? 1 : 0; }

int32_t GComboBoxItem::GetText(RWWString &out) {
  HWND item = GetDlgItem(dialog_, itemId_);
  if (item == nullptr) return 0;
  // This asks the combo box window, not its list, so typed text is read even when no entry matches
  // it.
  const LRESULT length = SendMessageW(item, WM_GETTEXTLENGTH, 0, 0);
  if (length < 0) return 0;
  std::vector<char16_t> buffer(static_cast<size_t>(length) + 1);
  const int read = GetWindowTextW(item, buffer.data(), static_cast<int>(buffer.size()));
  // GetWindowTextW returns 0 both for an empty text and for a failure; either way `out` becomes
  // empty and the result is 1.
  out = RWWString(buffer.data(), static_cast<size_t>(read > 0 ? read : 0));
  return 1;
}

void GComboBoxItem::SetText(const RWWString &text) { SetItemTextIfChanged(dialog_, itemId_, text); }

// --- GListBoxItem -------------------------------------------------------------

GListBoxItem::GListBoxItem(HWND dialog, uint16_t itemId)
    : GListItemBase(kListMessages, dialog, itemId) {}

// Later duplicates stay in the list; each call removes one entry.
int32_t GListBoxItem::DeleteByText(const RWWString &text) {
  const int32_t index = FindText(text);
  if (index < 0) return 0;
  Send(messages_->deleteString, Index(index), 0);
  return 1;
}
