/*
 * Moves print-quality values between the job's settings, the two presets of the configuration and
 * the custom preset kept with the job. GetCurrentValues takes a snapshot of the job, MatchesPreset
 * compares it with one composite, ApplyPreset copies a composite into the job and
 * StoreCustomPreset copies the job into the custom one. The radio buttons apply a preset in Store
 * and show the result of the comparison in Show; the note text follows the same comparison. The
 * details button runs its sub-dialog first and compares afterwards, so that the custom preset can
 * take over what the sub-dialog left.
 */
#include "uiext/quality/GQualityPreset.h"

#include "device/GAttributeIds.h"
#include "device/GValueAttribute.h"
#include "uiext/framework/GDisplayTextPriv.h"
#include "uiext/framework/GSettingsAccess.h"
#include "uiext/framework/GSettingsDialog.h"
#include "uiext/framework/GSettingsDocument.h"
#include "uiext/framework/GSettingsPriv.h"
#include "uiext/framework/GUIUtilities.h"
#include "uiext/framework/GUiStateIds.h"

using uiext_detail::As;
using uiext_detail::FindIn;
using uiext_detail::LoadLimitedString;

namespace {

// The job settings a preset fixes, and where the resolution lies.
constexpr int32_t kExtendedIds[] = {AttributeId::kPostScriptPrinterRendering,
                                    AttributeId::kPostScriptScreenFrequency,
                                    AttributeId::kPostScriptScreenAngle};
// Index i here and index i in kPresetResolutionIds must stand for the same value, because the
// loops that copy and compare walk both arrays together. The same holds for kExtendedIds and
// kPresetExtendedIds.
constexpr int32_t kResolutionIds[] = {AttributeId::kHorizontalResolution,
                                      AttributeId::kVerticalResolution, AttributeId::kBitsPerPixel};

// The same values inside a preset composite.
constexpr int32_t kPresetEnhancementId = 218;
constexpr int32_t kPresetDetailId = 221;
constexpr int32_t kPresetPrintAreaId = 443;
constexpr int32_t kPresetProtectId = 219;
constexpr int32_t kPresetQualityId = 242;
constexpr int32_t kPresetExtendedIds[] = {586, 587, 588};
constexpr int32_t kPresetTextModeId = 589;
constexpr int32_t kPresetBackSideId = 402;
constexpr int32_t kPresetDiskId = 704;
constexpr int32_t kPresetCleaningId = 705;
constexpr int32_t kPresetResolutionId = 222;
constexpr int32_t kPresetResolutionIds[] = {223, 224, 225};

constexpr size_t kMaxLabelLength = 128;

// A value of a preset composite; 0 when the preset or the value is missing.
int PresetValue(GObjectBase* preset, int32_t id) {
  auto* value = As<GValueAttribute>(FindIn(preset, id));
  return value != nullptr ? value->GetValue() : 0;
}

// Any positive enhancement level counts as one level: the presets tell
// only whether enhancement is on.
int NormalisedEnhancement(int level) { return level > 0 ? 4 : level; }

// Writes `value` into the custom preset: logged when the value is there,
// added when the preset does not hold it yet.
void WriteCustom(GSettingsAccess& preset, int32_t id, int value) {
  // SetValue below takes the id first, AddValue takes the value first. Both arguments are plain
  // integers, so the compiler may not notice a swap.
  const auto stored = static_cast<int16_t>(value);
  if (preset.FindValue(id) != nullptr)
    preset.SetValue(id, stored);
  else
    preset.AddValue(stored, id);
}

// The composite `id` under `holder`, made empty when it is missing; false
// when it cannot be reached (a read-only access).
bool DescendOrMake(GSettingsAccess& holder, int32_t id) {
  // Descend returns 0 on failure and moves the access on success, so after a true result the
  // caller's holder stands inside the composite. AddList only creates the composite, which is why
  // a second Descend follows it.
  if (holder.Descend(id) != 0) return true;
  if (holder.AddList(id, {}) == 0) return false;
  return holder.Descend(id) != 0;
}

}  // namespace

GQualityPresetAdapter::GQualityPresetAdapter(GSettingsDocument* document)
    : GSettingAdapterBase(document) {}

int32_t GQualityPresetAdapter::HasExtendedValues() {
  int extended = 0;
  document_->GetConfiguration().GetValue(kExtendedValuesId, extended);
  return extended != 0;
}

int32_t GQualityPresetAdapter::ConfigurationHas(int32_t id) {
  return document_->GetConfiguration().FindValue(id) != nullptr;
}

