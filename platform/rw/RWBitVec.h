// A resizable vector of bits.
//
// Storage: bit n lives in byte n / 8 at bit position n % 8 (least significant
// bit first); data() exposes those (length + 7) / 8 bytes as they are kept, so a
// caller can write them out and build an equal vector from them again. Bits at
// and beyond length() in the last byte are always clear.
// Stand-in difference: only the operations the library uses are present, and
// setBit, clearBit and testBit raise RWBoundsErr for an index at or beyond the
// length instead of asserting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "rw/RWBoundsErr.h"

class RWBitVec {
 public:
  RWBitVec() = default;
  // `length` bits, all set to `initial`.
  explicit RWBitVec(size_t length, bool initial = false)
      : bytes_((length + 7) / 8, initial ? 0xFF : 0x00), length_(length) {
    ClearTail();
  }
  // `length` bits taken from `bytes` in the storage layout above; the caller
  // supplies (length + 7) / 8 bytes. Bits past the length are dropped.
  RWBitVec(const uint8_t* bytes, size_t length)
      : bytes_(bytes, bytes + (length + 7) / 8), length_(length) {
    ClearTail();
  }

  size_t length() const { return length_; }

  // New bits are clear; shrinking drops the bits past the new length.
  void resize(size_t length) {
    bytes_.resize((length + 7) / 8, 0x00);
    length_ = length;
    ClearTail();
  }

  void setBit(size_t index) { bytes_[CheckedByte(index)] |= Mask(index); }
  void clearBit(size_t index) { bytes_[CheckedByte(index)] &= static_cast<uint8_t>(~Mask(index)); }
  bool testBit(size_t index) const { return (bytes_[CheckedByte(index)] & Mask(index)) != 0; }

  // The (length + 7) / 8 storage bytes; null when the vector is empty.
  const uint8_t* data() const { return bytes_.empty() ? nullptr : bytes_.data(); }
  size_t byteCount() const { return bytes_.size(); }

  friend bool operator==(const RWBitVec& a, const RWBitVec& b) {
    return a.length_ == b.length_ && a.bytes_ == b.bytes_;
  }

 private:
  static uint8_t Mask(size_t index) { return static_cast<uint8_t>(1u << (index % 8)); }

  size_t CheckedByte(size_t index) const {
    if (index >= length_) {
      throw RWBoundsErr("bit vector: index " + std::to_string(index) + " out of range (length " +
                        std::to_string(length_) + ")");
    }
    return index / 8;
  }

  void ClearTail() {
    const size_t used = length_ % 8;
    if (used != 0) bytes_.back() &= static_cast<uint8_t>((1u << used) - 1);
  }

  std::vector<uint8_t> bytes_;
  size_t length_ = 0;
};

// Number of set bits.
inline size_t sum(const RWBitVec& bits) {
  size_t count = 0;
  for (size_t i = 0; i < bits.byteCount(); ++i) {
    for (uint8_t byte = bits.data()[i]; byte != 0; byte &= static_cast<uint8_t>(byte - 1)) ++count;
  }
  return count;
}
