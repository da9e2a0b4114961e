/*
 * Keeps the index of a persistent store: a record holds the class id, serial and id of one object,
 * and a query by one of these takes, loads or replaces that object through the store. A plain
 * record answers for itself alone, a proxy can also search the object copy it holds, and a
 * composite walks its child records and keeps their links in step with what the store did. Records
 * are shared through counted handles. Saving and restoring run base part first, each class with
 * its own version.
 */
#include "foundation/GRecord.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "foundation/MPersistentCompositeOnDisk.h"

G_DEFINE_COLLECTABLE(GRecord)
G_DEFINE_COLLECTABLE(GRecordProxy)
G_DEFINE_COLLECTABLE(GRecordComposite)

namespace {

// A child record in the pointer form takes at least 6 bytes.
constexpr size_t kMinStoredRecord = 6;

}  // namespace

// The count lives in the record itself, so several handles may be built from the same raw pointer.
GCountedRecord::GCountedRecord(GRecord* record) : record_(record) {
  if (record_ != nullptr) record_->AddReference();
}

GCountedRecord::GCountedRecord(const GCountedRecord& other) : GCountedRecord(other.record_) {}

// Takes over the reference without touching the count; the emptied source then releases nothing
// when it is destroyed.
GCountedRecord::GCountedRecord(GCountedRecord&& other) noexcept
    : record_(std::exchange(other.record_, nullptr)) {}

// The parameter arrives by value, so the new reference is counted or moved in before the old one
// is dropped. The old record leaves with `other`, which makes self-assignment harmless.
GCountedRecord& GCountedRecord::operator=(GCountedRecord other) noexcept {
  std::swap(record_, other.record_);
  return *this;
}

GCountedRecord::~GCountedRecord() {
  if (record_ != nullptr && record_->RemoveReference() == 0) delete record_;
}

// GRecord

GRecord::GRecord(const GObjectBase& object)
    : classId_(object.isA()), serial_(object.GetSerial()), id_(object.GetId()) {}

GRecord::GRecord(const GRecord& other)
    : RWCollectable(other), classId_(other.classId_), serial_(other.serial_), id_(other.id_) {}

GRecord::~GRecord() = default;

// The 14 bytes are the version (4), class id (2), serial (4) and id (4) that saveGuts writes; a
// change there needs the same change here.
RWspace GRecord::binaryStoreSize() const { return RWCollectable::binaryStoreSize() + 14; }

void GRecord::saveGuts(RWvostream& stream) const {
  RWCollectable::saveGuts(stream);
  stream << kVersion << classId_ << serial_ << id_;
}

void GRecord::restoreGuts(RWvistream& stream) {
  RWCollectable::restoreGuts(stream);
  if (!GReadVersion(stream, kVersion)) return;
  // Read into locals first, so that a stream failing halfway leaves the three members as they
  // were.
  RWClassID classId = 0;
  int32_t serial = 0;
  int32_t id = 0;
  stream >> classId >> serial >> id;
  if (stream.fail()) return;
  classId_ = classId;
  serial_ = serial;
  id_ = id;
}

RWCString GRecord::KeyText() const {
  // A 32-bit value needs at most 8 hex digits and the terminator. Serial 255 gives "ff", and -1
  // gives "ffffffff" through the unsigned cast.
  char text[12];
  std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(static_cast<uint32_t>(serial_)));
  return RWCString(text);
}

GRecordComposite* GRecord::ChildRecords() { return nullptr; }

// A plain record has no children, so the handle is ignored; GRecordComposite supplies the version
// that stores it.
void GRecord::AppendRecord(const GCountedRecord&) {}

// In the take and load operations a mismatch assigns an empty pointer, so `out` never keeps an
// earlier object and the walks below can judge the outcome by testing it.
GCountedPtr& GRecord::TakeIfClassId(GCountedPtr& out, const RWClassID& classId,
                                    MPersistentCompositeOnDiskImp& store) {
  out = MatchesClassId(classId) ? store.TakeRecord(*this) : GCountedPtr();
  return out;
}

