// Wrappers over one combo box or list box item of a dialog: plain values
// {dialog, item ID} that send the item's messages. Every index and item-data
// argument is 16-bit, as the controls store 16-bit setting values as item
// data. Texts are read with a buffer of the entry's reported length plus
// one character; a failed length or text query ends the operation with 0
// (a search stops there).
#pragma once

#include <cstdint>

#include "rw/RWWString.h"
#include "winui/WinWindows.h"

// The messages of one kind of list (CB_ or LB_), so that both wrappers share
// one implementation.
struct GListMessages {
  UINT reset, deleteString, getCurSel, setCurSel, getData, setData, count, add, getText,
      getTextLength;
};

// What combo boxes and list boxes share.
class GListItemBase {
 public:
  void Bind(HWND dialog, uint16_t itemId) {
    dialog_ = dialog;
    itemId_ = itemId;
  }
  HWND GetDialog() const { return dialog_; }
  uint16_t GetItemId() const { return itemId_; }

  void Clear();
  int32_t DeleteString(int16_t index);
  int32_t GetCurSel();
  int32_t SetCurSel(int16_t index);
  int32_t GetItemData(int16_t index);
  int32_t SetItemData(int16_t index, int16_t data);
  int32_t GetCount();
  // The new entry's index, negative when adding failed.
  int32_t AddString(const RWWString& text);
  // -1 when adding failed.
  int32_t AddStringWithData(const RWWString& text, int16_t data);
  // Selects the first entry with that data; 1 when there is one, else 0
  // (the selection unchanged).
  int32_t SelectByData(int16_t data);
  // Selects the first entry whose text equals `text` exactly (letter case
  // counts); 1 when there is one.
  int32_t SelectByText(const RWWString& text);
  // The selection's data, -1 when nothing is selected.
  int32_t GetSelectedData();
  // 1 with the selection's text, 0 when nothing is selected.
  int32_t GetSelectedText(RWWString& out);

 protected:
  GListItemBase(const GListMessages& messages, HWND dialog, uint16_t itemId)
      : messages_(&messages), dialog_(dialog), itemId_(itemId) {}

  LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam);
  int32_t EntryText(int32_t index, RWWString& out);
  // The first entry with that data or text; -1 when there is none (or a
  // text cannot be read).
  int32_t FindData(int16_t data);
  int32_t FindText(const RWWString& text);

  const GListMessages* messages_;
  HWND dialog_ = nullptr;
  uint16_t itemId_ = 0;
};

class GComboBoxItem : public GListItemBase {
 public:
  GComboBoxItem() : GComboBoxItem(nullptr, 0) {}
  GComboBoxItem(HWND dialog, uint16_t itemId);

  int32_t ContainsData(int16_t data);
  // The item's own window text (the edit part).
  int32_t GetText(RWWString& out);
  // Sets the window text only when it differs.
  void SetText(const RWWString& text);
};

class GListBoxItem : public GListItemBase {
 public:
  GListBoxItem() : GListBoxItem(nullptr, 0) {}
  GListBoxItem(HWND dialog, uint16_t itemId);

  // Deletes the first entry whose text equals `text` exactly; 1 when there
  // was one.
  int32_t DeleteByText(const RWWString& text);
};
