/*
 * Fills the output-bin and stacker-mode lists from the installed devices, stores the user's
 * choice, and corrects bins that the other settings rule out. The control works through its
 * adapter, which reads and writes the document's settings; the rules read and rewrite those same
 * settings directly. Device bin IDs and output-bin codes are two separate number ranges:
 * OutputBinCode turns an ID into a code, and the settings and list entries hold codes. Show
 * corrects the stored bin before it fills and selects, and the stacker list comes last because it
 * depends on the final bin. GOutputBinRule may put a question that undoes the user's action, so
 * its checks read the settings again afterwards.
 */
#include "uiext/options/GOutputBin.h"

#include <memory>

#include "device/GAttributeIds.h"
#include "device/GBin.h"
#include "device/GCustomMediaSize.h"
#include "device/GEnumAttribute.h"
#include "device/GInstalledChoices.h"
#include "device/GPaperHandlingDevice.h"
#include "device/GStringAttribute.h"
#include "foundation/GStringConversion.h"
#include "ui/GDisplayStringLoader.h"
#include "uiext/finishing/GAccessoryRulesPriv.h"
#include "uiext/finishing/GFinishingRules.h"
#include "uiext/framework/GSettingsDocument.h"
#include "uiext/framework/GSettingsPriv.h"
#include "uiext/framework/GUIUtilities.h"
#include "uiext/framework/GUiStateIds.h"

using namespace uiext_detail;

namespace {

constexpr int32_t kOutputSide = 1;
constexpr int16_t kMailboxMode = 2;  // the device's selected member in mailbox mode
constexpr int16_t kStandardBin = 1;
// The bin rule accepts 1 and 2 alike as standard, while the stacker list and the exclusive-option
// rule treat only 1 that way.
constexpr int16_t kSecondStandardBin = 2;
constexpr uint16_t kNoStackerText = 11150;
constexpr uint16_t kStackerText = 11203;

constexpr const char* kMailbox = "MBX-12";
constexpr const char* kBulkModule = "BULK OUTPUT MODULE";

// Takes the device's bin ID, not the output-bin code; both ends, 4 and 19, belong to the mailbox.
bool IsMailboxBin(int16_t binId) { return binId >= 4 && binId <= 19; }

// The accessory's own bin, where a job goes that names any of its bins
// while they are not each a person's.
constexpr int16_t kAccessoryBin = 4;
// The bins above this code are the accessory's bins one by one, which only
// the mailbox mode prints to.
constexpr int16_t kLastSharedCode = 6;

bool IsOneOf(const RWCString& model, std::initializer_list<const char*> names) {
  for (const char* name : names)
    if (model == RWCString(name)) return true;
  return false;
}

// The mailbox names the printer reported (314), in order.
std::vector<RWWString> MailboxNames(GSettingsDocument* document) {
  std::vector<RWWString> names;
  for (GObjectBase* child : ChildrenOf(document->GetSetting314())) {
    auto* text = As<GStringAttribute>(child);
    // Children that are not strings are skipped without leaving a gap, since ListBins hands the
    // names out by position.
    if (text == nullptr) continue;
    RWWString wide;
    NarrowToWide(text->GetValue(), wide);
    names.push_back(wide);
  }
  return names;
}

// A custom size named like one of the papers no accessory bin takes counts
// as that paper.
int16_t KnownPaper(GSettingsDocument* document, int16_t paperId) {
  // Only custom paper IDs need the lookup by name; the rest are returned unchanged.
  if (paperId < AttributeId::kFirstCustomPaperId || paperId > AttributeId::kLastCustomPaperId)
    return paperId;
  for (GObjectBase* entry : ChildrenOf(document->GetSettings().FindMediaTypes())) {
    const auto* size = As<GCustomMediaSize>(entry);
    if (size == nullptr || size->GetIndex() != paperId) continue;
    RWWString name;
    NarrowToWide(size->GetName(), name);
    const std::pair<uint16_t, int16_t> named[] = {{10121, 42}, {10122, 44}, {10093, 43}};
    for (const auto& [stringId, paper] : named) {
      RWWString text;
      // A text that could not be loaded never matches; otherwise an unnamed custom size might pass
      // for one of these papers.
      if (LoadDisplayString(stringId, text) != 0 && name == text) return paper;
    }
    // The entry with this index has been found, so no further one is searched and the custom ID
    // itself is returned.
    break;
  }
  return paperId;
}

}  // namespace

