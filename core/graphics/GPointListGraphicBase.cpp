/*
 * Gives all point-list primitives their shared storage, comparison, persistence and lazily
 * computed bounding box, and defines the concrete shapes on top. A concrete constructor passes its
 * points to the base and then, where the shape needs it, takes leading points off the list as
 * start, end or corner size, so the remaining list holds only what is left to draw. The points may
 * be borrowed from the caller until Retain makes them owned. The box is cached behind boxValid_,
 * and replacing the points clears that flag. Play sends each shape to its own peripheral call.
 */
#include "graphics/GPointListGraphicBase.h"

#include <algorithm>
#include <vector>

#include "device/GPeripheralBase.h"

G_DEFINE_COLLECTABLE(GArcGraphic)
G_DEFINE_COLLECTABLE(GChordGraphic)
G_DEFINE_COLLECTABLE(GPieGraphic)
G_DEFINE_COLLECTABLE(GEllipseGraphic)
G_DEFINE_COLLECTABLE(GRectangleGraphic)
G_DEFINE_COLLECTABLE(GRoundedRectangleGraphic)
G_DEFINE_COLLECTABLE(GPolyLineGraphic)
G_DEFINE_COLLECTABLE(GPolyLineToGraphic)
G_DEFINE_COLLECTABLE(GPolyBezierGraphic)
G_DEFINE_COLLECTABLE(GPolyBezierToGraphic)
G_DEFINE_COLLECTABLE(GPolygonGraphic)

namespace {

// Version word, direction, count, valid flag and ten int16 values.
constexpr RWspace kFixedSize = 36;
// Two int16 values, as written by SavePoint. The restore check on the count relies on this size.
constexpr size_t kStoredPointSize = 4;

void SavePoint(RWvostream& stream, const GPoint16& point) {
  stream << point.GetX() << point.GetY();
}

// x and y are read in the order SavePoint writes them. Errors are not reported here, so the caller
// tests the stream after its last point.
GPoint16 RestorePoint(RWvistream& stream) {
  int16_t x = 0;
  int16_t y = 0;
  stream >> x >> y;
  return GPoint16(x, y);
}

// Widens `box` to hold `point` (signed 16-bit comparisons).
void Include(GRect16& box, const GPoint16& point) {
  box.SetLeft(std::min(box.GetLeft(), point.GetX()));
  box.SetTop(std::min(box.GetTop(), point.GetY()));
  box.SetRight(std::max(box.GetRight(), point.GetX()));
  box.SetBottom(std::max(box.GetBottom(), point.GetY()));
}

}  // namespace

GPointListGraphicBase::GPointListGraphicBase() = default;

// A shape given by its rectangle has its bounding box at once, so the box is marked valid and
// never derived from points.
GPointListGraphicBase::GPointListGraphicBase(const GRect16& rectangle, GGraphicBundle* bundle,
                                             const int32_t& id)
    : GGraphicBase(bundle, id), boxValid_(1), box_(rectangle) {}

GPointListGraphicBase::GPointListGraphicBase(const GPointArray& points, GGraphicBundle* bundle,
                                             const int32_t& id)
    : GGraphicBase(bundle, id), points_(points) {}

GPointListGraphicBase::GPointListGraphicBase(const GRect16& rectangle, const GPointArray& points,
                                             GGraphicBundle* bundle, const int32_t& id)
    : GGraphicBase(bundle, id), points_(points), boxValid_(1), box_(rectangle) {}

GPointListGraphicBase::GPointListGraphicBase(const GRect16& rectangle, const GPointArray& points,
                                             int32_t direction, GGraphicBundle* bundle,
                                             const int32_t& id)
    : GGraphicBase(bundle, id),
      direction_(direction),
      points_(points),
      boxValid_(1),
      box_(rectangle) {}

GPointListGraphicBase::GPointListGraphicBase(const GRect16& rectangle, int32_t direction,
                                             GGraphicBundle* bundle, const int32_t& id)
    : GGraphicBase(bundle, id), direction_(direction), boxValid_(1), box_(rectangle) {}

// Copying points_ follows the array's rule: owned points are duplicated, borrowed ones stay
// borrowed from the same block. The box is copied but marked not valid, so the first request
// computes it again when there are at least two points and otherwise accepts the copied one.
GPointListGraphicBase::GPointListGraphicBase(const GPointListGraphicBase& other)
    : GGraphicBase(other),
      direction_(other.direction_),
      points_(other.points_),
      boxValid_(0),
      box_(other.box_),
      start_(other.start_),
      end_(other.end_),
      corner_(other.corner_) {
  // Sets the source's ID explicitly, whatever the base copy left there.
  SetId(other.GetId());
}

