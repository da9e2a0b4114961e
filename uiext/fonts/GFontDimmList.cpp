/*
 * Lists the printer's font DIMMs and carries out the user's changes to them, split into entries,
 * an adapter and a control. Loading turns the enabled sources into entries, the control shows them
 * in two list boxes, and clicks go back to the adapter by DIMM or font name. Font states change in
 * memory first, marked by the dirty flag, and reach the description files in Apply. A removal
 * disables its source at once and keeps the entry aside for Revert. Apply has to follow the first
 * load, because the snapshot it takes tells Revert which sources to leave enabled.
 */
#include "uiext/fonts/GFontDimmList.h"

#include <algorithm>
#include <string>
#include <vector>

#include "device/FontDescriptionLayout.h"
#include "device/GDeviceFontListComposite.h"
#include "device/GMassStorageFonts.h"
#include "device/GOSFactory.h"
#include "foundation/GStringConversion.h"
#include "rw/RWFile.h"
#include "uiext/fonts/GFontDescriptionWriter.h"
#include "uiext/framework/GSettingsDialog.h"
#include "uiext/framework/GSettingsDocument.h"
#include "uiext/framework/GUIUtilities.h"
#include "win32/WinFindFile.h"

namespace {

constexpr char16_t kAddedFontsValue[] = u"AddedFonts";

// The display strings of the control and their defaults.
constexpr uint16_t kEnableTextId = 13100;
constexpr uint16_t kDisableTextId = 13101;
constexpr uint16_t kEnabledSuffixId = 13102;
constexpr uint16_t kDisabledSuffixId = 13103;

// Item indices of the control.
constexpr int32_t kDimmList = 0;
constexpr int32_t kToggleButton = 1;
constexpr int32_t kFontList = 2;
constexpr int32_t kRemoveButton = 3;
constexpr int32_t kNewButton = 4;
constexpr int32_t kOkButton = 5;
constexpr int32_t kCancelButton = 6;

// List-box notifications the control follows.
constexpr WORD kSelectionChanged = 1;
// A double click is treated like a change of the selection.
constexpr WORD kDoubleClicked = 2;

RWWString Widen(const char* narrow) {
  RWWString wide;
  NarrowToWide(narrow, wide);
  return wide;
}

// An exact comparison: names that differ in case alone are two different names.
bool SameName(const RWWString& left, const RWWString& right) { return left.str() == right.str(); }

// Reads a little-endian number byte by byte, so it also works at offsets that are not multiples of
// four, such as header + 14. The bytes 10 02 00 00 (hex) give 0x210.
uint32_t Get32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// The description of a header block of `size` bytes: the zero-terminated
// string at its description offset; false when that lies outside the block.
bool DescriptionOf(const uint8_t* header, uint32_t size, RWWString* description) {
  // The offset counts from the start of the header. In a block of 64 bytes an offset of 60 leaves
  // four bytes to read, while 64 is refused because nothing lies there.
  const uint32_t offset = Get32(header + 14);
  if (offset >= size) return false;
  const uint8_t* begin = header + offset;
  // When no zero follows, the search ends at the block's end and the description is whatever is
  // left, so nothing behind the header is read.
  const uint8_t* end = std::find(begin, header + size, uint8_t{0});
  *description = Widen(std::string(begin, end).c_str());
  return true;
}

// Callback for EnumerateFonts, with the entry being filled as `user`. A set disabled bit becomes
// value 0, a clear one 1. AddFont ignores a name it already has, so of two records with one name
// the first gives the state.
int32_t AddFontOfRecord(const char* name, const char*, const uint8_t* record, void* user) {
  auto* entry = static_cast<GFontDimmEntry*>(user);
  entry->AddFont(
      Widen(name),
      (record[FontDescriptionLayout::kTechnology] & FontDescriptionLayout::kDisabledBit) != 0 ? 0
                                                                                              : 1);
  return 0;
}

// WM_COMMAND carries the item's id in the low word of wParam and the notification code in the high
// word.
bool IsCommandFrom(WPARAM wParam, uint16_t itemId) { return LOWORD(wParam) == itemId; }

// Whether the description file at `path` can be read whole and reads
// soundly (GFontDescriptionFile::CheckFileBytes).
bool ReadsSoundly(const RWWString& path) {
  // Far more than four DIMMs' fonts take.
  constexpr uint64_t kMaxFileSize = 16u << 20;
  RWCString narrow;
  WideToNarrow(path, narrow);
  RWFile file(narrow.data(), "rb");
  if (!file.isValid()) return false;
  const uint64_t size = file.Size();
  // Tested before the buffer is allocated, so a huge file under a registered path costs no memory
  // beyond the limit of 16 MB.
  if (size > kMaxFileSize) return false;
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  // An empty file skips the read but still goes through the check below, which then gets a length
  // of 0.
  if (size != 0 && (!file.SeekTo(0) || !file.Read(bytes.data(), bytes.size()))) return false;
  // CheckFileBytes answers with a text; an empty one means it found nothing to object to.
  return GFontDescriptionFile::CheckFileBytes(bytes.data(), bytes.size()).empty();
}

// The last part of a path, after its last separator of either kind.
RWWString FileNameOf(const RWWString& path) {
  // "C:\fonts\a.kqd" gives "a.kqd"; a path without a separator is returned whole.
  const std::u16string& text = path.str();
  const size_t separator = text.find_last_of(u"/\\");
  return separator == std::u16string::npos ? path : RWWString(text.substr(separator + 1));
}

}  // namespace

