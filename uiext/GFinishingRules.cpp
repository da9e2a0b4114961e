#include "uiext/GFinishingRules.h"

#include <span>

#include "device/GAttributeIds.h"
#include "device/GMedia.h"
#include "uiext/GAccessoryRulesPriv.h"
#include "uiext/GSettingAdapterBase.h"
#include "uiext/GSettingsDocument.h"

using namespace uiext_detail;

namespace {

// Job settings the finishing rules read and write.
constexpr int32_t kPresentId = 311;           // 1: AX201, AX205 or MBX-12 installed
constexpr int32_t kAlternatePresentId = 613;  // 1: AX207 installed
constexpr int32_t kModelId = 316;             // the output accessory's model
constexpr int32_t kOptionId = 278;            // finishing with AX201, AX205, MBX-12
constexpr int32_t kAlternateOptionId = 612;   // finishing with AX207
constexpr int32_t kPositionId = 289;          // where AX205 finishes
constexpr int32_t kOutputBinId = 248;
constexpr int32_t kTwoSidedId = AttributeId::kDuplex;  // 0 one-sided, 1 and 2 the bindings
constexpr int32_t kBookletId = AttributeId::kBookletMode;
constexpr int32_t kPrerequisiteId = 308;  // what AX207's option needs
constexpr int32_t kPaperSizeId = AttributeId::kPaperSize;
constexpr int32_t kFirstMediaTypeId = 261;
constexpr int32_t kOtherMediaTypeId = 262;
constexpr int32_t kOrientationId = AttributeId::kOrientation;
constexpr int32_t kLayoutId = 329;
constexpr int32_t kPagesPerSheetId = 266;
constexpr int32_t kStackerLineId = 240;

constexpr int16_t kNoPosition = 7;
constexpr int16_t kDefaultPosition = 1;
constexpr int16_t kTurnedPosition = 2;  // needs the orientation test
constexpr int16_t kStandardBin = 1;
constexpr int16_t kAccessoryBin = 3;
constexpr int16_t kMailboxBin = 4;
constexpr int16_t kAlternateMailboxMode = 3;  // 612 while the bin is 4

// Messages and questions.
constexpr int16_t kUnsupportedModeMessage = 5115;
constexpr int16_t kUnsupportedPaperMessage = 5116;
constexpr int16_t kExcludedMediaMessage = 5145;
constexpr int16_t kPrerequisiteMessage = 5405;
constexpr int16_t kStapleNotes[] = {5302, 5303};  // AX201, AX205
constexpr int16_t kAlternateNote = 5304;
constexpr uint16_t kPaperQuestion = 5118;  // also the orientation verdict
constexpr uint16_t kAlternatePaperQuestion = 5402;

constexpr const char* kFinishingMediaExcluded[] = {"Transparency", "Card Stock", "Heavy",
                                                   "Envelope", "Labels"};
constexpr const char* kAlternateMediaExcluded[] = {"Transparency", "Card Stock", "Prepunched",
                                                   "Labels"};

// What the two rules do alike, each over its own option.
struct GFinishingArea {
  int32_t optionId;
  const char* longEdgeModel;  // the accessory the long-edge check is for
  bool positionTriggers;      // the finishing position takes part
  uint16_t longEdgeQuestion;
  uint16_t mediaQuestion;
  std::span<const char* const> excludedMedia;
};
constexpr GFinishingArea kFinishing{.optionId = kOptionId,
                                    .longEdgeModel = "AX205",
                                    .positionTriggers = true,
                                    .longEdgeQuestion = 5152,
                                    .mediaQuestion = 5138,
                                    .excludedMedia = kFinishingMediaExcluded};
constexpr GFinishingArea kAlternate{.optionId = kAlternateOptionId,
                                    .longEdgeModel = "AX207",
                                    .positionTriggers = false,
                                    .longEdgeQuestion = 5407,
                                    .mediaQuestion = 5403,
                                    .excludedMedia = kAlternateMediaExcluded};

bool IsModel(const RWCString& model, const char* name) { return model == RWCString(name); }

// The accessories GFinishingRule serves.
bool IsFinishingRuleModel(const RWCString& model) {
  return IsModel(model, "AX201") || IsModel(model, "AX205") || IsModel(model, "MBX-12");
}

bool IsExcluded(const GFinishingArea& area, const RWCString& mediaType) {
  for (const char* excluded : area.excludedMedia)
    if (mediaType == RWCString(excluded)) return true;
  return false;
}

// The option follows a changed bin: on for the accessory's bin, off for any
// other; an option the rule switched off in this run stays off, and the bin
// goes back to the standard one. Otherwise the bin follows the option.
void CoupleBin(GSettingsAccess& settings, const std::vector<int32_t>& changed, int32_t optionId,
               int16_t optionBin, bool keepOff) {
  const int option = ReadSettingValue(settings, optionId);
  const int bin = ReadSettingValue(settings, kOutputBinId);
  if (ContainsAny(changed, {kOutputBinId})) {
    if (option == 1 && bin != optionBin) {
      settings.SetValue(optionId, 0);
    } else if (option == 0 && bin == kAccessoryBin) {
      if (keepOff) {
        settings.SetValue(kOutputBinId, kStandardBin);
      } else {
        settings.SetValue(optionId, 1);
      }
    }
    return;
  }
  if (option == 0 && bin == kAccessoryBin) settings.SetValue(kOutputBinId, kStandardBin);
  if (option == 1 && bin != optionBin) settings.SetValue(kOutputBinId, optionBin);
}

bool IsLongEdgePosition(int position) { return position == 1 || (position >= 3 && position <= 6); }

// Two-sided printing bound on an edge the accessory cannot finish for this
// paper's length: the user is asked, Cancel undoes the action. The limit is
// 1170 dots per 100 dpi (7020 at 600 dpi) and, like the paper's sides, a
// signed 16-bit value: the resolution the document reports for unequal x
// and y resolutions (0x7FFF) gives a negative limit that every paper reaches.
void CheckLongEdge(GConstraintRuleBase& rule, const std::vector<int32_t>& changed,
                   const GFinishingArea& area, const RWCString& model) {
  const bool triggered = ContainsAny(changed, {kTwoSidedId, area.optionId, kPaperSizeId}) ||
                         (area.positionTriggers && ContainsAny(changed, {kPositionId}));
  if (!triggered || !IsModel(model, area.longEdgeModel)) return;
  GSettingsDocument* document = rule.GetDocument();
  GSettingsAccess settings = document->GetSettings();
  const int twoSided = ReadSettingValue(settings, kTwoSidedId);
  if (twoSided == 0 || ReadSettingValue(settings, area.optionId) != 1) return;
  if (area.positionTriggers && !IsLongEdgePosition(ReadSettingValue(settings, kPositionId))) return;
  const int16_t resolution = document->GetDeviceResolution();
  const auto limit = static_cast<int16_t>(resolution / 100 * 1170);
  const GMedia* medium = document->GetConfiguration().FindMedia(
      static_cast<int16_t>(ReadSettingValue(settings, kPaperSizeId)),
      ReadSettingValue(settings, kOrientationId), resolution);
  // Without a medium at a real resolution there is nothing to measure.
  if (medium == nullptr && limit > 0) return;
  const bool reached =
      limit <= 0 || medium->GetSize().GetX() >= limit || medium->GetSize().GetY() >= limit;
  if ((twoSided == 2 && reached) || (twoSided == 1 && !reached))
    ConfirmOrRevert(rule, area.longEdgeQuestion);
}

// Each media type (first page, then the others) the accessory cannot finish
// switches the option off; while the option is on the user is asked first,
// and Cancel undoes the action. True when a type is still excluded.
bool MediaCheckFails(GConstraintRuleBase& rule, const GFinishingArea& area) {
  GSettingsAccess settings = rule.GetDocument()->GetSettings();
  for (int32_t typeId : {kFirstMediaTypeId, kOtherMediaTypeId}) {
    if (ReadSettingValue(settings, area.optionId) == 1 &&
        IsExcluded(area, ReadSettingText(settings, typeId)))
      ConfirmOrRevert(rule, area.mediaQuestion);
    if (IsExcluded(area, ReadSettingText(settings, typeId))) {
      settings.SetValue(area.optionId, 0);
      return true;
    }
  }
  return false;
}

// AX205 finishes papers 1 and 23 in portrait and the others turned; some
// papers in no orientation. Two and six pages per sheet turn the page.
bool PassesOrientationTest(const GSettingsAccess& settings) {
  int orientation = ReadSettingValue(settings, kOrientationId);
  GSettingsAccess layout = settings;
  const int pagesPerSheet =
      layout.Descend(kLayoutId) != 0 ? ReadSettingValue(layout, kPagesPerSheetId) : 0;
  if (pagesPerSheet == 2 || pagesPerSheet == 6) orientation = orientation == 0 ? 90 : 0;
  switch (PrintedPaper(settings)) {
    case 6:
    case 17:
    case 27:
    case 40:
    case 42:
    case 43:
      return false;
    case 1:
    case 23:
      return orientation == 0;
    default:
      return orientation == 90 || orientation == 270;
  }
}

}  // namespace

