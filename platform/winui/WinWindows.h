// user32 in the driver's process: windows, dialogs built from the resource
// module's templates, the standard controls, and message boxes.
//
// Stand-in difference: nothing is shown. Windows live in this process's
// registry of windows (a handle is valid from its creation to its
// destruction; other values are refused), messages are delivered by direct
// calls, and the person at the screen is the model's driver: a test, or a
// program that turns requests into the same calls (UiClick, UiType,
// UiSelect, UiSpin, UiScroll, UiKey, UiPaint, UiClickAt, UiHelp). Every
// window has a window procedure (GWLP_WNDPROC): every message sent to it,
// the drivers' input included, goes through it, and the built-in one does
// what the control does by itself, so a program may subclass a control and
// call on with CallWindowProcW. Every window keeps 32-bit
// pixels, 2 to a dialog unit, made on first use and filled with the button
// face: what its device contexts (GetDC, WM_DRAWITEM) draw. Nothing else
// paints them; the controls' own looks are the viewer's. Owner-drawn items
// paint into a device context that draws into their pixels and records the
// text and escapes it gets in a log.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "win32/WinDriverUI.h"
#include "win32/WinGdi.h"
#include "win32/WinLoader.h"
#include "win32/WinResourceFile.h"
#include "win32/WinUserName.h"
#include "win32/WinWindowDirectory.h"

using LRESULT = intptr_t;
using INT_PTR = intptr_t;
using UINT_PTR = uintptr_t;
using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);
// WNDPROC (win32/WinWindowDirectory.h) is a window's procedure.

// Messages.
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_GETTEXT = 0x000D;
inline constexpr UINT WM_GETTEXTLENGTH = 0x000E;
inline constexpr UINT WM_SETCURSOR = 0x0020;
inline constexpr UINT WM_DRAWITEM = 0x002B;
inline constexpr UINT WM_NOTIFY = 0x004E;
inline constexpr UINT WM_HELP = 0x0053;
inline constexpr UINT WM_CONTEXTMENU = 0x007B;
inline constexpr UINT WM_GETDLGCODE = 0x0087;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_HSCROLL = 0x0114;
inline constexpr UINT WM_VSCROLL = 0x0115;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
inline constexpr WPARAM MK_LBUTTON = 0x0001;
inline constexpr UINT DM_GETDEFID = WM_USER;
inline constexpr UINT DM_SETDEFID = WM_USER + 1;

// Buttons.
inline constexpr UINT BM_GETCHECK = 0x00F0;
inline constexpr UINT BM_SETCHECK = 0x00F1;
// A push button's kind (wParam: BS_PUSHBUTTON or BS_DEFPUSHBUTTON) becomes
// its style's low bits; the rest of the style stays. Stand-in difference:
// `redraw` (lParam) is ignored.
inline constexpr UINT BM_SETSTYLE = 0x00F4;
// A click as the person makes it: the focus moves to the button, check
// boxes toggle, radio buttons take the check, the parent hears BN_CLICKED.
inline constexpr UINT BM_CLICK = 0x00F5;
inline constexpr WPARAM BST_UNCHECKED = 0;
inline constexpr WPARAM BST_CHECKED = 1;
inline constexpr WPARAM BST_INDETERMINATE = 2;
inline constexpr WORD BN_CLICKED = 0;
inline constexpr DWORD BS_PUSHBUTTON = 0x0;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
inline constexpr DWORD BS_CHECKBOX = 0x2;
inline constexpr DWORD BS_AUTOCHECKBOX = 0x3;
inline constexpr DWORD BS_RADIOBUTTON = 0x4;
inline constexpr DWORD BS_3STATE = 0x5;
inline constexpr DWORD BS_AUTO3STATE = 0x6;
inline constexpr DWORD BS_GROUPBOX = 0x7;
inline constexpr DWORD BS_AUTORADIOBUTTON = 0x9;
inline constexpr DWORD BS_OWNERDRAW = 0xB;
inline constexpr DWORD BS_TYPEMASK = 0xF;
inline constexpr DWORD SS_BITMAP = 0xE;
inline constexpr DWORD SS_OWNERDRAW = 0xD;
inline constexpr DWORD SS_TYPEMASK = 0x1F;

