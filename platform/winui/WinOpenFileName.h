// The common Open dialog: GetOpenFileNameW and CommDlgExtendedError.
//
// Stand-in differences: there is no file system to browse by default. The
// answer comes from the queue UiQueueOpenFileAnswer fills (a test's script);
// when none is queued and UiSetOpenFileFolder named a folder, the stand-in
// shows its own modal dialog (UiDialogBoxFromTemplate, run by the modal
// driver as any dialog) that lists one folder at a time inside that folder
// and never above it; otherwise the person cancels. Hooks, custom templates
// and the custom filter are not served (their fields are ignored), nor is
// lpstrInitialDir (the dialog starts in the named folder).
//
// Paths: the folder is this machine's path as CopyFileW takes it
// (WinCopyFile.h), and a file's name is joined to it with a backslash, so
// "/srv/fonts\ARIAL.PFM" reads back through CopyFileW, FindFirstFileW and
// GetFileAttributesW.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "winui/WinWindows.h"

struct OPENFILENAMEW {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  // Pairs of a label and its patterns ("*.pfm;*.pcm"), each ended by a NUL,
  // the last pair by a second NUL.
  LPCWSTR lpstrFilter;
  LPWSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;  // 1 for the first pair; answers the pair chosen
  LPWSTR lpstrFile;    // the answer (see GetOpenFileNameW)
  DWORD nMaxFile;      // its room in units, the NULs included
  LPWSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCWSTR lpstrInitialDir;
  LPCWSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCWSTR lpstrDefExt;
  LPARAM lCustData;
  void* lpfnHook;
  LPCWSTR lpTemplateName;
  void* pvReserved;
  DWORD dwReserved;
  DWORD FlagsEx;
};

inline constexpr DWORD OFN_READONLY = 0x00000001;
inline constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
inline constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
inline constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
inline constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
inline constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
inline constexpr DWORD OFN_EXPLORER = 0x00080000;

// CommDlgExtendedError's answers.
inline constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
inline constexpr DWORD CDERR_INITIALIZATION = 0x0002;
inline constexpr DWORD CDERR_DIALOGFAILURE = 0xFFFF;
inline constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

// The person picks one file or, with OFN_ALLOWMULTISELECT | OFN_EXPLORER,
// several. One file: lpstrFile holds its full path (with a second NUL when
// several could have been picked), nFileOffset the offset of its name and
// nFileExtension that of its extension (the closing NUL when it has none);
// lpstrFileTitle, when given, its name (cut to nMaxFileTitle). Several: the
// folder, a NUL, each name followed by a NUL, and a closing NUL;
// nFileOffset is the first name's offset (the unit before it a NUL),
// nFileExtension 0. nFilterIndex answers the filter in use.
// FALSE when the person cancels (CommDlgExtendedError 0), or with
// CommDlgExtendedError set: CDERR_STRUCTSIZE for a null record or a wrong
// lStructSize, CDERR_INITIALIZATION for no lpstrFile or no room in it,
// FNERR_BUFFERTOOSMALL when the answer does not fit (the first unit of
// lpstrFile then holds the units it needs), CDERR_DIALOGFAILURE for several
// files answered where one was asked for.
BOOL GetOpenFileNameW(OPENFILENAMEW* request);
// The reason of the calling thread's last failed GetOpenFileNameW (0 after
// a cancel or a success).
DWORD CommDlgExtendedError();

// What a test scripts: the folder as CopyFileW takes it and the names
// picked in it; no names is Cancel. `filterIndex` (1-based) is the filter
// the person chose, 0 to keep the caller's.
struct UiOpenFileAnswer {
  std::u16string folder;
  std::vector<std::u16string> names;
  DWORD filterIndex = 0;
};
void UiQueueOpenFileAnswer(UiOpenFileAnswer answer);
// What each GetOpenFileNameW asked, oldest first.
struct UiOpenFileRequest {
  std::u16string title;
  std::vector<std::pair<std::u16string, std::u16string>> filters;  // label, patterns
  DWORD filterIndex = 0;
  DWORD flags = 0;
};
std::vector<UiOpenFileRequest> UiOpenFileRequests();
// Forgets the queued answers and the recorded requests.
void UiResetOpenFileRecords();

// The folder the stand-in's own Open dialog lists, and never leaves (this
// machine's path; empty: no dialog, an unanswered request is cancelled).
// False, and nothing changes, when it is no folder. The dialog lists
// folders (ending in '\') and the files the chosen filter matches, without
// names starting with a dot, files marked FILE_ATTRIBUTE_HIDDEN, and
// symbolic links leading out of the folder; a name typed in its edit that
// is ".", "..", holds a '\', '/' or ':', or is none of the listed entries
// is refused with a line in the dialog's status text.
bool UiSetOpenFileFolder(const std::string& folder);

// The stand-in dialog's controls.
inline constexpr int kUiOpenFileFolderText = 1088;  // the folder shown, from the top folder
inline constexpr int kUiOpenFileStatusText = 1089;  // why a name was refused
inline constexpr int kUiOpenFileUp = 1025;          // one folder up (disabled at the top)
inline constexpr int kUiOpenFileList = 1120;        // the entries (extended selection)
inline constexpr int kUiOpenFileTypes = 1136;       // the filters
inline constexpr int kUiOpenFileName = 1152;        // the names: one, or each in quotes
