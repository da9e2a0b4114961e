#include "uiext/fonts/GFontDimmInstall.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>

#include "device/GMassStorageFonts.h"
#include "device/GOSFactory.h"
#include "foundation/GStringConversion.h"
#include "rw/RWFile.h"
#include "uiext/fonts/GFontDescriptionWriter.h"
#include "uiext/framework/GNumberTextPriv.h"
#include "uiext/framework/GSettingsDocument.h"
#include "uiext/framework/GUIUtilities.h"
#include "win32/WinCopyFile.h"
#include "win32/WinErrors.h"
#include "win32/WinFiles.h"
#include "win32/WinHostProcess.h"
#include "win32/WinLastError.h"
#include "win32/WinPrinterSettingsLock.h"
#include "winui/WinWindows.h"

namespace {

constexpr char16_t kDefaultTitle[] = u"New Font Dimm";

std::u16string Upper(const std::u16string& text) {
  std::u16string upper = text;
  for (char16_t& c : upper) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return upper;
}

bool ContainsIgnoringCase(const RWWString& text, const char16_t* part) {
  return Upper(text.str()).find(Upper(part)) != std::u16string::npos;
}

constexpr uint16_t kStringDamagedKqd = 13113;
constexpr uint16_t kStringInstallCaption = 13112;

// The whole of a .kqd file that reads soundly; false, with `*problem` saying
// why, when it cannot be read, is too long or does not read soundly.
bool ReadKqdFile(const RWWString& path, std::vector<uint8_t>* bytes, std::string* problem) {
  *problem = "the file cannot be opened";
  if (path.isNull()) return false;
  RWFile file(WinFilePathOf(path.data()).c_str(), "rb");
  if (!file.isValid()) return false;
  const uint64_t size = file.Size();
  if (size >= GFontDimmInstallAdapter::kMaxKqdSize) {
    *problem = std::to_string(size) + " bytes, more than a description file holds (at most " +
               std::to_string(GFontDimmInstallAdapter::kMaxKqdSize - 1) + ")";
    return false;
  }
  bytes->resize(static_cast<size_t>(size));
  if (size != 0 && (!file.SeekTo(0) || !file.Read(bytes->data(), bytes->size()))) {
    *problem = "the file cannot be read";
    return false;
  }
  *problem = GFontDescriptionFile::CheckFileBytes(bytes->data(), bytes->size());
  return problem->empty();
}

// Tells the user that the .kqd file `path` was refused, and why.
void ShowRefusedKqd(const RWWString& path, const std::string& problem) {
  RWWString sentence;
  if (LoadDisplayString(kStringDamagedKqd, sentence) == 0)
    sentence = RWWString(u"This font DIMM description file is damaged and was not installed.");
  RWWString caption;
  if (LoadDisplayString(kStringInstallCaption, caption) == 0)
    caption = RWWString(u"Font Installation");
  std::u16string text = path.str();
  text += u"\n\n";
  text += sentence.str();
  text += u"\n(";
  RWWString reason;
  NarrowToWide(problem.c_str(), reason);
  text += reason.str();
  text += u")";
  ShowMessage(nullptr, text.c_str(), caption.data(), MB_OK | MB_ICONERROR);
}

// Puts `bytes` under `target` in the driver directory without replacing a
// file there: written to a partial file beside it and renamed once whole,
// so a failure or a kill leaves nothing under the name. A name that is taken
// comes back as false with `*taken` set; any other failure with the system's
// error number in `*error`.
bool PlaceNewFile(const RWWString& target, const std::vector<uint8_t>& bytes, bool* taken,
                  int* error) {
  *taken = false;
  const std::filesystem::path path(NarrowOf(target).str());
  const std::filesystem::path partial = WinPartialFileBeside(path);
  const bool written = WinWriteWholeFile(
      partial, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error);
  if (written && WinRenameWithoutReplacing(partial, path, taken)) return true;
  if (written && !*taken) *error = WinLastSystemError();
  std::error_code ignored;
  std::filesystem::remove(partial, ignored);
  return false;
}

// The report line and the message box of an installation that installed
// nothing, by its cause (GInstallFailure): for a new DIMM (%1 its title) and
// for a picked description file (%1 its path); %2 the folder not written.
struct GFailureTexts {
  uint16_t line;
  uint16_t box;
};
constexpr GFailureTexts kDimmFailureTexts[] = {
    {13800, 13804},  // the disk is full
    {13801, 13805},  // the description file could not be written
    {13802, 13806},  // the printer's settings refused the source
    {13803, 13807},  // the spool folder cannot be written
    {13820, 13821},  // the printer's settings are damaged
    {13822, 13823},  // the lock of the printer's settings cannot be taken
    {13828, 13829},  // another process held the lock of the printer's settings
};
constexpr GFailureTexts kKqdFailureTexts[] = {
    {13810, 13813},  // the disk is full
    {13811, 13814},  // the copy could not be written: the driver folder
    {13812, 13815},  // the printer's settings refused the source
    {13811, 13814},  // the driver folder cannot be written
    {13824, 13825},  // the printer's settings are damaged
    {13826, 13827},  // the lock of the printer's settings cannot be taken
    {13830, 13831},  // another process held the lock of the printer's settings
};

// The cause of a change of the printer's settings that did not take, from
// their status (the last error they left): named as the sheet's Apply names
// it, else a refusal.
GInstallFailure SettingsFailure(DWORD status) {
  switch (static_cast<LONG>(status)) {
    case ERROR_DISK_FULL:
      return GInstallFailure::kNoSpace;
    case ERROR_BADDB:
      return GInstallFailure::kSettingsDamaged;
    case ERROR_LOCK_FAILED:
      return GInstallFailure::kSettingsLocked;
    case ERROR_LOCK_VIOLATION:
      return GInstallFailure::kSettingsHeld;
    default:
      return GInstallFailure::kSettingsRefused;
  }
}
GInstallFailure SettingsFailure() { return SettingsFailure(GetLastError()); }

// The cause of a file that could not be written, from the system's error.
GInstallFailure WriteFailure(int error) {
  return WinIsNoSpaceError(error) ? GInstallFailure::kNoSpace : GInstallFailure::kFolderNotWritable;
}

// Holds the printer's settings lock (WinPrinterSettingsLock) while the
// notes of unconfirmed installations are read, changed and written back, so
// that sheets of other processes do not lose each other's notes.
std::unique_ptr<WinPrinterSettingsLock> LockSettings(GDriverContextBase* printer) {
  if (printer == nullptr) return nullptr;
  return std::make_unique<WinPrinterSettingsLock>(RWUtf16ToUtf8(printer->GetPrinterName().str()));
}

// The printer-data value that notes the DIMM sources that installations
// took and the person has not confirmed yet: "source:process:sheet"
// triples, each followed by a ";". The sheet is the number this process gave
// the device sheet whose installer took the source.
constexpr char16_t kUnconfirmedValue[] = u"UnconfirmedDimms";

struct GUnconfirmedDimm {
  int32_t source;
  int64_t process;
  int64_t sheet;
};

std::vector<GUnconfirmedDimm> ReadUnconfirmed(GDriverContextBase* printer) {
  std::vector<GUnconfirmedDimm> notes;
  GOSFactory* factory = GetOSFactory();
  if (factory == nullptr) return notes;
  const std::string text =
      NarrowOf(factory->GetPrinterDataString(printer, RWWString(kUnconfirmedValue), RWWString()))
          .str();
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = std::min(text.find(';', at), text.size());
    const std::string note = text.substr(at, end - at);
    at = end + 1;
    // Three decimal numbers, each whole and in range: anything else (a
    // number too long for its type, a sign, a missing field) is a note of
    // no installation and is skipped.
    GUnconfirmedDimm parsed{};
    const char* cursor = note.data();
    const char* last = note.data() + note.size();
    const auto field = [&](auto* value, bool final) {
      if (cursor == last || *cursor < '0' || *cursor > '9') return false;
      const std::from_chars_result read = std::from_chars(cursor, last, *value);
      if (read.ec != std::errc()) return false;
      cursor = read.ptr;
      if (final) return cursor == last;
      if (cursor == last || *cursor != ':') return false;
      ++cursor;
      return true;
    };
    if (!field(&parsed.source, false) || !field(&parsed.process, false) ||
        !field(&parsed.sheet, true))
      continue;
    if (parsed.source >= GFontDimmInstallAdapter::kFirstDimmSource &&
        parsed.source <= GFontDimmInstallAdapter::kLastDimmSource && parsed.process > 0)
      notes.push_back(parsed);
  }
  return notes;
}

