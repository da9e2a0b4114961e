// The effects page's scaling and its printing on another paper size: the
// document laid out for one paper (260) printed on another (272, while 270
// is 1), optionally scaled to fit it (271), and a scale in percent (269)
// edited with an edit box and a scroll bar. While the document is printed
// on another paper, the scale shown is the one that fits it.
#pragma once

#include <cstdint>

#include "device/GDriverContextBase.h"
#include "rw/RWWString.h"
#include "uiext/controls/GCopiesControl.h"
#include "uiext/framework/GDialogControlBase.h"
#include "uiext/framework/GDialogItems.h"
#include "uiext/framework/GSettingAdapterBase.h"

class GCustomSizeAdapter;

// Printing on another paper size (270).
class GPaperSubstitutionAdapter : public GNamedSettingAdapter {
 public:
  explicit GPaperSubstitutionAdapter(GSettingsDocument* document);

  int16_t GetLockState() override;
  // 270, 272 or the document's paper 260 changed.
  int32_t IsChanged() override;

  int16_t GetPaperSize();
  int16_t GetTargetPaper();
  int32_t SetTargetPaper(int16_t paperId);
  // 271 is 1.
  int32_t GetFitFlag();
  int32_t SetFitFlag(int32_t flag);
  // The papers the printer offers (the document's form list).
  int32_t EnumeratePapers(GDriverContextBase::GFormCallback callback, void* context);
  // The string naming the document's paper (260): 11600 to 11615 for the
  // papers known by name, 11616 for a custom size, 11617 for any other.
  int16_t GetPaperStringId();
};

// Items: 0 the check box that turns printing on another paper on, 1 the
// list of papers, 2 the fit check box. The list shows the target paper
// while printing on another paper, else the document's own.
class GPaperSubstitutionControl : public GDialogControlBase {
 public:
  // The text of item 0, when the resource module has it.
  static constexpr uint16_t kLabelStringId = 11617;

  // Owns both adapters; `customSizes` tells when the list of papers may
  // have changed.
  GPaperSubstitutionControl(GPaperSubstitutionAdapter* adapter, GCustomSizeAdapter* customSizes,
                            const GItemHelp* items);
  ~GPaperSubstitutionControl() override;

  // Only a selection change of the list stores among its notifications.
  int32_t OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnAttach() override;
  void Show(int32_t force) override;
  // The selected paper (the document's own when none is selected) becomes
  // the target; the fit flag is stored only while its box is enabled.
  void Store() override;
  void RefreshState() override;
  // 1, so that the enumeration goes on.
  virtual int32_t AddPaperSize(int16_t paperId, const RWWString& name);
  virtual void FillPaperList();

 private:
  GPaperSubstitutionAdapter* adapter_;
  GCustomSizeAdapter* customSizes_;
  GComboBoxItem papers_;
};

// The scale (269) within the configuration's range 200.
class GScaleAdapter : public GRangedSettingAdapter {
 public:
  static constexpr int32_t kRangeId = 200;

  explicit GScaleAdapter(GSettingsDocument* document);

  int16_t GetLockState() override;
  // 269, 272, 271 or 270 changed.
  int32_t IsChanged() override;

  // 270 is 1.
  int32_t IsSubstitutionOn();
  // The percentage that fits the document's paper (260) onto the target
  // paper (272) at the device resolution and the job's orientation: the
  // smaller of the two sides' ratios, truncated; 100 when fitting is off
  // (271 is 0) or either paper has no medium.
  int16_t GetFitScale();
};

// Items: 0 the edit, 1 its label, 2 the horizontal scroll bar. The range
// and step are read once, when the control is made; a page is ten steps.
// Dragging the thumb past 390 gives the maximum.
class GScalingControl : public GDialogControlBase {
 public:
  static constexpr int32_t kSnapAbove = 390;

  // Owns `adapter`.
  GScalingControl(GScaleAdapter* adapter, const GItemHelp* items);
  ~GScalingControl() override;

  int32_t OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnAttach() override;
  void Show(int32_t force) override;
  // The edit's number within the range, while the edit is enabled; any
  // number past the range (however large) stores the nearer limit. A text
  // that is not a whole number stores nothing; either way a message says
  // what was not stored as typed.
  void Store() override;
  void RefreshState() override;

 private:
  void Tell(uint16_t textId, const RWWString& typed);
  // Limits `value` to the range, writes it and shows it.
  void ScrollTo(int64_t value);

  GScaleAdapter* adapter_;
  int16_t maximum_;
  int16_t minimum_;
  int16_t step_;
  int32_t page_;
};
