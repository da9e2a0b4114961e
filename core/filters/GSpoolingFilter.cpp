/*
 * Holds a whole job on disk and lets it go in one piece at the document end. PlayCommand is the
 * gate: while a page is open its content goes straight into the page's store, and other commands
 * are played on the filter, which opens and closes pages and lets the derived class build the
 * output. The job's folder is shared by the filter and its spooled pages, so it disappears with
 * the last reference. Spool failures inside the steps end in Fail, which drops the job and
 * disables the filter. BeginSpool has to succeed before a page can start.
 */
#include "filters/GSpoolingFilter.h"

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "device/GFatalError.h"
#include "device/GLockBase.h"
#include "device/GOSFactory.h"
#include "device/GStringAttribute.h"
#include "foundation/GStringConversion.h"
#include "graphics/GCommandComposite.h"
#include "graphics/GCommandCompositeOnDisk.h"
#include "graphics/GCommandRecorder.h"
#include "graphics/GControlCommands.h"
#include "graphics/GDocumentCommandBase.h"
#include "graphics/GGraphicBundle.h"
#include "graphics/GPageCommandBase.h"
#include "rw/RWFile.h"

namespace {

constexpr const char* kSourceFile = "spoolflt";
// Names drawn for the job's folder before the filter gives up: a collision
// with another job's folder is rare, a directory that takes no new folder
// fails every time.
constexpr int32_t kFolderTries = 16;
constexpr int32_t kFolderNameLength = 8;

RWCString Narrow(const RWWString& wide) {
  RWCString narrow;
  WideToNarrow(wide, narrow);
  return narrow;
}

RWWString Wide(const std::string& narrow) {
  RWWString wide;
  NarrowToWide(RWCString(narrow.c_str()), wide);
  return wide;
}

// The stem of a page's files: the device handle XOR the page number in
// lower-case hexadecimal.
RWWString PageStem(uint32_t handle, int32_t pageNumber) {
  // Handle 0x1a and page 3 give 0x19, hence the stem "19". Under one handle two different page
  // numbers cannot give the same stem. Eight digits and the terminator fit the buffer.
  char text[16];
  std::snprintf(text, sizeof text, "%x", handle ^ static_cast<uint32_t>(pageNumber));
  return Wide(text);
}

}  // namespace

// The job's folder and the font files saved in it. Shared by the filter
// while the job is spooled and by the spool information of every page, so it
// goes with the last page the next stage releases (each page's store deletes
// its own file first). Going, it deletes the font files and the folder.
class GSpoolFolder {
 public:
  explicit GSpoolFolder(RWWString path) : path_(std::move(path)) {}
  GSpoolFolder(const GSpoolFolder&) = delete;
  GSpoolFolder& operator=(const GSpoolFolder&) = delete;
  ~GSpoolFolder() {
    // The files go first, because a directory can be removed only once it is empty.
    for (const RWCString& file : files_) RWFile::Remove(file.data());
    RWFile::RemoveDirectory(Narrow(path_).data());
  }

  const RWWString& Path() const { return path_; }
  // Deleted with the folder, unless gone before.
  void AddFile(const RWWString& file) { files_.push_back(Narrow(file)); }

 private:
  RWWString path_;
  std::vector<RWCString> files_;
};

namespace {

// The spool information a page carries as its attached object: the font file
// (407) and the device handle (408) that the spool iterator reads, and a
// share of the job's folder.
class GSpoolInfo final : public GGraphicBundle {
 public:
  GSpoolInfo(const RWWString& fontFile, uint32_t handle, std::shared_ptr<GSpoolFolder> folder)
      : folder_(std::move(folder)) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", handle);
    SetAttribute(new GStringAttribute(Narrow(fontFile), GCommandCompositeOnDisk::kFontFileNameId));
    SetAttribute(new GStringAttribute(text, GCommandCompositeOnDisk::kDeviceHandleId));
  }

 private:
  // Held only for its lifetime: the font file and the folder stay in place while the page exists,
  // even after the filter has dropped its own share.
  std::shared_ptr<GSpoolFolder> folder_;
};