void WriteUnconfirmed(GDriverContextBase* printer, const std::vector<GUnconfirmedDimm>& notes) {
  GOSFactory* factory = GetOSFactory();
  if (factory == nullptr) return;
  std::string text;
  for (const GUnconfirmedDimm& note : notes) {
    text += std::to_string(note.source) + ":" + std::to_string(note.process) + ":" +
            std::to_string(note.sheet) + ";";
  }
  RWWString wide;
  NarrowToWide(text.c_str(), wide);
  factory->SetPrinterDataString(printer, RWWString(kUnconfirmedValue), wide);
}

// The device sheets of this process whose installer lives, by their
// settings document: their number and how many installers they have.
struct GOpenSheet {
  int64_t number;
  int32_t installers;
};
std::mutex gOpenSheetsMutex;
std::map<const GSettingsDocument*, GOpenSheet> gOpenSheets;
int64_t gLastSheetNumber = 0;

int64_t SheetNumberOf(const GSettingsDocument* document) {
  std::lock_guard<std::mutex> hold(gOpenSheetsMutex);
  const auto found = gOpenSheets.find(document);
  return found != gOpenSheets.end() ? found->second.number : 0;
}

bool IsSheetOpen(int64_t number) {
  std::lock_guard<std::mutex> hold(gOpenSheetsMutex);
  return std::any_of(gOpenSheets.begin(), gOpenSheets.end(),
                     [&](const auto& sheet) { return sheet.second.number == number; });
}

