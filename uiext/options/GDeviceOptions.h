// The device sheet's installed options: the button that asks the printer
// which options it has (a configuration refresh), the duplex unit check box,
// and the adapters behind the options of the further-options sub-dialog,
// some of which keep related settings in step when an option is switched:
// the disk option (239) sets the value in hundredths 307 and, where the
// model links them, the options 310 and 292; the option 292 sets 451; and
// the mass-storage fonts option (317) switches the printer's font sources.
#pragma once

#include <cstdint>

#include "uiext/controls/GGenericControls.h"
#include "uiext/framework/GDialogControlBase.h"
#include "uiext/framework/GSettingAdapterBase.h"

class GConfigurationUpdateAdapter : public GSettingAdapterBase {
 public:
  explicit GConfigurationUpdateAdapter(GSettingsDocument* document);

  // The document's configuration refresh under the wait cursor; its status
  // (0 success).
  int16_t RunUpdate(HWND window);
  // Nonzero when the configuration can be fetched from the printer.
  int16_t IsUpdateAvailable();
};

// Item 0 is the push button.
class GConfigurationUpdateButton : public GDialogControlBase {
 public:
  // The texts of a failed refresh: the printer did not answer (status 8),
  // any other failure, and the caption.
  static constexpr uint16_t kNoAnswerText = 11059;
  static constexpr uint16_t kFailedText = 11058;
  static constexpr uint16_t kFailedCaption = 11909;
  static constexpr int16_t kNoAnswerStatus = 8;

  GConfigurationUpdateButton(GConfigurationUpdateAdapter* adapter, const GItemHelp* items);
  ~GConfigurationUpdateButton() override;

  // A click refreshes the configuration: 1 when it succeeded; a failure is
  // told in a message box over the page and changes nothing (0).
  int32_t OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void Show(int32_t force) override;
  void Store() override;
  // Enabled only while the printer can be asked.
  void RefreshState() override;

 private:
  GConfigurationUpdateAdapter* adapter_;
};

class GDuplexUnitAdapter : public GNamedSettingAdapter {
 public:
  explicit GDuplexUnitAdapter(GSettingsDocument* document);
};

class GDuplexUnitCheckBox : public GCheckBoxControl {
 public:
  GDuplexUnitCheckBox(GDuplexUnitAdapter* adapter, const GItemHelp* items);
};

// The disk option 239.
class GLinkedOptionAdapter : public GNamedSettingAdapter {
 public:
  explicit GLinkedOptionAdapter(GSettingsDocument* document);

  // Sets 307 (from 336 and 337 when both exist, else 414 off and 1157 on)
  // and, when 855 is 1, 310 and 292 alike; then 239.
  int32_t SetValue(int16_t value) override;
  // 239 or 441 changed.
  int32_t IsChanged() override;
  // The readers of the value SetValue links (307, the installed memory
  // option kMemoryOption) and of 319, both from the job settings. No control
  // of these pages calls them: they stay because they are part of the
  // adapter's exported operations, which a page of another module may build
  // its own disk-option control on.
  int16_t GetLinkedValue307();
  int16_t GetSetting319();
  // Reads whether the printer holds jobs (kHeldJobs) in the default settings.
  int16_t GetDefault441();
  // Reads whether job storage waits for the disk (kStorageWaitsForDisk) in the default settings.
  int16_t GetDefault519();
  // 520, written only when the default 441 is 1; otherwise nothing is
  // written and the default 441 is answered.
  int32_t SetSecondaryOption(int16_t value);
  // 520 when the default 441 is 1, else 0.
  int16_t GetSecondaryOption();
};

// Edits always-collate (kAlwaysCollate): the printer collates every job's copies.
class GOption451Adapter : public GNamedSettingAdapter {
 public:
  explicit GOption451Adapter(GSettingsDocument* document);
  // Reads whether the installed device collates (kDeviceCollates is 1); the option is offered then.
  int32_t IsSetting310On();
};

// Edits the collation option (kCollation), setting always-collate along with it.
class GOption292Adapter : public GNamedSettingAdapter {
 public:
  explicit GOption292Adapter(GSettingsDocument* document);
  // 451 := 1 for the value 1, else 0; then 292.
  int32_t SetValue(int16_t value) override;
  // Reads whether the installed device collates (kDeviceCollates is 1).
  int32_t IsSetting310On();
};

// The mass-storage fonts option 317.
class GFontStorageAdapter : public GNamedSettingAdapter {
 public:
  explicit GFontStorageAdapter(GSettingsDocument* document);

  // A new value switches the printer's font sources first.
  int32_t SetValue(int16_t value) override;
  // On: the printer's mass-storage fonts flag is set. Off: the font sources
  // 6 to 9 (the DIMMs) are disabled; the flag stays as it is.
  void ApplyFontStorage(int32_t on);
  // Configuration 237 is 1.
  int32_t IsFontStorageSupported();
  // Reads whether the configuration offers mass-storage font storage (its value 568).
  int16_t GetConfiguration568();
  int32_t IsPrinterFontStorageOn();
};
