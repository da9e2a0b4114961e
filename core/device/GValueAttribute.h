// GValueAttribute and GValue32Attribute: a setting that is one number.
//
// GValueAttribute (signed 16-bit) is how most job and device settings are held:
// consumers read a setting with FindById on a state followed by GetValue. It is
// applied through the peripheral's ApplyValue. GValue32Attribute (32-bit) only
// carries its value: its ApplyTo calls nothing and returns 0.
//
// IsSame: same object, or same class ID, attribute ID and value; the changed
// flag takes no part.
// Persisted form after the attribute level: version word 1, the value.
#pragma once

#include <cstdint>

#include "device/GAttributeBase.h"

class GValueAttribute : public GAttributeBase {
  G_DECLARE_COLLECTABLE(GValueAttribute)

 public:
  static constexpr RWClassID kClassId = ClassId::GValueAttribute;

  GValueAttribute() = default;
  GValueAttribute(const int16_t& value, const int32_t& attributeId);

  void SetValue(const int16_t& value) { value_ = value; }
  // Stores 1 for a nonzero flag, else 0.
  void SetBool(const int32_t& flag) { value_ = flag != 0 ? 1 : 0; }
  int16_t GetValue() const { return value_; }
  int IsTrue() const { return value_ != 0; }
  int IsFalse() const { return value_ == 0; }

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GAttributeBase::restoreGuts;
  using GAttributeBase::saveGuts;
  int IsKindOf(RWClassID classId) const override;
  int IsSame(const GObjectBase& other) const override;
  // The peripheral's ApplyValue(this).
  int16_t ApplyTo(GPeripheralBase* peripheral) override;

 private:
  int16_t value_ = 0;
};

class GValue32Attribute : public GAttributeBase {
  G_DECLARE_COLLECTABLE(GValue32Attribute)

 public:
  static constexpr RWClassID kClassId = ClassId::GValue32Attribute;

  GValue32Attribute() = default;
  GValue32Attribute(const int32_t& value, const int32_t& attributeId);

  void SetValue(const int32_t& value) { value_ = value; }
  int32_t GetValue() const { return value_; }

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GAttributeBase::restoreGuts;
  using GAttributeBase::saveGuts;
  int IsKindOf(RWClassID classId) const override;
  int IsSame(const GObjectBase& other) const override;
  // Calls nothing; 0.
  int16_t ApplyTo(GPeripheralBase* peripheral) override;

 private:
  int32_t value_ = 0;
};
