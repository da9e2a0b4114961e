/*
 * Lets the user pick the mounted output and input accessory from combo boxes and stores the pick
 * by model name. When a control attaches, its adapter lists the configuration's optional devices
 * as two parallel vectors, texts for the list and models for the control, tied together by each
 * entry's item data. A selection change runs the other way, from item data to model to the
 * adapter, which stores it and resets settings that depended on the old accessory. The two sides
 * meet in the deep input drawer: choosing it as input clears the output accessory and greys the
 * output control. Several steps compare with the stored model, so they must run before it is
 * overwritten.
 */
#include "uiext/options/GInstalledAccessories.h"

#include <memory>

#include "device/GAttributeComposite.h"
#include "device/GAttributeIds.h"
#include "device/GPaperHandlingDevice.h"
#include "foundation/GStringConversion.h"
#include "ui/GDisplayStringLoader.h"
#include "uiext/framework/GSettingsDocument.h"
#include "uiext/framework/GSettingsPriv.h"
#include "uiext/framework/GUIUtilities.h"
#include "uiext/options/GOptionCheckBoxes.h"
#include "uiext/paper/GPaperSource.h"

using uiext_detail::As;
using uiext_detail::ChildrenOf;

namespace {

// The kStatusAgent value at which the output mode is locked; the update button in the device
// options tests the same setting only for nonzero.
constexpr int16_t kModeFromPrinter = 2;
constexpr uint16_t kNoAccessoryText = 11150;

// These sides are matched against a device's GetParent() when the lists are built.
constexpr int32_t kInputSide = 0;
constexpr int32_t kOutputSide = 1;

struct GModelText {
  const char* model;
  uint16_t stringId;
};
// Consulted only for a device whose own display name gives no text. A model missing here is shown
// under its model name.
constexpr GModelText kModelTexts[] = {
    {"AX201", 11151},
    {"AX202", 11152},
    {"AX203", 11153},
    {"AX205", 11149},
    {"AX206", 11148},
    {"MBX-12", 11183},
    {"BULK OUTPUT MODULE", 11185},
    {"PILEMAX 20", 11186},
    {"PILEMAX 30", 11187},
    {"AX211", 11160},
    {"AX213", 11161},
    {kDeepInputDrawer, 11213},
    {"CASCADE 3-BIN", 11179},
    {"CASCADE 4-BIN", 11180},
    {"CASCADE 6-BIN", 11181},
    {"CASCADE 7-BIN", 11182},
};

RWCString NarrowSetting(GSettingsDocument* document, int32_t id) {
  RWCString value;
  document->GetSettings().GetNarrowString(id, value);
  return value;
}

// Appends to both vectors without clearing them, so callers must pass them in empty. Each push to
// texts is paired with one to models, which keeps index i the same accessory in both; index 0 is
// the empty model.
void ListOptionalDevices(GSettingsDocument* document, int32_t side,
                         bool (*offered)(const RWCString&), std::vector<RWWString>& texts,
                         std::vector<RWCString>& models) {
  RWWString none;
  LoadDisplayString(kNoAccessoryText, none);
  texts.push_back(none);
  models.emplace_back("");
  GObjectBase* devices =
      document->GetConfiguration().FindComposite(AttributeId::kPaperHandlingDevices);
  GDisplayStringLoader loader(GetResourceModule(), nullptr);
  for (GObjectBase* child : ChildrenOf(devices)) {
    auto* device = As<GPaperHandlingDevice>(child);
    // Skips children of another type, devices that are not optional and devices of the other side.
    if (device == nullptr || device->IsOptional() == 0 || device->GetParent() != side) continue;
    if (!offered(device->GetName())) continue;
    RWWString text;
    loader.GetTextOf(&text, &device->GetDisplayName());
    // Second choice for the text: a device AX201 without a display name gets string 11151, and one
    // that the table lacks too gets its bare model name.
    if (text.isNull()) text = AccessoryModelText(device->GetName());
    texts.push_back(text);
    models.push_back(device->GetName());
  }
}

// The output list's filter, which turns nothing away.
bool AnyModel(const RWCString&) { return true; }

// The input list never offers these two models.
bool OfferedInputModel(const RWCString& model) {
  return !(model == RWCString("AX212") || model == RWCString("AX214"));
}

}  // namespace

