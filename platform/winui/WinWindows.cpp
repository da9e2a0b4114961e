/*
 * Keeps a model of dialogs and controls in memory and delivers their messages. A handle is the
 * address of its WinWindow, and it counts as live only while it is in the shared state's window
 * set, so entry points look it up before using it. A message goes from UiDispatchMessage to the
 * window's current procedure, by default the built-in one, which hands it to the dialog code or to
 * the control's class. Posted messages wait in a queue until UiPumpMessages sends them. One
 * recursive mutex guards the shared state, and it is released before messages are sent, because
 * handlers may call back in or destroy windows.
 */
#include "winui/WinWindows.h"

#include <algorithm>
#include <string_view>

#include "winui/WinWindowsPriv.h"

// A static inside the function is made on first use, so the state is ready even for code that runs
// while other globals are being initialised.
WinUiState& WinUi() {
  static WinUiState state;
  return state;
}

// Only compares the handle with the set and never reads through it, so null and destroyed handles
// are fine to pass. The lock ends with the call: after sending a message, look the window up
// again, since a handler may have destroyed it.
WinWindow* WinLiveWindow(HWND window) {
  WinUiState& ui = WinUi();
  std::lock_guard<std::recursive_mutex> guard(ui.mutex);
  return ui.windows.count(window) != 0 ? window : nullptr;
}

namespace {

LRESULT BuiltInProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace

// Sets the link to the parent only; the parent's `children` list is not touched here, and
// GetDlgItem and DestroyTree go by that list. The window is freed by DestroyTree.
HWND WinNewWindow(HWND parent) {
  auto* window = new WinWindow;
  window->parent = parent;
  window->windowProcedure = BuiltInProcedure;
  WinUiState& ui = WinUi();
  std::lock_guard<std::recursive_mutex> guard(ui.mutex);
  ui.windows.insert(window);
  return window;
}

std::u16string WinLowerAscii(std::string_view text) {
  // Only A to Z change, whatever the locale; other characters pass through.
  std::u16string out;
  for (const char c : text)
    out.push_back(static_cast<char16_t>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
  return out;
}

bool WinIsClass(const WinWindow* window, std::string_view name) {
  return WinLowerAscii(window->info.className) == WinLowerAscii(name);
}

LRESULT WinCopyText(const std::u16string& text, WPARAM size, LPARAM buffer) {
  auto* out = reinterpret_cast<char16_t*>(buffer);
  if (out == nullptr || size == 0) return 0;
  // `size` counts the terminator. "hello" into a buffer of 4 copies "hel" and the null and answers
  // 3, so the answer never includes the terminator.
  const size_t units = std::min(text.size(), static_cast<size_t>(size - 1));
  std::copy_n(text.begin(), units, out);
  out[units] = u'\0';
  return static_cast<LRESULT>(units);
}

// Packs the control's id in the low word and the code in the high word. The parent handles it
// before this returns and may destroy the control, so callers must check again before touching it.
LRESULT WinNotifyParent(HWND control, WORD code) {
  WinWindow* window = WinLiveWindow(control);
  if (window == nullptr || window->parent == nullptr) return 0;
  return SendMessageW(window->parent, WM_COMMAND, MAKEWPARAM(window->info.id, code),
                      reinterpret_cast<LPARAM>(control));
}

// Filters what a person could operate. Only the control's own flags count, not those of its
// parent.
WinWindow* WinInputControl(HWND control) {
  WinWindow* window = WinLiveWindow(control);
  if (window == nullptr || !window->info.enabled || !window->info.visible) return nullptr;
  return window;
}

namespace {

// WM_SETTEXT, WM_GETTEXT and WM_GETTEXTLENGTH of a control of any class.
bool TextMessage(WinWindow* control, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* answer) {
  UiWindowInfo& info = control->info;
  switch (message) {
    case WM_SETTEXT:
      // A null pointer empties the text. The string is copied, so the caller's buffer is free
      // afterwards.
      info.text = lParam != 0 ? reinterpret_cast<const char16_t*>(lParam) : u"";
      *answer = TRUE;
      return true;
    case WM_GETTEXT:
      *answer = WinCopyText(info.text, wParam, lParam);
      return true;
    case WM_GETTEXTLENGTH:
      *answer = static_cast<LRESULT>(info.text.size());
      return true;
    default:
      return false;
  }
}

// Also the order in which the `everyControl` handlers are asked; the first one to accept a message
// ends the search.
constexpr const WinControlClass* kControlClasses[] = {
    &kWinButtonClass,  &kWinEditClass,      &kWinUpDownClass, &kWinComboBoxClass,
    &kWinListBoxClass, &kWinScrollBarClass, &kWinStaticClass,
};

// The class of a control; null for a class the model does not know.
const WinControlClass* ClassOf(const WinWindow* control) {
  for (const WinControlClass* kind : kControlClasses)
    if (WinIsClass(control, kind->name)) return kind;
  return nullptr;
}

// What a control of the class `kind` does with a message of its own.
LRESULT ClassMessage(const WinControlClass& kind, WinWindow* control, UINT message, WPARAM wParam,
                     LPARAM lParam) {
  LRESULT answer = 0;
  switch (message) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      // A code of 0 marks a class that tells its parent nothing about focus, such as the static
      // one.
      const WORD code = message == WM_SETFOCUS ? kind.setFocusCode : kind.killFocusCode;
      if (code != 0) WinNotifyParent(control, code);
      return 0;
    }
    case WM_GETDLGCODE:
      return kind.dialogCode != nullptr ? kind.dialogCode(control) : 0;
    case WM_KEYDOWN:
      if (kind.keyDown != nullptr) kind.keyDown(control, static_cast<int>(wParam));
      return 0;
    default:
      // What a handler wrote to `answer` counts only if it returned true.
      return kind.message != nullptr && kind.message(control, message, wParam, lParam, &answer)
                 ? answer
                 : 0;
  }
}

// What a control does with a message by itself: the messages every control
// answers, then those of its class; 0 for a message it does not know.
LRESULT ControlMessage(WinWindow* control, UINT message, WPARAM wParam, LPARAM lParam) {
  // Text and `everyControl` messages are settled before the class is looked up, so they work for a
  // control of unknown class too, and a class's own `message` handler never sees one that was
  // accepted here.
  LRESULT answer = 0;
  if (TextMessage(control, message, wParam, lParam, &answer)) return answer;
  for (const WinControlClass* kind : kControlClasses)
    if (kind->everyControl != nullptr &&
        kind->everyControl(control, message, wParam, lParam, &answer))
      return answer;
  const WinControlClass* kind = ClassOf(control);
  return kind != nullptr ? ClassMessage(*kind, control, message, wParam, lParam) : 0;
}

// The procedure each window starts with. Code that replaces it through GWLP_WNDPROC gets this one
// back as the previous value and can pass messages on to it with CallWindowProcW.
LRESULT BuiltInProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WinWindow* found = WinLiveWindow(window);
  if (found == nullptr) return 0;
  return found->dialog ? WinDialogMessage(found, message, wParam, lParam)
                       : ControlMessage(found, message, wParam, lParam);
}

