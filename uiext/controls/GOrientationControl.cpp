/*
 * Maps an orientation in degrees to two radio buttons and a turn check box, and back. Show and
 * Store both ask the adapter whether the paper exists at 180 degrees, because turned portrait
 * depends on it. After writing the orientation, Store compares it with the old one and has the
 * adapter swap the duplex binding edge when the page has gone to another orientation group.
 */
#include "uiext/controls/GOrientationControl.h"

#include "device/GAttributeIds.h"
#include "uiext/framework/GSettingsAccess.h"
#include "uiext/framework/GSettingsDocument.h"

// --- GOrientationAdapter ----------------------------------------------------------

GOrientationAdapter::GOrientationAdapter(GSettingsDocument* document)
    : GNamedSettingAdapter(document, AttributeId::kOrientation) {}

// A setting that is missing reads as 0 here and matches neither edge, so nothing is written for
// it.
void GOrientationAdapter::FlipDuplexBinding() {
  GSettingsAccess settings = document_->GetSettings();
  int binding = 0;
  settings.GetValue(AttributeId::kDuplex, binding);
  if (binding == AttributeId::kDuplexShortEdge)
    settings.SetValue(AttributeId::kDuplex, AttributeId::kDuplexLongEdge);
  else if (binding == AttributeId::kDuplexLongEdge)
    settings.SetValue(AttributeId::kDuplex, AttributeId::kDuplexShortEdge);
}

bool GOrientationAdapter::IsOrientationAvailable(int32_t degrees) {
  const int16_t paper = GetSettingValue(AttributeId::kPaperSize);
  const int16_t resolution = document_->GetDeviceResolution();
  return document_->GetConfiguration().FindMedia(paper, degrees, resolution) != nullptr;
}

// --- GOrientationControl ----------------------------------------------------------

GOrientationControl::GOrientationControl(GOrientationAdapter* adapter, const GItemHelp* items)
    : GDialogControlBase(adapter, items), adapter_(adapter) {}

GOrientationControl::~GOrientationControl() { delete adapter_; }

void GOrientationControl::Show(int32_t force) {
  if (force == 0 && adapter_->IsChanged() == 0) return;
  const int16_t degrees = adapter_->GetValue();
  const auto check = [this](int32_t index, bool on) {
    CheckDlgButton(dialog_, GetItemId(index), on ? BST_CHECKED : BST_UNCHECKED);
  };
  const auto checkLandscape = [&](bool landscape) {
    // Both radio buttons are set explicitly, because CheckDlgButton does not clear the other
    // button of a group.
    check(0, !landscape);
    check(1, landscape);
  };
  if (adapter_->IsOrientationAvailable(180)) {
    checkLandscape(degrees == 90 || degrees == 270);
    check(2, degrees == 270 || degrees == 180);
  } else if (degrees == 0) {
    checkLandscape(false);
    check(2, false);
    // With plain portrait and no turned paper the check box has nothing to offer, so it is cleared
    // and disabled; the landscape branch enables it again.
    EnableItem(2, 0);
  } else {
    checkLandscape(true);
    EnableItem(2, 1);
    check(2, degrees == 270);
  }
}

void GOrientationControl::Store() {
  // Read before the write below, since the swap of the binding edge depends on the difference
  // between old and new.
  const int16_t old = adapter_->GetValue();
  const bool turned = IsDlgButtonChecked(dialog_, GetItemId(2)) == BST_CHECKED;
  int16_t degrees = 0;
  if (IsDlgButtonChecked(dialog_, GetItemId(1)) == BST_CHECKED)
    degrees = turned ? 270 : 90;
  else if (adapter_->IsOrientationAvailable(180))
    degrees = turned ? 180 : 0;
  adapter_->SetValue(degrees);
  // Turning landscape round keeps the binding edge; any other change swaps it.
  const auto folded = [](int16_t value) { return value == 270 ? int16_t{90} : value; };
  // The value is read back, so a write that did not take effect leaves the binding edge alone.
  // From 90 to 270 both sides fold to 90 and nothing is swapped; from 0 to 180 or from 0 to 90
  // they differ and the edge is swapped.
  if (folded(old) != folded(adapter_->GetValue())) adapter_->FlipDuplexBinding();
}

void GOrientationControl::RefreshState() { ApplyLockState(adapter_->GetLockState()); }