bool IsPaperSupportedByAX205(GSettingsDocument* document, int16_t paperId) {
  if ((paperId >= 8 && paperId <= 16) || (paperId >= 41 && paperId <= 44)) return false;
  for (int16_t listed : {1, 6, 17, 21, 22, 23, 27, 39, 40})
    if (paperId == listed) return true;
  return document->CheckValueList(paperId) == 2 &&
         MeasuresWithin(document, paperId, GPaperWindow{583, 1169, 748, 1811});
}

bool IsPaperSupportedByMBX12(int16_t paperId) {
  for (int16_t listed : {1, 6, 21, 22, 23, 39})
    if (paperId == listed) return true;
  return false;
}

bool IsPaperSupportedByAX207(int16_t paperId) {
  for (int16_t listed :
       {1, 6, 17, 21, 22, 23, 27, 39, 40, 42, 43, 44, 16425, 16426, 16427, 16430, 16454})
    if (paperId == listed) return true;
  return false;
}

// --- GFinishingRule ----------------------------------------------------------------

void GFinishingRule::Reset() {
  firstPass_ = true;
  optionSwitchedOff_ = false;
  GSettingsAccess status = document_->GetStatusSettings();
  status.SetValue(kMessageId, 0);
  ClearStatus(kLockId);
  status.SetValue(kOrientationMessageId, 0);
  ClearStatus(kOrientationLockId);
}