// Makes a folder only the user can enter, with a name drawn at random, inside
// `directory`. Null when none can be made.
std::shared_ptr<GSpoolFolder> MakeJobFolder(GOSFactory& services, const RWWString& directory) {
  if (directory.isNull()) return nullptr;
  std::u16string prefix = directory.str();
  const char16_t separator = services.GetPathSeparator();
  if (prefix.back() != separator) prefix += separator;
  services.SeedRandom();
  for (int32_t attempt = 0; attempt < kFolderTries; ++attempt) {
    std::u16string candidate = prefix + u"J";
    for (int32_t i = 0; i < kFolderNameLength; ++i) {
      const int32_t value = services.Random();
      // A negative value would leave a negative remainder and no valid digit, so the search ends
      // without a folder.
      if (value < 0) return nullptr;
      // Remainders 0 to 9 become digits and 10 to 35 letters: a value of 46 leaves 10, which is A,
      // and 35 is Z.
      const int32_t digit = value % 36;
      candidate += static_cast<char16_t>(digit < 10 ? u'0' + digit : u'A' + (digit - 10));
    }
    const RWWString path(candidate);
    // Making the folder is itself the test for a free name: a name already in use makes the call
    // fail and another is drawn.
    if (RWFile::MakeDirectory(Narrow(path).data())) return std::make_shared<GSpoolFolder>(path);
  }
  return nullptr;
}

}  // namespace

// GSpoolingFilter

GSpoolingFilter::GSpoolingFilter(const int32_t& attributeId, const char16_t* pageExtension,
                                 const char16_t* fontExtension)
    : GPageFilter(attributeId), pageExtension_(pageExtension), fontExtension_(fontExtension) {}

// Only the extensions are copied. Folder, pages and output stay with the original, so the copy has
// no hold on the files of a job in progress.
GSpoolingFilter::GSpoolingFilter(const GSpoolingFilter& other)
    : GPageFilter(other),
      pageExtension_(other.pageExtension_),
      fontExtension_(other.fontExtension_) {}

GSpoolingFilter& GSpoolingFilter::operator=(const GSpoolingFilter& other) {
  // Without this test a self-assignment would discard the job being spooled.
  if (this == &other) return *this;
  Discard();
  GPageFilter::operator=(other);
  pageExtension_ = other.pageExtension_;
  fontExtension_ = other.fontExtension_;
  return *this;
}

// Inside a destructor the call reaches this class's Discard, not an override. A derived filter
// that holds more of the job has to release that itself.
GSpoolingFilter::~GSpoolingFilter() { Discard(); }

RWWString GSpoolingFilter::GetSpoolFolder() const {
  return folder_ != nullptr ? folder_->Path() : RWWString();
}

bool GSpoolingFilter::IsPageContent(const GCommandBase& command) {
  switch (command.isA()) {
    case ClassId::GDocumentStart:
    case ClassId::GDocumentEnd:
    case ClassId::GPageStart:
    case ClassId::GPageEnd:
    case ClassId::GJobAbort:
    // Error commands and GNoCommand are not content either: they are played on the filter and do
    // not end up among the page's records.
    case ClassId::GErrorCommand:
    case ClassId::GNoCommand:
      return false;
    default:
      return true;
  }
}

bool GSpoolingFilter::StoreInPage(GCommandBase* command) {
  auto* page = static_cast<GCommandCompositeOnDisk*>(currentPage_.Get());
  if (page->GetError() != 0) return false;
  // Holds a reference across the call, so a command created just for the page, like the
  // GNullCommand after a page start, is freed if the store does not keep it.
  GCountedPtr held(command);
  page->AddCountedChild(held);
  return page->GetError() == 0;
}