GCountedPtr& GRecord::TakeIfId(GCountedPtr& out, const int32_t& id,
                               MPersistentCompositeOnDiskImp& store) {
  out = MatchesId(id) ? store.TakeRecord(*this) : GCountedPtr();
  return out;
}

GCountedPtr& GRecord::TakeIfSerial(GCountedPtr& out, GObjectBase*& object,
                                   MPersistentCompositeOnDiskImp& store) {
  out = MatchesSerial(object) ? store.TakeRecord(*this) : GCountedPtr();
  return out;
}

// A mismatch answers 0 without touching the store; on a match the store's own result is passed on,
// and ReplaceWalk relies on it to decide about relinking.
int GRecord::ReplaceIfClassId(const RWClassID& classId, GCountedPtr& replacement,
                              MPersistentCompositeOnDiskImp& store) {
  return MatchesClassId(classId) ? store.ReplaceRecord(*this, replacement) : 0;
}

int GRecord::ReplaceIfId(const int32_t& id, GCountedPtr& replacement,
                         MPersistentCompositeOnDiskImp& store) {
  return MatchesId(id) ? store.ReplaceRecord(*this, replacement) : 0;
}

int GRecord::ReplaceIfSerial(GObjectBase*& object, GCountedPtr& replacement,
                             MPersistentCompositeOnDiskImp& store) {
  return MatchesSerial(object) ? store.ReplaceRecord(*this, replacement) : 0;
}

// Loading differs from taking in what the walks do afterwards: TakeWalk drops the link of a
// matched child, while LoadWalk leaves the list as it is.
GCountedPtr& GRecord::LoadIfClassId(GCountedPtr& out, const RWClassID& classId,
                                    MPersistentCompositeOnDiskImp& store) {
  out = MatchesClassId(classId) ? store.LoadRecord(*this) : GCountedPtr();
  return out;
}

GCountedPtr& GRecord::LoadIfId(GCountedPtr& out, const int32_t& id,
                               MPersistentCompositeOnDiskImp& store) {
  out = MatchesId(id) ? store.LoadRecord(*this) : GCountedPtr();
  return out;
}

GCountedPtr& GRecord::LoadIfSerial(GCountedPtr& out, GObjectBase*& object,
                                   MPersistentCompositeOnDiskImp& store) {
  out = MatchesSerial(object) ? store.LoadRecord(*this) : GCountedPtr();
  return out;
}

uint32_t GRecord::RecordCount() const { return 1; }

// GRecordProxy

GRecordProxy::GRecordProxy(const GObjectBase& object)
    : GRecord(object), copy_(dynamic_cast<GObjectBase*>(object.copy())) {}

// The held object is copied as well, because each proxy deletes its `copy_` on destruction and two
// proxies must not share one.
GRecordProxy::GRecordProxy(const GRecordProxy& other)
    : GRecord(other),
      copy_(other.copy_ != nullptr ? dynamic_cast<GObjectBase*>(other.copy_->copy()) : nullptr) {}

GRecordProxy::~GRecordProxy() { delete copy_; }

RWspace GRecordProxy::binaryStoreSize() const {
  return GRecord::binaryStoreSize() + 4 + rwStoreSizeOf(copy_);
}

void GRecordProxy::saveGuts(RWvostream& stream) const {
  GRecord::saveGuts(stream);
  stream << kVersion << copy_;
}

void GRecordProxy::restoreGuts(RWvistream& stream) {
  GRecord::restoreGuts(stream);
  // If the version check fails, the held copy stays, although the base fields may already be new.
  if (!GReadVersion(stream, kVersion)) return;
  // Deleted and cleared before reading, so that no dangling pointer remains if the stream delivers
  // no object.
  delete copy_;
  copy_ = nullptr;
  stream >> copy_;
}

// The proxy's own class id comes first. On a match the store is asked and its answer is final,
// even an empty one; otherwise the search moves into the held copy, without the store.
GCountedPtr& GRecordProxy::TakeIfClassId(GCountedPtr& out, const RWClassID& classId,
                                         MPersistentCompositeOnDiskImp& store) {
  if (MatchesClassId(classId)) return GRecord::TakeIfClassId(out, classId, store);
  if (copy_ == nullptr) return out = GCountedPtr();
  return copy_->TakeByClassId(out, classId);
}