// Undoes a noted installation: the source is disabled and its description
// file removed, unless another DIMM source names the same file.
void UndoInstall(GDriverContextBase* printer, int32_t source) {
  const RWWString path = GetMassStorageFontPath(printer, source);
  bool shared = false;
  for (int32_t other = GFontDimmInstallAdapter::kFirstDimmSource;
       other <= GFontDimmInstallAdapter::kLastDimmSource; ++other) {
    shared = shared || (other != source && !path.isNull() &&
                        IsMassStorageDeviceDisabled(printer, other) == 0 &&
                        GetMassStorageFontPath(printer, other).str() == path.str());
  }
  SetMassStorageDeviceEnabled(printer, source, 0);
  if (!path.isNull() && !shared) {
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::path(NarrowOf(path).str()), ignored);
  }
}

// A source that is taken again while the installation noted for it stands
// cancelled (its source disabled): that installation's file goes first, or
// nothing would name it any more.
void UndoCancelledInstall(GDriverContextBase* printer, int32_t source) {
  const auto hold = LockSettings(printer);
  if (hold == nullptr || !hold->Held()) return;
  if (IsMassStorageDeviceDisabled(printer, source) == 0) return;
  std::vector<GUnconfirmedDimm> notes = ReadUnconfirmed(printer);
  const size_t before = notes.size();
  std::erase_if(notes, [&](const GUnconfirmedDimm& note) { return note.source == source; });
  if (notes.size() == before) return;
  UndoInstall(printer, source);
  WriteUnconfirmed(printer, notes);
}

// Undoes the installations this process's sheet `sheet` noted and did not
// confirm (it closed without storing its settings).
void UndoSheetInstalls(GDriverContextBase* printer, int64_t sheet) {
  const auto hold = LockSettings(printer);
  if (hold == nullptr || !hold->Held()) return;
  std::vector<GUnconfirmedDimm> notes = ReadUnconfirmed(printer);
  const int64_t self = WinCurrentProcessId();
  const size_t before = notes.size();
  std::erase_if(notes, [&](const GUnconfirmedDimm& note) {
    if (note.process != self || note.sheet != sheet) return false;
    UndoInstall(printer, note.source);
    return true;
  });
  if (notes.size() != before) WriteUnconfirmed(printer, notes);
}

// Whether a noted installation is to be undone: its process has ended, or
// it is this process's and its sheet has closed, or it was cancelled (its
// source is disabled) by a process that is not still installing.
bool IsAbandoned(GDriverContextBase* printer, const GUnconfirmedDimm& note) {
  const bool self = note.process == WinCurrentProcessId();
  const bool ended = !self && !WinProcessRuns(note.process);
  if (ended || (self && !IsSheetOpen(note.sheet))) return true;
  return self && IsMassStorageDeviceDisabled(printer, note.source) != 0;
}

