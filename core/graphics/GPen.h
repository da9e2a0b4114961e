// GPen, GNoPen, GDashedPen: the pen that strokes a drawing command's outlines,
// kept in the graphic bundle under attribute ID 160. All three answer
// GetClassId 201, so that in a state or bundle a dashed or invisible pen
// replaces a plain one under the same attribute ID.
//
// A pen does not hold a colour itself: it shares a paint (a solid colour or a
// pattern) by counted reference. Copying a pen shares the paint; the paint is
// deleted when its last holder drops it. The width and the dash lengths are in
// the units of the drawing; nothing here converts them.
//
// A back end hands a dashed pen's lengths, their count and the offset to its
// language's dash operator, then the width, then applies the paint as the pen
// paint.
//
// Persisted form after the graphic-attribute level, per class level: version
// word 1, then GPen: width (int16), the paint in the pointer form (nil for
// none); GNoPen: nothing; GDashedPen: dash offset (int16), dash count
// (uint32), the lengths (count x int16).
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/GCountedPtr.h"
#include "graphics/GGraphicAttributeBase.h"

class GPaintBase;

class GPen : public GGraphicAttributeBase {
  G_DECLARE_COLLECTABLE(GPen)

 public:
  static constexpr RWClassID kClassId = ClassId::GPen;

  // Width 1, no paint, attribute ID 0.
  GPen() = default;
  // Shares `paint` (one reference added; null: none).
  GPen(int16_t width, GPaintBase* paint, const int32_t& attributeId);
  GPen(const GPen& other) = default;
  GPen& operator=(const GPen& other) = default;
  ~GPen() override;

  virtual void SetWidth(int16_t width) { width_ = width; }
  // Drops the held paint (deleted on its last reference) and shares `paint`;
  // null clears it.
  virtual void SetPaint(GPaintBase* paint);
  virtual int16_t GetWidth() const { return width_; }
  // The held paint or null; no reference is added.
  virtual GPaintBase* GetPaint() const;

  RWspace binaryStoreSize() const override;
  // With version word 1 the width and paint are replaced by the stored ones;
  // a stored object that is not a paint fails the stream and changes nothing.
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GGraphicAttributeBase::restoreGuts;
  using GGraphicAttributeBase::saveGuts;
  // True for 201, 754, 753 and 751.
  int IsKindOf(RWClassID classId) const override;
  // The same class, attribute ID and width, and either no paint on both sides
  // or paints that are IsSame.
  int IsSame(const GObjectBase& other) const override;
  RWClassID GetClassId() const override { return kClassId; }
  // The peripheral's ApplyPen(this); 0 for a null peripheral.
  int16_t ApplyTo(GPeripheralBase* peripheral) override;

 protected:
  // The rule of IsSame without the class test.
  int IsSamePen(const GPen& other) const;

 private:
  int16_t width_ = 1;
  GCountedPtr paint_;
};

// A pen that draws nothing.
class GNoPen : public GPen {
  G_DECLARE_COLLECTABLE(GNoPen)

 public:
  static constexpr RWClassID kClassId = ClassId::GNoPen;

  // Width 0, attribute ID 0.
  GNoPen();
  // Width 1 and the given attribute ID.
  explicit GNoPen(const int32_t& attributeId);
  GNoPen(const GNoPen& other) = default;
  GNoPen& operator=(const GNoPen& other) = default;
  ~GNoPen() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GPen::restoreGuts;
  using GPen::saveGuts;
  // True for 202, 201, 754, 753 and 751.
  int IsKindOf(RWClassID classId) const override;
  // The GPen rule for the same class, and this pen has no paint.
  int IsSame(const GObjectBase& other) const override;
  // The peripheral's ApplyNoPen(this); 0 for a null peripheral.
  int16_t ApplyTo(GPeripheralBase* peripheral) override;
};

class GDashedPen : public GPen {
  G_DECLARE_COLLECTABLE(GDashedPen)

 public:
  static constexpr RWClassID kClassId = ClassId::GDashedPen;

  // Width 0, no paint, no dashes, offset 0, attribute ID 0.
  GDashedPen();
  // Takes `dashes` over (allocated with new[]; no copy). Null `dashes` gives
  // a count of 0 whatever `count` says.
  GDashedPen(int16_t* dashes, uint32_t count, int16_t width, GPaintBase* paint, int16_t offset,
             const int32_t& attributeId);
  // Duplicates the dash lengths.
  GDashedPen(const GDashedPen& other);
  GDashedPen& operator=(const GDashedPen& other);
  ~GDashedPen() override;

  // The lengths (the pen keeps them), or null without dashes.
  const int16_t* GetDashArray() const { return dashes_.get(); }
  uint32_t GetDashCount() const { return count_; }
  int16_t GetDashOffset() const { return offset_; }
  // Copies `count` lengths from `dashes` (into the pen's block when it has
  // room) and takes `offset`; a count of 0 (or null dashes) leaves none.
  void SetDashes(const int16_t* dashes, uint32_t count, int16_t offset);

  RWspace binaryStoreSize() const override;
  // With version word 1 the dashes are replaced by the stored ones; a count
  // the remaining bytes cannot hold fails the stream and leaves the pen's
  // dashes as they were.
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GPen::restoreGuts;
  using GPen::saveGuts;
  // True for 203, 201, 754, 753 and 751.
  int IsKindOf(RWClassID classId) const override;
  // The GPen rule for the same class, the same dash count and offset and
  // equal lengths in order.
  int IsSame(const GObjectBase& other) const override;
  // The peripheral's ApplyDashedPen(this); 0 for a null peripheral.
  int16_t ApplyTo(GPeripheralBase* peripheral) override;

 private:
  std::unique_ptr<int16_t[]> dashes_;
  uint32_t count_ = 0;
  // Entries the block of dashes_ holds: count_, or more after SetDashes.
  uint32_t capacity_ = 0;
  int16_t offset_ = 0;
};