int16_t OutputBinCode(int16_t binId, bool mailbox) { return OutputBinCodeOf(binId, mailbox); }

// Answers from the fixed lists where they decide, and measures the paper only when they reply
// kMeasure. The lists see the ID from KnownPaper, so a custom size can count as a named paper
// there, but the measuring uses the original ID and thus the size's real dimensions.
bool OutputBinTakesPaper(GSettingsDocument* document, const RWCString& model, int16_t paperId) {
  // The lists are the rule a stored record is corrected by as well
  // (CorrectUninstalledChoices); the size windows are measured here.
  const GBinsTakePaper answer = AccessoryBinsTakePaper(model, KnownPaper(document, paperId));
  if (answer != GBinsTakePaper::kMeasure) return answer == GBinsTakePaper::kYes;
  GPaperWindow window{};
  if (IsOneOf(model, {"AX205", "AX207"})) {
    window = {583, 1169, 748, 1811};
  } else if (model == RWCString("AX203")) {
    window = {728, 1169, 787, 1653};
  } else {
    window = {850, 1100, 1100, 1700};
  }
  // Both conditions must hold: a paper for which CheckValueList gives anything but 2 is refused
  // without being measured.
  return document->CheckValueList(paperId) == 2 && MeasuresWithin(document, paperId, window);
}

// --- GOutputBinAdapter -------------------------------------------------------------

GOutputBinAdapter::GOutputBinAdapter(GSettingsDocument* document)
    : GNamedSettingAdapter(document, AttributeId::kOutputBin) {}

// The accessory and its mode count as well, because they change which bins are listed and how they
// are named even when the bin itself stays the same. Show relies on this to refresh.
int32_t GOutputBinAdapter::IsChanged() {
  GSettingsAccess settings = document_->GetSettings();
  return settings.IsChanged(AttributeId::kOutputBin) != 0 ||
                 settings.IsChanged(AttributeId::kOutputAccessory) != 0 ||
                 settings.IsChanged(AttributeId::kOutputAccessoryMode) != 0
             ? 1
             : 0;
}