// --- GFontDimmEntry ---------------------------------------------------------------

GFontDimmEntry::GFontDimmEntry(const RWWString& name, const RWWString& path, int32_t source)
    : name_(name), path_(path), source_(source) {}

GFontDimmEntry::~GFontDimmEntry() = default;

// The pointer leads into the vector and holds only until the next AddFont, which may move the
// elements.
const GFontDimmEntry::Font* GFontDimmEntry::Find(const RWWString& name) const {
  for (const Font& font : fonts_) {
    if (SameName(font.name, name)) return &font;
  }
  return nullptr;
}

void GFontDimmEntry::AddFont(const RWWString& name, int32_t value) {
  if (Find(name) != nullptr) return;
  fonts_.insert(fonts_.begin(), Font{name, value});
  dirty_ = 1;
}

int32_t GFontDimmEntry::SetFontValue(const RWWString& name, int32_t value) {
  // Dropping the const is allowed here because this method is not const and the font belongs to
  // this object's own list.
  auto* font = const_cast<Font*>(Find(name));
  if (font == nullptr) return 0;
  font->value = value;
  dirty_ = 1;
  return 1;
}

// Since a missing font also reads as 1, a caller that must tell "enabled" from "not there" asks
// HasFont first, as OnFontSelection does.
int32_t GFontDimmEntry::GetFontValue(const RWWString& name) const {
  const Font* font = Find(name);
  return font != nullptr ? font->value : 1;
}

int32_t GFontDimmEntry::FontAt(int32_t index, RWWString* name) const {
  // The answer -1 cannot be mistaken for a state, which is 0 or 1 here, and `name` is left
  // untouched.
  if (index < 0 || index >= FontCount()) return -1;
  const Font& font = fonts_[static_cast<size_t>(index)];
  if (name != nullptr) *name = font.name;
  return font.value;
}

int32_t GFontDimmEntry::HasFont(const RWWString& name) const { return Find(name) != nullptr; }

// --- GFontDimmListAdapter ---------------------------------------------------------

GFontDimmListAdapter::GFontDimmListAdapter(GSettingsDocument* document)
    : GSettingAdapterBase(document) {}

GFontDimmListAdapter::~GFontDimmListAdapter() = default;

GDriverContextBase* GFontDimmListAdapter::Printer() const {
  return document_ != nullptr ? document_->GetDriverContext() : nullptr;
}

void GFontDimmListAdapter::AddEntry(GFontDimmEntry* entry) { entries_.emplace_back(entry); }

