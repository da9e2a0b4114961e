/*
 * Walks the names in the document's watermark list and reads or writes which of them the job uses.
 * ResetIterator and NextEntryName share one position, so a walk starts with a reset. Choices are
 * written in SelectByName alone, and the two lookups end there when no entry matches, so asking
 * about a name can change the job's settings.
 */
#include "uiext/effects/GWatermarkSelectionAdapter.h"

#include <vector>

#include "device/GAttributeIds.h"
#include "device/GStringAttribute.h"
#include "foundation/GStringConversion.h"
#include "uiext/effects/GWatermarkAdapter.h"
#include "uiext/framework/GSettingsAccess.h"
#include "uiext/framework/GSettingsDocument.h"
#include "uiext/framework/GSettingsPriv.h"
#include "uiext/framework/GUIUtilities.h"

using uiext_detail::As;
using uiext_detail::ChildrenOf;
using uiext_detail::FindIn;

namespace {

// An entry without a name attribute yields an empty string, so it matches an empty name in
// IsNameInList.
RWCString NameOf(GObjectBase* entry) {
  auto* name = As<GStringAttribute>(FindIn(entry, AttributeId::kWatermarkName));
  return name != nullptr ? name->GetValue() : RWCString();
}

}  // namespace

GWatermarkSelectionAdapter::GWatermarkSelectionAdapter(GSettingsDocument* document)
    : GSettingAdapterBase(document) {}

int32_t GWatermarkSelectionAdapter::IsSelectionChanged() {
  return document_ != nullptr
             ? document_->GetSettings().IsChanged(AttributeId::kWatermarkChoiceName)
             : 0;
}

int32_t GWatermarkSelectionAdapter::IsListChanged() {
  return document_ != nullptr ? document_->GetSettings().IsChanged(AttributeId::kWatermarkList) : 0;
}

void GWatermarkSelectionAdapter::ResetIterator() { position_ = 0; }

int32_t GWatermarkSelectionAdapter::NextEntryName(RWWString& name) {
  name = RWWString();
  if (document_ == nullptr) return 0;
  const std::vector<GObjectBase*> entries = ChildrenOf(document_->GetWatermarkList());
  // The list is read afresh on each call: at position 2, a list cut to two entries ends the walk.
  if (position_ >= entries.size()) return 0;
  NarrowToWide(NameOf(entries[position_++]), name);
  return 1;
}

void GWatermarkSelectionAdapter::SelectByName(const RWWString& name) {
  if (document_ == nullptr) return;
  GSettingsAccess settings = document_->GetSettings();
  RWWString none;
  LoadDisplayString(GWatermarkAdapter::kNoWatermarkString, none);
  // The length test keeps an empty name out of this branch even if the loaded text is empty too.
  if (name.length() != 0 && name == none) {
    settings.SetValue(AttributeId::kWatermarkFirstPageOnly, 2);
    settings.SetString(AttributeId::kWatermarkChoiceName, RWWString());
    return;
  }
  if (ReadSettingValue(settings, AttributeId::kWatermarkFirstPageOnly) == 2)
    settings.SetValue(AttributeId::kWatermarkFirstPageOnly, 0);
  settings.SetString(AttributeId::kWatermarkChoiceName, name);
}

int32_t GWatermarkSelectionAdapter::IsNameInList(RWWString& name) {
  RWCString narrow;
  WideToNarrow(name, narrow);
  if (document_ != nullptr) {
    for (GObjectBase* entry : ChildrenOf(document_->GetWatermarkList())) {
      const RWCString entryName = NameOf(entry);
      if (entryName.length() == narrow.length() && entryName == narrow) return 1;
    }
  }
  // The emptied name takes SelectByName's last path, so a first-page value of 2 becomes 0 while 1
  // stays.
  name = RWWString();
  SelectByName(name);
  return 0;
}

int32_t GWatermarkSelectionAdapter::GetCheckedSelection(RWWString& name) {
  name = RWWString();
  const int32_t found = document_ != nullptr ? document_->GetSettings().GetString(
                                                   AttributeId::kWatermarkChoiceName, name)
                                             : 0;
  // IsNameInList stands first so that its reset also runs when the stored name could not be read.
  return IsNameInList(name) != 0 && found != 0 ? 1 : 0;
}