// What installations of this user that were killed midway left: the
// partial description files in the driver directory and the partial copies
// of cartridge fonts in the spool folder.
void SweepAbandonedFiles(GDriverContextBase* context) {
  GOSFactory* factory = GetOSFactory();
  if (factory == nullptr) return;
  for (const RWWString& folder :
       {factory->GetDriverFilePath(), factory->GetTempDirectory(context)}) {
    if (!folder.isNull()) WinSweepAbandonedPartials(std::filesystem::path(NarrowOf(folder).str()));
  }
}

}  // namespace

// --- GFileFinder -------------------------------------------------------------------

GFileFinder::GFileFinder(const RWWString& directory, const RWWString& pattern)
    : directory_(directory), pattern_(pattern) {
  Scan();
}

GFileFinder::~GFileFinder() = default;

void GFileFinder::Clear() { names_.clear(); }

int32_t GFileFinder::Scan() {
  Clear();
  // The folder ends in the one kind of separator it is written with (the
  // Open dialog closes a folder of this machine's paths with a "\\"), so
  // that a path shown in the report reads as the user gave it.
  std::u16string folder = directory_.str();
  if (!folder.empty() && (folder.back() == u'\\' || folder.back() == u'/') && folder.size() > 1)
    folder.pop_back();
  const bool slashes =
      folder.find(u'/') != std::u16string::npos && folder.find(u'\\') == std::u16string::npos;
  if (folder.empty() || (folder.back() != u'\\' && folder.back() != u'/'))
    folder += slashes ? u'/' : u'\\';
  directory_ = RWWString(folder);
  RWWString name;
  RWWString full = directory_;
  full += pattern_;
  for (HANDLE search = StartSearch(full, &name); search != INVALID_HANDLE_VALUE;
       search = ContinueSearch(search, &name)) {
    names_.push_back(name);
  }
  return Count();
}

void GFileFinder::SetDirectory(const RWWString& directory) { directory_ = directory; }
void GFileFinder::SetPattern(const RWWString& pattern) { pattern_ = pattern; }

HANDLE GFileFinder::StartSearch(const RWWString& fullPattern, RWWString* name) {
  HANDLE search = FindFirstFileW(fullPattern.data(), &findData_);
  if (search != INVALID_HANDLE_VALUE) *name = RWWString(findData_.cFileName);
  return search;
}

HANDLE GFileFinder::ContinueSearch(HANDLE search, RWWString* name) {
  if (FindNextFileW(search, &findData_) == FALSE) {
    CloseSearch(search);
    return INVALID_HANDLE_VALUE;
  }
  *name = RWWString(findData_.cFileName);
  return search;
}

int32_t GFileFinder::CloseSearch(HANDLE search) {
  if (search == INVALID_HANDLE_VALUE) return 1;
  return FindClose(search) != FALSE ? 1 : 0;
}

int32_t GFileFinder::Count() const { return static_cast<int32_t>(names_.size()); }

RWWString GFileFinder::FullPathAt(int32_t index) const {
  RWWString full = directory_;
  full += NameAt(index);
  return full;
}

RWWString GFileFinder::NameAt(int32_t index) const {
  return index >= 0 && index < Count() ? names_[static_cast<size_t>(index)] : RWWString();
}

const RWWString& GFileFinder::GetDirectory() const { return directory_; }
const RWWString& GFileFinder::GetPattern() const { return pattern_; }

uint32_t GFileFinder::FirstMatchSize(const RWWString& pattern) {
  HANDLE search = FindFirstFileW(pattern.data(), &findData_);
  if (search == INVALID_HANDLE_VALUE) return 0;
  FindClose(search);
  return findData_.nFileSizeLow;
}

const WIN32_FIND_DATAW& GFileFinder::GetFindData() const { return findData_; }

// --- GFontDimmInstallAdapter ---------------------------------------------------------