// Builds two parallel lists, where codes[i] belongs to names[i]. Bins outside the mailbox group
// are inserted at firstPlaces and mailbox bins are appended. If one device gives A and B, a
// mailbox M1 and M2, and a later device C, the result is A, B, C, M1, M2.
void GOutputBinAdapter::ListBins(std::vector<int16_t>& codes, std::vector<RWWString>& names) {
  codes.clear();
  names.clear();
  const RWCString model = GetModel();
  const bool mailbox = model == RWCString(kMailbox);
  const bool accessorySet = !model.isNull();
  size_t firstPlaces = 0;  // own bins come first, in device order
  GDisplayStringLoader loader(GetResourceModule(), nullptr);
  GObjectBase* devices =
      document_->GetConfiguration().FindComposite(AttributeId::kPaperHandlingDevices);
  for (GObjectBase* child : ChildrenOf(devices)) {
    auto* device = As<GPaperHandlingDevice>(child);
    if (device == nullptr || device->IsInstalled() == 0 || device->GetParent() != kOutputSide)
      continue;
    // This is the state of the device being walked, whereas mailbox above tells whether the chosen
    // accessory is the MBX-12. The first decides order and names, the second the mapping from ID
    // to code.
    const bool mailboxMode = device->GetSelectedMemberId() == kMailboxMode;
    const std::vector<RWWString> reported =
        mailboxMode ? MailboxNames(document_) : std::vector<RWWString>();
    // Counts per device, so the reported names start from the first again for each device in
    // mailbox mode.
    size_t nextReported = 0;
    // Outside the mailbox mode the output-bin picture stores the accessory's
    // bin (4) for any bin above 6 (they are not each a person's, and the
    // printer fills them itself), so the list offers that one entry for all
    // of them, under the accessory's name for it: the bin shown is the bin
    // the job asks for.
    const bool joinBins = !mailboxMode && HasJoinedBins(*device);
    bool joined = false;
    // The caller owns the iterator, hence the unique_ptr. A null iterator simply yields no bins.
    std::unique_ptr<GIteratorBase> bins(device->CreateIterator());
    while (bins != nullptr && bins->Advance() != 0) {
      auto* bin = As<GBin>(bins->Current());
      if (bin == nullptr) continue;
      const int16_t binId = bin->GetBinID();
      int16_t code = OutputBinCode(binId, mailbox);
      if (code < 0) continue;
      // The second standard bin of the printer itself goes with an accessory.
      if (binId == 2 && device->IsOptional() == 0 && accessorySet) continue;
      // Outside the mailbox mode, an accessory other than MBX-12 maps bin ID 4 to code 7. As 7 is
      // above 6, the bin joins and is listed as code 4. Codes 1, 2, 3, 5 and 6 keep their own
      // entries.
      const bool joins = joinBins && (code == kAccessoryBin || code > kLastSharedCode);
      if (joins) {
        if (joined) continue;
        joined = true;
        code = kAccessoryBin;
      }
      // The name comes from the first source that has one: the shared text for a joined entry, the
      // printer's reported name, the bin's display name, then the text for its code. An empty
      // reported name still uses up its place, so the following names stay with their bins.
      RWWString name;
      if (joins) name = BinText(code);
      if (IsMailboxBin(binId) && nextReported < reported.size()) name = reported[nextReported++];
      if (name.isNull()) loader.GetTextOf(&name, &bin->GetDisplayName());
      if (name.isNull()) name = BinText(code);
      if (mailboxMode && IsMailboxBin(binId)) {
        codes.push_back(code);
        names.push_back(name);
      } else {
        // Both lists must be inserted into at the same index, or codes and names would no longer
        // match.
        codes.insert(codes.begin() + static_cast<std::ptrdiff_t>(firstPlaces), code);
        names.insert(names.begin() + static_cast<std::ptrdiff_t>(firstPlaces), name);
        ++firstPlaces;
      }
    }
  }
}

// Tells whether the device has at least one bin that has to be joined. Without one, a bin with
// code 4 is listed as an ordinary bin under its own display name. Bins that OutputBinCode rejects
// with -1 cannot pass the comparison.
bool GOutputBinAdapter::HasJoinedBins(GPaperHandlingDevice& device) {
  const bool mailbox = GetModel() == RWCString(kMailbox);
  std::unique_ptr<GIteratorBase> bins(device.CreateIterator());
  while (bins != nullptr && bins->Advance() != 0) {
    const auto* bin = As<GBin>(bins->Current());
    if (bin != nullptr && OutputBinCode(bin->GetBinID(), mailbox) > kLastSharedCode) return true;
  }
  return false;
}

