// Two small page controls: a check box that maps to two given values of a
// setting, and a group of items that is only ever hidden (a device without
// the feature they belong to).
#pragma once

#include <cstdint>

#include "uiext/framework/GDialogControlBase.h"
#include "uiext/framework/GSettingAdapterBase.h"

// Item 0 is a check box, ticked exactly when the setting holds the checked
// value; it stores the checked value when ticked, else the unchecked one.
// (GCheckBoxControl stores 1 and 0.)
class GTwoValueCheckBoxControl : public GDialogControlBase {
 public:
  // Owns `adapter`.
  GTwoValueCheckBoxControl(GNamedSettingAdapter* adapter, int16_t checkedValue,
                           int16_t uncheckedValue, const GItemHelp* items);
  ~GTwoValueCheckBoxControl() override;

  void Show(int32_t force) override;
  void Store() override;
  void RefreshState() override;

 private:
  int16_t checkedValue_;
  int16_t uncheckedValue_;
  GNamedSettingAdapter* adapter_;
};

// Items that are always hidden; it shows and stores nothing.
class GHiddenItemsControl : public GDialogControlBase {
 public:
  // Owns `adapter`.
  GHiddenItemsControl(GSettingAdapterBase* adapter, const GItemHelp* items);
  ~GHiddenItemsControl() override;

  void Show(int32_t force) override;
  void Store() override;
  void RefreshState() override;

 private:
  GSettingAdapterBase* adapter_;
};
