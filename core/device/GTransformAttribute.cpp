/*
 * Combines, stores and compares page transforms. Compose leaves both inputs alone and returns a
 * new transform, relying on the file-local helpers to keep float products and 16-bit sums well
 * defined. saveGuts and restoreGuts share one field order, and binaryStoreSize must agree with the
 * bytes saveGuts writes.
 */
#include "device/GTransformAttribute.h"

#include <cmath>

#include "device/GPeripheralBase.h"

G_DEFINE_COLLECTABLE(GTransformAttribute)

namespace {

// coordinate * scale, truncated toward zero, as a 32-bit number (see
// Compose for values outside its range).
int32_t ScaledCoordinate(int16_t coordinate, float scale) {
  const float product = static_cast<float>(coordinate) * scale;
  // NaN, such as 0 times an infinite scale, fails both comparisons below and would reach the cast,
  // which is undefined for it.
  if (std::isnan(product)) return 0;
  // As a float this limit rounds up to 2147483648, so >= catches the first value the cast cannot
  // hold.
  if (product >= 2147483647.0f) return INT32_MAX;
  if (product <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(product);
}

// a + b in 16 bits, wrapping.
int16_t AddWrap16(int32_t a, int32_t b) {
  // Unsigned addition avoids signed overflow; the low 16 bits are kept, so 30000 + 10000 gives
  // -25536.
  return static_cast<int16_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

}  // namespace

GTransformAttribute::GTransformAttribute(const int16_t& rotation, const GPoint16& offset,
                                         const GScalePair& scale)
    : rotation_(rotation), offset_(offset), scale_(scale) {}

GTransformAttribute GTransformAttribute::Compose(const GTransformAttribute& outer,
                                                 const GTransformAttribute& inner) {
  // The outer rotation does not turn the inner offset. With outer offset 100, outer scale 0.5 and
  // inner offset -25, the product -12.5 becomes -12 and the result is 88.
  const int16_t x =
      AddWrap16(outer.offset_.GetX(), ScaledCoordinate(inner.offset_.GetX(), outer.scale_.GetX()));
  const int16_t y =
      AddWrap16(outer.offset_.GetY(), ScaledCoordinate(inner.offset_.GetY(), outer.scale_.GetY()));
  return GTransformAttribute(AddWrap16(outer.rotation_, inner.rotation_), GPoint16(x, y),
                             GScalePair(inner.scale_.GetX() * outer.scale_.GetX(),
                                        inner.scale_.GetY() * outer.scale_.GetY()));
}

RWspace GTransformAttribute::binaryStoreSize() const {
  // Version 4, three 16-bit fields 6, two floats 8.
  return GAttributeBase::binaryStoreSize() + 18;
}

void GTransformAttribute::saveGuts(RWvostream& stream) const {
  GAttributeBase::saveGuts(stream);
  stream << kVersion << rotation_ << offset_.GetX() << offset_.GetY() << scale_.GetX()
         << scale_.GetY();
}

void GTransformAttribute::restoreGuts(RWvistream& stream) {
  GAttributeBase::restoreGuts(stream);
  if (!GReadVersion(stream, kVersion)) return;
  int16_t rotation = 0;
  int16_t x = 0;
  int16_t y = 0;
  float scaleX = 0.0f;
  float scaleY = 0.0f;
  stream >> rotation >> x >> y >> scaleX >> scaleY;
  // The members change together or not at all, though the base level has already been restored.
  if (!stream.good()) return;
  rotation_ = rotation;
  offset_.Set(x, y);
  scale_.Set(scaleX, scaleY);
}

int GTransformAttribute::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GAttributeBase::IsKindOf(classId);
}

int GTransformAttribute::IsSame(const GObjectBase& other) const {
  const auto* transform = dynamic_cast<const GTransformAttribute*>(&other);
  if (transform == nullptr || !IsSameClassAndId(*this, other)) return 0;
  if (transform->rotation_ != rotation_ || transform->scale_ != scale_) return 0;
  return this == &other || transform->offset_ == offset_;
}

int16_t GTransformAttribute::ApplyTo(GPeripheralBase* peripheral) {
  return peripheral != nullptr ? peripheral->ApplyTransform(this) : 0;
}
