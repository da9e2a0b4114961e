// Check boxes of single device and job options (the input drawer of the
// device page, the disk and cleaning-page options of the print-quality
// details, greyscale printing on the colour page), the three-state box of
// the back-side option, and the button that opens the options of the
// finishing accessory that has them (AX205).
#pragma once

#include <cstdint>

#include "uiext/controls/GGenericControls.h"
#include "uiext/controls/GSubDialogButton.h"
#include "uiext/framework/GSettingAdapterBase.h"

// A check box over one setting: ticked when it is 1; a click stores 1 when
// ticked, else 0. What else a change does is its adapter's.
class GCheckBox : public GCheckBoxControl {
 public:
  // Owns `adapter`.
  GCheckBox(GNamedSettingAdapter* adapter, const GItemHelp* items);
  GNamedSettingAdapter* GetAdapter() const { return adapter_; }
};

// 320, the additional input drawer of the device page. A write also sets the
// drawer's tray state 274 (7 installed, 8 not), chooses that drawer (AX211)
// in the input accessory list or removes it from there, as the box is one
// choice with the list (unless the deep input drawer is chosen, whose tray
// the box then is), and has the driver apply the installed options again.
class GInputDrawerAdapter : public GNamedSettingAdapter {
 public:
  explicit GInputDrawerAdapter(GSettingsDocument* document);
  int32_t SetValue(int16_t value) override;
};

// 702, the forms kept on the printer's disk: greyed while the disk (239) is
// not installed. A write has the installed options applied.
class GDiskFormsAdapter : public GNamedSettingAdapter {
 public:
  explicit GDiskFormsAdapter(GSettingsDocument* document);
  int16_t GetLockState() override;
  int32_t SetValue(int16_t value) override;
};

// 703, the cleaning page, which needs the job header (579): greyed while the
// header is off. A write has the installed options applied.
class GCleaningPageAdapter : public GNamedSettingAdapter {
 public:
  explicit GCleaningPageAdapter(GSettingsDocument* document);
  int16_t GetLockState() override;
  int32_t SetValue(int16_t value) override;
};

// 245, manual duplex (the back-side option), whose lock state is the
// accessory-option rule's.
class GManualDuplexAdapter : public GNamedSettingAdapter {
 public:
  explicit GManualDuplexAdapter(GSettingsDocument* document);
  int16_t GetLockState() override;
};

// Item 0 is a three-state box showing the value as its state (0 clear, 1
// ticked, 2 indeterminate; any other value clear). It stores only 0 or 1:
// 1 for a ticked or indeterminate box.
class GTriStateCheckBox : public GDialogControlBase {
 public:
  // Owns `adapter`.
  GTriStateCheckBox(GNamedSettingAdapter* adapter, const GItemHelp* items);
  ~GTriStateCheckBox() override;

  void Show(int32_t force) override;
  void Store() override;
  void RefreshState() override;

 private:
  GNamedSettingAdapter* adapter_;
};

// 278 with the output accessory's model (316) as a number.
class GOutputModelAdapter : public GNamedSettingAdapter {
 public:
  // The models' numbers; kNoModel for none or any other model.
  static constexpr int16_t kNoModel = 0;
  static constexpr int16_t kModelAX205 = 8;

  explicit GOutputModelAdapter(GSettingsDocument* document);
  // AX201 1, AX202 2, AX203 3, MBX-12 4, BULK OUTPUT MODULE 5, PILEMAX 20 6,
  // PILEMAX 30 7, AX205 8, AX206 9 (names compared exactly), else 0.
  int16_t GetModelCode();
};

// The button to the options of the AX205 accessory (a settings sub-dialog,
// put back on Cancel): hidden with any other accessory, greyed while the
// finishing option 278 is not 1.
class GAccessoryOptionsButton : public GSubDialogButton {
 public:
  // Owns `adapter` and `dialog`.
  GAccessoryOptionsButton(GOutputModelAdapter* adapter, GSettingsDialog* dialog,
                          const GItemHelp* items);
  void RefreshState() override;

  GOutputModelAdapter* GetAdapter() const { return model_; }
  GSettingsDialog* GetSubDialog() const { return subDialog(); }

 private:
  GOutputModelAdapter* model_;
};
