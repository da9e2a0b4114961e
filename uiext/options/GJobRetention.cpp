/*
 * Edits how the printer keeps a job and which names and number go with it. The adapter wraps the
 * document's settings in getters and setters, and the retention control moves the values between
 * them and the dialog. OnAttach fills what is empty; a click or a finished edit runs Store, from
 * dialog to settings, and then Show(1), from settings to dialog. Both names and the number pass
 * CheckName or CheckNumber before Store writes them. The summary control edits nothing itself: its
 * button runs the sub-dialog, and its own adapter supplies the button's lock state.
 */
#include "uiext/options/GJobRetention.h"

#include <algorithm>
#include <cstdio>

#include "device/GAttributeIds.h"
#include "uiext/framework/GSettingsAccess.h"
#include "uiext/framework/GSettingsDialog.h"
#include "uiext/framework/GSettingsDocument.h"
#include "uiext/framework/GUIUtilities.h"
#include "uiext/framework/GUiStateIds.h"
#include "win32/WinUserName.h"

namespace {

// Job settings unless said otherwise.
constexpr int32_t kDescriptionSetId = 238;  // configuration: 0 the first set of texts
constexpr int32_t kDefaultNumberId = 286;   // configuration: the model's default
                                            // personal number

constexpr uint16_t kDefaultNameString = 12111;
// The mode is added to the base, so a set takes five consecutive IDs: mode 3 of the second set is
// 12106 + 3 = 12109. The sets adjoin, so a mode above 4 would pick a text outside its set.
constexpr uint16_t kDescriptionStrings[] = {12101, 12106};  // mode 0 of each set
constexpr uint16_t kSummaryStrings = 11041;

// What travels with a job: 16 characters of a name, 4 digits of a number.
constexpr size_t kNameLength = 16;
constexpr size_t kNumberLength = 4;

// Items of the retention control.
enum : int32_t {
  // These are indexes for GetItemId, not control IDs; messages carry the control ID, so it is
  // compared with GetItemId(index).
  kModeOffItem = 0,
  kNumberInUseItem = 1,
  kQuickCopyItem = 2,
  kStoredJobItem = 3,
  kPrivateJobItem = 4,
  kUserNameItem = 5,
  kJobNameItem = 6,
  kNumberLabelItem = 7,
  kNumberItem = 8,
  kNumberHintItem = 9,
  kDescriptionItem = 10,
  kProofAndHoldItem = 11,
};

// The radio buttons with the mode each stands for.
struct GModeButton {
  int32_t index;
  int16_t mode;
};
// Index and mode differ for proof and hold (item 11, mode 1), so neither can stand in for the
// other.
constexpr GModeButton kModeButtons[] = {{kModeOffItem, 0},
                                        {kProofAndHoldItem, 1},
                                        {kQuickCopyItem, 2},
                                        {kStoredJobItem, 3},
                                        {kPrivateJobItem, 4}};

// Items of the summary control.
constexpr int32_t kSummaryListItem = 1;
constexpr int32_t kSummaryButtonItem = 2;

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The login name of the user running the sheet; empty when the system gives
// none. Asked with room for the longest login name, so that a name longer
// than a retention name is cut by CheckName rather than lost.
RWWString LoginName() {
  constexpr DWORD kLoginNameLength = 256;
  std::u16string buffer(kLoginNameLength + 1, u'\0');
  DWORD size = kLoginNameLength + 1;
  if (GetUserNameW(buffer.data(), &size) == FALSE || size == 0) return RWWString();
  // On success the size counts the terminating null as well: a login name of 5 characters reports
  // 6, and the buffer is cut to 5.
  buffer.resize(size - 1);
  return RWWString(buffer);
}

}  // namespace

// --- GJobRetentionAdapter -----------------------------------------------------------

GJobRetentionAdapter::GJobRetentionAdapter(GSettingsDocument* document)
    : GNamedSettingAdapter(document, AttributeId::kRetentionMode) {}

// Show(0) relies on this to skip a redraw. The number and the job name are asked too, because the
// same control displays them beside the mode.
int32_t GJobRetentionAdapter::IsChanged() {
  if (GNamedSettingAdapter::IsChanged() != 0) return 1;
  const GSettingsAccess settings = document_->GetSettings();
  return settings.IsChanged(AttributeId::kRetentionPin) != 0 ||
                 settings.IsChanged(AttributeId::kRetentionJobName) != 0
             ? 1
             : 0;
}

