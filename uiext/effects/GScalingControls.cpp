/*
 * Lets the user print a document on another paper size and set its scale in percent, through two
 * dialog controls that each work on the settings by an adapter. OnMessage turns dialog messages
 * into Store, which reads the items and writes the settings; Show goes the other way and, unless
 * forced, does nothing while no watched setting has changed. RefreshState only enables or locks
 * items. The two controls meet in the settings alone: once paper substitution is on, the scaling
 * control shows the percentage computed by GetFitScale instead of the stored one.
 */
#include "uiext/effects/GScalingControls.h"

#include <algorithm>
#include <string>

#include "device/GAttributeIds.h"
#include "device/GMedia.h"
#include "device/GResourceMapping.h"
#include "foundation/GStringConversion.h"
#include "uiext/framework/GNumberTextPriv.h"
#include "uiext/framework/GSettingsAccess.h"
#include "uiext/framework/GSettingsDocument.h"
#include "uiext/framework/GUIUtilities.h"
#include "uiext/framework/GUiStateIds.h"
#include "uiext/paper/GCustomSizeAdapter.h"

namespace {

// Narrows the setting to 16 bits, the width the lock states are handled in.
int16_t ValueOf(const GSettingsAccess& access, int32_t id) {
  return static_cast<int16_t>(ReadSettingValue(access, id));
}

// Reads at most 63 characters, since the buffer's last place is for the terminating null; a longer
// text is cut there.
RWWString ItemText(HWND dialog, uint16_t itemId) {
  char16_t buffer[64] = {};
  GetDlgItemTextW(dialog, itemId, buffer, 64);
  return RWWString(buffer);
}

// False when the text is not a whole number. The value is 64 bits wide so that a typed number far
// past the 16-bit range can still be compared with the limits.
bool ItemNumber(HWND dialog, uint16_t itemId, int64_t* value) {
  return uiext_detail::ReadSigned(uiext_detail::AsciiText(ItemText(dialog, itemId)), value);
}

// Shows `value` in the edit unless it already holds that number.
void ShowNumber(HWND dialog, uint16_t itemId, int32_t value) {
  // The comparison is by number and not by text, so an edit that already means `value` is not
  // rewritten under the user's caret.
  int64_t shown = 0;
  if (ItemNumber(dialog, itemId, &shown) && shown == value) return;
  const std::string digits = std::to_string(value);
  SetItemTextIfChanged(dialog, itemId, RWWString(std::u16string(digits.begin(), digits.end())));
}

// Callback of the form enumeration. `user` must be the GPaperSubstitutionControl that
// FillPaperList passes, because the cast cannot check it. A form without a mapping is skipped, and
// the 1 returned for it lets the enumeration go on.
int32_t AddListedPaper(GResourceMapping* mapping, uint32_t, void* user, int32_t*,
                       const char* formName) {
  if (mapping == nullptr) return 1;
  RWWString name;
  NarrowToWide(formName != nullptr ? formName : "", name);
  return static_cast<GPaperSubstitutionControl*>(user)->AddPaperSize(mapping->GetDeviceId(), name);
}

// The papers with a name string of their own.
struct GPaperString {
  // The document's paper number, matched against the value of setting 260.
  int16_t paperId;
  int16_t stringId;
};
constexpr GPaperString kPaperStrings[] = {
    {1, 11600},  {6, 11601},  {17, 11602}, {27, 11603}, {23, 11604},
    {22, 11605}, {21, 11606}, {40, 11608}, {39, 11609}, {14, 11610},
    {13, 11611}, {15, 11612}, {8, 11613},  {16, 11614}, {41, 11615},
};
constexpr int16_t kCustomPaperString = 11616;
constexpr int16_t kOtherPaperString = 11617;

// `value` within [minimum, maximum]; a range given upside down yields its
// minimum rather than undefined behaviour.
int64_t Limit(int64_t value, int16_t minimum, int16_t maximum) {
  // Taking the lower bound last is what makes an upside-down range yield its minimum: for a range
  // of 400 to 25, the value 100 first becomes 25 and then 400.
  return std::max<int64_t>(std::min<int64_t>(value, maximum), minimum);
}

// Scaling in percent when a paper is not scaled.
constexpr int16_t kFullSize = 100;

// What the scaling edit says of a typed text it did not store as typed, and
// the caption.
constexpr uint16_t kScaleNotANumber = 11065;
constexpr uint16_t kScaleLimited = 11066;
constexpr uint16_t kScaleCaption = 11068;

// The digits and the minus sign are ASCII, so widening them one by one gives valid UTF-16.
RWWString DecimalText(int64_t value) {
  const std::string digits = std::to_string(value);
  return RWWString(std::u16string(digits.begin(), digits.end()));
}

}  // namespace