GCommandBase* GSpoolingFilter::PlayCommand(GCommandBase* command) {
  if (command == nullptr) return nullptr;
  // A page is open only from its page start to its page end, so commands between pages fall
  // through to Play below.
  if (!currentPage_.IsEmpty() && IsPageContent(*command)) {
    if (!StoreInPage(command)) {
      Fail();
      return new GErrorCommand(kSpoolFailure, command, 0);
    }
    return new GNoCommand;
  }
  const int16_t status = command->Play(this);
  if (status != 0) return CommandForStatus(status, command);
  // Asked after Play, because playing the command may have switched the filter. A document start
  // that declines the job, or a job abort, therefore travels on unchanged.
  if (!IsEnabled()) return command;
  // Release empties output_, so the finished job is handed over once and the caller takes it.
  if (command->isA() == ClassId::GDocumentEnd && !output_.IsEmpty()) {
    return static_cast<GCommandBase*>(output_.Release());
  }
  return new GNoCommand;
}

GCommandBase* GSpoolingFilter::PlayComposite(GCommandBase* composite) {
  if (composite == nullptr || composite->isA() != ClassId::GCommandCompositeOnDisk) {
    return GPageFilter::PlayComposite(composite);
  }
  const std::unique_ptr<GIteratorBase> walk(composite->CreateIterator());
  auto* records = dynamic_cast<GNullIterator*>(walk.get());
  // IsEnabled is asked before each record, since the one just processed may have disabled the
  // filter, as a job abort does. The walk then stops and the composite is passed on whole.
  while (records != nullptr && IsEnabled() && records->Advance()) {
    GCountedPtr record;
    records->CurrentCounted(record);
    auto* command = dynamic_cast<GCommandBase*>(record.Get());
    if (command == nullptr) continue;
    GCountedPtr result(ProcessCommand(command));
    if (!result.IsEmpty() && result->isA() == ClassId::GErrorCommand) {
      return static_cast<GCommandBase*>(result.Release());
    }
  }
  return IsEnabled() ? new GNoCommand : composite;
}

void GSpoolingFilter::Reset() {
  Discard();
  GPageFilter::Reset();
}

// The two flags belong together: the lock taken here stays with the thread until PlayPageEnd,
// which therefore does not take it again. A derived filter that passes false here passes true at
// the page end.
int16_t GSpoolingFilter::PlayPageStart(GPageStart* command) {
  return SpoolPageStart(command, true);
}

int16_t GSpoolingFilter::PlayPageEnd(GPageEnd* command) { return SpoolPageEnd(command, false); }

int16_t GSpoolingFilter::PlayJobAbort(GJobAbort*) {
  Discard();
  Disable();
  return 0;
}

int16_t GSpoolingFilter::BeginSpool(GDocumentStart* command) {
  // Clears the leftovers of a job that never reached its end and sets the page count back to 0, so
  // numbering starts at 1 again.
  Discard();
  driver_ = command != nullptr ? command->GetDriver() : nullptr;
  GOSFactory* services = GetOSFactory();
  if (services != nullptr) {
    folder_ = MakeJobFolder(*services, services->GetTempDirectory(driver_));
  }
  if (folder_ == nullptr) return Fail();
  output_ = new GCommandComposite;
  AddToOutput(command);
  return 0;
}

int16_t GSpoolingFilter::SpoolPageStart(GPageStart* command, bool keepLock) {
  // Taken before anything that can fail; the failure exits go through Fail, whose Discard gives
  // the lock back.
  TakeSpoolLock();
  ++pageCount_;
  const uint32_t handle = driver_ != nullptr ? driver_->GetDeviceHandle() : 0;
  if (folder_ == nullptr) return Fail();
  GOSFactory* services = GetOSFactory();
  RWWString base = folder_->Path();
  base.str() += services != nullptr ? services->GetPathSeparator() : u'\\';
  // With handle 0x1a, page 1 gets the stem "1b", and with the extensions ".rpg" and ".rft" the
  // files are 1b.rpg and 1b.rft.
  base.str() += PageStem(handle, pageCount_).str();
  RWWString pageFile = base;
  pageFile.str() += pageExtension_.str();
  currentFontFile_ = base;
  currentFontFile_.str() += fontExtension_.str();
  // Both names are new in the job's own folder: a file already there is not
  // ours, and is neither used nor deleted.
  if (!RWFile::CreateNew(Narrow(pageFile).data())) return Fail();
  if (!RWFile::CreateNew(Narrow(currentFontFile_).data())) {
    // No store owns the page file yet and the folder does not list it, so it has to be removed by
    // hand or the folder could not be deleted.
    RWFile::Remove(Narrow(pageFile).data());
    return Fail();
  }
  // Listed only once it has been created here, so the folder never deletes a file that was there
  // before. The page file is not listed, as its temporary store removes it.
  folder_->AddFile(currentFontFile_);
  currentPage_ = new GCommandCompositeOnDisk(pageFile, GCommandCompositeOnDisk::kModeTemporary,
                                             new GSpoolInfo(currentFontFile_, handle, folder_), 0);
  if (!StoreInPage(command) || !StoreInPage(new GNullCommand)) return Fail();
  if (!keepLock) GiveBackSpoolLock();
  return 0;
}