void GJobRetentionAdapter::SetJobName(const RWWString& name) {
  document_->GetSettings().SetString(AttributeId::kRetentionJobName, name);
}

RWWString GJobRetentionAdapter::GetJobName() {
  RWWString name;
  document_->GetSettings().GetString(AttributeId::kRetentionJobName, name);
  return name;
}

void GJobRetentionAdapter::SetUserName(const RWWString& name) {
  document_->GetSettings().SetString(AttributeId::kRetentionUserName, name);
}

RWWString GJobRetentionAdapter::GetUserName() {
  RWWString name;
  document_->GetSettings().GetString(AttributeId::kRetentionUserName, name);
  return name;
}

void GJobRetentionAdapter::SetNumber(const RWWString& number) {
  document_->GetSettings().SetString(AttributeId::kRetentionPin, number);
}

RWWString GJobRetentionAdapter::GetNumber() {
  RWWString number;
  document_->GetSettings().GetString(AttributeId::kRetentionPin, number);
  return number;
}

void GJobRetentionAdapter::SetNumberInUse(int16_t inUse) {
  document_->GetSettings().SetValue(AttributeId::kRetentionPinInUse, inUse);
}

int16_t GJobRetentionAdapter::GetNumberInUse() {
  return GetSettingValue(AttributeId::kRetentionPinInUse);
}

bool GJobRetentionAdapter::ArePrivateModesOffered() {
  return GetSettingValue(AttributeId::kDiskOption) == 1;
}

int16_t GJobRetentionAdapter::GetDescriptionSet() {
  return static_cast<int16_t>(ReadSettingValue(document_->GetConfiguration(), kDescriptionSetId));
}

int16_t GJobRetentionAdapter::GetStorageAvailable() {
  return GetSettingValue(AttributeId::kJobStorageOption);
}

// A string in the configuration wins and is returned as it stands, so the caller has to run
// CheckNumber on it. Otherwise a numeric value is used if it fits four digits; -1 or 10000 counts
// as no default.
RWWString GJobRetentionAdapter::GetDefaultNumber() {
  const GSettingsAccess configuration = document_->GetConfiguration();
  RWWString number;
  if (configuration.GetString(kDefaultNumberId, number) != 0) return number;
  int value = 0;
  if (configuration.GetValue(kDefaultNumberId, value) == 0 || value < 0 || value > 9999)
    return RWWString();
  char digits[8];
  // Leading zeros are part of the number: 42 becomes "0042".
  std::snprintf(digits, sizeof digits, "%04d", value);
  for (const char* c = digits; *c != '\0'; ++c) number.str().push_back(static_cast<char16_t>(*c));
  return number;
}

// --- GJobRetentionControl -----------------------------------------------------------

GJobRetentionControl::GJobRetentionControl(GJobRetentionAdapter* adapter, const GItemHelp* items)
    : GDialogControlBase(adapter, items), adapter_(adapter) {}

GJobRetentionControl::~GJobRetentionControl() { delete adapter_; }

