/*
 * Answers an open-file request from a queue of prepared answers or, when the queue is empty and a
 * folder is set, by running a dialog confined to that folder. Both sources yield the same answer
 * record, which is checked against the caller's flags and buffer size and then packed into the
 * caller's structure. An answer without names counts as cancelled, so a call made with no queued
 * answer and no folder set returns FALSE with error 0. Paths inside the dialog are canonical UTF-8
 * with '/', converted to UTF-16 for the controls and the answer. The queue, the recorded requests
 * and the folder are shared behind one mutex, while the error code belongs to the calling thread.
 */
#include "winui/WinOpenFileName.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <mutex>

#include "rw/RWWString.h"
#include "win32/WinFindFile.h"

namespace {

struct OpenFileState {
  std::mutex mutex;
  std::deque<UiOpenFileAnswer> answers;
  std::vector<UiOpenFileRequest> requests;
  std::string folder;  // canonical; empty: no dialog
};

// Built on first use. The reference comes back unlocked, so a caller takes `mutex` before it
// touches the other members.
OpenFileState& State() {
  static OpenFileState state;
  return state;
}

// Per thread, so CommDlgExtendedError reports the outcome of the calling thread's own last
// request. Success and cancelling both set it to 0.
thread_local DWORD gLastError = 0;

BOOL Fail(DWORD error) {
  gLastError = error;
  return FALSE;
}

// The pairs of a filter string; stops at the double NUL or a label without
// patterns.
std::vector<std::pair<std::u16string, std::u16string>> ParseFilters(LPCWSTR filter) {
  // "Text\0*.txt\0All\0*\0\0" gives the pairs (Text, *.txt) and (All, *). Each step skips a string
  // and its NUL, so the filter must end in a double NUL for the loop to stop.
  std::vector<std::pair<std::u16string, std::u16string>> pairs;
  if (filter == nullptr) return pairs;
  while (*filter != u'\0') {
    std::u16string label = filter;
    filter += label.size() + 1;
    if (*filter == u'\0') break;
    std::u16string patterns = filter;
    filter += patterns.size() + 1;
    pairs.emplace_back(std::move(label), std::move(patterns));
  }
  return pairs;
}

// The canonical path of `path`; empty when it does not resolve.
std::string Canonical(const std::string& path) {
  // realpath also resolves symbolic links, so the result names the real location and IsInside can
  // compare paths as plain text. Given a null buffer it allocates the result, which is freed here
  // once copied.
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return {};
  std::string canonical = resolved;
  std::free(resolved);
  return canonical;
}

// Both paths must be canonical. The character after the prefix has to be '/', or "/data/ab" would
// pass as lying inside "/data/a"; a top of "/" already ends in the separator and needs no such
// check.
bool IsInside(const std::string& path, const std::string& top) {
  return path == top || (path.size() > top.size() && path.compare(0, top.size(), top) == 0 &&
                         (top == "/" || path[top.size()] == '/'));
}

// Tries the patterns between semicolons, with the spaces around each cut off: "*.txt; *.doc" tries
// "*.txt", then "*.doc". Empty pieces are skipped, so an empty pattern string matches nothing.
bool MatchesAny(const std::u16string& patterns, const std::u16string& name) {
  size_t start = 0;
  while (start <= patterns.size()) {
    size_t end = patterns.find(u';', start);
    if (end == std::u16string::npos) end = patterns.size();
    std::u16string pattern = patterns.substr(start, end - start);
    pattern.erase(0, pattern.find_first_not_of(u' '));
    pattern.erase(pattern.find_last_not_of(u' ') + 1);
    if (!pattern.empty() && WinMatchesFilePattern(pattern, name)) return true;
    start = end + 1;
  }
  return false;
}

// The stand-in's Open dialog: one folder at a time inside `top`.
struct OpenFileDialog {
  std::string top;      // canonical
  std::string current;  // canonical, inside `top`
  std::u16string title;
  std::vector<std::pair<std::u16string, std::u16string>> filters;
  DWORD filterIndex = 1;
  bool multiple = false;
  struct Entry {
    std::u16string name;
    bool folder = false;
  };
  // The list box is filled from this in the same order, so a list index is also an index here.
  std::vector<Entry> entries;  // the list's items, in order
  std::vector<std::u16string> picked;

