/*
 * Keeps a run of points that is borrowed, held in a block of its own or held inside the object,
 * and moves between these forms on copy, move and MakeOwned. OwnCopyOf is the one place that turns
 * points into owned storage, choosing the inside buffer or the heap by count. TakeFrom and
 * MoveFrom expect an empty target, so the assignments call Clear first.
 */
#include "graphics/GPointArray.h"

#include <algorithm>
#include <new>

namespace {

// A new block of `count` points, (0, 0) each; null when it cannot be had.
std::unique_ptr<GPoint16[]> AllocatePoints(uint32_t count) {
  return std::unique_ptr<GPoint16[]>(new (std::nothrow) GPoint16[count]);
}

}  // namespace

GPointArray::GPointArray(const GPoint16* points, uint32_t count) {
  if (points == nullptr || count == 0) return;
  storage_ = points;
  first_ = points;
  count_ = count;
}

GPointArray GPointArray::CopyOf(const GPoint16* points, uint32_t count) {
  GPointArray array(points, count);
  array.MakeOwned();
  // Still not owned here means that there were no points or that allocation failed. Clearing then
  // drops the borrowed pointer, so the result never refers to the caller's block.
  if (!array.IsOwned()) array.Clear();
  return array;
}

GPointArray::GPointArray(const GPointArray& other) { TakeFrom(other); }

GPointArray& GPointArray::operator=(const GPointArray& other) {
  if (this == &other) return *this;
  Clear();
  TakeFrom(other);
  return *this;
}

GPointArray::GPointArray(GPointArray&& other) noexcept { MoveFrom(other); }

GPointArray& GPointArray::operator=(GPointArray&& other) noexcept {
  if (this == &other) return *this;
  Clear();
  MoveFrom(other);
  return *this;
}

GPointArray::~GPointArray() = default;

void GPointArray::MoveFrom(GPointArray& other) {
  // Inside points must be copied, since a pointer to them would refer to the source object. A heap
  // block keeps its address when moved, so the pointers below can be taken over, including any
  // offset left by TakeFront.
  if (other.inside_) {
    std::copy(other.first_, other.first_ + other.count_, insidePoints_);
    inside_ = true;
    storage_ = insidePoints_;
    first_ = insidePoints_;
    count_ = other.count_;
  } else {
    owned_ = std::move(other.owned_);
    storage_ = other.storage_;
    first_ = other.first_;
    count_ = other.count_;
  }
  other.inside_ = false;
  other.storage_ = nullptr;
  other.first_ = nullptr;
  other.count_ = 0;
}

bool GPointArray::OwnCopyOf(const GPoint16* points, uint32_t count) {
  if (count <= kInsidePoints) {
    // `points` may lie inside this array already (after TakeFront): copy
    // forwards, which never overwrites a point not yet copied.
    std::copy(points, points + count, insidePoints_);
    // Released only after the copy, in case the points came from that block.
    owned_.reset();
    inside_ = true;
    storage_ = insidePoints_;
    first_ = insidePoints_;
    count_ = count;
    return true;
  }
  auto copy = AllocatePoints(count);
  // Nothing has been changed yet, so a failed allocation leaves the array as it was.
  if (copy == nullptr) return false;
  std::copy(points, points + count, copy.get());
  owned_ = std::move(copy);
  inside_ = false;
  storage_ = owned_.get();
  first_ = owned_.get();
  count_ = count;
  return true;
}

void GPointArray::TakeFrom(const GPointArray& other) {
  if (other.count_ == 0) return;
  if (!other.IsOwned()) {
    // The borrowed copy starts at the first point in use, so points already taken from the source
    // are not part of it.
    storage_ = other.first_;
    first_ = other.first_;
    count_ = other.count_;
    return;
  }
  // The result can be ignored: on failure this array simply stays empty.
  OwnCopyOf(other.first_, other.count_);
}

// The index counts from the first point in use. After one TakeFront on three points, At(0) is the
// original second point and At(2) is null.
const GPoint16* GPointArray::At(uint32_t index) const {
  return index < count_ ? first_ + index : nullptr;
}

GPoint16 GPointArray::TakeFront() {
  if (count_ == 0) return GPoint16();
  const GPoint16 front = *first_;
  // Only first_ advances. storage_ and owned_ stay at the start of the block, which is the address
  // that must be freed.
  ++first_;
  --count_;
  return front;
}

bool GPointArray::MakeOwned() {
  if (count_ == 0 || IsOwned()) return true;
  return OwnCopyOf(first_, count_);
}

void GPointArray::Clear() {
  owned_.reset();
  inside_ = false;
  storage_ = nullptr;
  first_ = nullptr;
  count_ = 0;
}