int16_t GSpoolingFilter::SpoolPageEnd(GPageEnd* command, bool takeLock) {
  if (takeLock) TakeSpoolLock();
  // Without an open page there is nothing to store, but the lock must still be given back.
  if (currentPage_.IsEmpty()) {
    GiveBackSpoolLock();
    return 0;
  }
  if (!StoreInPage(command)) return Fail();
  auto* page = static_cast<GCommandCompositeOnDisk*>(currentPage_.Get());
  page->Close();
  // Asked again after Close, because closing the store can itself bring up a file error.
  if (page->GetError() != 0) return Fail();
  // The two lists grow together: RespoolThrough finds a page's font file by the page's index.
  pages_.push_back(currentPage_);
  fontFiles_.push_back(currentFontFile_);
  currentPage_ = nullptr;
  // The fonts are saved while the lock is still held; an answer of 0 means they were not, and the
  // whole job is dropped, this page included.
  if (driver_ == nullptr || SaveSpooledFonts(driver_, currentFontFile_) == 0) return Fail();
  GiveBackSpoolLock();
  return 0;
}

bool GSpoolingFilter::CheckSpooledPages() {
  for (const GCountedPtr& held : pages_) {
    auto* page = dynamic_cast<GCommandCompositeOnDisk*>(held.Get());
    // Pages made up in memory have no store to check.
    if (page == nullptr) continue;
    // Asking a closed store for its records opens it under its own name.
    page->Entries();
    const bool damaged = page->GetError() != 0;
    // Closed again so that a long job does not keep a file open for each page; the error from
    // opening was noted first.
    page->Close();
    if (damaged || page->GetError() != 0) {
      Fail();
      return false;
    }
  }
  return true;
}

// Run this after the pages have been added to the output: for pages held nowhere else, clearing
// the list would delete their files. output_ itself stays for PlayCommand to hand on.
void GSpoolingFilter::FinishSpool() {
  driver_ = nullptr;
  pages_.clear();
  fontFiles_.clear();
  folder_ = nullptr;
}

int16_t GSpoolingFilter::Fail() {
  Discard();
  Disable();
  return kSpoolFailure;
}

// Harmless to repeat, and called in that way: at document start, on failure, abort, reset,
// assignment and destruction. Pages still held elsewhere keep their files and the folder through
// their own share.
void GSpoolingFilter::Discard() {
  currentPage_ = nullptr;
  pages_.clear();
  fontFiles_.clear();
  output_ = nullptr;
  folder_ = nullptr;
  pageCount_ = 0;
  currentFontFile_ = RWWString();
  GiveBackSpoolLock();
}

void GSpoolingFilter::AddToOutput(GCommandBase* command) {
  // The output is empty before BeginSpool and after Discard, so adding to a dropped job does
  // nothing.
  if (output_.IsEmpty() || command == nullptr) return;
  static_cast<GCommandComposite*>(output_.Get())->AddChild(command);
}

GCommandComposite* GSpoolingFilter::GetOutput() const {
  return static_cast<GCommandComposite*>(output_.Get());
}