GCountedPtr& GRecordProxy::TakeIfId(GCountedPtr& out, const int32_t& id,
                                    MPersistentCompositeOnDiskImp& store) {
  if (MatchesId(id)) return GRecord::TakeIfId(out, id, store);
  if (copy_ == nullptr) return out = GCountedPtr();
  return copy_->TakeById(out, id);
}

GCountedPtr& GRecordProxy::TakeIfSerial(GCountedPtr& out, GObjectBase*& object,
                                        MPersistentCompositeOnDiskImp& store) {
  if (MatchesSerial(object)) return GRecord::TakeIfSerial(out, object, store);
  if (copy_ == nullptr) return out = GCountedPtr();
  return copy_->TakeSame(out, object);
}

// Follows the same order as taking: own record through the store, else inside the held copy, and 0
// when there is no copy.
int GRecordProxy::ReplaceIfClassId(const RWClassID& classId, GCountedPtr& replacement,
                                   MPersistentCompositeOnDiskImp& store) {
  if (MatchesClassId(classId)) return GRecord::ReplaceIfClassId(classId, replacement, store);
  return copy_ != nullptr ? copy_->ReplaceStoredByClassId(classId, replacement) : 0;
}

int GRecordProxy::ReplaceIfId(const int32_t& id, GCountedPtr& replacement,
                              MPersistentCompositeOnDiskImp& store) {
  if (MatchesId(id)) return GRecord::ReplaceIfId(id, replacement, store);
  return copy_ != nullptr ? copy_->ReplaceStoredById(id, replacement) : 0;
}

// Answers 0 for every object, so a proxy that matches by serial ends ReplaceWalk with nothing
// replaced.
int GRecordProxy::ReplaceIfSerial(GObjectBase*&, GCountedPtr&, MPersistentCompositeOnDiskImp&) {
  return 0;
}

GCountedPtr& GRecordProxy::LoadIfClassId(GCountedPtr& out, const RWClassID& classId,
                                         MPersistentCompositeOnDiskImp& store) {
  if (MatchesClassId(classId)) return GRecord::LoadIfClassId(out, classId, store);
  if (copy_ == nullptr) return out = GCountedPtr();
  return copy_->FindCountedByClassId(out, classId);
}

GCountedPtr& GRecordProxy::LoadIfId(GCountedPtr& out, const int32_t& id,
                                    MPersistentCompositeOnDiskImp& store) {
  if (MatchesId(id)) return GRecord::LoadIfId(out, id, store);
  if (copy_ == nullptr) return out = GCountedPtr();
  return copy_->FindCountedById(out, id);
}

GCountedPtr& GRecordProxy::LoadIfSerial(GCountedPtr& out, GObjectBase*& object,
                                        MPersistentCompositeOnDiskImp& store) {
  if (MatchesSerial(object)) return GRecord::LoadIfSerial(out, object, store);
  if (copy_ == nullptr) return out = GCountedPtr();
  return copy_->FindCountedSame(out, object);
}

// GRecordComposite

GRecordComposite::GRecordComposite(const GObjectBase& object) : GRecord(object) {}

// Copies the handles, not the records. Both composites share their children: a change inside a
// child shows in both, while adding or erasing a link affects one list only.
GRecordComposite::GRecordComposite(const GRecordComposite& other)
    : GRecord(other), records_(other.records_) {}

GRecordComposite::~GRecordComposite() = default;

RWspace GRecordComposite::binaryStoreSize() const {
  // The 8 bytes are the version and the child count.
  RWspace size = GRecord::binaryStoreSize() + 8;
  // Children are dereferenced without a null test. The methods here put no empty handle into the
  // list, and code that edits Records() must keep to that.
  for (const GCountedRecord& record : records_) size += record->recursiveStoreSize();
  return size;
}

void GRecordComposite::saveGuts(RWvostream& stream) const {
  GRecord::saveGuts(stream);
  stream << kVersion << static_cast<uint32_t>(records_.size());
  for (const GCountedRecord& record : records_) stream << record.Get();
}

