// The controls of the device sheet's further-options sub-dialog: the hard
// disk with the job storage it allows, an option that the installed device
// offers only while it collates (310), and the mass-storage fonts with the
// button to their font DIMMs.
#pragma once

#include <cstdint>

#include "uiext/framework/GDialogControlBase.h"

class GFontStorageAdapter;
class GLinkedOptionAdapter;
class GOption451Adapter;
class GSettingsDialog;

// Items: 0 the hard disk check box (239), 1 the job storage check box (520).
// Job storage is shown only where the device's defaults hold jobs (441);
// where they tie it to the disk (519 not 0) it is on only with the disk.
class GJobStorageOptionControl : public GDialogControlBase {
 public:
  // Owns `adapter`.
  GJobStorageOptionControl(GLinkedOptionAdapter* adapter, const GItemHelp* items);
  ~GJobStorageOptionControl() override;

  // A click on either box stores both settings (1); anything else 0.
  int32_t OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void Show(int32_t force) override;
  // The clicks store; nothing else does.
  void Store() override;
  void RefreshState() override;

 private:
  GLinkedOptionAdapter* adapter_;
};

// Item 0 the check box of option 451, enabled only while 310 is 1.
class GOptionCheckControl : public GDialogControlBase {
 public:
  // Owns `adapter`.
  GOptionCheckControl(GOption451Adapter* adapter, const GItemHelp* items);
  ~GOptionCheckControl() override;

  void Show(int32_t force) override;
  void Store() override;
  void RefreshState() override;

 private:
  GOption451Adapter* adapter_;
};

// Items: 0 the group box, 1 the mass-storage fonts check box (317), 2 the
// button that opens the font DIMMs sub-dialog. A printer that supports no
// font storage (configuration 237) shows none of them. The first tick of
// an unticked box opens the sub-dialog too.
class GOptionWithSettingsControl : public GDialogControlBase {
 public:
  // Owns `adapter` and `dialog`.
  GOptionWithSettingsControl(GFontStorageAdapter* adapter, GSettingsDialog* dialog,
                             const GItemHelp* items);
  ~GOptionWithSettingsControl() override;

  // Every message that reaches the control stores; 1 for a click.
  int32_t OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnAttach() override;
  void Show(int32_t force) override;
  // 317: the box's state where font storage is supported, else 0.
  void Store() override;
  void RefreshState() override;

  GSettingsDialog* GetSubDialog() const { return subDialog_; }

 private:
  void RunSubDialog();

  GFontStorageAdapter* adapter_;
  GSettingsDialog* subDialog_;
  int32_t openOnCheck_ = 0;
};