// Picks the source composite by number, then writes the job in stages, with the resolution last.
// Applying a preset that already matches can still alter the job: a job enhancement level of 2
// matches a preset level of 4 and is then overwritten with 4.
void GQualityPresetAdapter::ApplyPreset(int16_t preset) {
  GObjectBase* source = nullptr;
  if (preset == kPresetFirst)
    source = document_->GetConfiguration().FindComposite(kFirstPresetId);
  else if (preset == kPresetSecond)
    source = document_->GetConfiguration().FindComposite(kSecondPresetId);
  else
    source = document_->GetSettings().FindComposite(kCustomPresetId);
  const bool extended = HasExtendedValues() != 0;

  GSettingsAccess settings = document_->GetSettings();
  // The back-side and cleaning options follow the preset at once.
  if (ConfigurationHas(kPresetBackSideId) != 0)
    settings.SetValue(AttributeId::kManualDuplex,
                      static_cast<int16_t>(PresetValue(source, kPresetBackSideId)));
  if (ConfigurationHas(AttributeId::kCleaningPage) != 0)
    settings.SetValue(AttributeId::kCleaningPage,
                      static_cast<int16_t>(PresetValue(source, kPresetCleaningId)));

  // Each pair names the job id first and the preset id second. A setting added here must also be
  // read in GetCurrentValues, compared in MatchesPreset and saved in StoreCustomPreset, or the
  // presets would apply a value that the comparison knows nothing of.
  const struct {
    int32_t job, preset;
  } plain[] = {{AttributeId::kResolutionEnhancement, kPresetEnhancementId},
               {AttributeId::kPatternUpscaling, kPresetDetailId},
               {AttributeId::kExtendedPrintArea, kPresetPrintAreaId},
               {AttributeId::kPageProtection, kPresetProtectId},
               {AttributeId::kGraphicsMode, kPresetQualityId},
               {AttributeId::kOutlineFontsAsBitmaps, AttributeId::kPresetOutlineFontsAsBitmaps}};
  for (const auto& pair : plain)
    settings.SetValue(pair.job, static_cast<int16_t>(PresetValue(source, pair.preset)));
  if (extended)
    for (int i = 0; i < 3; ++i)
      settings.SetValue(kExtendedIds[i],
                        static_cast<int16_t>(PresetValue(source, kPresetExtendedIds[i])));
  settings.SetValue(AttributeId::kTextInBlack,
                    static_cast<int16_t>(PresetValue(source, kPresetTextModeId)));

  GObjectBase* sourceResolution = FindIn(source, kPresetResolutionId);
  // Descend moves the access it is called on, so a copy goes down into the group and settings
  // keeps its place at the top level. A preset with 1200 under 223 thus sets the horizontal
  // resolution, the first entry of kResolutionIds, to 1200.
  GSettingsAccess resolution = settings;
  // A job whose group cannot be entered ends here; all the values above have been written by then.
  if (resolution.Descend(AttributeId::kResolutionGroup) == 0) return;
  for (int i = 0; i < 3; ++i)
    resolution.SetValue(kResolutionIds[i], static_cast<int16_t>(PresetValue(
                                               sourceResolution, kPresetResolutionIds[i])));
}

// The reverse of ApplyPreset: takes the snapshot from the job first, then descends into the custom
// preset and writes each value under its preset id. The enhancement level is saved as it is, not
// normalised, so a level of 2 comes back as 2 when the custom preset is applied again.
void GQualityPresetAdapter::StoreCustomPreset() {
  const GQualityValues current = GetCurrentValues();
  const bool extended = HasExtendedValues() != 0;
  GSettingsAccess settings = document_->GetSettings();
  const int backSide = ReadSettingValue(settings, AttributeId::kManualDuplex);
  const int cleaning = ReadSettingValue(settings, AttributeId::kCleaningPage);

  GSettingsAccess custom = settings;
  // From here on custom stands inside the preset, so WriteCustom needs preset ids, not job ids. If
  // the composite can be neither entered nor made, nothing is written.
  if (!DescendOrMake(custom, kCustomPresetId)) return;
  if (ConfigurationHas(AttributeId::kManualDuplex) != 0)
    WriteCustom(custom, kPresetBackSideId, backSide);
  if (ConfigurationHas(AttributeId::kCleaningPage) != 0)
    WriteCustom(custom, kPresetCleaningId, cleaning);
  WriteCustom(custom, kPresetEnhancementId, current.enhancement);
  WriteCustom(custom, kPresetDetailId, current.detail);
  WriteCustom(custom, kPresetPrintAreaId, current.printArea);
  WriteCustom(custom, kPresetProtectId, current.protect);
  WriteCustom(custom, kPresetQualityId, current.quality);
  WriteCustom(custom, AttributeId::kPresetOutlineFontsAsBitmaps, current.option);
  if (extended)
    for (int i = 0; i < 3; ++i) WriteCustom(custom, kPresetExtendedIds[i], current.extended[i]);
  WriteCustom(custom, kPresetTextModeId, current.textMode);
  // This is a second step down, from the preset into its resolution composite. Plain preset values
  // have to be written before it, since anything written through custom afterwards lands inside
  // the resolution composite.
  if (!DescendOrMake(custom, kPresetResolutionId)) return;
  for (int i = 0; i < 3; ++i) WriteCustom(custom, kPresetResolutionIds[i], current.resolution[i]);
}

