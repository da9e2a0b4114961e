// The print-quality presets of the finishing page: two presets the printer
// model defines in its configuration (326 and 327) and the custom preset
// the job keeps (328), each a composite of values that fixes the quality
// settings of the job at once. The page's three radio buttons always show
// which preset the job's settings equal, so any change of a quality setting
// away from both presets checks the custom one. The details button opens
// the quality sub-dialog; leaving it with OK while no preset matches
// refreshes the custom preset from the job.
//
// A preset value stands for a job setting:
//   218 -> 250 (resolution enhancement)   221 -> 277   443 -> 442
//   219 -> 251   242 -> 255   220 -> 293   589 -> 585
//   586, 587, 588 -> 582, 583, 584 (only while configuration 593 is not 0)
//   402 -> 245   704 -> 702 (compared only)   705 -> 703
//   222: 223, 224, 225 -> 249: 323, 324, 325 (the resolution)
#pragma once

#include <cstdint>

#include "uiext/framework/GDialogControlBase.h"
#include "uiext/framework/GSettingAdapterBase.h"

class GObjectBase;
class GSettingsDialog;

class GQualityPresetAdapter : public GSettingAdapterBase {
 public:
  static constexpr int32_t kFirstPresetId = 326;   // configuration
  static constexpr int32_t kSecondPresetId = 327;  // configuration
  static constexpr int32_t kCustomPresetId = 328;  // job settings
  // Inside 327: the string IDs of the second preset's label and note.
  static constexpr int32_t kSecondPresetLabelId = 550;
  static constexpr int32_t kSecondPresetNoteId = 551;
  // Configuration value: the presets carry 586 to 588 when it is not 0.
  static constexpr int32_t kExtendedValuesId = 593;

  static constexpr int16_t kPresetFirst = 0;
  static constexpr int16_t kPresetSecond = 1;
  static constexpr int16_t kPresetCustom = 2;

  // The job's quality settings as a preset is compared with.
  struct GQualityValues {
    int enhancement = 0;                // 250
    int detail = 1;                     // 277
    int protect = 1;                    // 251
    int quality = 0;                    // 255
    int option = 0;                     // 293
    int printArea = 0;                  // 442
    int extended[3] = {1, 1060, 450};   // 582, 583, 584
    int backSide = 0;                   // 245
    int disk = 0;                       // 702
    int cleaning = 0;                   // 703
    int textMode = 0;                   // 585
    int resolution[3] = {600, 600, 1};  // 323, 324, 325
  };

  explicit GQualityPresetAdapter(GSettingsDocument* document);

  // Writes the preset's values into the job's settings: preset 0 is 326,
  // preset 1 is 327, any other value the custom preset 328. A value the
  // preset lacks (or a preset that is missing) is written as 0.
  void ApplyPreset(int16_t preset);
  // Copies the job's quality settings into the custom preset 328 (made,
  // with the values it lacks, when the job settings do not hold it yet).
  void StoreCustomPreset();
  // 1 when every value of `preset` (a configuration preset composite)
  // agrees with `current`: a positive enhancement level matches any
  // positive level, a current 442 of -1 matches any 443.
  int32_t MatchesPreset(GObjectBase* preset, const GQualityValues& current);
  // The job's quality settings; a setting that is read and missing is 0.
  GQualityValues GetCurrentValues();
  // 0 when the job equals preset 326 (also when it equals both), 1 when it
  // equals 327, else 2.
  int16_t GetCurrentPreset();
  // A quality setting changed during the current user action.
  int32_t HasQualityChanged();
  // The UI state 0x40000037, 0 when absent.
  int16_t GetCustomPresetLock();
  // 550 and 551 of the configuration's preset 327, 0 when absent.
  int16_t GetPresetOneLabelId();
  int16_t GetPresetOneNoteId();

 private:
  int32_t HasExtendedValues();
  int32_t ConfigurationHas(int32_t id);
};

// Items 0, 1 and 2: the radio buttons of preset 0, preset 1 and the custom
// preset. Item 1 shows the label the model gives its second preset.
class GQualityPresetControl : public GDialogControlBase {
 public:
  // Owns `adapter`.
  GQualityPresetControl(GQualityPresetAdapter* adapter, const GItemHelp* items);
  ~GQualityPresetControl() override;

  void Show(int32_t force) override;
  // The checked preset is applied to the job.
  void Store() override;
  // The custom button is greyed while its lock is 1.
  void RefreshState() override;

 private:
  GQualityPresetAdapter* adapter_;
};

// Item 0 is the static text at the top of the print-quality details: the
// first preset's note (11903), the note the model gives its second preset,
// or the note of settings of the person's own (11908).
class GQualityPresetNoteControl : public GDialogControlBase {
 public:
  static constexpr uint16_t kFirstPresetNote = 11903;
  static constexpr uint16_t kCustomNote = 11908;
  // Owns `adapter`.
  GQualityPresetNoteControl(GQualityPresetAdapter* adapter, const GItemHelp* items);
  ~GQualityPresetNoteControl() override;

  // Unless forced, only after a quality setting changed.
  void Show(int32_t force) override;
  void Store() override {}
  void RefreshState() override;

 private:
  GQualityPresetAdapter* adapter_;
};

// Item 0 is the push button that opens the print-quality details.
class GQualityDetailsButton : public GDialogControlBase {
 public:
  // Owns `adapter` and `dialog`.
  GQualityDetailsButton(GQualityPresetAdapter* adapter, GSettingsDialog* dialog,
                        const GItemHelp* items);
  ~GQualityDetailsButton() override;

  // A click runs the sub-dialog over the page (Cancel puts the settings
  // back); after OK, settings that match neither preset become the custom
  // preset. 1 only for OK.
  int32_t OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void Show(int32_t force) override;
  void Store() override;
  // Always shown and enabled.
  void RefreshState() override;

  const GSettingsDialog* GetSubDialog() const { return dialog_; }

 private:
  GSettingsDialog* dialog_;
  GQualityPresetAdapter* adapter_;
};
