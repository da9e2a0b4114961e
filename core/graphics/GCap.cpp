/*
 * Implements the line-end attribute: it stores one style number, compares and persists it, and
 * passes itself to the peripheral's ApplyCap.
 */
#include "graphics/GCap.h"

#include "device/GPeripheralBase.h"

G_DEFINE_COLLECTABLE(GCap)

GCap::GCap(int32_t style, const int32_t& attributeId)
    : GGraphicAttributeBase(attributeId), style_(style) {}

// The 8 bytes are the version word and the int32 style that saveGuts writes.
RWspace GCap::binaryStoreSize() const { return GGraphicAttributeBase::binaryStoreSize() + 8; }

void GCap::saveGuts(RWvostream& stream) const {
  GGraphicAttributeBase::saveGuts(stream);
  stream << kVersion << style_;
}

void GCap::restoreGuts(RWvistream& stream) {
  GGraphicAttributeBase::restoreGuts(stream);
  if (!GReadVersion(stream, kVersion)) return;
  int32_t style = 0;
  stream >> style;
  // Any stored number is accepted without a range check; a failed read keeps the old style.
  if (stream.good()) style_ = style;
}

int GCap::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GGraphicAttributeBase::IsKindOf(classId);
}

int GCap::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  return other.isA() == isA() && other.GetId() == GetId() &&
         static_cast<const GCap&>(other).style_ == style_;
}

int16_t GCap::ApplyTo(GPeripheralBase* peripheral) {
  return peripheral != nullptr ? peripheral->ApplyCap(this) : 0;
}