// Children go first, then the window hears WM_DESTROY while it is still live, and only then is it
// unlinked and freed.
void DestroyTree(HWND window) {
  WinWindow* found = WinLiveWindow(window);
  if (found == nullptr) return;
  // Walks a copy, because each child erases itself from the parent's list as it goes.
  for (HWND child : std::vector<HWND>(found->children)) DestroyTree(child);
  SendMessageW(window, WM_DESTROY, 0, 0);
  // The WM_DESTROY handler may have destroyed the window itself; going on with the old pointer
  // would free it twice.
  found = WinLiveWindow(window);
  if (found == nullptr) return;
  WinUiState& ui = WinUi();
  {
    // Set, focus and queue are cleared under one lock, so no thread can find the handle in one of
    // them after it has left another. `found` itself stays allocated until the delete below.
    std::lock_guard<std::recursive_mutex> guard(ui.mutex);
    ui.windows.erase(window);
    if (ui.focus == window) ui.focus = nullptr;
    std::erase_if(ui.posted,
                  [&](const WinPostedMessage& posted) { return posted.window == window; });
  }
  if (WinWindow* parent = WinLiveWindow(found->parent)) std::erase(parent->children, window);
  // Only `ownedImage` belongs to the window. A picture set with STM_SETIMAGE is in `image` and is
  // not deleted here.
  if (found->ownedImage != nullptr) DeleteObject(found->ownedImage);
  for (HDC dc : found->deviceContexts) DeleteDC(dc);
  if (found->pixels != nullptr) DeleteObject(found->pixels);
  delete found;
}

}  // namespace

LRESULT UiDispatchMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WinWindow* found = WinLiveWindow(window);
  if (found == nullptr) return 0;
  // The procedure is read afresh for each message, so a replacement takes effect from the next
  // message on. It is called without a null check, which is why SetWindowLongPtrW refuses null.
  return found->windowProcedure(window, message, wParam, lParam);
}

