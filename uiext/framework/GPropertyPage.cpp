/*
 * Turns the window messages of a property sheet page into calls on its controls and on the
 * settings document. DialogProcedure finds the page object through the sheet's page record, the
 * base class routes the message to the controls, and GPropertyPage then passes the same message to
 * the host. An action on a control goes through BeginChange, the control's OnMessage, the rules, a
 * refresh of the controls, EndChange and last SetModified(0). The window has to be set before
 * InitControls runs, because that is the window the controls are attached to.
 */
#include "uiext/framework/GPropertyPage.h"

#include "ui/GUIExtensionInfo.h"
#include "ui/winnt40/UIEntryFrame.h"
#include "uiext/fonts/GFontDimmInstall.h"
#include "uiext/framework/GDialogControlBase.h"
#include "uiext/framework/GSettingsDocument.h"
#include "uiext/framework/GUIUtilities.h"
#include "win32/WinErrors.h"
#include "win32/WinLastError.h"

namespace {

// Every page template's Help button.
constexpr uint16_t kHelpButtonId = 9;
// The notice that the printer's settings could not be stored, its caption,
// and the notice for each cause it names.
constexpr uint16_t kNotStoredText = 13720;
constexpr uint16_t kNotStoredCaption = 13721;
constexpr uint16_t kNotStoredDiskFullText = 13722;
constexpr uint16_t kNotStoredDamagedText = 13723;
constexpr uint16_t kNotStoredLockText = 13724;
constexpr uint16_t kNotStoredLockKeptText = 13725;
constexpr uint16_t kNotStoredChangedText = 13726;

// The notice for a store the host refused with `cause`.
uint16_t NotStoredTextFor(DWORD cause) {
  switch (static_cast<LONG>(cause)) {
    case ERROR_DISK_FULL:
      return kNotStoredDiskFullText;
    case ERROR_BADDB:
      return kNotStoredDamagedText;
    case ERROR_LOCK_FAILED:
      return kNotStoredLockText;
    // Another program keeps the lock: the lock file is as it should be, and
    // waiting for that program is what helps.
    case ERROR_LOCK_VIOLATION:
      return kNotStoredLockKeptText;
    // What the sheet would store over changed since it opened.
    case ERROR_REVISION_MISMATCH:
      return kNotStoredChangedText;
    // Any other cause, 0 included, gets the general notice.
    default:
      return kNotStoredText;
  }
}

// Covers moving and the left and right buttons; the middle button and the wheel have higher
// message numbers and stay out.
bool IsMouseMessage(UINT message) { return message >= WM_MOUSEMOVE && message <= WM_RBUTTONDBLCLK; }

// The table has help of its own: some help ID other than 0 and kNoHelp.
bool HasHelp(const GItemHelp *table) {
  // The table must not be null and must end with an item ID of 0. A table whose items carry only 0
  // or kNoHelp runs to that end and counts as having no help.
  for (const GItemHelp *item = table; item->itemId != 0; ++item)
    if (item->helpId != 0 && item->helpId != kNoHelp) return true;
  return false;
}

}  // namespace

// --- GPropertyPageBase
// -----------------------------------------------------------

GPropertyPageBase::GPropertyPageBase(uint16_t templateId, GSettingsDocument *document,
                                     int32_t /*helpFlag*/, uint16_t helpContextId)
    : document_(document),
      templateId_(templateId),
      helpContextId_(helpContextId),
      helpFile_(document->GetHelpFilePath()) {}

// Defined here because the header only declares GDialogControlBase, and deleting the controls
// through unique_ptr needs the complete type.
GPropertyPageBase::~GPropertyPageBase() = default;

void GPropertyPageBase::AddControl(GDialogControlBase *control) { controls_.emplace_back(control); }

void GPropertyPageBase::InitControls() {
  for (auto &control : controls_) {
    control->SetDialog(window_);
    control->Update(0);
  }
}

void GPropertyPageBase::UpdateControls(int32_t force) {
  for (auto &control : controls_) control->Update(force);
}

// The answers are joined with |=, which does not short-circuit, so a control that reports a change
// does not keep the later ones from hearing the message.
void GPropertyPageBase::BroadcastMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  document_->BeginChange(window_);
  int32_t changed = 0;
  for (auto &control : controls_) changed |= control->OnMessage(message, wParam, lParam);
  EndPageChange(changed);
}

// When no control owns the window, changed stays 0, but EndPageChange still runs the rules if the
// document is marked modified.
void GPropertyPageBase::DispatchToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  document_->BeginChange(window_);
  int32_t changed = 0;
  if (GDialogControlBase *control = FindControlByWindow(window))
    changed = control->OnMessage(message, wParam, lParam);
  EndPageChange(changed);
}

