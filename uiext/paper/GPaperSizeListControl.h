// The paper size controls of the paper page: the list of paper sizes with
// the text of the chosen paper's dimensions beside it (a click on the text
// switches between inches and millimetres), and the button that opens the
// custom paper size sub-dialog.
#pragma once

#include <cstdint>

#include "rw/RWWString.h"
#include "uiext/framework/GDialogControlBase.h"
#include "uiext/framework/GDialogItems.h"

class GCustomSizeAdapter;
class GPaperSizeAdapter;
class GSettingsDialog;

// Items: 0 the paper-size list (item data: paper IDs), 1 the static text
// with the paper's dimensions, which shows the hand cursor.
class GPaperSizeListControl : public GDialogControlBase {
 public:
  // Owns both adapters.
  GPaperSizeListControl(GPaperSizeAdapter* paperSizes, GCustomSizeAdapter* customSizes,
                        const GItemHelp* items);
  ~GPaperSizeListControl() override;

  // Unless the sheet is read-only: a selection stores, the pointer over the
  // text shows the hand and a click on the text switches the unit (the list
  // takes its own pointer and clicks).
  int32_t OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnAttach() override;
  void Show(int32_t force) override;
  // The selected paper, 1 when nothing is selected.
  void Store() override;
  void RefreshState() override;

  virtual void FillPaperList();
  // Lists one paper; 1 (the walk goes on).
  virtual int32_t AddPaperSize(int16_t paperId, const RWWString& name);

 protected:
  // The mouse message's point (client pixels) lies on the text.
  bool IsOverText(LPARAM point);

  GPaperSizeAdapter* paperSizes_;
  GCustomSizeAdapter* customSizes_;
  GComboBoxItem papers_;
  HCURSOR hand_ = nullptr;
};

// Item 0: the push button that opens the custom paper size sub-dialog with
// an edit copy of the job's paper size. Disabled while the page-wide lock
// forbids custom sizes.
class GCustomSizeButton : public GDialogControlBase {
 public:
  // Owns `adapter` and `dialog`.
  GCustomSizeButton(GCustomSizeAdapter* adapter, GSettingsDialog* dialog, const GItemHelp* items);
  ~GCustomSizeButton() override;

  int32_t OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void Show(int32_t force) override;
  void Store() override;
  void RefreshState() override;

 protected:
  GCustomSizeAdapter* adapter_;
  GSettingsDialog* dialog_;
};
