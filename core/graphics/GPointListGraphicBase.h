// GPointListGraphicBase and the point-list primitives: arcs, chords, pies,
// ellipses, rectangles, rounded rectangles, poly-lines and poly-Beziers (each
// also in the form that continues from the current point) and polygons. The
// scan line, the last member of the family, is in GScanLineGraphic.h.
//
// The base holds all of their data: a drawing direction (2 unless the creator
// gives another), the points in use (a GPointArray, owned or borrowed), a
// cached bounding box with its valid flag and three auxiliary points: the
// start point (radial start of arcs, chords and pies; first point of
// poly-lines and poly-Beziers), the end point (radial end of arcs, chords and
// pies) and the corner size of a rounded rectangle. The concrete classes
// differ only in class ID, device operation and in how their constructor
// spreads its inputs over those fields.
//
// Points given to a constructor, SetPoints, a copy or an assignment are taken
// as GPointArray copies are: owned points are copied, borrowed points stay
// borrowed until Retain. A constructor that takes start, end or corner
// points off the front of too short an array gets (0, 0) for the missing
// ones and never reads past the last point.
//
// Persisted form after the graphic-base part: version word 1; direction
// (int32); count (uint32); the points in use, each as int16 x then int16 y;
// the box valid flag (int32); ten int16 values: the box (left, top, right,
// bottom), start x, y, end x, y, corner x, y. Each concrete class adds its
// own version word 1. A restore reads the points into storage of its own,
// after checking the count against the bytes that remain; on bad input the
// stream fails and the primitive keeps what it had.
#pragma once

#include <cstdint>

#include "foundation/GRect16.h"
#include "graphics/GGraphicBase.h"
#include "graphics/GPointArray.h"

class GPointListGraphicBase : public GGraphicBase {
 public:
  static constexpr RWClassID kClassId = ClassId::GPointListGraphicBase;
  static constexpr int32_t kDefaultDirection = 2;

  // No bundle, ID 0, no points, box zeros and not valid.
  GPointListGraphicBase();
  // Box := `rectangle`, valid; no points.
  GPointListGraphicBase(const GRect16& rectangle, GGraphicBundle* bundle, const int32_t& id);
  // Takes `points`; box not valid.
  GPointListGraphicBase(const GPointArray& points, GGraphicBundle* bundle, const int32_t& id);
  // Takes `points`; box := `rectangle`, valid.
  GPointListGraphicBase(const GRect16& rectangle, const GPointArray& points, GGraphicBundle* bundle,
                        const int32_t& id);
  GPointListGraphicBase(const GRect16& rectangle, const GPointArray& points, int32_t direction,
                        GGraphicBundle* bundle, const int32_t& id);
  GPointListGraphicBase(const GRect16& rectangle, int32_t direction, GGraphicBundle* bundle,
                        const int32_t& id);
  // Unlike most commands the copy keeps the source's ID (with a new serial).
  // It shares the bundle, copies direction, box and auxiliary points, takes
  // the source's points and marks the box not valid. Assignment does the
  // same into this primitive.
  GPointListGraphicBase(const GPointListGraphicBase& other);
  GPointListGraphicBase& operator=(const GPointListGraphicBase& other);
  ~GPointListGraphicBase() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GGraphicBase::restoreGuts;
  using GGraphicBase::saveGuts;
  // True for 651, 602, 601 and 751.
  int IsKindOf(RWClassID classId) const override;
  // No class test (the concrete classes add it): the graphic-base parts are
  // the same, and direction, start, end, corner size and the points in use
  // are equal. The cached box is not compared.
  int IsSame(const GObjectBase& other) const override;
  // Borrowed points are copied into storage of the primitive's own; when
  // that cannot be allocated they stay borrowed.
  void Retain() override;

  // The cached box brought up to date: when not valid and more than one
  // point is in use, the smallest box holding the start point and every
  // point in use (a primitive without a start point of its own therefore
  // includes (0, 0)); with one point or none the box stays as it was. The
  // reference stays valid as long as the primitive.
  virtual const GRect16& GetBoundingBox() const;

  const GPoint16& GetStartPoint() const { return start_; }
  const GPoint16& GetEndPoint() const { return end_; }
  const GPoint16& GetCornerSize() const { return corner_; }
  int32_t GetDirection() const { return direction_; }
  uint32_t GetPointCount() const { return points_.Count(); }
  // Point `index` among the points in use; null at or beyond the count.
  const GPoint16* GetPoint(uint32_t index) const { return points_.At(index); }
  uint32_t GetBezierSegmentCount() const { return points_.Count() / kPointsPerBezierSegment; }
  const GPointArray& GetPointArray() const { return points_; }

