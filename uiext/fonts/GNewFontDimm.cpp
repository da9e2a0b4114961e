/*
 * Runs the dialog that picks font files and passes them to the install adapter, and the report of
 * what could not be used. Browse stores the picked names in the adapter and keeps the folder and
 * pattern; Install hands these over with the typed title and then opens the report if needed. The
 * adapter's lists are the shared state, cleared when the dialog attaches and again at each
 * successful pick. The report control reads the lists of the adapter given to SetAdapter, which
 * must be set before it attaches.
 */
#include "uiext/fonts/GNewFontDimm.h"

#include <string>
#include <utility>
#include <vector>

#include "uiext/fonts/GFontDimmInstall.h"
#include "uiext/framework/GSettingAdapterBase.h"
#include "uiext/framework/GSettingsDialog.h"
#include "uiext/framework/GUIUtilities.h"
#include "winui/WinOpenFileName.h"

namespace {

// Item indices of the new-DIMM control.
constexpr int32_t kTitleEdit = 0;
constexpr int32_t kFolderText = 1;
constexpr int32_t kBrowseButton = 2;
constexpr int32_t kInstallButton = 3;

// Item indices of the report control.
constexpr int32_t kUnreadableList = 0;
constexpr int32_t kNotConvertibleList = 1;
constexpr int32_t kNoScreenFontList = 2;

// The display strings: the Open dialog's title and filter labels, and the
// DIMM titles (the base plus the source, 6..9).
constexpr uint16_t kOpenTitleId = 13104;
constexpr uint16_t kAllFilesId = 13105;
constexpr uint16_t kPfmFilesId = 13106;
constexpr uint16_t kKqdFilesId = 13107;
constexpr uint16_t kPcmFilesId = 13109;
constexpr uint16_t kDimmTitleBaseId = 13194;

constexpr char16_t kPfmPattern[] = u"*.pfm";
constexpr char16_t kPcmPattern[] = u"*.pcm";
constexpr char16_t kKqdPattern[] = u"*.kqd";

// Keeps the dialog usable when a string is missing from the table.
RWWString DisplayString(uint16_t id, const char16_t* fallback) {
  RWWString text;
  if (LoadDisplayString(id, text) == 0) text = RWWString(fallback);
  return text;
}

// Changes the letters A to Z only, which is enough to compare the file extensions used here.
std::u16string Lower(std::u16string text) {
  for (char16_t& c : text) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return text;
}

// Fills the list box from the last text to the first.
void FillReversed(GListBoxItem& list, const std::vector<RWWString>& texts) {
  list.Clear();
  // Texts stored as a, b, c are added as c, b, a.
  for (auto text = texts.rbegin(); text != texts.rend(); ++text) list.AddString(*text);
}

}  // namespace

// --- GNewFontDimmControl -----------------------------------------------------------

GNewFontDimmControl::GNewFontDimmControl(GFontDimmInstallAdapter* adapter, const GItemHelp* items,
                                         GSettingsDialog* reportDialog)
    : GDialogControlBase(adapter, items),
      pattern_(kPfmPattern),
      adapter_(adapter),
      reportDialog_(reportDialog) {}

GNewFontDimmControl::~GNewFontDimmControl() {
  delete reportDialog_;
  delete adapter_;
}

void GNewFontDimmControl::OnAttach() {
  // Each run starts without the last run's picks and lists, and with the
  // source that is free now: the manager may have removed or added DIMMs
  // since the sheet was built.
  adapter_->ClearLists();
  const int32_t target = adapter_->RefreshTargetSource();
  // Without a free source Browse still works, but the Install button stays disabled because
  // canInstall is false there.
  if (target == GFontDimmInstallAdapter::kNoSource) {
    EnableItem(kTitleEdit, 0);
  } else {
    RWWString title;
    // Source 6 loads string 13200 and source 9 string 13203. If the string is missing, the
    // adapter's earlier title stays.
    if (LoadDisplayString(static_cast<uint16_t>(kDimmTitleBaseId + target), title) != 0)
      adapter_->SetTitle(title);
  }
  // Installing waits for picked files.
  EnableItem(kInstallButton, 0);
  SetDlgItemTextW(dialog_, GetItemId(kTitleEdit), adapter_->GetTitle().data());
  SetDlgItemTextW(dialog_, GetItemId(kFolderText), directory_.data());
}

