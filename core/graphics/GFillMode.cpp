/*
 * Holds one fill mode as a graphic attribute, stores it behind a version word and passes itself to
 * the peripheral when applied.
 */
#include "graphics/GFillMode.h"

#include "device/GPeripheralBase.h"

G_DEFINE_COLLECTABLE(GFillMode)

GFillMode::GFillMode(int32_t mode, const int32_t& attributeId)
    : GGraphicAttributeBase(attributeId), mode_(mode) {}

// The 8 is the version word plus the mode, 4 bytes each.
RWspace GFillMode::binaryStoreSize() const { return GGraphicAttributeBase::binaryStoreSize() + 8; }

void GFillMode::saveGuts(RWvostream& stream) const {
  GGraphicAttributeBase::saveGuts(stream);
  stream << kVersion << mode_;
}

void GFillMode::restoreGuts(RWvistream& stream) {
  GGraphicAttributeBase::restoreGuts(stream);
  if (!GReadVersion(stream, kVersion)) return;
  int32_t mode = 0;
  stream >> mode;
  // The mode is taken over without a range check, but only from a stream that is still good;
  // otherwise the old mode stays.
  if (stream.good()) mode_ = mode;
}

int GFillMode::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GGraphicAttributeBase::IsKindOf(classId);
}

int GFillMode::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  // Guards the cast: only an object of the same class has a mode_ to compare.
  if (other.isA() != isA()) return 0;
  return static_cast<const GFillMode&>(other).mode_ == mode_;
}

int16_t GFillMode::ApplyTo(GPeripheralBase* peripheral) {
  return peripheral != nullptr ? peripheral->ApplyFillMode(this) : 0;
}
