// GGraphicAttributeBase: the root of the drawing attributes (pens, brushes,
// caps, joins, clips, fill modes, raster operations, rendering selectors)
// that a drawing command carries in its graphic bundle.
//
// It adds nothing to the attribute but its own persisted level and a looser
// IsSame. Each concrete family replaces IsSame with its own rule, ApplyTo with
// the call of its one device operation, and GetClassId with the class ID of
// its family, so that a state or bundle treats every member of a family as one
// kind of attribute (a dashed pen replaces a plain pen under the same ID).
//
// Abstract and never registered with the factory: it answers its class ID only
// in kind tests.
//
// Persisted form after the attribute level: version word 1, nothing else.
#pragma once

#include <cstdint>

#include "device/GAttributeBase.h"

class GGraphicAttributeBase : public GAttributeBase {
 public:
  static constexpr RWClassID kClassId = ClassId::GGraphicAttributeBase;

  // Attribute ID 0 (or the given one), changed flag 1.
  GGraphicAttributeBase();
  explicit GGraphicAttributeBase(const int32_t& attributeId);
  GGraphicAttributeBase(const GGraphicAttributeBase& other);
  GGraphicAttributeBase& operator=(const GGraphicAttributeBase& other);
  ~GGraphicAttributeBase() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GAttributeBase::restoreGuts;
  using GAttributeBase::saveGuts;

  // True for 754, 753 and 751.
  int IsKindOf(RWClassID classId) const override;
  // 1 when `other` is a graphic attribute with the same attribute ID; the
  // class and every value take no part. Concrete families tighten this.
  int IsSame(const GObjectBase& other) const override;
};
