// Where the AX205 output accessory staples (setting 289), chosen in the
// accessory's options dialog: a radio button per position and a check box
// that turns the corner staple to 45 degrees.
//
// 289 holds 1 (one staple in the corner), 2 (the corner staple angled),
// 3 (two staples), 4 (three staples), 5 (a row of staples along the edge)
// and 6 (the edge bound); 7 (none) is the finishing rule's, written while
// finishing is off. The angled staple needs the paper upright in the
// accessory: Letter and A4 in portrait, any other paper turned.
#pragma once

#include <cstdint>

#include "uiext/framework/GDialogControlBase.h"
#include "uiext/framework/GSettingAdapterBase.h"

class GFinishingPositionAdapter : public GNamedSettingAdapter {
 public:
  static constexpr int16_t kCorner = 1;
  static constexpr int16_t kAngledCorner = 2;
  static constexpr int16_t kNone = 7;

  explicit GFinishingPositionAdapter(GSettingsDocument* document);

  // 289 or the orientation (265) changed.
  int32_t IsChanged() override;

  // The angled corner staple fits the paper and orientation the job
  // finishes with: never while the finishing rule reports the orientation
  // unsuitable (UI state 0x4000007F is 1) or on paper 6; Letter and A4 in
  // portrait, other papers in landscape (either way round). Two and six
  // pages per sheet turn the sheet.
  bool IsCornerAngleAllowed();
};

// Items: 0 the corner position, 1 the check box for the angled corner, 2 to
// 5 the positions 3 to 6 (in the dialog 3502 to 3507, so that the check box
// lies inside the radio buttons' ID range). Every WM_COMMAND from an item
// stores; showing never writes, so a 289 of 7 stays until the user clicks.
class GFinishingPositionControl : public GDialogControlBase {
 public:
  // Owns `adapter`.
  GFinishingPositionControl(GFinishingPositionAdapter* adapter, const GItemHelp* items);
  ~GFinishingPositionControl() override;

  void OnAttach() override;
  // 1 and 2 select item 0, 3 to 6 items 2 to 5, anything else item 0; the
  // check box is set for 2 and enabled for 1 and 2, both only while the
  // angled corner is allowed.
  void Show(int32_t force) override;
  // Item 0: 2 with the check box set, else 1; items 2 to 5: 3 to 6; nothing
  // selected: 1.
  void Store() override;
  void RefreshState() override;

  GFinishingPositionAdapter* GetAdapter() const { return adapter_; }

 private:
  GFinishingPositionAdapter* adapter_;
};
