// GBrush, GNoBrush: the brush that fills a drawing command's areas, kept in
// the graphic bundle under attribute ID 154. Both answer GetClassId 251, so
// that in a state or bundle either replaces the other under the same ID.
//
// A brush shares its paint (a solid colour or a pattern) by counted
// reference, as a pen does (GPen.h).
//
// Persisted form after the graphic-attribute level, per class level: version
// word 1, then GBrush: the paint in the pointer form (nil for none); GNoBrush:
// nothing.
#pragma once

#include <cstdint>

#include "foundation/GCountedPtr.h"
#include "graphics/GGraphicAttributeBase.h"

class GPaintBase;

class GBrush : public GGraphicAttributeBase {
  G_DECLARE_COLLECTABLE(GBrush)

 public:
  static constexpr RWClassID kClassId = ClassId::GBrush;

  // No paint, attribute ID 0.
  GBrush() = default;
  // Shares `paint` (one reference added; null: none).
  GBrush(GPaintBase* paint, const int32_t& attributeId);
  GBrush(const GBrush& other) = default;
  GBrush& operator=(const GBrush& other) = default;
  ~GBrush() override;

  // Drops the held paint (deleted on its last reference) and shares `paint`;
  // null clears it.
  virtual void SetPaint(GPaintBase* paint);
  // The held paint or null; no reference is added.
  virtual GPaintBase* GetPaint() const;

  RWspace binaryStoreSize() const override;
  // With version word 1 the paint is replaced by the stored one; a stored
  // object that is not a paint fails the stream and changes nothing.
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GGraphicAttributeBase::restoreGuts;
  using GGraphicAttributeBase::saveGuts;
  // True for 251, 754, 753 and 751.
  int IsKindOf(RWClassID classId) const override;
  // The same class and attribute ID, and either no paint on both sides or
  // paints that are IsSame.
  int IsSame(const GObjectBase& other) const override;
  RWClassID GetClassId() const override { return kClassId; }
  // The peripheral's ApplyBrush(this); 0 for a null peripheral.
  int16_t ApplyTo(GPeripheralBase* peripheral) override;

 private:
  GCountedPtr paint_;
};

// A brush that fills nothing.
class GNoBrush : public GBrush {
  G_DECLARE_COLLECTABLE(GNoBrush)

 public:
  static constexpr RWClassID kClassId = ClassId::GNoBrush;

  // No paint, attribute ID 0 (or the given one).
  GNoBrush() = default;
  explicit GNoBrush(const int32_t& attributeId);
  GNoBrush(const GNoBrush& other) = default;
  GNoBrush& operator=(const GNoBrush& other) = default;
  ~GNoBrush() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GBrush::restoreGuts;
  using GBrush::saveGuts;
  // True for 252, 251, 754, 753 and 751.
  int IsKindOf(RWClassID classId) const override;
  // The same class and attribute ID.
  int IsSame(const GObjectBase& other) const override;
  // The peripheral's ApplyNoBrush(this); 0 for a null peripheral.
  int16_t ApplyTo(GPeripheralBase* peripheral) override;
};