// Pictures: LoadImageW's kind and flags, a static control's image.
inline constexpr UINT IMAGE_BITMAP = 0;
inline constexpr UINT LR_DEFAULTCOLOR = 0x0000;
inline constexpr UINT LR_LOADFROMFILE = 0x0010;
inline constexpr UINT LR_DEFAULTSIZE = 0x0040;
inline constexpr UINT LR_CREATEDIBSECTION = 0x2000;
inline constexpr UINT LR_SHARED = 0x8000;
inline constexpr UINT STM_SETIMAGE = 0x0172;
inline constexpr UINT STM_GETIMAGE = 0x0173;

// Edits, combo boxes, list boxes, up-downs.
inline constexpr WORD EN_SETFOCUS = 0x0100;
inline constexpr WORD EN_KILLFOCUS = 0x0200;
inline constexpr WORD EN_CHANGE = 0x0300;
inline constexpr UINT EM_GETSEL = 0x00B0;
inline constexpr UINT EM_SETSEL = 0x00B1;
// Replaces the selected text (lParam) and puts the caret after it; the
// parent hears EN_CHANGE. Stand-in difference: a combo box with an edit
// (CBS_SIMPLE, CBS_DROPDOWN) takes it too, for its edit, and the parent
// hears CBN_EDITCHANGE.
inline constexpr UINT EM_REPLACESEL = 0x00C2;
// A combo box's kind (its style's low bits): CBS_SIMPLE and CBS_DROPDOWN
// have an edit the person types in, CBS_DROPDOWNLIST only the list.
inline constexpr DWORD CBS_SIMPLE = 0x1;
inline constexpr DWORD CBS_DROPDOWN = 0x2;
inline constexpr DWORD CBS_DROPDOWNLIST = 0x3;
inline constexpr UINT CB_GETEDITSEL = 0x0140;
inline constexpr UINT CB_SETEDITSEL = 0x0142;
inline constexpr UINT CB_ADDSTRING = 0x0143;
inline constexpr UINT CB_GETCOUNT = 0x0146;
inline constexpr UINT CB_DELETESTRING = 0x0144;
inline constexpr UINT CB_GETCURSEL = 0x0147;
inline constexpr UINT CB_GETLBTEXT = 0x0148;
inline constexpr UINT CB_GETLBTEXTLEN = 0x0149;
inline constexpr UINT CB_RESETCONTENT = 0x014B;
inline constexpr UINT CB_SETCURSEL = 0x014E;
inline constexpr UINT CB_GETITEMDATA = 0x0150;
inline constexpr UINT CB_SETITEMDATA = 0x0151;
inline constexpr UINT CB_FINDSTRINGEXACT = 0x0158;
inline constexpr WORD CBN_SELCHANGE = 1;
inline constexpr WORD CBN_SETFOCUS = 3;
inline constexpr WORD CBN_KILLFOCUS = 4;
inline constexpr WORD CBN_EDITCHANGE = 5;
// A list box with LBS_MULTIPLESEL (a click toggles an item) or
// LBS_EXTENDEDSEL (a click selects one item, with MK_CONTROL it toggles,
// with MK_SHIFT it selects the run from the last item clicked) lets the
// person select any number of items: LB_SETSEL, LB_SELITEMRANGE,
// LB_GETSELCOUNT and LB_GETSELITEMS serve it (LB_ERR for a single-selection
// list), LB_SETCURSEL is LB_ERR and LB_GETCURSEL answers the item with the
// focus frame.
inline constexpr DWORD LBS_MULTIPLESEL = 0x0008;
inline constexpr DWORD LBS_EXTENDEDSEL = 0x0800;
inline constexpr WPARAM MK_SHIFT = 0x0004;
inline constexpr WPARAM MK_CONTROL = 0x0008;
inline constexpr UINT LB_ADDSTRING = 0x0180;
inline constexpr UINT LB_DELETESTRING = 0x0182;
inline constexpr UINT LB_RESETCONTENT = 0x0184;
// wParam TRUE selects, FALSE deselects the item lParam (-1: every item).
inline constexpr UINT LB_SETSEL = 0x0185;
inline constexpr UINT LB_SETCURSEL = 0x0186;
// Positive when the item wParam is selected, 0 when not.
inline constexpr UINT LB_GETSEL = 0x0187;
inline constexpr UINT LB_GETCURSEL = 0x0188;
inline constexpr UINT LB_GETTEXT = 0x0189;
inline constexpr UINT LB_GETTEXTLEN = 0x018A;
inline constexpr UINT LB_GETCOUNT = 0x018B;
inline constexpr UINT LB_GETSELCOUNT = 0x0190;
// Fills the int buffer lParam with at most wParam selected items, in list
// order; answers how many it placed.
inline constexpr UINT LB_GETSELITEMS = 0x0191;
inline constexpr UINT LB_GETITEMDATA = 0x0199;
inline constexpr UINT LB_SETITEMDATA = 0x019A;
// wParam TRUE selects, FALSE deselects the items from LOWORD(lParam) to
// HIWORD(lParam), either order, the last cut to the list.
inline constexpr UINT LB_SELITEMRANGE = 0x019B;
inline constexpr UINT LB_FINDSTRINGEXACT = 0x01A2;
inline constexpr WORD LBN_SELCHANGE = 1;
inline constexpr LRESULT CB_ERR = -1;
inline constexpr LRESULT LB_ERR = -1;
// UDM_SETRANGE's lParam is MAKELPARAM(upper, lower), 16-bit signed each;
// UDM_GETPOS answers the position in the low word (high word 0).
inline constexpr UINT UDM_SETRANGE = WM_USER + 101;
inline constexpr UINT UDM_GETRANGE = WM_USER + 102;
inline constexpr UINT UDM_SETPOS = WM_USER + 103;
inline constexpr UINT UDM_GETPOS = WM_USER + 104;
inline constexpr UINT UDM_SETRANGE32 = WM_USER + 111;
inline constexpr UINT UDM_GETRANGE32 = WM_USER + 112;
inline constexpr UINT UDM_SETPOS32 = WM_USER + 113;
inline constexpr UINT UDM_GETPOS32 = WM_USER + 114;
inline constexpr UINT UDN_DELTAPOS = static_cast<UINT>(-722);

