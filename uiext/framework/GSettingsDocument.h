// GSettingsDocument: the one object every page, control, adapter and rule of
// an open sheet shares. It holds the settings the sheet edits and hands out
// access objects to them, keeps a log of every change of the current user
// action so that it can be undone, runs the constraint rules until the
// settings are consistent, forwards every page message to the host, keeps
// the quick-set pool in the printer's data, refreshes the device
// configuration on request, and forwards a few requests to the driver object.
//
// Created by the building UI_INITIALIZE from the information block, deleted
// by UI_DESTROY. Single-threaded: only the sheet's window procedures call in.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "device/GDriverContextBase.h"
#include "rw/RWCString.h"
#include "uiext/framework/GSettingsAccess.h"
#include "winui/WinWindows.h"

class GAttributeBase;
class GAttributeComposite;
class GConfiguration;
class GConstraintRuleBase;
class GCustomMediaSize;
class GMedia;
class GObjectBase;
class GResourceMappingList;
struct GUIExtensionInfo;

// One logged change: a copy of the attribute as it was, and the path of
// composites it lies in (null: anywhere in the job settings).
struct GChangeRecord {
  std::unique_ptr<GAttributeBase> attribute;
  std::unique_ptr<GSettingsPath> path;
};
using GChangeRecordList = std::list<GChangeRecord>;

class GSettingsDocument {
 public:
  // Attribute IDs the document reads or keeps besides those of
  // device/GAttributeIds.h (the UI-state composite, the custom media sizes,
  // which are never restored, the watermark list, the resolution list).
  static constexpr int32_t kHelpFileId = 374;
  // The rule run's pass limit.
  static constexpr int32_t kMaxRulePasses = 101;

  explicit GSettingsDocument(GUIExtensionInfo& info);
  virtual ~GSettingsDocument();
  GSettingsDocument(const GSettingsDocument&) = delete;
  GSettingsDocument& operator=(const GSettingsDocument&) = delete;

  // --- The user action and the rules ----------------------------------------
  // Runs the rules over the pending IDs (every rule, at least one pass, when
  // `full` is nonzero); at most kMaxRulePasses passes; not re-entered.
  virtual void RunRules(int32_t full);
  // The document owns the rule from now on.
  virtual void AddRule(GConstraintRuleBase* rule);
  // Opens one level of a user action; the outermost clears the log and the
  // pending IDs and remembers `owner`.
  virtual void BeginChange(HWND owner);
  // Closes one level; the new depth.
  virtual int16_t EndChange();
  // Puts the recorded attributes back (newest first), without logging.
  virtual void RestoreRecords(GChangeRecordList& records);
  // Undoes the current action.
  virtual void RevertChanges();
  // The first call runs every rule; then the host's hook, when there is one.
  virtual INT_PTR NotifyHost(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // New default job settings, keeping 367 (the defaults' content in the old
  // object), the installed options 365 and the watermark definitions 366 as
  // they are, and the UI-state composite.
  virtual void RestoreDefaults();
  // Logs the attribute as it was before a write.
  virtual void RecordChange(const GAttributeBase& old, const GSettingsPath* path);
  virtual void SetModified(int32_t flag);
  virtual void PushSnapshot();
  // Drops the top snapshot, putting its values back first when `restore` is 1.
  virtual void PopSnapshot(int32_t restore);
  // Starts zrlaunch (not waited for), refreshes the device configuration from the status
  // agent and copies the installed options into the settings; the refresh's
  // status (603: no status provider).
  virtual int16_t UpdateConfiguration();
  // The driver object applies the installed options to the job settings.
  virtual int32_t ApplyInstalledOptions();
  virtual uint32_t GetReadOnlyState();
  virtual GResourceMappingList* GetResourceMappings();
  virtual GResourceMappingList* GetTrayMappings();
  virtual HWND GetOwnerWindow();
  // `modified` while at most one level is open, else 0.
  virtual int32_t IsModified();
  // 1 allowed (or no list), 2 not in the configuration's value list, 0 other.
  virtual int32_t CheckValueList(int16_t value);

  // --- Access -----------------------------------------------------------------
  GSettingsAccess GetSettings();
  GSettingsAccess GetConfiguration();
  GSettingsAccess GetStatusSettings();
  GSettingsAccess GetDefaultSettings();
  // Loaded from printer data on first use; `loaded` is 0 only when a new
  // empty pool had to be made.
  GAttributeComposite* GetQuickSetPool(int32_t& loaded);
  GObjectBase* GetWatermarkList();
  // Reads the output bin names the printer reported (kOutputBinNames), or null.
  GObjectBase* GetSetting314();
  // Reads the user's media type names (kUserForms), or null.
  GObjectBase* GetSetting701();
  // The first entry of the configuration's resolution list when its two
  // values are equal and below 0x7fff; else 0x7fff.
  int16_t GetDeviceResolution();
  // The directory of the extension's module followed by the configuration's
  // help-file name (374); the name alone when the module path is unknown.
  RWCString GetHelpFilePath();
  int32_t IsChangedWithPath(const int32_t& id, const GSettingsPath* path);
  void AddStatusChild(GAttributeBase* attribute);
  GObjectBase* RemoveStatusChild(const int32_t& id);
  GObjectBase* FindStatusChild(const int32_t& id);
  // A medium for a custom paper ID, kept as the UI value 0x40000017; null
  // when a piece is missing.
  GMedia* MakeCustomMedia(int16_t paperId, int16_t xResolution, int16_t yResolution);
  GDriverContextBase* GetDriverContext();
  int16_t GetDefaultMediaForCountry();
  // Forms, forwarded to the driver object with the job settings.
  int32_t AddForm(GCustomMediaSize* size, GObjectBase* list);
  int32_t DeleteForm(GCustomMediaSize* size, GObjectBase* list);
  int32_t EnumerateForms(GDriverContextBase::GFormCallback callback, void* user);
  int32_t EnumerateAllForms(GDriverContextBase::GFormCallback callback, void* user);

  GUIExtensionInfo& GetInfo() { return *info_; }
  GAttributeComposite* GetJobSettings() const { return jobSettings_; }
  GAttributeComposite* GetStatusComposite() const;

 private:
  // The pool goes back to the printer data at close only when it was newly
  // made or differs from what was loaded, so that a sheet that changed
  // nothing never overwrites what another sheet stored meanwhile.
  bool QuickSetPoolNeedsStoring() const;

  GConfiguration* configuration_ = nullptr;
  GAttributeComposite* jobSettings_ = nullptr;
  std::unique_ptr<GAttributeComposite> defaultSettings_;
  std::unique_ptr<GAttributeComposite> quickSetPool_;
  // A copy of the pool as it was loaded; null when it was newly made.
  std::unique_ptr<GAttributeComposite> loadedQuickSetPool_;
  // The UI-state composite, a child of the job settings.
  GAttributeComposite* statusComposite_ = nullptr;
  GUIExtensionInfo* info_ = nullptr;
  std::vector<std::unique_ptr<GConstraintRuleBase>> rules_;
  GChangeRecordList changeLog_;
  std::list<int32_t> pendingIds_;
  std::list<GChangeRecordList> snapshots_;
  int16_t changeDepth_ = 0;
  int32_t notified_ = 0;
  int32_t modified_ = 0;
  int32_t running_ = 0;
  HWND ownerWindow_ = nullptr;
  GResourceMappingList* resourceMappings_ = nullptr;
  GResourceMappingList* trayMappings_ = nullptr;
};
