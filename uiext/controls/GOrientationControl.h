// The page orientation (265, in degrees: 0 portrait, 90 landscape, 180 and
// 270 the same turned by 180 degrees), edited with two radio buttons and a
// check box for the turn. Portrait turned is offered only when the printer
// has the current paper in that orientation. A store that changes the
// orientation, other than between 90 and 270, swaps the duplex binding edge
// (253).
#pragma once

#include <cstdint>

#include "uiext/framework/GDialogControlBase.h"
#include "uiext/framework/GSettingAdapterBase.h"

class GOrientationAdapter : public GNamedSettingAdapter {
 public:
  explicit GOrientationAdapter(GSettingsDocument* document);

  // The binding edge 1 becomes 2 and 2 becomes 1; others stay.
  void FlipDuplexBinding();
  // The configuration has the job's paper (260) in that orientation at the
  // device resolution (a custom size is always available).
  bool IsOrientationAvailable(int32_t degrees);
};

// Items: 0 the portrait radio button, 1 the landscape radio button, 2 the
// check box that turns the page by 180 degrees.
class GOrientationControl : public GDialogControlBase {
 public:
  // Owns `adapter`.
  GOrientationControl(GOrientationAdapter* adapter, const GItemHelp* items);
  ~GOrientationControl() override;

  void Show(int32_t force) override;
  void Store() override;
  void RefreshState() override;

 protected:
  GOrientationAdapter* adapter_;
};