// Scroll bars: the controls of class "scrollbar", SBS_HORZ or SBS_VERT. The
// person's action reaches the parent as WM_HSCROLL (WM_VSCROLL for a
// vertical bar) with the code in the low word of wParam, the thumb's
// position (16 bits) in the high word for SB_THUMBTRACK and
// SB_THUMBPOSITION, and the bar in lParam. The bar does not move its thumb
// itself: the receiver sets the position.
inline constexpr DWORD SBS_HORZ = 0x0;
inline constexpr DWORD SBS_VERT = 0x1;
inline constexpr WORD SB_LINEUP = 0;
inline constexpr WORD SB_LINELEFT = 0;
inline constexpr WORD SB_LINEDOWN = 1;
inline constexpr WORD SB_LINERIGHT = 1;
inline constexpr WORD SB_PAGEUP = 2;
inline constexpr WORD SB_PAGELEFT = 2;
inline constexpr WORD SB_PAGEDOWN = 3;
inline constexpr WORD SB_PAGERIGHT = 3;
inline constexpr WORD SB_THUMBPOSITION = 4;
inline constexpr WORD SB_THUMBTRACK = 5;
inline constexpr WORD SB_TOP = 6;
inline constexpr WORD SB_LEFT = 6;
inline constexpr WORD SB_BOTTOM = 7;
inline constexpr WORD SB_RIGHT = 7;
inline constexpr WORD SB_ENDSCROLL = 8;
// Which bar the scroll functions address. Stand-in difference: windows
// have no scroll bars of their own, so only SB_CTL (a scroll-bar control)
// is served; the functions fail for SB_HORZ and SB_VERT.
inline constexpr int SB_HORZ = 0;
inline constexpr int SB_VERT = 1;
inline constexpr int SB_CTL = 2;
inline constexpr UINT SIF_RANGE = 0x0001;
inline constexpr UINT SIF_PAGE = 0x0002;
inline constexpr UINT SIF_POS = 0x0004;
inline constexpr UINT SIF_DISABLENOSCROLL = 0x0008;
inline constexpr UINT SIF_TRACKPOS = 0x0010;
inline constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
// What SetScrollInfo and GetScrollInfo send the bar (wParam redraw, lParam
// the record), so a subclass sees them.
inline constexpr UINT SBM_SETSCROLLINFO = 0x00E9;
inline constexpr UINT SBM_GETSCROLLINFO = 0x00EA;
struct SCROLLINFO {
  UINT cbSize;
  UINT fMask;
  int nMin;
  int nMax;
  UINT nPage;
  int nPos;
  int nTrackPos;
};
// Sets what fMask names, then keeps it consistent: a minimum above the
// maximum makes the range that one value, the page holds at most the whole
// range (max - min + 1), and the position lies in [min, max - (page - 1)]
// (the thumb covers a page). Answers the position. 0 (nothing set) for a
// window that is no scroll bar, another bar than SB_CTL, a null record or
// a cbSize other than sizeof(SCROLLINFO). SIF_DISABLENOSCROLL and `redraw`
// are ignored: nothing is drawn.
int SetScrollInfo(HWND window, int bar, const SCROLLINFO* info, BOOL redraw);
// Fills what fMask names (SIF_TRACKPOS: where the person put the thumb
// last, UiScroll's thumb codes, or the position set since); FALSE as above.
BOOL GetScrollInfo(HWND window, int bar, SCROLLINFO* info);
// SetScrollInfo with SIF_POS; answers the position before (0 on failure).
int SetScrollPos(HWND window, int bar, int position, BOOL redraw);
int GetScrollPos(HWND window, int bar);
// SetScrollInfo with SIF_RANGE; FALSE on failure or a range wider than INT_MAX.
BOOL SetScrollRange(HWND window, int bar, int minimum, int maximum, BOOL redraw);
BOOL GetScrollRange(HWND window, int bar, int* minimum, int* maximum);