LRESULT CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wParam,
                        LPARAM lParam) {
  return procedure != nullptr ? procedure(window, message, wParam, lParam) : 0;
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (WinLiveWindow(window) == nullptr) return FALSE;
  WinUiState& ui = WinUi();
  std::lock_guard<std::recursive_mutex> guard(ui.mutex);
  // Only queued: pointers in wParam or lParam must stay valid until UiPumpMessages delivers the
  // message.
  ui.posted.push_back({window, message, wParam, lParam});
  return TRUE;
}

// Delivers in the order of posting until the queue is empty, including what handlers post
// meanwhile, and answers how many were sent.
size_t UiPumpMessages() {
  size_t delivered = 0;
  WinUiState& ui = WinUi();
  while (true) {
    WinPostedMessage next{};
    {
      std::lock_guard<std::recursive_mutex> guard(ui.mutex);
      if (ui.posted.empty()) return delivered;
      next = ui.posted.front();
      // Taken off the queue before it is sent, so a handler that pumps messages itself does not
      // get the same one again.
      ui.posted.pop_front();
    }
    SendMessageW(next.window, next.message, next.wParam, next.lParam);
    ++delivered;
  }
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  return SendMessageW(GetDlgItem(dialog, id), message, wParam, lParam);
}

BOOL IsWindow(HWND window) { return WinLiveWindow(window) != nullptr; }

namespace {

// Destroys a dialog or control with its children; reached through
// DestroyWindow, which hands the model the windows that are its own.
BOOL DestroyModelWindow(HWND window) {
  if (WinLiveWindow(window) == nullptr) return FALSE;
  DestroyTree(window);
  return TRUE;
}

bool OwnsWindow(HWND window) { return WinLiveWindow(window) != nullptr; }

// SendMessageW and DestroyWindow live in the library below, beside the
// windows of other processes; they reach this model's windows through these
// hooks, installed when this library loads.
const WinWindowModelHooks kModelHooks{OwnsWindow, UiDispatchMessage, DestroyModelWindow};

// Ties the hooks to the lifetime of this library: the destructor withdraws them at unload, so the
// library below is not left with pointers into code that is gone.
struct InstallModelHooks {
  InstallModelHooks() { WinSetWindowModelHooks(&kModelHooks); }
  ~InstallModelHooks() { WinSetWindowModelHooks(nullptr); }
} gInstallModelHooks;

}  // namespace

HWND GetParent(HWND window) {
  WinWindow* found = WinLiveWindow(window);
  return found != nullptr ? found->parent : nullptr;
}

// Looks at direct children only. If several share an id, the first in the list is found.
HWND GetDlgItem(HWND dialog, int id) {
  WinWindow* found = WinLiveWindow(dialog);
  if (found == nullptr) return nullptr;
  for (HWND child : found->children)
    if (child->info.id == id) return child;
  return nullptr;
}

// 0 stands for an unknown window as well as for an id of 0.
int GetDlgCtrlID(HWND window) {
  WinWindow* found = WinLiveWindow(window);
  return found != nullptr ? found->info.id : 0;
}

// An unknown window, an unknown index and a stored 0 all read as 0.
LONG_PTR GetWindowLongPtrW(HWND window, int index) {
  WinWindow* found = WinLiveWindow(window);
  if (found == nullptr) return 0;
  switch (index) {
    case DWLP_MSGRESULT:
      return found->messageResult;
    case DWLP_DLGPROC:
      return reinterpret_cast<LONG_PTR>(found->procedure);
    case DWLP_USER:
      return found->user;
    case GWLP_WNDPROC:
      return reinterpret_cast<LONG_PTR>(found->windowProcedure);
    case GWLP_USERDATA:
      return found->userData;
    case GWL_STYLE:
      return static_cast<LONG_PTR>(found->info.style);
    default:
      return 0;
  }
}

// Answers the value replaced. An index not listed stores nothing and answers 0.
LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value) {
  WinWindow* found = WinLiveWindow(window);
  if (found == nullptr) return 0;
  LONG_PTR previous = 0;
  switch (index) {
    case DWLP_MSGRESULT:
      previous = found->messageResult;
      found->messageResult = value;
      break;
    case DWLP_DLGPROC:
      previous = reinterpret_cast<LONG_PTR>(found->procedure);
      found->procedure = reinterpret_cast<DLGPROC>(value);
      break;
    case DWLP_USER:
      previous = found->user;
      found->user = value;
      break;
    case GWLP_WNDPROC:
      // A null procedure is ignored and the old one stays, because messages are sent through this
      // pointer unchecked.
      if (value == 0) break;
      previous = reinterpret_cast<LONG_PTR>(found->windowProcedure);
      found->windowProcedure = reinterpret_cast<WNDPROC>(value);
      break;
    case GWLP_USERDATA:
      previous = found->userData;
      found->userData = value;
      break;
    case GWL_STYLE:
      previous = static_cast<LONG_PTR>(found->info.style);
      found->info.style = static_cast<DWORD>(value);
      break;
    default:
      break;
  }
  return previous;
}