GFontDimmInstallAdapter::GFontDimmInstallAdapter(GSettingsDocument* document)
    : GSettingAdapterBase(document), title_(kDefaultTitle) {
  target_ = GetTargetSource();
  std::lock_guard<std::mutex> hold(gOpenSheetsMutex);
  auto [sheet, added] = gOpenSheets.try_emplace(document, GOpenSheet{0, 0});
  if (added) sheet->second.number = ++gLastSheetNumber;
  ++sheet->second.installers;
}

GFontDimmInstallAdapter::~GFontDimmInstallAdapter() {
  int64_t closed = 0;
  {
    std::lock_guard<std::mutex> hold(gOpenSheetsMutex);
    const auto sheet = gOpenSheets.find(document_);
    if (sheet != gOpenSheets.end() && --sheet->second.installers == 0) {
      closed = sheet->second.number;
      gOpenSheets.erase(sheet);
    }
  }
  // The sheet has closed: what it installed and did not store goes now,
  // file and all, not when a later sheet opens.
  if (closed != 0) UndoSheetInstalls(DriverContext(), closed);
}

GDriverContextBase* GFontDimmInstallAdapter::DriverContext() const {
  return document_ != nullptr ? document_->GetDriverContext() : nullptr;
}

int32_t GFontDimmInstallAdapter::GetTargetSource() {
  if (target_ == kNoSource) {
    target_ = FindFreeMassStorageSource(DriverContext(), kFirstDimmSource, kLastDimmSource);
  }
  return target_;
}

int32_t GFontDimmInstallAdapter::RefreshTargetSource() {
  target_ = FindFreeMassStorageSource(DriverContext(), kFirstDimmSource, kLastDimmSource);
  return target_;
}

void GFontDimmInstallAdapter::ClearLists() {
  selected_.clear();
  unreadable_.clear();
  notConvertible_.clear();
  noScreenFont_.clear();
}

void GFontDimmInstallAdapter::AddSelectedName(const RWWString& name) {
  // Built in place: GCC 12's optimiser reports a moved-from temporary string
  // as maybe uninitialised here.
  RWWString& added = selected_.emplace_back();
  added = RWWString(Upper(name.str()));
}

int32_t GFontDimmInstallAdapter::IsSelected(const RWWString& name) const {
  const RWWString upper(Upper(name.str()));
  return std::find(selected_.begin(), selected_.end(), upper) != selected_.end() ? 1 : 0;
}

