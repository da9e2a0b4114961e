// The conflict indicator: the small owner-drawn button beside the controls
// a constraint rule governs (or once per page for the page-wide result).
// Each rule leaves its result as a pair of UI-state values, a lock state and
// the string ID of its explanation; the indicator shows while the pair has
// something to tell, draws a warning picture, and on a click shows the
// explanation. One class pair serves every rule: the page builder passes the
// pair's two attribute IDs and whether the indicator is page-wide.
#pragma once

#include <cstdint>

#include "uiext/framework/GDialogControlBase.h"
#include "uiext/framework/GSettingAdapterBase.h"

// Messages of these IDs are notes: shown whatever the lock state.
inline constexpr int16_t kFirstNoteMessage = 5300;
inline constexpr int16_t kLastNoteMessage = 5399;
// The message of a lock that has nothing to explain.
inline constexpr int16_t kLockWithoutMessage = 11902;

class GConflictIndicatorAdapter : public GSettingAdapterBase {
 public:
  GConflictIndicatorAdapter(GSettingsDocument* document, int32_t lockStateId, int32_t messageId);
  ~GConflictIndicatorAdapter() override;

  // The indicator's own visibility, 0 (shown) or 2 (hidden): hidden while
  // the sheet may not be changed (read-only bit 0) and while the governed
  // controls are hidden (lock 2); a lock of 1 shows it unless its message is
  // kLockWithoutMessage; lock 0 (or any other) shows it only for a note.
  // Absent values read as 0.
  int16_t GetLockState() override;
  // The explanation's string ID, 0 when absent.
  int16_t GetMessageId();

  int32_t GetLockStateId() const { return lockStateId_; }
  int32_t GetMessageAttributeId() const { return messageId_; }

 private:
  int32_t lockStateId_;
  int32_t messageId_;
};

// The indicator kinds: beside a group of controls, or the page-wide one.
inline constexpr int32_t kGroupIndicator = 0;
inline constexpr int32_t kPageIndicator = 1;

// Item 0 is the owner-drawn button. Shows and stores nothing: only the lock
// state of its adapter decides whether it is seen.
class GConflictIndicatorControl : public GDialogControlBase {
 public:
  // Owns `adapter`.
  GConflictIndicatorControl(GConflictIndicatorAdapter* adapter, const GItemHelp* items,
                            int32_t kind);
  ~GConflictIndicatorControl() override;

  // WM_SETCURSOR sets the hand; WM_DRAWITEM draws the picture (pressed
  // while selected) and the focus frame; a click shows the explanation.
  // Always 0: nothing the indicator does changes a setting.
  int32_t OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Loads the hand cursor and takes the cursor decision away from the
  // button's class, so the hand set over the button stays.
  void OnAttach() override;
  void Show(int32_t force) override;
  void Store() override;
  void RefreshState() override;

  GConflictIndicatorAdapter* GetAdapter() const { return adapter_; }
  int32_t GetKind() const { return kind_; }

 private:
  void ShowExplanation();

  GConflictIndicatorAdapter* adapter_;
  int32_t kind_;
  HCURSOR cursor_ = nullptr;
};