// --- GPaperSubstitutionAdapter ---------------------------------------------------

GPaperSubstitutionAdapter::GPaperSubstitutionAdapter(GSettingsDocument* document)
    : GNamedSettingAdapter(document, AttributeId::kFitToSize) {}

int16_t GPaperSubstitutionAdapter::GetLockState() {
  return ValueOf(document_->GetStatusSettings(), UiStateId::kPaperSubstitutionLock);
}

int32_t GPaperSubstitutionAdapter::IsChanged() {
  const GSettingsAccess settings = document_->GetSettings();
  for (int32_t id : {AttributeId::kFitToSize, AttributeId::kFitPaperSize, AttributeId::kPaperSize})
    if (settings.IsChanged(id) != 0) return 1;
  return 0;
}

int16_t GPaperSubstitutionAdapter::GetPaperSize() {
  return GetSettingValue(AttributeId::kPaperSize);
}

int16_t GPaperSubstitutionAdapter::GetTargetPaper() {
  return GetSettingValue(AttributeId::kFitPaperSize);
}

int32_t GPaperSubstitutionAdapter::SetTargetPaper(int16_t paperId) {
  return document_->GetSettings().SetValue(AttributeId::kFitPaperSize, paperId);
}

int32_t GPaperSubstitutionAdapter::GetFitFlag() {
  return GetSettingValue(AttributeId::kFitProportional) == 1 ? 1 : 0;
}

// Stores 1 for a nonzero flag, because GetFitFlag takes exactly 1 as on.
int32_t GPaperSubstitutionAdapter::SetFitFlag(int32_t flag) {
  return document_->GetSettings().SetValue(AttributeId::kFitProportional, flag != 0 ? 1 : 0);
}

int32_t GPaperSubstitutionAdapter::EnumeratePapers(GDriverContextBase::GFormCallback callback,
                                                   void* context) {
  return document_->EnumerateForms(callback, context);
}

// Looks in the table first and asks about custom sizes after that. Paper 8 gives 11613 straight
// away; paper 9 has no row, so it gives 11616 if it counts as custom and 11617 otherwise.
int16_t GPaperSubstitutionAdapter::GetPaperStringId() {
  const int16_t paperId = GetPaperSize();
  for (const GPaperString& paper : kPaperStrings)
    if (paper.paperId == paperId) return paper.stringId;
  return GCustomSizeAdapter::IsCustomPaper(paperId) ? kCustomPaperString : kOtherPaperString;
}

// --- GPaperSubstitutionControl -----------------------------------------------------

GPaperSubstitutionControl::GPaperSubstitutionControl(GPaperSubstitutionAdapter* adapter,
                                                     GCustomSizeAdapter* customSizes,
                                                     const GItemHelp* items)
    : GDialogControlBase(adapter, items), adapter_(adapter), customSizes_(customSizes) {}

// The control takes over both adapters from its creator, so neither may be shared with another
// owner or deleted elsewhere.
GPaperSubstitutionControl::~GPaperSubstitutionControl() {
  delete adapter_;
  delete customSizes_;
}