int32_t GFontDimmInstallAdapter::Install(const RWWString& directory, const RWWString& pattern) {
  GDriverContextBase* context = DriverContext();
  GUIDriverContext* uiContext = context != nullptr ? context->GetUIDriverContext() : nullptr;
  const bool kqdMode = ContainsIgnoringCase(pattern, u"*.kqd");
  const bool pcmMode = ContainsIgnoringCase(pattern, u"*.pcm");
  SweepAbandonedFiles(context);
  noSpace_ = false;
  failure_ = GInstallFailure::kNone;
  // What an installation takes is noted under the printer's settings lock:
  // without it nothing is installed.
  if (const auto hold = LockSettings(context); hold != nullptr && !hold->Held()) {
    failure_ =
        hold->KeptByAnother() ? GInstallFailure::kSettingsHeld : GInstallFailure::kSettingsLocked;
    ReportFailure(failure_, false, title_, RWWString());
    return 0;
  }
  const size_t noScreenFontBefore = noScreenFont_.size();
  GFileFinder finder(directory, pattern);
  std::unique_ptr<GFontDescriptionWriter> writer;
  if (!kqdMode) {
    if (GetTargetSource() == kNoSource) return 0;
    UndoCancelledInstall(context, target_);
    writer = std::make_unique<GFontDescriptionWriter>(context, target_);
    writer->ReadHeader(nullptr);
    writer->SetDescription(title_);
  }
  int32_t result = 0;
  for (int32_t i = 0; i < finder.Count(); ++i) {
    if (IsSelected(finder.NameAt(i)) == 0) continue;
    const RWWString path = finder.FullPathAt(i);
    if (kqdMode) {
      if (GetTargetSource() != kNoSource && InstallKqdFile(path, finder.NameAt(i)) == 1) {
        result = 1;
      }
    } else if (pcmMode) {
      // A later cartridge that fails keeps what earlier files added.
      GPcmFontImporter importer(path, writer.get(), this, uiContext);
      if (importer.Convert() == 1) {
        title_ = importer.GetTitle();
        result = 1;
      } else if (importer.GetWriteFailure() != 0) {
        // Its fonts could not be read through the spool folder: said as
        // such, not as a file that could not be read.
        const GInstallFailure cause = WriteFailure(importer.GetWriteFailure());
        noSpace_ = noSpace_ || cause == GInstallFailure::kNoSpace;
        failure_ = cause;
        ReportFailure(cause, false,
                      importer.GetTitle().isNull() ? finder.NameAt(i) : importer.GetTitle(),
                      importer.GetSpoolFolder());
      }
    } else {
      GPfmFontConverter converter(path, uiContext);
      if (converter.Convert() == 1) {
        writer->AddRecord(converter.GetFaceName(), converter.GetDeviceName(),
                          converter.GetRecord().data());
        result = 1;
        if (converter.HasScreenFont() == 0) AddNoScreenFont(converter.GetDisplayText());
      } else if (converter.HasFaceName() != 0) {
        AddNotConvertible(converter.GetDisplayText());
      } else {
        AddUnreadable(converter.GetDisplayText());
      }
    }
  }
  if (!kqdMode && result == 1) {
    // The source is enabled only once its file is written, and stays
    // unconfirmed until the sheet's settings are stored.
    GInstallFailure cause = GInstallFailure::kNone;
    if (writer->Commit() == 1) {
      const bool noted = NoteUnconfirmedDimm(document_, target_);
      SetLastError(noted ? ERROR_SUCCESS : ERROR_LOCK_FAILED);
      if (noted) SetMassStorageDeviceEnabled(context, target_, 1);
      if (IsMassStorageDeviceDisabled(context, target_) != 0) {
        // The printer's settings could not take the source: its file would
        // be one that nothing lists.
        cause = SettingsFailure();
        std::error_code ignored;
        std::filesystem::remove(
            std::filesystem::path(NarrowOf(GetMassStorageFontPath(context, target_)).str()),
            ignored);
      }
      target_ = FindFreeMassStorageSource(context, kFirstDimmSource, kLastDimmSource);
    } else if (writer->SettingsRefusal() != 0) {
      // The file was written; the printer's settings would not list it.
      cause = SettingsFailure(writer->SettingsRefusal());
    } else {
      cause = writer->FoundNoSpace() ? GInstallFailure::kNoSpace : GInstallFailure::kNotWritten;
    }
    if (cause != GInstallFailure::kNone) {
      result = 0;
      noSpace_ = noSpace_ || cause == GInstallFailure::kNoSpace;
      failure_ = cause;
      // The fonts this installation converted were not installed after all.
      noScreenFont_.resize(std::min(noScreenFont_.size(), noScreenFontBefore));
      ReportFailure(cause, false, title_, RWWString());
    }
  }
  return result;
}

void GFontDimmInstallAdapter::ReportFailure(GInstallFailure cause, bool descriptionFile,
                                            const RWWString& subject, const RWWString& folder) {
  const size_t index = static_cast<size_t>(cause);
  assert(index < std::size(kDimmFailureTexts) && "a failure is reported only when there is one");
  const GFailureTexts& texts = descriptionFile ? kKqdFailureTexts[index] : kDimmFailureTexts[index];
  AddUnreadable(uiext_detail::FillPlaceholders(LoadDisplayString(texts.line), {subject, folder}));
  const RWWString text =
      uiext_detail::FillPlaceholders(LoadDisplayString(texts.box), {subject, folder});
  ShowMessage(nullptr, text.data(), LoadDisplayString(kStringInstallCaption).data(),
              MB_OK | MB_ICONERROR);
}

