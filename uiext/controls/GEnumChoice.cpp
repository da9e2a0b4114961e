/*
 * Lets a drop-down list edit a setting whose allowed values come from a list in the device
 * configuration. The control drives the walk: FillList calls RestartChoices, then NextChoice until
 * that answers false, and adds each text with its value as item data. Show refills the list before
 * it selects the stored value, and a selection change goes through Store to the adapter's
 * SetValue. The adapter holds a single iterator, so two walks over the same adapter cannot
 * overlap.
 */
#include "uiext/controls/GEnumChoice.h"

#include "device/GAttributeIds.h"
#include "device/GValueAttribute.h"
#include "foundation/GCountedPtr.h"
#include "foundation/MPersistentComposite.h"
#include "uiext/framework/GSettingsAccess.h"
#include "uiext/framework/GSettingsDocument.h"
#include "uiext/framework/GUIUtilities.h"

// --- GEnumChoiceAdapter ------------------------------------------------------------

GEnumChoiceAdapter::GEnumChoiceAdapter(GSettingsDocument* document, int32_t compositeId,
                                       int32_t settingId, int32_t choiceListId)
    : GSettingAdapterBase(document),
      choiceListId_(choiceListId),
      compositeId_(compositeId),
      settingId_(settingId) {}

GEnumChoiceAdapter::~GEnumChoiceAdapter() { delete choices_; }

// Builds a fresh access on each call, so a descent into the composite does not carry over from one
// reading or write to the next.
GSettingsAccess GEnumChoiceAdapter::Settings() {
  GSettingsAccess settings = document_->GetSettings();
  if (compositeId_ != AttributeId::kJobOptions) settings.Descend(compositeId_);
  return settings;
}

int32_t GEnumChoiceAdapter::SetValue(int16_t value) {
  return Settings().SetValue(settingId_, value);
}

void GEnumChoiceAdapter::GetValue(int16_t& out) {
  int value = 0;
  Settings().GetValue(settingId_, value);
  out = static_cast<int16_t>(value);
}

int32_t GEnumChoiceAdapter::IsChanged() { return Settings().IsChanged(settingId_); }

void GEnumChoiceAdapter::RestartChoices() {
  delete choices_;
  // Cleared before the lookup, so a configuration without the list leaves no dangling pointer for
  // NextChoice or the destructor.
  choices_ = nullptr;
  GObjectBase* list = document_->GetConfiguration().FindOfClass(choiceListId_, kChoiceListClass);
  if (list != nullptr) choices_ = list->CreateIterator();
}

bool GEnumChoiceAdapter::NextChoice(RWWString& text, int16_t& value) {
  if (choices_ == nullptr) return false;
  // The first entry too is reached by advancing, so RestartChoices must not advance the new
  // iterator itself.
  GObjectBase* entry = choices_->Advance() != 0 ? choices_->Current() : nullptr;
  auto* pair = entry != nullptr && entry->IsKindOf(MPersistentAssociation::kClassId)
                   ? static_cast<MPersistentAssociation*>(entry)
                   : nullptr;
  GObjectBase* key = pair != nullptr ? pair->GetKey() : nullptr;
  GObjectBase* stringId = pair != nullptr ? pair->GetValue() : nullptr;
  if (key == nullptr || stringId == nullptr || !key->IsKindOf(GValueAttribute::kClassId) ||
      !stringId->IsKindOf(GValueAttribute::kClassId)) {
    // The walk is over: let go of the list, which a configuration update
    // may replace.
    delete choices_;
    choices_ = nullptr;
    return false;
  }
  value = static_cast<GValueAttribute*>(key)->GetValue();
  const int16_t id = static_cast<GValueAttribute*>(stringId)->GetValue();
  // A text that does not load also answers false, but `value` is already set and the iterator
  // stays; the next RestartChoices or the destructor frees it.
  return LoadDisplayString(static_cast<uint16_t>(id), text) != 0;
}

// --- GEnumChoiceListControl -----------------------------------------------------------

GEnumChoiceListControl::GEnumChoiceListControl(GEnumChoiceAdapter* adapter, const GItemHelp* items)
    : GDialogControlBase(adapter, items), adapter_(adapter) {}

GEnumChoiceListControl::~GEnumChoiceListControl() { delete adapter_; }

int32_t GEnumChoiceListControl::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_COMMAND || LOWORD(wParam) != GetItemId(0))
    return GDialogControlBase::OnMessage(message, wParam, lParam);
  if (HIWORD(wParam) != CBN_SELCHANGE) return 0;
  Store();
  return 1;
}

void GEnumChoiceListControl::OnAttach() {
  list_.Bind(dialog_, GetItemId(0));
  FillList();
}

void GEnumChoiceListControl::Show(int32_t force) {
  if (force == 0 && adapter_->IsChanged() == 0) return;
  // Clearing the list drops its selection, so the refill has to come before the stored value is
  // selected.
  FillList();
  int16_t value = 0;
  adapter_->GetValue(value);
  list_.SelectByData(value);
}

void GEnumChoiceListControl::Store() {
  if (list_.GetCurSel() < 0) return;
  adapter_->SetValue(static_cast<int16_t>(list_.GetSelectedData()));
}

void GEnumChoiceListControl::RefreshState() { ApplyLockState(adapter_->GetLockState()); }

void GEnumChoiceListControl::FillList() {
  list_.Clear();
  adapter_->RestartChoices();
  RWWString text;
  int16_t value = 0;
  while (adapter_->NextChoice(text, value)) list_.AddStringWithData(text, value);
}