BOOL GNewFontDimmControl::Browse() {
  // The order fixes the meaning of nFilterIndex, which counts from 1: 1 is every kind, 2 PFM, 3
  // PCM, 4 KQD. The switch further down and the range check rely on it.
  const std::pair<uint16_t, const char16_t*> filters[] = {{kAllFilesId, u"*.pfm;*.pcm;*.kqd"},
                                                          {kPfmFilesId, kPfmPattern},
                                                          {kPcmFilesId, kPcmPattern},
                                                          {kKqdFilesId, kKqdPattern}};
  std::u16string filter;
  for (const auto& [id, patterns] : filters) {
    filter += DisplayString(id, patterns).str();
    filter += u'\0';
    filter += patterns;
    filter += u'\0';
  }
  const RWWString title = DisplayString(kOpenTitleId, u"Open");
  std::vector<char16_t> buffer(kFileBufferSize, u'\0');

  OPENFILENAMEW request{};
  request.lStructSize = sizeof(request);
  request.hwndOwner = dialog_;
  request.lpstrFilter = filter.c_str();  // the string's own NUL ends the last pair
  request.nFilterIndex = 1;
  request.lpstrFile = buffer.data();
  request.nMaxFile = kFileBufferSize;
  request.lpstrInitialDir = directory_.isNull() ? nullptr : directory_.data();
  request.lpstrTitle = title.data();
  // OFN_EXPLORER makes a multiple selection come back separated by NULs, which the loop over the
  // names depends on.
  request.Flags = OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  EnableWindow(dialog_, FALSE);
  const BOOL picked = GetOpenFileNameW(&request);
  EnableWindow(dialog_, TRUE);
  const uint32_t offset = request.nFileOffset;
  // Cancelling ends here before ClearLists, so an earlier pick, its folder and its pattern stay
  // valid.
  if (picked == FALSE || request.nFilterIndex < 1 || request.nFilterIndex > 4 || offset == 0 ||
      offset >= kFileBufferSize) {
    return picked;
  }
  // Guarantees that the strings built from the buffer below end inside it.
  buffer.back() = u'\0';

  // The names: NUL-separated from the first name's offset to the double NUL.
  adapter_->ClearLists();
  std::u16string first;
  for (size_t at = offset; at < buffer.size() && buffer[at] != u'\0';) {
    const std::u16string name(buffer.data() + at);
    if (first.empty()) first = name;
    adapter_->AddSelectedName(RWWString(name));
    // Skips the name and its NUL. For "C:\fonts", "a.pfm", "b.pfm" the offset is 9, the names
    // start at 9 and 15, and the NUL at 21 ends the loop; the folder is the first 8 characters. A
    // single "C:\fonts\a.pfm" also has offset 9, but a "\" stands before it, so the folder keeps
    // all 9.
    at += name.size() + 1;
  }
  // Several names follow the folder and its NUL; a single pick is the full
  // path, whose folder keeps its trailing "\".
  const size_t end = buffer[offset - 1] == u'\0' ? offset - 1 : offset;
  // Both forms, with and without the trailing "\", suit the later scan, which adds the separator
  // when it is absent.
  directory_ = RWWString(std::u16string(buffer.data(), end));

  const bool canInstall = adapter_->SelectedCount() > 0 &&
                          adapter_->GetTargetSource() != GFontDimmInstallAdapter::kNoSource;
  bool installNow = false;
  switch (request.nFilterIndex) {
    case 2:
      pattern_ = RWWString(kPfmPattern);
      break;
    case 3:
      pattern_ = RWWString(kPcmPattern);
      break;
    case 4:
      pattern_ = RWWString(kKqdPattern);
      break;
    default: {
      // With every kind offered the first name decides; a description file
      // or a cartridge installs at once.
      const std::u16string lower = Lower(first);
      // Tested on the lower-case copy so that "FONT.KQD" is recognised too. PFM files never set
      // installNow, which leaves time to edit the title.
      if (lower.find(u".kqd") != std::u16string::npos) {
        pattern_ = RWWString(kKqdPattern);
        installNow = true;
      } else if (lower.find(u".pcm") != std::u16string::npos) {
        pattern_ = RWWString(kPcmPattern);
        installNow = true;
      } else {
        pattern_ = RWWString(kPfmPattern);
      }
      break;
    }
  }
  SetDlgItemTextW(dialog_, GetItemId(kFolderText), directory_.data());
  if (canInstall) EnableItem(kInstallButton, 1);
  if (installNow && canInstall) {
    const uint16_t install = GetItemId(kInstallButton);
    // Posted and not called directly, so Browse returns first and the installation then takes the
    // same way through OnMessage as a real click on the button.
    PostMessageW(dialog_, WM_COMMAND, MAKEWPARAM(install, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog_, install)));
  }
  return picked;
}

