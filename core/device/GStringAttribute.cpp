/*
 * Persists and compares a string setting and hands it to a peripheral. ApplyTo passes the whole
 * attribute rather than its text, so the peripheral also sees the attribute ID that tells which
 * setting it is.
 */
#include "device/GStringAttribute.h"

#include "device/GPeripheralBase.h"

G_DEFINE_COLLECTABLE(GStringAttribute)

GStringAttribute::GStringAttribute(const char* value, const int32_t& attributeId)
    : GAttributeBase(attributeId), value_(value) {}

GStringAttribute::GStringAttribute(const RWCString& value, const int32_t& attributeId)
    : GAttributeBase(attributeId), value_(value) {}

RWspace GStringAttribute::binaryStoreSize() const {
  return GAttributeBase::binaryStoreSize() + 4 + value_.binaryStoreSize();
}

void GStringAttribute::saveGuts(RWvostream& stream) const {
  GAttributeBase::saveGuts(stream);
  stream << kVersion << value_;
}

void GStringAttribute::restoreGuts(RWvistream& stream) {
  GAttributeBase::restoreGuts(stream);
  if (!GReadVersion(stream, kVersion)) return;
  // The new text goes through a local, so value_ changes only after a complete read; the attribute
  // level has already been restored by then.
  RWCString value;
  stream >> value;
  if (stream.good()) value_ = value;
}

int GStringAttribute::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GAttributeBase::IsKindOf(classId);
}

int GStringAttribute::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  const auto* text = dynamic_cast<const GStringAttribute*>(&other);
  // The cast comes first because other may be any collectable; null from it ends the comparison
  // before value_ is touched.
  return text != nullptr && IsSameClassAndId(*this, other) && text->value_ == value_;
}

int16_t GStringAttribute::ApplyTo(GPeripheralBase* peripheral) {
  // Without a peripheral nothing is applied and the answer is 0.
  return peripheral != nullptr ? peripheral->ApplyString(this) : 0;
}
