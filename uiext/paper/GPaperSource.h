// The paper source of the paper page: which input tray feeds the first page
// (258) or the other pages (263), offered as a list of the trays the
// installed input devices hold. GPaperSourceAdapter does the setting work,
// GPaperSourceListControl the drop-down list.
#pragma once

#include <cstdint>
#include <vector>

#include "rw/RWWString.h"
#include "uiext/framework/GDialogControlBase.h"
#include "uiext/framework/GDialogItems.h"
#include "uiext/framework/GSettingAdapterBase.h"

// The source that asks for no particular tray (the printer chooses).
inline constexpr int16_t kAnySource = 19;
// The source that lets the printer select the tray automatically.
inline constexpr int16_t kAutomaticTraySource = 6;

// The trays of the installed input-side devices of the configuration's
// paper-handling devices (90), in device and member order: their IDs and,
// when `names` is given, their texts (the tray's display string, else the
// text the document's tray mappings give the tray ID). False when the
// configuration has no composite 90 (both lists then stay empty).
bool EnumerateInstalledTrays(GSettingsDocument* document, std::vector<int16_t>& ids,
                             std::vector<RWWString>* names);

class GPaperSourceAdapter : public GNamedSettingAdapter {
 public:
  explicit GPaperSourceAdapter(GSettingsDocument* document);

  // The lock state of the pages being edited (0 when absent).
  int16_t GetLockState() override;
  // The first pages write 258 and, unless the other pages have their own
  // settings (264), 263 as well; the other pages write 263.
  int32_t SetValue(int16_t source) override;
  // 258, 263, the page being edited, 264, the installed options (315,
  // 318), or the paper that decides the tray (below) changed.
  int32_t IsChanged() override;
  // 263 while the other pages are edited, else 258.
  int16_t GetValue() override;
  // The source the job takes: while the form-to-tray database (510) assigns
  // papers, the installed tray holding the paper (automatic selection when
  // none does), as the driver corrects the job's sources; else GetValue.
  int16_t GetShownValue();
  virtual bool EnumerateTrays(std::vector<int16_t>& ids, std::vector<RWWString>* names);

 private:
  int32_t EditsOtherPages();
};

// Item 0 is the drop-down list of the installed trays; each entry's data is
// the tray's source value.
class GPaperSourceListControl : public GDialogControlBase {
 public:
  GPaperSourceListControl(GPaperSourceAdapter* adapter, const GItemHelp* items);
  ~GPaperSourceListControl() override;

  // A selection change stores; other notifications of the list are left
  // alone.
  int32_t OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnAttach() override;
  void Show(int32_t force) override;
  // The selected source, kAnySource when nothing is selected.
  void Store() override;
  void RefreshState() override;

 private:
  void FillList();

  GPaperSourceAdapter* adapter_;
  GComboBoxItem list_;
};
