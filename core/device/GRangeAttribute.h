// GRangeAttribute: a signed 16-bit setting kept within a minimum and a maximum,
// stepped by Increment and Decrement (a spin control's value).
//
// Out-of-range values are clamped, never refused. The constructor keeps
// maximum >= minimum and turns a zero step into 1; SetMinimum and SetMaximum
// never cross the other bound and never move the value; SetStep stores what it
// is given (a step of 0 makes Increment and Decrement do nothing). All
// comparisons are signed.
//
// IsSame: same object, or same class ID and attribute ID with equal maximum,
// minimum, step and value; the changed flag takes no part.
// Persisted form after the attribute level: version word 1, then minimum,
// maximum, step and value (signed 16-bit each). A restore takes the stored
// numbers as they are.
#pragma once

#include <cstdint>

#include "device/GAttributeBase.h"

class GRangeAttribute : public GAttributeBase {
  G_DECLARE_COLLECTABLE(GRangeAttribute)

 public:
  static constexpr RWClassID kClassId = ClassId::GRangeAttribute;

  // Minimum 0, maximum 0, step 1, value 0.
  GRangeAttribute() = default;
  // Stores the numbers, then: maximum := minimum when below it; value clamped to
  // minimum..maximum; a zero step becomes 1.
  GRangeAttribute(const int16_t& minimum, const int16_t& maximum, const int16_t& step,
                  const int16_t& value, const int32_t& attributeId = 0);

  // Maximum := the larger of `maximum` and the minimum.
  void SetMaximum(const int16_t& maximum);
  // Minimum := the smaller of `minimum` and the maximum.
  void SetMinimum(const int16_t& minimum);
  void SetStep(const int16_t& step) { step_ = step; }
  // Value := `value` clamped to minimum..maximum.
  void SetValue(const int16_t& value) { value_ = Clamp(value); }
  // Value := value + step (or - step), then clamped. The sum is taken in 16 bits
  // like the stored value, so stepping past 32767 or -32768 wraps before the
  // clamp.
  void Increment();
  void Decrement();

  int16_t GetMinimum() const { return minimum_; }
  int16_t GetMaximum() const { return maximum_; }
  int16_t GetStep() const { return step_; }
  int16_t GetValue() const { return value_; }
  // minimum <= value <= maximum.
  int IsInRange(const int16_t& value) const { return minimum_ <= value && value <= maximum_; }

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GAttributeBase::restoreGuts;
  using GAttributeBase::saveGuts;
  int IsKindOf(RWClassID classId) const override;
  int IsSame(const GObjectBase& other) const override;
  // The peripheral's ApplyRange(this).
  int16_t ApplyTo(GPeripheralBase* peripheral) override;

 private:
  int16_t Clamp(int16_t value) const;

  int16_t minimum_ = 0;
  int16_t maximum_ = 0;
  int16_t step_ = 1;
  int16_t value_ = 0;
};
