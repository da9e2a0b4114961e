/*
 * Checks combinations of job settings and document state and publishes the outcome as status
 * values: a lock raised through RaiseStatus and a message number beside it. Some rules also force
 * the job setting they lock back to 0. Reset puts message and lock back to neutral, and Evaluate
 * mostly only raises, so a lock that no longer applies is normally dropped by Reset before the
 * next evaluation. GJobRetentionRule locks nothing and instead brings job settings in line with
 * the disk, while GStorageOptionRule may stop to ask the user.
 */
#include "uiext/GOptionRules.h"

#include <algorithm>

#include "uiext/GSettingsAccess.h"
#include "uiext/GSettingsDocument.h"
#include "uiext/GUIUtilities.h"

namespace {

// Settings the rules read and write (job settings unless said otherwise).
constexpr int32_t kDiskId = 239;              // the printer's disk is installed
constexpr int32_t kHeldJobsId = 441;          // also in the default settings
constexpr int32_t kKeepsJobsDefaultId = 519;  // default settings
constexpr int32_t kRetentionId = 287;         // the job's retention mode
constexpr int32_t kFollowsDiskId = 855;       // 1: 310 follows the disk
constexpr int32_t kDiskOptionSwitchId = 310;  // switched with the disk where 855 is 1
constexpr int32_t kPaperSizeId = 260;         // the document's paper size
constexpr int32_t kOutputSizeOnId = 270;      // 1: print on 272
constexpr int32_t kOutputSizeId = 272;        // the paper printed on
constexpr int32_t kPrinterFeaturesId = 579;   // the PostScript printer features
constexpr int32_t kLinkedOptionId = 611;      // configuration
constexpr int32_t kTwoSidedId = 253;          // 0 one-sided
constexpr int32_t kBackSideOptionId = 245;    // locked by GAccessoryOptionRule
constexpr int32_t kDiskOptionId = 702;        // locked by GStorageOptionRule

// Messages.
constexpr int16_t kCannotFetchMessage = 5144;
constexpr int16_t kFetchOffMessage = 5136;
constexpr int16_t kReadOnlyMessage = 5137;
constexpr int16_t kOutputSizeMessage = 5301;
constexpr int16_t kNeedsFeaturesMessage = 5154;
constexpr int16_t kNotTwoSidedMessage = 5408;
constexpr int16_t kNeedsDiskMessage = 5113;
constexpr uint16_t kQuestionCaption = 5100;

bool Contains(const std::vector<int32_t>& changed, int32_t id) {
  return std::find(changed.begin(), changed.end(), id) != changed.end();
}

void SetStatus(GSettingsDocument* document, int32_t id, int16_t value) {
  document->GetStatusSettings().SetValue(id, value);
}

}  // namespace

// --- GJobRetentionRule -----------------------------------------------------------

void GJobRetentionRule::Evaluate(const std::vector<int32_t>& changed, int32_t full) {
  // A non-zero full skips this filter; otherwise the rule runs only when 239 or 441 is among the
  // changed ids. The other rules here ignore both arguments.
  if (full == 0 && !Contains(changed, kDiskId) && !Contains(changed, kHeldJobsId)) return;
  GSettingsAccess settings = document_->GetSettings();
  GSettingsAccess defaults = document_->GetDefaultSettings();
  const int disk = ReadSettingValue(settings, kDiskId);
  if (disk == 1) {
    settings.SetValue(kHeldJobsId, static_cast<int16_t>(ReadSettingValue(defaults, kHeldJobsId)));
  } else if (disk == 0) {
    // Without a disk the retention mode drops to 0 only if default setting 519 is non-zero;
    // otherwise the job keeps its mode.
    if (ReadSettingValue(defaults, kKeepsJobsDefaultId) != 0) settings.SetValue(kRetentionId, 0);
  } else {
    // A disk value other than 0 or 1 changes nothing, not even 310.
    return;
  }
  int follows = 0;
  // 310 is written only when 855 could be read and holds 1. With 855 at 1, disk 1 gives 310 the
  // value 1 and disk 0 gives it 0.
  if (settings.GetValue(kFollowsDiskId, follows) != 0 && follows == 1)
    settings.SetValue(kDiskOptionSwitchId, disk == 1 ? 1 : 0);
}

// --- GInstalledOptionRule ----------------------------------------------------------

void GInstalledOptionRule::Reset() {
  // The bound is written out here, while Evaluate walks the arrays whole, so a further pair needs
  // a new bound in this loop.
  for (int pair = 0; pair < 2; ++pair) {
    SetStatus(document_, kMessageIds[pair], 0);
    ClearStatus(kLockIds[pair]);
  }
}

