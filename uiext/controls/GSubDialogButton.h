// A push button that opens a sub-dialog of settings (GSettingsDialog) over
// the page: the device options of the device sheet, the PostScript options
// of the PostScript page, the options of a finishing accessory. The button
// owns the sub-dialog and a plain adapter; it shows no setting of its own.
#pragma once

#include <cstdint>

#include "uiext/framework/GDialogControlBase.h"

class GSettingAdapterBase;
class GSettingsDialog;

class GSubDialogButton : public GDialogControlBase {
 public:
  // Owns `adapter` and `dialog`.
  GSubDialogButton(GSettingAdapterBase* adapter, GSettingsDialog* dialog, const GItemHelp* items);
  ~GSubDialogButton() override;

  // A click on item 0 runs the sub-dialog over the page (settings put back
  // on Cancel); 1 (the settings changed) only when it ended with OK.
  int32_t OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnAttach() override;
  void Show(int32_t force) override;
  void Store() override;
  // Always shown and enabled.
  void RefreshState() override;

 protected:
  GSettingAdapterBase* adapter() const { return adapter_; }
  GSettingsDialog* subDialog() const { return dialog_; }

 private:
  GSettingAdapterBase* adapter_;
  GSettingsDialog* dialog_;
};

// The device sheet's button to the device options (template 7500).
class GDeviceOptionsButton : public GSubDialogButton {
 public:
  using GSubDialogButton::GSubDialogButton;
  GSettingsDialog* GetSubDialog() const { return subDialog(); }
};

// The PostScript page's button to the PostScript options (template 6700).
class GPostScriptOptionsButton : public GSubDialogButton {
 public:
  using GSubDialogButton::GSubDialogButton;
};
