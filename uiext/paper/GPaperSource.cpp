/*
 * Lists the input trays that can feed the job and turns the user's choice into the source
 * settings. The adapter first asks the status settings which pages are being edited, and that
 * answer picks the setting it reads or writes and the lock state it reports. The control fills its
 * list through the adapter and selects the shown value, which the form-to-tray database can
 * override, but stores the raw selection. Shown and stored source can therefore differ, and
 * displaying the one does not write the other.
 */
#include "uiext/paper/GPaperSource.h"

#include "device/GAttributeIds.h"
#include "device/GFormToTrayDatabase.h"
#include "device/GInstalledChoices.h"
#include "device/GPaperHandlingDevice.h"
#include "device/GTray.h"
#include "ui/GDisplayStringLoader.h"
#include "uiext/framework/GSettingsDocument.h"
#include "uiext/framework/GSettingsPriv.h"
#include "uiext/framework/GUIUtilities.h"
#include "uiext/framework/GUiStateIds.h"

using uiext_detail::As;
using uiext_detail::ChildrenOf;

namespace {

// The input side, as the paper-handling devices tell it.
constexpr int32_t kInputSide = 0;

// The tray's own display name wins; the mapped string is the fallback. When neither gives a text
// the result stays empty, and the caller lists the tray all the same.
RWWString TrayText(GSettingsDocument* document, const GTray& tray) {
  RWWString text;
  GDisplayStringLoader loader(GetResourceModule(), &tray.GetDisplayName());
  loader.GetText(&text);
  if (!text.isNull()) return text;
  const int16_t stringId = MapTray(document, tray.GetTrayID());
  if (stringId > 0) LoadDisplayString(static_cast<uint16_t>(stringId), text);
  return text;
}

}  // namespace

// Appends without clearing, so the caller passes empty vectors. Each tray adds to both lists in
// the same step, which keeps ids[i] and names[i] on the same tray.
bool EnumerateInstalledTrays(GSettingsDocument* document, std::vector<int16_t>& ids,
                             std::vector<RWWString>* names) {
  GObjectBase* devices =
      document->GetConfiguration().FindComposite(AttributeId::kPaperHandlingDevices);
  if (devices == nullptr) return false;
  for (GObjectBase* child : ChildrenOf(devices)) {
    const auto* device = As<GPaperHandlingDevice>(child);
    // Children of another class, devices not installed and devices off the input side contribute
    // no trays.
    if (device == nullptr || device->IsInstalled() == 0 || device->GetParent() != kInputSide)
      continue;
    for (GTray* tray : device->ListTrays()) {
      ids.push_back(tray->GetTrayID());
      if (names != nullptr) names->push_back(TrayText(document, *tray));
    }
  }
  return true;
}

// --- GPaperSourceAdapter ------------------------------------------------------

GPaperSourceAdapter::GPaperSourceAdapter(GSettingsDocument* document)
    : GNamedSettingAdapter(document, AttributeId::kPaperSource) {}

int32_t GPaperSourceAdapter::EditsOtherPages() {
  // Starting at 0 makes a missing status entry count as editing the first pages.
  int value = 0;
  document_->GetStatusSettings().GetValue(UiStateId::kEditingOtherPages, value);
  return value != 0 ? 1 : 0;
}

int16_t GPaperSourceAdapter::GetLockState() {
  int value = 0;
  document_->GetStatusSettings().GetValue(
      EditsOtherPages() != 0 ? UiStateId::kOtherPagesSourceLock : UiStateId::kFirstPagesSourceLock,
      value);
  return static_cast<int16_t>(value);
}

int32_t GPaperSourceAdapter::SetValue(int16_t source) {
  GSettingsAccess settings = document_->GetSettings();
  if (EditsOtherPages() != 0) return settings.SetValue(AttributeId::kOtherPagesPaperSource, source);
  // With 264 at 0 the other pages follow the first: choosing source 19 writes 19 to 258 and to
  // 263. The result returned is that of the 258 write.
  const int32_t stored = settings.SetValue(AttributeId::kPaperSource, source);
  if (GetSettingValue(AttributeId::kOtherPagesOwnPaper) == 0)
    settings.SetValue(AttributeId::kOtherPagesPaperSource, source);
  return stored;
}

