#include <algorithm>

#include "device/GAttributeIds.h"
#include "device/GMedia.h"
#include "uiext/finishing/GAccessoryRulesPriv.h"
#include "uiext/framework/GConstraintRuleBase.h"
#include "uiext/framework/GSettingsDocument.h"
#include "uiext/framework/GUIUtilities.h"

namespace uiext_detail {

namespace {

constexpr uint16_t kQuestionCaption = 5100;

// A side of `dots` at `resolution` dpi lies from `low` to `high` hundredths
// of an inch; compared in whole numbers so that a bound is met exactly.
bool SideWithin(int32_t dots, int32_t resolution, int32_t low, int32_t high) {
  const int64_t hundredths = static_cast<int64_t>(dots) * 100;
  return hundredths >= static_cast<int64_t>(low) * resolution &&
         hundredths <= static_cast<int64_t>(high) * resolution;
}

}  // namespace

bool ContainsAny(const std::vector<int32_t>& changed, std::initializer_list<int32_t> ids) {
  return std::any_of(ids.begin(), ids.end(), [&changed](int32_t id) {
    return std::find(changed.begin(), changed.end(), id) != changed.end();
  });
}

int AskUser(GConstraintRuleBase& rule, uint16_t messageId, UINT style) {
  RWWString text;
  RWWString caption;
  LoadDisplayString(messageId, text);
  LoadDisplayString(kQuestionCaption, caption);
  GSettingsDocument* document = rule.GetDocument();
  return rule.ShowMessage(document->GetOwnerWindow(), text.data(), caption.data(), style);
}

bool ConfirmOrRevert(GConstraintRuleBase& rule, uint16_t messageId) {
  if (AskUser(rule, messageId, MB_OKCANCEL | MB_ICONINFORMATION) != IDCANCEL) return true;
  rule.GetDocument()->RevertChanges();
  return false;
}

int16_t PrintedPaper(const GSettingsAccess& settings) {
  return static_cast<int16_t>(
      ReadSettingValue(settings, ReadSettingValue(settings, AttributeId::kFitToSize) != 0
                                     ? AttributeId::kFitPaperSize
                                     : AttributeId::kPaperSize));
}

bool MeasuresWithin(GSettingsDocument* document, int16_t paperId, const GPaperWindow& window) {
  GSettingsAccess resolution = document->GetSettings();
  if (resolution.Descend(AttributeId::kResolutionGroup) == 0) return false;
  const int resolutionX = ReadSettingValue(resolution, AttributeId::kHorizontalResolution);
  const int resolutionY = ReadSettingValue(resolution, AttributeId::kVerticalResolution);
  const int smaller = std::min(resolutionX, resolutionY);
  if (smaller <= 0) return false;
  // The sides do not depend on the orientation: the portrait medium is
  // measured, which every configuration holds.
  const GMedia* medium =
      document->GetConfiguration().FindMedia(paperId, 0, static_cast<int16_t>(smaller));
  if (medium == nullptr) return false;
  // The medium was found at `smaller` dpi in both directions.
  const int32_t width = medium->GetSize().GetX();
  const int32_t height = medium->GetSize().GetY();
  return SideWithin(std::min(width, height), smaller, window.shortMin, window.shortMax) &&
         SideWithin(std::max(width, height), smaller, window.longMin, window.longMax);
}

}  // namespace uiext_detail
