/*
 * Selects or clears a whole multiple-selection list box and keeps a snapshot of the selected
 * indices. SelectedIndex answers from that snapshot, so GetSelection has to run again after the
 * selection changes.
 */
#include "uiext/controls/GMultiSelectListBox.h"

void GMultiSelectListBox::SelectRange(int32_t flag) {
  const int32_t count = GetCount();
  if (count > 0) {
    // The low word holds the first index and the high word the last: five entries give 4 << 16,
    // the range 0 to 4.
    Send(LB_SELITEMRANGE, flag != 0 ? TRUE : FALSE,
         static_cast<LPARAM>(static_cast<uint32_t>(count - 1) << 16));
  }
  SetFocus(GetDlgItem(dialog_, itemId_));
  Send(LB_SETCURSEL, 0, 0);
}

int16_t GMultiSelectListBox::GetSelection() {
  const LRESULT count = Send(LB_GETSELCOUNT, 0, 0);
  // LB_ERR is negative, so a failed query empties the snapshot just as an empty selection does.
  if (count <= 0) {
    selected_.clear();
    return 0;
  }
  std::vector<int> indices(static_cast<size_t>(count));
  const LRESULT read =
      Send(LB_GETSELITEMS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(indices.data()));
  selected_.assign(indices.begin(), indices.begin() + (read > 0 ? read : 0));
  return static_cast<int16_t>(selected_.size());
}

int32_t GMultiSelectListBox::SelectedIndex(int32_t i) const {
  return i >= 0 && i < static_cast<int32_t>(selected_.size()) ? selected_[static_cast<size_t>(i)]
                                                              : -1;
}

int32_t GMultiSelectListBox::GetItemText(int32_t index, RWWString& text) {
  return EntryText(index, text);
}
