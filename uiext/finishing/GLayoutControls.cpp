/*
 * Connects the finishing page's dialog items with the adapters that hold their settings. In each
 * control Show carries adapter values into the dialog, Store carries the dialog's state back, and
 * RefreshState applies the lock state; the two frame controls hold no setting and only show, hide
 * or place a frame in RefreshState. A control owns the adapter it is given and deletes it. Edges,
 * layouts and choices are translated on the way, so what an item shows can differ from the number
 * stored.
 */
#include "uiext/finishing/GLayoutControls.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "device/GAttributeIds.h"
#include "uiext/controls/GSettingCheckBox.h"
#include "uiext/finishing/GLayoutAdapters.h"
#include "uiext/framework/GNumberTextPriv.h"
#include "uiext/framework/GSettingsAccess.h"
#include "uiext/framework/GSettingsDocument.h"
#include "uiext/framework/GUIUtilities.h"
#include "uiext/framework/GUiStateIds.h"

namespace {

// Reads at most 63 characters; longer text is cut. The buffer starts zeroed, so an item without
// text gives an empty string.
RWWString ItemText(HWND dialog, uint16_t itemId) {
  char16_t buffer[64] = {};
  GetDlgItemTextW(dialog, itemId, buffer, 64);
  return RWWString(buffer);
}

// The digits and the minus sign are plain ASCII, so each char can be widened as it is.
RWWString NumberText(int32_t value) {
  const std::string digits = std::to_string(value);
  return RWWString(std::u16string(digits.begin(), digits.end()));
}

// The edit's text as a number; false when it holds none.
bool ItemNumber(HWND dialog, uint16_t itemId, int64_t* value) {
  return uiext_detail::ReadSigned(uiext_detail::AsciiText(ItemText(dialog, itemId)), value);
}

// Shows `value` in the edit unless it already holds that number (typed with
// blanks round it, say), so the text the user typed is left alone.
void ShowNumber(HWND dialog, uint16_t itemId, int32_t value) {
  int64_t shown = 0;
  if (ItemNumber(dialog, itemId, &shown) && shown == value) return;
  SetItemTextIfChanged(dialog, itemId, NumberText(value));
}

// A box in the indeterminate state counts as not checked.
bool IsChecked(HWND dialog, uint16_t itemId) {
  return IsDlgButtonChecked(dialog, itemId) == BST_CHECKED;
}

void Check(HWND dialog, uint16_t itemId, bool on) {
  CheckDlgButton(dialog, itemId, on ? BST_CHECKED : BST_UNCHECKED);
}

// The numbers of pages per sheet the printing side lays out, in order.
constexpr std::array<int16_t, 6> kPagesPerSheetRow{1, 2, 4, 6, 9, 16};

// What the pages-per-sheet edit says of a typed text it did not store as
// typed, and the caption: the copies and scaling edits say it the same way.
constexpr uint16_t kPagesNotANumber = 11071;
constexpr uint16_t kPagesMoved = 11073;
constexpr uint16_t kPagesCaption = 11070;

}  // namespace

// --- GDuplexAdapter ----------------------------------------------------------------

GDuplexAdapter::GDuplexAdapter(GSettingsDocument* document)
    : GNamedSettingAdapter(document, AttributeId::kDuplex),
      booklet_(new GBookletAdapter(document)) {}

// The booklet adapter is created in the constructor and belongs to this object.
GDuplexAdapter::~GDuplexAdapter() { delete booklet_; }

int16_t GDuplexAdapter::GetLockState() {
  int value = 0;
  document_->GetStatusSettings().GetValue(UiStateId::kDuplexLock, value);
  return static_cast<int16_t>(value);
}

int32_t GDuplexAdapter::IsPortrait() {
  const int16_t degrees = GetSettingValue(AttributeId::kOrientation);
  return degrees == 0 || degrees == 180 ? 1 : 0;
}