  // The entry `name` of the current folder when the dialog lists it.
  const Entry* Listed(const std::u16string& name) const {
    for (const Entry& entry : entries)
      if (entry.name == name) return &entry;
    return nullptr;
  }

  // The entries shown: folders, then the files the filter matches, each in
  // name order, none hidden and none leading out of `top`.
  void Read() {
    entries.clear();
    std::vector<Entry> files;
    WIN32_FIND_DATAW data{};
    const std::u16string pattern = RWUtf8ToUtf16(current + "/*");
    HANDLE search = FindFirstFileW(pattern.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) return;
    // filterIndex counts from 1. With an index outside the filters, as when the caller gave none,
    // `patterns` stays null and every file passes.
    const std::u16string* patterns = filterIndex >= 1 && filterIndex <= filters.size()
                                         ? &filters[filterIndex - 1].second
                                         : nullptr;
    do {
      const std::u16string name = data.cFileName;
      // The leading dot test drops "." and ".." along with the dot files.
      if (name.empty() || name[0] == u'.' || (data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0)
        continue;
      // Resolving the entry first means that a link inside `top` pointing elsewhere is judged by
      // its target and left out; a dangling link resolves to nothing and is left out too.
      const std::string resolved = Canonical(current + "/" + RWUtf16ToUtf8(name));
      if (resolved.empty() || !IsInside(resolved, top)) continue;
      if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        entries.push_back({name, true});
      else if (patterns == nullptr || MatchesAny(*patterns, name))
        files.push_back({name, false});
    } while (FindNextFileW(search, &data));
    FindClose(search);
    entries.insert(entries.end(), files.begin(), files.end());
  }

  // The folder as the dialog shows it: the top folder's name, then the
  // folders below it, each after a '\'.
  std::u16string Shown() const {
    // With top "/srv/docs" and current "/srv/docs/a/b" this gives "docs\a\b", so the path above
    // the top folder stays out of the dialog.
    const size_t slash = top.rfind('/');
    std::string shown = top == "/" ? "/" : top.substr(slash + 1);
    for (char c : current.substr(top.size())) shown += c == '/' ? '\\' : c;
    return RWUtf8ToUtf16(shown);
  }

  // Rereads the folder and refills the controls from it; called at the start and after a change of
  // folder or filter. The name edit is emptied because its names may no longer be listed.
  void Show(HWND dialog, const std::u16string& status) {
    Read();
    SetDlgItemTextW(dialog, kUiOpenFileFolderText, Shown().c_str());
    SetDlgItemTextW(dialog, kUiOpenFileStatusText, status.c_str());
    SetDlgItemTextW(dialog, kUiOpenFileName, u"");
    EnableWindow(GetDlgItem(dialog, kUiOpenFileUp), current != top);
    SendDlgItemMessageW(dialog, kUiOpenFileList, LB_RESETCONTENT, 0, 0);
    for (const Entry& entry : entries) {
      // The trailing '\' marks a folder in the list alone. Entry names stay bare, which matters
      // because SelectionToEdit copies them to the edit and Open refuses a name containing '\'.
      const std::u16string text = entry.folder ? entry.name + u"\\" : entry.name;
      SendDlgItemMessageW(dialog, kUiOpenFileList, LB_ADDSTRING, 0,
                          reinterpret_cast<LPARAM>(text.c_str()));
    }
  }

  // The edit shows the names selected in the list.
  void SelectionToEdit(HWND dialog) {
    std::vector<int> selected;
    const LRESULT count = SendDlgItemMessageW(dialog, kUiOpenFileList, LB_GETSELCOUNT, 0, 0);
    // LB_GETSELCOUNT and LB_GETSELITEMS answer LB_ERR for a single-selection list, so that kind is
    // asked for its current item instead.
    if (!multiple) {
      const LRESULT index = SendDlgItemMessageW(dialog, kUiOpenFileList, LB_GETCURSEL, 0, 0);
      if (index >= 0) selected.push_back(static_cast<int>(index));
    } else if (count > 0) {
      selected.resize(static_cast<size_t>(count));
      SendDlgItemMessageW(dialog, kUiOpenFileList, LB_GETSELITEMS, selected.size(),
                          reinterpret_cast<LPARAM>(selected.data()));
    }
    std::vector<std::u16string> names;
    for (int index : selected)
      if (static_cast<size_t>(index) < entries.size()) names.push_back(entries[index].name);
    std::u16string text;
    // One name is shown bare, several are quoted and parted by spaces, which is the form Typed
    // splits again.
    if (names.size() == 1) text = names[0];
    if (names.size() > 1)
      for (const std::u16string& name : names)
        text += (text.empty() ? u"\"" : u" \"") + name + u"\"";
    SetDlgItemTextW(dialog, kUiOpenFileName, text.c_str());
  }

  // The names in the edit: each in quotes, or the whole text as one.
  static std::vector<std::u16string> Typed(const std::u16string& text) {
    std::vector<std::u16string> names;
    // Without quotes the text is one name, inner spaces included: " my file.txt " gives "my
    // file.txt".
    if (text.find(u'"') == std::u16string::npos) {
      const size_t first = text.find_first_not_of(u' ');
      if (first != std::u16string::npos)
        names.push_back(text.substr(first, text.find_last_not_of(u' ') - first + 1));
      return names;
    }
    // Takes what lies between each pair of quotes and ignores the text between pairs. A last quote
    // left unclosed takes the rest of the text as its name.
    for (size_t at = text.find(u'"'); at != std::u16string::npos;) {
      const size_t end = text.find(u'"', at + 1);
      names.push_back(
          text.substr(at + 1, (end == std::u16string::npos ? text.size() : end) - at - 1));
      at = end == std::u16string::npos ? end : text.find(u'"', end + 1);
    }
    return names;
  }

  // Open: enters the one folder named, or ends with the files named; a
  // refused name stays in the edit with the reason beside it.
  void Open(HWND dialog) {
    char16_t buffer[4096] = {};
    GetDlgItemTextW(dialog, kUiOpenFileName, buffer, 4096);
    const std::vector<std::u16string> names = Typed(buffer);
    if (names.empty()) return;
    // All names are checked before anything happens, so one bad name leaves the dialog as it was
    // apart from the status text. A name must equal a listed entry exactly, letter case included;
    // a file hidden by the current filter is therefore refused too.
    for (const std::u16string& name : names) {
      const bool malformed = name.empty() || name == u"." || name == u".." ||
                             name.find_first_of(u"\\/:") != std::u16string::npos;
      const Entry* entry = malformed ? nullptr : Listed(name);
      if (entry == nullptr) {
        const std::u16string reason = u"'" + name + u"' is not a file in this folder.";
        SetDlgItemTextW(dialog, kUiOpenFileStatusText, reason.c_str());
        return;
      }
      if (entry->folder && names.size() > 1) {
        const std::u16string reason = u"'" + name + u"' is a folder.";
        SetDlgItemTextW(dialog, kUiOpenFileStatusText, reason.c_str());
        return;
      }
    }
    // The loop refused folders among several names, so a folder here is the only name, and past
    // this block all names are files.
    if (Listed(names[0])->folder) {
      // Resolved again because the entry may be a link or may have changed since the folder was
      // read. This keeps `current` canonical and inside `top`, which Shown and Up rely on; if the
      // check fails, the present folder is shown afresh.
      const std::string next = Canonical(current + "/" + RWUtf16ToUtf8(names[0]));
      if (!next.empty() && IsInside(next, top)) current = next;
      Show(dialog, u"");
      return;
    }
    if (names.size() > 1 && !multiple) {
      SetDlgItemTextW(dialog, kUiOpenFileStatusText, u"Pick one file.");
      return;
    }
    picked = names;
    EndDialog(dialog, IDOK);
  }

  void Up(HWND dialog) {
    if (current == top) return;
    // Cutting the last part cannot leave `top`, since `current` lies below it. Under a top of "/",
    // "/a" is cut to an empty string, which stands for the root.
    current = current.substr(0, current.rfind('/'));
    if (current.empty()) current = "/";
    Show(dialog, u"");
  }
};

INT_PTR DialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // Keeps the pointer to RunDialog's local state with the window for later messages. Messages
    // that arrive before this one find null below and are left unhandled.
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    auto* state = reinterpret_cast<OpenFileDialog*>(lParam);
    for (const auto& [label, patterns] : state->filters)
      SendDlgItemMessageW(dialog, kUiOpenFileTypes, CB_ADDSTRING, 0,
                          reinterpret_cast<LPARAM>(label.c_str()));
    // Setting the selection by message does not send CBN_SELCHANGE, so the first listing needs the
    // explicit Show that follows.
    SendDlgItemMessageW(dialog, kUiOpenFileTypes, CB_SETCURSEL, state->filterIndex - 1, 0);
    state->Show(dialog, u"");
    return TRUE;
  }
  auto* state = reinterpret_cast<OpenFileDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (state == nullptr || message != WM_COMMAND) return FALSE;
  const int id = LOWORD(wParam);
  const WORD code = HIWORD(wParam);
  if (id == IDOK && code == BN_CLICKED) {
    state->Open(dialog);
  } else if (id == IDCANCEL && code == BN_CLICKED) {
    EndDialog(dialog, IDCANCEL);
  } else if (id == kUiOpenFileUp && code == BN_CLICKED) {
    state->Up(dialog);
  } else if (id == kUiOpenFileList && code == LBN_SELCHANGE) {
    state->SelectionToEdit(dialog);
  } else if (id == kUiOpenFileTypes && code == CBN_SELCHANGE) {
    const LRESULT chosen = SendDlgItemMessageW(dialog, kUiOpenFileTypes, CB_GETCURSEL, 0, 0);
    // The combo box counts from 0 and filterIndex from 1.
    if (chosen >= 0) state->filterIndex = static_cast<DWORD>(chosen + 1);
    state->Show(dialog, u"");
  } else {
    return FALSE;
  }
  return TRUE;
}