GPointListGraphicBase& GPointListGraphicBase::operator=(const GPointListGraphicBase& other) {
  if (this == &other) return *this;
  GGraphicBase::operator=(other);
  SetId(other.GetId());
  direction_ = other.direction_;
  points_ = other.points_;
  // As in the copy constructor, the copied box is kept only as the value to fall back on when
  // there are too few points to compute one.
  boxValid_ = 0;
  box_ = other.box_;
  start_ = other.start_;
  end_ = other.end_;
  corner_ = other.corner_;
  return *this;
}

GPointListGraphicBase::~GPointListGraphicBase() = default;

RWspace GPointListGraphicBase::binaryStoreSize() const {
  // The fixed part is four 4-byte words and ten int16 values, 16 + 20 = 36 bytes. With 5 points in
  // the list this level takes 36 + 20 = 56 bytes.
  return GGraphicBase::binaryStoreSize() + kFixedSize + kStoredPointSize * points_.Count();
}

void GPointListGraphicBase::saveGuts(RWvostream& stream) const {
  GGraphicBase::saveGuts(stream);
  stream << kVersion << direction_ << points_.Count();
  // Only points still in the list are written here. Those taken off by a constructor follow below
  // as start, end and corner, so a restore must not take them off a second time.
  for (uint32_t i = 0; i < points_.Count(); ++i) SavePoint(stream, *points_.At(i));
  // The flag and the box are written as they stand, without computing the box first. A flag of 0
  // makes the restored object compute it on demand.
  stream << boxValid_;
  SavePoint(stream, box_.TopLeft());
  SavePoint(stream, box_.BottomRight());
  SavePoint(stream, start_);
  SavePoint(stream, end_);
  SavePoint(stream, corner_);
}

// Reads everything of this level into locals and assigns the members only after the last check, so
// a failure here leaves this level's old values whole.
void GPointListGraphicBase::restoreGuts(RWvistream& stream) {
  GGraphicBase::restoreGuts(stream);
  if (stream.fail() || !GReadVersion(stream, kVersion)) return;
  int32_t direction = 0;
  uint32_t count = 0;
  stream >> direction >> count;
  if (stream.fail()) return;
  // Must come before the vector is sized, since the count is taken from the stream and could
  // otherwise demand a huge allocation.
  if (!stream.canHold(count, kStoredPointSize)) {
    stream.markFailed();
    return;
  }
  std::vector<GPoint16> points(count);
  for (auto& point : points) point = RestorePoint(stream);
  int32_t boxValid = 0;
  stream >> boxValid;
  const GPoint16 topLeft = RestorePoint(stream);
  const GPoint16 bottomRight = RestorePoint(stream);
  const GPoint16 start = RestorePoint(stream);
  const GPoint16 end = RestorePoint(stream);
  const GPoint16 corner = RestorePoint(stream);
  // One test covers all the point reads above. Until it passes, the locals may hold values from a
  // failed read.
  if (stream.fail()) return;
  // An owned copy is needed because the vector is gone when this method returns.
  GPointArray restored = GPointArray::CopyOf(points.data(), count);
  // CopyOf gives an empty array when memory runs out, which shows up as a count mismatch. A stored
  // count of 0 matches and passes.
  if (restored.Count() != count) {
    stream.markFailed();
    return;
  }
  direction_ = direction;
  points_ = std::move(restored);
  boxValid_ = boxValid;
  box_ = GRect16(topLeft, bottomRight);
  start_ = start;
  end_ = end;
  corner_ = corner;
}

int GPointListGraphicBase::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GGraphicBase::IsKindOf(classId);
}

// The cached box takes no part in the comparison, so two equal shapes still match when only one of
// them has computed its box.
int GPointListGraphicBase::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  const auto* primitive = dynamic_cast<const GPointListGraphicBase*>(&other);
  if (primitive == nullptr || !GGraphicBase::IsSame(other)) return 0;
  if (direction_ != primitive->direction_ || !(start_ == primitive->start_) ||
      !(end_ == primitive->end_) || !(corner_ == primitive->corner_)) {
    return 0;
  }
  const uint32_t count = points_.Count();
  if (count != primitive->points_.Count()) return 0;
  // Equal counts from the same address mean both borrow the same points, so there is nothing to
  // compare. The count test also keeps the null First() of an empty array out of std::equal.
  if (count == 0 || points_.First() == primitive->points_.First()) return 1;
  return std::equal(points_.First(), points_.First() + count, primitive->points_.First());
}

