// The font-DIMM manager (dialog 7100, opened from the device options'
// font-storage button): it lists the font DIMMs the printer has (the enabled
// DIMM sources 6..9 whose description file reads), shows the fonts of the
// selected DIMMs with their state, enables and disables fonts, removes DIMMs
// and adds new ones through the "New Font Dimm" dialog (7200). OK writes the
// font states into the description files; Cancel puts back what the dialog
// changed in the printer data since it opened (removed DIMMs come back, DIMMs
// added since are disabled again; description files stay).
//
// GFontDimmEntry: one DIMM as listed. GFontDimmListAdapter: the entries,
// their loading, apply and revert. GFontDimmListControl: the dialog's items.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "rw/RWWString.h"
#include "uiext/controls/GMultiSelectListBox.h"
#include "uiext/framework/GDialogControlBase.h"
#include "uiext/framework/GSettingAdapterBase.h"

class GDriverContextBase;
class GSettingsDialog;

// One DIMM: its name (the description of its file), the file's path, its
// source index and its fonts (most recently added first), each enabled (1)
// or disabled (0). Names compare exactly.
class GFontDimmEntry {
 public:
  GFontDimmEntry(const RWWString& name, const RWWString& path, int32_t source);
  virtual ~GFontDimmEntry();

  // Puts the font first, unless one of that name is listed; sets the dirty
  // flag when added.
  virtual void AddFont(const RWWString& name, int32_t value);
  // 1 (and dirty) when a font of that name is listed, else 0.
  virtual int32_t SetFontValue(const RWWString& name, int32_t value);
  // The font's value; 1 when it is not listed.
  virtual int32_t GetFontValue(const RWWString& name) const;
  virtual void SetDirty(int32_t value) { dirty_ = value; }

  int32_t IsDirty() const { return dirty_; }
  int32_t GetSource() const { return source_; }
  // The value of the font at `index` (0 is the first), its name in `name`;
  // -1 outside the list.
  int32_t FontAt(int32_t index, RWWString* name) const;
  int32_t FontCount() const { return static_cast<int32_t>(fonts_.size()); }
  const RWWString& GetName() const { return name_; }
  const RWWString& GetPath() const { return path_; }
  int32_t HasFont(const RWWString& name) const;

 private:
  struct Font {
    RWWString name;
    int32_t value;
  };
  const Font* Find(const RWWString& name) const;

  RWWString name_;
  RWWString path_;
  int32_t dirty_ = 0;
  int32_t source_;
  std::vector<Font> fonts_;  // the first is the most recently added
};

class GFontDimmListAdapter : public GSettingAdapterBase {
 public:
  static constexpr int32_t kFirstDimmSource = 6;
  static constexpr int32_t kLastDimmSource = 9;
  static constexpr int32_t kNoSource = 10;

  explicit GFontDimmListAdapter(GSettingsDocument* document);
  ~GFontDimmListAdapter() override;

  // Appends the entry (owned from here on).
  virtual void AddEntry(GFontDimmEntry* entry);
  // Takes the first entry of that name out of the list (kept as removed)
  // and disables its source in the printer data at once.
  virtual void RemoveEntry(const RWWString& name);
  // Remembers the listed DIMMs as the ones Revert keeps, resets the
  // printer's added fonts when DIMMs were removed, and writes the font
  // states of the changed entries into their description files.
  virtual void Apply();
  // Disables the DIMMs listed since the last Apply, restores the removed
  // ones (path and enabled source) and empties both lists.
  virtual void Revert();

  // Rebuilds the entries from the printer data and the description files:
  // each enabled DIMM source with a path, named by its file's description,
  // or by the file's name (with no fonts) when the file does not read
  // soundly, so that it can still be removed.
  void Load();
  GFontDimmEntry* EntryAt(int32_t index) const;
  int32_t EntryCount() const { return static_cast<int32_t>(entries_.size()); }
  // The first free DIMM source, kNoSource when all four are in use.
  int32_t FirstFreeDimmSource();
  // 1 hides the description files of the enabled DIMM sources, any other
  // value shows them; their other attributes stay.
  void SetDescriptionFilesHidden(int32_t flag);

 private:
  GDriverContextBase* Printer() const;

  std::vector<std::unique_ptr<GFontDimmEntry>> entries_;
  std::vector<std::unique_ptr<GFontDimmEntry>> removed_;
  // The sources of the entries at the last Apply. Sources, not names: two
  // DIMMs may carry the same description.
  std::vector<int32_t> snapshot_;
};

// Items: 0 the DIMM list (7105), 1 the enable/disable button (7106), 2 the
// font list (7109), 3 the remove button (7107), 4 the new-DIMM button (7110),
// 5 OK, 6 Cancel.
class GFontDimmListControl : public GDialogControlBase {
 public:
  // Owns `adapter` and `newDimmDialog` (which may be null: no new DIMMs).
  GFontDimmListControl(GFontDimmListAdapter* adapter, const GItemHelp* items,
                       GSettingsDialog* newDimmDialog);
  ~GFontDimmListControl() override;

  int32_t OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnAttach() override;
  void Show(int32_t) override {}
  void Store() override {}
  void RefreshState() override {}

  virtual void ToggleFonts();
  virtual void RemoveDimms();

  void ReloadDimms();
  void OnDimmSelection();
  void FillFontList();
  void OnFontSelection();

  GFontDimmListAdapter* GetAdapter() const { return adapter_; }
  GSettingsDialog* GetNewDimmDialog() const { return newDimmDialog_; }

 private:
  // The font name of a font-list line (its state suffix cut off).
  RWWString FontNameOf(const RWWString& line) const;
  // The selected DIMM names, lowest index first.
  std::vector<RWWString> SelectedDimms();

  GMultiSelectListBox dimms_;
  GMultiSelectListBox fonts_;
  GFontDimmListAdapter* adapter_;
  GSettingsDialog* newDimmDialog_;
  int32_t newState_ = 1;
  RWWString enableText_;
  RWWString disableText_;
  RWWString enabledSuffix_;
  RWWString disabledSuffix_;
};