// WS_CHILD | WS_VISIBLE, with WS_TABSTOP for what the person works.
constexpr uint32_t kChild = 0x50000000;
constexpr uint32_t kTabStop = 0x50010000;
constexpr uint32_t kVerticalScroll = 0x00200000;
// Without this style a standard list box sends no LBN_SELCHANGE, and the name edit would not
// follow the selection.
constexpr uint32_t kNotify = 0x0001;  // LBS_NOTIFY

WinDialogTemplate DialogTemplate(const std::u16string& title, bool multiple) {
  WinDialogTemplate dialog;
  dialog.caption = title.empty() ? u"Open" : title;
  dialog.cx = 240;
  dialog.cy = 172;
  const auto item = [&](uint16_t id, const char* className, uint32_t style, std::u16string text,
                        int16_t x, int16_t y, int16_t cx, int16_t cy) {
    dialog.items.push_back({id, className, style, std::move(text), x, y, cx, cy});
  };
  // The labels share the id 0xFFFF because no code addresses them; the status and folder texts
  // have their own ids so that Show can set them.
  item(0xFFFF, "static", kChild, u"Look in:", 5, 6, 40, 8);
  item(kUiOpenFileFolderText, "static", kChild, u"", 50, 6, 150, 8);
  item(kUiOpenFileUp, "button", kTabStop, u"Up", 205, 4, 30, 12);
  item(kUiOpenFileList, "listbox",
       kTabStop | kVerticalScroll | kNotify | (multiple ? LBS_EXTENDEDSEL : 0), u"", 5, 20, 230,
       98);
  item(0xFFFF, "static", kChild, u"File name:", 5, 126, 45, 8);
  item(kUiOpenFileName, "edit", kTabStop, u"", 50, 124, 130, 12);
  item(0xFFFF, "static", kChild, u"Files of type:", 5, 142, 45, 8);
  item(kUiOpenFileTypes, "combobox", kTabStop | CBS_DROPDOWNLIST, u"", 50, 140, 130, 60);
  item(IDOK, "button", kTabStop | BS_DEFPUSHBUTTON, u"Open", 185, 124, 50, 14);
  item(IDCANCEL, "button", kTabStop, u"Cancel", 185, 140, 50, 14);
  item(kUiOpenFileStatusText, "static", kChild, u"", 5, 158, 230, 8);
  return dialog;
}

