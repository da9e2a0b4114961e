/*
 * Ties check boxes and a button to single settings through adapters. The controls read and write
 * by way of their adapter, which also carries the side effects: where a write touches installed
 * options, SetValue stores first and then has the document apply them. Lock states come from a
 * setting other than the one being edited, so RefreshState can grey a control whose own value has
 * not changed.
 */
#include "uiext/options/GOptionCheckBoxes.h"

#include <string_view>

#include "device/GAttributeIds.h"
#include "uiext/framework/GSettingsAccess.h"
#include "uiext/framework/GSettingsDocument.h"
#include "uiext/framework/GUiStateIds.h"
#include "uiext/options/GInstalledAccessories.h"

// --- GCheckBox and its adapters -----------------------------------------------------

GCheckBox::GCheckBox(GNamedSettingAdapter* adapter, const GItemHelp* items)
    : GCheckBoxControl(adapter, items) {}

GInputDrawerAdapter::GInputDrawerAdapter(GSettingsDocument* document)
    : GNamedSettingAdapter(document, AttributeId::kInputDrawerOption) {}

int32_t GInputDrawerAdapter::SetValue(int16_t value) {
  const int32_t stored = GNamedSettingAdapter::SetValue(value);
  // When the base reports 0, the tray state, the accessory list and the installed options are left
  // alone too.
  if (stored == 0) return 0;
  document_->GetSettings().SetValue(AttributeId::kInputMember, value == 1 ? 7 : 8);
  // The box and the additional input drawer of the input accessory list are
  // one choice (with the deep input drawer the box is that drawer's tray).
  GInputAccessoryAdapter input(document_);
  const RWCString model = input.GetModel();
  const RWCString drawer(kAdditionalInputDrawer);
  if (!(model == RWCString(kDeepInputDrawer))) {
    // Only a real difference is written. Ticking the box selects the drawer if it is offered and
    // not yet chosen; clearing it empties the list only if this drawer was the choice, so another
    // accessory stays.
    if (value == 1 && !(model == drawer) && input.Offers(drawer) != 0) {
      input.SetAccessory(drawer);
    } else if (value != 1 && model == drawer) {
      input.SetAccessory(RWCString(""));
    }
  }
  // Comes last, so that the tray state and the accessory list already match the box when the
  // options are applied.
  document_->ApplyInstalledOptions();
  return stored;
}

GDiskFormsAdapter::GDiskFormsAdapter(GSettingsDocument* document)
    : GNamedSettingAdapter(document, AttributeId::kDiskForms) {}

int16_t GDiskFormsAdapter::GetLockState() {
  return GetSettingValue(AttributeId::kDiskOption) == 0 ? kLockGreyed : kLockShown;
}

int32_t GDiskFormsAdapter::SetValue(int16_t value) {
  const int32_t stored = GNamedSettingAdapter::SetValue(value);
  if (stored != 0) document_->ApplyInstalledOptions();
  return stored;
}

GCleaningPageAdapter::GCleaningPageAdapter(GSettingsDocument* document)
    : GNamedSettingAdapter(document, AttributeId::kCleaningPage) {}

int16_t GCleaningPageAdapter::GetLockState() {
  return GetSettingValue(AttributeId::kJobHeader) == 0 ? kLockGreyed : kLockShown;
}

int32_t GCleaningPageAdapter::SetValue(int16_t value) {
  const int32_t stored = GNamedSettingAdapter::SetValue(value);
  if (stored != 0) document_->ApplyInstalledOptions();
  return stored;
}

GManualDuplexAdapter::GManualDuplexAdapter(GSettingsDocument* document)
    : GNamedSettingAdapter(document, AttributeId::kManualDuplex) {}

int16_t GManualDuplexAdapter::GetLockState() {
  return GetSettingValue(UiStateId::kAccessoryOptionLock);
}

// --- GTriStateCheckBox ------------------------------------------------------------------

GTriStateCheckBox::GTriStateCheckBox(GNamedSettingAdapter* adapter, const GItemHelp* items)
    : GDialogControlBase(adapter, items), adapter_(adapter) {}

GTriStateCheckBox::~GTriStateCheckBox() { delete adapter_; }

void GTriStateCheckBox::Show(int32_t force) {
  if (force == 0 && adapter_->IsChanged() == 0) return;
  const int16_t value = adapter_->GetValue();
  UINT state = BST_UNCHECKED;
  if (value == 1) state = BST_CHECKED;
  if (value == 2) state = BST_INDETERMINATE;
  CheckDlgButton(dialog_, GetItemId(0), state);
}

void GTriStateCheckBox::Store() {
  const UINT state = IsDlgButtonChecked(dialog_, GetItemId(0));
  // A value of 2 does not survive a Store: it is shown as indeterminate and written back as 1.
  adapter_->SetValue(state == BST_CHECKED || state == BST_INDETERMINATE ? 1 : 0);
}

void GTriStateCheckBox::RefreshState() { ApplyLockState(adapter_->GetLockState()); }

// --- GOutputModelAdapter and GAccessoryOptionsButton --------------------------------------

GOutputModelAdapter::GOutputModelAdapter(GSettingsDocument* document)
    : GNamedSettingAdapter(document, AttributeId::kStapling) {}

int16_t GOutputModelAdapter::GetModelCode() {
  static constexpr struct {
    std::u16string_view name;
    int16_t code;
  } kModels[] = {{u"AX201", 1},
                 {u"AX202", 2},
                 {u"AX203", 3},
                 {u"MBX-12", 4},
                 {u"BULK OUTPUT MODULE", 5},
                 {u"PILEMAX 20", 6},
                 {u"PILEMAX 30", 7},
                 {u"AX205", kModelAX205},
                 {u"AX206", 9}};
  RWWString model;
  document_->GetSettings().GetString(AttributeId::kOutputAccessory, model);
  // The view points into model, which has to live until the loop is done. An empty name matches no
  // entry and gives kNoModel, as does "ax205", since case counts.
  const std::u16string_view name(model.data(), model.length());
  for (const auto& known : kModels)
    if (known.name == name) return known.code;
  return kNoModel;
}

// The base takes the adapter too; model_ keeps it under its own type, which GetModelCode needs.
// This class has no destructor, so it must not be expected to delete either object itself.
GAccessoryOptionsButton::GAccessoryOptionsButton(GOutputModelAdapter* adapter,
                                                 GSettingsDialog* dialog, const GItemHelp* items)
    : GSubDialogButton(adapter, dialog, items), model_(adapter) {}

void GAccessoryOptionsButton::RefreshState() {
  // The model is tested before the option: PILEMAX 20 (6) hides the button whatever setting 278
  // holds, while AX205 with 278 at 0 shows it greyed.
  if (model_->GetModelCode() != GOutputModelAdapter::kModelAX205) {
    ApplyLockState(kLockHidden);
    return;
  }
  ApplyLockState(model_->GetValue() == 1 ? kLockShown : kLockGreyed);
}
