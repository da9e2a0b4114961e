// Job retention: how the printer keeps a job on its disk (287: 0 off, 1
// proof and hold, 2 quick copy, 3 stored job, 4 private job) and what
// travels with it, the user name (440), the job name (282) and, for the
// private modes, a personal number (284, four digits) used when 290 is 1.
// The destination page shows a summary with a button that opens the
// job-retention sub-dialog; the sub-dialog holds the control that edits them.
//
// Names go into the job's PJL header between double quotes, so both are
// kept printable here already: upper case, cut at the first control
// character, character above 126 or double quote, and at 16 characters. The
// personal number keeps its first four digits. It is a secret: nothing here
// logs it, and only its own edit field shows it.
#pragma once

#include <cstdint>

#include "rw/RWWString.h"
#include "uiext/framework/GDialogControlBase.h"
#include "uiext/framework/GDialogItems.h"
#include "uiext/framework/GSettingAdapterBase.h"

class GSettingsDialog;

// The retention mode 287 and the settings that go with it. Strings read as
// "" and values as 0 when absent; a setter of an absent setting writes
// nothing.
class GJobRetentionAdapter : public GNamedSettingAdapter {
 public:
  explicit GJobRetentionAdapter(GSettingsDocument* document);

  // 287 changed, or the personal number or the job name did.
  int32_t IsChanged() override;

  void SetJobName(const RWWString& name);
  RWWString GetJobName();
  void SetUserName(const RWWString& name);
  RWWString GetUserName();
  void SetNumber(const RWWString& number);
  RWWString GetNumber();
  void SetNumberInUse(int16_t inUse);
  int16_t GetNumberInUse();
  // The private modes (1 and 3) need the printer's disk (239 is 1).
  bool ArePrivateModesOffered();
  // The configuration's choice of description texts (238); 0 the first set.
  int16_t GetDescriptionSet();
  // Job retention is available at all (520).
  int16_t GetStorageAvailable();
  // The printer model's default personal number (four digits, a value or a
  // string of the configuration); empty when the model has none.
  RWWString GetDefaultNumber();
};

// Items: 0 mode 0 (radio), 1 personal number in use (check box), 2 mode 2,
// 3 mode 3, 4 mode 4 (radios), 5 user name, 6 job name (edits), 7 number
// label, 8 personal number (edit), 9 number label, 10 the mode's
// description, 11 mode 1 (radio).
class GJobRetentionControl : public GDialogControlBase {
 public:
  // Owns `adapter`.
  GJobRetentionControl(GJobRetentionAdapter* adapter, const GItemHelp* items);
  ~GJobRetentionControl() override;

  // Typing is checked at once (EN_CHANGE, the caret kept) and the field is
  // completed when it loses the focus; clicks store and show.
  int32_t OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Empty names and an empty personal number get their first values.
  void OnAttach() override;
  void Show(int32_t force) override;
  void Store() override;
  void RefreshState() override;

  // Makes `text` a printable name: a to z upper case, cut at the first
  // character below 32, above 126 or equal to '"', then at 16 characters.
  // With `fill` 1 an empty result becomes the default name (string 12111,
  // cut at 16). 1 when the text changed.
  virtual int32_t CheckName(RWWString& text, int32_t fill);
  // Keeps the first four decimal digits of `text`; with `fill` 1 zeros go in
  // front until there are four. 1 when the text changed.
  virtual int32_t CheckNumber(RWWString& text, int32_t fill);

 private:
  // The check that belongs to edit item `index` (5, 6 or 8).
  int32_t CheckField(int32_t index, RWWString& text, int32_t fill);
  // Up to `characters` of edit item `index`.
  RWWString FieldText(int32_t index, size_t characters);
  int32_t OnEditCommand(int32_t index, WORD code);

  GJobRetentionAdapter* adapter_;
};

// The summary button's lock state: the UI-state value 0x40000074.
class GJobRetentionButtonAdapter : public GSettingAdapterBase {
 public:
  explicit GJobRetentionButtonAdapter(GSettingsDocument* document);

  int16_t GetLockState() override;
};

// Items: 0 label, 1 summary list, 2 the button that opens the sub-dialog.
// Shown only while job retention is available (520); the button is usable
// only while the printer features (579), where present, are 1.
class GJobRetentionSummaryControl : public GDialogControlBase {
 public:
  // Owns `adapter` and `dialog`; the list holds `entries` texts (11041 on).
  GJobRetentionSummaryControl(GJobRetentionButtonAdapter* adapter, GSettingsDialog* dialog,
                              int32_t entries, const GItemHelp* items);
  ~GJobRetentionSummaryControl() override;

  // A click on the button runs the sub-dialog (Cancel puts the settings
  // back); 1 (the settings changed) only when it ended with OK.
  int32_t OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnAttach() override;
  void Show(int32_t force) override;
  void Store() override;
  void RefreshState() override;
  // Every item shown and enabled, then the button as `state` says.
  void ApplyLockState(int16_t state) override;

  // 0 the button shown and enabled, 1 shown disabled, 2 hidden.
  virtual void ApplyButtonState(int16_t state);
  virtual void FillList();

  GSettingsDialog* GetSubDialog() const { return subDialog_; }

 private:
  GJobRetentionButtonAdapter* adapter_;
  GSettingsDialog* subDialog_;
  int32_t entries_;
  GComboBoxItem list_;
};