void GPropertyPageBase::DispatchToItem(uint16_t itemId, UINT message, WPARAM wParam,
                                       LPARAM lParam) {
  DispatchToWindow(GetDlgItem(window_, itemId), message, wParam, lParam);
}

INT_PTR GPropertyPageBase::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // The controls need their window before the rules and the forced refresh can show anything. No
    // change bracket is open here, unlike for a user action. The 1 lets Windows set the initial
    // focus.
    case WM_INITDIALOG:
      InitControls();
      document_->RunRules(1);
      UpdateControls(1);
      return 1;
    case WM_COMMAND:
    case WM_DRAWITEM: {
      const uint16_t itemId = LOWORD(wParam);
      if (itemId == kHelpButtonId) {
        OpenHelpTopic();
      } else {
        DispatchToItem(itemId, message, wParam, lParam);
      }
      return 0;
    }
    case WM_NOTIFY: {
      const auto *header = reinterpret_cast<const NMHDR *>(lParam);
      if (header == nullptr) return 0;
      // For WM_NOTIFY, wParam holds the ID of the control that sent the notice, so the up-down
      // control is found by item and not by window.
      if (header->code == UDN_DELTAPOS) {
        DispatchToItem(LOWORD(wParam), message, wParam, lParam);
      } else if (header->code == PSN_SETACTIVE) {
        // The settings can have changed while another page was in front, so the rules and the
        // controls are brought up to date each time this page is shown.
        document_->RunRules(1);
        UpdateControls(1);
      } else if (header->code == PSN_KILLACTIVE) {
        // Every control hears that the page is being left, so a change reported at this point
        // still gets its rules and its place in the undo bracket.
        BroadcastMessage(message, wParam, lParam);
      } else if (header->code == PSN_HELP) {
        OpenHelpTopic();
        return 1;
      }
      return 0;
    }
    case WM_HELP: {
      const auto *help = reinterpret_cast<const HELPINFO *>(lParam);
      if (help != nullptr) ShowContextHelp(static_cast<HWND>(help->hItemHandle), HELP_WM_HELP);
      return 0;
    }
    case WM_CONTEXTMENU: {
      auto *window = reinterpret_cast<HWND>(wParam);
      // Help comes first: the control hears the message only when ShowContextHelp found no help
      // for the window.
      if (ShowContextHelp(window, HELP_CONTEXTMENU) == 0)
        DispatchToWindow(window, message, wParam, lParam);
      return 0;
    }
    // No bracket is opened and the control's answer is dropped, so a control must not change a
    // setting in response to this message: no rules would run for it.
    case WM_SETCURSOR:
      if (GDialogControlBase *control = FindControlByWindow(reinterpret_cast<HWND>(wParam)))
        control->OnMessage(message, wParam, lParam);
      return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
      // For scroll messages, lParam is the window of the scroll bar or slider control that sent
      // them.
      DispatchToWindow(reinterpret_cast<HWND>(lParam), message, wParam, lParam);
      return 0;
    default:
      break;
  }
  // Windows gives mouse input over a disabled child to its parent, so these messages reach the
  // dialog. ChildWindowFromPoint also finds disabled children, which lets the owning control hear
  // of them. Over bare dialog area it returns the dialog itself.
  if (IsMouseMessage(message)) {
    const POINT point{LOWORD(static_cast<uintptr_t>(lParam)),
                      HIWORD(static_cast<uintptr_t>(lParam))};
    if (HWND child = ChildWindowFromPoint(window_, point))
      DispatchToWindow(child, message, wParam, lParam);
  }
  return 0;
}

HWND GPropertyPageBase::GetWindow() { return window_; }

int32_t GPropertyPageBase::ShowContextHelp(HWND window, UINT command) {
  GDialogControlBase *control = FindHelpControl(window);
  if (control == nullptr) return 0;
  // WinHelp reads the table as pairs of DWORDs, control ID and help ID, ended by zeros, so
  // GItemHelp has to keep that layout.
  WinHelpA(window, helpFile_.data(), command, reinterpret_cast<ULONG_PTR>(control->GetHelpTable()));
  return 1;
}

GDialogControlBase *GPropertyPageBase::FindControlByWindow(HWND window) {
  for (auto &control : controls_)
    if (control->OwnsWindow(window) != 0) return control.get();
  return nullptr;
}

// Unlike FindControlByWindow, this goes on past an owner without help, so for one window the two
// can return different controls.
GDialogControlBase *GPropertyPageBase::FindHelpControl(HWND window) {
  for (auto &control : controls_)
    if (control->OwnsWindow(window) != 0 && HasHelp(control->GetHelpTable())) return control.get();
  return nullptr;
}

void GPropertyPageBase::SetWindow(HWND window) { window_ = window; }

