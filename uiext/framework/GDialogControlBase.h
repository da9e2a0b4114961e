// GDialogControlBase: a control of a page is not a window class but an
// object that owns a group of items of the page's dialog template (say a
// label and a drop-down list), shows one setting in them through its adapter,
// stores the user's choice back, and applies the adapter's lock state
// (shown, greyed, hidden) to all its items. The page routes each window
// message to the control whose items it concerns.
//
// Derived controls keep their own typed adapter and delete it: a control
// owns its adapter. The base holds it only for the read-only test.
#pragma once

#include <cstdint>
#include <vector>

#include "winui/WinWindows.h"

class GSettingAdapterBase;

// One item of a control with its help context: exactly the pairs WinHelp
// reads for HELP_WM_HELP and HELP_CONTEXTMENU, so a control's table goes to
// WinHelp as it is. A table ends with an entry whose item ID is 0. A help ID
// of 0 or kNoHelp means the item has no help of its own.
struct GItemHelp {
  DWORD itemId;
  DWORD helpId;
};
inline constexpr DWORD kNoHelp = 0xFFFFFFFF;

class GDialogControlBase {
 public:
  // Copies `items` up to and including its terminator.
  GDialogControlBase(GSettingAdapterBase* adapter, const GItemHelp* items);
  virtual ~GDialogControlBase();
  GDialogControlBase(const GDialogControlBase&) = delete;
  GDialogControlBase& operator=(const GDialogControlBase&) = delete;

  // RefreshState, then Show(force).
  virtual void Update(int32_t force);
  // WM_COMMAND stores (1); anything else 0. Nonzero: the settings changed.
  virtual int32_t OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  // Called once the dialog window is set.
  virtual void OnAttach();
  virtual int32_t OwnsWindow(HWND window);
  virtual int32_t OwnsItem(uint16_t itemId);
  virtual int32_t IsSame(const GDialogControlBase* control);
  // The item table with its terminator, in the layout WinHelp expects.
  virtual const GItemHelp* GetHelpTable();
  // Shows the setting's value in the items; unless `force`, only when it changed.
  virtual void Show(int32_t force) = 0;
  // Writes the items' value through the adapter.
  virtual void Store() = 0;
  // Fetches the adapter's lock state and applies it.
  virtual void RefreshState() = 0;
  // 0 shown and enabled, 1 shown and greyed, 2 hidden; others change nothing.
  virtual void ApplyLockState(int16_t state);
  // Both skip the items when the state asked for is the one last given.
  virtual void EnableAll(int32_t flag);
  // Never enables an item while the sheet is read-only.
  virtual void EnableItem(int32_t index, int32_t flag);
  virtual void ShowAll(int32_t flag);
  virtual void ShowItem(int32_t index, int32_t flag);
  virtual HWND GetDialog();

  // Attaches the control to the page window: the shown and enabled states
  // are forgotten, then OnAttach runs.
  void SetDialog(HWND dialog);
  // The low 16 bits of the item ID at `index`.
  uint16_t GetItemId(int32_t index) const;
  int32_t GetItemCount() const { return static_cast<int32_t>(items_.size()) - 1; }
  int ShowMessage(const char16_t* text, const char16_t* caption, UINT style);

 protected:
  HWND dialog_ = nullptr;
  int32_t shown_ = 1;
  int32_t enabled_ = 1;
  int32_t showStateValid_ = 0;
  int32_t enableStateValid_ = 0;
  std::vector<GItemHelp> items_;  // with the terminator
  GSettingAdapterBase* adapterBase_;
};
