#include "foundation/GCountedPtr.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

#include "foundation/MPersistentComposite.h"

namespace {

RWCollectable* CreateCountedPtr() { return nullptr; }
const GClassRegistration gCountedPtrRegistration(&CreateCountedPtr, GCountedPtr::kClassId,
                                                 "GCountedPtr");

}  // namespace

GCountedPtr::GCountedPtr(GObjectBase* pointee) : pointee_(pointee) {
  if (pointee_ != nullptr) pointee_->AddReference();
}

GCountedPtr::GCountedPtr(const GCountedPtr& other)
    : RWCollectable(other), pointee_(other.pointee_) {
  if (pointee_ != nullptr) pointee_->AddReference();
}

GCountedPtr::~GCountedPtr() { Drop(); }

void GCountedPtr::Drop() {
  GObjectBase* old = pointee_;
  pointee_ = nullptr;
  if (old != nullptr && old->RemoveReference() == 0) delete old;
}

GCountedPtr& GCountedPtr::operator=(const GCountedPtr& other) { return *this = other.pointee_; }

GCountedPtr& GCountedPtr::operator=(GObjectBase* pointee) {
  if (pointee == pointee_) return *this;
  if (pointee != nullptr) pointee->AddReference();
  Drop();
  pointee_ = pointee;
  return *this;
}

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
  const uint64_t grown = static_cast<uint64_t>(count) + std::max<uint32_t>(count, 64);
  if (count == UINT32_MAX) throw std::length_error("counted pointer vector: too many entries");
  return static_cast<uint32_t>(std::min<uint64_t>(grown, UINT32_MAX));
}

}  // namespace

GCountedPtrVector::GCountedPtrVector(uint32_t capacity)
    : capacity_(capacity), entries_(capacity ? new GCountedPtr[capacity] : nullptr) {}

GCountedPtrVector::GCountedPtrVector(const GCountedPtrVector& other)
    : capacity_(other.capacity_),
      entries_(other.capacity_ ? new GCountedPtr[other.capacity_] : nullptr),
      count_(other.count_) {
  for (uint32_t i = 0; i < count_; ++i) entries_[i] = other.entries_[i];
}

GCountedPtrVector& GCountedPtrVector::operator=(const GCountedPtrVector& other) {
  if (this == &other) return *this;
  GCountedPtrVector copy(other);
  std::swap(capacity_, copy.capacity_);
  std::swap(entries_, copy.entries_);
  std::swap(count_, copy.count_);
  return *this;
}

GCountedPtrVector::~GCountedPtrVector() { delete[] entries_; }

void GCountedPtrVector::CheckIndex(uint32_t index) const {
  if (index >= count_) {
    throw RWBoundsErr("counted pointer vector: index " + std::to_string(index) +
                      " out of range (count " + std::to_string(count_) + ")");
  }
}

GCountedPtr& GCountedPtrVector::At(uint32_t index) {
  CheckIndex(index);
  return entries_[index];
}

const GCountedPtr& GCountedPtrVector::At(uint32_t index) const {
  CheckIndex(index);
  return entries_[index];
}

int32_t GCountedPtrVector::IndexOf(const GCountedPtr& ptr) const {
  for (uint32_t i = 0; i < count_; ++i)
    if (entries_[i] == ptr) return static_cast<int32_t>(i);
  return -1;
}

void GCountedPtrVector::Append(const GCountedPtr& ptr) { InsertAt(count_, ptr); }

uint32_t GCountedPtrVector::CountOf(const GCountedPtr& ptr) const {
  uint32_t n = 0;
  for (uint32_t i = 0; i < count_; ++i)
    if (entries_[i] == ptr) ++n;
  return n;
}

int GCountedPtrVector::Remove(const GCountedPtr& ptr) {
  const int32_t index = IndexOf(ptr);
  if (index < 0) return 0;
  RemoveAt(static_cast<uint32_t>(index));
  return 1;
}

uint32_t GCountedPtrVector::RemoveAll(const GCountedPtr& ptr) {
  // Hold the pointee while removing, so the comparison target stays alive.
  const GCountedPtr target(ptr);
  uint32_t kept = 0;
  for (uint32_t i = 0; i < count_; ++i) {
    if (entries_[i] == target) continue;
    if (kept != i) entries_[kept] = entries_[i];
    ++kept;
  }
  const uint32_t removed = count_ - kept;
  for (uint32_t i = kept; i < count_; ++i) entries_[i] = nullptr;
  count_ = kept;
  return removed;
}

void GCountedPtrVector::Reshape(uint32_t capacity) {
  if (capacity == capacity_) return;
  auto* entries = capacity ? new GCountedPtr[capacity] : nullptr;
  const uint32_t kept = count_ < capacity ? count_ : capacity;
  for (uint32_t i = 0; i < kept; ++i) entries[i] = entries_[i];
  delete[] entries_;
  entries_ = entries;
  capacity_ = capacity;
  count_ = kept;
}

void GCountedPtrVector::InsertAt(uint32_t index, const GCountedPtr& ptr) {
  if (index > count_) {
    throw RWBoundsErr("counted pointer vector: insert at " + std::to_string(index) +
                      " beyond count " + std::to_string(count_));
  }
  const GCountedPtr held(ptr);  // ptr may be an entry of this vector
  if (count_ == capacity_) Reshape(GrownCapacity(count_));
  for (uint32_t i = count_; i > index; --i) entries_[i] = entries_[i - 1];
  entries_[index] = held;
  ++count_;
}

GCountedPtr GCountedPtrVector::RemoveAt(uint32_t index) {
  CheckIndex(index);
  GCountedPtr removed(entries_[index]);
  for (uint32_t i = index; i + 1 < count_; ++i) entries_[i] = entries_[i + 1];
  entries_[count_ - 1] = nullptr;
  --count_;
  return removed;
}

void GCountedPtrVector::ReleaseAll() {
  for (uint32_t i = 0; i < count_; ++i) entries_[i] = nullptr;
  count_ = 0;
}

RWspace GChildListStoreSize(const GCountedPtrVector& children) {
  RWspace size = 4;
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
  if (!stream.canHold(count, kMinStoredChild)) {
    stream.markFailed();
    return;
  }
  for (uint32_t i = 0; i < count && stream.good(); ++i) {
    GObjectBase* child = GRestoreShared(stream);
    if (child != nullptr) children.Append(GCountedPtr(child));
  }
}