// Notifications of the paper list end here: a new selection is stored, the others return 0 without
// reaching the base class. The rest, the two check boxes included, is left to the base class.
int32_t GPaperSubstitutionControl::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_COMMAND || LOWORD(wParam) != GetItemId(1))
    return GDialogControlBase::OnMessage(message, wParam, lParam);
  if (HIWORD(wParam) != CBN_SELCHANGE) return 0;
  Store();
  return 1;
}

// The list must be bound before it is filled, as FillPaperList works through papers_.
void GPaperSubstitutionControl::OnAttach() {
  papers_.Bind(dialog_, GetItemId(1));
  FillPaperList();
}

// Clearing first keeps a refill from listing the papers twice. It also drops the selection, which
// Show sets again afterwards.
void GPaperSubstitutionControl::FillPaperList() {
  papers_.Clear();
  adapter_->EnumeratePapers(&AddListedPaper, this);
}

// The paper number travels as the item's data; Show selects by it and Store reads it back, so
// neither depends on the names or their order.
int32_t GPaperSubstitutionControl::AddPaperSize(int16_t paperId, const RWWString& name) {
  papers_.AddStringWithData(name, paperId);
  return 1;
}

void GPaperSubstitutionControl::Show(int32_t force) {
  // A change of the custom sizes is a reason of its own to go on, even when the adapter's settings
  // are unchanged, because it can alter the list.
  const bool listChanged = customSizes_->IsChanged() != 0;
  if (force == 0 && adapter_->IsChanged() == 0 && !listChanged) return;
  RWWString label;
  if (LoadDisplayString(kLabelStringId, label) != 0)
    SetItemTextIfChanged(dialog_, GetItemId(0), label);
  const bool on = adapter_->GetValue() == 1;
  CheckDlgButton(dialog_, GetItemId(0), on ? BST_CHECKED : BST_UNCHECKED);
  // The refill has to come before the selection below, which would otherwise be lost with the old
  // items.
  if (force != 0 || listChanged) FillPaperList();
  CheckDlgButton(dialog_, GetItemId(2), adapter_->GetFitFlag() != 0 ? BST_CHECKED : BST_UNCHECKED);
  // A paper the list no longer has leaves it without a selection.
  papers_.SetCurSel(-1);
  papers_.SelectByData(adapter_->GetValue() != 0 ? adapter_->GetTargetPaper()
                                                 : adapter_->GetPaperSize());
}

// Writes the target paper even while the check box is off; in that case Show goes back to the
// document's own paper.
void GPaperSubstitutionControl::Store() {
  const int16_t paperId = papers_.GetCurSel() < 0 ? adapter_->GetPaperSize()
                                                  : static_cast<int16_t>(papers_.GetSelectedData());
  adapter_->SetTargetPaper(paperId);
  adapter_->SetValue(IsDlgButtonChecked(dialog_, GetItemId(0)) == BST_CHECKED ? 1 : 0);
  // RefreshState disables the fit box while printing on another paper is off. The flag stored
  // earlier then survives until the box can be used again.
  if (IsWindowEnabled(GetDlgItem(dialog_, GetItemId(2))) != FALSE)
    adapter_->SetFitFlag(IsDlgButtonChecked(dialog_, GetItemId(2)) == BST_CHECKED ? 1 : 0);
}

// The lock state is applied to the whole control first and the list and fit box are narrowed
// afterwards. Unless the state is kLockShown the method stops in between, since enabling single
// items would undo the lock.
void GPaperSubstitutionControl::RefreshState() {
  const int16_t state = adapter_->GetLockState();
  ApplyLockState(state);
  if (state != kLockShown) return;
  const int32_t on = adapter_->GetValue() == 1 ? 1 : 0;
  EnableItem(1, on);
  EnableItem(2, on);
}

// --- GScaleAdapter ---------------------------------------------------------------------

GScaleAdapter::GScaleAdapter(GSettingsDocument* document)
    : GRangedSettingAdapter(document, AttributeId::kScalePercent, kRangeId) {}

int16_t GScaleAdapter::GetLockState() {
  return ValueOf(document_->GetStatusSettings(), UiStateId::kScalingLock);
}

