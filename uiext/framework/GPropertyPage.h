// The extension's property pages. GPropertyPageBase owns a page's controls,
// routes each window message to the control it concerns, brackets every
// user action with the settings document's change handling (so that one
// action with the rule repairs it triggers can be undone), and offers
// context help through WinHelp. GPropertyPage binds it to the record the
// host hands over and supplies the dialog procedure, which also passes
// every message on to the host; the settings sub-dialog (GSettingsDialog)
// is the other kind of page.
//
// A page is made by its page builder before the sheet exists and lives
// until UI_DESTROY, outlasting its window. Only the sheet's thread calls in.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "rw/RWCString.h"
#include "winui/WinPropertySheet.h"
#include "winui/WinWindows.h"

class GDialogControlBase;
class GSettingsDocument;

class GPropertyPageBase {
 public:
  // The help file is the document's at construction.
  GPropertyPageBase(uint16_t templateId, GSettingsDocument* document, int32_t helpFlag,
                    uint16_t helpContextId);
  virtual ~GPropertyPageBase();
  GPropertyPageBase(const GPropertyPageBase&) = delete;
  GPropertyPageBase& operator=(const GPropertyPageBase&) = delete;

  // The page owns the control from now on; controls are kept in the order added.
  virtual void AddControl(GDialogControlBase* control);
  // Attaches every control to the page window and shows it.
  virtual void InitControls();
  virtual void UpdateControls(int32_t force);
  // Every control hears the message, inside one change bracket.
  virtual void BroadcastMessage(UINT message, WPARAM wParam, LPARAM lParam);
  // The first control owning `window` hears the message, inside one change
  // bracket (opened and closed even when no control owns it).
  virtual void DispatchToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  virtual void DispatchToItem(uint16_t itemId, UINT message, WPARAM wParam, LPARAM lParam);
  // The dialog-procedure result of a page message.
  virtual INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  virtual HWND GetWindow();
  // WinHelp with the item table of the control that has help for `window`;
  // 0 (no call) when none has.
  virtual int32_t ShowContextHelp(HWND window, UINT command);
  virtual GDialogControlBase* FindControlByWindow(HWND window);
  // The first control owning `window` whose table has a help ID other than
  // 0 and kNoHelp.
  virtual GDialogControlBase* FindHelpControl(HWND window);
  virtual void SetWindow(HWND window);
  // Closes the bracket of a user action: runs the rules (all of them when
  // the document was marked modified) and refreshes the controls.
  virtual void EndPageChange(int32_t changed);

  GSettingsDocument* GetDocument() const { return document_; }
  uint16_t GetTemplateId() const { return templateId_; }
  uint16_t GetHelpContextId() const { return helpContextId_; }
  const RWCString& GetHelpFile() const { return helpFile_; }
  const std::vector<std::unique_ptr<GDialogControlBase>>& GetControls() const { return controls_; }

 protected:
  void OpenHelpTopic();

  GSettingsDocument* document_;
  uint16_t templateId_;
  uint16_t helpContextId_;
  HWND window_ = nullptr;
  RWCString helpFile_;
  std::vector<std::unique_ptr<GDialogControlBase>> controls_;
};

class GPropertyPage : public GPropertyPageBase {
 public:
  // Fills `page` (flags, the resource module, the template, the dialog
  // procedure) and stores itself in the parameter block its lParam points to.
  GPropertyPage(PROPSHEETPAGEW* page, HMODULE resources, uint16_t templateId,
                GSettingsDocument* document, int32_t helpFlag, uint16_t helpContextId);
  ~GPropertyPage() override;

  // The base's handling, then the host's hook through the document. An Apply
  // the host could not store is answered with the host's refusal, after a
  // notice that says so.
  INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  PROPSHEETPAGEW* GetPageRecord() const { return page_; }

  // WM_INITDIALOG brings the record; DWL_USER keeps it until WM_DESTROY.
  static INT_PTR DialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  PROPSHEETPAGEW* page_;
};
