/*
 * Manages a byte block through one ownership flag that decides whether Clear frees it. Copying and
 * restoring allocate with new[] and pass the block to SetData with the flag set, which matches the
 * delete[] in Clear. Both report trouble by leaving the object empty rather than by throwing for
 * lack of memory for the bytes.
 */
#include "foundation/GBinaryData.h"

#include <cstring>
#include <new>

G_DEFINE_COLLECTABLE(GBinaryData)

GBinaryData::GBinaryData(const int32_t& id) : GObjectBase(id) {}

GBinaryData::GBinaryData(uint8_t* data, uint32_t length, int32_t owns, const int32_t& id)
    : GObjectBase(id) {
  SetData(data, length, owns);
}

GBinaryData::GBinaryData(const GBinaryData& other) : GObjectBase(other) { CopyBytesFrom(other); }

GBinaryData& GBinaryData::operator=(const GBinaryData& other) {
  // Without this test, Clear would free the very bytes about to be copied.
  if (this == &other) return *this;
  GObjectBase::operator=(other);
  Clear();
  CopyBytesFrom(other);
  return *this;
}

GBinaryData::~GBinaryData() { Clear(); }

void GBinaryData::CopyBytesFrom(const GBinaryData& other) {
  // Callers arrive with an empty object, so the early returns here leave it empty.
  if (other.length_ == 0 || other.data_ == nullptr) return;
  auto* copy = new (std::nothrow) uint8_t[other.length_];
  if (copy == nullptr) return;
  std::memcpy(copy, other.data_, other.length_);
  SetData(copy, other.length_, 1);
}

void GBinaryData::SetData(uint8_t* data, uint32_t length, int32_t owns) {
  // The old block goes first, so `data` must not point into a block this object owns.
  Clear();
  data_ = data;
  length_ = data == nullptr ? 0 : length;
  owns_ = owns;
}

// Read GetLength and IsOwner before calling this, since both are zeroed; if the object owned the
// block, the caller must now delete[] it.
uint8_t* GBinaryData::Detach() {
  uint8_t* data = data_;
  data_ = nullptr;
  length_ = 0;
  owns_ = 0;
  return data;
}

void GBinaryData::Clear() {
  if (owns_) delete[] data_;
  data_ = nullptr;
  length_ = 0;
  owns_ = 0;
}

RWspace GBinaryData::binaryStoreSize() const {
  // 12 bytes cover the version, length and owns words.
  return GObjectBase::binaryStoreSize() + 12 + length_;
}

void GBinaryData::saveGuts(RWvostream& stream) const {
  GObjectBase::saveGuts(stream);
  stream << kVersion << length_ << owns_;
  if (length_ != 0) stream.put(data_, length_);
}

void GBinaryData::restoreGuts(RWvistream& stream) {
  GObjectBase::restoreGuts(stream);
  // A rejected version returns before Clear, so the object keeps its former block; past this point
  // any failure leaves it empty.
  if (!GReadVersion(stream, kVersion)) return;
  Clear();
  uint32_t length = 0;
  int32_t storedOwns = 0;
  // The stored owns word is read just to move past it.
  stream >> length >> storedOwns;
  if (stream.fail() || length == 0) return;
  if (!stream.canHold(length, 1)) {
    stream.markFailed();
    return;
  }
  auto* block = new (std::nothrow) uint8_t[length];
  if (block == nullptr) {
    // Stay empty but step over the stored bytes so that the stream stays in
    // step with what follows.
    uint8_t scratch[4096];
    // 10000 stored bytes are skipped as 4096, 4096 and 1808.
    for (uint32_t left = length; left != 0 && stream.good();) {
      const uint32_t chunk = left < sizeof scratch ? left : sizeof scratch;
      stream.get(scratch, chunk);
      left -= chunk;
    }
    return;
  }
  stream.get(block, length);
  if (stream.fail()) {
    delete[] block;
    return;
  }
  SetData(block, length, 1);
}

int GBinaryData::IsSame(const GObjectBase& other) const {
  // Equal class ids are required before the static_cast below.
  if (other.isA() != isA()) return 0;
  const int root = GObjectBase::IsSame(other);
  if (!root) return 0;
  const auto& theirs = static_cast<const GBinaryData&>(other);
  if (theirs.length_ != length_) return 0;
  // A shared pointer or zero length needs no memcmp, which also keeps null pointers out of it.
  // Ownership is not compared.
  if (theirs.data_ != data_ && length_ != 0 && std::memcmp(theirs.data_, data_, length_) != 0)
    return 0;
  return root;
}