// The person's answer through the stand-in's dialog; no names when cancelled.
UiOpenFileAnswer RunDialog(const OPENFILENAMEW& request, const UiOpenFileRequest& asked,
                           const std::string& top) {
  OpenFileDialog state;
  state.top = state.current = top;
  state.filters = asked.filters;
  // An index of 0 or past the last filter falls back to the first one.
  state.filterIndex =
      asked.filterIndex >= 1 && asked.filterIndex <= asked.filters.size() ? asked.filterIndex : 1;
  state.multiple = (request.Flags & OFN_ALLOWMULTISELECT) != 0;
  UiOpenFileAnswer answer;
  const INT_PTR result =
      UiDialogBoxFromTemplate(DialogTemplate(asked.title, state.multiple), request.hwndOwner,
                              DialogProcedure, reinterpret_cast<LPARAM>(&state));
  if (result != IDOK) return answer;
  answer.folder = RWUtf8ToUtf16(state.current);
  answer.names = state.picked;
  answer.filterIndex = state.filterIndex;
  return answer;
}

// Writes the answer into the caller's record (see GetOpenFileNameW).
BOOL Deliver(const UiOpenFileAnswer& answer, OPENFILENAMEW* request) {
  const bool multiple = (request->Flags & OFN_ALLOWMULTISELECT) != 0;
  // The dialog refuses several names for a single-file request itself, so this catches a queued
  // answer that doesn't suit the caller's flags.
  if (answer.names.size() > 1 && !multiple) return Fail(CDERR_DIALOGFAILURE);
  std::u16string text;
  WORD extension = 0;
  if (answer.names.size() == 1) {
    text = answer.folder + u"\\" + answer.names[0];
    const size_t dot = answer.names[0].rfind(u'.');
    // The extension offset points just after the last dot: folder "/d" and name "a.txt" give
    // "/d\a.txt" and 2 + 1 + 1 + 1 = 5, the 't'. Without a dot it points at the NUL that ends the
    // path.
    extension = static_cast<WORD>(dot == std::u16string::npos ? text.size()
                                                              : answer.folder.size() + 1 + dot + 1);
    if (multiple) text.push_back(u'\0');
  } else {
    // Folder "/d" with names "a" and "b" becomes "/d\0a\0b\0", and the NUL written after the copy
    // makes the closing double NUL. The extension offset stays 0.
    text = answer.folder;
    for (const std::u16string& name : answer.names) text += std::u16string(1, u'\0') + name;
    text.push_back(u'\0');
  }
  const size_t needed = text.size() + 1;
  // The size includes the final NUL. Past 0xFFFF the WORD offsets could not hold every position,
  // so that fails as well. The first unit of the caller's buffer then carries the size needed,
  // capped at 0xFFFF.
  if (needed > request->nMaxFile || needed > 0xFFFF) {
    request->lpstrFile[0] = static_cast<char16_t>(std::min<size_t>(needed, 0xFFFF));
    return Fail(FNERR_BUFFERTOOSMALL);
  }
  std::copy(text.begin(), text.end(), request->lpstrFile);
  request->lpstrFile[text.size()] = u'\0';
  // Holds for both layouts, since the folder is followed by one unit either way, a '\' or a NUL.
  request->nFileOffset = static_cast<WORD>(answer.folder.size() + 1);
  request->nFileExtension = extension;
  // A queued answer with filterIndex 0 leaves the caller's index as it was.
  if (answer.filterIndex != 0) request->nFilterIndex = answer.filterIndex;
  if (answer.names.size() == 1 && request->lpstrFileTitle != nullptr &&
      request->nMaxFileTitle > 0) {
    const std::u16string& name = answer.names[0];
    // The title is optional and is cut to fit with its NUL, without failing the call.
    const size_t units = std::min<size_t>(name.size(), request->nMaxFileTitle - 1);
    std::copy_n(name.begin(), units, request->lpstrFileTitle);
    request->lpstrFileTitle[units] = u'\0';
  }
  gLastError = 0;
  return TRUE;
}

}  // namespace