// Returns 0 at the first difference. A missing preset reads as 0 for each value, so it cannot
// match a job whose resolution is 600.
int32_t GQualityPresetAdapter::MatchesPreset(GObjectBase* preset, const GQualityValues& current) {
  // Both sides go through the same mapping: a preset level of 1 and a job level of 3 both become 4
  // and agree, while a preset level of 0 against 3 compares 0 with 4 and fails. Zero and negative
  // levels are compared unchanged.
  if (NormalisedEnhancement(PresetValue(preset, kPresetEnhancementId)) !=
      NormalisedEnhancement(current.enhancement))
    return 0;
  if (PresetValue(preset, kPresetProtectId) != current.protect) return 0;
  if (PresetValue(preset, kPresetQualityId) != current.quality) return 0;
  // -1: the job leaves the print area to the printer.
  if (current.printArea != -1 && PresetValue(preset, kPresetPrintAreaId) != current.printArea)
    return 0;
  if (PresetValue(preset, kPresetDetailId) != current.detail) return 0;
  if (PresetValue(preset, AttributeId::kPresetOutlineFontsAsBitmaps) != current.option) return 0;
  // While configuration 593 is 0 the snapshot holds only the defaults of the struct for these
  // three values. Comparing them then would test numbers that did not come from the job.
  if (HasExtendedValues() != 0)
    for (int i = 0; i < 3; ++i)
      if (PresetValue(preset, kPresetExtendedIds[i]) != current.extended[i]) return 0;
  if (ConfigurationHas(kPresetBackSideId) != 0 &&
      PresetValue(preset, kPresetBackSideId) != current.backSide)
    return 0;
  if (ConfigurationHas(kPresetDiskId) != 0 && PresetValue(preset, kPresetDiskId) != current.disk)
    return 0;
  if (ConfigurationHas(kPresetCleaningId) != 0 &&
      PresetValue(preset, kPresetCleaningId) != current.cleaning)
    return 0;
  if (PresetValue(preset, kPresetTextModeId) != current.textMode) return 0;
  GObjectBase* resolution = FindIn(preset, kPresetResolutionId);
  // A preset without a resolution composite yields three zeros here, which agree only with a job
  // whose resolution also reads as 0.
  for (int i = 0; i < 3; ++i)
    if (PresetValue(resolution, kPresetResolutionIds[i]) != current.resolution[i]) return 0;
  return 1;
}