// Keys: WM_KEYDOWN's wParam, WM_GETDLGCODE's wParam.
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;
inline constexpr int VK_PRIOR = 0x21;
inline constexpr int VK_NEXT = 0x22;
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_DELETE = 0x2E;
// WM_GETDLGCODE's answers: what a control wants of the keyboard, so that
// the dialog leaves those keys to it.
inline constexpr LRESULT DLGC_WANTARROWS = 0x0001;
inline constexpr LRESULT DLGC_WANTTAB = 0x0002;
inline constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
inline constexpr LRESULT DLGC_HASSETSEL = 0x0008;
inline constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
inline constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
inline constexpr LRESULT DLGC_RADIOBUTTON = 0x0040;
inline constexpr LRESULT DLGC_WANTCHARS = 0x0080;
inline constexpr LRESULT DLGC_STATIC = 0x0100;
inline constexpr LRESULT DLGC_BUTTON = 0x2000;

// Property-sheet page notifications.
inline constexpr UINT PSN_SETACTIVE = static_cast<UINT>(-200);
inline constexpr UINT PSN_KILLACTIVE = static_cast<UINT>(-201);
inline constexpr UINT PSN_APPLY = static_cast<UINT>(-202);
inline constexpr UINT PSN_RESET = static_cast<UINT>(-203);
inline constexpr UINT PSN_HELP = static_cast<UINT>(-205);
// What a page answers PSN_APPLY with (in DWLP_MSGRESULT): applied, or not,
// with the sheet kept open on that page or on the page shown.
inline constexpr LRESULT PSNRET_NOERROR = 0;
inline constexpr LRESULT PSNRET_INVALID = 1;
inline constexpr LRESULT PSNRET_INVALID_NOCHANGEPAGE = 2;

// Window data slots of a dialog (GetWindowLongPtrW / SetWindowLongPtrW).
inline constexpr int DWLP_MSGRESULT = 0;
inline constexpr int DWLP_DLGPROC = 8;
inline constexpr int DWLP_USER = 16;
inline constexpr int DWL_USER = DWLP_USER;
// Window data of any window: its procedure, the program's own value, its style.
inline constexpr int GWLP_WNDPROC = -4;
inline constexpr int GWL_STYLE = -16;
inline constexpr int GWLP_USERDATA = -21;

// Message boxes.
inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_OKCANCEL = 0x1;
inline constexpr UINT MB_YESNO = 0x4;
inline constexpr UINT MB_ICONHAND = 0x10;
inline constexpr UINT MB_ICONERROR = MB_ICONHAND;
inline constexpr UINT MB_ICONSTOP = MB_ICONHAND;
inline constexpr UINT MB_ICONQUESTION = 0x20;
inline constexpr UINT MB_ICONEXCLAMATION = 0x30;
inline constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr UINT MB_ICONINFORMATION = 0x40;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
inline constexpr int IDCLOSE = 8;

inline constexpr WORD LOWORD(uintptr_t value) { return static_cast<WORD>(value & 0xFFFF); }
inline constexpr WORD HIWORD(uintptr_t value) { return static_cast<WORD>((value >> 16) & 0xFFFF); }
inline constexpr WPARAM MAKEWPARAM(WORD low, WORD high) {
  return static_cast<WPARAM>(low) | static_cast<WPARAM>(high) << 16;
}
inline constexpr LPARAM MAKELPARAM(WORD low, WORD high) {
  return static_cast<LPARAM>(static_cast<DWORD>(low) | static_cast<DWORD>(high) << 16);
}
// An integer resource ID in place of a name.
inline LPCWSTR MAKEINTRESOURCEW(uint16_t id) {
  return reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(id));
}