// Works in place in one pass, cutting at the first character that is not allowed and raising
// letters on the way: smith"x becomes SMITH. The copy taken beforehand lets a mere change of case
// count as a change, which tells OnEditCommand to rewrite the field.
int32_t GJobRetentionControl::CheckName(RWWString& text, int32_t fill) {
  std::u16string& units = text.str();
  const std::u16string before = units;
  for (size_t i = 0; i < units.size(); ++i) {
    char16_t& c = units[i];
    // The index reaches 16 only when there is a 17th character, so a name of exactly 16 passes
    // uncut.
    if (c < 32 || c > 126 || c == u'"' || i == kNameLength) {
      units.resize(i);
      break;
    }
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  if (fill == 1 && units.empty()) {
    // The resource text is only cut to length, not checked again, so the string itself has to keep
    // to the allowed characters.
    RWWString name;
    LoadDisplayString(kDefaultNameString, name);
    units = name.str().substr(0, kNameLength);
  }
  return units != before ? 1 : 0;
}

// Skips anything that is not a digit instead of stopping there: "12a345" gives "1234". With fill
// 1, "7" becomes "0007" and an empty text "0000"; with fill 0 a short number stays short, so that
// typing can go on.
int32_t GJobRetentionControl::CheckNumber(RWWString& text, int32_t fill) {
  std::u16string digits;
  for (char16_t c : text.str())
    if (IsDigit(c) && digits.size() < kNumberLength) digits.push_back(c);
  if (fill == 1 && digits.size() < kNumberLength)
    digits.insert(0, kNumberLength - digits.size(), u'0');
  if (digits == text.str()) return 0;
  text = RWWString(digits);
  return 1;
}

int32_t GJobRetentionControl::CheckField(int32_t index, RWWString& text, int32_t fill) {
  return index == kNumberItem ? CheckNumber(text, fill) : CheckName(text, fill);
}

// The extra unit is for the terminating null, which GetDlgItemTextW counts in its limit but not in
// its result. A longer text is cut silently, so a caller that must notice excess asks for more
// than it keeps.
RWWString GJobRetentionControl::FieldText(int32_t index, size_t characters) {
  std::u16string buffer(characters + 1, u'\0');
  const UINT length =
      GetDlgItemTextW(dialog_, GetItemId(index), buffer.data(), static_cast<int>(characters + 1));
  buffer.resize(std::min<size_t>(length, characters));
  return RWWString(buffer);
}

void GJobRetentionControl::OnAttach() {
  if (adapter_->GetJobName().isNull()) {
    RWWString name;
    CheckName(name, 1);
    adapter_->SetJobName(name);
  }
  if (adapter_->GetUserName().isNull()) {
    // A login name that is missing, or whose first character is not allowed, ends up empty in
    // CheckName and so becomes the default name.
    RWWString name = LoginName();
    CheckName(name, 1);
    adapter_->SetUserName(name);
  }
  if (adapter_->GetNumber().isNull()) {
    RWWString number = adapter_->GetDefaultNumber();
    // Without a model default the number stays empty here; calling CheckNumber anyway would turn
    // it into "0000".
    if (!number.isNull()) {
      CheckNumber(number, 1);
      adapter_->SetNumber(number);
    }
  }
}

void GJobRetentionControl::Show(int32_t force) {
  if (force == 0 && adapter_->IsChanged() == 0) return;
  const int16_t mode = adapter_->GetValue();
  const bool offered = adapter_->ArePrivateModesOffered();
  // The value -1 matches no button, so all radios end up clear when the stored mode is 1 or 3 but
  // the disk is not there to offer it. A mode outside 0 to 4 shows as off.
  int32_t checked = kModeOffItem;
  bool numberFields = false;
  switch (mode) {
    case 1:
      checked = offered ? kProofAndHoldItem : -1;
      break;
    case 2:
      checked = kQuickCopyItem;
      break;
    case 3:
      checked = offered ? kStoredJobItem : -1;
      // In mode 3 the number is the user's choice, so its fields open only while the box is
      // ticked; mode 4 opens them regardless.
      numberFields = offered && adapter_->GetNumberInUse() == 1;
      break;
    case 4:
      checked = kPrivateJobItem;
      numberFields = true;
      break;
    default:
      break;
  }
  for (const GModeButton& button : kModeButtons)
    CheckDlgButton(dialog_, GetItemId(button.index),
                   button.index == checked ? BST_CHECKED : BST_UNCHECKED);
  for (int32_t index : {kProofAndHoldItem, kStoredJobItem, kNumberInUseItem})
    ShowItem(index, offered ? 1 : 0);

  // Keeps the sum below inside the chosen set of texts: an unknown mode gets the text of mode 0.
  const int16_t described = mode >= 1 && mode <= 4 ? mode : 0;
  RWWString description;
  LoadDisplayString(
      static_cast<uint16_t>(kDescriptionStrings[adapter_->GetDescriptionSet() != 0 ? 1 : 0] +
                            described),
      description);
  SetItemTextIfChanged(dialog_, GetItemId(kDescriptionItem), description);
  SetItemTextIfChanged(dialog_, GetItemId(kUserNameItem), adapter_->GetUserName());
  SetItemTextIfChanged(dialog_, GetItemId(kJobNameItem), adapter_->GetJobName());
  SetItemTextIfChanged(dialog_, GetItemId(kNumberItem), adapter_->GetNumber());

  for (int32_t index : {kNumberLabelItem, kNumberItem, kNumberHintItem})
    EnableItem(index, numberFields ? 1 : 0);
  EnableItem(kStoredJobItem, offered ? 1 : 0);
  EnableItem(kNumberInUseItem, offered && mode == 3 ? 1 : 0);
  // A private job always goes with its PIN: the greyed box says so.
  CheckDlgButton(dialog_, GetItemId(kNumberInUseItem),
                 mode == 4 || adapter_->GetNumberInUse() != 0 ? BST_CHECKED : BST_UNCHECKED);
}

void GJobRetentionControl::Store() {
  // Starts from the stored mode, because Show may have left every radio clear; a Store then keeps
  // mode 1 or 3 instead of switching retention off.
  int16_t mode = adapter_->GetValue();
  for (const GModeButton& button : kModeButtons) {
    if (IsDlgButtonChecked(dialog_, GetItemId(button.index)) == BST_CHECKED) {
      mode = button.mode;
      break;
    }
  }
  // The box is corrected before it is read below, so one read serves all modes and only in mode 3
  // does the user's tick decide. CheckDlgButton sends no BN_CLICKED, so this does not lead back
  // into OnMessage.
  if (mode == 0 || mode == 1 || mode == 2)
    CheckDlgButton(dialog_, GetItemId(kNumberInUseItem), BST_UNCHECKED);
  // A private job always goes with its PIN.
  if (mode == 4) CheckDlgButton(dialog_, GetItemId(kNumberInUseItem), BST_CHECKED);
  adapter_->SetNumberInUse(
      IsDlgButtonChecked(dialog_, GetItemId(kNumberInUseItem)) == BST_CHECKED ? 1 : 0);
  adapter_->SetValue(mode);

  RWWString userName = FieldText(kUserNameItem, kNameLength);
  CheckName(userName, 1);
  adapter_->SetUserName(userName);
  RWWString jobName = FieldText(kJobNameItem, kNameLength);
  CheckName(jobName, 1);
  adapter_->SetJobName(jobName);
  // Reads more than four characters because CheckNumber drops separators: "12-34" still yields
  // "1234".
  RWWString number = FieldText(kNumberItem, kNameLength);
  CheckNumber(number, 1);
  adapter_->SetNumber(number);
}

void GJobRetentionControl::RefreshState() { ApplyLockState(adapter_->GetLockState()); }

int32_t GJobRetentionControl::OnEditCommand(int32_t index, WORD code) {
  const uint16_t itemId = GetItemId(index);
  if (code == EN_KILLFOCUS) {
    // Leaving the field completes it: a default name, a padded number.
    RWWString text = FieldText(index, kNameLength);
    if (CheckField(index, text, 1) != 0) SetDlgItemTextW(dialog_, itemId, text.data());
    // Show(1) after Store puts the completed values back into the fields, whatever IsChanged says.
    Store();
    Show(1);
    return 1;
  }
  if (code == EN_CHANGE) {
    // One character more than a name keeps, so that a longer text is cut.
    RWWString text = FieldText(index, index == kNumberItem ? kNameLength : kNameLength + 1);
    // With fill 0 nothing is completed while the user types, so a field may be empty for a moment.
    // For the number, 16 characters read are already more than the four kept, so a fifth digit is
    // noticed and removed.
    if (CheckField(index, text, 0) == 0) return 0;
    // The selection has to be read before the text is replaced, since setting the text moves the
    // caret to the start.
    DWORD start = 0;
    DWORD end = 0;
    SendDlgItemMessageW(dialog_, itemId, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                        reinterpret_cast<LPARAM>(&end));
    // Setting the text makes the edit control send EN_CHANGE again. The text now passes the check
    // unchanged, so the nested call returns at once and the recursion ends.
    SetDlgItemTextW(dialog_, itemId, text.data());
    SendDlgItemMessageW(dialog_, itemId, EM_SETSEL, start, static_cast<LPARAM>(end));
  }
  return 0;
}

int32_t GJobRetentionControl::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header == nullptr || header->code != PSN_KILLACTIVE) return 0;
    // Leaving the page stores what the dialog holds, including an edit that has not yet lost the
    // focus.
    Store();
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  const uint16_t itemId = LOWORD(wParam);
  const WORD code = HIWORD(wParam);
  // The edit fields come before the BN_CLICKED test because their notifications carry EN_ codes,
  // which that test would turn away.
  for (int32_t index : {kJobNameItem, kUserNameItem, kNumberItem})
    if (itemId == GetItemId(index)) return OnEditCommand(index, code);
  if (code != BN_CLICKED) return 0;
  for (int32_t index : {kModeOffItem, kProofAndHoldItem, kQuickCopyItem, kStoredJobItem,
                        kPrivateJobItem, kNumberInUseItem}) {
    if (itemId != GetItemId(index)) continue;
    // Store has to come first: Show(1) draws from the settings and would put the old choice back
    // over the click.
    Store();
    Show(1);
    return 1;
  }
  return 0;
}

