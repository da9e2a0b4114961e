/*
 * Holds the settings an open sheet edits and carries a user action from its first write to its
 * undo. RecordChange takes the old value before a write and feeds the change log, the pending IDs
 * and the open snapshots. RunRules works through the pending IDs until the rules record no more,
 * and RestoreRecords plays the log or a snapshot back. The outermost BeginChange has to come
 * before the writes, since it empties the log. The job settings are shared with the information
 * block, which must outlive the document because even the destructor reaches the driver object
 * through it.
 */
#include "uiext/framework/GSettingsDocument.h"

#include <algorithm>
#include <vector>

#include "device/GAttributeComposite.h"
#include "device/GAttributeIds.h"
#include "device/GConfiguration.h"
#include "device/GCustomMediaSize.h"
#include "device/GCustomSizeMedia.h"
#include "device/GMedia.h"
#include "device/GPeripheralBase.h"
#include "device/GStringAttribute.h"
#include "device/GUIDriverContext.h"
#include "device/GValueAttribute.h"
#include "foundation/GStatusCodes.h"
#include "foundation/GStringConversion.h"
#include "ui/GUIExtensionInfo.h"
#include "uiext/framework/GConfigToSettings.h"
#include "uiext/framework/GConstraintRuleBase.h"
#include "uiext/framework/GSettingsPriv.h"
#include "uiext/framework/GUiStateIds.h"
#include "uiext/framework/ZrLaunch.h"
#include "uiext/paper/GCustomSizeAdapter.h"
#include "uiext/sheets/UIExtensionEntry.h"
#include "win32/WinLoader.h"

using uiext_detail::As;
using uiext_detail::ChildrenOf;
using uiext_detail::FindIn;

namespace {

constexpr int32_t kFormerOptionsId = 367;
constexpr char16_t kQuickSetPoolValue[] = u"QuicksetPool";

// The device configuration under the block's printer: that of its device
// peripheral (descendant 76) when there is one, else the printer's own.
GConfiguration* ConfigurationOf(GPeripheralBase* printer) {
  if (printer == nullptr) return nullptr;
  if (auto* device = As<GPeripheralBase>(printer->FindById(AttributeId::kPrinter))) {
    // A device peripheral without a configuration falls through to the printer's own as well.
    if (GConfiguration* configuration = device->GetConfiguration()) return configuration;
  }
  return printer->GetConfiguration();
}

// Takes over `object`: one that is not a composite is deleted here, so the caller owns either the
// result or nothing.
GAttributeComposite* AsComposite(GAttributeBase* object) {
  if (object == nullptr) return nullptr;
  if (auto* composite = As<GAttributeComposite>(object)) return composite;
  delete object;
  return nullptr;
}

// Gives `kept` the content of `fresh`: a composite's children are replaced
// by copies of the other's; a leaf takes what its Assign copies.
void AssignContent(GAttributeBase* kept, GAttributeBase* fresh) {
  if (kept->IsComposite() && fresh->IsComposite()) kept->Clear();
  kept->Assign(fresh);
}

}  // namespace

GSettingsDocument::GSettingsDocument(GUIExtensionInfo& info) {
  configuration_ = ConfigurationOf(info.printer);
  jobSettings_ = info.jobSettings;
  // Set before the GetDriverContext calls below, which read the driver context through info_.
  info_ = &info;
  if (GDriverContextBase* driver = GetDriverContext()) {
    resourceMappings_ = driver->GetResourceMappings();
    trayMappings_ = driver->GetTrayMappings();
  }
  if (jobSettings_ != nullptr) {
    // The UI state of an earlier sheet never carries over.
    delete jobSettings_->RemoveChildById(AttributeId::kUIState);
    statusComposite_ = new GAttributeComposite(AttributeId::kUIState);
    // The job settings own the composite from here on. statusComposite_ is a second pointer to it,
    // which is why the destructor does not delete it.
    jobSettings_->AddChild(statusComposite_);
  }
  if (GDriverContextBase* driver = GetDriverContext())
    defaultSettings_.reset(AsComposite(driver->BuildDeviceSettings()));
}

GSettingsDocument::~GSettingsDocument() {
  rules_.clear();
  changeLog_.clear();
  pendingIds_.clear();
  defaultSettings_.reset();
  // Has to run before the two resets below, because the comparison needs both the pool and its
  // loaded copy. A pool nobody asked for is null and is not written.
  if (quickSetPool_ != nullptr && QuickSetPoolNeedsStoring()) {
    if (GDriverContextBase* driver = GetDriverContext())
      driver->WritePrinterDataObject(RWWString(kQuickSetPoolValue), quickSetPool_.get());
  }
  quickSetPool_.reset();
  loadedQuickSetPool_.reset();
  snapshots_.clear();
}