struct NMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};
struct NMUPDOWN {
  NMHDR hdr;
  int iPos;
  int iDelta;
};
struct PSHNOTIFY {
  NMHDR hdr;
  LPARAM lParam;
};
struct DRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemAction;
  UINT itemState;
  HWND hwndItem;
  HDC hDC;
  RECT rcItem;
  ULONG_PTR itemData;
};
struct HELPINFO {
  UINT cbSize;
  int iContextType;
  int iCtrlId;
  HANDLE hItemHandle;
  ULONG_PTR dwContextId;
  POINT MousePos;
};
inline constexpr UINT ODT_BUTTON = 4;
inline constexpr UINT ODT_STATIC = 5;
inline constexpr UINT ODA_DRAWENTIRE = 1;
inline constexpr UINT ODS_SELECTED = 0x0001;
inline constexpr UINT ODS_FOCUS = 0x0010;

// Draws the dotted focus frame along the inside of `rect` (logical units)
// by inverting every other pixel of its edges, so a second call takes it
// away. FALSE for a null context or rectangle.
BOOL DrawFocusRect(HDC dc, const RECT* rect);

// Cursors. A cursor is shared: LoadCursorW answers the same handle for the
// same picture, and nobody destroys it.
struct WinCursor;
using HCURSOR = WinCursor*;
inline const LPCWSTR IDC_ARROW = MAKEINTRESOURCEW(32512);
inline const LPCWSTR IDC_WAIT = MAKEINTRESOURCEW(32514);
inline constexpr int GCL_HCURSOR = -12;
inline constexpr WORD HTCLIENT = 1;
// The cursor resource `name` (an integer resource) of the module
// `instance`, or with a null instance the system's IDC_ARROW or IDC_WAIT;
// null for anything else.
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);
// Makes `cursor` the pointer's picture (null: none) and answers the previous one.
HCURSOR SetCursor(HCURSOR cursor);
// The class cursor (GCL_HCURSOR) of the window's class; every class starts
// with the arrow. Stand-in difference: classes are the controls' class
// names, and other indexes answer 0 and change nothing.
ULONG_PTR GetClassLongPtrW(HWND window, int index);
// Answers the previous value; 0 for an unknown window.
ULONG_PTR SetClassLongPtrW(HWND window, int index, LONG_PTR value);

// Queues the message for UiPumpMessages; FALSE for an unknown window.
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);

BOOL IsWindow(HWND window);
HWND GetParent(HWND window);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND window);
// Setting GWLP_WNDPROC subclasses the window: answers the procedure it had,
// which the new one calls on through CallWindowProcW (a null procedure is
// refused: 0, nothing changes). GWL_STYLE answers the style and sets it.
// Other indexes of controls answer 0.
LONG_PTR GetWindowLongPtrW(HWND window, int index);
LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value);
// Calls `procedure` with the message; 0 for a null procedure.
LRESULT CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL EnableWindow(HWND window, BOOL enable);  // answers whether it was disabled
BOOL IsWindowEnabled(HWND window);
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOW = 5;
BOOL ShowWindow(HWND window, int command);  // answers whether it was visible
BOOL IsWindowVisible(HWND window);
// Moves the keyboard focus and answers the window that had it. A control
// losing it hears WM_KILLFOCUS (wParam the window gaining it), then the
// control gaining it WM_SETFOCUS (wParam the one that lost it); an edit's
// built-in procedure tells its parent EN_KILLFOCUS / EN_SETFOCUS, a combo
// box's CBN_KILLFOCUS / CBN_SETFOCUS. A null window takes the focus away.
// The focus stays where it is for an unknown window. Stand-in difference:
// dialogs hear neither message.
HWND SetFocus(HWND window);
HWND GetFocus();
BOOL SetWindowTextW(HWND window, LPCWSTR text);
int GetWindowTextW(HWND window, LPWSTR buffer, int size);
BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int size);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
// Checks the button `check` and unchecks the other buttons with IDs from
// `first` to `last` (BM_SETCHECK each, no notification); IDs without a
// control are passed over. FALSE for an unknown dialog.
BOOL CheckRadioButton(HWND dialog, int first, int last, int check);