// Rebuilds the entries alone. The removed entries and the snapshot stay, so the dialog can reload
// after a removal or a new DIMM without losing what Revert needs.
void GFontDimmListAdapter::Load() {
  entries_.clear();
  GDriverContextBase* printer = Printer();
  for (int32_t source = kFirstDimmSource; source <= kLastDimmSource; ++source) {
    // This keeps removed DIMMs out of a reloaded list: RemoveEntry has already disabled their
    // source in the printer data.
    if (IsMassStorageDeviceDisabled(printer, source) != 0) continue;
    const RWWString path = GetMassStorageFontPath(printer, source);
    if (path.isNull()) continue;
    // A registered file that does not read soundly (missing, cut short,
    // damaged) is listed by its file name, with no fonts, so that the user
    // can remove it and free its source.
    if (!ReadsSoundly(path)) {
      AddEntry(new GFontDimmEntry(FileNameOf(path), path, source));
      continue;
    }
    GFontDescriptionFile file(printer, source);
    int32_t attributeId = 0;
    if (file.Open(&attributeId) == nullptr) continue;
    const uint8_t* header = file.ReadHeader(&attributeId);
    RWWString name;
    // Bytes 4 to 7 of the header hold its size, which is the limit for the description's offset.
    // Without a header or a usable description the source is not listed.
    if (header == nullptr || !DescriptionOf(header, Get32(header + 4), &name)) continue;
    auto entry = std::make_unique<GFontDimmEntry>(name, path, source);
    file.EnumerateFonts(&AddFontOfRecord, entry.get());
    // Filling the entry through AddFont has marked it dirty. Without this reset, Apply would write
    // the description file of each listed DIMM, even where the user changed nothing.
    entry->SetDirty(0);
    AddEntry(entry.release());
  }
}

GFontDimmEntry* GFontDimmListAdapter::EntryAt(int32_t index) const {
  return index >= 0 && index < EntryCount() ? entries_[static_cast<size_t>(index)].get() : nullptr;
}

int32_t GFontDimmListAdapter::FirstFreeDimmSource() {
  return FindFreeMassStorageSource(Printer(), kFirstDimmSource, kLastDimmSource);
}

// Takes out one entry per call, the first with that name, so two selected DIMMs with the same
// description need two calls. An unknown name changes nothing.
void GFontDimmListAdapter::RemoveEntry(const RWWString& name) {
  const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const auto& entry) {
    return SameName(entry->GetName(), name);
  });
  if (found == entries_.end()) return;
  // Has to come before the move below, after which the list's pointer is null and the source can
  // no longer be read from it.
  SetMassStorageDeviceEnabled(Printer(), (*found)->GetSource(), 0);
  removed_.push_back(std::move(*found));
  entries_.erase(found);
}

// Serves both the OK button and the opening of the dialog. Just after the first load no entry is
// dirty and none is removed, so nothing is written and the snapshot is the sole result.
void GFontDimmListAdapter::Apply() {
  GDriverContextBase* printer = Printer();
  snapshot_.clear();
  if (!removed_.empty()) {
    // The printer rebuilds its added fonts from the sources still in use.
    GOSFactory* factory = GetOSFactory();
    const GDeviceFontListComposite empty;
    if (factory != nullptr)
      factory->StorePrinterDataObject(printer, RWWString(kAddedFontsValue), &empty);
    // Applied: a later Revert no longer brings them back.
    removed_.clear();
  }
  for (const auto& entry : entries_) {
    // Noted before the dirty test, because unchanged entries belong in the snapshot too; otherwise
    // Revert would take them for new DIMMs and disable them.
    snapshot_.push_back(entry->GetSource());
    if (entry->IsDirty() == 0) continue;
    // The states of all fonts of the entry are handed to one writer, followed by a single Commit.
    GFontDescriptionWriter writer(printer, entry->GetSource());
    for (int32_t i = 0; i < entry->FontCount(); ++i) {
      RWWString font;
      const int32_t value = entry->FontAt(i, &font);
      writer.SetRecordEnabled(font, value);
    }
    writer.Commit();
    entry->SetDirty(0);
  }
}

