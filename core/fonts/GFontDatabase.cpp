/*
 * Keeps font implementations in a dictionary keyed by stamp and moves them to and from spool files
 * and streams. The dictionary does the walking and merging, and asks the callbacks below what to
 * keep, how to set use counts and what to write. Save and Load both handle the TrueType pool first
 * and the fonts second; the order must stay the same on both sides, since the sections follow each
 * other without a directory. Unused entries are purged before each load and after a successful
 * file save. Stamps come from one counter shared by all databases of the process.
 */
#include "fonts/GFontDatabase.h"

#include <atomic>
#include <cstdio>

#include "device/GFatalError.h"
#include "device/GLockBase.h"
#include "device/GOSFactory.h"
#include "device/GTTFontPoolBase.h"
#include "fonts/GFontImpBase.h"
#include "foundation/GStringConversion.h"
#include "graphics/GCommandRecorder.h"
#include "rw/RWFile.h"

namespace {

// The process-wide stamp counter and the lock that guards it where the
// platform creates one (the kernel-mode driver); the counter is atomic so
// that user mode, which has no such lock, stays race-free.
std::atomic<uint32_t> gNextStamp{0};
// While this is null, AcquireLock and ReleaseLock do nothing.
GLockBase* gLock = nullptr;

// An unchecked cast. It holds because Register accepts only implementations and
// IsImplementationFor turns away other restored objects.
GFontImpBase* AsFont(GObjectBase* object) { return static_cast<GFontImpBase*>(object); }

// Only implementations enter the database from a spool file, each under its
// own stamp.
int32_t IsImplementationFor(uint32_t stamp, const GObjectBase& object) {
  // The class is tested before the cast that reads the stamp, so the order of the two conditions
  // matters.
  return object.IsKindOf(GFontImpBase::kClassId) != 0 &&
                 static_cast<const GFontImpBase&>(object).GetStamp() == stamp
             ? 1
             : 0;
}

// The database's merge policy: it holds one use on every implementation,
// keeps the more complete of two with the same stamp, and drops those only
// it still uses.
int32_t DatabasePolicy(GObjectBase* newObject, GObjectBase* storedObject, int32_t event, void*) {
  GFontImpBase* restored = AsFont(newObject);
  GFontImpBase* stored = AsFont(storedObject);
  switch (event) {
    case GIDDictionary::kPurgeTest:
      // A count of 1 is the database's own use. It is taken back to 0 and the entry given up; with
      // a higher count some handle still needs the font.
      if (stored->GetUseCount() != 1) return 0;
      stored->SetUseCount(0);
      return 1;
    case GIDDictionary::kRestoredNew:
      restored->SetUseCount(1);
      return 1;
    case GIDDictionary::kRestoredExisting:
      // With revision 3 stored, a restored 3 is refused and a restored 4 goes on.
      if (stored->GetRevision() >= restored->GetRevision()) return 0;
      if (stored->GetUseCount() > 1) {
        // Handles still point at the stored one: it takes the new data over.
        stored->AdoptGlyphStore(*restored);
        // Raised only after the data was taken over, so that Lookup accepts the stored font for
        // handles saved at the newer revision.
        stored->SetRevision(restored->GetRevision());
        return 0;
      }
      // The database's use moves from the old object to the new one: the stored count falls from 1
      // to 0 and the restored one starts at 1.
      stored->SetUseCount(static_cast<int16_t>(stored->GetUseCount() - 1));
      restored->SetUseCount(1);
      return 1;
    case GIDDictionary::kCompare:
      return stored->IsSame(*restored) != 0 ? 1 : 0;
    default:
      return event == 2 ? 1 : 0;
  }
}

// Writes the implementations whose save mark is set, and clears the mark.
int32_t SaveMarkFilter(GObjectBase* object, int32_t event, uint32_t) {
  // Called twice for a font: first to ask whether to write it, then to report that it was written.
  // Clearing the mark only on the report leaves it set on a font that never got written.
  GFontImpBase* font = AsFont(object);
  if (event == GIDDictionary::kFilterWritten) {
    font->SetSaveMark(0);
    return 0;
  }
  return font->GetSaveMark() == 1 ? 1 : 0;
}

std::string Narrow(const RWWString& wide) {
  RWCString narrow;
  WideToNarrow(wide, narrow);
  return narrow.str();
}

void AcquireLock() {
  if (gLock != nullptr && gLock->Acquire() != 0) {
    ReportFatalError(kFatalShutdown, kErrorLockAcquire, "", __LINE__, "ftdtabse");
  }
}

void ReleaseLock() {
  // Only kReleaseFailed is an error here, while Acquire has to answer exactly 0.
  if (gLock != nullptr && gLock->Release() == GLockBase::kReleaseFailed) {
    ReportFatalError(kFatalShutdown, kErrorLockRelease, "", __LINE__, "ftdtabse");
  }
}

}  // namespace

uint32_t NextFontStamp() {
  AcquireLock();
  const uint32_t stamp = gNextStamp.fetch_add(1);
  ReleaseLock();
  return stamp;
}