// With changed 1 and the document unmarked, the rules and the refresh both get 0; with changed 0
// and the mark at 1, both get 1; with neither, no rules run. IsModified is read again after
// RunRules, so a mark set by a rule reaches the refresh. EndChange must follow the rules to keep
// their repairs in the same bracket, and the mark is cleared last so that it does not carry over
// to the next action.
void GPropertyPageBase::EndPageChange(int32_t changed) {
  if (changed != 0) {
    document_->RunRules(document_->IsModified());
    UpdateControls(document_->IsModified());
  } else if (document_->IsModified() == 1) {
    document_->RunRules(1);
    UpdateControls(1);
  }
  document_->EndChange();
  document_->SetModified(0);
}

void GPropertyPageBase::OpenHelpTopic() {
  WinHelpA(window_, helpFile_.data(), HELP_CONTEXT, helpContextId_);
}

// --- GPropertyPage
// ------------------------------------------------------------------

GPropertyPage::GPropertyPage(PROPSHEETPAGEW *page, HMODULE resources, uint16_t templateId,
                             GSettingsDocument *document, int32_t helpFlag, uint16_t helpContextId)
    : GPropertyPageBase(templateId, document, helpFlag, helpContextId), page_(page) {
  // The flags are overwritten, not added to. dwSize and lParam are left alone, so the caller must
  // have set lParam to the parameter block before this; with a null lParam the dialog procedure
  // cannot find the page.
  page->dwFlags = helpFlag != 0 ? PSP_HASHELP : 0;
  page->hInstance = resources;
  page->pszTemplate = MAKEINTRESOURCEW(templateId);
  page->pfnDlgProc = DialogProcedure;
  if (auto *parameters = reinterpret_cast<GUIPageParameters *>(page->lParam))
    parameters->page = this;
}

GPropertyPage::~GPropertyPage() = default;

INT_PTR GPropertyPage::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // The base goes first, so the controls have handled the message and the rules have run before
  // the host sees it.
  const INT_PTR result = GPropertyPageBase::HandleMessage(message, wParam, lParam);
  const INT_PTR host = document_->NotifyHost(window_, message, wParam, lParam);
  // Why the host refused, read before anything else can change it.
  const DWORD cause = host != 0 ? GetLastError() : 0;
  const auto *header = message == WM_NOTIFY ? reinterpret_cast<const NMHDR *>(lParam) : nullptr;
  if (header == nullptr || header->code != PSN_APPLY) return result;
  // Stored: the font DIMMs this sheet installed are the printer's now.
  if (host == 0) {
    // Only a successful Apply gets here, so a sheet that is cancelled or refused does not confirm
    // its fonts through this path.
    ConfirmDimms(document_);
    return result;
  }
  // The host could not store the settings: the person is told, with the
  // cause when the host's last error names one, and the sheet stays open
  // with their choices so that they can try again or cancel.
  const RWWString text = LoadDisplayString(NotStoredTextFor(cause));
  const RWWString caption = LoadDisplayString(kNotStoredCaption);
  ShowMessage(window_, text.data(), caption.data(), MB_OK | MB_ICONSTOP);
  // A property sheet takes the answer to PSN_APPLY from DWLP_MSGRESULT, and only when the dialog
  // procedure returns nonzero, hence the 1 below. It is set after the message box because messages
  // handled while the box is open could overwrite it.
  SetWindowLongPtrW(window_, DWLP_MSGRESULT, host);
  return 1;
}

namespace {

// The cast is unchecked: only a GPropertyPage may be stored in the parameter block. Null means
// that the record, its block or the page is not there yet.
GPropertyPage *PageOf(const PROPSHEETPAGEW *record) {
  if (record == nullptr) return nullptr;
  const auto *parameters = reinterpret_cast<const GUIPageParameters *>(record->lParam);
  return parameters != nullptr ? static_cast<GPropertyPage *>(parameters->page) : nullptr;
}

}  // namespace

INT_PTR GPropertyPage::DialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunUIEntryPoint<INT_PTR>(0, [&]() -> INT_PTR {
    GPropertyPage *page = nullptr;
    if (message == WM_INITDIALOG) {
      auto *record = reinterpret_cast<PROPSHEETPAGEW *>(lParam);
      page = PageOf(record);
      if (page == nullptr) return 0;
      page->SetWindow(window);
      SetWindowLongPtrW(window, DWL_USER, reinterpret_cast<LONG_PTR>(record));
    } else {
      // Windows sends some messages, such as WM_SETFONT, before WM_INITDIALOG. DWL_USER is still 0
      // then, so they find no page and are answered with 0.
      page = PageOf(reinterpret_cast<const PROPSHEETPAGEW *>(GetWindowLongPtrW(window, DWL_USER)));
      if (page == nullptr) return 0;
    }
    // The window forgets the page when it goes, also when handling that throws.
    GOnExit forget([&] {
      if (message == WM_DESTROY) SetWindowLongPtrW(window, DWL_USER, 0);
    });
    return page->HandleMessage(message, wParam, lParam);
  });
}