void GFinishingRule::Evaluate(const std::vector<int32_t>& changed, int32_t) {
  const bool userPass = firstPass_;
  firstPass_ = false;
  GSettingsAccess settings = document_->GetSettings();
  GSettingsAccess status = document_->GetStatusSettings();
  const RWCString model = ReadSettingText(settings, kModelId);
  const bool stapler = IsModel(model, "AX201");
  const bool turningStapler = IsModel(model, "AX205");
  const bool mailbox = IsModel(model, "MBX-12");
  if (!IsFinishingRuleModel(model)) {
    // No accessory of this rule: its controls hide and its option is off.
    if (ReadSettingValue(settings, kPresentId) != 0) {
      settings.SetValue(kPresentId, 0);
      settings.SetValue(kPositionId, kNoPosition);
    }
    RaiseStatus(kLockId, kLockHidden);
    settings.SetValue(kOptionId, 0);
    // The accessory bin is AX207's own while it is installed.
    if (ReadSettingValue(settings, kOutputBinId) == kAccessoryBin && !IsModel(model, "AX207"))
      settings.SetValue(kOutputBinId, kStandardBin);
    return;
  }
  if (ReadSettingValue(settings, kPresentId) != 1) settings.SetValue(kPresentId, 1);
  if (turningStapler) {
    UpdatePosition();
  } else {
    settings.SetValue(kPositionId, kNoPosition);
  }
  CoupleBin(settings, changed, kOptionId, mailbox ? kMailboxBin : kAccessoryBin,
            optionSwitchedOff_);
  if (userPass) CheckLongEdge(*this, changed, kFinishing, model);

  const bool wasOn = ReadSettingValue(settings, kOptionId) == 1;
  int16_t message = 0;
  if ((stapler || turningStapler) && ReadSettingValue(settings, kBookletId) != 0) {
    message = kUnsupportedModeMessage;
  } else if (PaperCheckFails(mailbox)) {
    message = kUnsupportedPaperMessage;
  } else if (MediaCheckFails(*this, kFinishing)) {
    message = kExcludedMediaMessage;
  }
  if (wasOn && ReadSettingValue(settings, kOptionId) == 0) optionSwitchedOff_ = true;
  if (message != 0) {
    RaiseStatus(kLockId, kLockGreyed);
    status.SetValue(kMessageId, message);
    return;
  }
  const bool on = ReadSettingValue(settings, kOptionId) == 1;
  if (mailbox) settings.SetNarrowString(kStackerLineId, RWCString(on ? kStackerLine : ""));
  if (on && !mailbox) {
    // A note, shown with the option free; the orientation verdict stays.
    status.SetValue(kMessageId, kStapleNotes[turningStapler ? 1 : 0]);
    return;
  }
  ClearStatus(kLockId);
  ClearStatus(kOrientationLockId);
  status.SetValue(kMessageId, 0);
  status.SetValue(kOrientationMessageId, 0);
}

void GFinishingRule::UpdatePosition() {
  GSettingsAccess settings = document_->GetSettings();
  GSettingsAccess status = document_->GetStatusSettings();
  const int option = ReadSettingValue(settings, kOptionId);
  if (option == 1 && ReadSettingValue(settings, kPositionId) == kNoPosition)
    settings.SetValue(kPositionId, kDefaultPosition);
  if (option != 1) settings.SetValue(kPositionId, kNoPosition);
  if (PassesOrientationTest(settings)) {
    ClearStatus(kOrientationLockId);
    status.SetValue(kOrientationMessageId, 0);
    return;
  }
  status.SetValue(kOrientationLockId, kLockGreyed);
  status.SetValue(kOrientationMessageId, static_cast<int16_t>(kPaperQuestion));
  if (ReadSettingValue(settings, kPositionId) == kTurnedPosition)
    settings.SetValue(kPositionId, kDefaultPosition);
}

