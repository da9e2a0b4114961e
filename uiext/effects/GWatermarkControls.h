// The watermark controls: the effects page's drop-down list of watermarks
// and its edit button, and the controls of the watermark sub-dialog (the
// list with its new and delete buttons and text field, the font, shade,
// style and colour lists, the size field and the angle choice).
//
// Every sub-dialog control works on the shared working copy of
// GWatermarkAdapter (each over an adapter of its own, all attached to the
// same editing state); the page's list writes only the job's choice through
// GWatermarkSelectionAdapter.
#pragma once

#include <cstdint>

#include "uiext/framework/GDialogControlBase.h"
#include "uiext/framework/GDialogItems.h"

class GPagePreviewAdapter;
class GSettingsDialog;
class GWatermarkAdapter;
class GWatermarkSelectionAdapter;

// Effects page, item 0 a drop-down list: string 11060 (no watermark), then
// every named watermark.
class GWatermarkSelectControl : public GDialogControlBase {
 public:
  // Owns `adapter`.
  GWatermarkSelectControl(GWatermarkSelectionAdapter* adapter, const GItemHelp* items);
  ~GWatermarkSelectControl() override;

  void FillNames();
  // CBN_SELCHANGE of item 0 selects the chosen line's name.
  int32_t OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnAttach() override;
  void Show(int32_t force) override;
  void Store() override;
  void RefreshState() override;

 private:
  GWatermarkSelectionAdapter* adapter_;
  GComboBoxItem list_;
};

// Effects page, item 0 the button opening the watermark sub-dialog (run
// without a snapshot: entries stored or deleted inside stay). OK stores the
// working copy when it was changed; any other end selects the watermark
// selected before again, when it still exists.
class GWatermarkEditButton : public GDialogControlBase {
 public:
  // Owns `adapter` and `dialog`.
  GWatermarkEditButton(GWatermarkAdapter* adapter, const GItemHelp* items, GSettingsDialog* dialog);
  ~GWatermarkEditButton() override;

  int32_t OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void Show(int32_t force) override;
  void Store() override;
  // Enabled unless the read-only rule locks the watermarks.
  void RefreshState() override;

  GSettingsDialog* GetSubDialog() const { return dialog_; }

 private:
  GWatermarkAdapter* adapter_;
  GSettingsDialog* dialog_;
};

// Sub-dialog: item 0 the list box of watermarks, 1 the new button, 2 the
// delete button, 3 the text field.
class GWatermarkListControl : public GDialogControlBase {
 public:
  // The most characters read from the text field.
  static constexpr int32_t kMaxText = 256;
  static constexpr uint16_t kDeleteQuestion = 13600;
  static constexpr uint16_t kDeleteCaption = 13601;
  static constexpr uint16_t kReservedText = 13602;

  // Owns `adapter`.
  GWatermarkListControl(GWatermarkAdapter* adapter, const GItemHelp* items);
  ~GWatermarkListControl() override;

  void FillNames();
  int32_t OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnAttach() override;
  void Show(int32_t force) override;
  void Store() override;
  void RefreshState() override;

 private:
  // The text field changed: a new text names the working copy; the
  // no-watermark text is refused.
  void TextChanged();
  void SelectWorkingName();

  GWatermarkAdapter* adapter_;
  GListBoxItem list_;
};

// Sub-dialog: item 0 the font faces (TrueType families), 1 the shades, 2
// the styles, 3 the owner-drawn colours.
class GWatermarkFontControl : public GDialogControlBase {
 public:
  // Owns `adapter`.
  GWatermarkFontControl(GWatermarkAdapter* adapter, const GItemHelp* items);
  ~GWatermarkFontControl() override;

  void FillShades();
  void FillColours();
  void FillStyles();
  int32_t OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnAttach() override;
  // A face that is not installed is replaced by "Arial" (or the first
  // family) together with that family's character set.
  void Show(int32_t force) override;
  void Store() override;
  void RefreshState() override;

 private:
  void FillFaces();
  void DrawColourItem(const DRAWITEMSTRUCT& item);

  GWatermarkAdapter* adapter_;
  GComboBoxItem faces_;
  GComboBoxItem shades_;
  GComboBoxItem styles_;
  GComboBoxItem colours_;
};

// Sub-dialog: item 0 the size in points, 1 its up-down control.
class GWatermarkSizeEdit : public GDialogControlBase {
 public:
  // Owns `adapter`.
  GWatermarkSizeEdit(GWatermarkAdapter* adapter, const GItemHelp* items);
  ~GWatermarkSizeEdit() override;

  int32_t OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnAttach() override;
  void Show(int32_t force) override;
  void Store() override;
  void RefreshState() override;

 private:
  void Display();
  // A typed size is stored only within the printer's range; a number too
  // large for any field counts as out of range.
  void Parse();
  void Step(int32_t step);

  GWatermarkAdapter* adapter_;
  int16_t maximum_;
  int16_t minimum_;
};

// Sub-dialog: items 0 to 2 the radio buttons diagonal, horizontal and user
// angle, 3 the angle field, 4 its up-down control. The page preview's
// adapter measures the paper for the diagonal.
class GWatermarkAngleControl : public GDialogControlBase {
 public:
  static constexpr int16_t kMaximumAngle = 360;
  static constexpr int16_t kMinimumAngle = 0;

  // Owns `adapter` and `preview`.
  GWatermarkAngleControl(GWatermarkAdapter* adapter, const GItemHelp* items,
                         GPagePreviewAdapter* preview);
  ~GWatermarkAngleControl() override;

  // Whole degrees of the paper's diagonal (cut toward zero), 0 without a
  // paper width.
  int16_t GetDiagonalAngle();
  int32_t OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnAttach() override;
  void Show(int32_t force) override;
  // The checked radio button's mode and angle; a typed angle is held to 0 to
  // 360 (a number too large for any field counts as above 360).
  void Store() override;
  void RefreshState() override;

 private:
  GWatermarkAdapter* adapter_;
  GPagePreviewAdapter* preview_;
  int16_t maximum_ = kMaximumAngle;
  int16_t minimum_ = kMinimumAngle;
};
