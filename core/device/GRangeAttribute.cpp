/*
 * Keeps a 16-bit value between two bounds by passing the constructor's value and each step through
 * Clamp, after the bounds themselves have been forced into order. Saving and restoring go through
 * the base level first and then a version word, and ApplyTo hands the object to the peripheral's
 * ApplyRange.
 */
#include "device/GRangeAttribute.h"

#include "device/GPeripheralBase.h"

G_DEFINE_COLLECTABLE(GRangeAttribute)

namespace {

// The sum wraps at 16 bits: 32767 + 1 gives -32768, which Clamp then lifts to the minimum.
int16_t Add16(int16_t a, int16_t b) {
  return static_cast<int16_t>(static_cast<uint16_t>(a) + static_cast<uint16_t>(b));
}

int16_t Subtract16(int16_t a, int16_t b) {
  return static_cast<int16_t>(static_cast<uint16_t>(a) - static_cast<uint16_t>(b));
}

}  // namespace

GRangeAttribute::GRangeAttribute(const int16_t& minimum, const int16_t& maximum,
                                 const int16_t& step, const int16_t& value,
                                 const int32_t& attributeId)
    : GAttributeBase(attributeId),
      minimum_(minimum),
      maximum_(maximum < minimum ? minimum : maximum),
      step_(step == 0 ? int16_t{1} : step) {
  // Clamp reads both bounds, so they must be set first. Minimum 10, maximum 5, step 0 and value 7
  // end as 10, 10, 1 and 10.
  value_ = Clamp(value);
}

int16_t GRangeAttribute::Clamp(int16_t value) const {
  if (value < minimum_) return minimum_;
  if (value > maximum_) return maximum_;
  return value;
}

void GRangeAttribute::SetMaximum(const int16_t& maximum) {
  // A value above the new maximum stays until the next clamp: with value 8, step 1 and a new
  // maximum of 5, Increment and Decrement both give 5.
  maximum_ = maximum < minimum_ ? minimum_ : maximum;
}

void GRangeAttribute::SetMinimum(const int16_t& minimum) {
  minimum_ = minimum > maximum_ ? maximum_ : minimum;
}

void GRangeAttribute::Increment() { value_ = Clamp(Add16(value_, step_)); }

void GRangeAttribute::Decrement() { value_ = Clamp(Subtract16(value_, step_)); }

// 12 bytes: the version word (4) and four 16-bit numbers; this must match what saveGuts writes.
RWspace GRangeAttribute::binaryStoreSize() const { return GAttributeBase::binaryStoreSize() + 12; }

void GRangeAttribute::saveGuts(RWvostream& stream) const {
  GAttributeBase::saveGuts(stream);
  stream << kVersion << minimum_ << maximum_ << step_ << value_;
}

void GRangeAttribute::restoreGuts(RWvistream& stream) {
  GAttributeBase::restoreGuts(stream);
  if (!GReadVersion(stream, kVersion)) return;
  int16_t minimum = 0;
  int16_t maximum = 0;
  int16_t step = 0;
  int16_t value = 0;
  stream >> minimum >> maximum >> step >> value;
  // Reading into locals first means a short stream leaves the range's own fields untouched.
  if (stream.fail()) return;
  minimum_ = minimum;
  maximum_ = maximum;
  step_ = step;
  value_ = value;
}

int GRangeAttribute::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GAttributeBase::IsKindOf(classId);
}

int GRangeAttribute::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  const auto* range = dynamic_cast<const GRangeAttribute*>(&other);
  return range != nullptr && IsSameClassAndId(*this, other) && range->maximum_ == maximum_ &&
         range->minimum_ == minimum_ && range->step_ == step_ && range->value_ == value_;
}

int16_t GRangeAttribute::ApplyTo(GPeripheralBase* peripheral) {
  return peripheral != nullptr ? peripheral->ApplyRange(this) : 0;
}
