// GStringAttribute: a setting that is a byte string, applied through the
// peripheral's ApplyString.
//
// IsSame: same object, or same class ID and attribute ID with byte-equal
// values (same length, same bytes); the changed flag takes no part.
// Persisted form after the attribute level: version word 1, the string
// (unsigned 32-bit length, then the bytes).
#pragma once

#include <cstdint>

#include "device/GAttributeBase.h"
#include "rw/RWCString.h"

class GStringAttribute : public GAttributeBase {
  G_DECLARE_COLLECTABLE(GStringAttribute)

 public:
  static constexpr RWClassID kClassId = ClassId::GStringAttribute;

  GStringAttribute() = default;
  // A null text stores the empty string.
  GStringAttribute(const char* value, const int32_t& attributeId);
  GStringAttribute(const RWCString& value, const int32_t& attributeId);

  void SetValue(const RWCString& value) { value_ = value; }
  // A null text stores the empty string.
  void SetValue(const char* value) { value_ = RWCString(value); }
  const RWCString& GetValue() const { return value_; }

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GAttributeBase::restoreGuts;
  using GAttributeBase::saveGuts;
  int IsKindOf(RWClassID classId) const override;
  int IsSame(const GObjectBase& other) const override;
  // The peripheral's ApplyString(this).
  int16_t ApplyTo(GPeripheralBase* peripheral) override;

 private:
  RWCString value_;
};