// Asks for the stored mode, not the booklet choice, which reads 0 when the sheet is not in the
// table although the booklet is on.
int32_t GDuplexAdapter::IsBooklet() { return booklet_->GetBookletMode() != 0 ? 1 : 0; }

// The setting names an edge of the paper, while the choice is relative to the page as it is read:
// 1 binds at its side, 2 at its top. A stored long edge is therefore choice 1 in portrait and
// choice 2 in landscape. If the orientation changes while the edge stays, the choice changes with
// it.
int16_t GDuplexAdapter::GetValue() {
  const int16_t binding = GNamedSettingAdapter::GetValue();
  if (binding == AttributeId::kDuplexShortEdge) return IsPortrait() != 0 ? 2 : 1;
  if (binding == AttributeId::kDuplexLongEdge) return IsPortrait() != 0 ? 1 : 2;
  return binding;
}

// The inverse of GetValue for the current orientation: choice 2 stores the short edge in portrait
// and the long edge in landscape.
int32_t GDuplexAdapter::SetValue(int16_t choice) {
  switch (choice) {
    case 0:
      // The booklet must be switched off first. Doing so sets duplex to the long edge if a booklet
      // was on, and the write below then replaces that with off; in the reverse order two-sided
      // printing would stay on.
      booklet_->SetValue(0);
      return GNamedSettingAdapter::SetValue(AttributeId::kDuplexOff);
    case 1:
      return GNamedSettingAdapter::SetValue(IsPortrait() != 0 ? AttributeId::kDuplexLongEdge
                                                              : AttributeId::kDuplexShortEdge);
    case 2:
      return GNamedSettingAdapter::SetValue(IsPortrait() != 0 ? AttributeId::kDuplexShortEdge
                                                              : AttributeId::kDuplexLongEdge);
    default:
      return GNamedSettingAdapter::SetValue(choice);
  }
}

// Booklet mode counts as well because GDuplexControl::Show sets its second box differently while a
// booklet is on.
int32_t GDuplexAdapter::IsChanged() {
  return GNamedSettingAdapter::IsChanged() != 0 ||
                 document_->GetSettings().IsChanged(AttributeId::kBookletMode) != 0
             ? 1
             : 0;
}

// --- GDuplexControl ----------------------------------------------------------------

GDuplexControl::GDuplexControl(GDuplexAdapter* adapter, const GItemHelp* items)
    : GDialogControlBase(adapter, items), adapter_(adapter) {}

GDuplexControl::~GDuplexControl() { delete adapter_; }

void GDuplexControl::Show(int32_t force) {
  if (force == 0 && adapter_->IsChanged() == 0) return;
  const int16_t choice = adapter_->GetValue();
  Check(dialog_, GetItemId(0), choice != 0);
  if (choice == 0) {
    Check(dialog_, GetItemId(1), false);
    // The second box only picks between choices 1 and 2, so it has no meaning while duplex is off.
    EnableItem(1, 0);
  } else if (adapter_->IsBooklet() != 0) {
    // A booklet folds along the side of the sheet its pages stand on.
    EnableItem(1, 0);
    // Set from the orientation alone; the choice derived from the stored edge is not used here.
    Check(dialog_, GetItemId(1), adapter_->IsPortrait() == 0);
  } else {
    EnableItem(1, 1);
    Check(dialog_, GetItemId(1), choice == 2);
  }
}

// The second box is ignored when the first is clear. Choice 0 also ends a booklet, through the
// adapter's SetValue.
void GDuplexControl::Store() {
  int16_t choice = 0;
  if (IsChecked(dialog_, GetItemId(0))) choice = IsChecked(dialog_, GetItemId(1)) ? 2 : 1;
  adapter_->SetValue(choice);
}

void GDuplexControl::RefreshState() { ApplyLockState(adapter_->GetLockState()); }

// --- GPagesPerSheetControl -----------------------------------------------------------

GPagesPerSheetControl::GPagesPerSheetControl(GPagesPerSheetAdapter* adapter, const GItemHelp* items)
    : GDialogControlBase(adapter, items), adapter_(adapter) {}

