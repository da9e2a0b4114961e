/*
 * Backs the device page's option controls with adapters that read and write one shared
 * GSettingsDocument. A control passes its user's choice to its adapter, which writes the settings
 * that depend on the option before the option itself. Current values come from the job settings,
 * while the gates for job storage come from the default settings and those for font storage from
 * the configuration. The update button stores no setting: its click makes the document refresh its
 * configuration. The font adapter also reaches past the settings to the printer's driver context.
 */
#include "uiext/options/GDeviceOptions.h"

#include "device/GAttributeIds.h"
#include "device/GMassStorageFonts.h"
#include "uiext/framework/GSettingsDocument.h"
#include "uiext/framework/GUIUtilities.h"

namespace {

// Settings only this file reads: the memory values the disk option writes
// (in the settings, with and without the disk) and the configuration's
// font-storage entries (the printer can store fonts; the option is offered).
constexpr int32_t kMemoryWithoutDiskId = 336;
constexpr int32_t kMemoryWithDiskId = 337;
constexpr int32_t kFontStorageSupportedId = 237;
constexpr int32_t kFontStorageOfferedId = 568;

// A click: WM_COMMAND's notification word (high word) is 0.
bool IsClick(WPARAM wParam) { return wParam <= 0xFFFF; }

// Narrows to the 16 bits the adapters work with; a stored 40000 would come back as -25536.
int16_t ValueOf(const GSettingsAccess& access, int32_t id) {
  return static_cast<int16_t>(ReadSettingValue(access, id));
}

}  // namespace

// --- GConfigurationUpdateAdapter ------------------------------------------------

GConfigurationUpdateAdapter::GConfigurationUpdateAdapter(GSettingsDocument* document)
    : GSettingAdapterBase(document) {}

// The refresh runs to its end inside this call. The old cursor is put back before returning, so a
// failure box that follows appears without the wait cursor.
int16_t GConfigurationUpdateAdapter::RunUpdate(HWND) {
  HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  const int16_t status = document_->UpdateConfiguration();
  SetCursor(previous);
  return status;
}

// Hands on the raw value, not a 0 or 1, so callers test it against 0.
int16_t GConfigurationUpdateAdapter::IsUpdateAvailable() {
  return GetSettingValue(AttributeId::kStatusAgent);
}

// --- GConfigurationUpdateButton ------------------------------------------------

GConfigurationUpdateButton::GConfigurationUpdateButton(GConfigurationUpdateAdapter* adapter,
                                                       const GItemHelp* items)
    : GDialogControlBase(adapter, items), adapter_(adapter) {}

// The control owns the adapter given to the constructor, so the caller must neither delete it nor
// give it to a second control.
GConfigurationUpdateButton::~GConfigurationUpdateButton() { delete adapter_; }

int32_t GConfigurationUpdateButton::OnMessage(UINT message, WPARAM wParam, LPARAM) {
  if (message != WM_COMMAND || LOWORD(wParam) != GetItemId(0) || !IsClick(wParam)) return 0;
  // Status 0 ends here with 1. Status 8 loads text 11059 and any other status, say 3, loads 11058.
  const int16_t status = adapter_->RunUpdate(GetDialog());
  if (status == 0) return 1;
  RWWString text, caption;
  LoadDisplayString(status == kNoAnswerStatus ? kNoAnswerText : kFailedText, text);
  LoadDisplayString(kFailedCaption, caption);
  ShowMessage(text.data(), caption.data(), MB_ICONHAND);
  return 0;
}

// The button holds no value, so Show and Store have nothing to do; its work starts in OnMessage.
void GConfigurationUpdateButton::Show(int32_t) {}

void GConfigurationUpdateButton::Store() {}

void GConfigurationUpdateButton::RefreshState() {
  const int16_t state = adapter_->GetLockState();
  ApplyLockState(state);
  // Must follow ApplyLockState, whose enabling would otherwise have the last word. In any other
  // lock state the button stays as that call left it.
  if (state == kLockShown) EnableItem(0, adapter_->IsUpdateAvailable() != 0 ? 1 : 0);
}

// --- The duplex unit ------------------------------------------------------------

GDuplexUnitAdapter::GDuplexUnitAdapter(GSettingsDocument* document)
    : GNamedSettingAdapter(document, AttributeId::kDuplexUnitOption) {}

GDuplexUnitCheckBox::GDuplexUnitCheckBox(GDuplexUnitAdapter* adapter, const GItemHelp* items)
    : GCheckBoxControl(adapter, items) {}

// --- GLinkedOptionAdapter ---------------------------------------------------------

GLinkedOptionAdapter::GLinkedOptionAdapter(GSettingsDocument* document)
    : GNamedSettingAdapter(document, AttributeId::kDiskOption) {}

