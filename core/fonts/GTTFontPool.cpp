// The process-wide TrueType font pool (declared for the device side in
// GTTFontPoolBase.h).
#include <vector>

#include "device/GFatalError.h"
#include "device/GLockBase.h"
#include "device/GOSFactory.h"
#include "device/GTTFontPoolBase.h"
#include "fonts/GIDDictionary.h"
#include "fonts/GTTFontFile.h"
#include "fonts/GTTFontFileImpBase.h"
#include "fonts/GTTFontFileUser.h"
#include "foundation/GStreamWrappers.h"
#include "rw/RWvstream.h"

namespace {

GTTFontPoolBase* gInstance = nullptr;

// The reader has no revision setter, so taking over a restored reader's
// revision raises the live one step by step. Revisions count additions to a
// reader's caches; a gap wider than this comes from damaged input, and such
// a restored reader is dropped instead.
constexpr uint32_t kMaxRevisionGap = 1u << 20;

// Holds the pool's lock for one operation.
class GPoolGuard {
 public:
  explicit GPoolGuard(GTTFontPoolBase& pool) : pool_(pool) { pool_.LockPool(); }
  GPoolGuard(const GPoolGuard&) = delete;
  GPoolGuard& operator=(const GPoolGuard&) = delete;
  ~GPoolGuard() { pool_.UnlockPool(); }

 private:
  GTTFontPoolBase& pool_;
};

GTTFontFileImpBase* AsReader(GObjectBase* object) {
  return static_cast<GTTFontFileImpBase*>(object);
}

// Only readers enter the dictionary from a spool file, each under its own
// font ID.
int32_t IsReaderFor(uint32_t fontId, const GObjectBase& object) {
  const auto* reader = dynamic_cast<const GTTFontFileImpBase*>(&object);
  return reader != nullptr && reader->GetFontId() == fontId ? 1 : 0;
}

// Takes one use away from a reader the pool no longer refers to; deletes it
// when that was the last use.
void DropUse(GTTFontFileImpBase* reader) {
  reader->Lock();
  const int16_t uses = reader->GetUseCount();
  if (uses <= 1) {
    reader->SetUseCount(0);
    reader->Unlock();
    delete reader;
    return;
  }
  reader->SetUseCount(static_cast<int16_t>(uses - 1));
  reader->Unlock();
}

// 1 when the reader is to be written for `device`. A reader whose class the
// factory cannot make (the user-mode reader over a file of this machine) is
// never written: it could not be read back, and the rest of the spool file
// stays readable without it.
int32_t IsSpooledFor(const GTTFontFileImpBase& reader, uint32_t device) {
  return reader.IsPendingFor(device) == 1 && rwIsInFactory(reader.isA()) ? 1 : 0;
}

// The save filter: writes a reader once for each device that marked it, when
// that device writes its spool file. The reader stays locked while it is
// written.
int32_t PendingDeviceFilter(GObjectBase* object, int32_t event, uint32_t device) {
  GTTFontFileImpBase* reader = AsReader(object);
  switch (event) {
    case GIDDictionary::kFilterCount: {
      reader->Lock();
      const int32_t pending = IsSpooledFor(*reader, device);
      reader->Unlock();
      return pending;
    }
    case GIDDictionary::kFilterWrite:
      reader->Lock();
      if (IsSpooledFor(*reader, device) == 1) return 1;
      reader->Unlock();
      return 0;
    case GIDDictionary::kFilterWritten:
      reader->RemovePendingDevice(device);
      reader->Unlock();
      return 0;
    default:
      return 0;
  }
}

}  // namespace

GTTFontPoolBase::GTTFontPoolBase()
    : dictionary_(new GIDDictionary(&GTTFontPoolBase::MergePolicy, this, &IsReaderFor)) {
  if (GOSFactory* factory = GetOSFactory()) factory->EnsureLock(&lock_);
}

GTTFontPoolBase::~GTTFontPoolBase() {
  delete dictionary_;
  delete lock_;
}

GTTFontPoolBase& GTTFontPoolBase::Instance() {
  if (gInstance == nullptr) gInstance = new GTTFontPoolBase;
  return *gInstance;
}

void GTTFontPoolBase::Install(GTTFontPoolBase* pool) {
  if (pool == gInstance) return;
  delete gInstance;
  gInstance = pool;
}

void GTTFontPoolBase::DestroyInstance() {
  delete gInstance;
  gInstance = nullptr;
}

int32_t GTTFontPoolBase::AcquirePoolLock() {
  // A pool made before the services object was installed gets its lock on
  // first use.
  if (lock_ == nullptr) {
    if (GOSFactory* factory = GetOSFactory()) factory->EnsureLock(&lock_);
  }
  return lock_ != nullptr ? lock_->Acquire() : 0;
}

int32_t GTTFontPoolBase::ReleasePoolLock() { return lock_ != nullptr ? lock_->Release() : 0; }

