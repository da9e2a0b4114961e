/*
 * Keeps the two finishing options consistent with the installed accessory, output bin, paper,
 * media and duplex settings. Each rule's Evaluate hides and switches off its option if the
 * accessory is not its own; otherwise it couples option and bin, may ask about the bound edge, and
 * then runs its checks in a fixed order, where the first failure greys the option and sets its
 * message. Reset must precede a run, since it rearms the one-time question and forgets that the
 * option was switched off. The rules share the accessory bin, so each leaves it alone while the
 * other's accessory is installed.
 */
#include "uiext/finishing/GFinishingRules.h"

#include <span>

#include "device/GAttributeIds.h"
#include "device/GMedia.h"
#include "uiext/finishing/GAccessoryRulesPriv.h"
#include "uiext/framework/GSettingAdapterBase.h"
#include "uiext/framework/GSettingsDocument.h"
#include "uiext/framework/GUiStateIds.h"

using namespace uiext_detail;

namespace {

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
constexpr GFinishingArea kFinishing{.optionId = AttributeId::kStapling,
                                    .longEdgeModel = "AX205",
                                    .positionTriggers = true,
                                    .longEdgeQuestion = 5152,
                                    .mediaQuestion = 5138,
                                    .excludedMedia = kFinishingMediaExcluded};
// This area leaves the finishing position out, so a position change neither triggers its long-edge
// check nor can rule it out.
constexpr GFinishingArea kAlternate{.optionId = AttributeId::kBindingFinishing,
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
  const int bin = ReadSettingValue(settings, AttributeId::kOutputBin);
  // A changed bin wins over the option. For an option coupled to bin 3, a change to bin 1 while it
  // is on switches it off, and a change to bin 3 while it is off switches it on. The return keeps
  // the second half from moving the bin that was just changed.
  if (ContainsAny(changed, {AttributeId::kOutputBin})) {
    if (option == 1 && bin != optionBin) {
      settings.SetValue(optionId, 0);
    } else if (option == 0 && bin == kAccessoryBin) {
      // Without this the coupling and a check that rejects the option would undo each other: bin 3
      // would switch it on and the check would switch it off again.
      if (keepOff) {
        settings.SetValue(AttributeId::kOutputBin, kStandardBin);
      } else {
        settings.SetValue(optionId, 1);
      }
    }
    return;
  }
  // With the bin unchanged the option leads: off gives up bin 3 for bin 1, and on fetches its own
  // bin. Other bins are left alone while the option is off.
  if (option == 0 && bin == kAccessoryBin) settings.SetValue(AttributeId::kOutputBin, kStandardBin);
  if (option == 1 && bin != optionBin) settings.SetValue(AttributeId::kOutputBin, optionBin);
}

// The angled corner (2) and none (7) are left out, so neither leads to the long-edge question.
bool IsLongEdgePosition(int position) { return position == 1 || (position >= 3 && position <= 6); }

// Two-sided printing bound on an edge the accessory cannot finish for this
// paper's length: the user is asked, Cancel undoes the action. The limit is
// 1170 dots per 100 dpi (7020 at 600 dpi) and, like the paper's sides, a
// signed 16-bit value: the resolution the document reports for unequal x
// and y resolutions (0x7FFF) gives a negative limit that every paper reaches.
void CheckLongEdge(GConstraintRuleBase& rule, const std::vector<int32_t>& changed,
                   const GFinishingArea& area, const RWCString& model) {
  // Only a change to one of these settings can bring the question up, so an unrelated action does
  // not ask again about a combination the user has accepted.
  const bool triggered =
      ContainsAny(changed, {AttributeId::kDuplex, area.optionId, AttributeId::kPaperSize}) ||
      (area.positionTriggers && ContainsAny(changed, {AttributeId::kStaplePosition}));
  if (!triggered || !IsModel(model, area.longEdgeModel)) return;
  GSettingsDocument* document = rule.GetDocument();
  GSettingsAccess settings = document->GetSettings();
  const int twoSided = ReadSettingValue(settings, AttributeId::kDuplex);
  if (twoSided == 0 || ReadSettingValue(settings, area.optionId) != 1) return;
  if (area.positionTriggers &&
      !IsLongEdgePosition(ReadSettingValue(settings, AttributeId::kStaplePosition)))
    return;
  const int16_t resolution = document->GetDeviceResolution();
  // The division comes first: 600 gives 6 * 1170 = 7020. 0x7FFF gives 327 * 1170 = 382590, which
  // wraps to -10626 in 16 bits.
  const auto limit = static_cast<int16_t>(resolution / 100 * 1170);
  const GMedia* medium = document->GetConfiguration().FindMedia(
      static_cast<int16_t>(ReadSettingValue(settings, AttributeId::kPaperSize)),
      ReadSettingValue(settings, AttributeId::kOrientation), resolution);
  // Without a medium at a real resolution there is nothing to measure.
  if (medium == nullptr && limit > 0) return;
  // The limit is tested first so that a missing medium is not dereferenced: only a limit of 0 or
  // less gets here without one. At 600 dpi a sheet of 5100 by 6600 dots stays below 7020, one of
  // 5100 by 8400 reaches it.
  const bool reached =
      limit <= 0 || medium->GetSize().GetX() >= limit || medium->GetSize().GetY() >= limit;
  // Mode 2 is questioned for sheets that reach the limit and mode 1 for shorter ones, so 6600 dots
  // asks only in mode 1 and 8400 only in mode 2.
  if ((twoSided == 2 && reached) || (twoSided == 1 && !reached))
    ConfirmOrRevert(rule, area.longEdgeQuestion);
}

// Each media type (first page, then the others) the accessory cannot finish
// switches the option off; while the option is on the user is asked first,
// and Cancel undoes the action. True when a type is still excluded.
bool MediaCheckFails(GConstraintRuleBase& rule, const GFinishingArea& area) {
  GSettingsAccess settings = rule.GetDocument()->GetSettings();
  for (int32_t typeId : {AttributeId::kMediaTypeName, AttributeId::kOtherPagesMediaTypeName}) {
    if (ReadSettingValue(settings, area.optionId) == 1 &&
        IsExcluded(area, ReadSettingText(settings, typeId)))
      ConfirmOrRevert(rule, area.mediaQuestion);
    // The type is read again after the question, because Cancel may have restored a suitable one;
    // the loop then goes on to the next type. If it is still excluded the check fails even when no
    // question was asked, which is how an option already off gets greyed.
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
  int orientation = ReadSettingValue(settings, AttributeId::kOrientation);
  GSettingsAccess layout = settings;
  const int pagesPerSheet = layout.Descend(AttributeId::kNupSettings) != 0
                                ? ReadSettingValue(layout, AttributeId::kNupPagesPerSheet)
                                : 0;
  // 270 becomes 0 just as 90 does, so paper 1 in landscape passes with two pages per sheet while
  // the same paper in portrait does not.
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
  const GBinsTakePaper answer = StaplerTakesPaper(RWCString("AX205"), paperId);
  // The table's yes or no is final; only kMeasure goes on to the document, where CheckValueList
  // must give 2 and the paper must measure within the window.
  if (answer != GBinsTakePaper::kMeasure) return answer == GBinsTakePaper::kYes;
  return document->CheckValueList(paperId) == 2 &&
         MeasuresWithin(document, paperId, GPaperWindow{583, 1169, 748, 1811});
}

bool IsPaperSupportedByMBX12(int16_t paperId) {
  // Nothing is measured for this accessory: an answer of kMeasure counts as not supported.
  return StaplerTakesPaper(RWCString("MBX-12"), paperId) == GBinsTakePaper::kYes;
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
  status.SetValue(UiStateId::kFinishingMessage, 0);
  ClearStatus(UiStateId::kFinishingLock);
  status.SetValue(UiStateId::kFinishingOrientationMessage, 0);
  ClearStatus(UiStateId::kFinishingOrientationLock);
}

void GFinishingRule::Evaluate(const std::vector<int32_t>& changed, int32_t) {
  // Taking the flag before clearing it makes the first evaluation after Reset the only one that
  // can ask the long-edge question.
  const bool userPass = firstPass_;
  firstPass_ = false;
  GSettingsAccess settings = document_->GetSettings();
  GSettingsAccess status = document_->GetStatusSettings();
  const RWCString model = ReadSettingText(settings, AttributeId::kOutputAccessory);
  const bool stapler = IsModel(model, "AX201");
  const bool turningStapler = IsModel(model, "AX205");
  const bool mailbox = IsModel(model, "MBX-12");
  if (!IsFinishingRuleModel(model)) {
    // No accessory of this rule: its controls hide and its option is off.
    if (ReadSettingValue(settings, AttributeId::kFinisherInstalled) != 0) {
      settings.SetValue(AttributeId::kFinisherInstalled, 0);
      settings.SetValue(AttributeId::kStaplePosition, kNoPosition);
    }
    RaiseStatus(UiStateId::kFinishingLock, kLockHidden);
    settings.SetValue(AttributeId::kStapling, 0);
    // The accessory bin is AX207's own while it is installed.
    if (ReadSettingValue(settings, AttributeId::kOutputBin) == kAccessoryBin &&
        !IsModel(model, "AX207"))
      settings.SetValue(AttributeId::kOutputBin, kStandardBin);
    return;
  }
  if (ReadSettingValue(settings, AttributeId::kFinisherInstalled) != 1)
    settings.SetValue(AttributeId::kFinisherInstalled, 1);
  // The accessory's part is the one rule a stored record is corrected by
  // when it is printed (CorrectUninstalledChoices).
  const GFinishingAccessory accessory = FinishingAccessoryOf(model);
  if (accessory.keepsPosition) {
    UpdatePosition();
  } else {
    settings.SetValue(AttributeId::kStaplePosition, kNoPosition);
  }
  // Coupling runs before the checks, so an option that a new bin has just switched on is tested
  // against paper and media in the same pass.
  CoupleBin(settings, changed, AttributeId::kStapling, accessory.stapledBin, optionSwitchedOff_);
  if (userPass) CheckLongEdge(*this, changed, kFinishing, model);

  // Read after the coupling and the long-edge question, so that an option turned off by choosing
  // another bin is not remembered as rejected by a check.
  const bool wasOn = ReadSettingValue(settings, AttributeId::kStapling) == 1;
  int16_t message = 0;
  // The order matters because the paper and media checks can ask the user and change settings:
  // once one test fails, the later ones do not run. The mailbox skips the booklet test, as its
  // saddle stitches belong to booklets.
  if ((stapler || turningStapler) && ReadSettingValue(settings, AttributeId::kBookletMode) != 0) {
    message = kUnsupportedModeMessage;
  } else if (PaperCheckFails(mailbox)) {
    message = kUnsupportedPaperMessage;
  } else if (MediaCheckFails(*this, kFinishing)) {
    message = kExcludedMediaMessage;
  }
  if (wasOn && ReadSettingValue(settings, AttributeId::kStapling) == 0) optionSwitchedOff_ = true;
  if (message != 0) {
    RaiseStatus(UiStateId::kFinishingLock, kLockGreyed);
    status.SetValue(UiStateId::kFinishingMessage, message);
    return;
  }
  // The mailbox's processing line follows stapling (GProcessingLineRule).
  const bool on = ReadSettingValue(settings, AttributeId::kStapling) == 1;
  if (on && !mailbox) {
    // A note, shown with the option free; the orientation verdict stays.
    status.SetValue(UiStateId::kFinishingMessage, kStapleNotes[turningStapler ? 1 : 0]);
    return;
  }
  // Reached when no check failed and the option is off or the accessory is the mailbox: whatever
  // earlier passes locked or reported is withdrawn.
  ClearStatus(UiStateId::kFinishingLock);
  ClearStatus(UiStateId::kFinishingOrientationLock);
  status.SetValue(UiStateId::kFinishingMessage, 0);
  status.SetValue(UiStateId::kFinishingOrientationMessage, 0);
}

void GFinishingRule::UpdatePosition() {
  GSettingsAccess settings = document_->GetSettings();
  GSettingsAccess status = document_->GetStatusSettings();
  const int option = ReadSettingValue(settings, AttributeId::kStapling);
  // On with no position starts at 1, and off stores 7; a position from 1 to 6 survives this step
  // while the option is on. Doing this before the orientation test means an angled corner seen
  // below belongs to an active option.
  if (option == 1 && ReadSettingValue(settings, AttributeId::kStaplePosition) == kNoPosition)
    settings.SetValue(AttributeId::kStaplePosition, kDefaultPosition);
  if (option != 1) settings.SetValue(AttributeId::kStaplePosition, kNoPosition);
  if (PassesOrientationTest(settings)) {
    ClearStatus(UiStateId::kFinishingOrientationLock);
    status.SetValue(UiStateId::kFinishingOrientationMessage, 0);
    return;
  }
  status.SetValue(UiStateId::kFinishingOrientationLock, kLockGreyed);
  status.SetValue(UiStateId::kFinishingOrientationMessage, static_cast<int16_t>(kPaperQuestion));
  // A sheet that fails the test cannot take the angled corner, so 2 falls back to 1; the other
  // positions stay.
  if (ReadSettingValue(settings, AttributeId::kStaplePosition) == kTurnedPosition)
    settings.SetValue(AttributeId::kStaplePosition, kDefaultPosition);
}

bool GFinishingRule::PaperCheckFails(bool mailbox) {
  GSettingsAccess settings = document_->GetSettings();
  const int16_t paper = PrintedPaper(settings);
  const bool turningStapler =
      IsModel(ReadSettingText(settings, AttributeId::kOutputAccessory), "AX205");
  const bool supported = mailbox          ? IsPaperSupportedByMBX12(paper)
                         : turningStapler ? IsPaperSupportedByAX205(document_, paper)
                                          : true;
  if (supported) return false;
  // With the option off there is nothing to ask, yet the failure is still reported so that the
  // control gets greyed.
  if (ReadSettingValue(settings, AttributeId::kStapling) != 1) return true;
  // Cancel ends the check as passed only if the paper changed and stapling did not, for then
  // undoing brings back the paper that stapling was already on with. After another action the
  // unsupported paper may still be there, so stapling is switched off whichever answer is given.
  const bool paperWasTheChange = settings.IsChanged(AttributeId::kPaperSize) != 0 &&
                                 settings.IsChanged(AttributeId::kStapling) == 0;
  if (!ConfirmOrRevert(*this, kPaperQuestion) && paperWasTheChange) {
    // The old paper is back: its orientation verdict replaces the new one's.
    if (turningStapler) UpdatePosition();
    return false;
  }
  settings.SetValue(AttributeId::kStapling, 0);
  return true;
}

// --- GAlternateFinishingRule ----------------------------------------------------------

void GAlternateFinishingRule::Reset() {
  firstPass_ = true;
  optionSwitchedOff_ = false;
  document_->GetStatusSettings().SetValue(UiStateId::kAlternateFinishingMessage, 0);
  ClearStatus(UiStateId::kAlternateFinishingLock);
}

void GAlternateFinishingRule::Evaluate(const std::vector<int32_t>& changed, int32_t) {
  const bool userPass = firstPass_;
  firstPass_ = false;
  GSettingsAccess settings = document_->GetSettings();
  GSettingsAccess status = document_->GetStatusSettings();
  const RWCString model = ReadSettingText(settings, AttributeId::kOutputAccessory);
  if (!IsModel(model, "AX207")) {
    if (ReadSettingValue(settings, AttributeId::kBinderInstalled) != 0)
      settings.SetValue(AttributeId::kBinderInstalled, 0);
    RaiseStatus(UiStateId::kAlternateFinishingLock, kLockHidden);
    settings.SetValue(AttributeId::kBindingFinishing, 0);
    // The other finishing accessories keep their bin: their rule couples it.
    if (ReadSettingValue(settings, AttributeId::kOutputBin) == kAccessoryBin &&
        !IsFinishingRuleModel(model))
      settings.SetValue(AttributeId::kOutputBin, kStandardBin);
    return;
  }
  if (ReadSettingValue(settings, AttributeId::kBinderInstalled) != 1)
    settings.SetValue(AttributeId::kBinderInstalled, 1);
  CoupleBin(settings, changed, AttributeId::kBindingFinishing, kAccessoryBin, optionSwitchedOff_);
  if (userPass) CheckLongEdge(*this, changed, kAlternate, model);

  const bool optionWasOn = ReadSettingValue(settings, AttributeId::kBindingFinishing) == 1;
  int16_t message = 0;
  if (ReadSettingValue(settings, AttributeId::kBookletMode) != 0) {
    message = kUnsupportedModeMessage;
  } else if (PaperCheckFails()) {
    message = kUnsupportedPaperMessage;
  } else if (MediaCheckFails(*this, kAlternate)) {
    message = kExcludedMediaMessage;
  } else if (PrerequisiteCheckFails()) {
    message = kPrerequisiteMessage;
  }
  // The flag outlasts this pass: if a later one reports a change to bin 3, CoupleBin sends the bin
  // back to 1 instead of switching the option on again.
  if (optionWasOn && ReadSettingValue(settings, AttributeId::kBindingFinishing) == 0)
    optionSwitchedOff_ = true;
  if (message != 0) {
    RaiseStatus(UiStateId::kAlternateFinishingLock, kLockGreyed);
    status.SetValue(UiStateId::kAlternateFinishingMessage, message);
    return;
  }
  status.SetValue(UiStateId::kAlternateFinishingMessage, kAlternateNote);
  // The state is taken before the mailbox bin can overwrite it with 3. An option at 1 returns with
  // the note set above; any other value goes on to have lock and message cleared.
  const bool wasOn = ReadSettingValue(settings, AttributeId::kBindingFinishing) == 1;
  if (ReadSettingValue(settings, AttributeId::kOutputBin) == kMailboxBin)
    settings.SetValue(AttributeId::kBindingFinishing, kAlternateMailboxMode);
  if (wasOn) return;
  ClearStatus(UiStateId::kAlternateFinishingLock);
  status.SetValue(UiStateId::kAlternateFinishingMessage, 0);
}

bool GAlternateFinishingRule::PaperCheckFails() {
  GSettingsAccess settings = document_->GetSettings();
  // Unlike in the other rule, an option that is off passes whatever the paper, so it is not greyed
  // for the paper alone.
  if (ReadSettingValue(settings, AttributeId::kBindingFinishing) != 1) return false;
  if (IsPaperSupportedByAX207(PrintedPaper(settings))) return false;
  ConfirmOrRevert(*this, kAlternatePaperQuestion);
  // The paper is looked up again instead of using the answer: after Cancel it may be one that
  // fits, and then the option needs no switching off.
  if (IsPaperSupportedByAX207(PrintedPaper(settings))) return false;
  settings.SetValue(AttributeId::kBindingFinishing, 0);
  return true;
}

bool GAlternateFinishingRule::PrerequisiteCheckFails() {
  GSettingsAccess settings = document_->GetSettings();
  if (ReadSettingValue(settings, AttributeId::kDuplexUnitOption) != 0) return false;
  const int option = ReadSettingValue(settings, AttributeId::kBindingFinishing);
  // An option that is off fails without a notice; at 1 the user is told and it goes off; another
  // value, such as 3 for the mailbox bin, passes.
  if (option == 0) return true;
  if (option != 1) return false;
  AskUser(*this, kPrerequisiteMessage, MB_OK | MB_ICONINFORMATION);
  settings.SetValue(AttributeId::kBindingFinishing, 0);
  return true;
}
