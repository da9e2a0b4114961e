/*
 * Keeps one process-wide table of which device holds font objects for which engine font and slot,
 * and a per-device registry that consults it before answering a lookup. Adding a font fills the
 * base table and then books the slot; removing or detaching it undoes both. ReleaseFont works from
 * the other side: it takes the font out of the shared table and calls the devices that booked it.
 * Operations on the table run under GManagerLock, while Find and FindRecord rely on their caller
 * holding it.
 */
#include "winnt/GFontObjectRegistryNT.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "device/GFatalError.h"
#include "device/GLockBase.h"
#include "device/GOSFactory.h"
#include "graphics/GFontBase.h"
#include "winnt/GNTPrinterDevice.h"

namespace {

// The source name under which the manager reports lock failures, and the
// lines of each operation's acquire and release.
constexpr char kLockSource[] = "ntfntmtr";
struct LockLines {
  int32_t acquire;
  int32_t release;
};
constexpr LockLines kReleaseFontLines{632, 656};
constexpr LockLines kForgetOwnerLines{687, 691};
constexpr LockLines kIsBookedLines{722, 733};
constexpr LockLines kCollectMovesLines{806, 810};
constexpr LockLines kBookLines{841, 870};
constexpr LockLines kUnbookLines{901, 916};
constexpr LockLines kDestructorLines{1068, 1079};

std::atomic<GFontMetricsManagerNT*> theManager{nullptr};

// Deletes the manager when the driver unloads.
struct ManagerReaper {
  // The pointer is cleared as it is taken, so Existing answers null afterwards and a registry
  // destroyed later skips its ForgetOwner call.
  ~ManagerReaper() { delete theManager.exchange(nullptr); }
} reaper;

}  // namespace

// Holds the manager's lock for one operation; a failure to take or give it
// back is fatal.
class GFontMetricsManagerNT::GManagerLock {
 public:
  GManagerLock(GFontMetricsManagerNT& manager, LockLines lines)
      : manager_(manager), releaseLine_(lines.release) {
    // The lock is made by the first operation that needs it, not by the manager's constructor.
    if (manager_.lock_ == nullptr) {
      if (GOSFactory* factory = GetOSFactory()) factory->EnsureLock(&manager_.lock_);
    }
    if (manager_.lock_ != nullptr && manager_.lock_->Acquire() != 0)
      ReportFatalError(kFatalShutdown, kErrorLockAcquire, "", lines.acquire, kLockSource);
  }
  GManagerLock(const GManagerLock&) = delete;
  GManagerLock& operator=(const GManagerLock&) = delete;
  ~GManagerLock() {
    if (manager_.lock_ != nullptr && manager_.lock_->Release() == GLockBase::kReleaseFailed)
      ReportFatalError(kFatalShutdown, kErrorLockRelease, "", releaseLine_, kLockSource);
  }

 private:
  GFontMetricsManagerNT& manager_;
  // Kept from the constructor so that a failed release is reported with the line of the operation
  // that took the lock.
  int32_t releaseLine_;
};

GFontMetricsManagerNT::GFontMetricsManagerNT() = default;

// The inner block ends the guard before lock_ is deleted; without it the guard's destructor would
// release a lock that is already gone.
GFontMetricsManagerNT::~GFontMetricsManagerNT() {
  {
    GManagerLock lock(*this, kDestructorLines);
    for (auto& bucket : buckets_) bucket.clear();
    count_ = 0;
  }
  delete lock_;
}

GFontMetricsManagerNT* GFontMetricsManagerNT::Instance() {
  GFontMetricsManagerNT* manager = theManager.load();
  if (manager != nullptr) return manager;
  auto* made = new (std::nothrow) GFontMetricsManagerNT;
  if (made == nullptr) return nullptr;
  // On failure compare_exchange_strong writes the installed pointer into `manager`, so the loser
  // of the race returns the winner's object.
  if (!theManager.compare_exchange_strong(manager, made)) {
    delete made;  // another thread installed one first
    return manager;
  }
  return made;
}

GFontMetricsManagerNT* GFontMetricsManagerNT::Existing() { return theManager.load(); }

// Searches one bucket only: address 0x1008 shifted right by 3 is 513, and 513 % 64 gives bucket 1.
// The pointer returned goes stale once an entry is added to or erased from that bucket, so it must
// not be kept past the lock.
GFontMetricsManagerNT::Entry* GFontMetricsManagerNT::Find(uintptr_t font) {
  for (Entry& entry : buckets_[BucketOf(font)]) {
    if (entry.font == font) return &entry;
  }
  return nullptr;
}

GFontMetricsManagerNT::Record* GFontMetricsManagerNT::FindRecord(uintptr_t font,
                                                                 GCommandRecorder* owner) {
  Entry* entry = Find(font);
  if (entry == nullptr) return nullptr;
  for (Record& record : entry->records) {
    if (record.owner == owner) return &record;
  }
  return nullptr;
}