// --- The user action and the rules ------------------------------------------

void GSettingsDocument::RunRules(int32_t full) {
  // A rule that calls back into RunRules returns here at once. The IDs its writes recorded stay
  // pending and are picked up by the next pass of the outer run.
  if (running_ != 0) return;
  running_ = 1;
  std::vector<int32_t> work(pendingIds_.begin(), pendingIds_.end());
  pendingIds_.clear();
  bool first = true;
  int32_t pass = 0;
  // Suppose IDs 5 and 7 were recorded and `full` is 0: the first pass gets 7 and 5, newest first.
  // If a rule then records 9, the second pass gets only 9, and a pass that records nothing ends
  // the loop. With nothing pending and `full` 0, no rule is even reset.
  while (!work.empty() || (full != 0 && first)) {
    if (first) {
      for (auto& rule : rules_) rule->Reset();
      first = false;
    }
    // Rules run in the order they were added. A later rule already sees the values an earlier one
    // wrote in this pass, but the IDs of those writes reach the work list only in the next pass.
    for (auto& rule : rules_) rule->Evaluate(work, full);
    work.assign(pendingIds_.begin(), pendingIds_.end());
    pendingIds_.clear();
    // Stops rules that keep changing each other's settings. After pass 101 the run ends, and the
    // IDs recorded during that pass are dropped.
    if (++pass >= kMaxRulePasses) break;
  }
  running_ = 0;
}

void GSettingsDocument::AddRule(GConstraintRuleBase* rule) {
  if (rule != nullptr) rules_.emplace_back(rule);
}

void GSettingsDocument::BeginChange(HWND owner) {
  // Inner levels only count: they keep the outermost owner and add to the same log, so
  // RevertChanges undoes the whole action and not just the inner part.
  if (changeDepth_++ != 0) return;
  ownerWindow_ = owner;
  changeLog_.clear();
  pendingIds_.clear();
}

int16_t GSettingsDocument::EndChange() {
  // A call without an open level leaves the depth at 0. The log and the pending IDs survive the
  // last close, so the action can still be reverted until the next outermost BeginChange.
  if (changeDepth_ > 0) --changeDepth_;
  if (changeDepth_ == 0) ownerWindow_ = nullptr;
  return changeDepth_;
}

void GSettingsDocument::RestoreRecords(GChangeRecordList& records) {
  // The order matters when an attribute changed more than once. For a value that went from 1 to 2
  // to 3 the list holds 2, then 1; writing them back in that order ends at 1.
  for (GChangeRecord& record : records) {
    if (record.attribute == nullptr) continue;
    const int32_t id = record.attribute->GetId();
    if (id == AttributeId::kCustomMediaSizes) continue;
    if (id == UiStateId::kQuickSetPool) {
      // The pool lives outside the job settings, so it is put back separately. The reset deletes
      // the current pool, and pointers from GetQuickSetPool end with it.
      if (auto* pool = As<GAttributeComposite>(record.attribute.get()))
        quickSetPool_.reset(static_cast<GAttributeComposite*>(pool->Clone()));
      continue;
    }
    GObjectBase* scope = jobSettings_;
    if (record.path != nullptr) {
      // Each step is searched below the composite found by the step before. If one is missing,
      // scope turns null, stays null, and the record is skipped.
      for (int32_t step : *record.path) scope = FindIn(scope, step);
    }
    if (scope != nullptr) scope->ReplaceById(id, record.attribute.get());
  }
  SetModified(1);
}

void GSettingsDocument::RevertChanges() {
  RestoreRecords(changeLog_);
  changeLog_.clear();
  // The pending IDs name changes that have just been undone, so the rules need not look at them.
  pendingIds_.clear();
}

INT_PTR GSettingsDocument::NotifyHost(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (notified_ == 0) {
    RunRules(1);
    notified_ = 1;
  }
  if (info_->hostHook == nullptr) return 0;
  return info_->hostHook(window, message, wParam, lParam, info_);
}