// The linked settings are written first and their results dropped; the caller learns only how the
// write of 239 went.
int32_t GLinkedOptionAdapter::SetValue(int16_t value) {
  GSettingsAccess settings = document_->GetSettings();
  const bool on = value != 0;
  int16_t hundredths = on ? 1157 : 414;
  // Both entries must exist. With 337 alone present, switching the disk on still writes the
  // built-in 1157.
  if (settings.Exists(kMemoryWithoutDiskId) != 0 && settings.Exists(kMemoryWithDiskId) != 0)
    hundredths = ValueOf(settings, on ? kMemoryWithDiskId : kMemoryWithoutDiskId);
  settings.SetValue(AttributeId::kMemoryOption, hundredths);
  int linked = 0;
  // A missing 855 counts as not linked, as does any value but 1.
  if (settings.GetValue(AttributeId::kCollationFollowsDisk, linked) != 0 && linked == 1) {
    settings.SetValue(AttributeId::kDeviceCollates, on ? 1 : 0);
    settings.SetValue(AttributeId::kCollation, on ? 1 : 0);
  }
  return settings.SetValue(AttributeId::kDiskOption, value);
}

int32_t GLinkedOptionAdapter::IsChanged() {
  GSettingsAccess settings = document_->GetSettings();
  return settings.IsChanged(AttributeId::kDiskOption) != 0 ||
                 settings.IsChanged(AttributeId::kHeldJobs) != 0
             ? 1
             : 0;
}

int16_t GLinkedOptionAdapter::GetLinkedValue307() {
  return GetSettingValue(AttributeId::kMemoryOption);
}

int16_t GLinkedOptionAdapter::GetSetting319() { return GetSettingValue(319); }

// Asks the default settings, whereas the deep drawer's switch writes 441 to the job settings.
int16_t GLinkedOptionAdapter::GetDefault441() {
  return ValueOf(document_->GetDefaultSettings(), AttributeId::kHeldJobs);
}

int16_t GLinkedOptionAdapter::GetDefault519() {
  return ValueOf(document_->GetDefaultSettings(), AttributeId::kStorageWaitsForDisk);
}

int32_t GLinkedOptionAdapter::SetSecondaryOption(int16_t value) {
  const int16_t enabled = GetDefault441();
  if (enabled != 1) return enabled;
  return document_->GetSettings().SetValue(AttributeId::kJobStorageOption, value);
}

// Uses the same gate as SetSecondaryOption: a 520 left at 1 in the job settings still reads as 0
// unless the default 441 is exactly 1.
int16_t GLinkedOptionAdapter::GetSecondaryOption() {
  return GetDefault441() == 1 ? GetSettingValue(AttributeId::kJobStorageOption) : 0;
}

// --- The collation options ---------------------------------------------------

GOption451Adapter::GOption451Adapter(GSettingsDocument* document)
    : GNamedSettingAdapter(document, AttributeId::kAlwaysCollate) {}

// Only the value 1 counts as on; other nonzero values give 0.
int32_t GOption451Adapter::IsSetting310On() {
  return GetSettingValue(AttributeId::kDeviceCollates) == 1 ? 1 : 0;
}

GOption292Adapter::GOption292Adapter(GSettingsDocument* document)
    : GNamedSettingAdapter(document, AttributeId::kCollation) {}

int32_t GOption292Adapter::SetValue(int16_t value) {
  GSettingsAccess settings = document_->GetSettings();
  // 451 is reduced to 0 or 1 while 292 takes the value as given: a 2 stores 451 as 0 and 292 as 2.
  settings.SetValue(AttributeId::kAlwaysCollate, value == 1 ? 1 : 0);
  return settings.SetValue(id_, value);
}

int32_t GOption292Adapter::IsSetting310On() {
  return GetSettingValue(AttributeId::kDeviceCollates) == 1 ? 1 : 0;
}

// --- GFontStorageAdapter ----------------------------------------------------------

GFontStorageAdapter::GFontStorageAdapter(GSettingsDocument* document)
    : GNamedSettingAdapter(document, AttributeId::kMassStorageFonts) {}

// The comparison needs the old value, so it comes before the base class stores the new one.
// Storing an unchanged value leaves the printer's sources alone.
int32_t GFontStorageAdapter::SetValue(int16_t value) {
  // The printer's font sources follow only a setting that can be stored.
  if (document_->GetSettings().Exists(id_) != 0 && value != GetValue())
    ApplyFontStorage(value == 1 ? 1 : 0);
  return GNamedSettingAdapter::SetValue(value);
}

void GFontStorageAdapter::ApplyFontStorage(int32_t on) {
  GDriverContextBase* printer = document_->GetDriverContext();
  // Without a driver context nothing is switched, yet SetValue still stores 317.
  if (printer == nullptr) return;
  if (on == 1) {
    SetMassStorageFontsEnabled(1, printer);
    return;
  }
  // The four font DIMM sources.
  for (int32_t source : {6, 7, 8, 9}) SetMassStorageDeviceEnabled(printer, source, 0);
}

int32_t GFontStorageAdapter::IsFontStorageSupported() {
  return ValueOf(document_->GetConfiguration(), kFontStorageSupportedId) == 1 ? 1 : 0;
}

// Passes on the configuration's raw value, unlike IsFontStorageSupported, which reduces its answer
// to 0 or 1.
int16_t GFontStorageAdapter::GetConfiguration568() {
  return ValueOf(document_->GetConfiguration(), kFontStorageOfferedId);
}

// Asks the printer's driver context, not setting 317, so the two can differ. No context gives 0.
int32_t GFontStorageAdapter::IsPrinterFontStorageOn() {
  GDriverContextBase* printer = document_->GetDriverContext();
  return printer != nullptr ? IsMassStorageFontsEnabled(printer) : 0;
}