// A string that fails to load counts like a missing table entry, so the result falls back to the
// widened model name.
RWWString AccessoryModelText(const RWCString& model) {
  RWWString text;
  for (const GModelText& known : kModelTexts)
    if (model == RWCString(known.model) && LoadDisplayString(known.stringId, text) != 0)
      return text;
  NarrowToWide(model, text);
  return text;
}

// --- GOutputAccessoryAdapter -----------------------------------------------------

GOutputAccessoryAdapter::GOutputAccessoryAdapter(GSettingsDocument* document)
    : GSettingAdapterBase(document) {}

RWCString GOutputAccessoryAdapter::GetModel() {
  return NarrowSetting(document_, AttributeId::kOutputAccessory);
}

int16_t GOutputAccessoryAdapter::GetMode() {
  return GetSettingValue(AttributeId::kOutputAccessoryMode);
}

int16_t GOutputAccessoryAdapter::IsOutputModeFixed() {
  return GetSettingValue(AttributeId::kStatusAgent);
}

// Searches the devices of both sides, optional or not, for an exact name match. The pointer refers
// to an object inside the configuration, so callers must not delete it.
GPaperHandlingDevice* GOutputAccessoryAdapter::FindDevice(const RWCString& model) {
  GObjectBase* devices =
      document_->GetConfiguration().FindComposite(AttributeId::kPaperHandlingDevices);
  for (GObjectBase* child : ChildrenOf(devices)) {
    auto* device = As<GPaperHandlingDevice>(child);
    if (device != nullptr && device->GetName() == model) return device;
  }
  return nullptr;
}

int32_t GOutputAccessoryAdapter::HasMode(int16_t mode) {
  // The model comes from the stored setting, not from the list's selection, so a new accessory
  // must be stored before its modes are asked for.
  const GPaperHandlingDevice* device = FindDevice(GetModel());
  return device != nullptr && device->HasMember(static_cast<uint16_t>(mode)) != 0 ? 1 : 0;
}

int32_t GOutputAccessoryAdapter::GetModeCount() {
  const GPaperHandlingDevice* device = FindDevice(GetModel());
  return device != nullptr ? device->GetMemberCount() : 0;
}

// Replaces whatever the vector held. The result has at least one entry, so a caller need not
// handle an empty list.
void GOutputAccessoryAdapter::ListModes(std::vector<uint16_t>& modes) {
  modes.clear();
  const GPaperHandlingDevice* device = FindDevice(GetModel());
  if (device != nullptr) device->ListMemberIds(modes);
  if (modes.empty()) modes.push_back(0);
}

void GOutputAccessoryAdapter::ListAccessories(std::vector<RWWString>& texts,
                                              std::vector<RWCString>& models) {
  ListOptionalDevices(document_, kOutputSide, &AnyModel, texts, models);
}

void GOutputAccessoryAdapter::EmptyMailboxNames() {
  auto* names = As<GAttributeComposite>(document_->GetSetting314());
  // Nothing to empty, so no change is recorded either.
  if (names == nullptr || names->Entries() == 0) return;
  // Works on a copy: the composite in the settings keeps its names until the change has been
  // recorded. The unique_ptr frees the copy on every way out.
  std::unique_ptr<GObjectBase> emptied(names->Clone());
  auto* composite = As<GAttributeComposite>(emptied.get());
  if (composite == nullptr) return;
  composite->Clear();
  GSettingsAccess settings = document_->GetSettings();
  if (settings.IsReadOnly() != 0) return;
  // Must come before the replacement, while `names` still refers to the old entries. Afterwards
  // `names` is not used again, as its object may have been replaced.
  settings.RecordChange(*names, nullptr);
  settings.ReplaceById(names->GetId(), *composite);
}

void GOutputAccessoryAdapter::SetAccessory(const RWCString& model) {
  // Read before the write below; afterwards the old and new model could not be told apart.
  const RWCString old = GetModel();
  GSettingsAccess settings = document_->GetSettings();
  settings.SetNarrowString(AttributeId::kOutputAccessory, model);
  const GPaperHandlingDevice* device = FindDevice(model);
  // Written even if the model is unchanged, so choosing the same accessory again returns it to its
  // device's selected mode. The empty model normally finds no device and gets mode 0.
  settings.SetValue(AttributeId::kOutputAccessoryMode,
                    device != nullptr ? static_cast<int16_t>(device->GetSelectedMemberId()) : 0);
  // Going from AX201 to no accessory, for example, sets the bin to 1 and stapling to 0 and empties
  // the mailbox names. Choosing AX201 again keeps all three.
  if (!(model == old)) {
    settings.SetValue(AttributeId::kOutputBin, 1);
    settings.SetValue(AttributeId::kStapling, 0);
    EmptyMailboxNames();
  }
  // Comes last so that the document works from the complete new set of values.
  document_->ApplyInstalledOptions();
}