// The paper and fit settings are watched along with the scale because the displayed number can
// come from GetFitScale, which depends on them.
int32_t GScaleAdapter::IsChanged() {
  const GSettingsAccess settings = document_->GetSettings();
  for (int32_t id : {AttributeId::kScalePercent, AttributeId::kFitPaperSize,
                     AttributeId::kFitProportional, AttributeId::kFitToSize})
    if (settings.IsChanged(id) != 0) return 1;
  return 0;
}

int32_t GScaleAdapter::IsSubstitutionOn() {
  return GetSettingValue(AttributeId::kFitToSize) == 1 ? 1 : 0;
}

// Both papers are looked up with the same orientation and resolution, which makes their extents
// comparable. The result is not held to the scale's range; a larger target gives more than 100.
int16_t GScaleAdapter::GetFitScale() {
  const int16_t resolution = document_->GetDeviceResolution();
  const int32_t orientation = GetSettingValue(AttributeId::kOrientation);
  const GSettingsAccess configuration = document_->GetConfiguration();
  const GMedia* source =
      configuration.FindMedia(GetSettingValue(AttributeId::kPaperSize), orientation, resolution);
  const GMedia* target =
      configuration.FindMedia(GetSettingValue(AttributeId::kFitPaperSize), orientation, resolution);
  if (source == nullptr || target == nullptr) return kFullSize;
  if (GetSettingValue(AttributeId::kFitProportional) == 0) return kFullSize;
  const int64_t sourceWidth = source->GetSize().GetX();
  const int64_t sourceHeight = source->GetSize().GetY();
  // A medium without an extent cannot be fitted.
  if (sourceWidth <= 0 || sourceHeight <= 0) return kFullSize;
  // Multiplying before dividing keeps the percentage, and 64 bits keep the product from
  // overflowing. A source of 200 by 300 and a target of 150 by 180 give 75 and 60, so 60 is used
  // and both sides fit.
  const int64_t scale = std::min(100 * int64_t{target->GetSize().GetX()} / sourceWidth,
                                 100 * int64_t{target->GetSize().GetY()} / sourceHeight);
  // A tiny source can give a ratio past 16 bits: an extent of 1 onto 4000 on both sides makes
  // 400000, which is held at 32767 instead of wrapping.
  return static_cast<int16_t>(std::clamp<int64_t>(scale, 0, INT16_MAX));
}

// --- GScalingControl ----------------------------------------------------------------------

GScalingControl::GScalingControl(GScaleAdapter* adapter, const GItemHelp* items)
    : GDialogControlBase(adapter, items),
      adapter_(adapter),
      maximum_(adapter->GetMaximum()),
      minimum_(adapter->GetMinimum()),
      step_(adapter->GetStep()),
      page_(10 * step_) {}

GScalingControl::~GScalingControl() { delete adapter_; }

int32_t GScalingControl::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      // The edit is read when it loses the focus and not at each keystroke, so a half-typed number
      // is neither limited nor complained about.
      if (LOWORD(wParam) != GetItemId(0) || HIWORD(wParam) != EN_KILLFOCUS) return 0;
      Store();
      // Forced, so that a number Store has limited replaces the typed one in the edit.
      Show(1);
      return 1;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      // A notification from another item, or one without a header, stores the text even though the
      // edit may still have the focus.
      if (header != nullptr && LOWORD(header->idFrom) == GetItemId(0)) return 0;
      Store();
      return 1;
    }
    case WM_HSCROLL: {
      SendDlgItemMessageW(dialog_, GetItemId(0), EM_SETSEL, 0, 0);
      // Line and page steps start from the stored scale, not from the thumb or a fitted scale on
      // display. The wide type lets a step leave the range before ScrollTo limits it.
      const int64_t value = adapter_->GetValue();
      switch (LOWORD(wParam)) {
        case SB_LINELEFT:
          ScrollTo(value - step_);
          return 1;
        case SB_LINERIGHT:
          ScrollTo(value + step_);
          return 1;
        case SB_PAGELEFT:
          ScrollTo(value - page_);
          return 1;
        case SB_PAGERIGHT:
          // With a page of 50, going on from 340 gives exactly 390 and stays there, while 350
          // would give 400 and so takes the maximum.
          ScrollTo(value + page_ > kSnapAbove ? maximum_ : value + page_);
          return 1;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: {
          // The thumb stops a page short of the maximum: past 390 it means
          // the end of the bar.
          const int64_t thumb = static_cast<int16_t>(HIWORD(wParam));
          // A scroll bar's thumb gets no further than nMax - nPage + 1. For a maximum of 400 and a
          // page of 10 that is 391, so without the snap the last few percent could not be reached
          // by dragging.
          ScrollTo(thumb > kSnapAbove ? maximum_ : thumb);
          return 1;
        }
        default:
          return 0;
      }
    }
    default:
      return 0;
  }
}

