/*
 * Keeps a growable bit set and answers membership questions about it. The setters lengthen the
 * vector first and then set bits, while the tests and clear calls check against the current length
 * and never change it. Saving writes the length and the raw bytes; restoring builds a fresh vector
 * from them and replaces the old one only after the whole read has succeeded.
 */
#include "device/GCapabilities.h"

#include <vector>

G_DEFINE_COLLECTABLE(GCapabilities)

namespace {

// A bit whose number + 1 would not fit the stored 32-bit length.
constexpr uint32_t kUnstorableBit = 0xFFFFFFFFu;

}  // namespace

GCapabilities::GCapabilities(const int32_t& id) : GObjectBase(id) {}

GCapabilities::GCapabilities(const int32_t& id, uint32_t numberOfBits)
    : GObjectBase(id), bits_(numberOfBits) {}

GCapabilities::GCapabilities(const int32_t& id, uint32_t numberOfBits, uint32_t bit)
    : GObjectBase(id), bits_(numberOfBits) {
  SetCapability(bit);
}

GCapabilities::GCapabilities(const int32_t& id, uint32_t numberOfBits, const uint32_t* bits,
                             uint16_t count)
    : GObjectBase(id), bits_(numberOfBits) {
  SetCapabilities(bits, count);
}

void GCapabilities::SetCapability(uint32_t bit) {
  if (bit == kUnstorableBit) return;
  // The vector must reach the bit before setBit is called. Setting bit 10 in an 8-bit vector first
  // resizes it to 11 bits.
  if (bits_.length() < size_t{bit} + 1) bits_.resize(size_t{bit} + 1);
  bits_.setBit(bit);
}

void GCapabilities::SetCapabilities(const uint32_t* bits, uint16_t count) {
  if (bits == nullptr || count == 0) return;
  // A first pass finds the highest bit, so the vector is resized at most once. The list 3, 17, 5
  // on an 8-bit vector gives a length of 18.
  uint32_t highest = 0;
  for (uint16_t i = 0; i < count; ++i) {
    if (bits[i] != kUnstorableBit && bits[i] > highest) highest = bits[i];
  }
  if (bits_.length() < size_t{highest} + 1) bits_.resize(size_t{highest} + 1);
  for (uint16_t i = 0; i < count; ++i) {
    if (bits[i] != kUnstorableBit) bits_.setBit(bits[i]);
  }
}

void GCapabilities::ClearCapability(uint32_t bit) {
  if (bit < bits_.length()) bits_.clearBit(bit);
}

void GCapabilities::ClearCapabilities(const uint32_t* bits, uint16_t count) {
  if (bits == nullptr) return;
  for (uint16_t i = 0; i < count; ++i) ClearCapability(bits[i]);
}

bool GCapabilities::HasCapability(uint32_t bit) const {
  // The length is compared first, so testBit is only called with a bit inside the vector.
  return bit < bits_.length() && bits_.testBit(bit);
}

bool GCapabilities::HasAllCapabilities(const uint32_t* bits, uint16_t count) const {
  if (bits == nullptr) return true;
  for (uint16_t i = 0; i < count; ++i) {
    if (!HasCapability(bits[i])) return false;
  }
  return true;
}

bool GCapabilities::HasAnyCapability(const uint32_t* bits, uint16_t count) const {
  if (bits == nullptr) return false;
  for (uint16_t i = 0; i < count; ++i) {
    if (HasCapability(bits[i])) return true;
  }
  return false;
}

bool GCapabilities::AllInRange(const uint32_t* bits, uint16_t count) const {
  if (bits == nullptr) return true;
  for (uint16_t i = 0; i < count; ++i) {
    if (bits[i] >= bits_.length()) return false;
  }
  return true;
}

RWspace GCapabilities::binaryStoreSize() const {
  // The 8 covers the version word and the bit count. It must stay in step with what saveGuts
  // writes.
  return GObjectBase::binaryStoreSize() + 8 + static_cast<RWspace>(bits_.byteCount());
}

void GCapabilities::saveGuts(RWvostream& stream) const {
  GObjectBase::saveGuts(stream);
  stream << kVersion << GetSize();
  for (size_t i = 0; i < bits_.byteCount(); ++i) stream << bits_.data()[i];
}

void GCapabilities::restoreGuts(RWvistream& stream) {
  GObjectBase::restoreGuts(stream);
  if (!GReadVersion(stream, kVersion)) return;
  uint32_t numberOfBits = 0;
  stream >> numberOfBits;
  if (stream.fail() || numberOfBits == 0) return;
  // Rounds up to whole bytes: 11 bits give 18 / 8 = 2 bytes.
  const size_t byteCount = (size_t{numberOfBits} + 7) / 8;
  // The count comes from the stream, so it is checked before memory is allocated for it.
  if (!stream.canHold(byteCount, 1)) {
    stream.markFailed();
    return;
  }
  std::vector<uint8_t> bytes(byteCount);
  for (uint8_t& byte : bytes) stream >> byte;
  // A read that fails partway leaves the previous bits in place.
  if (stream.fail()) return;
  bits_ = RWBitVec(bytes.data(), numberOfBits);
}

int GCapabilities::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GObjectBase::IsKindOf(classId);
}

int GCapabilities::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  const auto* capabilities = dynamic_cast<const GCapabilities*>(&other);
  // The cast also accepts derived classes; comparing isA demands exactly the same class.
  return capabilities != nullptr && other.isA() == isA() && GObjectBase::IsSame(other) &&
         capabilities->bits_ == bits_;
}