void GInstalledOptionRule::Evaluate(const std::vector<int32_t>&, int32_t) {
  const int fetchable = ReadSettingValue(document_->GetSettings(), kFetchableId);
  int16_t message = 0;
  // A value of 2 shows a message without locking, 0 shows another message and raises both locks,
  // and anything else leaves the state as Reset left it.
  if (fetchable == 2) {
    message = kFetchOffMessage;
  } else if (fetchable == 0) {
    message = kCannotFetchMessage;
    for (int32_t lock : kLockIds) RaiseStatus(lock, 1);
  } else {
    return;
  }
  for (int32_t id : kMessageIds) SetStatus(document_, id, message);
}

// --- GReadOnlyRule ------------------------------------------------------------------

void GReadOnlyRule::Reset() {
  SetStatus(document_, kMessageId, 0);
  ClearStatus(kLockId);
}

void GReadOnlyRule::Evaluate(const std::vector<int32_t>&, int32_t) {
  if (document_->GetReadOnlyState() == 0) {
    // This rule lowers its own lock as soon as the document is writable again; the message is left
    // to Reset.
    ClearStatus(kLockId);
    return;
  }
  RaiseStatus(kLockId, 1);
  SetStatus(document_, kMessageId, kReadOnlyMessage);
}

// --- GOutputSizeRule ------------------------------------------------------------------

void GOutputSizeRule::Reset() {
  SetStatus(document_, kMessageId, 0);
  ClearStatus(kLockId);
}

void GOutputSizeRule::Evaluate(const std::vector<int32_t>&, int32_t) {
  GSettingsAccess settings = document_->GetSettings();
  if (ReadSettingValue(settings, kOutputSizeOnId) != 1) return;
  // Equal sizes need no warning. With 270 at 1, 260 at 1 and 272 at 5, the lock and message 5301
  // are set.
  if (ReadSettingValue(settings, kPaperSizeId) == ReadSettingValue(settings, kOutputSizeId)) return;
  RaiseStatus(kLockId, 1);
  SetStatus(document_, kMessageId, kOutputSizeMessage);
}

// --- GAccessoryOptionRule ---------------------------------------------------------------

GAccessoryOptionRule::GAccessoryOptionRule(GSettingsDocument* document)
    : GConstraintRuleBase(document) {
  // Read once, so the rule keeps this value for its lifetime even if the configuration changes
  // later.
  linkedOption_ =
      static_cast<int16_t>(ReadSettingValue(document->GetConfiguration(), kLinkedOptionId));
}

void GAccessoryOptionRule::Reset() {
  SetStatus(document_, kMessageId, 0);
  ClearStatus(kLockId);
}

void GAccessoryOptionRule::Evaluate(const std::vector<int32_t>&, int32_t) {
  GSettingsAccess settings = document_->GetSettings();
  int16_t message = 0;
  if (linkedOption_ != 0 && ReadSettingValue(settings, kPrinterFeaturesId) == 0)
    message = kNeedsFeaturesMessage;
  // Tested last so that it wins: when both conditions hold, the message is 5408 and not 5154.
  if (ReadSettingValue(settings, kTwoSidedId) != 0) message = kNotTwoSidedMessage;
  if (message != 0) {
    RaiseStatus(kLockId, 1);
    settings.SetValue(kBackSideOptionId, 0);
  }
  SetStatus(document_, kMessageId, message);
}

// --- GStorageOptionRule ------------------------------------------------------------------

void GStorageOptionRule::Reset() {
  SetStatus(document_, kMessageId, 0);
  ClearStatus(kLockId);
}

void GStorageOptionRule::Evaluate(const std::vector<int32_t>&, int32_t) {
  GSettingsAccess settings = document_->GetSettings();
  // With a disk present only the message is cleared; the lock is left to Reset.
  if (ReadSettingValue(settings, kDiskId) != 0) {
    SetStatus(document_, kMessageId, 0);
    return;
  }
  // The question is asked only while the option is still on. Once it has been forced to 0, later
  // evaluations without a disk lock it silently.
  if (ReadSettingValue(settings, kDiskOptionId) != 0) {
    RWWString text;
    RWWString caption;
    LoadDisplayString(static_cast<uint16_t>(kNeedsDiskMessage), text);
    LoadDisplayString(kQuestionCaption, caption);
    const int answer = ShowMessage(document_->GetOwnerWindow(), text.data(), caption.data(),
                                   MB_OKCANCEL | MB_ICONINFORMATION);
    // Only Cancel reverts. Any other result, including the 0 that MessageBoxW returns on failure,
    // goes on to lock the option.
    if (answer == IDCANCEL) {
      document_->RevertChanges();
      // Cancel puts the user's action back; when that brought the disk back
      // there is nothing to lock, and the option keeps the value it had.
      if (ReadSettingValue(settings, kDiskId) != 0) {
        SetStatus(document_, kMessageId, 0);
        return;
      }
    }
  }
  // Reached when the option was already 0, when the user accepted, or when Cancel did not bring
  // the disk back.
  RaiseStatus(kLockId, 1);
  settings.SetValue(kDiskOptionId, 0);
  SetStatus(document_, kMessageId, kNeedsDiskMessage);
}