// Works in two steps: first the sources that joined the list since the snapshot are disabled, then
// the removed entries get their path and enabled state back. With a snapshot of 6 and entries on 6
// and 8, source 8 is disabled.
void GFontDimmListAdapter::Revert() {
  GDriverContextBase* printer = Printer();
  for (const auto& entry : entries_) {
    const int32_t source = entry->GetSource();
    if (std::find(snapshot_.begin(), snapshot_.end(), source) == snapshot_.end())
      SetMassStorageDeviceEnabled(printer, source, 0);
  }
  entries_.clear();
  for (const auto& entry : removed_) {
    // The path is set again because a new DIMM may have taken the freed source. If 7 was removed
    // and reused, the snapshot still holds 7, so the loop above leaves it enabled, and this line
    // puts the old file back in place of the new one.
    SetMassStorageFontPath(printer, entry->GetSource(), entry->GetPath());
    SetMassStorageDeviceEnabled(printer, entry->GetSource(), 1);
  }
  removed_.clear();
}

void GFontDimmListAdapter::SetDescriptionFilesHidden(int32_t flag) {
  GDriverContextBase* printer = Printer();
  for (int32_t source = kFirstDimmSource; source <= kLastDimmSource; ++source) {
    if (IsMassStorageDeviceDisabled(printer, source) != 0) continue;
    const RWWString path = GetMassStorageFontPath(printer, source);
    if (path.isNull()) continue;
    const DWORD attributes = GetFileAttributesW(path.data());
    // A registered file that is missing has no attributes to change.
    if (attributes == INVALID_FILE_ATTRIBUTES) continue;
    // FILE_ATTRIBUTE_NORMAL is valid only on its own, so it is taken out before other bits are
    // combined.
    const DWORD others = attributes & ~(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_NORMAL);
    DWORD changed = flag == 1 ? others | FILE_ATTRIBUTE_HIDDEN : others;
    // No bits left means a plain file, which Windows expresses as FILE_ATTRIBUTE_NORMAL. A file
    // with 0x80 becomes 0x02 when hidden, then 0 and so 0x80 again when shown; one with 0x20 goes
    // to 0x22 and back.
    if (changed == 0) changed = FILE_ATTRIBUTE_NORMAL;
    if (changed != attributes) SetFileAttributesW(path.data(), changed);
  }
}

// --- GFontDimmListControl ---------------------------------------------------------

GFontDimmListControl::GFontDimmListControl(GFontDimmListAdapter* adapter, const GItemHelp* items,
                                           GSettingsDialog* newDimmDialog)
    : GDialogControlBase(adapter, items),
      adapter_(adapter),
      newDimmDialog_(newDimmDialog),
      enableText_(u"Enable Font"),
      disableText_(u"Disable Font"),
      enabledSuffix_(u" (Enable)"),
      disabledSuffix_(u" (Disable)") {}

GFontDimmListControl::~GFontDimmListControl() {
  delete newDimmDialog_;
  delete adapter_;
}

// The order matters: the suffixes must be known and both list boxes bound before ReloadDimms,
// which builds the font lines from them.
void GFontDimmListControl::OnAttach() {
  RWWString text;
  // A string that cannot be loaded leaves the constructor's English default in place.
  if (LoadDisplayString(kEnableTextId, text) != 0) enableText_ = text;
  if (LoadDisplayString(kDisableTextId, text) != 0) disableText_ = text;
  if (LoadDisplayString(kEnabledSuffixId, text) != 0) enabledSuffix_ = text;
  if (LoadDisplayString(kDisabledSuffixId, text) != 0) disabledSuffix_ = text;

  if (adapter_->FirstFreeDimmSource() == GFontDimmListAdapter::kNoSource) EnableItem(kNewButton, 0);
  dimms_.Bind(dialog_, GetItemId(kDimmList));
  fonts_.Bind(dialog_, GetItemId(kFontList));
  EnableItem(kRemoveButton, 0);
  ReloadDimms();
  // Right after loading this only takes the snapshot Cancel returns to.
  adapter_->Apply();
  // With no DIMM listed there is nothing to confirm; OK comes back once a new DIMM has been
  // installed.
  if (dimms_.GetCount() == 0) EnableItem(kOkButton, 0);
}

