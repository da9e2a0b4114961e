/*
 * Installs selected font files from a directory into a free mass storage source of the driver. A
 * file finder collects the names matching a pattern, and the pattern decides the path: a .kqd file
 * is copied whole and takes a source of its own, while .pcm and other files are converted into
 * records that one writer commits to a single source. Fonts that fail to convert or lack a screen
 * font are noted in separate lists. The chosen source is remembered in target_ and searched for
 * anew once a file has been put in place.
 */
#include "uiext/GFontDimmInstall.h"

#include <algorithm>
#include <memory>
#include <string>

#include "device/GMassStorageFonts.h"
#include "device/GOSFactory.h"
#include "foundation/GStringConversion.h"
#include "rw/RWFile.h"
#include "uiext/GFontDescriptionWriter.h"
#include "uiext/GSettingsDocument.h"
#include "win32/WinCopyFile.h"

namespace {

constexpr char16_t kDefaultTitle[] = u"New Font Dimm";
constexpr char kKqdTrailer[] = "KQD";

std::u16string Upper(const std::u16string& text) {
  std::u16string upper = text;
  for (char16_t& c : upper) {
    // Only a to z are folded; other letters, accented ones included, must match exactly.
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return upper;
}

bool ContainsIgnoringCase(const RWWString& text, const char16_t* part) {
  return Upper(text.str()).find(Upper(part)) != std::u16string::npos;
}

RWCString Narrowed(const RWWString& wide) {
  RWCString narrow;
  WideToNarrow(wide, narrow);
  return narrow;
}

// The whole of a .kqd file, or false when it cannot be read, is too long or
// does not end in "KQD".
bool ReadKqdFile(const RWWString& path, std::vector<uint8_t>* bytes) {
  if (path.isNull()) return false;
  RWFile file(WinFilePathOf(path.data()).c_str(), "rb");
  if (!file.isValid()) return false;
  const uint64_t size = file.Size();
  // The lower bound keeps end() - 3 below inside the buffer; a file of exactly kMaxKqdSize bytes
  // is already too long.
  if (size >= GFontDimmInstallAdapter::kMaxKqdSize || size < 3) return false;
  bytes->resize(static_cast<size_t>(size));
  if (!file.SeekTo(0) || !file.Read(bytes->data(), bytes->size())) return false;
  // Compares three bytes, so the literal's closing zero takes no part.
  return std::equal(bytes->end() - 3, bytes->end(), kKqdTrailer);
}

// Writes `bytes` into the file `path` that was just created empty.
bool WriteNewFile(const RWWString& path, const std::vector<uint8_t>& bytes) {
  const RWCString name = Narrowed(path);
  RWFile file(name.data());
  const bool written = file.isValid() && file.Write(bytes.data(), bytes.size()) && file.Flush();
  file.Close();
  // A partly written file is removed, after Close() has released it, so that no fragment stays
  // under this name.
  if (!written) RWFile::Remove(name.data());
  return written;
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
  // isNull() is tested first because back() needs a non-empty string. The backslash is stored in
  // directory_ itself, which lets FullPathAt() simply append a name.
  if (directory_.isNull() || directory_.str().back() != u'\\') directory_ += RWWString(u"\\");
  RWWString name;
  RWWString full = directory_;
  full += pattern_;
  // ContinueSearch() closes the handle when no further match comes, so the loop needs no cleanup
  // of its own.
  for (HANDLE search = StartSearch(full, &name); search != INVALID_HANDLE_VALUE;
       search = ContinueSearch(search, &name)) {
    names_.push_back(name);
  }
  return Count();
}

// Neither setter searches: the names of the last scan stay until Scan() is called again.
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

// An index out of range gives an empty name, for which FullPathAt() returns the bare directory.
RWWString GFileFinder::NameAt(int32_t index) const {
  return index >= 0 && index < Count() ? names_[static_cast<size_t>(index)] : RWWString();
}

const RWWString& GFileFinder::GetDirectory() const { return directory_; }
const RWWString& GFileFinder::GetPattern() const { return pattern_; }

// Returns 0 for no match as well as for an empty file, and overwrites the data GetFindData() hands
// out.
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
  // Keeps a source once found and searches again only while there is none; RefreshTargetSource()
  // always searches.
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
  GFileFinder finder(directory, pattern);
  std::unique_ptr<GFontDescriptionWriter> writer;
  if (!kqdMode) {
    // Without a free source nothing is converted; the writer below is bound to the source found
    // here.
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
      // Each .kqd file asks for the source again, since InstallKqdFile() moves target_ on after a
      // success; while none is free, files are skipped.
      if (GetTargetSource() != kNoSource && InstallKqdFile(path, finder.NameAt(i)) == 1) {
        result = 1;
      }
    } else if (pcmMode) {
      // A later cartridge that fails keeps what earlier files added.
      GPcmFontImporter importer(path, writer.get(), this, uiContext);
      if (importer.Convert() == 1) {
        // With several cartridges the title of the last one converted stays.
        title_ = importer.GetTitle();
        result = 1;
      }
    } else {
      GPfmFontConverter converter(path, uiContext);
      if (converter.Convert() == 1) {
        writer->AddRecord(converter.GetFaceName(), converter.GetDeviceName(),
                          converter.GetRecord().data());
        result = 1;
        // A converted font may still lack a screen font and is then listed although it was added.
        // For a failed one, a known face name decides between not convertible and unreadable.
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
      // Converted records count for nothing if the commit fails; target_ is not moved on, so the
      // source stays the chosen one.
      result = 0;
    }
  }
  return result;
}

int32_t GFontDimmInstallAdapter::InstallKqdFile(const RWWString& fullPath, const RWWString& name) {
  GDriverContextBase* context = DriverContext();
  std::vector<uint8_t> bytes;
  int32_t result = 0;
  if (ReadKqdFile(fullPath, &bytes)) {
    GOSFactory* factory = GetOSFactory();
    RWWString target = factory != nullptr ? factory->GetDriverFilePath() : RWWString();
    if (!target.isNull()) target += RWWString(std::u16string(1, factory->GetPathSeparator()));
    target += name;
    // A name already taken in the driver directory gets a fresh one from
    // the target source's template instead.
    if (!RWFile::CreateNew(Narrowed(target).data())) {
      GFontDescriptionWriter namer(context, target_);
      namer.MakeFileName();
      target = namer.GetPath();
    }
    if (WriteNewFile(target, bytes)) {
      result = 1;
      // The source is enabled only after it has been given the file's path.
      if (SetMassStorageFontPath(context, target_, target) == 1) {
        SetMassStorageDeviceEnabled(context, target_, 1);
        target_ = FindFreeMassStorageSource(context, kFirstDimmSource, kLastDimmSource);
      }
    }
  }
  // A failed copy is listed here too, not only a file that could not be read.
  if (result != 1) AddUnreadable(fullPath);
  return result;
}
