// Dialogs: their built-in procedure, dialogs made from templates, modal
// dialogs, frames; message boxes and help requests.
#include <utility>

#include "winui/WinWindowsPriv.h"

namespace {

// What a dialog answers by itself when it has no procedure or its
// procedure left the message.
LRESULT DefaultDialogAnswer(const WinWindow* dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // The low word is the id and the high word a marker, so a caller can tell a real answer from a
  // plain 0.
  if (message == DM_GETDEFID) return MAKEWPARAM(dialog->info.defaultId, DC_HASDEFID);
  if (message == WM_GETTEXT) return WinCopyText(dialog->info.text, wParam, lParam);
  return 0;
}

}  // namespace

LRESULT WinDialogMessage(WinWindow* dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // The dialog's own state changes before its procedure runs, so the procedure sees the new
  // default id or title, and handling the message does not undo the change.
  switch (message) {
    case DM_SETDEFID:
      dialog->info.defaultId = static_cast<uint16_t>(wParam);
      break;
    case WM_SETTEXT:
      dialog->info.text = lParam != 0 ? reinterpret_cast<const char16_t*>(lParam) : u"";
      break;
    default:
      break;
  }
  if (dialog->procedure == nullptr) return DefaultDialogAnswer(dialog, message, wParam, lParam);
  // Cleared so that an earlier message's answer cannot leak into this one. A message sent to the
  // same dialog from inside the procedure clears the slot too, so a procedure must store its
  // answer after such sends.
  dialog->messageResult = 0;
  const INT_PTR handled = dialog->procedure(dialog, message, wParam, lParam);
  // This message answers with the return value itself, not the slot: CreateDialogFromTemplate
  // reads it to decide about the focus.
  if (message == WM_INITDIALOG) return handled;
  if (handled == 0) return DefaultDialogAnswer(dialog, message, wParam, lParam);
  // A dialog procedure answers in its message-result slot.
  return WinLiveWindow(dialog) != nullptr ? dialog->messageResult : 0;
}

namespace {

// Makes the control of a template item (its picture from `instance`, which
// may be null) and adds it to the dialog's children.
HWND AddTemplateControl(HWND dialog, HINSTANCE instance, const WinDialogItem& item) {
  HWND control = WinNewWindow(dialog);
  control->info.className = item.className;
  control->info.id = item.id;
  control->info.style = item.style;
  control->info.text = item.text;
  // The template gives position and size, the rectangle holds edges: x 10 with cx 50 becomes left
  // 10, right 60.
  control->info.rect = {item.x, item.y, item.x + item.cx, item.y + item.cy};
  control->info.enabled = (item.style & WS_DISABLED) == 0;
  control->info.visible = (item.style & WS_VISIBLE) != 0;
  // For a bitmap control the item's text is the name of its picture.
  if (WinIsClass(control, "static") && (item.style & SS_TYPEMASK) == SS_BITMAP)
    control->image = control->ownedImage = WinLoadPictureNamed(instance, item.text);
  // Children stay in template order, which radio buttons rely on: a group runs from one WS_GROUP
  // control to the next in this list.
  dialog->children.push_back(control);
  return control;
}

// The dialog of `dialogTemplate` (its pictures from `instance`, which may be
// null), as CreateDialogParamW makes it.
HWND CreateDialogFromTemplate(HINSTANCE instance, uint16_t id,
                              const WinDialogTemplate& dialogTemplate, HWND parent,
                              DLGPROC procedure, LPARAM param) {
  HWND dialog = WinNewWindow(parent);
  dialog->dialog = true;
  dialog->procedure = procedure;
  dialog->info.className = "dialog";
  dialog->info.id = id;
  dialog->info.text = dialogTemplate.caption;
  dialog->info.rect = {dialogTemplate.x, dialogTemplate.y, dialogTemplate.x + dialogTemplate.cx,
                       dialogTemplate.y + dialogTemplate.cy};
  // With a null or dead parent the dialog joins no child list.
  if (WinWindow* owner = WinLiveWindow(parent)) owner->children.push_back(dialog);
  HWND firstControl = nullptr;
  for (const WinDialogItem& item : dialogTemplate.items) {
    HWND control = AddTemplateControl(dialog, instance, item);
    if (firstControl == nullptr) firstControl = control;
  }
  // Sent only once all controls exist, so the procedure can look them up. A nonzero answer asks
  // for the focus on the template's first control, which is checked again because the procedure
  // may have destroyed it.
  if (SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstControl), param) != 0 &&
      firstControl != nullptr && WinLiveWindow(firstControl) != nullptr)
    SetFocus(firstControl);
  // Null when the procedure destroyed the dialog. One that merely called EndDialog is still alive
  // here and is returned with its ended mark.
  return WinLiveWindow(dialog) != nullptr ? dialog : nullptr;
}

// Hands the dialog to the modal driver until it ends, then destroys it.
INT_PTR RunModal(HWND dialog) {
  if (dialog == nullptr) return -1;
  // A copy, so a driver that installs another one while it runs does not replace the one being
  // executed.
  UiModalDriver driver = WinUi().modalDriver;
  // A dialog ended during WM_INITDIALOG skips the driver and goes straight to its result.
  if (!dialog->info.ended && driver) driver(dialog);
  if (WinLiveWindow(dialog) == nullptr) return -1;
  // Read before DestroyWindow, since the result lives in the window. A driver that returns without
  // the dialog having ended gives -1, the same as a dialog that could not be made.
  const INT_PTR result = dialog->info.ended ? dialog->info.endResult : -1;
  DestroyWindow(dialog);
  return result;
}

}  // namespace

HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC procedure,
                        LPARAM param) {
  const auto id = reinterpret_cast<uintptr_t>(name);
  std::vector<uint8_t> bytes;
  WinDialogTemplate dialogTemplate;
  if (id == 0 || id > 0xFFFF ||
      !WinFindResource(instance, kWinResourceDialog, static_cast<uint16_t>(id), &bytes) ||
      !WinDecodeDialog(bytes, &dialogTemplate))
    return nullptr;
  return CreateDialogFromTemplate(instance, static_cast<uint16_t>(id), dialogTemplate, parent,
                                  procedure, param);
}

INT_PTR UiDialogBoxFromTemplate(const WinDialogTemplate& dialogTemplate, HWND parent,
                                DLGPROC procedure, LPARAM param) {
  // There is no module here, so the dialog gets id 0 and its pictures are looked up with a null
  // instance.
  return RunModal(CreateDialogFromTemplate(nullptr, 0, dialogTemplate, parent, procedure, param));
}

// A frame has no procedure, so WinDialogMessage gives it the built-in answers, and no
// WM_INITDIALOG is sent.
HWND UiCreateFrame(HWND parent, const std::u16string& title) {
  HWND frame = WinNewWindow(parent);
  frame->dialog = true;
  frame->info.className = "dialog";
  frame->info.text = title;
  if (WinWindow* owner = WinLiveWindow(parent)) owner->children.push_back(frame);
  return frame;
}

INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC procedure,
                        LPARAM param) {
  return RunModal(CreateDialogParamW(instance, name, parent, procedure, param));
}

// Only marks and hides the dialog. RunModal destroys it after the driver returns; a dialog made
// with CreateDialogParamW stays alive until someone calls DestroyWindow. A second call overwrites
// the first result.
BOOL EndDialog(HWND dialog, INT_PTR result) {
  WinWindow* found = WinLiveWindow(dialog);
  if (found == nullptr || !found->dialog) return FALSE;
  found->info.ended = true;
  found->info.endResult = result;
  found->info.visible = false;
  return TRUE;
}

void UiSetModalDriver(UiModalDriver driver) { WinUi().modalDriver = std::move(driver); }

// Every box is recorded first, then answered by the oldest queued answer, else by the driver, else
// by a default.
int MessageBoxW(HWND, LPCWSTR text, LPCWSTR caption, UINT type) {
  WinUiState& ui = WinUi();
  const UiMessageBox box{text != nullptr ? text : u"", caption != nullptr ? caption : u"", type};
  UiMessageBoxDriver driver;
  {
    std::lock_guard<std::recursive_mutex> guard(ui.mutex);
    ui.boxes.push_back(box);
    if (!ui.boxAnswers.empty()) {
      const int answer = ui.boxAnswers.front();
      ui.boxAnswers.pop_front();
      return answer;
    }
    driver = ui.boxDriver;
  }
  // The person answers outside the lock: meanwhile the program goes on
  // working the windows.
  if (driver) return driver(box);
  // The low four bits of the type choose the buttons, the rest are icon and other flags: 0x24
  // masks to 4, MB_YESNO, and answers IDYES. Other button sets answer IDOK.
  return (type & 0xF) == MB_YESNO ? IDYES : IDOK;
}

void UiSetMessageBoxDriver(UiMessageBoxDriver driver) {
  WinUiState& ui = WinUi();
  std::lock_guard<std::recursive_mutex> guard(ui.mutex);
  ui.boxDriver = std::move(driver);
}

void UiQueueMessageBoxAnswer(int answer) {
  WinUiState& ui = WinUi();
  std::lock_guard<std::recursive_mutex> guard(ui.mutex);
  ui.boxAnswers.push_back(answer);
}

std::vector<UiMessageBox> UiMessageBoxes() {
  WinUiState& ui = WinUi();
  std::lock_guard<std::recursive_mutex> guard(ui.mutex);
  // Returned as a copy made under the lock, so the caller can walk it while further boxes are
  // recorded.
  return ui.boxes;
}

BOOL WinHelpA(HWND, const char* file, UINT command, ULONG_PTR data) {
  WinUiState& ui = WinUi();
  std::lock_guard<std::recursive_mutex> guard(ui.mutex);
  // The request is only recorded. `data` is kept as a bare number, so anything it points to is not
  // copied.
  ui.helpRequests.push_back({file != nullptr ? file : "", command, data});
  return TRUE;
}

std::vector<std::string> UiHelpRequests() {
  std::vector<std::string> lines;
  // UiHelpCalls locks and returns a copy, so no lock is needed here. A request for "a.hlp" with
  // command 1 and data 5 becomes "a.hlp 1 5".
  for (const UiHelpRequest& request : UiHelpCalls())
    lines.push_back(request.file + " " + std::to_string(request.command) + " " +
                    std::to_string(request.data));
  return lines;
}

std::vector<UiHelpRequest> UiHelpCalls() {
  WinUiState& ui = WinUi();
  std::lock_guard<std::recursive_mutex> guard(ui.mutex);
  return ui.helpRequests;
}

bool UiHelp(HWND control) {
  WinWindow* window = WinLiveWindow(control);
  if (window == nullptr || window->parent == nullptr) return false;
  // The structure lives on this stack frame, so the receiver may use the pointer only until its
  // handler returns.
  HELPINFO help{sizeof(HELPINFO), 1, window->info.id, control, 0, {0, 0}};
  SendMessageW(window->parent, WM_HELP, 0, reinterpret_cast<LPARAM>(&help));
  return true;
}

bool UiContextMenu(HWND control) {
  WinWindow* window = WinLiveWindow(control);
  if (window == nullptr || window->parent == nullptr) return false;
  // A position of -1 is how Windows marks a context menu asked for from the keyboard, without a
  // pointer position.
  SendMessageW(window->parent, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(control), -1);
  return true;
}
