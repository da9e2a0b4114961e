/*
 * Turns the choice between automatic and custom colour matching into a stored mode and, for
 * automatic, a copy of the configuration's values in the job. SetColorMode derives the mode from
 * two media type codes and hands it to StoreColorMode. GetColorMode judges by comparing the job's
 * values with the configuration's, and stores the mode again when they agree, so showing the
 * control can write a setting.
 */
#include "uiext/quality/GColorMode.h"

#include "device/GAttributeIds.h"
#include "device/GChromaWiseAttribute.h"
#include "rw/RWCString.h"
#include "uiext/framework/GSettingsAccess.h"
#include "uiext/framework/GSettingsDocument.h"
#include "uiext/framework/GUIUtilities.h"
#include "uiext/paper/GTrayMedia.h"

namespace {

constexpr int16_t kTransparency = 11105;
constexpr uint16_t kMatchingClass = 792;

// The cast relies on the class number passed to the lookup. A null result passes through, and
// callers must test for it.
GChromaWiseAttribute* MatchingIn(const GSettingsAccess& access, int32_t id) {
  return static_cast<GChromaWiseAttribute*>(access.FindOfClass(id, kMatchingClass));
}

int16_t MediaCode(GSettingsDocument* document, int32_t id) {
  RWCString name;
  document->GetSettings().GetNarrowString(id, name);
  return MediaTypeCode(document, name);
}

bool IsAutomatic(int mode) { return mode >= 7 && mode <= 10; }

}  // namespace

// For example, 11105 with 11101 gives 9, 11101 with 11105 gives 10, and 11101 with 11102 gives 7.
int16_t AutomaticColorMode(int16_t firstCode, int16_t otherCode) {
  if (firstCode == kTransparency) return otherCode == kTransparency ? 8 : 9;
  return otherCode == kTransparency ? 10 : GColorModeAdapter::kAutomaticMode;
}

void StoreColorMode(GSettingsDocument* document, int16_t mode) {
  GSettingsAccess settings = document->GetSettings();
  // The mode is written before the attributes are looked up, so it is stored even when one of them
  // is missing or nothing needs copying.
  settings.SetValue(AttributeId::kColorMatchingSource, mode);
  if (!IsAutomatic(mode)) return;
  const int32_t sourceId = mode == GColorModeAdapter::kAutomaticMode
                               ? AttributeId::kPaperColorMatching
                               : AttributeId::kTransparencyColorMatching;
  const GChromaWiseAttribute* source = MatchingIn(document->GetConfiguration(), sourceId);
  GChromaWiseAttribute* target = MatchingIn(settings, AttributeId::kChromaWise);
  // Equal values end here, so no change is recorded for them. GetColorMode depends on this: it
  // gets here with values already equal, and only the mode is rewritten.
  if (source == nullptr || target == nullptr || target->HasSameSettings(*source)) return;
  document->RecordChange(*target, nullptr);
  target->CopySettings(*source);
}

GColorModeAdapter::GColorModeAdapter(GSettingsDocument* document) : GSettingAdapterBase(document) {}

void GColorModeAdapter::SetColorMode(int16_t mode) {
  // An automatic mode passed in is only a request, and its number is replaced. Asking for 7 while
  // only the first pages use a transparency stores 9.
  if (IsAutomatic(mode))
    mode = AutomaticColorMode(MediaCode(document_, AttributeId::kMediaTypeName),
                              MediaCode(document_, AttributeId::kOtherPagesMediaTypeName));
  else
    mode = kCustomMode;
  StoreColorMode(document_, mode);
}

int16_t GColorModeAdapter::GetColorMode() {
  const bool transparency =
      MediaCode(document_, AttributeId::kMediaTypeName) == kTransparency ||
      MediaCode(document_, AttributeId::kOtherPagesMediaTypeName) == kTransparency;
  const GChromaWiseAttribute* defaults = MatchingIn(
      document_->GetConfiguration(),
      transparency ? AttributeId::kTransparencyColorMatching : AttributeId::kPaperColorMatching);
  const GChromaWiseAttribute* job = MatchingIn(document_->GetSettings(), AttributeId::kChromaWise);
  // This exit stores nothing, so the mode setting can still hold an automatic number while the
  // answer is 6.
  if (defaults == nullptr || job == nullptr || !job->HasSameSettings(*defaults)) return kCustomMode;
  SetColorMode(kAutomaticMode);
  int mode = 0;
  // Read back because SetColorMode may have stored 8, 9 or 10 instead of the 7 it was given.
  document_->GetSettings().GetValue(AttributeId::kColorMatchingSource, mode);
  return static_cast<int16_t>(mode);
}

int32_t GColorModeAdapter::IsChanged() {
  return document_->GetSettings().IsChanged(AttributeId::kChromaWise);
}

// --- GColorModeControl ---------------------------------------------------------

GColorModeControl::GColorModeControl(GColorModeAdapter* adapter, const GItemHelp* items)
    : GDialogControlBase(adapter, items), adapter_(adapter) {}

GColorModeControl::~GColorModeControl() { delete adapter_; }

int32_t GColorModeControl::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DRAWITEM && LOWORD(wParam) == GetItemId(2)) {
    const auto* record = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    // Left edge, centred vertically; the mask lets the page show through.
    if (record != nullptr && record->itemAction == ODA_DRAWENTIRE)
      DrawBitmapInWindow(GetDlgItem(dialog_, GetItemId(2)), kPictureId, kPictureMaskId, 1, 2);
    return 0;
  }
  // The low word of wParam is a control ID for these two messages, but not for messages in
  // general, so the message is tested as well.
  const uint16_t item = LOWORD(wParam);
  if ((message == WM_COMMAND || message == WM_DRAWITEM) &&
      (item == GetItemId(0) || item == GetItemId(1)))
    return GDialogControlBase::OnMessage(message, wParam, lParam);
  return 0;
}

void GColorModeControl::OnAttach() {}

void GColorModeControl::Show(int32_t force) {
  if (force == 0 && adapter_->IsChanged() == 0) return;
  const bool automatic = IsAutomatic(adapter_->GetColorMode());
  CheckRadioButton(dialog_, GetItemId(0), GetItemId(1), GetItemId(automatic ? 0 : 1));
}

void GColorModeControl::Store() {
  // The custom choice leaves the matching values alone. Until they are edited to differ from the
  // configuration's, GetColorMode still answers with an automatic mode.
  adapter_->SetColorMode(IsDlgButtonChecked(dialog_, GetItemId(0)) == BST_CHECKED
                             ? GColorModeAdapter::kAutomaticMode
                             : GColorModeAdapter::kCustomMode);
}

void GColorModeControl::RefreshState() {
  ApplyLockState(adapter_->GetLockState());
  // Must follow ApplyLockState, so that the custom button ends up enabled whatever the lock state
  // did to it.
  EnableItem(1, 1);
}
