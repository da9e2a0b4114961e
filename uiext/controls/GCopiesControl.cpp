/*
 * Ties a number edit and its up-down arrows to a setting whose bounds come from the device
 * configuration. The control reads maximum, minimum and step once, when it is built, and limits
 * typed and stepped values to them. Leaving the edit stores the text and then shows the setting
 * again; an arrow stores the text first and then steps from it. Texts that are refused or limited
 * are reported through Tell.
 */
#include "uiext/controls/GCopiesControl.h"

#include <algorithm>
#include <string>

#include "device/GAttributeIds.h"
#include "uiext/framework/GNumberTextPriv.h"
#include "uiext/framework/GSettingsAccess.h"
#include "uiext/framework/GSettingsDocument.h"
#include "uiext/framework/GUIUtilities.h"

using uiext_detail::AsciiText;
using uiext_detail::FillPlaceholders;
using uiext_detail::ReadUnsigned;

namespace {

constexpr int16_t kNoRangeMaximum = 32767;
// What the copies edit says of a typed text it did not store as typed, and
// the caption.
constexpr uint16_t kCopiesNotANumber = 11030;
constexpr uint16_t kCopiesLimited = 11031;
constexpr uint16_t kOneCopyLimited = 11069;
constexpr uint16_t kCopiesCaption = 11014;

RWWString CopiesNumber(int64_t value) {
  const std::string digits = std::to_string(value);
  return RWWString(std::u16string(digits.begin(), digits.end()));
}

// At most 63 characters are read; a longer text is cut. A failed read leaves the zeroed buffer,
// hence an empty text.
RWWString ItemText(HWND dialog, uint16_t itemId) {
  char16_t buffer[64] = {};
  GetDlgItemTextW(dialog, itemId, buffer, 64);
  return RWWString(buffer);
}

}  // namespace

// --- GRangedSettingAdapter -------------------------------------------------------

GRangedSettingAdapter::GRangedSettingAdapter(GSettingsDocument* document, const int32_t& settingId,
                                             const int32_t& rangeId)
    : GNamedSettingAdapter(document, settingId), rangeId_(rangeId) {}

int16_t GRangedSettingAdapter::GetMaximum() {
  int16_t value = 0;
  // A zero result means the configuration gives no maximum, and the largest int16_t then stands in
  // for it.
  return document_->GetConfiguration().GetMaximum(rangeId_, value) != 0 ? value : kNoRangeMaximum;
}

int16_t GRangedSettingAdapter::GetMinimum() {
  int16_t value = 0;
  document_->GetConfiguration().GetMinimum(rangeId_, value);
  return value;
}

int16_t GRangedSettingAdapter::GetStep() {
  int16_t value = 0;
  document_->GetConfiguration().GetStep(rangeId_, value);
  return value;
}

int16_t GRangedSettingAdapter::GetRangeValue() {
  int16_t value = 0;
  document_->GetConfiguration().GetRangeValue(rangeId_, value);
  return value;
}

GCopiesAdapter::GCopiesAdapter(GSettingsDocument* document)
    : GRangedSettingAdapter(document, AttributeId::kCopies, AttributeId::kCopiesRange) {}

// --- GCopiesControl -------------------------------------------------------------------

GCopiesControl::GCopiesControl(GRangedSettingAdapter* adapter, const GItemHelp* items)
    : GDialogControlBase(adapter, items),
      adapter_(adapter),
      maximum_(adapter->GetMaximum()),
      minimum_(adapter->GetMinimum()),
      step_(adapter->GetStep()) {}

GCopiesControl::~GCopiesControl() { delete adapter_; }

