/*
 * Implements two single-number settings, one of 16 bits and one of 32, with the same pattern for
 * storing, restoring and comparing. Each record is the base level, a version word and the value,
 * so the two differ in value width. They part ways in ApplyTo: the 16-bit class hands itself to
 * the peripheral, while the 32-bit one just reports success.
 */
#include "device/GValueAttribute.h"

#include "device/GPeripheralBase.h"
#include "foundation/GStatusCodes.h"

G_DEFINE_COLLECTABLE(GValueAttribute)
G_DEFINE_COLLECTABLE(GValue32Attribute)

GValueAttribute::GValueAttribute(const int16_t& value, const int32_t& attributeId)
    : GAttributeBase(attributeId), value_(value) {}

// Four bytes of version and two of value.
RWspace GValueAttribute::binaryStoreSize() const { return GAttributeBase::binaryStoreSize() + 6; }

void GValueAttribute::saveGuts(RWvostream& stream) const {
  GAttributeBase::saveGuts(stream);
  stream << kVersion << value_;
}

void GValueAttribute::restoreGuts(RWvistream& stream) {
  GAttributeBase::restoreGuts(stream);
  // An unaccepted version leaves the current value alone, although the base level has already been
  // read.
  if (!GReadVersion(stream, kVersion)) return;
  int16_t value = 0;
  stream >> value;
  // Reading into a local keeps the old value when the stream fails.
  if (stream.good()) value_ = value;
}

int GValueAttribute::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GAttributeBase::IsKindOf(classId);
}

int GValueAttribute::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  const auto* value = dynamic_cast<const GValueAttribute*>(&other);
  // The cast comes first because value_ can be read only through the concrete type; a failed cast
  // gives null and ends the test.
  return value != nullptr && IsSameClassAndId(*this, other) && value->value_ == value_;
}

int16_t GValueAttribute::ApplyTo(GPeripheralBase* peripheral) {
  return peripheral != nullptr ? peripheral->ApplyValue(this) : 0;
}

GValue32Attribute::GValue32Attribute(const int32_t& value, const int32_t& attributeId)
    : GAttributeBase(attributeId), value_(value) {}

// Four bytes of version and four of value.
RWspace GValue32Attribute::binaryStoreSize() const { return GAttributeBase::binaryStoreSize() + 8; }

void GValue32Attribute::saveGuts(RWvostream& stream) const {
  GAttributeBase::saveGuts(stream);
  stream << kVersion << value_;
}

void GValue32Attribute::restoreGuts(RWvistream& stream) {
  GAttributeBase::restoreGuts(stream);
  if (!GReadVersion(stream, kVersion)) return;
  int32_t value = 0;
  stream >> value;
  if (stream.good()) value_ = value;
}

int GValue32Attribute::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GAttributeBase::IsKindOf(classId);
}

int GValue32Attribute::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  const auto* value = dynamic_cast<const GValue32Attribute*>(&other);
  return value != nullptr && IsSameClassAndId(*this, other) && value->value_ == value_;
}

// The peripheral is not looked at, so null gives the same result.
int16_t GValue32Attribute::ApplyTo(GPeripheralBase*) { return Status::kSuccess; }