BOOL EnableWindow(HWND window, BOOL enable) {
  WinWindow* found = WinLiveWindow(window);
  if (found == nullptr) return FALSE;
  // The answer is about the state before the call: disabling an enabled window gives FALSE,
  // enabling it again gives TRUE.
  const bool wasDisabled = !found->info.enabled;
  found->info.enabled = enable != FALSE;
  return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND window) {
  WinWindow* found = WinLiveWindow(window);
  return found != nullptr && found->info.enabled ? TRUE : FALSE;
}

BOOL ShowWindow(HWND window, int command) {
  WinWindow* found = WinLiveWindow(window);
  if (found == nullptr) return FALSE;
  const bool wasVisible = found->info.visible;
  // Every command but SW_HIDE just means visible. The answer is again the earlier state.
  found->info.visible = command != SW_HIDE;
  return wasVisible ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND window) {
  WinWindow* found = WinLiveWindow(window);
  return found != nullptr && found->info.visible ? TRUE : FALSE;
}

namespace {

// A control of a dialog: the windows that hear the focus messages.
bool IsControl(HWND window) {
  WinWindow* found = WinLiveWindow(window);
  return found != nullptr && !found->dialog;
}

}  // namespace

// Moves the focus and answers the window that had it. Null takes the focus from every window; an
// unknown window or the one already focused changes nothing and sends nothing.
HWND SetFocus(HWND window) {
  WinUiState& ui = WinUi();
  HWND previous = nullptr;
  {
    std::lock_guard<std::recursive_mutex> guard(ui.mutex);
    previous = ui.focus;
    // WinLiveWindow takes the same mutex again, which works because it is recursive.
    if (window != nullptr && WinLiveWindow(window) == nullptr) return previous;
    if (previous == window) return previous;
    ui.focus = window;
  }
  // The controls hear of it outside the lock, as any message is delivered.
  if (IsControl(previous))
    SendMessageW(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
  // The control losing focus may have moved it elsewhere or destroyed the new window while
  // handling WM_KILLFOCUS; then WM_SETFOCUS would be out of date and is not sent.
  if (IsControl(window) && GetFocus() == window)
    SendMessageW(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
  return previous;
}

HWND GetFocus() {
  WinUiState& ui = WinUi();
  std::lock_guard<std::recursive_mutex> guard(ui.mutex);
  return ui.focus;
}

BOOL SetWindowTextW(HWND window, LPCWSTR text) {
  if (WinLiveWindow(window) == nullptr) return FALSE;
  // Goes through the window's procedure, so a replaced one sees the change, whereas GetWindowTextW
  // reads the stored text directly.
  SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
  return TRUE;
}

int GetWindowTextW(HWND window, LPWSTR buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  // Done before the lookup, so the caller has an empty string even when the window is unknown.
  buffer[0] = u'\0';
  WinWindow* found = WinLiveWindow(window);
  if (found == nullptr) return 0;
  return static_cast<int>(
      WinCopyText(found->info.text, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
  return SetWindowTextW(GetDlgItem(dialog, id), text);
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int size) {
  return static_cast<UINT>(GetWindowTextW(GetDlgItem(dialog, id), buffer, size));
}

bool UiGetWindowInfo(HWND window, UiWindowInfo* info) {
  WinWindow* found = WinLiveWindow(window);
  if (found == nullptr) return false;
  *info = found->info;
  return true;
}

// Answers a copy of the list, so the caller may destroy the windows while walking it.
std::vector<HWND> UiChildren(HWND dialog) {
  WinWindow* found = WinLiveWindow(dialog);
  return found != nullptr ? found->children : std::vector<HWND>();
}

// Clears what was recorded or prepared, and drops posted messages undelivered. The windows and the
// focus stay as they are.
void UiResetRecords() {
  WinUiState& ui = WinUi();
  std::lock_guard<std::recursive_mutex> guard(ui.mutex);
  ui.boxes.clear();
  ui.helpRequests.clear();
  ui.boxAnswers.clear();
  ui.posted.clear();
  ui.current = nullptr;
  ui.cursorSet = false;
  ui.classCursors.clear();
  ui.cursorPosition = POINT{0, 0};
}

// Counts controls as well as dialogs, since WinNewWindow enters both in the one set.
size_t UiWindowCount() {
  WinUiState& ui = WinUi();
  std::lock_guard<std::recursive_mutex> guard(ui.mutex);
  return ui.windows.size();
}