int32_t GCopiesControl::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header == nullptr || LOWORD(header->idFrom) != GetItemId(1)) return 0;
      if (header->code == UDN_DELTAPOS) {
        const auto* change = reinterpret_cast<const NMUPDOWN*>(lParam);
        // Only the sign of iDelta counts: with a step of 1, an iDelta of -5 lowers the value by 1.
        StepBy(change->iDelta < 1 ? -step_ : step_);
      }
      return 1;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) != GetItemId(0) || HIWORD(wParam) != EN_KILLFOCUS) return 0;
      Store();
      // Forced, because a refused text leaves the setting unchanged and could otherwise stay in
      // the edit: after "abc" the stored number is written back.
      Show(1);
      return 1;
    case WM_VSCROLL:
      SendDlgItemMessageW(dialog_, GetItemId(0), EM_SETSEL, 0, 0);
      return 0;
    default:
      return 0;
  }
}

void GCopiesControl::OnAttach() {
  // UDM_SETRANGE takes the maximum in the low word and the minimum in the high word.
  SendDlgItemMessageW(dialog_, GetItemId(1), UDM_SETRANGE, 0,
                      MAKELPARAM(static_cast<WORD>(maximum_), static_cast<WORD>(minimum_)));
  SendDlgItemMessageW(dialog_, GetItemId(1), UDM_SETPOS, 0,
                      MAKELPARAM(static_cast<WORD>(adapter_->GetRangeValue()), 0));
}

void GCopiesControl::Show(int32_t force) {
  if (force == 0 && adapter_->IsChanged() == 0) return;
  const int16_t value = adapter_->GetValue();
  uint64_t shown = 0;
  // Compares numbers rather than texts, so an edit that already reads as the value is not
  // rewritten. The sign test comes first because the cast would turn a negative value into a huge
  // one.
  const bool showsValue = value >= 0 &&
                          ReadUnsigned(AsciiText(ItemText(dialog_, GetItemId(0))), &shown) &&
                          shown == static_cast<uint64_t>(value);
  if (!showsValue) {
    const std::string digits = std::to_string(value);
    SetItemTextIfChanged(dialog_, GetItemId(0),
                         RWWString(std::u16string(digits.begin(), digits.end())));
  }
  ShowItem(2, value == 1 ? 1 : 0);
  ShowItem(3, value == 1 ? 0 : 1);
}

// With a range of 1 to 999, 1500 is stored as 999 and 0 as 1, the latter with the message for one
// copy. A text that is not a number stores nothing.
void GCopiesControl::Store() {
  const RWWString text = ItemText(dialog_, GetItemId(0));
  uint64_t typed = 0;
  if (!ReadUnsigned(AsciiText(text), &typed)) {
    Tell(kCopiesNotANumber, text);
    return;
  }
  // Compared as typed: a number past any integer is simply above the maximum.
  const int64_t limited = typed > static_cast<uint64_t>(maximum_)
                              ? maximum_
                              : std::max<int64_t>(static_cast<int64_t>(typed), minimum_);
  // Stored before Tell, which quotes the adapter's value as the number now in force.
  adapter_->SetValue(static_cast<int16_t>(limited));
  if (static_cast<uint64_t>(limited) != typed)
    Tell(limited == 1 ? kOneCopyLimited : kCopiesLimited, text);
}

void GCopiesControl::Tell(uint16_t textId, const RWWString& typed) {
  RWWString text, caption;
  LoadDisplayString(textId, text);
  LoadDisplayString(kCopiesCaption, caption);
  text = FillPlaceholders(text, {typed, CopiesNumber(minimum_), CopiesNumber(maximum_),
                                 CopiesNumber(adapter_->GetValue())});
  ShowMessage(text.data(), caption.data(), MB_ICONEXCLAMATION);
}

void GCopiesControl::RefreshState() { ApplyLockState(adapter_->GetLockState()); }

// Store comes first so that a number typed but not yet stored counts: with 1 stored, 12 typed and
// a step of 1, one step up gives 13. The sum is made in 32 bits, so 32767 + 1 is capped to the
// maximum instead of wrapping.
void GCopiesControl::StepBy(int32_t amount) {
  Store();
  int32_t value = adapter_->GetValue() + amount;
  value = std::max<int32_t>(value, minimum_);
  value = std::min<int32_t>(value, maximum_);
  adapter_->SetValue(static_cast<int16_t>(value));
}