void GNewFontDimmControl::Install() {
  // One character more than the longest title, for the closing NUL; a longer text is cut off.
  std::vector<char16_t> text(kMaxTitle + 1, u'\0');
  GetDlgItemTextW(dialog_, GetItemId(kTitleEdit), text.data(), kMaxTitle + 1);
  adapter_->SetTitle(RWWString(text.data()));
  HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  const int32_t result = adapter_->Install(directory_, pattern_);
  SetCursor(previous);
  const bool leftOut = !adapter_->Unreadable().empty() || !adapter_->NotConvertible().empty() ||
                       !adapter_->NoScreenFont().empty();
  // The report also opens after a success when something was left out: a result of 1 with one
  // unreadable file still shows it.
  if ((result == 0 || leftOut) && reportDialog_ != nullptr) reportDialog_->Run(dialog_, 0);
}

int32_t GNewFontDimmControl::OnMessage(UINT message, WPARAM wParam, LPARAM) {
  // BN_CLICKED is required, so changes in the title field, which arrive as WM_COMMAND too, are
  // passed over.
  if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return 0;
  const uint16_t item = LOWORD(wParam);
  if (item == GetItemId(kInstallButton)) {
    // Nothing picked (or no free source): the dialog just closes.
    if (adapter_->SelectedCount() > 0 &&
        adapter_->GetTargetSource() != GFontDimmInstallAdapter::kNoSource) {
      Install();
    }
    return 0;
  }
  if (item == GetItemId(kBrowseButton)) {
    Browse();
    return 1;
  }
  return 0;
}

// --- GFontInstallReportControl -----------------------------------------------------

GFontInstallReportControl::GFontInstallReportControl(GSettingAdapterBase* adapter,
                                                     const GItemHelp* items)
    : GDialogControlBase(adapter, items), adapter_(adapter) {}

// Only adapter_ is owned; the adapter received through SetAdapter is not deleted here and must
// outlive its use in OnAttach.
GFontInstallReportControl::~GFontInstallReportControl() { delete adapter_; }

void GFontInstallReportControl::SetAdapter(GFontDimmInstallAdapter* install) { install_ = install; }

void GFontInstallReportControl::OnAttach() {
  // Stands in for the three lists when no install adapter is set. It must live as long as the
  // table below, which points to it.
  const std::vector<RWWString> none;
  struct {
    GListBoxItem* list;
    int32_t index;
    const std::vector<RWWString>* texts;
  } const lists[] = {
      {&unreadable_, kUnreadableList, install_ != nullptr ? &install_->Unreadable() : &none},
      {&notConvertible_, kNotConvertibleList,
       install_ != nullptr ? &install_->NotConvertible() : &none},
      {&noScreenFont_, kNoScreenFontList, install_ != nullptr ? &install_->NoScreenFont() : &none},
  };
  for (const auto& entry : lists) {
    // The list box has to be bound to its dialog item before it can be filled.
    entry.list->Bind(dialog_, GetItemId(entry.index));
    FillReversed(*entry.list, *entry.texts);
    // A list with nothing to report is greyed out.
    if (entry.texts->empty()) EnableItem(entry.index, 0);
  }
}