// The defaults of GQualityValues survive only in fields read under a condition: extended keeps 1,
// 1060 and 450 while configuration 593 is 0, and backSide, disk and cleaning keep 0 when the
// configuration lacks their ids. The other fields are overwritten even when the job does not hold
// the setting.
GQualityPresetAdapter::GQualityValues GQualityPresetAdapter::GetCurrentValues() {
  GQualityValues current;
  GSettingsAccess settings = document_->GetSettings();
  current.enhancement = ReadSettingValue(settings, AttributeId::kResolutionEnhancement);
  current.detail = ReadSettingValue(settings, AttributeId::kPatternUpscaling);
  current.protect = ReadSettingValue(settings, AttributeId::kPageProtection);
  current.quality = ReadSettingValue(settings, AttributeId::kGraphicsMode);
  current.option = ReadSettingValue(settings, AttributeId::kOutlineFontsAsBitmaps);
  current.printArea = ReadSettingValue(settings, AttributeId::kExtendedPrintArea);
  if (HasExtendedValues() != 0)
    for (int i = 0; i < 3; ++i) current.extended[i] = ReadSettingValue(settings, kExtendedIds[i]);
  if (ConfigurationHas(AttributeId::kManualDuplex) != 0)
    current.backSide = ReadSettingValue(settings, AttributeId::kManualDuplex);
  if (ConfigurationHas(AttributeId::kDiskForms) != 0)
    current.disk = ReadSettingValue(settings, AttributeId::kDiskForms);
  if (ConfigurationHas(AttributeId::kCleaningPage) != 0)
    current.cleaning = ReadSettingValue(settings, AttributeId::kCleaningPage);
  current.textMode = ReadSettingValue(settings, AttributeId::kTextInBlack);
  GSettingsAccess resolution = settings;
  // Without the group the resolution becomes 0, 0, 0 and not the default 600, 600, 1, so a 600 dpi
  // preset does not match a job that holds no resolution.
  const bool inside = resolution.Descend(AttributeId::kResolutionGroup) != 0;
  for (int i = 0; i < 3; ++i)
    current.resolution[i] = inside ? ReadSettingValue(resolution, kResolutionIds[i]) : 0;
  return current;
}

// Compares one snapshot with the two configuration presets in turn. The custom preset itself is
// not consulted: the result 2 means that neither of the two matched, whatever 328 contains.
int16_t GQualityPresetAdapter::GetCurrentPreset() {
  const GQualityValues current = GetCurrentValues();
  GSettingsAccess configuration = document_->GetConfiguration();
  if (MatchesPreset(configuration.FindComposite(kFirstPresetId), current) != 0) return kPresetFirst;
  if (MatchesPreset(configuration.FindComposite(kSecondPresetId), current) != 0)
    return kPresetSecond;
  return kPresetCustom;
}

// The Show methods skip the comparison when this returns 0. A setting added to the presets
// therefore needs its id here too; otherwise a change of it would leave the radio buttons and the
// note as they were until a forced Show.
int32_t GQualityPresetAdapter::HasQualityChanged() {
  GSettingsAccess settings = document_->GetSettings();
  for (int32_t id : {323, 324, 325, AttributeId::kPageProtection, AttributeId::kGraphicsMode,
                     AttributeId::kResolutionEnhancement, AttributeId::kPatternUpscaling,
                     AttributeId::kExtendedPrintArea, AttributeId::kOutlineFontsAsBitmaps,
                     AttributeId::kTextInBlack})
    if (settings.IsChanged(id) != 0) return 1;
  if (HasExtendedValues() != 0)
    for (int32_t id : kExtendedIds)
      if (settings.IsChanged(id) != 0) return 1;
  if (ConfigurationHas(AttributeId::kManualDuplex) != 0 &&
      settings.IsChanged(AttributeId::kManualDuplex) != 0)
    return 1;
  if (ConfigurationHas(AttributeId::kCleaningPage) != 0 &&
      settings.IsChanged(AttributeId::kCleaningPage) != 0)
    return 1;
  return 0;
}

int16_t GQualityPresetAdapter::GetCustomPresetLock() {
  int lock = 0;
  document_->GetStatusSettings().GetValue(UiStateId::kCustomPresetLock, lock);
  return static_cast<int16_t>(lock);
}

// The presets are numbered from 0, so preset 1 is the composite kSecondPresetId. When the result
// is 0, GQualityPresetControl::Show leaves the button's text alone.
int16_t GQualityPresetAdapter::GetPresetOneLabelId() {
  return static_cast<int16_t>(PresetValue(
      document_->GetConfiguration().FindComposite(kSecondPresetId), kSecondPresetLabelId));
}

int16_t GQualityPresetAdapter::GetPresetOneNoteId() {
  return static_cast<int16_t>(PresetValue(
      document_->GetConfiguration().FindComposite(kSecondPresetId), kSecondPresetNoteId));
}

// --- GQualityPresetControl -----------------------------------------------------

GQualityPresetControl::GQualityPresetControl(GQualityPresetAdapter* adapter, const GItemHelp* items)
    : GDialogControlBase(adapter, items), adapter_(adapter) {}

// Each control deletes the adapter it was given, so each needs one of its own; an adapter shared
// by two controls would be deleted twice.
GQualityPresetControl::~GQualityPresetControl() { delete adapter_; }