// --- GJobRetentionButtonAdapter -----------------------------------------------------

GJobRetentionButtonAdapter::GJobRetentionButtonAdapter(GSettingsDocument* document)
    : GSettingAdapterBase(document) {}

int16_t GJobRetentionButtonAdapter::GetLockState() {
  return static_cast<int16_t>(
      ReadSettingValue(document_->GetStatusSettings(), UiStateId::kRetentionButtonLock));
}

// --- GJobRetentionSummaryControl ----------------------------------------------------

GJobRetentionSummaryControl::GJobRetentionSummaryControl(GJobRetentionButtonAdapter* adapter,
                                                         GSettingsDialog* dialog, int32_t entries,
                                                         const GItemHelp* items)
    : GDialogControlBase(adapter, items),
      adapter_(adapter),
      subDialog_(dialog),
      entries_(entries) {}

GJobRetentionSummaryControl::~GJobRetentionSummaryControl() {
  delete adapter_;
  // The dialog may be null, as OnMessage allows for; delete accepts that.
  delete subDialog_;
}

int32_t GJobRetentionSummaryControl::OnMessage(UINT message, WPARAM wParam, LPARAM) {
  if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED ||
      LOWORD(wParam) != GetItemId(kSummaryButtonItem) || subDialog_ == nullptr)
    return 0;
  return subDialog_->Run(GetDialog(), 1) == IDOK ? 1 : 0;
}