GPagesPerSheetControl::~GPagesPerSheetControl() { delete adapter_; }

// Moves a typed number to the nearest layout in kPagesPerSheetRow, with ties going up: 3 becomes
// 4, 5 becomes 6, 7 becomes 6, 8 becomes 9, 12 becomes 9 and 13 becomes 16. It takes 64 bits so
// that a very large number is brought into range before it is narrowed. These cases and the row
// must be kept in step.
int16_t GPagesPerSheetControl::Normalize(int64_t pages) {
  if (pages < 1) return 1;
  if (pages == 3) return 4;
  if (pages == 5 || pages == 7) return 6;
  if (pages >= 8 && pages <= 12) return 9;
  if (pages > 12) return 16;
  // Only 1, 2, 4 and 6 get this far, so the cast loses nothing.
  return static_cast<int16_t>(pages);
}

int32_t GPagesPerSheetControl::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header == nullptr) return 0;
      if (header->code == UDN_DELTAPOS && LOWORD(header->idFrom) == GetItemId(1)) {
        // Only the sign of the delta is used, so an accelerated spin still moves one layout at a
        // time.
        Step(reinterpret_cast<const NMUPDOWN*>(lParam)->iDelta > 0 ? 1 : 0);
        return 1;
      }
      // The property sheet sends this before the page loses activation, so text still being edited
      // is stored as well.
      if (header->code == PSN_KILLACTIVE) {
        Store();
        return 1;
      }
      return 0;
    }
    case WM_VSCROLL:
      // Takes the selection off the edit's text and puts the caret at its start.
      SendDlgItemMessageW(dialog_, GetItemId(0), EM_SETSEL, 0, 0);
      return 0;
    case WM_COMMAND: {
      const uint16_t item = LOWORD(wParam);
      const WORD code = HIWORD(wParam);
      if (item == GetItemId(0) && code == EN_KILLFOCUS) {
        Store();
        // Forced, because the new number decides whether the border and order items are enabled.
        Show(1);
        return 1;
      }
      // A change of the border box or the order stores the whole group, including whatever number
      // is in the edit.
      if ((item == GetItemId(3) && code == BN_CLICKED) ||
          (item == GetItemId(5) && (code == BN_CLICKED || code == CBN_SELCHANGE))) {
        Store();
        return 1;
      }
      return 0;
    }
    default:
      return 0;
  }
}

void GPagesPerSheetControl::OnAttach() {
  // UDM_SETRANGE expects the maximum in the low word and the minimum in the high word.
  SendDlgItemMessageW(dialog_, GetItemId(1), UDM_SETRANGE, 0,
                      MAKELPARAM(static_cast<WORD>(kMaximum), static_cast<WORD>(kMinimum)));
  SendDlgItemMessageW(dialog_, GetItemId(1), UDM_SETPOS, 0, MAKELPARAM(kMinimum, 0));
  orders_.Bind(dialog_, GetItemId(5));
  // Emptied first, so that attaching again does not list the orders twice.
  orders_.Clear();
  std::vector<int16_t> choices;
  adapter_->GetPageOrderChoices(choices);
  for (const int16_t order : choices) {
    RWWString text;
    LoadDisplayString(static_cast<uint16_t>(GPagesPerSheetAdapter::GetPageOrderStringId(order)),
                      text);
    // Each entry carries its order number, so selecting and storing do not depend on its position
    // in the list.
    orders_.AddStringWithData(text, order);
  }
}

void GPagesPerSheetControl::Show(int32_t force) {
  if (force == 0 && adapter_->IsChanged() == 0) return;
  const int16_t pages = adapter_->GetValue();
  ShowNumber(dialog_, GetItemId(0), pages);
  // With one page per sheet there is nothing to frame or arrange. The border box is only cleared
  // on screen; the stored border setting stays as it is.
  if (pages == 1) {
    Check(dialog_, GetItemId(3), false);
    for (int32_t index : {3, 4, 5}) EnableItem(index, 0);
  } else {
    for (int32_t index : {3, 4, 5}) EnableItem(index, 1);
    Check(dialog_, GetItemId(3), adapter_->GetBorders() != 0);
  }
  orders_.SelectByData(adapter_->GetOrder());
}

