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

GPointArray::GPointArray(GPointArray&& other) noexcept
    : owned_(std::move(other.owned_)),
      storage_(other.storage_),
      first_(other.first_),
      count_(other.count_) {
  other.storage_ = nullptr;
  other.first_ = nullptr;
  other.count_ = 0;
}

GPointArray& GPointArray::operator=(GPointArray&& other) noexcept {
  if (this == &other) return *this;
  owned_ = std::move(other.owned_);
  storage_ = other.storage_;
  first_ = other.first_;
  count_ = other.count_;
  other.storage_ = nullptr;
  other.first_ = nullptr;
  other.count_ = 0;
  return *this;
}

GPointArray::~GPointArray() = default;

void GPointArray::TakeFrom(const GPointArray& other) {
  if (other.count_ == 0) return;
  if (!other.IsOwned()) {
    storage_ = other.first_;
    first_ = other.first_;
    count_ = other.count_;
    return;
  }
  owned_ = AllocatePoints(other.count_);
  if (owned_ == nullptr) return;
  std::copy(other.first_, other.first_ + other.count_, owned_.get());
  storage_ = owned_.get();
  first_ = owned_.get();
  count_ = other.count_;
}

const GPoint16* GPointArray::At(uint32_t index) const {
  return index < count_ ? first_ + index : nullptr;
}

GPoint16 GPointArray::TakeFront() {
  if (count_ == 0) return GPoint16();
  const GPoint16 front = *first_;
  ++first_;
  --count_;
  return front;
}

bool GPointArray::MakeOwned() {
  if (count_ == 0 || IsOwned()) return true;
  auto copy = AllocatePoints(count_);
  if (copy == nullptr) return false;
  std::copy(first_, first_ + count_, copy.get());
  owned_ = std::move(copy);
  storage_ = owned_.get();
  first_ = owned_.get();
  return true;
}

void GPointArray::Clear() {
  owned_.reset();
  storage_ = nullptr;
  first_ = nullptr;
  count_ = 0;
}