// Copies borrowed points into the primitive's own storage, after which the caller's block may go
// away. Points already owned are left alone.
void GPointListGraphicBase::Retain() { points_.MakeOwned(); }

// Computes the box on the first request and caches it, even though the method is const. The
// returned reference is to the member, so its contents change when the box is next replaced.
const GRect16& GPointListGraphicBase::GetBoundingBox() const {
  if (boxValid_ != 0) return box_;
  // Shapes defined by a rectangle usually have no points left once the constructor has taken
  // theirs. They fall through and keep box_, which is what preserves the rectangle in a copy whose
  // flag was cleared.
  if (points_.Count() > 1) {
    // The start point was taken off the list, so the box begins there. A poly-line (10, 10), (30,
    // 5), (20, 40) starts as a box at (10, 10) and the other two points widen it to left 10, top
    // 5, right 30, bottom 40.
    GRect16 box(start_, start_);
    for (uint32_t i = 0; i < points_.Count(); ++i) Include(box, *points_.At(i));
    box_ = box;
  }
  boxValid_ = 1;
  return box_;
}

void GPointListGraphicBase::SetPoints(const GPointArray& points) {
  points_ = points;
  // Without this, a box computed for the previous points would still be returned.
  boxValid_ = 0;
}

// Stores a box worked out by the caller, so that GetBoundingBox returns it without looking at the
// points.
void GPointListGraphicBase::CacheBox(const GRect16& box) const {
  box_ = box;
  boxValid_ = 1;
}

// The concrete classes.

GArcGraphic::GArcGraphic(const GRect16& rectangle, const GPointArray& points, int32_t direction,
                         GGraphicBundle* bundle, const int32_t& id)
    : GPointListGraphicLevel(rectangle, points, direction, bundle, id) {
  // The order of the two calls matters: the first point in the list becomes the start and the
  // second the end. A list that runs out gives (0, 0) for what is missing.
  SetStartPoint(MutablePoints().TakeFront());
  SetEndPoint(MutablePoints().TakeFront());
}

int16_t GArcGraphic::Play(GPeripheralBase* peripheral) {
  // The shape chooses the peripheral call, so a caller can play any primitive without knowing its
  // class. A null peripheral gives 0.
  return peripheral != nullptr ? peripheral->PlayArc(this) : 0;
}

GChordGraphic::GChordGraphic(const GRect16& rectangle, const GPointArray& points, int32_t direction,
                             GGraphicBundle* bundle, const int32_t& id)
    : GPointListGraphicLevel(rectangle, points, direction, bundle, id) {
  // Reads the list as the arc does, start first and then end. Only the primitive's own array
  // advances; the caller's array still has both points.
  SetStartPoint(MutablePoints().TakeFront());
  SetEndPoint(MutablePoints().TakeFront());
}

int16_t GChordGraphic::Play(GPeripheralBase* peripheral) {
  return peripheral != nullptr ? peripheral->PlayChord(this) : 0;
}

GPieGraphic::GPieGraphic(const GRect16& rectangle, const GPointArray& points, int32_t direction,
                         GGraphicBundle* bundle, const int32_t& id)
    : GPointListGraphicLevel(rectangle, points, direction, bundle, id) {
  // Same point order as the arc and the chord, so one list of two points can describe any of the
  // three.
  SetStartPoint(MutablePoints().TakeFront());
  SetEndPoint(MutablePoints().TakeFront());
}

int16_t GPieGraphic::Play(GPeripheralBase* peripheral) {
  return peripheral != nullptr ? peripheral->PlayPie(this) : 0;
}

// Fully described by its rectangle and direction, so there are no points to take.
GEllipseGraphic::GEllipseGraphic(const GRect16& rectangle, int32_t direction,
                                 GGraphicBundle* bundle, const int32_t& id)
    : GPointListGraphicLevel(rectangle, direction, bundle, id) {}

int16_t GEllipseGraphic::Play(GPeripheralBase* peripheral) {
  return peripheral != nullptr ? peripheral->PlayEllipse(this) : 0;
}

GRectangleGraphic::GRectangleGraphic(const GRect16& rectangle, GGraphicBundle* bundle,
                                     const int32_t& id)
    : GPointListGraphicLevel(rectangle, bundle, id) {}