  // These leave the cached box as it is.
  void SetStartPoint(const GPoint16& point) { start_ = point; }
  void SetEndPoint(const GPoint16& point) { end_ = point; }
  void SetCornerSize(const GPoint16& size) { corner_ = size; }
  int32_t SetDirection(int32_t direction) { return direction_ = direction; }
  // Takes `points` in place of the current ones; the box is computed afresh
  // when next asked for.
  void SetPoints(const GPointArray& points);

 protected:
  // For the concrete constructors, which take points off the front.
  GPointArray& MutablePoints() { return points_; }
  int32_t IsBoxValid() const { return boxValid_; }
  // Stores `box` as the cached box and marks it valid.
  void CacheBox(const GRect16& box) const;

 private:
  int32_t direction_ = kDefaultDirection;
  GPointArray points_;
  mutable int32_t boxValid_ = 0;
  mutable GRect16 box_;
  GPoint16 start_;
  GPoint16 end_;
  GPoint16 corner_;
};

// The level every concrete point-list primitive adds: a version word 1, its
// own ID in the kind test, and the class test before the base's equality.
template <class Derived>
class GPointListGraphicLevel : public GPointListGraphicBase {
 public:
  using GPointListGraphicBase::GPointListGraphicBase;

  RWspace binaryStoreSize() const override { return GPointListGraphicBase::binaryStoreSize() + 4; }
  void restoreGuts(RWvistream& stream) override {
    GPointListGraphicBase::restoreGuts(stream);
    GReadVersion(stream, kVersion);
  }
  void saveGuts(RWvostream& stream) const override {
    GPointListGraphicBase::saveGuts(stream);
    stream << kVersion;
  }
  using GPointListGraphicBase::restoreGuts;
  using GPointListGraphicBase::saveGuts;
  int IsKindOf(RWClassID classId) const override {
    return classId == Derived::kClassId || GPointListGraphicBase::IsKindOf(classId);
  }
  // The same object; otherwise the same class and the base's rule.
  int IsSame(const GObjectBase& other) const override {
    if (this == &other) return 1;
    if (other.isA() != isA()) return 0;
    return GPointListGraphicBase::IsSame(other);
  }
};

// Arcs, chords and pies: box := the bounding rectangle of the ellipse; the
// start and end points (radial start and end) are taken off the front of
// `points`.
class GArcGraphic : public GPointListGraphicLevel<GArcGraphic> {
  G_DECLARE_COLLECTABLE(GArcGraphic)

 public:
  static constexpr RWClassID kClassId = ClassId::GArcGraphic;
  GArcGraphic() = default;
  GArcGraphic(const GRect16& rectangle, const GPointArray& points, int32_t direction,
              GGraphicBundle* bundle, const int32_t& id = 0);
  // PlayArc.
  int16_t Play(GPeripheralBase* peripheral) override;
};

class GChordGraphic : public GPointListGraphicLevel<GChordGraphic> {
  G_DECLARE_COLLECTABLE(GChordGraphic)

 public:
  static constexpr RWClassID kClassId = ClassId::GChordGraphic;
  GChordGraphic() = default;
  GChordGraphic(const GRect16& rectangle, const GPointArray& points, int32_t direction,
                GGraphicBundle* bundle, const int32_t& id = 0);
  // PlayChord.
  int16_t Play(GPeripheralBase* peripheral) override;
};

class GPieGraphic : public GPointListGraphicLevel<GPieGraphic> {
  G_DECLARE_COLLECTABLE(GPieGraphic)

 public:
  static constexpr RWClassID kClassId = ClassId::GPieGraphic;
  GPieGraphic() = default;
  GPieGraphic(const GRect16& rectangle, const GPointArray& points, int32_t direction,
              GGraphicBundle* bundle, const int32_t& id = 0);
  // PlayPie.
  int16_t Play(GPeripheralBase* peripheral) override;
};

// Box := the ellipse's bounding rectangle; no points.
class GEllipseGraphic : public GPointListGraphicLevel<GEllipseGraphic> {
  G_DECLARE_COLLECTABLE(GEllipseGraphic)

 public:
  static constexpr RWClassID kClassId = ClassId::GEllipseGraphic;
  GEllipseGraphic() = default;
  GEllipseGraphic(const GRect16& rectangle, int32_t direction, GGraphicBundle* bundle,
                  const int32_t& id = 0);
  // PlayEllipse.
  int16_t Play(GPeripheralBase* peripheral) override;
};