// Chooses a text by code and, for some codes, by accessory mode or by the bins the accessory has.
// Codes without a text here, such as 5 and 6, give an empty string.
RWWString GOutputBinAdapter::BinText(int16_t code) {
  uint16_t stringId = 0;
  const int16_t mode = GetMode();
  if (code == 1) {
    stringId = 11200;
  } else if (code == 2) {
    stringId = mode == 1 ? 11190 : 11201;
  } else if (code == 3) {
    stringId = 11202;
  } else if (code == 4) {
    // The order decides when several conditions hold: the mailbox comes first, then bin IDs 21, 22
    // and 20. If none applies, the name stays empty.
    if (GetModel() == RWCString(kMailbox)) {
      stringId = 11184;
    } else if (HasBin(21) != 0) {
      stringId = 11162;
    } else if (HasBin(22) != 0) {
      stringId = 11163;
    } else if (HasBin(20) != 0) {
      stringId = 11164;
    }
  } else if (code == 7) {
    stringId = mode == 2 ? 11167 : 11190;
  } else if (code >= 8 && code <= 18) {
    // Code 8 gives string 11168 and code 18 gives 11178.
    stringId = static_cast<uint16_t>(11160 + code);
  }
  RWWString text;
  if (stringId != 0) LoadDisplayString(stringId, text);
  return text;
}

RWCString GOutputBinAdapter::GetModel() {
  return ReadSettingText(document_->GetSettings(), AttributeId::kOutputAccessory);
}

int16_t GOutputBinAdapter::GetMode() { return GetSettingValue(AttributeId::kOutputAccessoryMode); }

// Compares device bin IDs, not output-bin codes. Returns 0 also when the configuration has no
// device named like the accessory.
int32_t GOutputBinAdapter::HasBin(int16_t binId) {
  GPaperHandlingDevice* device = FindDevice(GetModel());
  if (device == nullptr) return 0;
  std::unique_ptr<GIteratorBase> bins(device->CreateIterator());
  while (bins != nullptr && bins->Advance() != 0) {
    const auto* bin = As<GBin>(bins->Current());
    if (bin != nullptr && bin->GetBinID() == binId) return 1;
  }
  return 0;
}

// Returns the first device whose name equals the model, installed or not. The pointer belongs to
// the configuration, so callers must not delete it.
GPaperHandlingDevice* GOutputBinAdapter::FindDevice(const RWCString& model) {
  GObjectBase* devices =
      document_->GetConfiguration().FindComposite(AttributeId::kPaperHandlingDevices);
  for (GObjectBase* child : ChildrenOf(devices)) {
    auto* device = As<GPaperHandlingDevice>(child);
    if (device != nullptr && device->GetName() == model) return device;
  }
  return nullptr;
}

int32_t GOutputBinAdapter::IsStackerAccessory() {
  return IsOneOf(GetModel(), {"PILEMAX 20", "PILEMAX 30", kBulkModule}) ? 1 : 0;
}

RWCString GOutputBinAdapter::GetStackerLine() {
  return ReadSettingText(document_->GetSettings(), AttributeId::kPjlText);
}

void GOutputBinAdapter::SetStackerLine(const RWCString& text) {
  document_->GetSettings().SetNarrowString(AttributeId::kPjlText, text);
}

// A missing setting counts as selectable; a setting that is present must be 1.
int32_t GOutputBinAdapter::IsBinSelectable() {
  int value = 0;
  return document_->GetSettings().GetValue(AttributeId::kJobHeader, value) == 0 || value == 1 ? 1
                                                                                              : 0;
}

// --- GOutputBinControl -------------------------------------------------------------

GOutputBinControl::GOutputBinControl(GOutputBinAdapter* adapter, const GItemHelp* items)
    : GDialogControlBase(adapter, items), adapter_(adapter) {}

// Since the adapter dies with the control, it must not be shared with a second control or deleted
// by whoever created it.
GOutputBinControl::~GOutputBinControl() { delete adapter_; }

int32_t GOutputBinControl::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  const uint16_t item = LOWORD(wParam);
  if (message != WM_COMMAND || (item != GetItemId(2) && item != GetItemId(4)))
    return GDialogControlBase::OnMessage(message, wParam, lParam);
  // Windows sends CBN_SELCHANGE for a choice by the user and not for CB_SETCURSEL. Other
  // notifications from the two lists end here and do not reach the base class.
  if (HIWORD(wParam) != CBN_SELCHANGE) return 0;
  if (item == GetItemId(2)) {
    Store();
  } else {
    StoreStackerMode();
  }
  return 1;
}

