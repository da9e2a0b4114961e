// Quick sets: named snapshots of a fixed group of job settings that the user
// stores and later applies in one step, kept in the settings document's
// quick-set pool (persisted as the printer data "QuicksetPool").
//
// GQuickSetAdapter keeps the pool: it adds the model's presets to a new
// pool, takes and applies snapshots, and tells whether the current settings
// are the selected quick set. GQuickSetListControl is the box every
// document page carries: a combo box with the stored names and one action
// button whose meaning follows what the user does (store, rename, delete).
//
// Every adapter of one settings document shares one quick-set state (the
// factory-defaults name, the pool's maximum, a custom-size adapter that
// names the custom paper of a snapshot, and the boxes' list state). The
// state is found through a small id kept in the UI-state values 0x4000006A
// (high half) and 0x4000006B (low half); an id that is no longer live counts
// as absent, and a new state is made.
#pragma once

#include <cstdint>
#include <memory>

#include "rw/RWCString.h"
#include "rw/RWWString.h"
#include "uiext/framework/GDialogControlBase.h"
#include "uiext/framework/GDialogItems.h"
#include "uiext/framework/GSettingAdapterBase.h"

class GAttributeComposite;
class GCustomSizeAdapter;
class GStringAttribute;
class GWatermarkSelectionAdapter;
struct GQuickSetListState;
struct GQuickSetState;

class GQuickSetAdapter : public GSettingAdapterBase {
 public:
  // Configuration: the template whose children name the settings a quick
  // set holds (a copy of it is the factory-defaults entry), the presets a
  // new pool is given, and a preset's name as a string-resource ID.
  static constexpr int32_t kTemplateId = 375;
  static constexpr int32_t kPresetsId = 431;
  static constexpr int32_t kPresetNameId = 432;
  // Job settings: the selected quick set's name, and 1 while the settings
  // are not that quick set (0 while they are).
  static constexpr int32_t kNameId = 376;
  static constexpr int32_t kModifiedId = 377;
  // The paper size a quick set falls back to when its custom size is gone,
  // and the watermark use (382) when its watermark is.
  static constexpr int16_t kFallbackPaper = 1;
  static constexpr int16_t kNoWatermark = 2;
  // The ID of every entry composite.
  static constexpr int32_t kEntryId = 0;
  // The pool takes entries while it holds at most this many.
  static constexpr int16_t kMaximum = 10;
  // Messages: the pool is full (with its caption).
  static constexpr uint16_t kPoolFullMessage = 11012;
  static constexpr uint16_t kQuickSetCaption = 11056;

  // Attaches to the document's shared state, making it when there is none.
  explicit GQuickSetAdapter(GSettingsDocument* document);
  // The last adapter of a document deletes the factory-defaults entry (it
  // never outlives the sheet) and the shared state.
  ~GQuickSetAdapter() override;

  // Always shown.
  int16_t GetLockState() override;

  // The document's pool; a pool newly made (none in printer data) is first
  // given the presets.
  GAttributeComposite* GetPool();
  // Appends a copy of each child of the configuration's 431 (but 375) with
  // ID 0, the country's default paper as its 260 (when it has one) and the
  // string of its 432 (removed) as its name 376.
  void AddPresets(GAttributeComposite& pool);
  // Replaces the entry called `name` by a copy of the configuration's 375
  // with the country's default paper, appended last; without a 375 the
  // entry is only removed.
  void StoreFactoryDefaults(const RWCString& name);
  // The job's values of the settings the template names, in its order (the
  // quick set's own 376 and 377 left out), then 0x40000018 when the paper
  // is a custom size that has a name. The caller owns it.
  GAttributeComposite* Snapshot();
  // Appends a snapshot named `name`, replacing the entry of that name; 0
  // with message 11012 when the pool already holds more than kMaximum.
  int32_t Store(const RWCString& name);
  // The first entry whose 376 equals `name` byte for byte, or null.
  GAttributeComposite* FindByName(const RWCString& name, GAttributeComposite* pool);
  int32_t Exists(const RWCString& name);
  // The entry called `name` holds the settings now in force.
  int32_t Matches(const RWCString& name);
  // No quick set is selected, or the settings differ from it.
  int32_t IsModified();
  // Puts the printer's default settings in place of the job's, as the
  // document's RestoreDefaults builds them, and selects the factory
  // defaults, so that the factory-defaults quick set and the restore button
  // give the same settings. When no defaults can be built the settings stay
  // and the factory-defaults entry is applied. 0 when neither happened.
  int32_t ApplyFactoryDefaults();
  // Puts the entry's settings into the job and selects it. Stored values of
  // the UI state (IDs 0x40000000 and above, and the UI-state composite 283)
  // are never put back, so a damaged pool cannot replace the pool or the UI
  // state while they are in use; nor are a stored 376 or 377, which Apply
  // sets itself. A custom size or watermark that no longer exists falls back
  // (paper 1, no watermark) and the entry is stored again in its place, only
  // when it differs and whatever the pool holds. 0 when there is no such
  // entry.
  int32_t Apply(const RWCString& name);
  // Paper size 1 when the job's paper is a custom size that is not the one
  // `sizeName` names (null: none); the entry `name` is then stored again.
  void ReconcileCustomSize(const GStringAttribute* sizeName, const RWCString& name);
  // Gives the selected entry the new name, deleting another entry of that
  // name; 0 when no entry has the selected name.
  int32_t Rename(const RWCString& newName);
  // 0 when there is no such entry.
  int32_t Delete(const RWCString& name);

