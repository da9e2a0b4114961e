// GJoint, GMiterJoint: the shape of line joins, kept in the graphic bundle
// under attribute ID 172. Both answer GetClassId 351, so that a miter join
// replaces a plain join under the same attribute ID.
//
// Styles: 1 round, 2 bevel, 3 the default join; 0 is the style of every
// GMiterJoint, whose miter limit then applies.
//
// Persisted form after the graphic-attribute level, per class level: version
// word 1, then GJoint: the style (int32); GMiterJoint: the miter limit (a
// 4-byte float).
#pragma once

#include <cstdint>

#include "graphics/GGraphicAttributeBase.h"

class GJoint : public GGraphicAttributeBase {
  G_DECLARE_COLLECTABLE(GJoint)

 public:
  static constexpr RWClassID kClassId = ClassId::GJoint;
  static constexpr int32_t kMiter = 0;
  static constexpr int32_t kRound = 1;
  static constexpr int32_t kBevel = 2;
  static constexpr int32_t kDefault = 3;

  // Style 3, attribute ID 0.
  GJoint() = default;
  // A style of 0 becomes 3 (a miter join is a GMiterJoint).
  GJoint(int32_t style, const int32_t& attributeId);

  // Stores any value unchanged, 0 included.
  virtual void SetStyle(int32_t style) { style_ = style; }
  virtual int32_t GetStyle() const { return style_; }

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GGraphicAttributeBase::restoreGuts;
  using GGraphicAttributeBase::saveGuts;
  // True for 351, 754, 753 and 751.
  int IsKindOf(RWClassID classId) const override;
  // The same class, attribute ID and style.
  int IsSame(const GObjectBase& other) const override;
  RWClassID GetClassId() const override { return kClassId; }
  // The peripheral's ApplyJoint(this); 0 for a null peripheral.
  int16_t ApplyTo(GPeripheralBase* peripheral) override;

 protected:
  int IsSameJoint(const GJoint& other) const {
    return other.GetId() == GetId() && other.style_ == style_;
  }

 private:
  int32_t style_ = kDefault;
};

class GMiterJoint : public GJoint {
  G_DECLARE_COLLECTABLE(GMiterJoint)

 public:
  static constexpr RWClassID kClassId = ClassId::GMiterJoint;

  // Limit 0.0, attribute ID 0; style 0 always.
  GMiterJoint();
  GMiterJoint(float limit, const int32_t& attributeId);

  float GetMiterLimit() const { return limit_; }

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GJoint::restoreGuts;
  using GJoint::saveGuts;
  // True for 352, 351, 754, 753 and 751.
  int IsKindOf(RWClassID classId) const override;
  // The GJoint rule for the same class and equal miter limits.
  int IsSame(const GObjectBase& other) const override;
  // The peripheral's ApplyMiterJoint(this); 0 for a null peripheral.
  int16_t ApplyTo(GPeripheralBase* peripheral) override;

 private:
  float limit_ = 0.0f;
};