// Stores the number first and the border and order after it, since those two are only taken over
// for more than one page. Typed text that is no number changes no setting at all.
void GPagesPerSheetControl::Store() {
  const RWWString text = ItemText(dialog_, GetItemId(0));
  int64_t typed = 0;
  if (!ItemNumber(dialog_, GetItemId(0), &typed)) {
    // Nothing is stored; the edit shows the number in force again, so that
    // a later store (the page left, a box clicked) does not say it again.
    Tell(kPagesNotANumber, text);
    Show(1);
    return;
  }
  const int16_t pages = Normalize(typed);
  // Stored before Tell is called, because the message includes the value the adapter then holds.
  // Typing 8 stores 9, and the message gets both numbers.
  adapter_->SetValue(pages);
  if (pages != typed) {
    Tell(kPagesMoved, text);
    Show(1);
  }
  // With one page the border box has been cleared by Show and is disabled, so storing it would
  // overwrite the border setting with something the user did not choose.
  if (pages <= 1) return;
  adapter_->SetBorders(IsChecked(dialog_, GetItemId(3)) ? 1 : 0);
  // Without a selection there is no entry to take data from, so order 0 is stored.
  const int32_t order = orders_.GetCurSel() < 0 ? 0 : orders_.GetSelectedData();
  adapter_->SetOrder(static_cast<int16_t>(order));
}

// The placeholders are filled in a fixed order: the typed text, the minimum, the maximum and the
// value in force. The message strings depend on that order.
void GPagesPerSheetControl::Tell(uint16_t textId, const RWWString& typed) {
  RWWString text, caption;
  LoadDisplayString(textId, text);
  LoadDisplayString(kPagesCaption, caption);
  text = uiext_detail::FillPlaceholders(
      text, {typed, NumberText(kMinimum), NumberText(kMaximum), NumberText(adapter_->GetValue())});
  ShowMessage(text.data(), caption.data(), MB_ICONEXCLAMATION);
}

void GPagesPerSheetControl::RefreshState() {
  const int16_t state = adapter_->GetLockState();
  ApplyLockState(state);
  // In any other lock state the items stay as ApplyLockState left them; enabling them below would
  // override the lock.
  if (state != kLockShown) return;
  // The same test as in Show, so both agree on when the border and order items can be used.
  const int32_t several = adapter_->GetValue() != 1 ? 1 : 0;
  for (int32_t index : {3, 4, 5}) EnableItem(index, several);
}

// Moves to the neighbouring layout and wraps round at the ends: from 4 up to 6 or down to 2, from
// 16 up to 1, from 1 down to 16. The edit is stored first, so the step starts from what was typed;
// a typed 5 is first moved to 6, and a step up then gives 9.
void GPagesPerSheetControl::Step(int32_t up) {
  Store();
  const int16_t pages = adapter_->GetValue();
  int16_t next = 0;
  if (up != 0) {
    // Kept when no layout is larger, which makes the wrap from the last to the first.
    next = kPagesPerSheetRow.front();
    for (const int16_t candidate : kPagesPerSheetRow)
      if (candidate > pages) {
        next = candidate;
        break;
      }
  } else {
    next = kPagesPerSheetRow.back();
    // Searched from the end, so the first hit is the largest layout below the current one.
    for (auto it = kPagesPerSheetRow.rbegin(); it != kPagesPerSheetRow.rend(); ++it)
      if (*it < pages) {
        next = *it;
        break;
      }
  }
  adapter_->SetValue(next);
}

// --- GQualityChoiceControl -----------------------------------------------------------

GQualityChoiceControl::GQualityChoiceControl(GSetting255Adapter* adapter, const GItemHelp* items)
    : GDialogControlBase(adapter, items), adapter_(adapter) {}