int32_t GPaperSourceAdapter::IsChanged() {
  GSettingsAccess settings = document_->GetSettings();
  // The control's Show skips its refresh when this gives 0, so the list must name whatever
  // GetShownValue depends on, including the paper settings and the database.
  for (int32_t id : {AttributeId::kPaperSource, AttributeId::kOtherPagesPaperSource,
                     UiStateId::kEditingOtherPages, AttributeId::kOtherPagesOwnPaper, int32_t{318},
                     int32_t{315}, AttributeId::kPaperSize, AttributeId::kFitToSize,
                     AttributeId::kFitPaperSize, AttributeId::kFormToTray})
    if (settings.IsChanged(id) != 0) return 1;
  return 0;
}

int16_t GPaperSourceAdapter::GetValue() {
  return GetSettingValue(EditsOtherPages() != 0 ? AttributeId::kOtherPagesPaperSource
                                                : AttributeId::kPaperSource);
}

int16_t GPaperSourceAdapter::GetShownValue() {
  const auto* database =
      static_cast<const GFormToTrayDatabase*>(document_->GetSettings().FindOfClass(
          AttributeId::kFormToTray, static_cast<uint16_t>(GFormToTrayDatabase::kClassId)));
  if (database == nullptr || database->HasAssignments() == 0) return GetValue();
  std::vector<int16_t> trays;
  EnumerateTrays(trays, nullptr);
  // With fit-to-size on, the job prints on the fit paper, so that one decides the tray.
  const int32_t paper = GetSettingValue(AttributeId::kFitToSize) != 0 ? AttributeId::kFitPaperSize
                                                                      : AttributeId::kPaperSize;
  // 0 means that no installed tray holds the paper; the result is then 6, automatic selection.
  const int16_t tray = AssignedTrayFor(*database, GetSettingValue(paper), trays);
  return tray != 0 ? tray : kAutomaticTraySource;
}

bool GPaperSourceAdapter::EnumerateTrays(std::vector<int16_t>& ids, std::vector<RWWString>* names) {
  return EnumerateInstalledTrays(document_, ids, names);
}

// --- GPaperSourceListControl --------------------------------------------------

GPaperSourceListControl::GPaperSourceListControl(GPaperSourceAdapter* adapter,
                                                 const GItemHelp* items)
    : GDialogControlBase(adapter, items), adapter_(adapter) {}

GPaperSourceListControl::~GPaperSourceListControl() { delete adapter_; }

int32_t GPaperSourceListControl::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_COMMAND || LOWORD(wParam) != GetItemId(0))
    return GDialogControlBase::OnMessage(message, wParam, lParam);
  if (HIWORD(wParam) != CBN_SELCHANGE) return 0;
  Store();
  return 1;
}

void GPaperSourceListControl::OnAttach() {
  list_.Bind(dialog_, GetItemId(0));
  FillList();
}

void GPaperSourceListControl::FillList() {
  list_.Clear();
  std::vector<int16_t> ids;
  std::vector<RWWString> names;
  adapter_->EnumerateTrays(ids, &names);
  for (size_t i = 0; i < ids.size() && i < names.size(); ++i)
    list_.AddStringWithData(names[i], ids[i]);
}

void GPaperSourceListControl::Show(int32_t force) {
  if (force == 0 && adapter_->IsChanged() == 0) return;
  // Refilled on each refresh, since a changed input option can add or remove trays; the selection
  // has to follow, as Clear empties the list.
  FillList();
  list_.SelectByData(adapter_->GetShownValue());
}

void GPaperSourceListControl::Store() {
  adapter_->SetValue(list_.GetCurSel() < 0 ? kAnySource
                                           : static_cast<int16_t>(list_.GetSelectedData()));
}

void GPaperSourceListControl::RefreshState() { ApplyLockState(adapter_->GetLockState()); }