void CreateFontDatabaseLock() {
  if (GOSFactory* factory = GetOSFactory()) factory->EnsureLock(&gLock);
}

// The pointer is cleared so that later stamps skip the lock and CreateFontDatabaseLock can obtain
// a new one. No other thread may be inside NextFontStamp at this point.
void DestroyFontDatabaseLock() {
  delete gLock;
  gLock = nullptr;
}

GFontDatabase::GFontDatabase(GCommandRecorder* owner)
    : owner_(owner), fonts_(&DatabasePolicy, nullptr, &IsImplementationFor) {}

GFontDatabase::~GFontDatabase() { ReleaseAll(); }

uint32_t GFontDatabase::GetDeviceHandle() const {
  return owner_ != nullptr ? owner_->GetDeviceHandle() : 0;
}

int32_t GFontDatabase::SaveToFile(const RWWString& path) {
  int32_t result = 0;
  {
    RWFile file(Narrow(path).c_str(), "wb");
    if (!file.isValid()) return 0;
    result = Save(file);
    // A path saved twice is listed twice; ReleaseAll ignores the answer of the second removal.
    written_.push_back(path);
  }
  return result;
}

int32_t GFontDatabase::LoadFromFile(const RWWString& path) {
  // The null test keeps an empty path from matching the empty name of a database that has loaded
  // nothing yet.
  if (!lastLoaded_.isNull() && path == lastLoaded_) return 1;
  RWFile file(Narrow(path).c_str(), "rb");
  if (!file.isValid()) return 0;
  file.ClearError();
  const int32_t result = Load(file);
  // Forgetting the name after a failure lets the same path be tried again.
  lastLoaded_ = result == 1 ? path : RWWString();
  return result;
}

int32_t GFontDatabase::Save(RWFile& file) {
  int32_t result = GTTFontPoolBase::Instance().Save(file, GetDeviceHandle());
  if (result == 1) result = fonts_.Save(file, &SaveMarkFilter, 0);
  // Purging waits for both sections to succeed, so a failed save still has its fonts in memory.
  if (result == 1) PurgeUnused();
  return result;
}

int32_t GFontDatabase::Save(RWvostream& stream) {
  int32_t result = GTTFontPoolBase::Instance().Save(stream, GetDeviceHandle());
  if (result == 1) result = fonts_.Save(stream, &SaveMarkFilter, 0);
  return result;
}

int32_t GFontDatabase::Load(RWFile& file) {
  // Drops what earlier loads left and no handle uses, so the merge below meets only fonts still in
  // use.
  PurgeUnused();
  const int32_t result = GTTFontPoolBase::Instance().Restore(file);
  return result == 1 ? fonts_.Restore(file) : result;
}

int32_t GFontDatabase::Load(RWvistream& stream) {
  PurgeUnused();
  const int32_t result = GTTFontPoolBase::Instance().Restore(stream);
  return result == 1 ? fonts_.Restore(stream) : result;
}

void GFontDatabase::PurgeUnused() {
  fonts_.Purge();
  GTTFontPoolBase::Instance().ReleaseOwner(GetDeviceHandle());
}

int32_t GFontDatabase::Register(GFontImpBase* implementation) {
  if (implementation == nullptr) return 0;
  // The use is added only when Insert reports a new entry. A font held by one handle goes from 1
  // to 2 on the first call and stays at 2 on the second.
  if (fonts_.Insert(implementation->GetStamp(), implementation) == 1) implementation->AddUse();
  return 1;
}

GFontImpBase* GFontDatabase::Lookup(uint32_t stamp, uint32_t revision) {
  GFontImpBase* font = AsFont(fonts_.Find(stamp));
  // A handle saved at revision 5 is refused a stored revision 4, which may lack glyphs it needs,
  // but is served by 6.
  if (font == nullptr || font->GetRevision() < revision) return nullptr;
  font->AddUse();
  return font;
}

GFontImpBase* GFontDatabase::Remove(uint32_t stamp) { return AsFont(fonts_.Remove(stamp)); }

int32_t GFontDatabase::Release(uint32_t stamp) {
  GFontImpBase* font = Remove(stamp);
  if (font == nullptr) return 0;
  if (font->RemoveUse() == 0) delete font;
  return 1;
}

int32_t GFontDatabase::Contains(uint32_t stamp) const { return fonts_.Contains(stamp); }

uint32_t GFontDatabase::GetCount() const { return fonts_.GetCount(); }

// Leaves the database empty but usable. The lists are cleared at the end, so the destructor's call
// after an explicit one finds no entries and no files left.
void GFontDatabase::ReleaseAll() {
  for (const uint32_t stamp : fonts_.GetKeys()) Release(stamp);
  if (const uint32_t device = GetDeviceHandle(); device != 0) {
    GTTFontPoolBase::Instance().ReleaseOwner(device);
  }
  // Through the file layer the spool files were written with.
  for (const RWWString& path : written_) RWFile::Remove(Narrow(path).c_str());
  written_.clear();
  lastLoaded_ = RWWString();
}