void GTTFontPoolBase::LockPool() {
  if (AcquirePoolLock() != 0) {
    ReportFatalError(kFatalShutdown, kErrorLockAcquire, "", __LINE__, "ttflpool");
  }
}

void GTTFontPoolBase::UnlockPool() {
  if (ReleasePoolLock() == GLockBase::kReleaseFailed) {
    ReportFatalError(kFatalShutdown, kErrorLockRelease, "", __LINE__, "ttflpool");
  }
}

GTTFontFileImpBase* GTTFontPoolBase::FindOrCreateReader(uint32_t fontId,
                                                        const RWWString& fileName) {
  GPoolGuard guard(*this);
  const auto found = live_.find(fontId);
  if (found != live_.end()) return found->second;
  GTTFontFileUser* reader = GTTFontFileUser::Open(fileName, fontId, nullptr);
  if (reader == nullptr) return nullptr;
  live_[fontId] = reader;
  return reader;
}

GTTFontFile* GTTFontPoolBase::OpenFontFile(uint32_t fontId, const RWWString& fileName) {
  // The lock is held across both steps so that no other thread can release
  // the reader between finding it and taking a use on it.
  GPoolGuard guard(*this);
  GTTFontFileImpBase* reader = FindOrCreateReader(fontId, fileName);
  return reader == nullptr ? nullptr : NewFontFile(reader);
}

GTTFontFile* GTTFontPoolBase::NewFontFile(GTTFontFileImpBase* reader) {
  return new GTTFontFile(this, reader);
}

int32_t GTTFontPoolBase::ReleaseFile(GTTFontFileImpBase* reader) {
  GPoolGuard guard(*this);
  const int16_t uses = reader->GetUseCount();
  if (uses == 2) {
    if (dictionary_->Contains(reader->GetFontId()) != 0) RemoveKey(reader);
    reader->SetUseCount(1);
    return 0;
  }
  if (uses <= 1) {
    RemoveKey(reader);
    // A reader registered under its font ID carries the dictionary's use, so
    // it never gets here while the dictionary still refers to it.
    reader->SetUseCount(0);
    reader->Unlock();
    delete reader;
    return 1;
  }
  reader->SetUseCount(static_cast<int16_t>(uses - 1));
  return 0;
}

uint32_t GTTFontPoolBase::NextStamp() {
  GPoolGuard guard(*this);
  return stamp_++;
}

int32_t GTTFontPoolBase::Register(GTTFontFileImpBase* reader) {
  GPoolGuard guard(*this);
  reader->Lock();
  if (dictionary_->Insert(reader->GetFontId(), reader) == 1) {
    reader->SetUseCount(static_cast<int16_t>(reader->GetUseCount() + 1));
  }
  reader->Unlock();
  return 1;
}

GTTFontFileImpBase* GTTFontPoolBase::Lookup(uint32_t fontId, uint32_t revision) {
  GPoolGuard guard(*this);
  GTTFontFileImpBase* reader = AsReader(dictionary_->Find(fontId));
  if (reader == nullptr) return nullptr;
  reader->Lock();
  GTTFontFileImpBase* result = nullptr;
  if (reader->GetRevision() >= revision) {
    reader->SetUseCount(static_cast<int16_t>(reader->GetUseCount() + 1));
    result = reader;
  }
  reader->Unlock();
  return result;
}

GTTFontFileImpBase* GTTFontPoolBase::Remove(uint32_t fontId) {
  GPoolGuard guard(*this);
  return AsReader(dictionary_->Remove(fontId));
}

int32_t GTTFontPoolBase::Release(uint32_t fontId) {
  GPoolGuard guard(*this);
  GTTFontFileImpBase* reader = Remove(fontId);
  if (reader == nullptr) return 0;
  if (reader->GetUseCount() <= 1) RemoveKey(reader);
  DropUse(reader);
  return 1;
}

int32_t GTTFontPoolBase::Contains(uint32_t fontId) {
  GPoolGuard guard(*this);
  return dictionary_->Contains(fontId);
}

void GTTFontPoolBase::ReleaseAllReaders() {
  GPoolGuard guard(*this);
  for (const uint32_t fontId : dictionary_->GetKeys()) Release(fontId);
}

void GTTFontPoolBase::Clear() {
  GPoolGuard guard(*this);
  // The dictionary's use of each reader goes with the dictionary: a reader
  // that only the dictionary still used (one a spooled page was written or
  // replayed with, after its last handle went) is deleted, since no device is
  // left to replay a page with it; one that handles still use stays theirs.
  ReleaseAllReaders();
  live_.clear();
  dictionary_->RemoveAll();
  stamp_ = 0;
}

void GTTFontPoolBase::ReleaseOwner(uint32_t device) {
  GPoolGuard guard(*this);
  releasing_ = device;
  dictionary_->Purge();
  releasing_ = 0;
}

void GTTFontPoolBase::Purge() {
  GPoolGuard guard(*this);
  dictionary_->Purge();
}

