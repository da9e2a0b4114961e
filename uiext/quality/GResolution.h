// The print resolution as one of four fixed choices, each a horizontal and
// vertical resolution with a number of bits per pixel: the adapter that
// turns the job's resolution (composite 249) into a choice and back, and
// the drop-down list of the choices the printer offers (configuration 206)
// in the print-quality details sub-dialog.
#pragma once

#include <cstdint>
#include <vector>

#include "uiext/framework/GDialogControlBase.h"
#include "uiext/framework/GDialogItems.h"
#include "uiext/framework/GSettingAdapterBase.h"

class GResolutionAdapter : public GSettingAdapterBase {
 public:
  // The choices, each also the item data of its list entry.
  static constexpr int16_t kSmoothed600 = 0;  // 600 x 600, 2 bits
  static constexpr int16_t kHigh1200 = 1;     // 1200 x 1200, 1 bit
  static constexpr int16_t kPlain600 = 2;     // 600 x 600, 1 bit
  static constexpr int16_t kDraft300 = 3;     // 300 x 300, 1 bit

  explicit GResolutionAdapter(GSettingsDocument* document);

  // 1200 x 1200 is choice 1 whatever its bits per pixel; any triple that is
  // not one of the four choices counts as plain 600 dpi.
  static int16_t ChoiceFromResolution(int16_t x, int16_t y, int16_t bits);
  // 323, 324 and 325 inside 249, read in that order until one is missing:
  // that one answers 0 and those after it keep what the caller put there.
  // 1 only when all three were found.
  int32_t GetResolution(int16_t& x, int16_t& y, int16_t& bits);
  // The job's choice; values GetResolution cannot read keep 600, 600, 1.
  int16_t GetCurrentChoice();
  int32_t HasResolutionChanged();
  // Writes the choice's triple into 249 (any value outside 0, 1 and 3
  // writes plain 600 dpi); the 1200 dpi choice also turns resolution
  // enhancement (250) off.
  void SetChoice(int16_t choice);
  // The choice of each resolution of the configuration's list 206, in its
  // order (a resolution listed twice gives two entries); empty without 206.
  int32_t GetAvailableChoices(std::vector<int16_t>& choices);
  // 12120 to 12123 for choices 0 to 3, -1 for any other.
  static int16_t GetChoiceStringId(int16_t choice);
  // The media pool holds paper 1 at 1200 x 1200 dpi in the job's
  // orientation (265).
  int32_t IsHighResolutionAvailable();
};

// Item 0 is a label, item 1 the drop-down list of the offered choices; a
// choice whose text does not load is left out.
class GResolutionListControl : public GDialogControlBase {
 public:
  // Owns `adapter`.
  GResolutionListControl(GResolutionAdapter* adapter, const GItemHelp* items);
  ~GResolutionListControl() override;

  // A selection change of the list stores (1); its other notifications are
  // not handled (0); other messages as the base.
  int32_t OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnAttach() override;
  // Always refills the list and selects the job's choice (nothing selected
  // when the printer does not offer it).
  void Show(int32_t force) override;
  // The selected choice; with nothing selected, plain 600 dpi.
  void Store() override;
  void RefreshState() override;

 private:
  void FillList();

  GResolutionAdapter* adapter_;
  GComboBoxItem list_;
};
