// The picture on the effects page: an owner-drawn button showing the
// product logo through its mask. It shows and stores no setting and never
// changes its lock state.
#pragma once

#include <cstdint>

#include "uiext/framework/GDialogControlBase.h"

class GSettingAdapterBase;

// The picture and the mask it is drawn through (the about logo's mask).
inline constexpr uint16_t kEffectsLogoBitmap = 11253;
inline constexpr uint16_t kLogoMaskBitmap = 11252;

class GLogoControl : public GDialogControlBase {
 public:
  // Owns `adapter`.
  GLogoControl(GSettingAdapterBase* adapter, const GItemHelp* items);
  ~GLogoControl() override;

  // A full redraw of item 0 (ODA_DRAWENTIRE, not a focus or selection
  // change) draws the logo centred vertically at the left. Always 0.
  int32_t OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnAttach() override;
  void Show(int32_t force) override;
  void Store() override;
  void RefreshState() override;

 private:
  GSettingAdapterBase* adapter_;
};