BOOL GetOpenFileNameW(OPENFILENAMEW* request) {
  if (request == nullptr || request->lStructSize != sizeof(OPENFILENAMEW))
    return Fail(CDERR_STRUCTSIZE);
  if (request->lpstrFile == nullptr || request->nMaxFile == 0) return Fail(CDERR_INITIALIZATION);
  UiOpenFileRequest asked;
  asked.title = request->lpstrTitle != nullptr ? request->lpstrTitle : u"";
  asked.filters = ParseFilters(request->lpstrFilter);
  asked.filterIndex = request->nFilterIndex;
  asked.flags = request->Flags;
  OpenFileState& state = State();
  UiOpenFileAnswer answer;
  bool queued = false;
  std::string top;
  {
    // The lock ends before the dialog runs. Held longer, it would block other threads for as long
    // as the dialog is open, and a call from this thread to one of the functions below would lock
    // the mutex twice.
    std::lock_guard<std::mutex> guard(state.mutex);
    state.requests.push_back(asked);
    if (!state.answers.empty()) {
      answer = std::move(state.answers.front());
      state.answers.pop_front();
      // Remembered apart from the names, so that a queued answer without names cancels the request
      // instead of opening the dialog.
      queued = true;
    }
    top = state.folder;
  }
  if (!queued && !top.empty()) answer = RunDialog(*request, asked, top);
  if (answer.names.empty()) {
    gLastError = 0;
    return FALSE;
  }
  return Deliver(answer, request);
}