// The window's client area in its pixels: {0, 0, 2 x width, 2 x height} of
// its dialog units. FALSE for an unknown window.
BOOL GetClientRect(HWND window, RECT* rect);
// The window's rectangle in screen pixels: a top-level window's dialog
// units doubled, a child's offset by its parent's. FALSE for an unknown
// window or a null rectangle.
BOOL GetWindowRect(HWND window, RECT* rect);
// Between screen pixels and the window's client pixels; FALSE for an
// unknown window or a null point.
BOOL ScreenToClient(HWND window, POINT* point);
BOOL ClientToScreen(HWND window, POINT* point);
// The pointer's position in screen pixels (UiMoveTo and UiClickAt move it).
BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);
// Asks for the window to be drawn again. Stand-in difference: nothing is
// painted later; the request is counted (UiWindowInfo::invalidations) for
// the viewer, who repaints an owner-drawn item it shows.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
// Moves and sizes the window (a control in its parent's client pixels, a
// dialog in screen pixels). Stand-in difference: the rectangle is kept in
// dialog units, so odd pixels round down; `repaint` is ignored.
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
// Converts a rectangle of the dialog's units into its client pixels. FALSE
// for an unknown window or a null rectangle.
BOOL MapDialogRect(HWND dialog, RECT* rect);
// A device context drawing into the window's pixels; ReleaseDC with the same
// window frees it. Null for an unknown window. Destroying the window frees
// the contexts not released yet.
HDC GetDC(HWND window);
// 1 when `dc` came from GetDC(window) and is freed now, else 0.
int ReleaseDC(HWND window, HDC dc);
// The child of `parent` whose rectangle holds the point (in the parent's
// client pixels): the first in template order, hidden and disabled ones
// too, as Windows does (so a group box listed before the controls it frames
// takes their points). `parent` itself when the point lies in it but in no
// child; null when it lies outside or `parent` is unknown.
HWND ChildWindowFromPoint(HWND parent, POINT point);

// The bitmap resource `name` (an integer resource) of the resource module
// `instance`; the caller deletes it with DeleteObject. Null when the module
// has no such bitmap.
HGDIOBJ LoadBitmapW(HINSTANCE instance, LPCWSTR name);
// LoadBitmapW for IMAGE_BITMAP. Stand-in differences: pictures are not
// scaled, so `cx` and `cy` must be 0 or the bitmap's own size; LR_SHARED and
// LR_LOADFROMFILE are refused (null), every other flag is ignored.
HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags);

// A modeless dialog from the template `name` (an integer resource) of the
// resource module `instance`; its procedure receives WM_INITDIALOG with
// `param`. Null when the module has no such template or the procedure
// ended the dialog during WM_INITDIALOG.
HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC procedure,
                        LPARAM param);
// A modal dialog: created as above, then handed to the modal driver
// (UiSetModalDriver) until EndDialog; answers EndDialog's result, or -1
// when the dialog could not be made or no driver ended it.
INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC procedure,
                        LPARAM param);
BOOL EndDialog(HWND dialog, INT_PTR result);
// DialogBoxParamW over a template in memory (the stand-in's own dialogs,
// such as the open-file dialog); the dialog's ID is 0.
INT_PTR UiDialogBoxFromTemplate(const WinDialogTemplate& dialogTemplate, HWND parent,
                                DLGPROC procedure, LPARAM param);
// Recorded (UiMessageBoxes) and answered from the queue UiQueueMessageBoxAnswer
// fills, else by the message-box driver (UiSetMessageBoxDriver), else IDOK
// (IDYES for MB_YESNO).
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
// WinHelpA's commands.
inline constexpr UINT HELP_CONTEXT = 0x0001;
inline constexpr UINT HELP_QUIT = 0x0002;
inline constexpr UINT HELP_CONTEXTMENU = 0x000A;
inline constexpr UINT HELP_WM_HELP = 0x000C;
// Help requests are recorded only (UiHelpRequests, UiHelpCalls).
BOOL WinHelpA(HWND window, const char* file, UINT command, ULONG_PTR data);

// What the model's driver uses and sees.
// The in-process delivery behind SendMessageW for the model's windows.
LRESULT UiDispatchMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Delivers the posted messages in order (those posted meanwhile too); the number delivered.
size_t UiPumpMessages();