void GSettingsDocument::RestoreDefaults() {
  GDriverContextBase* driver = GetDriverContext();
  if (driver == nullptr || jobSettings_ == nullptr) return;
  GAttributeComposite* fresh = AsComposite(driver->BuildDeviceSettings());
  // Nothing has been touched up to here, so a failed build leaves the current settings in place.
  if (fresh == nullptr) return;
  // Both objects are detached from their trees, so each must end up in `fresh` or be deleted. When
  // the settings have one, that object stays and takes the default content; otherwise the default
  // object is used.
  auto* defaults = As<GAttributeBase>(fresh->RemoveChildById(kFormerOptionsId));
  auto* former = As<GAttributeBase>(jobSettings_->RemoveChildById(kFormerOptionsId));
  if (former != nullptr && defaults != nullptr) AssignContent(former, defaults);
  if (former != nullptr) {
    delete defaults;
    fresh->AddChild(former);
  } else if (defaults != nullptr) {
    fresh->AddChild(defaults);
  }
  // The installed options describe the printer, which the device sheet
  // sets up, and the watermark definitions are the person's own collection
  // (as the custom paper sizes are): both stay as they are.
  for (int32_t id : {AttributeId::kInstalledOptions, AttributeId::kWatermarkSettings}) {
    auto* kept = As<GAttributeBase>(jobSettings_->RemoveChildById(id));
    if (kept == nullptr) continue;
    // The default child with this ID goes first, so that the kept one does not become a second
    // child with the same ID.
    delete fresh->RemoveChildById(id);
    fresh->AddChild(kept);
  }
  if (statusComposite_ != nullptr) {
    // Moved as the same object and before the old tree is deleted, so pointers to the UI state
    // stay valid.
    GObjectBase* status = jobSettings_->RemoveChild(statusComposite_);
    statusComposite_ = As<GAttributeComposite>(status);
    fresh->AddChild(status);
  }
  delete jobSettings_;
  jobSettings_ = fresh;
  // The information block has to follow, or it would still point at the settings deleted above.
  // Other pointers into the old tree end here too, except those to the children moved over.
  info_->jobSettings = fresh;
  SetModified(1);
}

void GSettingsDocument::RecordChange(const GAttributeBase& old, const GSettingsPath* path) {
  const int32_t id = old.GetId();
  GChangeRecord record;
  record.attribute.reset(static_cast<GAttributeBase*>(old.Clone()));
  if (path != nullptr) record.path = std::make_unique<GSettingsPath>(*path);
  // Added at the front, which gives RestoreRecords its newest-first order.
  changeLog_.push_front(std::move(record));
  pendingIds_.push_front(id);
  // Every open snapshot gets its own copy, so an outer one also covers what changes while an inner
  // one is open.
  for (GChangeRecordList& snapshot : snapshots_) {
    const bool held = std::any_of(snapshot.begin(), snapshot.end(), [&](const GChangeRecord& r) {
      return r.attribute != nullptr && r.attribute->GetId() == id;
    });
    // Unlike the log, a snapshot keeps just the first old value for an ID. When a value goes from
    // 1 to 2 to 3, the log gets two records and the snapshot only the 1, which is the value to
    // return to.
    if (held) continue;
    GChangeRecord kept;
    kept.attribute.reset(static_cast<GAttributeBase*>(old.Clone()));
    if (path != nullptr) kept.path = std::make_unique<GSettingsPath>(*path);
    snapshot.push_front(std::move(kept));
  }
}

void GSettingsDocument::SetModified(int32_t flag) { modified_ = flag; }

void GSettingsDocument::PushSnapshot() { snapshots_.emplace_front(); }

void GSettingsDocument::PopSnapshot(int32_t restore) {
  if (snapshots_.empty()) return;
  GChangeRecordList snapshot = std::move(snapshots_.front());
  snapshots_.pop_front();
  // Restoring does not log, so the snapshots still open keep the older values they hold.
  if (restore == 1) RestoreRecords(snapshot);
}

int16_t GSettingsDocument::UpdateConfiguration() {
  StartConfigurationLauncher(info_->printerName, info_->portName);
  GDriverContextBase* driver = GetDriverContext();
  const int16_t status =
      driver != nullptr ? driver->UpdateFromDeviceStatus() : Status::kNoDeviceStatus;
  // Comes after the driver's refresh, so that the copied values are the new ones. It also runs
  // when the refresh reported a failure.
  ConfigToSettings(info_);
  SetModified(1);
  return status;
}

int32_t GSettingsDocument::ApplyInstalledOptions() {
  GDriverContextBase* driver = GetDriverContext();
  const int32_t result = driver != nullptr ? driver->ApplyInstalledOptions(jobSettings_) : 0;
  SetModified(1);
  return result;
}

uint32_t GSettingsDocument::GetReadOnlyState() { return info_->permissions & 3; }

