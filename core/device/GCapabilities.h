// GCapabilities: the set of features a device has, as a bit set. Bit n set
// means capability n is present. The command recorder, the back ends and the
// user interface find it by id in a configuration and test its bits.
//
// The bit vector grows when a bit past its end is set (new bits clear) and
// never shrinks; tests answer false, and clearing does nothing, for bits at or
// past its length. Setting bit 0xFFFFFFFF does nothing (the stored length is
// 32-bit). A list of bits given as a null pointer counts as an empty list.
//
// IsSame: same object, or same class, same id and equal bit vectors (same
// length, same bits).
// Persisted form after the root level: version word 1, the number of bits
// (unsigned 32-bit), then, when it is not 0, (number + 7) / 8 bytes with bit n
// in byte n / 8 at bit position n % 8 (least significant bit first), exactly
// as the bit vector stores them. A stored number of 0 restores nothing and
// leaves the bits as they were.
#pragma once

#include <cstdint>

#include "foundation/GObjectBase.h"
#include "rw/RWBitVec.h"

class GCapabilities : public GObjectBase {
  G_DECLARE_COLLECTABLE(GCapabilities)

 public:
  static constexpr RWClassID kClassId = ClassId::GCapabilities;

  // An empty bit vector (id 0 for the default).
  GCapabilities() = default;
  explicit GCapabilities(const int32_t& id);
  // `numberOfBits` bits, all clear.
  GCapabilities(const int32_t& id, uint32_t numberOfBits);
  // `numberOfBits` bits with `bit` set (the vector grows to hold it).
  GCapabilities(const int32_t& id, uint32_t numberOfBits, uint32_t bit);
  // `numberOfBits` bits with the `count` listed bits set.
  GCapabilities(const int32_t& id, uint32_t numberOfBits, const uint32_t* bits, uint16_t count);

  // Grows the vector to bit + 1 bits when shorter, then sets the bit.
  void SetCapability(uint32_t bit);
  // Grows the vector once to one more than the highest listed bit when
  // shorter, then sets every listed bit.
  void SetCapabilities(const uint32_t* bits, uint16_t count);
  void ClearCapability(uint32_t bit);
  void ClearCapabilities(const uint32_t* bits, uint16_t count);

  // True when bit < length and the bit is set.
  bool HasCapability(uint32_t bit) const;
  // Every listed bit present (true for an empty list).
  bool HasAllCapabilities(const uint32_t* bits, uint16_t count) const;
  // Some listed bit present (false for an empty list).
  bool HasAnyCapability(const uint32_t* bits, uint16_t count) const;
  // Every listed bit below the length (true for an empty list).
  bool AllInRange(const uint32_t* bits, uint16_t count) const;

  // The length in bits.
  uint32_t GetSize() const { return static_cast<uint32_t>(bits_.length()); }
  // The number of set bits.
  uint32_t CountCapabilities() const { return static_cast<uint32_t>(sum(bits_)); }
  const RWBitVec& GetBits() const { return bits_; }

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GObjectBase::restoreGuts;
  using GObjectBase::saveGuts;
  int IsKindOf(RWClassID classId) const override;
  int IsSame(const GObjectBase& other) const override;

 private:
  RWBitVec bits_;
};
