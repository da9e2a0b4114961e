/*
 * Checks the document's settings for combinations that cannot stand and records the outcome as a
 * lock and a message ID in the status settings. Reset clears a rule's pair and Evaluate raises it
 * again, often returning early when there is no conflict, so Reset has to come first or an old
 * verdict stays. Some rules also correct the job settings themselves, and the next pass then reads
 * the corrected values. The retention rule does nothing but such corrections and has no pair to
 * reset.
 */
#include "uiext/options/GOptionRules.h"

#include <algorithm>

#include "device/GAttributeIds.h"
#include "uiext/framework/GSettingsAccess.h"
#include "uiext/framework/GSettingsDocument.h"
#include "uiext/framework/GUIUtilities.h"
#include "uiext/framework/GUiStateIds.h"

namespace {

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
  // A full pass goes ahead whatever changed. Without this test an unrelated change would put the
  // device default over the held-jobs value again.
  if (full == 0 && !Contains(changed, AttributeId::kDiskOption) &&
      !Contains(changed, AttributeId::kHeldJobs))
    return;
  GSettingsAccess settings = document_->GetSettings();
  GSettingsAccess defaults = document_->GetDefaultSettings();
  const int disk = ReadSettingValue(settings, AttributeId::kDiskOption);
  if (disk == 1) {
    settings.SetValue(AttributeId::kHeldJobs,
                      static_cast<int16_t>(ReadSettingValue(defaults, AttributeId::kHeldJobs)));
  } else if (disk == 0) {
    if (ReadSettingValue(defaults, AttributeId::kStorageWaitsForDisk) != 0)
      settings.SetValue(AttributeId::kRetentionMode, 0);
  } else {
    // A disk value other than 0 or 1 leaves retention and collation alone.
    return;
  }
  int follows = 0;
  // A device without the follow setting makes GetValue return 0, and its collation value is then
  // kept.
  if (settings.GetValue(AttributeId::kCollationFollowsDisk, follows) != 0 && follows == 1)
    settings.SetValue(AttributeId::kDeviceCollates, disk == 1 ? 1 : 0);
}

// --- GInstalledOptionRule ----------------------------------------------------------

void GInstalledOptionRule::Reset() {
  for (int pair = 0; pair < 2; ++pair) {
    SetStatus(document_, kMessageIds[pair], 0);
    ClearStatus(kLockIds[pair]);
  }
}

void GInstalledOptionRule::Evaluate(const std::vector<int32_t>&, int32_t) {
  const int fetchable = ReadSettingValue(document_->GetSettings(), AttributeId::kStatusAgent);
  int16_t message = 0;
  if (fetchable == 2) {
    message = kFetchOffMessage;
  } else if (fetchable == 0) {
    message = kCannotFetchMessage;
    // Only value 0 locks. With 2 both message IDs are set to 5136 but this rule raises no lock.
    for (int32_t lock : kLockIds) RaiseStatus(lock, 1);
  } else {
    // Other values leave both pairs as Reset cleared them.
    return;
  }
  for (int32_t id : kMessageIds) SetStatus(document_, id, message);
}

// --- GReadOnlyRule ------------------------------------------------------------------

void GReadOnlyRule::Reset() {
  SetStatus(document_, UiStateId::kReadOnlyMessage, 0);
  ClearStatus(UiStateId::kReadOnlyLock);
}

void GReadOnlyRule::Evaluate(const std::vector<int32_t>&, int32_t) {
  if (document_->GetReadOnlyState() == 0) {
    // Unlocks here too, so a sheet that becomes changeable does not depend on Reset for its lock.
    ClearStatus(UiStateId::kReadOnlyLock);
    return;
  }
  RaiseStatus(UiStateId::kReadOnlyLock, 1);
  SetStatus(document_, UiStateId::kReadOnlyMessage, kReadOnlyMessage);
}

// --- GOutputSizeRule ------------------------------------------------------------------

void GOutputSizeRule::Reset() {
  SetStatus(document_, UiStateId::kOutputSizeMessage, 0);
  ClearStatus(UiStateId::kOutputSizeLock);
}