struct UiWindowInfo {
  std::string className;  // "dialog" for a dialog
  uint16_t id = 0;
  DWORD style = 0;
  RECT rect{};  // in dialog units, relative to the dialog
  std::u16string text;
  bool enabled = true;
  bool visible = true;
  int check = 0;
  std::vector<std::u16string> items;         // combo and list boxes
  int selection = -1;                        // a multiple-selection list box's focus frame
  std::vector<bool> selected;                // a list box's items, for multiple selection
  int position = 0, low = 0, high = 0;       // up-down, scroll bar
  int page = 0, trackPosition = 0;           // scroll bar
  int selectionStart = 0, selectionEnd = 0;  // an edit's (or a combo's edit's) selected text
  int invalidations = 0;                     // InvalidateRect calls
  uint16_t defaultId = 0;                    // a dialog's DM_SETDEFID
  bool ended = false;                        // a dialog's EndDialog
  INT_PTR endResult = 0;
};
// False for an unknown window.
bool UiGetWindowInfo(HWND window, UiWindowInfo* info);
// The controls of a dialog in template order.
std::vector<HWND> UiChildren(HWND dialog);

// A click on a button (BM_CLICK): the focus moves to it, check boxes toggle (a three-state
// box goes clear, ticked, indeterminate, clear), radio buttons take the check from the other
// radio buttons of their group, then the parent hears BN_CLICKED. A disabled or hidden
// control ignores input (false).
bool UiClick(HWND control);
// Replaces the text of an edit or of a combo box's edit (CBS_SIMPLE,
// CBS_DROPDOWN; the list keeps no selection then): the focus moves to the
// control, then it gets EM_SETSEL (all) and EM_REPLACESEL with the text,
// and its built-in procedure tells the parent EN_CHANGE or CBN_EDITCHANGE.
bool UiType(HWND control, const std::u16string& text);
// Selects an item of a combo or list box (the focus moves to it, then
// CB_SETCURSEL or LB_SETCURSEL); the parent hears the selection change.
bool UiSelect(HWND control, int index);
// The person clicks the item `index` of a multiple-selection list box,
// holding the keys `keys` (MK_CONTROL, MK_SHIFT; see LBS_EXTENDEDSEL): the
// focus moves to it, the selection changes by LB_SETSEL and
// LB_SELITEMRANGE, the focus frame moves to the item and the parent hears
// LBN_SELCHANGE. UiSelect is the click without keys; VK_SPACE (UiKey)
// toggles the item with the focus frame, and in an extended list the arrows
// select the item they move to. False for another control, a disabled or
// hidden one, or an index outside the list.
bool UiSelectItem(HWND control, int index, WPARAM keys);
// One step of an up-down: the parent hears UDN_DELTAPOS (a nonzero answer
// refuses the step), then the position moves within the range and the
// parent hears WM_VSCROLL with SB_THUMBPOSITION.
bool UiSpin(HWND control, int delta);
// The person works a scroll bar: `code` is an SB_ code, `position` the
// thumb's for SB_THUMBTRACK and SB_THUMBPOSITION (kept inside the bar's
// range; it becomes the track position), ignored for the others. A bar
// with WS_TABSTOP takes the focus first. The parent hears WM_HSCROLL or
// WM_VSCROLL; the bar's position stays until the parent sets it. False for
// a window that is no scroll bar, a disabled or hidden one, or a code
// above SB_ENDSCROLL.
bool UiScroll(HWND bar, int code, int position);
// A key pressed: the focused control (given a control, the focus moves to it
// first; given a dialog, its focused control) hears WM_GETDLGCODE (wParam
// the key, lParam the WM_KEYDOWN message as a MSG), then WM_KEYDOWN (lParam
// 1: one press). The dialog keeps the keys the answer does not claim:
// VK_TAB (without DLGC_WANTTAB) moves the focus to the next enabled,
// visible control with WS_TABSTOP; an arrow (without DLGC_WANTARROWS) to
// the next or previous one of the control's group, and clicks it when it
// is an automatic radio button; VK_RETURN tells the dialog the default
// button's BN_CLICKED (DM_GETDEFID, else IDOK), VK_ESCAPE IDCANCEL's.
// DLGC_WANTALLKEYS claims them all. Built-in procedures: an edit moves its
// caret (VK_LEFT, VK_RIGHT, VK_HOME, VK_END); a combo or list box moves its
// selection (VK_UP, VK_DOWN, VK_HOME, VK_END) and tells the parent; a
// scroll bar tells its parent SB_LINE (arrows), SB_PAGE (VK_PRIOR,
// VK_NEXT), SB_TOP or SB_BOTTOM (VK_HOME, VK_END), then SB_ENDSCROLL; a
// button is clicked by VK_SPACE. False when there is no such focused
// control or it is disabled or hidden.
bool UiKey(HWND dialogOrControl, int virtualKey);
// Paints an owner-drawn item: the parent hears WM_DRAWITEM with a device
// context on the item's pixels (rcItem the item's client rectangle); the
// text and escapes it drew are the item's log (`log` may be null).
bool UiPaint(HWND control, std::vector<std::string>* log);
// UiPaint with the item state (ODS_SELECTED while pressed, ODS_FOCUS with the
// keyboard focus) the item is drawn in.
bool UiPaintItem(HWND control, UINT itemState, std::vector<std::string>* log);
// The pointer comes to rest over `window`: as Windows' default handling
// does, WM_SETCURSOR (wParam the window, lParam HTCLIENT and WM_MOUSEMOVE)
// goes to its parent, then up the chain of parents until one answers
// nonzero; when none does, the window's class cursor (if any) is set. False
// for an unknown window.
bool UiSetCursorOver(HWND window);
// The cursor set last (the arrow at the start).
HCURSOR UiCurrentCursor();
struct UiCursorInfo {
  uint16_t resourceId = 0;  // a module's cursor resource, else 0
  uint16_t systemId = 0;    // 32512 (IDC_ARROW) or 32514 (IDC_WAIT), else 0
  POINT hotSpot{};
  WinDibImage image;  // a module's cursor picture; empty for the system's
};
// False for a null cursor.
bool UiGetCursorInfo(HCURSOR cursor, UiCursorInfo* info);
// The window's pixels (made, filled with the button face, when nothing drew
// yet); false for an unknown window.
bool UiGetWindowPixels(HWND window, WinDibImage* image);
// A left click at a point of a dialog's client area (its pixels): the
// pointer moves there, then the dialog hears WM_LBUTTONDOWN (MK_LBUTTON)
// and WM_LBUTTONUP with the point. False for an unknown window.
bool UiClickAt(HWND dialog, int x, int y);
// A left click at a point of a button's client area (its pixels), as a
// pointer pressing an owner-drawn picture: the pointer moves there (so that
// GetCursorPos answers the point), then UiClick. False as UiClick.
bool UiClickItemAt(HWND control, int x, int y);
// The pointer moves to a point of a dialog's client area: the dialog hears
// WM_MOUSEMOVE with it. False for an unknown window.
bool UiMoveTo(HWND dialog, int x, int y);
// The picture a static control shows (SS_BITMAP): the bitmap its template
// text names ("#ID", from the dialog's resource module, deleted with the
// control) or the one STM_SETIMAGE gave it (the caller's). False when the
// control shows none.
bool UiGetPicture(HWND control, WinDibImage* image);
// F1 on a control: the dialog hears WM_HELP.
bool UiHelp(HWND control);
// A right click on a control: the dialog hears WM_CONTEXTMENU with the
// control and the position -1 (from the keyboard).
bool UiContextMenu(HWND control);

