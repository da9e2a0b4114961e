// The window model's records and what its files share. WinWindows.cpp: the
// registry of windows, message dispatch, window data, focus and text;
// WinDialog.cpp: dialogs, message boxes and help; WinDialogKeys.cpp: keys
// and the dialog's keyboard navigation; one file a control class
// (WinButton.cpp, WinEdit.cpp, WinUpDown.cpp, WinListBox.cpp for list and
// combo boxes, WinScrollBar.cpp, WinStatic.cpp); WinWindowPixels.cpp:
// placement, pixels and painting; WinCursor.cpp: cursors.
//
// Not to be confused with win32/WinWindowDirectory.h, the user-mode
// services' top-level windows that other processes find and send to.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "winui/WinWindows.h"

struct WinWindow {
  UiWindowInfo info;
  HWND parent = nullptr;
  DLGPROC procedure = nullptr;
  WNDPROC windowProcedure = nullptr;  // the built-in one until subclassed
  bool dialog = false;
  LONG_PTR messageResult = 0;
  LONG_PTR user = 0;
  LONG_PTR userData = 0;  // GWLP_USERDATA
  std::vector<LONG_PTR> itemData;
  std::vector<HWND> children;
  HGDIOBJ image = nullptr;          // a static control's picture
  HGDIOBJ ownedImage = nullptr;     // the one loaded from its template, deleted with it
  HGDIOBJ pixels = nullptr;         // made on first use
  std::vector<HDC> deviceContexts;  // from GetDC, not released yet
  int anchor = -1;                  // where an extended list box's shift-click range starts
};

struct WinCursor {
  UiCursorInfo info;
  HINSTANCE module = nullptr;
  std::vector<uint8_t> record;  // the resource's bytes, to tell a reloaded module apart
};

inline constexpr DWORD WS_TABSTOP = 0x00010000;
inline constexpr DWORD WS_GROUP = 0x00020000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
// The high word of a dialog's DM_GETDEFID answer.
inline constexpr WORD DC_HASDEFID = 0x534B;

// A message PostMessageW queued for UiPumpMessages.
struct WinPostedMessage {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// The model's state; `mutex` guards it.
struct WinUiState {
  std::recursive_mutex mutex;
  std::set<HWND> windows;
  HWND focus = nullptr;
  POINT cursorPosition{0, 0};  // screen pixels
  std::deque<WinPostedMessage> posted;
  UiModalDriver modalDriver;
  std::deque<int> boxAnswers;
  UiMessageBoxDriver boxDriver;
  std::vector<UiMessageBox> boxes;
  std::vector<UiHelpRequest> helpRequests;
  HCURSOR current = nullptr;  // null: the arrow, until a cursor is set
  bool cursorSet = false;
  std::map<std::u16string, LONG_PTR> classCursors;  // by lower-case class name
  std::vector<std::unique_ptr<WinCursor>> cursors;  // every one loaded, alive to the end
};

WinUiState& WinUi();

// The window behind a handle, or null when the handle names no live window.
WinWindow* WinLiveWindow(HWND window);
// A new window under `parent` (not added to its children) with the built-in
// procedure.
HWND WinNewWindow(HWND parent);
// A control that takes input now: alive, enabled and visible.
WinWindow* WinInputControl(HWND control);

// `text` with the ASCII capitals made small.
std::u16string WinLowerAscii(std::string_view text);
// Whether the window's class is `name`, ASCII letter case ignored.
bool WinIsClass(const WinWindow* window, std::string_view name);
// WM_GETTEXT's copy of `text` into the buffer `buffer` of `size` units,
// cut to fit with its terminating zero; the units copied.
LRESULT WinCopyText(const std::u16string& text, WPARAM size, LPARAM buffer);
// The control's WM_COMMAND notification `code` to its parent; the parent's answer.
LRESULT WinNotifyParent(HWND control, WORD code);

// A handler of the built-in procedures: true when it answers the message,
// with the answer in `answer`; false leaves the message to the next.
using WinMessageHandler = bool (*)(WinWindow* window, UINT message, WPARAM wParam, LPARAM lParam,
                                   LRESULT* answer);

// What the controls of one class do with messages by themselves: the part
// of the built-in procedure that is the class's own. Null handlers and zero
// codes do nothing and answer 0.
struct WinControlClass {
  std::string_view name;  // compared with ASCII letter case ignored
  // WM_GETDLGCODE's answer: what the control wants of the keyboard.
  LRESULT (*dialogCode)(const WinWindow* control);
  // The notifications the parent hears when the control gains and loses
  // the focus (WM_SETFOCUS, WM_KILLFOCUS).
  WORD setFocusCode;
  WORD killFocusCode;
  // WM_KEYDOWN (the key in wParam).
  void (*keyDown)(WinWindow* control, int key);
  // The messages of the class's own.
  WinMessageHandler message;
  // Messages of this class that every control answers, whatever its class,
  // because the model keeps their state for each: the edit selection, the
  // check, the up-down position and range.
  WinMessageHandler everyControl;
};

// The classes of the standard controls, one a file.
extern const WinControlClass kWinButtonClass, kWinEditClass, kWinUpDownClass, kWinComboBoxClass,
    kWinListBoxClass, kWinScrollBarClass, kWinStaticClass;

// What a dialog does with a message: its procedure first, then the
// defaults (DM_GETDEFID, WM_GETTEXT).
LRESULT WinDialogMessage(WinWindow* dialog, UINT message, WPARAM wParam, LPARAM lParam);

// EM_REPLACESEL of an edit or an editable combo box; nothing for another control.
void WinReplaceEditSelection(WinWindow* control, LPARAM text);

// The bitmap a picture control's template text names: "#" and the decimal
// ID of a bitmap resource of `instance`; null for any other text.
HGDIOBJ WinLoadPictureNamed(HINSTANCE instance, const std::u16string& text);