// Walks the page, plays each record on `stage` and collects the answers in a new page of the same
// kind. The original page is not altered and the result is not put into pages_; the caller decides
// where it goes. `status` is written without a check and must not be null.
GCountedPtr GSpoolingFilter::RespoolThrough(GCommandBase* page, GPeripheralBase& stage,
                                            int32_t number, int16_t* status) {
  *status = 0;
  if (page == nullptr) return GCountedPtr();
  auto* spooled = dynamic_cast<GCommandCompositeOnDisk*>(page);
  GCountedPtr result;
  if (spooled != nullptr) {
    GOSFactory* services = GetOSFactory();
    if (folder_ == nullptr) {
      *status = Fail();
      return GCountedPtr();
    }
    const uint32_t handle = driver_ != nullptr ? driver_->GetDeviceHandle() : 0;
    RWWString name = folder_->Path();
    name.str() += services != nullptr ? services->GetPathSeparator() : u'\\';
    name.str() += PageStem(handle, number).str();
    name.str() += pageExtension_.str();
    // The original page file may still exist under the same stem, so the extra letter keeps the
    // names apart: "19.rpg" is followed by "19.rpgn".
    name.str() += u"n";
    if (!RWFile::CreateNew(Narrow(name).data())) {
      *status = Fail();
      return GCountedPtr();
    }
    // The font file of the page, saved at its page end.
    RWWString fontFile;
    for (size_t i = 0; i < pages_.size() && i < fontFiles_.size(); ++i) {
      // Matched by identity. A page that is not in the list leaves the name empty.
      if (pages_[i].Get() == page) fontFile = fontFiles_[i];
    }
    result = new GCommandCompositeOnDisk(name, GCommandCompositeOnDisk::kModeTemporary,
                                         new GSpoolInfo(fontFile, handle, folder_), 0);
  } else {
    result = new GCommandComposite;
  }
  const std::unique_ptr<GIteratorBase> walk(page->CreateIterator());
  auto* counted = dynamic_cast<GNullIterator*>(walk.get());
  while (walk != nullptr && walk->Advance()) {
    GCountedPtr record;
    if (counted != nullptr) counted->CurrentCounted(record);
    // Covers iterators that are not a GNullIterator as well as one that returned no counted
    // record.
    if (record.IsEmpty()) record = walk->Current();
    auto* command = dynamic_cast<GCommandBase*>(record.Get());
    if (command == nullptr) continue;
    GCountedPtr played(stage.ProcessCommand(command));
    if (played.IsEmpty() || played->isA() == ClassId::GNoCommand) continue;
    if (played->isA() == ClassId::GErrorCommand) {
      *status = static_cast<GErrorCommand*>(played.Get())->GetErrorNumber();
      // An error command numbered 0 would look like success to the caller. Unlike the store errors
      // below, an error from the stage does not call Fail, so the job's pages and folder remain
      // until the caller acts.
      if (*status == 0) *status = kSpoolFailure;
      return GCountedPtr();
    }
    if (spooled == nullptr) {
      static_cast<GCommandComposite*>(result.Get())->AddChild(played.Get());
      continue;
    }
    auto* respooled = static_cast<GCommandCompositeOnDisk*>(result.Get());
    respooled->AddCountedChild(played);
    if (respooled->GetError() != 0) {
      *status = Fail();
      return GCountedPtr();
    }
  }
  if (auto* respooled = dynamic_cast<GCommandCompositeOnDisk*>(result.Get())) {
    // Closed before it is handed back, so that an error which shows only on closing still fails
    // the job here.
    respooled->Close();
    if (respooled->GetError() != 0) {
      *status = Fail();
      return GCountedPtr();
    }
  }
  return result;
}

void GSpoolingFilter::AddPage(GCommandBase* page) {
  if (page == nullptr) return;
  pages_.emplace_back(page);
  // An empty name keeps fontFiles_ in step with pages_; without it the pages added later would be
  // matched with the wrong font file.
  fontFiles_.emplace_back();
}
