// The common property-sheet library: a driver's sheet function builds a
// sheet (INIT), describes it (GET_INFO_HEADER), adds pages through the
// library's callback, hears results (SET_RESULT) and tears down (DESTROY).
//
// Stand-in difference: the sheet shows nothing. Its modal loop hands the
// sheet to the model's driver (UiSetSheetDriver), which selects pages,
// works their controls (WinWindows.h) and presses OK, Apply or Cancel; with
// no driver the sheet is cancelled at once. The pages are created when the
// sheet opens, all of them, the first one active.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "winui/WinWindows.h"

struct PROPSHEETPAGEW;
using LPFNPSPCALLBACKW = UINT (*)(HWND window, UINT message, PROPSHEETPAGEW* page);

inline constexpr DWORD PSP_HASHELP = 0x20;
inline constexpr DWORD PSP_USECALLBACK = 0x80;
inline constexpr UINT PSPCB_RELEASE = 1;
inline constexpr UINT PSPCB_CREATE = 2;

struct PROPSHEETPAGEW {
  DWORD dwSize;
  DWORD dwFlags;
  HINSTANCE hInstance;
  LPCWSTR pszTemplate;
  HANDLE hIcon;
  LPCWSTR pszTitle;
  DLGPROC pfnDlgProc;
  LPARAM lParam;
  LPFNPSPCALLBACKW pfnCallback;
  UINT* pcRefParent;
};

inline constexpr uint32_t CPSFUNC_ADD_PROPSHEETPAGEW = 1;
inline constexpr uint32_t CPSFUNC_SET_RESULT = 9;
inline constexpr LONG_PTR CPSUI_CANCEL = 0;
inline constexpr LONG_PTR CPSUI_OK = 1;

inline constexpr WORD PSUIHDRF_NOAPPLYNOW = 0x02;
inline constexpr WORD PSUIHDRF_PROPTITLE = 0x04;
inline constexpr WORD PSUIHDRF_DEFTITLE = 0x10;
inline constexpr ULONG_PTR IDI_CPSUI_PRINTER = 64082;

struct PROPSHEETUI_INFO_HEADER {
  WORD cbSize;
  WORD Flags;
  LPCWSTR pTitle;
  HWND hWndParent;
  HINSTANCE hInst;
  ULONG_PTR IconID;
};

struct SETRESULT_INFO {
  WORD cbSize;
  WORD wReserved;
  HANDLE hSetResult;
  LRESULT Result;
};

using PFNPROPSHEETUI = LONG (*)(PROPSHEETUI_INFO* info, LPARAM lParam);

// Runs a sheet: INIT (lParam as the info's lParamInit), and when that
// answers > 0 GET_INFO_HEADER, the pages and the modal loop; DESTROY in any
// case once INIT was called. Writes the info's Result as it stands at the
// end through `result` (when given). Answers 1 when the sheet was shown, -1
// when INIT failed or the sheet's code threw: a throw from the sheet
// function, the model's driver or a page is caught here, and the sheet goes
// down the usual way (cancelled, pages released, frame destroyed, DESTROY)
// with CPSUI_CANCEL as its result.
LONG CommonPropertySheetUIW(HWND parent, PFNPROPSHEETUI function, LPARAM lParam, DWORD* result);

// The caption a sheet shows for its header: the title, then "Default" with
// PSUIHDRF_DEFTITLE and "Properties" with PSUIHDRF_PROPTITLE, separated by
// spaces ("Office Default Properties"). Stand-in difference: the words are
// always English.
std::u16string UiSheetCaption(const PROPSHEETUI_INFO_HEADER& header);

// What the model's driver sees of an open sheet and does with it.
struct UiSheet;
struct UiSheetView {
  PROPSHEETUI_INFO_HEADER header{};
  std::u16string title;     // the caption (UiSheetCaption)
  std::vector<HWND> pages;  // the page dialogs in the order added
  size_t active = 0;
};
UiSheetView UiViewSheet(UiSheet* sheet);
// OK, Apply and a page change first move the focus to the sheet, as a
// click does: an edit that had it hears that it lost it.
// Makes another page active: the old one hears PSN_KILLACTIVE (a nonzero
// answer keeps it), the new one PSN_SETACTIVE.
bool UiSheetSelectPage(UiSheet* sheet, size_t index);
// OK: the active page hears PSN_KILLACTIVE (a nonzero answer keeps the sheet
// open, false), then every page PSN_APPLY, and the sheet closes; a page that
// answers PSNRET_INVALID or PSNRET_INVALID_NOCHANGEPAGE keeps it open (false),
// and the pages after it hear nothing. Unlike the system's sheet, the page
// shown stays the page shown either way.
bool UiSheetOk(UiSheet* sheet);
// Apply: as OK, but the sheet stays open.
bool UiSheetApply(UiSheet* sheet);
// Cancel: every page hears PSN_RESET and the sheet closes.
void UiSheetCancel(UiSheet* sheet);
// Help: the active page hears PSN_HELP.
void UiSheetHelp(UiSheet* sheet);
using UiSheetDriver = std::function<void(UiSheet* sheet)>;
// The driver of the modal loop: called once with the open sheet; a sheet it
// leaves open is cancelled.
void UiSetSheetDriver(UiSheetDriver driver);
