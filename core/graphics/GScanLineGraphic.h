// Scan-line commands: a shape sent as horizontal runs of pixels, row by row.
// A block runs GStartScanLine, any number of GScanLineGraphic rows and
// GEndScanLine; the back end keeps the block's state between the markers, the
// commands carry none of it. Every command of the block carries the bundle it
// is drawn with.
//
// A GScanLineGraphic keeps all of its points: point 0 gives the row in its y
// (its x is not used); every later point is a span, x its first column and y
// its end column, listed from left to right. Its persisted form, copying,
// Retain and equality are those of every point-list primitive.
#pragma once

#include <cstdint>

#include "graphics/GGraphicBase.h"
#include "graphics/GPointListGraphicBase.h"

class GScanLineGraphic : public GPointListGraphicLevel<GScanLineGraphic> {
  G_DECLARE_COLLECTABLE(GScanLineGraphic)

 public:
  static constexpr RWClassID kClassId = ClassId::GScanLineGraphic;
  GScanLineGraphic() = default;
  GScanLineGraphic(const GPointArray& points, GGraphicBundle* bundle, const int32_t& id = 0);
  // PlayScanLine.
  int16_t Play(GPeripheralBase* peripheral) override;

  // The number of spans: the points after the row (0 without points).
  uint32_t GetSpanCount() const;
  // The row's box: top the row, bottom the row plus the number of spans (not
  // plus 1), left and right the extreme columns of the spans. (0, 0, 0, 0)
  // with fewer than two points.
  const GRect16& GetBoundingBox() const override;
};

// Opens a block of scan lines; no fields. Persisted form after the graphic
// base part: the version word 1.
class GStartScanLine : public GGraphicBase {
  G_DECLARE_COLLECTABLE(GStartScanLine)

 public:
  static constexpr RWClassID kClassId = ClassId::GStartScanLine;
  explicit GStartScanLine(const int32_t& id = 0);
  GStartScanLine(GGraphicBundle* bundle, const int32_t& id);
  ~GStartScanLine() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GGraphicBase::restoreGuts;
  using GGraphicBase::saveGuts;
  int IsKindOf(RWClassID classId) const override;
  // The same class and the graphic-base parts IsSame.
  int IsSame(const GObjectBase& other) const override;
  // PlayStartScanLine.
  int16_t Play(GPeripheralBase* peripheral) override;
};

// Closes a block of scan lines; as GStartScanLine.
class GEndScanLine : public GGraphicBase {
  G_DECLARE_COLLECTABLE(GEndScanLine)

 public:
  static constexpr RWClassID kClassId = ClassId::GEndScanLine;
  explicit GEndScanLine(const int32_t& id = 0);
  GEndScanLine(GGraphicBundle* bundle, const int32_t& id);
  ~GEndScanLine() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GGraphicBase::restoreGuts;
  using GGraphicBase::saveGuts;
  int IsKindOf(RWClassID classId) const override;
  int IsSame(const GObjectBase& other) const override;
  // PlayEndScanLine.
  int16_t Play(GPeripheralBase* peripheral) override;
};