// Booking a slot twice is harmless, since the flag is just set to 1 again. The slot is checked
// first because it indexes the record's array of 20 flags.
void GFontMetricsManagerNT::Book(uintptr_t font, uint32_t slot, GCommandRecorder* owner) {
  if (slot >= kSlots) return;
  GManagerLock lock(*this, kBookLines);
  try {
    Entry* entry = Find(font);
    if (entry == nullptr) {
      buckets_[BucketOf(font)].push_back(Entry{font, {}});
      entry = &buckets_[BucketOf(font)].back();
      // Counted only after push_back has succeeded, so running out of memory there leaves the
      // count right.
      ++count_;
    }
    Record* record = FindRecord(font, owner);
    if (record == nullptr) {
      // The empty braces zero the 20 flags, so a new record starts with no slot booked.
      entry->records.push_back(Record{owner, {}});
      record = &entry->records.back();
    }
    record->booked[slot] = 1;
  } catch (const std::bad_alloc&) {
    // Out of memory: the font stays unbooked, so lookups miss and the text
    // path builds the font object again.
  }
}

// Only the flag is cleared; the record and its entry stay, so the answer is 1 even when the slot
// was not booked.
int32_t GFontMetricsManagerNT::Unbook(uintptr_t font, uint32_t slot, GCommandRecorder* owner) {
  GManagerLock lock(*this, kUnbookLines);
  Record* record = FindRecord(font, owner);
  if (record == nullptr) return 0;
  if (slot < kSlots) record->booked[slot] = 0;
  return 1;
}

int32_t GFontMetricsManagerNT::IsBooked(uintptr_t font, uint32_t slot, GCommandRecorder* owner) {
  GManagerLock lock(*this, kIsBookedLines);
  const Record* record = FindRecord(font, owner);
  return record != nullptr && slot < kSlots && record->booked[slot] == 1 ? 1 : 0;
}

int32_t GFontMetricsManagerNT::ReleaseFont(uintptr_t font) {
  GManagerLock lock(*this, kReleaseFontLines);
  std::vector<Entry>& bucket = buckets_[BucketOf(font)];
  const auto found =
      std::find_if(bucket.begin(), bucket.end(), [font](const Entry& e) { return e.font == font; });
  if (found == bucket.end()) return 0;
  // The entry leaves the table before the devices are called.
  Entry entry = std::move(*found);
  // The records now live in the local entry, so the loop below does not depend on the bucket.
  bucket.erase(found);
  --count_;
  for (Record& record : entry.records) {
    // The cast reads the owner object, so a record must not outlive its device; the registry's
    // destructor drops them through ForgetOwner. An owner of another type gives null and only has
    // its flags cleared.
    auto* device = dynamic_cast<GNTPrinterDevice*>(record.owner);
    for (uint32_t slot = 0; slot < kSlots; ++slot) {
      if (record.booked[slot] != 1) continue;
      if (device != nullptr) device->RemoveRegistryEntry(font, slot);
      record.booked[slot] = 0;
    }
  }
  return 1;
}

// Entries stay in the table even when their last record goes; ReleaseFont removes them when the
// font is released.
void GFontMetricsManagerNT::ForgetOwner(GCommandRecorder* owner) {
  GManagerLock lock(*this, kForgetOwnerLines);
  for (auto& bucket : buckets_) {
    for (Entry& entry : bucket) {
      std::erase_if(entry.records, [owner](const Record& r) { return r.owner == owner; });
    }
  }
}

// Only lists the moves and changes nothing, so the caller can carry them out after the lock is
// given back. With slots 0 and 3 booked by `from` and slot 3 by `to`, only slot 0 is listed.
void GFontMetricsManagerNT::CollectMoves(GCommandRecorder* from, GCommandRecorder* to,
                                         std::vector<Move>* moves) {
  GManagerLock lock(*this, kCollectMovesLines);
  for (auto& bucket : buckets_) {
    for (Entry& entry : bucket) {
      const Record* source = nullptr;
      const Record* target = nullptr;
      for (const Record& record : entry.records) {
        if (record.owner == from) source = &record;
        if (record.owner == to) target = &record;
      }
      if (source == nullptr) continue;
      for (uint32_t slot = 0; slot < kSlots; ++slot) {
        if (source->booked[slot] == 1 && (target == nullptr || target->booked[slot] != 1))
          moves->emplace_back(entry.font, slot);
      }
    }
  }
}

// Counts table entries, including those whose records are gone or have no flag set. Lock failures
// here are reported with the lines of IsBooked.
uint32_t GFontMetricsManagerNT::CountFonts() {
  GManagerLock lock(*this, kIsBookedLines);
  return count_;
}

// --- The registry -------------------------------------------------------------

namespace {

GFontMetricsManagerNT* Manager() { return GFontMetricsManagerNT::Instance(); }

}  // namespace