void GFontDimmListControl::ReloadDimms() {
  dimms_.Clear();
  adapter_->Load();
  for (int32_t i = 0; i < adapter_->EntryCount(); ++i)
    dimms_.AddString(adapter_->EntryAt(i)->GetName());
  // Adding strings from code sends no selection notification, so the Remove button and the font
  // list are brought up to date by hand.
  OnDimmSelection();
}

std::vector<RWWString> GFontDimmListControl::SelectedDimms() {
  std::vector<RWWString> names;
  // Asked first because the count limits the indices passed to SelectedIndex. The type is signed,
  // so a negative answer yields an empty list.
  const int16_t count = dimms_.GetSelection();
  for (int32_t i = 0; i < count; ++i) {
    RWWString name;
    if (dimms_.GetItemText(dimms_.SelectedIndex(i), name) != 0) names.push_back(name);
  }
  return names;
}

void GFontDimmListControl::OnDimmSelection() {
  const bool selected = dimms_.GetCount() > 0 && dimms_.GetSelection() > 0;
  EnableItem(kRemoveButton, selected ? 1 : 0);
  FillFontList();
}

// Shows the fonts of the selected DIMMs together. Entries are matched by name and not by list
// index, and a font present on two DIMMs gets two lines.
void GFontDimmListControl::FillFontList() {
  fonts_.Clear();
  const std::vector<RWWString> dimms = SelectedDimms();
  for (auto dimm = dimms.rbegin(); dimm != dimms.rend(); ++dimm) {
    for (int32_t e = adapter_->EntryCount() - 1; e >= 0; --e) {
      const GFontDimmEntry* entry = adapter_->EntryAt(e);
      if (!SameName(entry->GetName(), *dimm)) continue;
      // Entries keep their newest font first, so walking backwards adds the lines in the order the
      // file listed them: records A, B, C are stored as C, B, A and shown as A, B, C.
      for (int32_t f = entry->FontCount() - 1; f >= 0; --f) {
        RWWString font;
        const int32_t value = entry->FontAt(f, &font);
        std::u16string line = font.str();
        line += (value == 1 ? enabledSuffix_ : disabledSuffix_).str();
        fonts_.AddString(RWWString(line));
      }
    }
  }
  OnFontSelection();
}

// Cuts by length, so it must first find out which suffix the line carries. "Courier (Disable)" has
// 17 characters and its suffix 10, which leaves "Courier". The std::min keeps the subtraction from
// wrapping around when the line is shorter than the suffix.
RWWString GFontDimmListControl::FontNameOf(const RWWString& line) const {
  const std::u16string& text = line.str();
  const std::u16string& suffix = text.find(disabledSuffix_.str()) != std::u16string::npos
                                     ? disabledSuffix_.str()
                                     : enabledSuffix_.str();
  return RWWString(text.substr(0, text.size() - std::min(text.size(), suffix.size())));
}

// Decides what the toggle button will do and says so in its label. The first selected line stands
// for the whole selection; newState_ is the value that ToggleFonts later gives the fonts.
void GFontDimmListControl::OnFontSelection() {
  if (fonts_.GetCount() == 0 || fonts_.GetSelection() == 0) {
    EnableItem(kToggleButton, 0);
    return;
  }
  RWWString line;
  fonts_.GetItemText(fonts_.SelectedIndex(0), line);
  const RWWString font = FontNameOf(line);
  EnableItem(kToggleButton, 1);
  newState_ = 1;
  // Any selected DIMM where the font is enabled makes the button disable.
  const std::vector<RWWString> dimms = SelectedDimms();
  // The break below leaves only the inner loop, so newState_ is tested here as well to end the
  // search.
  for (auto dimm = dimms.rbegin(); dimm != dimms.rend() && newState_ == 1; ++dimm) {
    for (int32_t e = adapter_->EntryCount() - 1; e >= 0; --e) {
      const GFontDimmEntry* entry = adapter_->EntryAt(e);
      if (!SameName(entry->GetName(), *dimm)) continue;
      // HasFont is needed because GetFontValue answers 1 for a font the DIMM does not have. A font
      // enabled on one selected DIMM and disabled on another turns the button to "Disable Font".
      if (entry->HasFont(font) != 0 && entry->GetFontValue(font) == 1) {
        newState_ = 0;
        break;
      }
    }
  }
  SetDlgItemTextW(dialog_, GetItemId(kToggleButton),
                  (newState_ == 1 ? enableText_ : disableText_).data());
}