GResourceMappingList* GSettingsDocument::GetResourceMappings() { return resourceMappings_; }

GResourceMappingList* GSettingsDocument::GetTrayMappings() { return trayMappings_; }

HWND GSettingsDocument::GetOwnerWindow() { return ownerWindow_; }

// At depth 2 the answer is 0 even when the flag is set. The flag itself is kept, so it shows again
// once the inner level closes.
int32_t GSettingsDocument::IsModified() { return changeDepth_ <= 1 ? modified_ : 0; }

int32_t GSettingsDocument::CheckValueList(int16_t value) {
  GDriverContextBase* driver = GetDriverContext();
  if (driver == nullptr) return 0;
  const int32_t answer = driver->CheckPaperCode(jobSettings_, static_cast<uint16_t>(value));
  if (answer == GDriverContextBase::kPaperCodeSupported) return 1;
  if (answer == GDriverContextBase::kPaperCodeNotSupported) return 2;
  return 0;
}

// --- Access ---------------------------------------------------------------------

GSettingsAccess GSettingsDocument::GetSettings() { return GSettingsAccess(jobSettings_, this); }

GSettingsAccess GSettingsDocument::GetConfiguration() {
  return GSettingsAccess(configuration_, this, 1);
}

GSettingsAccess GSettingsDocument::GetStatusSettings() {
  return GSettingsAccess(statusComposite_, this);
}

GSettingsAccess GSettingsDocument::GetDefaultSettings() {
  return GSettingsAccess(defaultSettings_.get(), this, 1);
}

GAttributeComposite* GSettingsDocument::GetStatusComposite() const { return statusComposite_; }

GAttributeComposite* GSettingsDocument::GetQuickSetPool(int32_t& loaded) {
  // Without a stored pool the first call sets `loaded` to 0; later calls find the pool made then
  // and set it to 1.
  loaded = 1;
  if (quickSetPool_ != nullptr) return quickSetPool_.get();
  if (GDriverContextBase* driver = GetDriverContext()) {
    // A value that does not restore to a composite counts as missing.
    GObjectBase* stored = driver->ReadPrinterDataObject(RWWString(kQuickSetPoolValue));
    if (auto* pool = As<GAttributeComposite>(stored)) {
      quickSetPool_.reset(pool);
      // This copy stays untouched while the sheet edits the pool, and the destructor compares
      // against it.
      loadedQuickSetPool_.reset(static_cast<GAttributeComposite*>(pool->Clone()));
      return quickSetPool_.get();
    }
    delete stored;
  }
  quickSetPool_ = std::make_unique<GAttributeComposite>(UiStateId::kQuickSetPool);
  loaded = 0;
  return quickSetPool_.get();
}

bool GSettingsDocument::QuickSetPoolNeedsStoring() const {
  if (loadedQuickSetPool_ == nullptr) return true;
  return !quickSetPool_->IsSame(*loadedQuickSetPool_);
}

GObjectBase* GSettingsDocument::GetWatermarkList() {
  return FindIn(jobSettings_, AttributeId::kWatermarkList);
}

GObjectBase* GSettingsDocument::GetSetting314() {
  return FindIn(jobSettings_, AttributeId::kOutputBinNames);
}

GObjectBase* GSettingsDocument::GetSetting701() {
  return FindIn(jobSettings_, AttributeId::kUserForms);
}

int16_t GSettingsDocument::GetDeviceResolution() {
  constexpr int16_t kUnknown = 0x7fff;
  const std::vector<GObjectBase*> entries =
      ChildrenOf(FindIn(configuration_, AttributeId::kResolutionList));
  if (entries.empty() || entries.front() == nullptr) return kUnknown;
  auto* x = As<GValueAttribute>(entries.front()->FindById(AttributeId::kHorizontalResolution));
  auto* y = As<GValueAttribute>(entries.front()->FindById(AttributeId::kVerticalResolution));
  // 600 by 600 gives 600, while 600 by 1200 gives 0x7fff, as one number cannot describe it.
  if (x == nullptr || y == nullptr || x->GetValue() != y->GetValue()) return kUnknown;
  return x->GetValue() < kUnknown ? x->GetValue() : kUnknown;
}

