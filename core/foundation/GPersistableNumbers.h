// The smallest persistable values: a signed or an unsigned 32-bit number with
// the root's id and serial number. Copies take id 0 and a fresh serial.
#pragma once

#include "foundation/GObjectBase.h"

// Holds the shared behaviour of both number classes; each instantiation differs only in value type
// and class ID. Every comparison checks isA() before casting, so a signed and an unsigned number
// never compare by value.
template <typename Value, RWClassID ClassIdValue>
class GPersistableNumber : public GObjectBase {
 public:
  static constexpr RWClassID kClassId = ClassIdValue;

  GPersistableNumber() = default;
  explicit GPersistableNumber(Value value) : value_(value) {}
  // Default-constructs the root rather than copying it, so only the value carries over.
  GPersistableNumber(const GPersistableNumber& other) : GObjectBase(), value_(other.value_) {}
  // The target keeps its own root part.
  GPersistableNumber& operator=(const GPersistableNumber& other) {
    value_ = other.value_;
    return *this;
  }

  Value GetValue() const { return value_; }

  RWClassID isA() const override { return kClassId; }
  // Four bytes of version word and four of value.
  RWspace binaryStoreSize() const override { return GObjectBase::binaryStoreSize() + 8; }
  int compareTo(const RWCollectable* other) const override {
    if (other == nullptr || other->isA() != isA()) return GObjectBase::compareTo(other);
    const Value theirs = static_cast<const GPersistableNumber*>(other)->value_;
    // Compares instead of subtracting, because a difference such as -2147483648 - 1 would overflow
    // int32_t.
    return value_ < theirs ? -1 : (value_ > theirs ? 1 : 0);
  }
  // Looks at class and value only, whereas IsSame also requires equal root parts.
  bool isEqual(const RWCollectable* other) const override {
    return other != nullptr && other->isA() == isA() &&
           static_cast<const GPersistableNumber*>(other)->value_ == value_;
  }
  int IsKindOf(RWClassID classId) const override {
    return classId == kClassId || GObjectBase::IsKindOf(classId);
  }
  int IsSame(const GObjectBase& other) const override {
    return other.isA() == isA() && GObjectBase::IsSame(other) &&
           static_cast<const GPersistableNumber&>(other).value_ == value_;
  }

  void saveGuts(RWvostream& stream) const override {
    GObjectBase::saveGuts(stream);
    stream << kVersion << value_;
  }
  void restoreGuts(RWvistream& stream) override {
    GObjectBase::restoreGuts(stream);
    if (!GReadVersion(stream, kVersion)) return;
    Value value{};
    stream >> value;
    // A failed read leaves the previous value in place.
    if (stream.good()) value_ = value;
  }
  using GObjectBase::restoreGuts;
  using GObjectBase::saveGuts;

 private:
  Value value_ = 0;
};

class GPersistableLong : public GPersistableNumber<int32_t, ClassId::GPersistableLong> {
  G_DECLARE_COLLECTABLE(GPersistableLong)

 public:
  using GPersistableNumber::GPersistableNumber;
};

class GPersistableULong : public GPersistableNumber<uint32_t, ClassId::GPersistableULong> {
  G_DECLARE_COLLECTABLE(GPersistableULong)

 public:
  using GPersistableNumber::GPersistableNumber;
};