// A text that does not load is skipped, so a position in the list need not equal the entry number.
// The number therefore goes along as data: without 11042, entry 2 still carries 2.
void GJobRetentionSummaryControl::FillList() {
  list_.Clear();
  for (int32_t entry = 0; entry < entries_; ++entry) {
    RWWString text;
    if (LoadDisplayString(static_cast<uint16_t>(kSummaryStrings + entry), text) == 0) continue;
    list_.AddStringWithData(text, static_cast<int16_t>(entry));
  }
}

void GJobRetentionSummaryControl::OnAttach() {
  // The list must be bound before FillList and SetCurSel work on it.
  list_.Bind(dialog_, GetItemId(kSummaryListItem));
  FillList();
  list_.SetCurSel(0);
}

// The list holds fixed texts and no setting, so there is nothing to redraw.
void GJobRetentionSummaryControl::Show(int32_t) {}

// Changes are made in the sub-dialog, so there is nothing to write here.
void GJobRetentionSummaryControl::Store() {}

void GJobRetentionSummaryControl::ApplyButtonState(int16_t state) {
  switch (state) {
    case kLockShown:
      ShowItem(kSummaryButtonItem, 1);
      EnableItem(kSummaryButtonItem, 1);
      break;
    case kLockGreyed:
      // Shown again first, because an earlier state may have hidden the button.
      ShowItem(kSummaryButtonItem, 1);
      EnableItem(kSummaryButtonItem, 0);
      break;
    case kLockHidden:
      ShowItem(kSummaryButtonItem, 0);
      break;
    default:
      break;
  }
}

// The state reaches the button alone; the base gets kLockShown for the items in general. The base
// call has to come first, or it would undo what the button was given.
void GJobRetentionSummaryControl::ApplyLockState(int16_t state) {
  GDialogControlBase::ApplyLockState(kLockShown);
  ApplyButtonState(state);
}

void GJobRetentionSummaryControl::RefreshState() {
  // Runs before the tests below, so that items hidden by an earlier ShowAll(0) come back once
  // storage is available.
  ApplyLockState(adapter_->GetLockState());
  const GSettingsAccess settings = adapter_->GetDocument()->GetSettings();
  if (ReadSettingValue(settings, AttributeId::kJobStorageOption) == 0) {
    ShowAll(0);
    return;
  }
  int features = 0;
  // An absent setting leaves the button as the lock state put it; a present one greys it unless it
  // is 1.
  if (settings.GetValue(AttributeId::kJobHeader, features) != 0 && features != 1)
    ApplyButtonState(kLockGreyed);
}
