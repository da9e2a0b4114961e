// GSettingsDialog: a group of settings edited in a modal dialog that a page
// control opens over the sheet (watermark details, job retention, print
// quality details and the like). It is a page with its own controls; a run
// suspends the page's open user action while the dialog is open and, when
// asked, undoes everything changed inside (rule repairs included) when the
// user cancels.
//
// The object lives as long as the page that built it; each Run makes and
// destroys the dialog window.
#pragma once

#include <cstdint>

#include "uiext/framework/GPropertyPage.h"

class GSettingsDialog : public GPropertyPageBase {
 public:
  GSettingsDialog(uint16_t templateId, GSettingsDocument* document, int32_t helpFlag,
                  uint16_t helpContextId);

  // Runs the dialog from the resource module over `owner` (disabled while
  // it runs) and answers its end code: IDOK, IDCANCEL, IDCLOSE or another
  // command that ended it; DialogBoxParamW's failure code when it could not
  // be made. With `snapshot` 1 the settings are put back as they were when
  // the run ends with IDCANCEL. Afterwards the page's change levels are open
  // again and the document is marked modified, so every rule runs and every
  // control of the page refreshes.
  INT_PTR Run(HWND owner, int32_t snapshot);

  // IDOK, IDCANCEL and IDCLOSE end the dialog, whether or not the template
  // has such an item (only an existing item's controls hear the command).
  INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  // WM_INITDIALOG brings the object; DWL_USER keeps it until WM_DESTROY.
  static INT_PTR DialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};
