#include "uiext/fonts/GFontDimmInstall.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "device/GMassStorageFonts.h"
#include "device/GOSFactory.h"
#include "foundation/GStringConversion.h"
#include "rw/RWFile.h"
#include "uiext/fonts/GFontDescriptionWriter.h"
#include "uiext/framework/GSettingsDocument.h"
#include "uiext/framework/GUIUtilities.h"
#include "win32/WinCopyFile.h"
#include "win32/WinFiles.h"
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
// comes back as false with `*taken` set.
bool PlaceNewFile(const RWWString& target, const std::vector<uint8_t>& bytes, bool* taken) {
  *taken = false;
  const std::filesystem::path path(NarrowOf(target).str());
  const std::filesystem::path partial = WinPartialFileBeside(path);
  bool written = false;
  {
    RWFile file(partial.c_str(), "wb");
    written = file.isValid() && file.Write(bytes.data(), bytes.size()) && file.Flush();
  }
  if (written && WinRenameWithoutReplacing(partial, path, taken)) return true;
  std::error_code ignored;
  std::filesystem::remove(partial, ignored);
  return false;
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
}

GFontDimmInstallAdapter::~GFontDimmInstallAdapter() = default;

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
  GFileFinder finder(directory, pattern);
  std::unique_ptr<GFontDescriptionWriter> writer;
  if (!kqdMode) {
    if (GetTargetSource() == kNoSource) return 0;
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
    // The source is enabled only once its file is written.
    if (writer->Commit() == 1) {
      SetMassStorageDeviceEnabled(context, target_, 1);
      target_ = FindFreeMassStorageSource(context, kFirstDimmSource, kLastDimmSource);
    } else {
      result = 0;
    }
  }
  return result;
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
  GOSFactory* factory = GetOSFactory();
  RWWString target = factory != nullptr ? factory->GetDriverFilePath() : RWWString();
  if (!target.isNull()) target += RWWString(std::u16string(1, factory->GetPathSeparator()));
  target += name;
  // A name already taken in the driver directory (it may be another DIMM's
  // file) gets a fresh one from the target source's template instead.
  constexpr int kNameTries = 8;
  bool placed = false;
  for (int attempt = 0; attempt < kNameTries && !placed; ++attempt) {
    bool taken = false;
    placed = PlaceNewFile(target, bytes, &taken);
    if (placed || !taken) break;
    GFontDescriptionWriter namer(context, target_);
    namer.MakeFileName();
    target = namer.GetPath();
  }
  if (!placed) {
    AddUnreadable(fullPath);
    return 0;
  }
  if (SetMassStorageFontPath(context, target_, target) == 1) {
    SetMassStorageDeviceEnabled(context, target_, 1);
    target_ = FindFreeMassStorageSource(context, kFirstDimmSource, kLastDimmSource);
  }
  return 1;
}
