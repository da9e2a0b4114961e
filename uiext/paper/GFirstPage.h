// The first page's own paper: setting 264 lets the first page of a job take
// its own paper source (258) and media type (261), the other pages keeping
// 263 and 262. Its adapter keeps the second pair equal to the first until
// the person sets them apart, and its check box sits on the paper page.
//
// A strip of tabs over the paper page chooses which pair the page's source
// and media type lists edit (the UI state 0x40000054: 0 the first pages,
// else the other pages). While 264 is off it has a single tab.
#pragma once

#include <cstdint>

#include "uiext/controls/GGenericControls.h"
#include "uiext/controls/GTabStrip.h"
#include "uiext/framework/GSettingAdapterBase.h"

class GFirstPageAdapter : public GNamedSettingAdapter {
 public:
  // With 264 off or absent, the other pages' source and media type start
  // as the first page's.
  explicit GFirstPageAdapter(GSettingsDocument* document);

  // Hidden while the sheet shows the other pages' tab.
  int16_t GetLockState() override;
  // Writes 264; turned on, the other pages start from the first page's
  // source and media type again.
  int32_t SetValue(int16_t value) override;
  // Nothing to prepare: the check box calls it before each show.
  void PrepareShow() {}

 private:
  // 258 into 263 and 261 into 262.
  void CopyFirstPageSettings();
};

// The check box of setting 264 on the paper page.
class GFirstPageCheckBox : public GCheckBoxControl {
 public:
  // Owns `adapter`.
  GFirstPageCheckBox(GFirstPageAdapter* adapter, const GItemHelp* items);
  void Show(int32_t force) override;

 private:
  GFirstPageAdapter* firstPage_;
};

// The tab the paper page shows: the UI state 0x40000054.
class GPageTabAdapter : public GNamedSettingAdapter {
 public:
  // Adds the UI state as 0 when it is missing.
  explicit GPageTabAdapter(GSettingsDocument* document);

  int16_t GetLockState() override;
  int32_t SetValue(int16_t value) override;
  // 264 or the tab changed.
  int32_t IsChanged() override;
  int16_t GetValue() override;
  // The other pages have their own settings (264 is 1).
  bool IsFirstPageOn();
};

// Item 0 is an owner-drawn button that shows the strip of tabs (one tab, or
// the first page's and the other pages' while 264 is on), item 1 the
// owner-drawn frame of the page area below it. A click on a tab, or the
// left and right arrow keys while the strip has the focus, choose the tab.
class GPageTabControl : public GDialogControlBase {
 public:
  static constexpr uint16_t kPaperTabText = 11023;
  static constexpr uint16_t kFirstPageTabText = 11024;
  static constexpr uint16_t kOtherPagesTabText = 11025;
  static constexpr size_t kMaxTabText = 20;

  // Owns `adapter`.
  GPageTabControl(GPageTabAdapter* adapter, const GItemHelp* items);
  ~GPageTabControl() override;

  // When forced or changed: Show and the strip redrawn.
  void Update(int32_t force) override;
  // Draws the strip and the frame, and stores the tab a click or a key
  // chose (1 when it changed).
  int32_t OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  // One tab, the first, which is stored; the strip's item hears the arrow
  // keys from now on.
  void OnAttach() override;
  // Adds or removes the other pages' tab as 264 asks and selects the
  // stored tab.
  void Show(int32_t force) override;
  // The strip's tab, when it differs from the stored one.
  void Store() override;
  void RefreshState() override;

  const GTabStrip& GetStrip() const { return strip_; }

 private:
  // The strip's item's window procedure: the item's own, then the arrow
  // keys move between the tabs.
  static LRESULT StripProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // Stores when the strip's tab differs from the stored one; 1 then.
  int32_t StoreIfMoved();

  GTabStrip strip_;
  GPageTabAdapter* adapter_;
  int32_t focus_ = 0;
  HWND stripWindow_ = nullptr;
};