int16_t GRectangleGraphic::Play(GPeripheralBase* peripheral) {
  return peripheral != nullptr ? peripheral->PlayRectangle(this) : 0;
}

GRoundedRectangleGraphic::GRoundedRectangleGraphic(const GRect16& rectangle,
                                                   const GPointArray& points,
                                                   GGraphicBundle* bundle, const int32_t& id)
    : GPointListGraphicLevel(rectangle, points, bundle, id) {
  // The first point is not a position but the corner size. Taking it off the list keeps it from
  // being treated as a point of the outline.
  SetCornerSize(MutablePoints().TakeFront());
}

int16_t GRoundedRectangleGraphic::Play(GPeripheralBase* peripheral) {
  return peripheral != nullptr ? peripheral->PlayRoundedRectangle(this) : 0;
}

GPolyLineGraphic::GPolyLineGraphic(const GPointArray& points, GGraphicBundle* bundle,
                                   const int32_t& id)
    : GPointListGraphicLevel(points, bundle, id) {
  // Four points become a start point and three in the list, one for each line segment.
  SetStartPoint(MutablePoints().TakeFront());
}

int16_t GPolyLineGraphic::Play(GPeripheralBase* peripheral) {
  return peripheral != nullptr ? peripheral->PlayPolyLine(this) : 0;
}

// Nothing is taken as the start, because drawing continues from the current point. Every point
// given stays in the list as the end of a segment.
GPolyLineToGraphic::GPolyLineToGraphic(const GPointArray& points, GGraphicBundle* bundle,
                                       const int32_t& id)
    : GPointListGraphicLevel(points, bundle, id) {}

int16_t GPolyLineToGraphic::Play(GPeripheralBase* peripheral) {
  return peripheral != nullptr ? peripheral->PlayPolyLineTo(this) : 0;
}

GPolyBezierGraphic::GPolyBezierGraphic(const GPointArray& points, GGraphicBundle* bundle,
                                       const int32_t& id)
    : GPointListGraphicLevel(points, bundle, id) {
  // With the start point gone, the list holds three points per segment: 7 points leave 6, which
  // makes 2 segments.
  SetStartPoint(MutablePoints().TakeFront());
}

int16_t GPolyBezierGraphic::Play(GPeripheralBase* peripheral) {
  return peripheral != nullptr ? peripheral->PlayPolyBezier(this) : 0;
}

// All points belong to segments, three to each, so 6 points make 2 segments here with no extra one
// for the start.
GPolyBezierToGraphic::GPolyBezierToGraphic(const GPointArray& points, GGraphicBundle* bundle,
                                           const int32_t& id)
    : GPointListGraphicLevel(points, bundle, id) {}

int16_t GPolyBezierToGraphic::Play(GPeripheralBase* peripheral) {
  return peripheral != nullptr ? peripheral->PlayPolyBezierTo(this) : 0;
}

// Makes sure the outline is closed by putting the last point in front of the others. (0, 0), (10,
// 0), (10, 10) becomes (10, 10), (0, 0), (10, 0), (10, 10), so the list itself contains the
// closing edge.
GPolygonGraphic::GPolygonGraphic(const GPointArray& points, GGraphicBundle* bundle,
                                 const int32_t& id)
    : GPointListGraphicLevel(points, bundle, id) {
  const GPointArray& taken = GetPointArray();
  const uint32_t count = taken.Count();
  if (count == 0) return;
  const GPoint16 last = *taken.At(count - 1);
  // An outline that already ends where it begins, or a single point, is left as taken and may
  // therefore still be borrowed.
  if (*taken.First() == last) return;
  // The points may lie in a caller's block that cannot be written to, so the longer list is built
  // separately.
  std::vector<GPoint16> closed;
  closed.reserve(size_t{count} + 1);
  closed.push_back(last);
  closed.insert(closed.end(), taken.First(), taken.First() + count);
  // The array must own its points, because the vector is destroyed at the end of the constructor.
  GPointArray owned = GPointArray::CopyOf(closed.data(), count + 1);
  // When the copy cannot be allocated, the polygon keeps the points it was given, without the
  // added one.
  if (owned.Count() == 0) return;
  // Replaces the array that taken refers to, so the old points must not be read through it after
  // this call.
  SetPoints(owned);
}

int16_t GPolygonGraphic::Play(GPeripheralBase* peripheral) {
  return peripheral != nullptr ? peripheral->PlayPolygon(this) : 0;
}
