// GFillMode: the fill rule of a drawing command's areas, kept in the graphic
// bundle under attribute ID 182 (the graphics driver also adds a path's fill
// mode with attribute ID 0, which the bundle's typed getter does not find).
//
// Modes: 0 alternate (even-odd), 1 winding (nonzero), 2 not specified.
// IsSame: the same class and the same mode; the attribute ID takes no part.
// Persisted form after the graphic-attribute level: version word 1, the mode
// (int32).
#pragma once

#include <cstdint>

#include "graphics/GGraphicAttributeBase.h"

class GFillMode : public GGraphicAttributeBase {
  G_DECLARE_COLLECTABLE(GFillMode)

 public:
  static constexpr RWClassID kClassId = ClassId::GFillMode;
  static constexpr int32_t kAlternate = 0;
  static constexpr int32_t kWinding = 1;
  static constexpr int32_t kUnspecified = 2;

  // Mode 2, attribute ID 0.
  GFillMode() = default;
  GFillMode(int32_t mode, const int32_t& attributeId);

  int32_t GetMode() const { return mode_; }

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GGraphicAttributeBase::restoreGuts;
  using GGraphicAttributeBase::saveGuts;
  int IsKindOf(RWClassID classId) const override;
  int IsSame(const GObjectBase& other) const override;
  RWClassID GetClassId() const override { return kClassId; }
  // The peripheral's ApplyFillMode(this); 0 for a null peripheral.
  int16_t ApplyTo(GPeripheralBase* peripheral) override;

 private:
  int32_t mode_ = kUnspecified;
};
