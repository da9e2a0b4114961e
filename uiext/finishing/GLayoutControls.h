// The layout controls of the finishing page and its quality sub-dialog:
// two-sided printing (with the flip of the pages), pages per sheet with
// their borders and order, the frame round the layout controls that moves
// with the installed output options, and the four-way print-quality choice.
#pragma once

#include <cstdint>
#include <vector>

#include "uiext/framework/GDialogControlBase.h"
#include "uiext/framework/GDialogItems.h"
#include "uiext/framework/GSettingAdapterBase.h"

class GBookletAdapter;
class GFinishingFrameAdapter;
class GPagesPerSheetAdapter;
class GSetting255Adapter;

// Two-sided printing as the user sees it: 0 one-sided, 1 two-sided, 2
// two-sided with the pages flipped up. The binding edge stored in 253 names
// the paper's edge, so the choice depends on the orientation: a portrait
// page binds on the long edge (2) unless flipped, a landscape page on the
// short edge (1) unless flipped.
class GDuplexAdapter : public GNamedSettingAdapter {
 public:
  explicit GDuplexAdapter(GSettingsDocument* document);
  ~GDuplexAdapter() override;

  int16_t GetLockState() override;
  // One-sided also turns booklets off.
  int32_t SetValue(int16_t choice) override;
  // 253 or booklet mode (279) changed.
  int32_t IsChanged() override;
  int16_t GetValue() override;

  // The orientation (265) is 0 or 180; absent counts as 0.
  int32_t IsPortrait();
  // Booklet mode (279) is on, whatever its sheet.
  int32_t IsBooklet();

 private:
  GBookletAdapter* booklet_;
};

// Items: 0 the two-sided check box, 1 the flip check box. While a booklet
// is printed the flip follows the orientation and cannot be changed.
class GDuplexControl : public GDialogControlBase {
 public:
  // Owns `adapter`.
  GDuplexControl(GDuplexAdapter* adapter, const GItemHelp* items);
  ~GDuplexControl() override;

  void Show(int32_t force) override;
  void Store() override;
  void RefreshState() override;

 private:
  GDuplexAdapter* adapter_;
};

// Items: 0 the edit, 1 its up-down, 2 the label, 3 the borders check box, 4
// the order label, 5 the order list. The number of pages per sheet is one of
// 1, 2, 4, 6, 9 and 16; a typed number is moved to the nearest of them
// (kMaximum for any number above 12, however large), and a message says so,
// as one does for a text that is no number, which stores nothing. Borders
// and order are stored only with more than one page per sheet.
class GPagesPerSheetControl : public GDialogControlBase {
 public:
  static constexpr int16_t kMinimum = 1;
  static constexpr int16_t kMaximum = 16;

  // Owns `adapter`.
  GPagesPerSheetControl(GPagesPerSheetAdapter* adapter, const GItemHelp* items);
  ~GPagesPerSheetControl() override;

  // 1, 2, 4, 6, 9 or 16: below 1 gives 1, 3 gives 4, 5 and 7 give 6, 8 to
  // 12 give 9, above 12 gives 16.
  static int16_t Normalize(int64_t pages);

  int32_t OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnAttach() override;
  void Show(int32_t force) override;
  // Nothing stored when the edit holds no number; a message names the text
  // and the number kept, or, for a number moved to the row, the number set.
  void Store() override;
  void RefreshState() override;
  // Stores the edit first, then moves to the next (or previous) number of
  // the row; 16 up gives 1, 1 down gives 16.
  void Step(int32_t up);

 private:
  // A message box saying what became of the typed text `typed`.
  void Tell(uint16_t textId, const RWWString& typed);

  GPagesPerSheetAdapter* adapter_;
  GComboBoxItem orders_;
};

// Items: 0 the group box, 1 to 4 the radio buttons of the choices 0 to 3.
// A printer that offers no choice (configuration 566 is 0) hides them all.
class GQualityChoiceControl : public GDialogControlBase {
 public:
  // Owns `adapter`.
  GQualityChoiceControl(GSetting255Adapter* adapter, const GItemHelp* items);
  ~GQualityChoiceControl() override;

  void Show(int32_t force) override;
  void Store() override;
  void RefreshState() override;

 private:
  GSetting255Adapter* adapter_;
};

// Item 0 a group box; `held` the items it frames. The box shows while any
// of them shows, so that no empty frame is left where the rules hide all it
// holds (two-sided printing without a duplex unit). Added after the controls
// of the items it holds, it reads what their updates left.
class GGroupFrameControl : public GDialogControlBase {
 public:
  // Owns `adapter`.
  GGroupFrameControl(GSettingAdapterBase* adapter, const GItemHelp* items,
                     std::vector<uint16_t> held);
  ~GGroupFrameControl() override;

  void Show(int32_t force) override;
  void Store() override;
  void RefreshState() override;

 private:
  GSettingAdapterBase* adapter_;
  std::vector<uint16_t> held_;
};

// Items: 0 the layout frame, 1 the line above it. The frame's top edge
// moves to where the adapter says (in dialog units) whenever the state is
// refreshed; its other edges stay.
class GLayoutFrameControl : public GDialogControlBase {
 public:
  // Owns `adapter`.
  GLayoutFrameControl(GFinishingFrameAdapter* adapter, const GItemHelp* items);
  ~GLayoutFrameControl() override;

  void Show(int32_t force) override;
  void Store() override;
  void RefreshState() override;

 private:
  GFinishingFrameAdapter* adapter_;
};