  // Job settings 376 and 377; a job without them is given them on the first
  // write.
  RWCString GetSelectedName();
  int32_t HasSelectedName();
  void SetSelectedName(const RWCString& name);
  int16_t GetModified();
  void SetModified(int16_t modified);

  // Walks the pool's entries, yielding each name.
  void ResetIterator();
  bool NextName(RWCString& name);

  // The change log holds 376, 377 or the pool; the pool.
  int32_t HasChanges();
  int32_t PoolChanged();
  // The read-only lock is not raised.
  int32_t IsEditable();

  const RWCString& GetFactoryName() const;
  int16_t GetMaximumEntries() const;
  // The boxes' list state (null until the first box makes it).
  GQuickSetListState* GetListState() const;
  void SetListState(GQuickSetListState* state);

 private:
  // Replaces the entry `name` in place by a snapshot when it no longer
  // holds the settings now in force (no message, whatever the pool holds).
  void StoreAgain(const RWCString& name);
  GAttributeComposite* MakeEntry(const RWCString& name);
  // 1 when the job selects a watermark of the list; a selection that names
  // none is reset to no watermark.
  int32_t CheckWatermark();

  GQuickSetState* state_ = nullptr;
  std::unique_ptr<GWatermarkSelectionAdapter> watermarks_;
  size_t next_ = 0;
};

// Items: 0 the combo box with an edit (the names), 1 the action button;
// 2, when the page has it, the button that restores the default settings
// after a question (OK restores them as choosing the factory defaults
// does, Cancel changes nothing).
// Modes: 0 the factory defaults unchanged (button disabled), 1 a stored
// quick set unchanged (delete), 2 settings that are no quick set (store),
// 3 a stored quick set's name being edited (rename), 4 a new name being
// typed (store). All boxes of a document share the mode and the texts.
class GQuickSetListControl : public GDialogControlBase {
 public:
  // Button texts.
  static constexpr uint16_t kStoreText = 11026;
  static constexpr uint16_t kRenameText = 11027;
  static constexpr uint16_t kDeleteText = 11028;
  // Names: untitled settings and the factory defaults.
  static constexpr uint16_t kUntitledName = 11029;
  static constexpr uint16_t kFactoryName = 11052;
  // Questions and messages (caption GQuickSetAdapter::kQuickSetCaption).
  static constexpr uint16_t kReplaceQuestion = 11053;
  static constexpr uint16_t kFactoryNameTaken = 11054;
  static constexpr uint16_t kNamePrompt = 11057;
  static constexpr uint16_t kDeleteQuestion = 13600;
  static constexpr uint16_t kDeleteCaption = 13601;
  static constexpr uint16_t kRestoreQuestion = 11055;
  static constexpr uint16_t kRestoreCaption = 11045;

  // Owns `adapter`.
  GQuickSetListControl(GQuickSetAdapter* adapter, const GItemHelp* items);
  ~GQuickSetListControl() override;

  // A pick from the names applies that quick set (the factory defaults as
  // the restore button does); the action button stores, renames or deletes
  // as the mode says; the restore button asks first.
  int32_t OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The first box of a document stores the factory defaults and picks the
  // mode; every box fills its names.
  void OnAttach() override;
  void Show(int32_t force) override;
  void Store() override;
  void RefreshState() override;

  // Stores the settings under the typed name (asking for one when it is
  // blank or the untitled name); 0 when nothing was stored.
  virtual int32_t StoreQuickSet();
  virtual int32_t Delete();
  // Renames the selected quick set to the box's text; 0 when it was not.
  virtual int32_t Rename();
  virtual void FillNames();
  virtual void SetButtonText(uint16_t textId);
  virtual void EnterMode0();
  virtual void EnterMode1();
  virtual void EnterMode3();
  virtual void EnterMode4();
  virtual void EnterMode2();

  int16_t GetMode() const;

 private:
  void SetMode(int16_t mode, int16_t modified, uint16_t textId);
  // The restore button's question; OK restores the defaults (1), Cancel
  // leaves everything as it is (0).
  int32_t RestoreDefaults();
  bool HasRestoreButton() const { return GetItemCount() > 2; }
  // The action button plain again and OK the dialog's default button.
  void RestoreDefaultButton();
  // Runs the name prompt; false on Cancel.
  bool AskForName(RWCString& name);
  int Ask(uint16_t textId, UINT style);
  void FocusNames();

  GQuickSetAdapter* adapter_;
  GQuickSetListState* list_;
  GComboBoxItem names_;
};