GFontObjectRegistryNT::GFontObjectRegistryNT(GCommandRecorder* owner) : GFontObjectRegistry(owner) {
  Manager();
}

GFontObjectRegistryNT::~GFontObjectRegistryNT() {
  // Existing rather than Manager, so that tearing down a registry cannot create a new manager.
  if (GFontMetricsManagerNT* manager = GFontMetricsManagerNT::Existing())
    manager->ForgetOwner(GetOwner());
}

void GFontObjectRegistryNT::AddFont(Key font, GFontBase* object, uint32_t slot) {
  // The base sees a single key, so font 0x1000 with slot 3 is stored under 0x1003. The booking
  // uses the bare address, because ReleaseFont is given only that and must find every slot.
  GFontObjectRegistry::AddFont(font + slot, object);
  if (GFontMetricsManagerNT* manager = Manager())
    manager->Book(static_cast<uintptr_t>(font), slot, GetOwner());
}

int GFontObjectRegistryNT::RemoveFont(Key font, uint32_t slot) {
  const int result = GFontObjectRegistry::RemoveFont(font + slot);
  if (GFontMetricsManagerNT* manager = Manager())
    manager->Unbook(static_cast<uintptr_t>(font), slot, GetOwner());
  return result;
}

GCountedPtr GFontObjectRegistryNT::DetachFont(Key font, uint32_t slot) {
  GCountedPtr detached = GFontObjectRegistry::DetachFont(font + slot);
  if (GFontMetricsManagerNT* manager = Manager())
    manager->Unbook(static_cast<uintptr_t>(font), slot, GetOwner());
  return detached;
}

GFontBase* GFontObjectRegistryNT::QueryFont(Key font, uint32_t slot) const {
  GFontMetricsManagerNT* manager = Manager();
  // The booking is asked first because the base table knows only the number: an object left under
  // a reused address would otherwise be returned for a different font.
  if (manager == nullptr || manager->IsBooked(static_cast<uintptr_t>(font), slot, GetOwner()) == 0)
    return nullptr;
  return GFontObjectRegistry::QueryFont(font + slot);
}

int GFontObjectRegistryNT::ContainsFont(Key font, uint32_t slot) const {
  GFontMetricsManagerNT* manager = Manager();
  if (manager == nullptr || manager->IsBooked(static_cast<uintptr_t>(font), slot, GetOwner()) == 0)
    return 0;
  return GFontObjectRegistry::ContainsFont(font + slot);
}

// Must not call Unbook: ReleaseFont holds the manager's lock while it calls the devices, and has
// already taken the font's entry out of the table.
int GFontObjectRegistryNT::RemoveFontEntry(Key font, uint32_t slot) {
  return GFontObjectRegistry::RemoveFont(font + slot);
}

void GFontObjectRegistryNT::MoveFontsTo(GFontObjectRegistryNT& other) {
  GFontMetricsManagerNT* manager = Manager();
  if (manager == nullptr) return;
  std::vector<GFontMetricsManagerNT::Move> moves;
  try {
    manager->CollectMoves(GetOwner(), other.GetOwner(), &moves);
  } catch (const std::bad_alloc&) {
    // A partial list is dropped, so no font moves; the table is still emptied below, and later
    // lookups miss.
    moves.clear();
  }
  for (const auto& [font, slot] : moves) {
    // DetachFont and AddFont each take the manager's lock for themselves. The counted pointer
    // stays in scope until `other` has been given the object.
    GCountedPtr detached = DetachFont(font, slot);
    if (auto* object = dynamic_cast<GFontBase*>(detached.Get())) other.AddFont(font, object, slot);
  }
  // Copying an empty table over this one empties its font table alone.
  const GFontObjectRegistry empty(nullptr);
  empty.GFontObjectRegistry::CopyFontsTo(*this);
  // Clears what the loop left booked, such as slots that both registries had and CollectMoves
  // therefore skipped.
  manager->ForgetOwner(GetOwner());
}

void GFontObjectRegistryNT::Clear() {
  GFontObjectRegistry::Clear();
  if (GFontMetricsManagerNT* manager = GFontMetricsManagerNT::Existing())
    manager->ForgetOwner(GetOwner());
}

// Although const, this empties the source when the target is another driver registry, so the
// caller must not expect to find its fonts here afterwards.
void GFontObjectRegistryNT::CopyFontsTo(GFontObjectRegistry& other) const {
  if (auto* driverRegistry = dynamic_cast<GFontObjectRegistryNT*>(&other)) {
    // Moving a registry onto itself would list nothing, since each booked slot is already booked
    // by the target, and would then empty the table.
    if (driverRegistry != this)
      const_cast<GFontObjectRegistryNT*>(this)->MoveFontsTo(*driverRegistry);
    return;
  }
  GFontObjectRegistry::CopyFontsTo(other);
}