void GOutputAccessoryAdapter::SetMode(int16_t mode) {
  if (HasMode(mode) == 0) return;
  GSettingsAccess settings = document_->GetSettings();
  // The comparison has to precede the write of the mode, or the two would always be equal and the
  // bin would never be reset.
  if (mode != GetMode()) settings.SetValue(AttributeId::kOutputBin, 1);
  settings.SetValue(AttributeId::kOutputAccessoryMode, mode);
  document_->ApplyInstalledOptions();
}

int32_t GOutputAccessoryAdapter::IsChanged() {
  GSettingsAccess settings = document_->GetSettings();
  return settings.IsChanged(AttributeId::kOutputAccessory) != 0 ||
                 settings.IsChanged(AttributeId::kOutputAccessoryMode) != 0
             ? 1
             : 0;
}

// Looks at the input accessory although this is the output adapter, because the deep drawer is
// chosen on the input side.
int32_t GOutputAccessoryAdapter::IsDeepDrawerInstalled() {
  return NarrowSetting(document_, AttributeId::kInputAccessory) == RWCString(kDeepInputDrawer) ? 1
                                                                                               : 0;
}

// --- GInputAccessoryAdapter ------------------------------------------------------

GInputAccessoryAdapter::GInputAccessoryAdapter(GSettingsDocument* document)
    : GSettingAdapterBase(document) {}

RWCString GInputAccessoryAdapter::GetModel() {
  return NarrowSetting(document_, AttributeId::kInputAccessory);
}

void GInputAccessoryAdapter::ListAccessories(std::vector<RWWString>& texts,
                                             std::vector<RWCString>& models) {
  ListOptionalDevices(document_, kInputSide, &OfferedInputModel, texts, models);
}

// Builds the full list afresh on each call and compares names. The empty model is always offered,
// being the list's first entry.
int32_t GInputAccessoryAdapter::Offers(const RWCString& model) {
  std::vector<RWWString> texts;
  std::vector<RWCString> models;
  ListAccessories(texts, models);
  for (const RWCString& offered : models) {
    if (offered == model) return 1;
  }
  return 0;
}

void GInputAccessoryAdapter::SetAccessory(const RWCString& model) {
  const RWCString old = GetModel();
  GSettingsAccess settings = document_->GetSettings();
  settings.SetNarrowString(AttributeId::kInputAccessory, model);
  // An unchanged model stops here, so the paper sources stay as they are and the installed options
  // are not applied again.
  if (model == old) return;
  if (!(model == RWCString(kDeepInputDrawer))) {
    // Choosing AX211 stores 1 for the drawer box and 7 for the input member; any other model that
    // gets here, the empty one included, stores 0 and 8.
    const int16_t drawer = model == RWCString(kAdditionalInputDrawer) ? 1 : 0;
    settings.SetValue(AttributeId::kInputDrawerOption, drawer);
    settings.SetValue(AttributeId::kInputMember, drawer != 0 ? 7 : 8);
  }
  settings.SetValue(AttributeId::kOtherPagesOwnPaper, 0);
  settings.SetValue(AttributeId::kPaperSource, kAnySource);
  settings.SetValue(AttributeId::kOtherPagesPaperSource, kAnySource);
  document_->ApplyInstalledOptions();
}

int32_t GInputAccessoryAdapter::IsDeepDrawerInstalled() {
  return GetModel() == RWCString(kDeepInputDrawer) ? 1 : 0;
}

namespace {

// What the deep input drawer switches: no output accessory, and the
// drawer's own options (the input drawer, the duplex unit, the disk, job
// storage and the input member), held jobs on.
void SwitchDeepDrawerOptions(GSettingsDocument* document, int16_t on) {
  // Writes the same group of settings in both directions, with `on` as 1 or 0. The output
  // accessory is cleared either way, and the input member takes the same 7 or 8 as in
  // SetAccessory.
  GSettingsAccess settings = document->GetSettings();
  settings.SetNarrowString(AttributeId::kOutputAccessory, RWCString(""));
  for (int32_t id : {AttributeId::kInputDrawerOption, AttributeId::kDuplexUnit,
                     AttributeId::kDuplexUnitOption, AttributeId::kDiskOption})
    settings.SetValue(id, on);
  settings.SetValue(AttributeId::kHeldJobs, 1);
  settings.SetValue(AttributeId::kJobStorageOption, on);
  settings.SetValue(AttributeId::kInputMember, on != 0 ? 7 : 8);
}

}  // namespace

