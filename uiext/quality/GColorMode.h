// The colour page's choice between automatic colour matching, which follows
// the job's media types, and the user's own colour-matching values (295),
// edited in the colour settings sub-dialog.
//
// The colour mode (304): 6 the user's own values; 7 to 10 automatic, saying
// which media types are transparencies: 7 none, 8 the first and the other
// pages, 9 the first pages only, 10 the other pages only. The mode counts
// as automatic only while 295 equals the configuration's values for the
// media in use: 227 when a transparency is among them, else 208.
#pragma once

#include <cstdint>

#include "uiext/controls/GSubDialogButton.h"
#include "uiext/framework/GDialogControlBase.h"
#include "uiext/framework/GSettingAdapterBase.h"

class GColorModeAdapter : public GSettingAdapterBase {
 public:
  static constexpr int16_t kCustomMode = 6;
  static constexpr int16_t kAutomaticMode = 7;

  explicit GColorModeAdapter(GSettingsDocument* document);

  // 7 to 10: the automatic mode that fits the media types of 261 and 262,
  // with the configuration's values for them copied into 295; any other
  // mode is stored as 6, 295 as it is.
  void SetColorMode(int16_t mode);
  // 6 while 295 differs from the configuration's values for the media in
  // use; otherwise the automatic mode, which is stored (so 304 follows the
  // media types) and answered.
  int16_t GetColorMode();
  // 295 changed during the current user action.
  int32_t IsChanged();
  // The custom choice is never locked.
  int16_t GetSecondChoiceLock() { return 0; }
};

// Writes `mode` into 304 and copies the configuration's colour-matching
// values into 295 as the mode asks: 208 for 7, 227 for 8 to 10, nothing for
// any other mode. A missing attribute is left alone.
void StoreColorMode(GSettingsDocument* document, int16_t mode);
// The automatic mode for the media type codes of the first and the other
// pages (7 to 10).
int16_t AutomaticColorMode(int16_t firstCode, int16_t otherCode);

// Items 0 and 1: the radio buttons of automatic matching and of the user's
// own values; item 2 an owner-drawn picture.
class GColorModeControl : public GDialogControlBase {
 public:
  static constexpr uint16_t kPictureId = 14113;
  static constexpr uint16_t kPictureMaskId = 14114;

  // Owns `adapter`.
  GColorModeControl(GColorModeAdapter* adapter, const GItemHelp* items);
  ~GColorModeControl() override;

  // The buttons store as the base does; the picture draws itself on a full
  // redraw; nothing else is handled.
  int32_t OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnAttach() override;
  void Show(int32_t force) override;
  // Automatic when the first button is checked, else the user's values.
  void Store() override;
  void RefreshState() override;

 private:
  GColorModeAdapter* adapter_;
};

// The button that opens the colour settings sub-dialog (template 14501).
class GColorSettingsButton : public GSubDialogButton {
 public:
  using GSubDialogButton::GSubDialogButton;
};