void GRecordComposite::restoreGuts(RWvistream& stream) {
  GRecord::restoreGuts(stream);
  if (!GReadVersion(stream, kVersion)) return;
  uint32_t count = 0;
  stream >> count;
  // Refuses an impossible count before the present children are cleared. A count of 1000, for
  // example, asks for room for at least 6000 bytes.
  if (!stream.canHold(count, kMinStoredRecord)) {
    stream.markFailed();
    return;
  }
  ClearRecords();
  for (uint32_t i = 0; i < count && stream.good(); ++i) {
    RWCollectable* restored = nullptr;
    RWCollectable::tryRecursiveRestore(stream, restored, RWRestoreSlot::Owned);
    // A null child is skipped, so the list can end up shorter than `count` but holds no empty
    // handle.
    if (restored == nullptr) continue;
    auto* record = dynamic_cast<GRecord*>(restored);
    if (record == nullptr) {
      // No handle owns this object yet, so it must be deleted here. Children restored before it
      // stay in the list.
      delete restored;
      stream.markFailed();
      return;
    }
    records_.emplace_back(record);
  }
}

void GRecordComposite::AppendRecord(const GCountedRecord& record) {
  if (record) records_.push_back(record);
}

// Counts the plain records and proxies at the leaves, not the composites. With two plain records
// and one empty composite as children the result is 2, while RecordEntries gives 3.
uint32_t GRecordComposite::RecordCount() const {
  uint32_t count = 0;
  for (const GCountedRecord& record : records_) count += record->RecordCount();
  return count;
}

void GRecordComposite::ClearRecords() { records_.clear(); }

uint32_t GRecordComposite::RecordEntries() const { return static_cast<uint32_t>(records_.size()); }

// The store's top-level index is a record too; the walks use this test to pass over its own values
// and search only its children.
bool GRecordComposite::IsIndexOf(MPersistentCompositeOnDiskImp& store) {
  return this == &store.Index();
}

namespace {

// Finds a link by the record's address. A position or iterator from before a store call may no
// longer hold, since the store can append to the index, and `records` may be that index.
std::vector<GCountedRecord>::iterator FindLink(std::vector<GCountedRecord>& records,
                                               const GRecord* record) {
  return std::find_if(records.begin(), records.end(),
                      [record](const GCountedRecord& link) { return link.Get() == record; });
}

}  // namespace

// `match(record)` tests a record's own value; `act(record, out)` runs the
// record's own operation of the same kind (which recurses into composites and
// proxies).
template <typename Match, typename Act>
GCountedPtr& GRecordComposite::TakeWalk(GCountedPtr& out, MPersistentCompositeOnDiskImp& store,
                                        Match match, Act act) {
  // `out` may arrive holding an object; without this the emptiness tests below could mistake it
  // for a find.
  out = nullptr;
  // A composite tries its own object before its children, and goes on to them if the store
  // delivers nothing.
  if (!IsIndexOf(store) && match(*this)) {
    out = store.TakeRecord(*this);
    if (!out.IsEmpty()) return out;
  }
  for (size_t i = 0; i < records_.size(); ++i) {
    // A handle by value, not a reference into the list: it keeps the child alive while the
    // operation changes `records_` and after its link is erased.
    const GCountedRecord child = records_[i];
    const bool matched = match(*child);
    act(*child, out);
    // A matched child loses its link and ends the walk. An unmatched child that returns an object
    // found it within itself, so its own link stays. Taking id 7 from a list of a plain record 5
    // and a composite 6 that holds 7: record 5 gives nothing, composite 6 erases 7 from its own
    // list, and both outer links remain.
    if (matched) {
      const auto link = FindLink(records_, child.Get());
      if (link != records_.end()) records_.erase(link);
      return out;
    }
    if (!out.IsEmpty()) return out;
  }
  return out;
}