void GInputAccessoryAdapter::InstallDeepDrawer() { SwitchDeepDrawerOptions(document_, 1); }

void GInputAccessoryAdapter::RemoveDeepDrawer() { SwitchDeepDrawerOptions(document_, 0); }

int32_t GInputAccessoryAdapter::IsChanged() {
  return document_->GetSettings().IsChanged(AttributeId::kInputAccessory);
}

// --- GOutputAccessoryControl -----------------------------------------------------

GOutputAccessoryControl::GOutputAccessoryControl(GOutputAccessoryAdapter* adapter,
                                                 const GItemHelp* items)
    : GDialogControlBase(adapter, items), adapter_(adapter) {}

GOutputAccessoryControl::~GOutputAccessoryControl() { delete adapter_; }

namespace {

// Fills `list` with the texts, each entry's data its index.
void FillAccessoryList(GComboBoxItem& list, const std::vector<RWWString>& texts) {
  // The index is kept as item data so that a lookup does not depend on the entry's position in the
  // box.
  list.Clear();
  for (size_t i = 0; i < texts.size(); ++i)
    list.AddStringWithData(texts[i], static_cast<int16_t>(i));
}

// The model of the selected entry; "" when nothing is selected.
RWCString SelectedModel(GComboBoxItem& list, const std::vector<RWCString>& models) {
  if (list.GetCurSel() < 0) return RWCString("");
  const int32_t index = list.GetSelectedData();
  // The range check also catches a negative result from the box, so a bad index gives the empty
  // model instead of reading outside the vector.
  return index >= 0 && static_cast<size_t>(index) < models.size() ? models[index] : RWCString("");
}

void SelectModel(GComboBoxItem& list, const std::vector<RWCString>& models,
                 const RWCString& model) {
  // Selects the first match. A model that is not in the list leaves the current selection
  // untouched.
  for (size_t i = 0; i < models.size(); ++i)
    if (models[i] == model) {
      list.SelectByData(static_cast<int16_t>(i));
      return;
    }
}

bool IsSelectionChange(WPARAM wParam) { return HIWORD(wParam) == CBN_SELCHANGE; }

}  // namespace

// Handles only the accessory list and the mode list; messages for other items go to the base
// class.
int32_t GOutputAccessoryControl::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  const uint16_t item = LOWORD(wParam);
  if (message != WM_COMMAND || (item != GetItemId(0) && item != GetItemId(2)))
    return GDialogControlBase::OnMessage(message, wParam, lParam);
  // Other notifications of the two lists, such as opening or closing, end here without storing
  // anything.
  if (!IsSelectionChange(wParam)) return 0;
  if (item == GetItemId(0)) {
    Store();
  } else {
    // With nothing selected, mode 2 is asked for; SetMode ignores it if the current device lacks
    // that mode.
    adapter_->SetMode(modes_.GetCurSel() < 0 ? 2 : static_cast<int16_t>(modes_.GetSelectedData()));
  }
  return 1;
}

void GOutputAccessoryControl::OnAttach() {
  // Needed because the listing appends: on a second attach, old models left in front would no
  // longer match the indexes of the new texts.
  models_.clear();
  std::vector<RWWString> texts;
  adapter_->ListAccessories(texts, models_);
  accessories_.Bind(dialog_, GetItemId(0));
  FillAccessoryList(accessories_, texts);
  modes_.Bind(dialog_, GetItemId(2));
  FillModes();
}

// Rebuilds the list for the stored accessory, with the mode number as item data. A mode without a
// mapped or loadable string is left out, so the list can be shorter than GetModeCount says.
void GOutputAccessoryControl::FillModes() {
  modes_.Clear();
  std::vector<uint16_t> modes;
  adapter_->ListModes(modes);
  for (const uint16_t mode : modes) {
    const int16_t stringId = MapSparse(static_cast<int16_t>(mode));
    RWWString text;
    if (stringId > 0 && LoadDisplayString(static_cast<uint16_t>(stringId), text) != 0)
      modes_.AddStringWithData(text, static_cast<int16_t>(mode));
  }
}