// Each list has to be bound to its dialog item before it is filled. Nothing is selected yet; Show
// does that.
void GOutputBinControl::OnAttach() {
  bins_.Bind(dialog_, GetItemId(2));
  FillBins();
  stackerModes_.Bind(dialog_, GetItemId(4));
  FillStackerModes();
}

void GOutputBinControl::FillBins() {
  bins_.Clear();
  std::vector<int16_t> codes;
  std::vector<RWWString> names;
  adapter_->ListBins(codes, names);
  // The code travels as item data, so Store reads it back without depending on the entry's
  // position.
  for (size_t i = 0; i < codes.size(); ++i) bins_.AddStringWithData(names[i], codes[i]);
}

// Positions matter here: entry 0 is no stacking and entry 1, if present, is stacking. Show and
// StoreStackerMode work with these indexes.
void GOutputBinControl::FillStackerModes() {
  stackerModes_.Clear();
  RWWString text;
  LoadDisplayString(kNoStackerText, text);
  stackerModes_.AddString(text);
  if (adapter_->IsStackerAccessory() != 0 && adapter_->GetValue() != kStandardBin) {
    LoadDisplayString(kStackerText, text);
    stackerModes_.AddString(text);
  }
}

// Brings the lists in line with the settings, and may itself change the stored bin when the mode
// or the list does not allow it.
void GOutputBinControl::Show(int32_t force) {
  if (force == 0 && adapter_->IsChanged() == 0) return;
  // Outside the mailbox mode a bin above 6 is the accessory's bin, as the
  // output-bin picture stores it and a stored record is corrected: the list
  // holds it under that code.
  const int16_t shown = BinInMode(adapter_->GetValue(), static_cast<uint16_t>(adapter_->GetMode()));
  if (shown != adapter_->GetValue()) adapter_->SetValue(shown);
  FillBins();
  // SelectByData returns 0 when no entry has the code, for instance after the accessory that owned
  // the bin was replaced. Storing the standard bin keeps the setting equal to what is shown.
  if (bins_.SelectByData(adapter_->GetValue()) == 0) {
    adapter_->SetValue(kStandardBin);
    bins_.SelectByData(kStandardBin);
  }
  // Must follow the correction above, because stacking is offered only when the final bin is not
  // 1.
  FillStackerModes();
  const bool stacking =
      adapter_->IsStackerAccessory() != 0 && adapter_->GetStackerLine() == RWCString(kStackerLine);
  stackerModes_.SetCurSel(stacking ? 1 : 0);
}

void GOutputBinControl::Store() {
  // With no selection GetCurSel is negative and there is no item data to read, so the standard bin
  // is stored.
  adapter_->SetValue(bins_.GetCurSel() >= 0 ? static_cast<int16_t>(bins_.GetSelectedData())
                                            : kStandardBin);
}

void GOutputBinControl::StoreStackerMode() {
  // The same setting can carry the mailbox's line, so it is left alone unless the accessory is a
  // stacker.
  if (adapter_->IsStackerAccessory() == 0) return;
  adapter_->SetStackerLine(RWCString(stackerModes_.GetCurSel() >= 1 ? kStackerLine : ""));
}

void GOutputBinControl::RefreshState() {
  // Writes the setting as well as greying, so that a bin chosen earlier does not remain in force
  // behind a greyed control.
  if (adapter_->IsBinSelectable() == 0) {
    adapter_->SetValue(kStandardBin);
    ApplyLockState(kLockGreyed);
    return;
  }
  ApplyLockState(adapter_->GetLockState());
  EnableItem(4, adapter_->IsStackerAccessory() != 0 && adapter_->GetValue() != kStandardBin);
}

// --- GOutputBinRule ----------------------------------------------------------------

