// The process-wide TrueType font pool (declared with the driver server's font
// services in GMassStorageFonts.h).
#include <vector>

#include "GFatalError.h"
#include "GLockBase.h"
#include "GMassStorageFonts.h"
#include "GOSFactory.h"
#include "GTTFontFile.h"
#include "GTTFontFileImpBase.h"
#include "GTTFontFileUser.h"

namespace {

GTTFontPoolBase* gInstance = nullptr;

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

}  // namespace

GTTFontPoolBase::GTTFontPoolBase() {
  if (GOSFactory* factory = GetOSFactory()) factory->EnsureLock(&lock_);
}

GTTFontPoolBase::~GTTFontPoolBase() { delete lock_; }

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

void GTTFontPoolBase::LockPool() {
  // A pool made before the services object was installed gets its lock on
  // first use.
  if (lock_ == nullptr) {
    if (GOSFactory* factory = GetOSFactory()) factory->EnsureLock(&lock_);
  }
  if (lock_ != nullptr && lock_->Acquire() != 0) {
    ReportFatalError(kFatalShutdown, kErrorLockAcquire, "", __LINE__, "ttflpool");
  }
}

void GTTFontPoolBase::UnlockPool() {
  if (lock_ != nullptr && lock_->Release() == GLockBase::kReleaseFailed) {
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
    if (dictionary_.count(reader->GetFontId()) != 0) RemoveKey(reader);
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
  const uint32_t fontId = reader->GetFontId();
  if (dictionary_.count(fontId) == 0) {
    dictionary_[fontId] = reader;
    reader->SetUseCount(static_cast<int16_t>(reader->GetUseCount() + 1));
  }
  reader->Unlock();
  return 1;
}

GTTFontFileImpBase* GTTFontPoolBase::Lookup(uint32_t fontId, uint32_t revision) {
  GPoolGuard guard(*this);
  const auto found = dictionary_.find(fontId);
  if (found == dictionary_.end()) return nullptr;
  GTTFontFileImpBase* reader = found->second;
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
  const auto found = dictionary_.find(fontId);
  if (found == dictionary_.end()) return nullptr;
  GTTFontFileImpBase* reader = found->second;
  dictionary_.erase(found);
  return reader;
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
  return dictionary_.count(fontId) != 0 ? 1 : 0;
}

void GTTFontPoolBase::ReleaseAllReaders() {
  GPoolGuard guard(*this);
  std::map<uint32_t, GTTFontFileImpBase*> readers;
  readers.swap(dictionary_);
  for (auto& [fontId, reader] : readers) {
    if (reader->GetUseCount() <= 1) RemoveKey(reader);
    DropUse(reader);
  }
}

void GTTFontPoolBase::Clear() {
  GPoolGuard guard(*this);
  live_.clear();
  dictionary_.clear();
  stamp_ = 0;
}

void GTTFontPoolBase::ReleaseOwner(uint32_t device) {
  GPoolGuard guard(*this);
  std::vector<uint32_t> unused;
  for (auto& [fontId, reader] : dictionary_) {
    reader->Lock();
    reader->RemoveHolder(device);
    // Only the dictionary's use remains and no device holds the reader.
    if (reader->GetHolderCount() == 0 && reader->GetUseCount() == 1) unused.push_back(fontId);
    reader->Unlock();
  }
  for (uint32_t fontId : unused) Release(fontId);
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

uint32_t GTTFontPoolBase::GetLiveReaderCount() {
  GPoolGuard guard(*this);
  return static_cast<uint32_t>(live_.size());
}
