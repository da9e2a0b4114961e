// GTabStrip: an owner-drawn row of up to five tabs over a framed page area,
// drawn into one dialog item. It is not a control of a page: the dialog that
// owns the item calls it to measure, hit-test and draw the tabs.
//
// Measures use the dialogs' font (DEFAULT_GUI_FONT) in the item's device
// context: a tab is as wide as its label and four blanks, at least 42
// pixels; every tab is 3/2 of the height of "Ag" plus 2 pixels high.
#pragma once

#include <array>
#include <cstdint>

#include "rw/RWWString.h"
#include "winui/WinWindows.h"

class GTabStrip {
 public:
  static constexpr int16_t kMaxTabs = 5;
  static constexpr int16_t kMinTabWidth = 42;

  // Binds the strip to the dialog's item, with no tabs; the current tab (0).
  int16_t Attach(HWND dialog, uint16_t itemId);
  // Appends a tab while there are fewer than five; the index of the last tab
  // (4 when the strip was full and nothing was added).
  int16_t AddTab(const RWWString& label);
  // Removes the tab; the later tabs move down. The current tab stays current
  // where it moves; removing the current tab makes tab 0 current. Nothing
  // for an index outside the tabs.
  void RemoveTab(int16_t index);
  // Replaces the label and measures the tab again.
  void SetTabLabel(int16_t index, const RWWString& label);
  // The label; empty for an index outside the tabs.
  void GetTabLabel(int16_t index, RWWString& label) const;
  int16_t GetTabCount() const { return count_; }
  int16_t GetCurrentTab() const { return current_; }
  // Ignores an index outside the tabs.
  void SetCurrentTab(int16_t index);
  // Moves to the next (previous) tab unless the current one is the last
  // (first), and has the item redrawn.
  void NextTab();
  void PreviousTab();
  // The first tab under the pointer becomes current; the current tab.
  int16_t HitTest();

  // The tab's rectangle in the item: the current tab from the sum of the
  // widths before it, 4 pixels wider than its width and from the top; the
  // others 2 pixels further right and down, their width wide.
  void GetTabRect(int16_t index, RECT& rect);
  // One tab with its bevel and label (cut from its end until it fits),
  // limited to the item; `focus` adds the focus frame.
  void DrawTab(HDC dc, int16_t index, int32_t focus);
  // The tab row over `rect` with the page area's frame below it, the tabs
  // that are not current first and the current one last, with `focus`.
  void DrawStrip(HDC dc, const RECT& rect, int32_t focus);
  // DrawStrip into the window's client area.
  void PaintWindow(HWND window, int32_t focus);
  // WM_DRAWITEM: the strip (focused as the item is) when `strip` is
  // nonzero, else the frame of the page area below it.
  void DrawItem(const DRAWITEMSTRUCT* record, int32_t strip);

 private:
  bool IsTab(int16_t index) const { return index >= 0 && index < count_; }
  int16_t MeasureWidth(const RWWString& label);
  LONG TabBottom();

  HWND dialog_ = nullptr;
  RECT client_{};
  HWND item_ = nullptr;
  int16_t count_ = 0;
  int16_t current_ = 0;
  std::array<RWWString, kMaxTabs> labels_;
  std::array<int16_t, kMaxTabs> widths_{};
};
