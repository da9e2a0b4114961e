// GTransformAttribute: the page transform (rotation, offset, scale) that the
// N-up, booklet, scaling and margin-emulation filters put into the page state
// and the back ends apply to everything drawn on the page. Consumers find it
// by class (FindByClassId(103)).
//
// IsSame: same class and attribute ID, same rotation, equal scale factors
// (float equality) and, unless it is the same object, equal offsets; the
// changed flag takes no part.
// Persisted form after the attribute level: version word 1, rotation, x
// offset, y offset (signed 16-bit each), x scale, y scale (4-byte floats).
#pragma once

#include <cstdint>

#include "device/GAttributeBase.h"
#include "device/GScalePair.h"
#include "foundation/GPoint16.h"

class GTransformAttribute : public GAttributeBase {
  G_DECLARE_COLLECTABLE(GTransformAttribute)

 public:
  static constexpr RWClassID kClassId = ClassId::GTransformAttribute;

  // The identity: rotation 0, offset (0, 0), scale (1.0, 1.0), attribute ID 0.
  GTransformAttribute() = default;
  // Attribute ID 0.
  GTransformAttribute(const int16_t& rotation, const GPoint16& offset, const GScalePair& scale);

  // Degrees.
  void SetRotation(const int16_t& degrees) { rotation_ = degrees; }
  // Device units.
  void SetOffset(const GPoint16& offset) { offset_ = offset; }
  void SetScale(const GScalePair& scale) { scale_ = scale; }
  int16_t GetRotation() const { return rotation_; }
  void GetOffset(GPoint16* offset) const { *offset = offset_; }
  void GetScale(GScalePair* scale) const { *scale = scale_; }

  // The transform `inner` applied inside the frame of `outer` (attribute ID
  // 0): rotations added; offset = outer offset + inner offset scaled by the
  // outer scale, each product truncated toward zero; scales multiplied. Sums
  // wrap at 16 bits; a product beyond the 32-bit range (an absurd scale) is
  // taken at the nearest 32-bit limit before it wraps, and a NaN one as 0.
  static GTransformAttribute Compose(const GTransformAttribute& outer,
                                     const GTransformAttribute& inner);

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GAttributeBase::restoreGuts;
  using GAttributeBase::saveGuts;
  int IsKindOf(RWClassID classId) const override;
  int IsSame(const GObjectBase& other) const override;
  // The peripheral's ApplyTransform(this); 0 for a null peripheral.
  int16_t ApplyTo(GPeripheralBase* peripheral) override;

 private:
  int16_t rotation_ = 0;
  GPoint16 offset_;
  GScalePair scale_;
};