template <typename Match, typename Act>
GCountedPtr& GRecordComposite::LoadWalk(GCountedPtr& out, MPersistentCompositeOnDiskImp& store,
                                        Match match, Act act) {
  // Goes in the same order as TakeWalk but removes no link.
  out = nullptr;
  if (!IsIndexOf(store) && match(*this)) {
    out = store.LoadRecord(*this);
    if (!out.IsEmpty()) return out;
  }
  for (size_t i = 0; i < records_.size(); ++i) {
    const GCountedRecord child = records_[i];
    const bool matched = match(*child);
    act(*child, out);
    // A matched child ends the walk even when loading gave nothing, so a later child with the same
    // value is not tried.
    if (matched || !out.IsEmpty()) return out;
  }
  return out;
}

template <typename Match, typename Act>
int GRecordComposite::ReplaceWalk(MPersistentCompositeOnDiskImp& store, Match match, Act act) {
  // A composite's own link sits in its parent's list. The parent's walk sees the same match and
  // does the relinking, so here success is only reported.
  if (!IsIndexOf(store) && match(*this) && act(static_cast<GRecord&>(*this), true)) return 1;
  for (size_t i = 0; i < records_.size(); ++i) {
    const GCountedRecord child = records_[i];
    const bool matched = match(*child);
    // Measured right before the operation, so that one entry more afterwards identifies the
    // replacement's record at the back of the index.
    const size_t indexSizeBefore = store.Index().Records().size();
    const int replaced = act(*child, false);
    if (matched) {
      if (replaced) PutReplacementInPlaceOf(child.Get(), indexSizeBefore, store);
      return replaced;
    }
    // An unmatched child that reports success has replaced something within itself, so its link in
    // this list needs no change.
    if (replaced) return 1;
  }
  return 0;
}

// The store appended the replacement's record to its top-level index; it
// moves from there into the old record's link. When nothing was appended
// (the store failed after taking the old object) the old link goes.
void GRecordComposite::PutReplacementInPlaceOf(const GRecord* old, size_t indexSizeBefore,
                                               MPersistentCompositeOnDiskImp& store) {
  std::vector<GCountedRecord>& index = store.Index().Records();
  GCountedRecord replacement;
  // With 4 entries before and 5 now, the fifth is the new record. Its handle is copied before
  // pop_back, which would otherwise release it.
  if (index.size() == indexSizeBefore + 1) {
    replacement = index.back();
    index.pop_back();
  }
  // Searched only after the pop, because `records_` may be the index itself. Writing through the
  // old link also keeps the record's place in the order.
  const auto link = FindLink(records_, old);
  if (link == records_.end()) return;
  if (replacement) {
    *link = replacement;
  } else {
    records_.erase(link);
  }
}

// This and the similar operations below supply only the value to compare and the call to make on a
// child. That call is virtual, so nested composites and proxies search their own contents.
// Capturing by reference works because the walk ends before the method returns.
GCountedPtr& GRecordComposite::TakeIfClassId(GCountedPtr& out, const RWClassID& classId,
                                             MPersistentCompositeOnDiskImp& store) {
  return TakeWalk(
      out, store, [&](const GRecord& r) { return r.MatchesClassId(classId); },
      [&](GRecord& r, GCountedPtr& result) { r.TakeIfClassId(result, classId, store); });
}

GCountedPtr& GRecordComposite::TakeIfId(GCountedPtr& out, const int32_t& id,
                                        MPersistentCompositeOnDiskImp& store) {
  return TakeWalk(
      out, store, [&](const GRecord& r) { return r.MatchesId(id); },
      [&](GRecord& r, GCountedPtr& result) { r.TakeIfId(result, id, store); });
}

GCountedPtr& GRecordComposite::TakeIfSerial(GCountedPtr& out, GObjectBase*& object,
                                            MPersistentCompositeOnDiskImp& store) {
  return TakeWalk(
      out, store, [&](const GRecord& r) { return r.MatchesSerial(object); },
      [&](GRecord& r, GCountedPtr& result) { r.TakeIfSerial(result, object, store); });
}