void GOutputBinRule::Reset() {
  // Reset starts a new run, in which one question may be asked again.
  asked_ = false;
  document_->GetStatusSettings().SetValue(UiStateId::kOutputBinMessage, 0);
  ClearStatus(UiStateId::kOutputBinLock);
}

// Works in two parts: corrections that apply with or without an accessory, then the media and
// paper checks for accessories with bins of their own. On a conflict the bin goes back to 1, and
// the lock is raised even if the bin was already standard, since the accessory's bins are ruled
// out either way.
void GOutputBinRule::Evaluate(const std::vector<int32_t>& changed, int32_t full) {
  const auto triggered = [&](std::initializer_list<int32_t> ids) {
    return full != 0 || ContainsAny(changed, ids);
  };
  GSettingsAccess settings = document_->GetSettings();
  const RWCString model = ReadSettingText(settings, AttributeId::kOutputAccessory);
  // A lambda instead of a stored value, because a question asked by one of the checks can revert
  // the bin in between.
  const auto standard = [&settings] {
    const int bin = ReadSettingValue(settings, AttributeId::kOutputBin);
    return bin == kStandardBin || bin == kSecondStandardBin;
  };
  // Bin 2 is left as it is here; any other bin but 1 is replaced, as neither case has accessory
  // bins to print to.
  if (triggered({AttributeId::kOutputAccessory, AttributeId::kOutputBin}) &&
      (model.isNull() || model == RWCString(kBulkModule)) && !standard())
    settings.SetValue(AttributeId::kOutputBin, kStandardBin);
  if (triggered({AttributeId::kDiskOption, AttributeId::kRetentionMode}) &&
      ReadSettingValue(settings, AttributeId::kJobStorageOption) == 0)
    settings.SetValue(AttributeId::kRetentionMode, 0);
  if (!HasAccessoryBins(model)) return;

  int16_t message = 0;
  // The media check goes first and, if it fails, the paper checks are not run, so 5143 takes
  // precedence over 5142. The mailbox check in turn runs only when the paper check passes.
  if (MediaCheckFails(triggered({AttributeId::kMediaTypeName, AttributeId::kOutputBin}))) {
    message = 5143;
  } else if (PaperCheckFails(triggered({AttributeId::kPaperSize, AttributeId::kOutputBin,
                                        AttributeId::kFitToSize, AttributeId::kFitPaperSize}),
                             model) ||
             MailboxCheckFails(model)) {
    message = 5142;
  }
  if (message == 0) return;
  if (!standard()) settings.SetValue(AttributeId::kOutputBin, kStandardBin);
  RaiseStatus(UiStateId::kOutputBinLock, kLockGreyed);
  document_->GetStatusSettings().SetValue(UiStateId::kOutputBinMessage, message);
}

// --- GProcessingLineRule ------------------------------------------------------------

void GProcessingLineRule::Evaluate(const std::vector<int32_t>&, int32_t) {
  GSettingsAccess settings = document_->GetSettings();
  const RWCString line = ReadSettingText(settings, AttributeId::kPjlText);
  const RWCString wanted =
      ProcessingLineFor(ReadSettingText(settings, AttributeId::kOutputAccessory), line,
                        ReadSettingValue(settings, AttributeId::kStapling) == 1,
                        static_cast<int16_t>(ReadSettingValue(settings, AttributeId::kOutputBin)));
  // Writes only on a difference, so passes that find the line already right do not touch the
  // setting.
  if (!(wanted == line)) settings.SetNarrowString(AttributeId::kPjlText, wanted);
}

void GOutputBinRule::Ask(uint16_t messageId) {
  if (asked_) return;
  // Set before the question is put, so that a pass started while it is open does not ask again.
  // The three checks share this flag.
  asked_ = true;
  ConfirmOrRevert(*this, messageId);
}