using UiModalDriver = std::function<void(HWND dialog)>;
// The driver that runs modal dialogs (DialogBoxParamW); none ends them at once with -1.
void UiSetModalDriver(UiModalDriver driver);
void UiQueueMessageBoxAnswer(int answer);
struct UiMessageBox {
  std::u16string text, caption;
  UINT type;
};
std::vector<UiMessageBox> UiMessageBoxes();
// The person who answers a message box when no queued answer is left: it
// shows the box and answers the button pressed (IDOK, IDCANCEL, IDYES or
// IDNO). None (an empty driver): the boxes answer as if OK or Yes was pressed.
using UiMessageBoxDriver = std::function<int(const UiMessageBox& box)>;
void UiSetMessageBoxDriver(UiMessageBoxDriver driver);
// Each help request as "file command data".
std::vector<std::string> UiHelpRequests();
struct UiHelpRequest {
  std::string file;
  UINT command = 0;
  ULONG_PTR data = 0;
};
// The help requests recorded so far, oldest first.
std::vector<UiHelpRequest> UiHelpCalls();
// Forgets the recorded boxes, help requests, answers and posted messages,
// and puts the arrow back as the current cursor and every class cursor.
void UiResetRecords();
// A window without a template or procedure that holds other windows (a
// property sheet's frame); DestroyWindow frees it.
HWND UiCreateFrame(HWND parent, const std::u16string& title);
// The number of live windows.
size_t UiWindowCount();