// In the replace walks, `self` marks the record's own part: it acts with the
// plain record behaviour instead of walking again.
int GRecordComposite::ReplaceIfClassId(const RWClassID& classId, GCountedPtr& replacement,
                                       MPersistentCompositeOnDiskImp& store) {
  return ReplaceWalk(
      store, [&](const GRecord& r) { return r.MatchesClassId(classId); },
      [&](GRecord& r, bool self) {
        // The qualified name bypasses virtual dispatch; a virtual call on the composite itself
        // would enter ReplaceWalk again without end.
        return self ? r.GRecord::ReplaceIfClassId(classId, replacement, store)
                    : r.ReplaceIfClassId(classId, replacement, store);
      });
}

int GRecordComposite::ReplaceIfId(const int32_t& id, GCountedPtr& replacement,
                                  MPersistentCompositeOnDiskImp& store) {
  return ReplaceWalk(
      store, [&](const GRecord& r) { return r.MatchesId(id); },
      [&](GRecord& r, bool self) {
        return self ? r.GRecord::ReplaceIfId(id, replacement, store)
                    : r.ReplaceIfId(id, replacement, store);
      });
}

int GRecordComposite::ReplaceIfSerial(GObjectBase*& object, GCountedPtr& replacement,
                                      MPersistentCompositeOnDiskImp& store) {
  return ReplaceWalk(
      store, [&](const GRecord& r) { return r.MatchesSerial(object); },
      [&](GRecord& r, bool self) {
        return self ? r.GRecord::ReplaceIfSerial(object, replacement, store)
                    : r.ReplaceIfSerial(object, replacement, store);
      });
}

// The children write into the same `out` that the caller passed, so an object found at any depth
// needs no further handing up.
GCountedPtr& GRecordComposite::LoadIfClassId(GCountedPtr& out, const RWClassID& classId,
                                             MPersistentCompositeOnDiskImp& store) {
  return LoadWalk(
      out, store, [&](const GRecord& r) { return r.MatchesClassId(classId); },
      [&](GRecord& r, GCountedPtr& result) { r.LoadIfClassId(result, classId, store); });
}

GCountedPtr& GRecordComposite::LoadIfId(GCountedPtr& out, const int32_t& id,
                                        MPersistentCompositeOnDiskImp& store) {
  return LoadWalk(
      out, store, [&](const GRecord& r) { return r.MatchesId(id); },
      [&](GRecord& r, GCountedPtr& result) { r.LoadIfId(result, id, store); });
}

GCountedPtr& GRecordComposite::LoadIfSerial(GCountedPtr& out, GObjectBase*& object,
                                            MPersistentCompositeOnDiskImp& store) {
  return LoadWalk(
      out, store, [&](const GRecord& r) { return r.MatchesSerial(object); },
      [&](GRecord& r, GCountedPtr& result) { r.LoadIfSerial(result, object, store); });
}

// GRecordListIterator

int GRecordListIterator::Advance() {
  // The cursor runs from -1, before the first record, to the list's size, past the last. The size
  // is signed here so that it compares correctly with -1. With 3 records, advancing from 2 moves
  // to 3 and returns 0, and further calls stay there.
  const auto size = static_cast<int64_t>(list_->Records().size());
  if (cursor_ < size) ++cursor_;
  if (cursor_ > size) cursor_ = size;
  return cursor_ < size ? 1 : 0;
}

int GRecordListIterator::Retreat() {
  const auto size = static_cast<int64_t>(list_->Records().size());
  // The list may have shrunk since the last step. A cursor of 5 with 2 records left is first
  // brought to 2, and the retreat then lands on 1, the last record.
  if (cursor_ > size) cursor_ = size;
  if (cursor_ >= 0) --cursor_;
  return cursor_ >= 0 ? 1 : 0;
}

GCountedRecord& GRecordListIterator::Current(GCountedRecord& out) const {
  const std::vector<GCountedRecord>& records = list_->Records();
  // At either end the result is an empty handle, so `out` does not keep an earlier record. The
  // range is tested before the cast, because -1 would become a huge index.
  out = cursor_ >= 0 && cursor_ < static_cast<int64_t>(records.size())
            ? records[static_cast<size_t>(cursor_)]
            : GCountedRecord();
  return out;
}