// Changes states in memory only; the description files follow in Apply.
void GFontDimmListControl::ToggleFonts() {
  const int16_t count = fonts_.GetSelection();
  std::vector<int32_t> lines;
  for (int32_t i = 0; i < count; ++i) lines.push_back(fonts_.SelectedIndex(i));
  const std::vector<RWWString> dimms = SelectedDimms();
  for (auto index = lines.rbegin(); index != lines.rend(); ++index) {
    RWWString line;
    if (fonts_.GetItemText(*index, line) == 0) continue;
    const RWWString font = FontNameOf(line);
    bool changed = false;
    for (auto dimm = dimms.rbegin(); dimm != dimms.rend() && !changed; ++dimm) {
      for (int32_t e = adapter_->EntryCount() - 1; e >= 0 && !changed; --e) {
        GFontDimmEntry* entry = adapter_->EntryAt(e);
        changed = SameName(entry->GetName(), *dimm) && entry->SetFontValue(font, newState_) != 0;
      }
    }
  }
  // Comes last because it clears the list that the collected line indices refer to. The new lines
  // show the new suffixes.
  FillFontList();
}

void GFontDimmListControl::RemoveDimms() {
  const std::vector<RWWString> dimms = SelectedDimms();
  // Works on names copied beforehand, so the list box can be rebuilt afterwards. The OK button is
  // not touched, so removing the last DIMM can still be confirmed.
  for (auto dimm = dimms.rbegin(); dimm != dimms.rend(); ++dimm) adapter_->RemoveEntry(*dimm);
  EnableItem(kNewButton,
             adapter_->FirstFreeDimmSource() != GFontDimmListAdapter::kNoSource ? 1 : 0);
  EnableItem(kRemoveButton, 0);
  ReloadDimms();
}

// Answers 1 for what is dealt with here. OK and Cancel do their work but answer 0, like messages
// this control does not handle.
int32_t GFontDimmListControl::OnMessage(UINT message, WPARAM wParam, LPARAM) {
  if (message != WM_COMMAND) return 0;
  const WORD code = HIWORD(wParam);
  if (IsCommandFrom(wParam, GetItemId(kCancelButton))) {
    adapter_->Revert();
    return 0;
  }
  if (IsCommandFrom(wParam, GetItemId(kOkButton))) {
    adapter_->Apply();
    return 0;
  }
  if (IsCommandFrom(wParam, GetItemId(kRemoveButton))) {
    RemoveDimms();
    return 1;
  }
  if (IsCommandFrom(wParam, GetItemId(kToggleButton))) {
    ToggleFonts();
    return 1;
  }
  if (IsCommandFrom(wParam, GetItemId(kNewButton))) {
    if (newDimmDialog_ == nullptr) return 1;
    // The installer's file dialog lists the driver directory: the DIMMs'
    // own description files are kept out of it.
    adapter_->SetDescriptionFilesHidden(1);
    const INT_PTR result = newDimmDialog_->Run(dialog_, 0);
    adapter_->SetDescriptionFilesHidden(0);
    if (result == IDOK) {
      // Reloads without calling Apply, so the snapshot stays as it was and Cancel can still
      // recognise the new DIMM and disable it.
      ReloadDimms();
      EnableItem(kOkButton, dimms_.GetCount() > 0 ? 1 : 0);
      if (adapter_->FirstFreeDimmSource() == GFontDimmListAdapter::kNoSource)
        EnableItem(kNewButton, 0);
    }
    return 1;
  }
  const bool dimmList = IsCommandFrom(wParam, GetItemId(kDimmList));
  const bool fontList = IsCommandFrom(wParam, GetItemId(kFontList));
  // Other list-box notifications, such as a change of focus, are left alone.
  if ((!dimmList && !fontList) || (code != kSelectionChanged && code != kDoubleClicked)) return 0;
  if (dimmList) {
    OnDimmSelection();
  } else {
    OnFontSelection();
  }
  return 1;
}