bool GFinishingRule::PaperCheckFails(bool mailbox) {
  GSettingsAccess settings = document_->GetSettings();
  const int16_t paper = PrintedPaper(settings);
  const bool turningStapler = IsModel(ReadSettingText(settings, kModelId), "AX205");
  const bool supported = mailbox          ? IsPaperSupportedByMBX12(paper)
                         : turningStapler ? IsPaperSupportedByAX205(document_, paper)
                                          : true;
  if (supported) return false;
  if (ReadSettingValue(settings, kOptionId) != 1) return true;
  const bool paperWasTheChange =
      settings.IsChanged(kPaperSizeId) != 0 && settings.IsChanged(kOptionId) == 0;
  if (!ConfirmOrRevert(*this, kPaperQuestion) && paperWasTheChange) {
    // The old paper is back: its orientation verdict replaces the new one's.
    if (turningStapler) UpdatePosition();
    return false;
  }
  settings.SetValue(kOptionId, 0);
  return true;
}

// --- GAlternateFinishingRule ----------------------------------------------------------

void GAlternateFinishingRule::Reset() {
  firstPass_ = true;
  optionSwitchedOff_ = false;
  document_->GetStatusSettings().SetValue(kMessageId, 0);
  ClearStatus(kLockId);
}

void GAlternateFinishingRule::Evaluate(const std::vector<int32_t>& changed, int32_t) {
  const bool userPass = firstPass_;
  firstPass_ = false;
  GSettingsAccess settings = document_->GetSettings();
  GSettingsAccess status = document_->GetStatusSettings();
  const RWCString model = ReadSettingText(settings, kModelId);
  if (!IsModel(model, "AX207")) {
    if (ReadSettingValue(settings, kAlternatePresentId) != 0)
      settings.SetValue(kAlternatePresentId, 0);
    RaiseStatus(kLockId, kLockHidden);
    settings.SetValue(kAlternateOptionId, 0);
    // The other finishing accessories keep their bin: their rule couples it.
    if (ReadSettingValue(settings, kOutputBinId) == kAccessoryBin && !IsFinishingRuleModel(model))
      settings.SetValue(kOutputBinId, kStandardBin);
    return;
  }
  if (ReadSettingValue(settings, kAlternatePresentId) != 1)
    settings.SetValue(kAlternatePresentId, 1);
  CoupleBin(settings, changed, kAlternateOptionId, kAccessoryBin, optionSwitchedOff_);
  if (userPass) CheckLongEdge(*this, changed, kAlternate, model);

  const bool optionWasOn = ReadSettingValue(settings, kAlternateOptionId) == 1;
  int16_t message = 0;
  if (ReadSettingValue(settings, kBookletId) != 0) {
    message = kUnsupportedModeMessage;
  } else if (PaperCheckFails()) {
    message = kUnsupportedPaperMessage;
  } else if (MediaCheckFails(*this, kAlternate)) {
    message = kExcludedMediaMessage;
  } else if (PrerequisiteCheckFails()) {
    message = kPrerequisiteMessage;
  }
  if (optionWasOn && ReadSettingValue(settings, kAlternateOptionId) == 0) optionSwitchedOff_ = true;
  if (message != 0) {
    RaiseStatus(kLockId, kLockGreyed);
    status.SetValue(kMessageId, message);
    return;
  }
  status.SetValue(kMessageId, kAlternateNote);
  const bool wasOn = ReadSettingValue(settings, kAlternateOptionId) == 1;
  if (ReadSettingValue(settings, kOutputBinId) == kMailboxBin)
    settings.SetValue(kAlternateOptionId, kAlternateMailboxMode);
  if (wasOn) return;
  ClearStatus(kLockId);
  status.SetValue(kMessageId, 0);
}

bool GAlternateFinishingRule::PaperCheckFails() {
  GSettingsAccess settings = document_->GetSettings();
  if (ReadSettingValue(settings, kAlternateOptionId) != 1) return false;
  if (IsPaperSupportedByAX207(PrintedPaper(settings))) return false;
  ConfirmOrRevert(*this, kAlternatePaperQuestion);
  if (IsPaperSupportedByAX207(PrintedPaper(settings))) return false;
  settings.SetValue(kAlternateOptionId, 0);
  return true;
}

bool GAlternateFinishingRule::PrerequisiteCheckFails() {
  GSettingsAccess settings = document_->GetSettings();
  if (ReadSettingValue(settings, kPrerequisiteId) != 0) return false;
  const int option = ReadSettingValue(settings, kAlternateOptionId);
  if (option == 0) return true;
  if (option != 1) return false;
  AskUser(*this, kPrerequisiteMessage, MB_OK | MB_ICONINFORMATION);
  settings.SetValue(kAlternateOptionId, 0);
  return true;
}
