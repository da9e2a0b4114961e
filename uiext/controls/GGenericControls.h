// The small generic controls most pages use: a check box over a setting, a
// check box over a setting that exists only when an option is available,
// and a drop-down list of a setting's allowed values. Each owns its adapter.
#pragma once

#include <cstdint>
#include <vector>

#include "uiext/framework/GDialogControlBase.h"
#include "uiext/framework/GDialogItems.h"
#include "uiext/framework/GSettingAdapterBase.h"

// An adapter over a setting with a list of allowed values, each shown by a
// string of the resource module.
class GValueListAdapter : public GNamedSettingAdapter {
 public:
  using GNamedSettingAdapter::GNamedSettingAdapter;
  // The allowed values in the order they are listed.
  virtual void GetValueList(std::vector<int16_t>& values) = 0;
  // The string-resource ID of a value's text; 0 or negative: not listed.
  virtual int16_t GetStringId(int16_t value) = 0;
};

// An adapter over a setting that means something only while an option is
// available (a watermark switch needs a watermark name).
class GOptionalSettingAdapter : public GNamedSettingAdapter {
 public:
  using GNamedSettingAdapter::GNamedSettingAdapter;
  virtual int32_t IsOptionAvailable() = 0;
};

// Item 0 is a check box: ticked when the setting is 1; a click stores 1 when
// it is ticked, 0 for any other state.
class GCheckBoxControl : public GDialogControlBase {
 public:
  GCheckBoxControl(GNamedSettingAdapter* adapter, const GItemHelp* items);
  ~GCheckBoxControl() override;

  void Show(int32_t force) override;
  void Store() override;
  void RefreshState() override;

 protected:
  GNamedSettingAdapter* adapter_;
};

// Item 0 is a check box that ignores the lock state: while the option is
// available it is enabled and any non-zero state stores 1; otherwise it is
// cleared and disabled and storing writes 2 (not in use).
class GOptionalCheckBoxControl : public GDialogControlBase {
 public:
  GOptionalCheckBoxControl(GOptionalSettingAdapter* adapter, const GItemHelp* items);
  ~GOptionalCheckBoxControl() override;

  void Show(int32_t force) override;
  void Store() override;
  void RefreshState() override;

 protected:
  GOptionalSettingAdapter* adapter_;
};

// Item 0 is a label, item 1 a drop-down list of the adapter's values whose
// item data are the values; values without a loadable text are left out.
class GValueComboControl : public GDialogControlBase {
 public:
  GValueComboControl(GValueListAdapter* adapter, const GItemHelp* items);
  ~GValueComboControl() override;

  // A WM_COMMAND of the list stores only on a selection change.
  int32_t OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnAttach() override;
  void Show(int32_t force) override;
  // The selected value, 0 when nothing is selected.
  void Store() override;
  void RefreshState() override;

 protected:
  void FillList();

  GValueListAdapter* adapter_;
  GComboBoxItem list_;
};