void GOutputAccessoryControl::Show(int32_t force) {
  if (force == 0 && adapter_->IsChanged() == 0) return;
  SelectModel(accessories_, models_, adapter_->GetModel());
  FillModes();
  // Has to follow FillModes, which empties the list and with it any selection.
  modes_.SelectByData(adapter_->GetMode());
  if (adapter_->HasMode(2) != 0) {
    EnableItem(1, 1);
    EnableItem(2, 1);
  }
  // Comes after the enabling above so that a mode fixed by the printer wins even if the device has
  // mode 2.
  if (adapter_->IsOutputModeFixed() == kModeFromPrinter) {
    EnableItem(1, 0);
    EnableItem(2, 0);
  }
}

// Stores the accessory only; a mode choice goes straight from OnMessage to SetMode. With no entry
// selected, the empty model is stored, which means no accessory.
void GOutputAccessoryControl::Store() {
  adapter_->SetAccessory(SelectedModel(accessories_, models_));
}

void GOutputAccessoryControl::RefreshState() {
  // The deep drawer overrides the adapter's own lock state, since it leaves no output accessory to
  // choose.
  const int16_t state =
      adapter_->IsDeepDrawerInstalled() != 0 ? kLockGreyed : adapter_->GetLockState();
  ApplyLockState(state);
  if (state != kLockShown) {
    EnableItem(0, 0);
    EnableItem(2, 0);
    return;
  }
  // The lock state enables the items only when it changes, so the mode list
  // follows the accessory chosen here, both ways: an accessory with modes to
  // choose from (and a mode the printer did not fix) enables it at once.
  EnableItem(2, adapter_->GetModeCount() >= 2 && adapter_->IsOutputModeFixed() != kModeFromPrinter
                    ? 1
                    : 0);
}

// --- GInputAccessoryControl ------------------------------------------------------

GInputAccessoryControl::GInputAccessoryControl(GInputAccessoryAdapter* adapter,
                                               const GItemHelp* items)
    : GDialogControlBase(adapter, items), adapter_(adapter) {}

GInputAccessoryControl::~GInputAccessoryControl() { delete adapter_; }

int32_t GInputAccessoryControl::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_COMMAND || LOWORD(wParam) != GetItemId(0))
    return GDialogControlBase::OnMessage(message, wParam, lParam);
  if (!IsSelectionChange(wParam)) return 0;
  Store();
  return 1;
}

void GInputAccessoryControl::OnAttach() {
  models_.clear();
  std::vector<RWWString> texts;
  adapter_->ListAccessories(texts, models_);
  accessories_.Bind(dialog_, GetItemId(0));
  FillAccessoryList(accessories_, texts);
}

// Without force, the list is touched only when the stored accessory has changed.
void GInputAccessoryControl::Show(int32_t force) {
  if (force == 0 && adapter_->IsChanged() == 0) return;
  SelectModel(accessories_, models_, adapter_->GetModel());
}

void GInputAccessoryControl::Store() {
  // Must be read before SetAccessory overwrites the stored model that it looks at.
  const bool wasDeep = adapter_->IsDeepDrawerInstalled() != 0;
  // With nothing selected the stored model is kept, where the output control would store the empty
  // one.
  const RWCString model =
      accessories_.GetCurSel() >= 0 ? SelectedModel(accessories_, models_) : adapter_->GetModel();
  const bool deep = model == RWCString(kDeepInputDrawer);
  // The deep drawer's options go before the new accessory is stored, so
  // that the drawer box the new one sets stands.
  if (wasDeep && !deep) adapter_->RemoveDeepDrawer();
  // Going from the deep drawer to AX211, the removal has just written 0 and 8 for drawer box and
  // input member, and this call turns them into 1 and 7. In the opposite order 0 and 8 would
  // remain.
  adapter_->SetAccessory(model);
  // Tests only the new choice, so choosing the deep drawer while it is already installed writes
  // its options again.
  if (deep) adapter_->InstallDeepDrawer();
}

// The deep drawer does not grey this list, which leaves the user a way to choose another
// accessory.
void GInputAccessoryControl::RefreshState() { ApplyLockState(adapter_->GetLockState()); }