GQualityChoiceControl::~GQualityChoiceControl() { delete adapter_; }

void GQualityChoiceControl::Show(int32_t force) {
  if (force == 0 && adapter_->IsChanged() == 0) return;
  // The items are only hidden; the marks below are still set, so a later Store reads a defined
  // state from them.
  if (adapter_->GetConfiguration566() == 0)
    for (int32_t index = 0; index <= 4; ++index) ShowItem(index, 0);
  const int16_t value = adapter_->GetValue();
  // Values 0 to 2 belong to items 1 to 3, so value 1 marks item 2. Any other value marks item 4.
  const int32_t checked = value >= 0 && value <= 2 ? value + 1 : 4;
  for (int32_t index = 1; index <= 4; ++index) Check(dialog_, GetItemId(index), index == checked);
}

void GQualityChoiceControl::Store() {
  // Stands when none of the items 1 to 3 is checked. A setting outside 0 to 3 is shown as item 4
  // and therefore becomes 3 once stored.
  int16_t value = 3;
  for (int16_t index = 1; index <= 3; ++index)
    if (IsChecked(dialog_, GetItemId(index))) {
      value = static_cast<int16_t>(index - 1);
      break;
    }
  adapter_->SetValue(value);
}

void GQualityChoiceControl::RefreshState() { ApplyLockState(adapter_->GetLockState()); }

// --- GLayoutFrameControl -----------------------------------------------------------

GGroupFrameControl::GGroupFrameControl(GSettingAdapterBase* adapter, const GItemHelp* items,
                                       std::vector<uint16_t> held)
    : GDialogControlBase(adapter, items), adapter_(adapter), held_(std::move(held)) {}

GGroupFrameControl::~GGroupFrameControl() { delete adapter_; }

void GGroupFrameControl::Show(int32_t) {}

void GGroupFrameControl::Store() {}

// Shows the frame while at least one of the items it surrounds is visible. It reads the windows'
// present state, so it has to run after those items have been shown or hidden. IsWindowVisible
// also takes the parent windows into account.
void GGroupFrameControl::RefreshState() {
  bool anyShown = false;
  for (const uint16_t item : held_) {
    HWND window = GetDlgItem(dialog_, item);
    anyShown = anyShown || (window != nullptr && IsWindowVisible(window) != FALSE);
  }
  ShowItem(0, anyShown ? 1 : 0);
}

GLayoutFrameControl::GLayoutFrameControl(GFinishingFrameAdapter* adapter, const GItemHelp* items)
    : GDialogControlBase(adapter, items), adapter_(adapter) {}

GLayoutFrameControl::~GLayoutFrameControl() { delete adapter_; }

void GLayoutFrameControl::Show(int32_t) {}

void GLayoutFrameControl::Store() {}

// Moves the frame's top edge to the adapter's extent and leaves its left, right and bottom edges
// in place. Since the bottom does not move, running this repeatedly gives the same result.
void GLayoutFrameControl::RefreshState() {
  HWND frame = GetDlgItem(dialog_, GetItemId(0));
  RECT placed{};
  if (frame == nullptr || GetWindowRect(frame, &placed) == FALSE) return;
  POINT topLeft{placed.left, placed.top};
  POINT bottomRight{placed.right, placed.bottom};
  // GetWindowRect answers in screen coordinates, but MoveWindow places a child window in its
  // parent's client coordinates.
  ScreenToClient(dialog_, &topLeft);
  ScreenToClient(dialog_, &bottomRight);
  // The extent is in dialog units; MapDialogRect turns it into pixels for the dialog's font. Only
  // the top member is used.
  RECT top{0, adapter_->GetFrameExtent(), 0, 0};
  MapDialogRect(dialog_, &top);
  // The height is the old bottom less the new top: with the bottom at 300 pixels and the top
  // mapped to 75, the frame becomes 225 high.
  MoveWindow(frame, topLeft.x, top.top, bottomRight.x - topLeft.x, bottomRight.y - top.top, TRUE);
  ShowItem(0, 1);
}