int32_t GFontDimmInstallAdapter::InstallKqdFile(const RWWString& fullPath, const RWWString& name) {
  GDriverContextBase* context = DriverContext();
  std::vector<uint8_t> bytes;
  std::string problem;
  // A file that does not read soundly takes no slot and is not copied.
  if (!ReadKqdFile(fullPath, &bytes, &problem)) {
    ShowRefusedKqd(fullPath, problem);
    AddUnreadable(fullPath);
    return 0;
  }
  UndoCancelledInstall(context, target_);
  GOSFactory* factory = GetOSFactory();
  RWWString target = factory != nullptr ? factory->GetDriverFilePath() : RWWString();
  if (!target.isNull()) target += RWWString(std::u16string(1, factory->GetPathSeparator()));
  target += name;
  // A name already taken in the driver directory (it may be another DIMM's
  // file) gets a fresh one from the target source's template instead.
  constexpr int kNameTries = 8;
  bool placed = false;
  int writeError = 0;
  for (int attempt = 0; attempt < kNameTries && !placed; ++attempt) {
    bool taken = false;
    placed = PlaceNewFile(target, bytes, &taken, &writeError);
    if (placed || !taken) break;
    GFontDescriptionWriter namer(context, target_);
    namer.MakeFileName();
    target = namer.GetPath();
  }
  GInstallFailure cause = placed ? GInstallFailure::kNone : WriteFailure(writeError);
  if (placed) {
    SetLastError(ERROR_SUCCESS);
    if (SetMassStorageFontPath(context, target_, target) != 1) {
      cause = SettingsFailure();
    } else if (!NoteUnconfirmedDimm(document_, target_)) {
      cause = GInstallFailure::kSettingsLocked;
    } else {
      SetLastError(ERROR_SUCCESS);
      SetMassStorageDeviceEnabled(context, target_, 1);
      if (IsMassStorageDeviceDisabled(context, target_) != 0) cause = SettingsFailure();
    }
    // A copy that the printer's settings cannot list goes again.
    if (cause != GInstallFailure::kNone) {
      std::error_code ignored;
      std::filesystem::remove(std::filesystem::path(NarrowOf(target).str()), ignored);
    }
  }
  if (cause != GInstallFailure::kNone) {
    noSpace_ = noSpace_ || cause == GInstallFailure::kNoSpace;
    failure_ = cause;
    GOSFactory* services = GetOSFactory();
    ReportFailure(cause, true, fullPath,
                  services != nullptr ? services->GetDriverFilePath() : RWWString());
    return 0;
  }
  target_ = FindFreeMassStorageSource(context, kFirstDimmSource, kLastDimmSource);
  return 1;
}

// --- Unconfirmed installations -------------------------------------------------------

bool NoteUnconfirmedDimm(GSettingsDocument* document, int32_t source) {
  GDriverContextBase* printer = document != nullptr ? document->GetDriverContext() : nullptr;
  const auto hold = LockSettings(printer);
  if (hold == nullptr || !hold->Held()) return false;
  std::vector<GUnconfirmedDimm> notes = ReadUnconfirmed(printer);
  std::erase_if(notes, [&](const GUnconfirmedDimm& note) { return note.source == source; });
  notes.push_back({source, WinCurrentProcessId(), SheetNumberOf(document)});
  WriteUnconfirmed(printer, notes);
  return true;
}

void ConfirmDimms(GSettingsDocument* document) {
  const int64_t sheet = SheetNumberOf(document);
  if (sheet == 0) return;
  GDriverContextBase* printer = document->GetDriverContext();
  const auto hold = LockSettings(printer);
  if (hold == nullptr || !hold->Held()) return;
  std::vector<GUnconfirmedDimm> notes = ReadUnconfirmed(printer);
  const size_t before = notes.size();
  const int64_t self = WinCurrentProcessId();
  // An installation the manager cancelled meanwhile goes with its file.
  std::erase_if(notes, [&](const GUnconfirmedDimm& note) {
    if (note.process != self || note.sheet != sheet) return false;
    if (IsMassStorageDeviceDisabled(printer, note.source) != 0) UndoInstall(printer, note.source);
    return true;
  });
  if (notes.size() != before) WriteUnconfirmed(printer, notes);
}

int32_t SweepUnconfirmedDimms(GDriverContextBase* printer) {
  const auto hold = LockSettings(printer);
  if (hold == nullptr || !hold->Held()) return 0;
  std::vector<GUnconfirmedDimm> notes = ReadUnconfirmed(printer);
  if (notes.empty()) return 0;
  int32_t undone = 0;
  std::vector<GUnconfirmedDimm> kept;
  for (const GUnconfirmedDimm& note : notes) {
    if (!IsAbandoned(printer, note)) {
      kept.push_back(note);
      continue;
    }
    UndoInstall(printer, note.source);
    ++undone;
  }
  if (kept.size() != notes.size()) WriteUnconfirmed(printer, kept);
  return undone;
}