RWCString GSettingsDocument::GetHelpFilePath() {
  RWCString name;
  if (auto* text = As<GStringAttribute>(FindIn(configuration_, kHelpFileId)))
    name = text->GetValue();
  char16_t buffer[1024] = {};
  const DWORD length = GetModuleFileNameW(GetExtensionModuleInstance(), buffer, 1024);
  const std::u16string_view path(buffer, length);
  const size_t slash = path.rfind(u'\\');
  if (length == 0 || slash == std::u16string_view::npos) return name;
  RWCString directory;
  // The backslash is kept so that the name can follow directly: for C:\a\b.dll the last one is at
  // index 4, and the first five characters are C:\a\.
  WideToNarrow(RWWString(path.substr(0, slash + 1)), directory);
  directory += name;
  return directory;
}

int32_t GSettingsDocument::IsChangedWithPath(const int32_t& id, const GSettingsPath* path) {
  for (const GChangeRecord& record : changeLog_) {
    if (record.attribute == nullptr || record.attribute->GetId() != id) continue;
    // A missing path equals only another missing path: asking with null about a record that has a
    // path gives 0.
    if (record.path == nullptr || path == nullptr) return record.path == nullptr && path == nullptr;
    return *record.path == *path ? 1 : 0;
  }
  return 0;
}

// Takes ownership in either case. Without a UI-state composite the attribute is deleted at once,
// and the caller must not use it afterwards.
void GSettingsDocument::AddStatusChild(GAttributeBase* attribute) {
  if (statusComposite_ != nullptr)
    statusComposite_->AddChild(attribute);
  else
    delete attribute;
}

// The child is detached, not deleted, so the caller owns the result.
GObjectBase* GSettingsDocument::RemoveStatusChild(const int32_t& id) {
  return statusComposite_ != nullptr ? statusComposite_->RemoveChildById(id) : nullptr;
}

GObjectBase* GSettingsDocument::FindStatusChild(const int32_t& id) {
  return FindIn(statusComposite_, id);
}

GMedia* GSettingsDocument::MakeCustomMedia(int16_t paperId, int16_t xResolution,
                                           int16_t yResolution) {
  if (jobSettings_ == nullptr ||
      GetSettings().FindComposite(AttributeId::kCustomMediaSizes) == nullptr)
    return nullptr;
  GCustomSizeAdapter sizes(this);
  const GCustomMediaSize* size = sizes.FindByIndex(paperId);
  if (size == nullptr) return nullptr;
  GMedia* medium = MakeMediaForCustomSizeAtResolution(*size, *jobSettings_, configuration_,
                                                      static_cast<uint16_t>(xResolution),
                                                      static_cast<uint16_t>(yResolution));
  if (medium == nullptr) return nullptr;
  medium->SetId(UiStateId::kCustomMedium);
  // Only one custom medium is kept, so a pointer returned by an earlier call ends here.
  delete RemoveStatusChild(UiStateId::kCustomMedium);
  // The UI state owns the medium now and the caller must not delete it. The composite exists at
  // this point because the job settings do, so the pointer returned below is still valid.
  AddStatusChild(medium);
  return medium;
}

GDriverContextBase* GSettingsDocument::GetDriverContext() {
  GUIDriverContext* context = info_->driverContext;
  return context != nullptr ? static_cast<GDriverContextBase*>(context) : nullptr;
}

int16_t GSettingsDocument::GetDefaultMediaForCountry() {
  GDriverContextBase* driver = GetDriverContext();
  return driver != nullptr ? driver->GetDefaultMediaForCountry()
                           : GDriverContextBase::kLetterRegionMedia;
}

int32_t GSettingsDocument::AddForm(GCustomMediaSize* size, GObjectBase* list) {
  GDriverContextBase* driver = GetDriverContext();
  return driver != nullptr ? driver->AddCustomMediaSize(size, list) : 0;
}

int32_t GSettingsDocument::DeleteForm(GCustomMediaSize* size, GObjectBase* list) {
  GDriverContextBase* driver = GetDriverContext();
  return driver != nullptr ? driver->RemoveCustomMediaSize(size, list) : 0;
}

// Asks the driver object for the tray forms, where EnumerateAllForms asks for the paper forms.
// Without a driver object both answer 0 and the callback does not run.
int32_t GSettingsDocument::EnumerateForms(GDriverContextBase::GFormCallback callback, void* user) {
  GDriverContextBase* driver = GetDriverContext();
  return driver != nullptr ? driver->EnumerateTrayForms(callback, user, jobSettings_) : 0;
}

int32_t GSettingsDocument::EnumerateAllForms(GDriverContextBase::GFormCallback callback,
                                             void* user) {
  GDriverContextBase* driver = GetDriverContext();
  return driver != nullptr ? driver->EnumeratePaperForms(callback, user, jobSettings_) : 0;
}