void GQualityPresetControl::Show(int32_t force) {
  // Without force and without a change the radio buttons keep their state. The label below is
  // outside this test and is handled on each call.
  if (force != 0 || adapter_->HasQualityChanged() != 0) {
    const int16_t preset = adapter_->GetCurrentPreset();
    // The items carry the same numbers as the presets, and anything but 0 and 1 falls to item 2.
    // CheckRadioButton clears the other buttons whose ids lie in the range from item 0 to item 2,
    // so that range must hold this group and no other buttons.
    const int32_t checked = preset == 0 || preset == 1 ? preset : 2;
    CheckRadioButton(dialog_, GetItemId(0), GetItemId(2), GetItemId(checked));
  }
  const int16_t labelId = adapter_->GetPresetOneLabelId();
  RWWString label;
  // The sign is tested before the cast, because a negative id would turn into a large unsigned
  // one: -1 would become 65535.
  if (labelId > 0 && LoadLimitedString(static_cast<uint16_t>(labelId), kMaxLabelLength, label) != 0)
    SetItemTextIfChanged(dialog_, GetItemId(1), label);
}

void GQualityPresetControl::Store() {
  // Starting from custom covers both a checked item 2 and the case that no button is checked.
  int16_t preset = GQualityPresetAdapter::kPresetCustom;
  if (IsDlgButtonChecked(dialog_, GetItemId(0)) == BST_CHECKED)
    preset = GQualityPresetAdapter::kPresetFirst;
  else if (IsDlgButtonChecked(dialog_, GetItemId(1)) == BST_CHECKED)
    preset = GQualityPresetAdapter::kPresetSecond;
  adapter_->ApplyPreset(preset);
}

void GQualityPresetControl::RefreshState() {
  ApplyLockState(adapter_->GetLockState());
  EnableItem(2, adapter_->GetCustomPresetLock() != 1);
}

// --- GQualityDetailsButton -----------------------------------------------------

GQualityDetailsButton::GQualityDetailsButton(GQualityPresetAdapter* adapter,
                                             GSettingsDialog* dialog, const GItemHelp* items)
    : GDialogControlBase(adapter, items), dialog_(dialog), adapter_(adapter) {}

GQualityDetailsButton::~GQualityDetailsButton() {
  delete adapter_;
  delete dialog_;
}

int32_t GQualityDetailsButton::OnMessage(UINT message, WPARAM wParam, LPARAM) {
  // The low word carries the item id and the high word the notification, so other notifications of
  // this same button also return 0.
  if (message != WM_COMMAND || LOWORD(wParam) != GetItemId(0) || HIWORD(wParam) != BN_CLICKED)
    return 0;
  // In this class dialog_ is the owned sub-dialog and hides the window handle that the other
  // controls use under that name; the page's window comes from GetDialog(). Without a sub-dialog,
  // or when it ends with anything but IDOK, the custom preset stays as it was.
  if (dialog_ == nullptr || dialog_->Run(GetDialog(), 1) != IDOK) return 0;
  // Settings that left both presets become the custom preset.
  if (adapter_->GetCurrentPreset() == GQualityPresetAdapter::kPresetCustom)
    adapter_->StoreCustomPreset();
  return 1;
}

// Show and Store are empty because the button has no value of its own to display or save; the work
// is done in OnMessage.
void GQualityDetailsButton::Show(int32_t) {}

void GQualityDetailsButton::Store() {}

void GQualityDetailsButton::RefreshState() { ApplyLockState(0); }

// --- GQualityPresetNoteControl ---------------------------------------------------------------

GQualityPresetNoteControl::GQualityPresetNoteControl(GQualityPresetAdapter* adapter,
                                                     const GItemHelp* items)
    : GDialogControlBase(adapter, items), adapter_(adapter) {}

GQualityPresetNoteControl::~GQualityPresetNoteControl() { delete adapter_; }

void GQualityPresetNoteControl::Show(int32_t force) {
  // The text depends only on which preset matches, so without a changed quality setting there is
  // no new note to load.
  if (force == 0 && adapter_->HasQualityChanged() == 0) return;
  constexpr size_t kMaxNoteLength = 128;
  const int16_t preset = adapter_->GetCurrentPreset();
  const uint16_t id = preset == 0   ? kFirstPresetNote
                      : preset == 1 ? static_cast<uint16_t>(adapter_->GetPresetOneNoteId())
                                    : kCustomNote;
  RWWString note;
  LoadLimitedString(id, kMaxNoteLength, note);
  SetItemTextIfChanged(dialog_, GetItemId(0), note);
}

void GQualityPresetNoteControl::RefreshState() { ApplyLockState(adapter_->GetLockState()); }