void GTTFontPoolBase::RemoveKey(GTTFontFileImpBase* reader) {
  GPoolGuard guard(*this);
  for (auto entry = live_.begin(); entry != live_.end(); ++entry) {
    if (entry->second == reader) {
      live_.erase(entry);
      return;
    }
  }
}

int32_t GTTFontPoolBase::Save(RWFile& file, uint32_t device) {
  GPoolGuard guard(*this);
  return dictionary_->Save(file, &PendingDeviceFilter, device);
}

int32_t GTTFontPoolBase::Save(RWvostream& stream, uint32_t device) {
  GPoolGuard guard(*this);
  return dictionary_->Save(stream, &PendingDeviceFilter, device);
}

int32_t GTTFontPoolBase::Restore(RWFile& file) {
  GPoolGuard guard(*this);
  return dictionary_->Restore(file);
}

int32_t GTTFontPoolBase::Restore(RWvistream& stream) {
  GPoolGuard guard(*this);
  return dictionary_->Restore(stream);
}

int32_t GTTFontPoolBase::SaveToNamedStream(const RWWString& name, uint32_t device) {
  GOSFactory* factory = GetOSFactory();
  if (factory == nullptr) return 0;
  GStreamWriterBase* writer = factory->CreateFileStream(name, kStreamPortable);
  int32_t result = 0;
  if (writer != nullptr && writer->GetStream() != nullptr && writer->GetStream()->good()) {
    result = Save(*writer->GetStream(), device);
  }
  delete writer;
  return result;
}

int32_t GTTFontPoolBase::RestoreFromNamedStream(const RWWString& name, uint32_t device) {
  GOSFactory* factory = GetOSFactory();
  if (factory == nullptr) return 0;
  GStreamReaderBase* reader = factory->OpenModuleFile(name, kStreamPortable);
  int32_t result = 0;
  if (reader != nullptr && reader->GetStream() != nullptr && reader->GetStream()->good()) {
    GPoolGuard guard(*this);
    restoringFor_ = device;
    result = Restore(*reader->GetStream());
    restoringFor_ = 0;
  }
  delete reader;
  return result;
}

uint32_t GTTFontPoolBase::GetLiveReaderCount() {
  GPoolGuard guard(*this);
  return static_cast<uint32_t>(live_.size());
}

int32_t GTTFontPoolBase::MergePolicy(GObjectBase* newObject, GObjectBase* stored, int32_t event,
                                     void* context) {
  return static_cast<GTTFontPoolBase*>(context)->Merge(AsReader(newObject), AsReader(stored),
                                                       event);
}

int32_t GTTFontPoolBase::Merge(GTTFontFileImpBase* restored, GTTFontFileImpBase* stored,
                               int32_t event) {
  switch (event) {
    case GIDDictionary::kPurgeTest: {
      if (releasing_ == 0) return 0;
      stored->Lock();
      stored->RemoveHolder(releasing_);
      const bool unused = stored->GetHolderCount() == 0 && stored->GetUseCount() == 1;
      if (unused) stored->SetUseCount(0);
      stored->Unlock();
      // The dictionary deletes the reader: its key goes first.
      if (unused) RemoveKey(stored);
      return unused ? 1 : 0;
    }
    case GIDDictionary::kRestoredNew:
      restored->Lock();
      restored->SetUseCount(1);
      if (restoringFor_ != 0) restored->AddHolder(restoringFor_);
      restored->Unlock();
      return 1;
    case GIDDictionary::kRestoredExisting: {
      stored->Lock();
      restored->Lock();
      int32_t replaced = 0;
      const uint32_t revision = restored->GetRevision();
      const bool newer = stored->GetRevision() < revision;
      if (newer && stored->GetUseCount() < 2) {
        // Only the dictionary used the live reader: the restored one takes
        // its place and the dictionary deletes the live one.
        stored->SetUseCount(static_cast<int16_t>(stored->GetUseCount() - 1));
        restored->SetUseCount(1);
        if (restoringFor_ != 0) restored->AddHolder(restoringFor_);
        replaced = 1;
      } else {
        if (newer && revision - stored->GetRevision() <= kMaxRevisionGap) {
          stored->Absorb(*restored);
          while (stored->GetRevision() < revision) stored->BumpRevision();
        }
        if (restoringFor_ != 0) stored->AddHolder(restoringFor_);
      }
      restored->Unlock();
      stored->Unlock();
      if (replaced == 1) RemoveKey(stored);
      return replaced;
    }
    case GIDDictionary::kCompare: {
      stored->Lock();
      restored->Lock();
      const int32_t same =
          stored->GetRevision() == restored->GetRevision() && stored->IsSame(*restored) ? 1 : 0;
      restored->Unlock();
      stored->Unlock();
      return same;
    }
    default:
      // Events 0, 2 and 4 carry no policy; other numbers are not events.
      return event == 0 || event == 2 || event == 4 ? 1 : 0;
  }
}
