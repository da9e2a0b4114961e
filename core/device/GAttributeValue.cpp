/*
 * Reads and writes an integer setting without the caller knowing which attribute class holds it.
 * Each function tests the class with IsKindOf before the matching static_cast, which does no check
 * of its own, so test and cast must stay paired.
 */
#include "device/GAttributeValue.h"

#include "device/GRangeAttribute.h"
#include "device/GValueAttribute.h"
#include "foundation/GObjectBase.h"

std::optional<int32_t> IntegerValue(const GObjectBase* attribute) {
  if (attribute == nullptr) return std::nullopt;
  if (attribute->IsKindOf(GValueAttribute::kClassId)) {
    return static_cast<const GValueAttribute*>(attribute)->GetValue();
  }
  if (attribute->IsKindOf(GRangeAttribute::kClassId)) {
    return static_cast<const GRangeAttribute*>(attribute)->GetValue();
  }
  if (attribute->IsKindOf(GValue32Attribute::kClassId)) {
    return static_cast<const GValue32Attribute*>(attribute)->GetValue();
  }
  return std::nullopt;
}

std::optional<int32_t> IntegerValueIn(GObjectBase* composite, int32_t id) {
  // A failed lookup needs no test here, because IntegerValue turns a null attribute into nullopt.
  return composite != nullptr ? IntegerValue(composite->FindById(id)) : std::nullopt;
}

bool SetIntegerValue(GObjectBase* attribute, int32_t value) {
  if (attribute == nullptr) return false;
  if (attribute->IsKindOf(GValueAttribute::kClassId)) {
    // The cast keeps the low 16 bits, so 70000 is passed on as 4464 (70000 - 65536).
    static_cast<GValueAttribute*>(attribute)->SetValue(static_cast<int16_t>(value));
    return true;
  }
  if (attribute->IsKindOf(GRangeAttribute::kClassId)) {
    static_cast<GRangeAttribute*>(attribute)->SetValue(static_cast<int16_t>(value));
    return true;
  }
  if (attribute->IsKindOf(GValue32Attribute::kClassId)) {
    static_cast<GValue32Attribute*>(attribute)->SetValue(value);
    return true;
  }
  return false;
}
