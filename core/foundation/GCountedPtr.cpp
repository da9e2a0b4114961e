/*
 * Implements a counted pointer that shares a GObjectBase among its holders, and the vector that
 * keeps such pointers for child lists. In the vector, slots below count_ are constructed objects
 * and slots above are raw memory, so growth uses placement new and shrinking uses explicit
 * destructor calls. A full vector relocates through MoveTo, which moves the entries and leaves
 * reference counts untouched. The child list functions write a count and then the children, and
 * rebuild the list through Append.
 */
#include "foundation/GCountedPtr.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "foundation/MPersistentComposite.h"

namespace {

RWCollectable* CreateCountedPtr() { return nullptr; }
const GClassRegistration gCountedPtrRegistration(&CreateCountedPtr, GCountedPtr::kClassId,
                                                 "GCountedPtr");

}  // namespace

RWspace GCountedPtr::binaryStoreSize() const {
  return RWCollectable::binaryStoreSize() + rwStoreSizeOf(pointee_);
}

void GCountedPtr::saveGuts(RWvostream& stream) const {
  RWCollectable::saveGuts(stream);
  stream << pointee_;
}

void GCountedPtr::restoreGuts(RWvistream& stream) {
  RWCollectable::restoreGuts(stream);
  GObjectBase* restored = GRestoreShared(stream);
  *this = restored;
}

// Answers to GObjectBase's id as well as its own, although the class derives from RWCollectable
// and not from GObjectBase.
int GCountedPtr::IsKindOf(RWClassID classId) const {
  return classId == kClassId || classId == ClassId::GObjectBase;
}

GObjectBase* GCountedPtr::CloneTarget() const {
  return pointee_ != nullptr ? pointee_->Clone() : nullptr;
}

GObjectBase* GCountedPtr::Release() {
  GObjectBase* old = pointee_;
  if (old == nullptr) return nullptr;
  pointee_ = nullptr;
  // If this was the last reference, the count reaches 0 and the object itself goes to the caller
  // undeleted. With two references it drops to 1, the other holder keeps the original and the
  // caller gets a copy.
  if (old->RemoveReference() == 0) return old;
  return static_cast<GObjectBase*>(old->copy());
}

GObjectBase* GCountedPtr::Exchange(GObjectBase* pointee) {
  GObjectBase* detached = Release();
  *this = pointee;
  return detached;
}

namespace {

// The capacity of a full vector of `count` entries once it grows: twice the
// count and at least 64 more, so that n appends cost O(n) copies in all.
uint32_t GrownCapacity(uint32_t count) {
  // Widened to 64 bits so the sum cannot wrap before it is clamped: 10 entries give 74, 100 give
  // 200, and a count close to the 32-bit limit gives UINT32_MAX.
  const uint64_t grown = static_cast<uint64_t>(count) + std::max<uint32_t>(count, 64);
  if (count == UINT32_MAX) throw std::length_error("counted pointer vector: too many entries");
  return static_cast<uint32_t>(std::min<uint64_t>(grown, UINT32_MAX));
}

}  // namespace

GCountedPtrVector::GCountedPtrVector(uint32_t capacity)
    : capacity_(capacity), entries_(StorageFor(capacity)) {}

GCountedPtrVector::GCountedPtrVector(const GCountedPtrVector& other)
    : capacity_(other.capacity_), entries_(StorageFor(other.capacity_)) {
  for (; count_ < other.count_; ++count_)
    new (&entries_[count_]) GCountedPtr(other.entries_[count_]);
}

GCountedPtrVector& GCountedPtrVector::operator=(const GCountedPtrVector& other) {
  if (this == &other) return *this;
  // Held until the end: releasing this vector's entries may delete the
  // objects that own `other`.
  GCountedPtrVector copy(other);
  ReleaseAll();
  FreeStorage();
  capacity_ = copy.capacity_;
  entries_ = StorageFor(capacity_);
  for (; count_ < copy.count_; ++count_)
    new (&entries_[count_]) GCountedPtr(std::move(copy.entries_[count_]));
  return *this;
}

GCountedPtrVector::~GCountedPtrVector() {
  while (count_ > 0) entries_[--count_].~GCountedPtr();
  FreeStorage();
}

GCountedPtr* GCountedPtrVector::StorageFor(uint32_t capacity) {
  // A capacity below kInlineEntries is still the limit: a vector made with 4 grows to 68 and takes
  // a heap block on its fifth append, though inline room remains.
  if (capacity <= kInlineEntries) return InlineEntries();
  return static_cast<GCountedPtr*>(::operator new(sizeof(GCountedPtr) * capacity));
}

void GCountedPtrVector::FreeStorage() {
  // Frees memory only; the entries must already be destroyed or moved out.
  if (entries_ != InlineEntries()) ::operator delete(entries_);
  entries_ = InlineEntries();
}

void GCountedPtrVector::MoveTo(uint32_t capacity) {
  GCountedPtr* const old = entries_;
  const bool wasInline = old == InlineEntries();
  const bool toInline = capacity <= kInlineEntries;
  if (!(wasInline && toInline)) {
    GCountedPtr* entries = toInline ? InlineEntries() : StorageFor(capacity);
    for (uint32_t i = 0; i < count_; ++i) {
      new (&entries[i]) GCountedPtr(std::move(old[i]));
      old[i].~GCountedPtr();
    }
    if (!wasInline) ::operator delete(old);
    entries_ = entries;
  }
  capacity_ = capacity;
}

