// GCap: the shape of line ends, kept in the graphic bundle under attribute ID
// 166. Styles: 0 round, 1 square (projecting), 2 flat (butt).
//
// IsSame: the same class, attribute ID and style.
// Persisted form after the graphic-attribute level: version word 1, the style
// (int32).
#pragma once

#include <cstdint>

#include "graphics/GGraphicAttributeBase.h"

class GCap : public GGraphicAttributeBase {
  G_DECLARE_COLLECTABLE(GCap)

 public:
  static constexpr RWClassID kClassId = ClassId::GCap;
  static constexpr int32_t kRound = 0;
  static constexpr int32_t kSquare = 1;
  static constexpr int32_t kFlat = 2;

  // Style 1, attribute ID 0.
  GCap() = default;
  GCap(int32_t style, const int32_t& attributeId);

  virtual int32_t GetStyle() const { return style_; }

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GGraphicAttributeBase::restoreGuts;
  using GGraphicAttributeBase::saveGuts;
  // True for 301, 754, 753 and 751.
  int IsKindOf(RWClassID classId) const override;
  int IsSame(const GObjectBase& other) const override;
  RWClassID GetClassId() const override { return kClassId; }
  // The peripheral's ApplyCap(this); 0 for a null peripheral.
  int16_t ApplyTo(GPeripheralBase* peripheral) override;

 private:
  int32_t style_ = kSquare;
};