// Box := the rectangle; no points.
class GRectangleGraphic : public GPointListGraphicLevel<GRectangleGraphic> {
  G_DECLARE_COLLECTABLE(GRectangleGraphic)

 public:
  static constexpr RWClassID kClassId = ClassId::GRectangleGraphic;
  GRectangleGraphic() = default;
  GRectangleGraphic(const GRect16& rectangle, GGraphicBundle* bundle, const int32_t& id = 0);
  // PlayRectangle.
  int16_t Play(GPeripheralBase* peripheral) override;
};

// Box := the rectangle; the corner size (width and height of the corner
// ellipse) is taken off the front of `points`.
class GRoundedRectangleGraphic : public GPointListGraphicLevel<GRoundedRectangleGraphic> {
  G_DECLARE_COLLECTABLE(GRoundedRectangleGraphic)

 public:
  static constexpr RWClassID kClassId = ClassId::GRoundedRectangleGraphic;
  GRoundedRectangleGraphic() = default;
  GRoundedRectangleGraphic(const GRect16& rectangle, const GPointArray& points,
                           GGraphicBundle* bundle, const int32_t& id = 0);
  // PlayRoundedRectangle.
  int16_t Play(GPeripheralBase* peripheral) override;
};

// The start point is taken off the front; the remaining points are the
// vertices after it.
class GPolyLineGraphic : public GPointListGraphicLevel<GPolyLineGraphic> {
  G_DECLARE_COLLECTABLE(GPolyLineGraphic)

 public:
  static constexpr RWClassID kClassId = ClassId::GPolyLineGraphic;
  GPolyLineGraphic() = default;
  GPolyLineGraphic(const GPointArray& points, GGraphicBundle* bundle, const int32_t& id = 0);
  // PlayPolyLine.
  int16_t Play(GPeripheralBase* peripheral) override;
};

// All points are vertices; the line continues from the current point.
class GPolyLineToGraphic : public GPointListGraphicLevel<GPolyLineToGraphic> {
  G_DECLARE_COLLECTABLE(GPolyLineToGraphic)

 public:
  static constexpr RWClassID kClassId = ClassId::GPolyLineToGraphic;
  GPolyLineToGraphic() = default;
  GPolyLineToGraphic(const GPointArray& points, GGraphicBundle* bundle, const int32_t& id = 0);
  // PlayPolyLineTo.
  int16_t Play(GPeripheralBase* peripheral) override;
};

// The start point is taken off the front; the remaining points are control
// and end points, three per segment. The extra flag (0 unless set; a back end
// may fill the curve when it is nonzero) is copied with the primitive but
// neither stored nor compared.
class GPolyBezierGraphic : public GPointListGraphicLevel<GPolyBezierGraphic> {
  G_DECLARE_COLLECTABLE(GPolyBezierGraphic)

 public:
  static constexpr RWClassID kClassId = ClassId::GPolyBezierGraphic;
  GPolyBezierGraphic() = default;
  GPolyBezierGraphic(const GPointArray& points, GGraphicBundle* bundle, const int32_t& id = 0);
  // PlayPolyBezier.
  int16_t Play(GPeripheralBase* peripheral) override;

  void SetExtraFlag(int32_t flag) { extraFlag_ = flag; }
  int32_t GetExtraFlag() const { return extraFlag_; }

 private:
  int32_t extraFlag_ = 0;
};

// All points, three per segment, continuing from the current point.
class GPolyBezierToGraphic : public GPointListGraphicLevel<GPolyBezierToGraphic> {
  G_DECLARE_COLLECTABLE(GPolyBezierToGraphic)

 public:
  static constexpr RWClassID kClassId = ClassId::GPolyBezierToGraphic;
  GPolyBezierToGraphic() = default;
  GPolyBezierToGraphic(const GPointArray& points, GGraphicBundle* bundle, const int32_t& id = 0);
  // PlayPolyBezierTo.
  int16_t Play(GPeripheralBase* peripheral) override;
};

// All points, closed: when the first point differs from the last, the
// polygon holds its own array of the last point followed by all points, so
// that it starts where it ends. (When that array cannot be allocated the
// points stay as given.)
class GPolygonGraphic : public GPointListGraphicLevel<GPolygonGraphic> {
  G_DECLARE_COLLECTABLE(GPolygonGraphic)

 public:
  static constexpr RWClassID kClassId = ClassId::GPolygonGraphic;
  GPolygonGraphic() = default;
  GPolygonGraphic(const GPointArray& points, GGraphicBundle* bundle, const int32_t& id = 0);
  // PlayPolygon.
  int16_t Play(GPeripheralBase* peripheral) override;
};