void GCountedPtrVector::ThrowIndex(uint32_t index) const {
  throw RWBoundsErr("counted pointer vector: index " + std::to_string(index) +
                    " out of range (count " + std::to_string(count_) + ")");
}

int32_t GCountedPtrVector::IndexOf(const GCountedPtr& ptr) const {
  for (uint32_t i = 0; i < count_; ++i)
    if (entries_[i] == ptr) return static_cast<int32_t>(i);
  return -1;
}

void GCountedPtrVector::Append(const GCountedPtr& ptr) { InsertAt(count_, ptr); }

void GCountedPtrVector::Append(GObjectBase* object) {
  // Growing moves the entries but leaves every count as it was, so `object`
  // stays alive even when only this vector holds it.
  if (count_ == capacity_) MoveTo(GrownCapacity(count_));
  new (&entries_[count_]) GCountedPtr(object);
  ++count_;
}

uint32_t GCountedPtrVector::CountOf(const GCountedPtr& ptr) const {
  uint32_t n = 0;
  for (uint32_t i = 0; i < count_; ++i)
    if (entries_[i] == ptr) ++n;
  return n;
}

int GCountedPtrVector::Remove(const GCountedPtr& ptr) {
  const int32_t index = IndexOf(ptr);
  if (index < 0) return 0;
  // The returned pointer is discarded here, so its reference is dropped only after the vector has
  // closed the gap.
  RemoveAt(static_cast<uint32_t>(index));
  return 1;
}

uint32_t GCountedPtrVector::RemoveAll(const GCountedPtr& ptr) {
  // Hold the pointee while removing, so the comparison target stays alive.
  const GCountedPtr target(ptr);
  uint32_t kept = 0;
  for (uint32_t i = 0; i < count_; ++i) {
    if (entries_[i] == target) continue;
    // Removing A from [A, B, A, C] moves B to slot 0 and C to slot 1, leaving kept at 2;
    // overwriting slot 0 drops its reference to A.
    if (kept != i) entries_[kept] = std::move(entries_[i]);
    ++kept;
  }
  const uint32_t removed = count_ - kept;
  for (uint32_t i = kept; i < count_; ++i) entries_[i] = nullptr;
  while (count_ > kept) entries_[--count_].~GCountedPtr();
  return removed;
}

void GCountedPtrVector::Reshape(uint32_t capacity) {
  if (capacity == capacity_) return;
  for (uint32_t i = capacity; i < count_; ++i) entries_[i] = nullptr;
  while (count_ > capacity) entries_[--count_].~GCountedPtr();
  MoveTo(capacity);
}

void GCountedPtrVector::InsertAt(uint32_t index, const GCountedPtr& ptr) {
  if (index > count_) {
    throw RWBoundsErr("counted pointer vector: insert at " + std::to_string(index) +
                      " beyond count " + std::to_string(count_));
  }
  GCountedPtr held(ptr);  // ptr may be an entry of this vector
  if (count_ == capacity_) MoveTo(GrownCapacity(count_));
  if (index == count_) {
    new (&entries_[count_]) GCountedPtr(std::move(held));
  } else {
    // Slot count_ is raw memory, so the last entry is move-constructed there while the others are
    // move-assigned. Inserting at 1 in [A, B, C] puts C in slot 3, B in slot 2, then the new
    // pointer in slot 1.
    new (&entries_[count_]) GCountedPtr(std::move(entries_[count_ - 1]));
    for (uint32_t i = count_ - 1; i > index; --i) entries_[i] = std::move(entries_[i - 1]);
    entries_[index] = std::move(held);
  }
  ++count_;
}

GCountedPtr GCountedPtrVector::RemoveAt(uint32_t index) {
  if (index >= count_) ThrowIndex(index);
  GCountedPtr removed(std::move(entries_[index]));
  for (uint32_t i = index; i + 1 < count_; ++i) entries_[i] = std::move(entries_[i + 1]);
  entries_[--count_].~GCountedPtr();
  return removed;
}

void GCountedPtrVector::ReleaseAll() {
  // Empties the slots before destroying any: dropping a reference may run a pointee's destructor,
  // and code it reaches that reads this vector still finds constructed entries.
  for (uint32_t i = 0; i < count_; ++i) entries_[i] = nullptr;
  while (count_ > 0) entries_[--count_].~GCountedPtr();
}

RWspace GChildListStoreSize(const GCountedPtrVector& children) {
  RWspace size = 4;
  // An empty entry is counted and stored as nil, which GRestoreChildList skips, so a restored list
  // can be shorter than the saved one.
  for (uint32_t i = 0; i < children.Count(); ++i) size += rwStoreSizeOf(children.At(i).Get());
  return size;
}

void GSaveChildList(RWvostream& stream, const GCountedPtrVector& children) {
  stream << children.Count();
  for (uint32_t i = 0; i < children.Count(); ++i) stream << children.At(i).Get();
}

void GRestoreChildList(RWvistream& stream, GCountedPtrVector& children) {
  // A child in the pointer form takes at least 6 bytes.
  constexpr size_t kMinStoredChild = 6;
  uint32_t count = 0;
  stream >> count;
  // A count of 1000 needs at least 6000 bytes left; otherwise the stream is marked failed and the
  // vector stays unchanged. Children read before a later failure do stay in it.
  if (!stream.canHold(count, kMinStoredChild)) {
    stream.markFailed();
    return;
  }
  for (uint32_t i = 0; i < count && stream.good(); ++i) {
    GObjectBase* child = GRestoreShared(stream);
    if (child != nullptr) children.Append(child);
  }
}
