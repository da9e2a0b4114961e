// The first page's own paper: setting 264 lets the first page of a job take
// its own paper source (258) and media type (261), the other pages keeping
// 263 and 262. Its adapter keeps the second pair equal to the first until
// the person sets them apart, and its check box sits on the paper page.
#pragma once

#include <cstdint>

#include "uiext/GGenericControls.h"
#include "uiext/GSettingAdapterBase.h"

class GFirstPageAdapter : public GNamedSettingAdapter {
 public:
  static constexpr int32_t kSettingId = 264;
  static constexpr int32_t kOtherPagesId = 0x40000054;  // UI state: the other pages' tab shows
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