DWORD CommDlgExtendedError() { return gLastError; }

// Answers are used up in the order they were queued, one for each request that passes the
// structure and buffer checks.
void UiQueueOpenFileAnswer(UiOpenFileAnswer answer) {
  OpenFileState& state = State();
  std::lock_guard<std::mutex> guard(state.mutex);
  state.answers.push_back(std::move(answer));
}

std::vector<UiOpenFileRequest> UiOpenFileRequests() {
  OpenFileState& state = State();
  std::lock_guard<std::mutex> guard(state.mutex);
  // Copied while the lock is held, so the caller's list does not change with later requests.
  return state.requests;
}

// The folder set for the dialog is kept.
void UiResetOpenFileRecords() {
  OpenFileState& state = State();
  std::lock_guard<std::mutex> guard(state.mutex);
  state.answers.clear();
  state.requests.clear();
}

// An empty `folder` turns the dialog off. Another one must resolve to a directory; if it doesn't,
// the result is false and the earlier folder stays. A dialog already open works on its own copy
// and is not affected.
bool UiSetOpenFileFolder(const std::string& folder) {
  std::string canonical;
  if (!folder.empty()) {
    canonical = Canonical(folder);
    struct stat info {};
    if (canonical.empty() || stat(canonical.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
      return false;
  }
  OpenFileState& state = State();
  std::lock_guard<std::mutex> guard(state.mutex);
  state.folder = canonical;
  return true;
}
