// GMultiSelectListBox: a list box item of a dialog that takes several
// selections (LBS_EXTENDEDSEL or LBS_MULTIPLESEL), with the indices of its
// selected entries as read by the last GetSelection.
#pragma once

#include <cstdint>
#include <vector>

#include "uiext/framework/GDialogItems.h"

class GMultiSelectListBox : public GListBoxItem {
 public:
  GMultiSelectListBox() = default;
  GMultiSelectListBox(HWND dialog, uint16_t itemId) : GListBoxItem(dialog, itemId) {}

  // Selects (flag 1) or clears (0) every entry, gives the list box the focus
  // and puts the caret on the first entry.
  void SelectRange(int32_t flag);
  // The number of selected entries; refreshes the indices SelectedIndex
  // answers.
  int16_t GetSelection();
  // The i-th selected index of the last GetSelection, lowest first; -1
  // outside.
  int32_t SelectedIndex(int32_t i) const;
  // 1 with the entry's text, 0 when the list box reports an error.
  int32_t GetItemText(int32_t index, RWWString& text);

 private:
  std::vector<int32_t> selected_;
};
