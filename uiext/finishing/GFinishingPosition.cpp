/*
 * Links the staple position setting to its radio buttons and angle check box, and holds the paper
 * helpers that the preview also uses. Show turns the stored position into a selection and Store
 * does the reverse, both through the adapter, which also judges whether the angled corner is
 * possible. That judgement uses the paper finished on and the orientation after the pages per
 * sheet have turned it.
 */
#include "uiext/finishing/GFinishingPosition.h"

#include "device/GAttributeIds.h"
#include "uiext/finishing/GFinishingGeometryPriv.h"
#include "uiext/framework/GSettingsDocument.h"
#include "uiext/framework/GUiStateIds.h"

namespace uiext_detail {

int16_t FinishingPaper(const GSettingsAccess& settings) {
  const int32_t paperId = ReadSettingValue(settings, AttributeId::kFitToSize) == 1
                              ? AttributeId::kFitPaperSize
                              : AttributeId::kPaperSize;
  return static_cast<int16_t>(ReadSettingValue(settings, paperId));
}

bool IsUprightFinishingPaper(int16_t paperId) { return paperId == 1 || paperId == 23; }

// Two or six pages per sheet swap portrait and landscape: 0 gives 90, while 90 and 270 both give
// 0. A layout group that cannot be entered counts as 0 pages, so the orientation stays as it is.
int32_t PresentedOrientation(const GSettingsAccess& settings) {
  const int32_t orientation = ReadSettingValue(settings, AttributeId::kOrientation);
  GSettingsAccess layout = settings;
  const int pagesPerSheet = layout.Descend(AttributeId::kNupSettings) != 0
                                ? ReadSettingValue(layout, AttributeId::kNupPagesPerSheet)
                                : 0;
  if (pagesPerSheet != 2 && pagesPerSheet != 6) return orientation;
  return orientation == 0 ? 90 : 0;
}

}  // namespace uiext_detail

using namespace uiext_detail;

namespace {

// A paper the accessory never finishes at an angle.
constexpr int16_t kNoAnglePaper = 6;

// Item indexes of the control.
constexpr int32_t kCornerItem = 0;
constexpr int32_t kAngleItem = 1;
constexpr int32_t kFirstEdgeItem = 2;
constexpr int32_t kLastItem = 5;

}  // namespace

// --- GFinishingPositionAdapter -------------------------------------------------------

GFinishingPositionAdapter::GFinishingPositionAdapter(GSettingsDocument* document)
    : GNamedSettingAdapter(document, AttributeId::kStaplePosition) {}

int32_t GFinishingPositionAdapter::IsChanged() {
  GSettingsAccess settings = document_->GetSettings();
  // The orientation counts because it helps decide whether the angle box is enabled, so the
  // control must redraw even if the position is the same.
  return settings.IsChanged(AttributeId::kStaplePosition) != 0 ||
                 settings.IsChanged(AttributeId::kOrientation) != 0
             ? 1
             : 0;
}

bool GFinishingPositionAdapter::IsCornerAngleAllowed() {
  if (ReadSettingValue(document_->GetStatusSettings(), UiStateId::kFinishingOrientationLock) == 1)
    return false;
  const GSettingsAccess settings = document_->GetSettings();
  const int16_t paper = FinishingPaper(settings);
  if (paper == kNoAnglePaper) return false;
  const bool upright = IsUprightFinishingPaper(paper);
  const int32_t orientation = PresentedOrientation(settings);
  // A4 in portrait with two pages per sheet is presented at 90 and so refused, while A4 at 90 with
  // two pages becomes 0 and is allowed.
  return (orientation == 0 && upright) || ((orientation == 90 || orientation == 270) && !upright);
}

// --- GFinishingPositionControl -------------------------------------------------------

GFinishingPositionControl::GFinishingPositionControl(GFinishingPositionAdapter* adapter,
                                                     const GItemHelp* items)
    : GDialogControlBase(adapter, items), adapter_(adapter) {}

// The adapter goes with the control, so a caller must not delete it or use it afterwards.
GFinishingPositionControl::~GFinishingPositionControl() { delete adapter_; }

void GFinishingPositionControl::OnAttach() {}

void GFinishingPositionControl::Show(int32_t force) {
  if (force == 0 && adapter_->IsChanged() == 0) return;
  const int16_t position = adapter_->GetValue();
  int32_t selected = kCornerItem;
  if (position >= 3 && position <= 6) selected = kFirstEdgeItem + (position - 3);
  // The check box lies in the radio buttons' ID range: selecting clears it.
  CheckRadioButton(dialog_, GetItemId(kCornerItem), GetItemId(kLastItem), GetItemId(selected));
  // A stored 2 that does not fit the sheet shows as a plain corner: the box is clear and greyed,
  // the setting untouched.
  const bool angleAllowed = adapter_->IsCornerAngleAllowed();
  const bool angled = position == GFinishingPositionAdapter::kAngledCorner && angleAllowed;
  CheckDlgButton(dialog_, GetItemId(kAngleItem), angled ? BST_CHECKED : BST_UNCHECKED);
  const bool cornerChosen = position == GFinishingPositionAdapter::kCorner ||
                            position == GFinishingPositionAdapter::kAngledCorner;
  EnableItem(kAngleItem, angleAllowed && cornerChosen ? 1 : 0);
}

void GFinishingPositionControl::Store() {
  const auto checked = [this](int32_t index) {
    return IsDlgButtonChecked(dialog_, GetItemId(index)) == BST_CHECKED;
  };
  int16_t position = GFinishingPositionAdapter::kCorner;
  if (checked(kCornerItem)) {
    // The box is read only with the corner chosen, so it cannot alter an edge position; item 2
    // gives 3 and item 5 gives 6.
    if (checked(kAngleItem)) position = GFinishingPositionAdapter::kAngledCorner;
  } else {
    for (int32_t index = kFirstEdgeItem; index <= kLastItem; ++index)
      if (checked(index)) {
        position = static_cast<int16_t>(3 + (index - kFirstEdgeItem));
        break;
      }
  }
  adapter_->SetValue(position);
}

void GFinishingPositionControl::RefreshState() { ApplyLockState(adapter_->GetLockState()); }