void GOutputSizeRule::Evaluate(const std::vector<int32_t>&, int32_t) {
  GSettingsAccess settings = document_->GetSettings();
  if (ReadSettingValue(settings, AttributeId::kFitToSize) != 1) return;
  // Fitting to the paper the document already uses changes nothing, so it is no conflict and the
  // pair stays cleared.
  if (ReadSettingValue(settings, AttributeId::kPaperSize) ==
      ReadSettingValue(settings, AttributeId::kFitPaperSize))
    return;
  RaiseStatus(UiStateId::kOutputSizeLock, 1);
  SetStatus(document_, UiStateId::kOutputSizeMessage, kOutputSizeMessage);
}

// --- GAccessoryOptionRule ---------------------------------------------------------------

GAccessoryOptionRule::GAccessoryOptionRule(GSettingsDocument* document)
    : GConstraintRuleBase(document) {
  // Read once at construction, so a later change of the configuration value has no effect on this
  // object.
  linkedOption_ = static_cast<int16_t>(
      ReadSettingValue(document->GetConfiguration(), AttributeId::kJobHeaderRules));
}

void GAccessoryOptionRule::Reset() {
  SetStatus(document_, UiStateId::kAccessoryOptionMessage, 0);
  ClearStatus(UiStateId::kAccessoryOptionLock);
}

void GAccessoryOptionRule::Evaluate(const std::vector<int32_t>&, int32_t) {
  GSettingsAccess settings = document_->GetSettings();
  int16_t message = 0;
  if (linkedOption_ != 0 && ReadSettingValue(settings, AttributeId::kJobHeader) == 0)
    message = kNeedsFeaturesMessage;
  // Tested second so that it replaces the first message. With linkedOption_ 1, job header 0 and
  // duplex 1, message becomes 5154, then 5408.
  if (ReadSettingValue(settings, AttributeId::kDuplex) != 0) message = kNotTwoSidedMessage;
  if (message != 0) {
    RaiseStatus(UiStateId::kAccessoryOptionLock, 1);
    settings.SetValue(AttributeId::kManualDuplex, 0);
  }
  // Written even when it is 0, whereas the lock is lowered only by Reset.
  SetStatus(document_, UiStateId::kAccessoryOptionMessage, message);
}

// --- GStorageOptionRule ------------------------------------------------------------------

void GStorageOptionRule::Reset() {
  SetStatus(document_, UiStateId::kStorageOptionMessage, 0);
  ClearStatus(UiStateId::kStorageOptionLock);
}

void GStorageOptionRule::Evaluate(const std::vector<int32_t>&, int32_t) {
  GSettingsAccess settings = document_->GetSettings();
  if (ReadSettingValue(settings, AttributeId::kDiskOption) != 0) {
    SetStatus(document_, UiStateId::kStorageOptionMessage, 0);
    return;
  }
  // Asks only while the option is still on. The 0 written below keeps later passes from asking
  // again.
  if (ReadSettingValue(settings, AttributeId::kDiskForms) != 0) {
    RWWString text;
    RWWString caption;
    LoadDisplayString(static_cast<uint16_t>(kNeedsDiskMessage), text);
    LoadDisplayString(kQuestionCaption, caption);
    const int answer = ShowMessage(document_->GetOwnerWindow(), text.data(), caption.data(),
                                   MB_OKCANCEL | MB_ICONINFORMATION);
    // The disk value must be read anew after the revert, because the one tested above may no
    // longer hold.
    if (answer == IDCANCEL) {
      document_->RevertChanges();
      // Cancel puts the user's action back; when that brought the disk back
      // there is nothing to lock, and the option keeps the value it had.
      if (ReadSettingValue(settings, AttributeId::kDiskOption) != 0) {
        SetStatus(document_, UiStateId::kStorageOptionMessage, 0);
        return;
      }
    }
  }
  // Reached after OK, after a Cancel that left the disk off, and without a question when the
  // option was already off.
  RaiseStatus(UiStateId::kStorageOptionLock, 1);
  settings.SetValue(AttributeId::kDiskForms, 0);
  SetStatus(document_, UiStateId::kStorageOptionMessage, kNeedsDiskMessage);
}