void GScalingControl::OnAttach() {
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  // SIF_DISABLENOSCROLL greys the bar instead of removing it when the range leaves nothing to
  // scroll.
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
  info.nMin = minimum_;
  info.nMax = maximum_;
  // nPage is unsigned, so a negative page would turn into a huge one; it is held at 0.
  info.nPage = static_cast<UINT>(std::max(0, page_));
  info.nPos = adapter_->GetRangeValue();
  SetScrollInfo(GetDlgItem(dialog_, GetItemId(2)), SB_CTL, &info, TRUE);
}

void GScalingControl::Show(int32_t force) {
  if (force == 0 && adapter_->IsChanged() == 0) return;
  // The fitted percentage is only displayed here; the stored scale keeps its value and reappears
  // when substitution is turned off.
  const int16_t value =
      adapter_->IsSubstitutionOn() != 0 ? adapter_->GetFitScale() : adapter_->GetValue();
  ShowNumber(dialog_, GetItemId(0), value);
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_POS;
  info.nPos = value;
  SetScrollInfo(GetDlgItem(dialog_, GetItemId(2)), SB_CTL, &info,
                adapter_->GetLockState() == kLockShown ? TRUE : FALSE);
}

void GScalingControl::Store() {
  // A locked edit may be showing the fitted scale, which must not be written over the stored one.
  if (IsWindowEnabled(GetDlgItem(dialog_, GetItemId(0))) == FALSE) return;
  // Kept for the message, which quotes what was typed even after the edit has been given another
  // number.
  const RWWString text = ItemText(dialog_, GetItemId(0));
  int64_t typed = 0;
  if (!ItemNumber(dialog_, GetItemId(0), &typed)) {
    // Nothing is stored; the edit shows the scaling in force again, so
    // that the message is given once.
    Tell(kScaleNotANumber, text);
    Show(1);
    return;
  }
  // Limiting comes before narrowing to 16 bits: 70000 cast directly would become 4464 and could
  // not be told from a typed number.
  const int64_t limited = Limit(typed, minimum_, maximum_);
  // Written before the message, because Tell also reports the scale now in force.
  adapter_->SetValue(static_cast<int16_t>(limited));
  if (limited != typed) Tell(kScaleLimited, text);
}

// The placeholders are filled in this order: the typed text, the minimum, the maximum and the
// scale in force. The message texts must follow it.
void GScalingControl::Tell(uint16_t textId, const RWWString& typed) {
  RWWString text, caption;
  LoadDisplayString(textId, text);
  LoadDisplayString(kScaleCaption, caption);
  text = uiext_detail::FillPlaceholders(text, {typed, DecimalText(minimum_), DecimalText(maximum_),
                                               DecimalText(adapter_->GetValue())});
  ShowMessage(text.data(), caption.data(), MB_ICONEXCLAMATION);
}

void GScalingControl::RefreshState() { ApplyLockState(adapter_->GetLockState()); }

// The forced Show brings the edit and the thumb to the limited value, whichever scroll request it
// came from.
void GScalingControl::ScrollTo(int64_t value) {
  adapter_->SetValue(static_cast<int16_t>(Limit(value, minimum_, maximum_)));
  Show(1);
}