// With bin 7 and a newly chosen heavy type, 5141 is asked. After OK the type is still heavy and
// the check fails; after a Cancel that brings a lighter type back, the second reading passes.
bool GOutputBinRule::MediaCheckFails(bool ask) {
  GSettingsAccess settings = document_->GetSettings();
  const auto heavy = [&settings] {
    return IsHeavyMediaType(ReadSettingText(settings, AttributeId::kMediaTypeName));
  };
  if (ask && ReadSettingValue(settings, AttributeId::kOutputBin) > 2 && heavy()) Ask(5141);
  return heavy();
}

bool GOutputBinRule::PaperCheckFails(bool ask, const RWCString& model) {
  GSettingsAccess settings = document_->GetSettings();
  const auto fits = [&] { return OutputBinTakesPaper(document_, model, PrintedPaper(settings)); };
  if (ask && ReadSettingValue(settings, AttributeId::kOutputBin) > 2 && !fits()) Ask(5140);
  // The bin matters for the question but not for the result: a paper that does not fit is reported
  // with bin 1 too.
  return !fits();
}

// Unlike the other two checks it passes for bins 1 and 2, and it may ask whatever setting changed.
// Once Evaluate has put the bin back to 1, it no longer fails.
bool GOutputBinRule::MailboxCheckFails(const RWCString& model) {
  if (!(model == RWCString(kMailbox))) return false;
  GSettingsAccess settings = document_->GetSettings();
  const auto holds = [&settings] {
    const int bin = ReadSettingValue(settings, AttributeId::kOutputBin);
    if (bin == kStandardBin || bin == kSecondStandardBin) return false;
    return MailboxRefusesPaper(
        static_cast<int16_t>(ReadSettingValue(settings, AttributeId::kPaperSize)),
        static_cast<int16_t>(ReadSettingValue(settings, AttributeId::kBookletMode)),
        static_cast<int16_t>(ReadSettingValue(settings, AttributeId::kBookletPaperSize)));
  };
  if (!holds()) return false;
  Ask(5140);
  return holds();
}

// --- GExclusiveOptionRule ------------------------------------------------------------

GExclusiveOptionRule::GExclusiveOptionRule(GSettingsDocument* document)
    : GConstraintRuleBase(document),
      check611_(static_cast<int16_t>(
          ReadSettingValue(document->GetConfiguration(), AttributeId::kJobHeaderRules))) {}

// The message needs no clearing here because Evaluate writes it on each pass, even when it is 0.
void GExclusiveOptionRule::Reset() { ClearStatus(UiStateId::kExclusiveOptionLock); }

// The first condition that holds supplies the message, so the order of the tests is their
// priority. Message 5305 remains for the case where none of the four options is in use and the job
// header is not 1.
void GExclusiveOptionRule::Evaluate(const std::vector<int32_t>&, int32_t) {
  GSettingsAccess settings = document_->GetSettings();
  int16_t message = 0;
  if (ReadSettingValue(settings, AttributeId::kEconomyMode) == 1) {
    message = 5158;
  } else if (ReadSettingValue(settings, AttributeId::kResolutionEnhancement) != 0) {
    message = 5155;
  } else if (ReadSettingValue(settings, AttributeId::kRetentionMode) != 0) {
    message = 5157;
  } else if (ReadSettingValue(settings, AttributeId::kOutputBin) != 1) {
    message = 5156;
  } else if (ReadSettingValue(settings, AttributeId::kJobHeader) != 1) {
    message = 5305;
  }
  // The range takes in the four option messages and leaves out 0 and 5305. With economy mode on,
  // message is 5158: if check611_ is set, the job header becomes 1 and the lock is raised; if it
  // is 0, just the message is recorded.
  if (check611_ != 0 && message >= 5155 && message <= 5158) {
    settings.SetValue(AttributeId::kJobHeader, 1);
    RaiseStatus(UiStateId::kExclusiveOptionLock, kLockGreyed);
  }
  document_->GetStatusSettings().SetValue(UiStateId::kExclusiveOptionMessage, message);
}
