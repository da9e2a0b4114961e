// Point-list primitives: how each constructor spreads its points over start,
// end and corner points, polygon closing, bounding boxes, owned and borrowed
// point arrays, copies, equality and the stored form.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/GGraphicBundle.h"
#include "graphics/GPointListGraphicBase.h"

namespace {

using Points = std::vector<GPoint16>;

// Several tests pass a braced list, so the vector here is a temporary that is gone after the full
// expression. The points are copied so that the array can outlive it.
GPointArray Owned(const Points& points) {
  return GPointArray::CopyOf(points.data(), static_cast<uint32_t>(points.size()));
}

// Reads through GetPointCount and GetPoint alone, so a point that a constructor took off as start,
// end or corner does not show up in the result.
Points InUse(const GPointListGraphicBase& primitive) {
  Points points;
  for (uint32_t i = 0; i < primitive.GetPointCount(); ++i) points.push_back(*primitive.GetPoint(i));
  return points;
}

// Four plain edges let a table row give its box as a braced list, and ExpectBox then reports a
// mismatch for the single edge that is wrong.
struct BoxValues {
  int16_t left, top, right, bottom;
};

void ExpectBox(const GRect16& box, BoxValues expected) {
  EXPECT_EQ(box.GetLeft(), expected.left);
  EXPECT_EQ(box.GetTop(), expected.top);
  EXPECT_EQ(box.GetRight(), expected.right);
  EXPECT_EQ(box.GetBottom(), expected.bottom);
}

// Each round borrows an array, makes it owned, spoils the source, takes the front point and then
// copies and moves what is left. The sizes sit on both sides of the inside limit, and taking the
// front of kInsidePoints + 1 points brings the count back down to that limit.
TEST(GPointArray, OwnedPointsSurviveCopiesMovesAndTheirSource) {
  // Few points are kept inside the array, many in a block: either way a
  // copy or a move keeps the points in use after the source goes.
  for (size_t size : {size_t{3}, size_t{GPointArray::kInsidePoints},
                      size_t{GPointArray::kInsidePoints + 1}, size_t{40}}) {
    Points points;
    for (size_t i = 0; i < size; ++i)
      points.emplace_back(static_cast<int16_t>(i), static_cast<int16_t>(-i));
    // `points` stays untouched as the expected value; `source` is the array that gets borrowed and
    // later overwritten.
    Points source = points;
    GPointArray borrowed(source.data(), static_cast<uint32_t>(size));
    ASSERT_TRUE(borrowed.MakeOwned()) << size;
    // Must come after MakeOwned. If the array still referred to `source`, the comparisons below
    // would see (99, 99).
    source.assign(size, GPoint16(99, 99));
    // Taking the front shortens the array by one and moves its first point on. For size 3 the
    // points (0, 0), (1, -1), (2, -2) leave a count of 2 starting at (1, -1), so the copy and
    // moves below must respect the shifted start.
    const GPoint16 front = borrowed.TakeFront();
    EXPECT_EQ(front, points[0]) << size;
    // The copy lives on the heap so that reset() can destroy it while `moved` is still in use. An
    // array whose points sit inside the object must not go on pointing into the destroyed one.
    auto held = std::make_unique<GPointArray>(borrowed);
    GPointArray moved(std::move(*held));
    held.reset();
    GPointArray assigned;
    assigned = std::move(moved);
    // Reading the moved-from array is intended: a move has to leave a count of 0 behind.
    EXPECT_EQ(moved.Count(), 0u) << size;
    ASSERT_EQ(assigned.Count(), size - 1) << size;
    EXPECT_EQ(assigned.IsOwned(), 1) << size;
    EXPECT_TRUE(std::equal(points.begin() + 1, points.end(), assigned.First())) << size;
    // `borrowed` was copied from, not moved from, so it must still hold its own remaining points.
    EXPECT_TRUE(std::equal(points.begin() + 1, points.end(), borrowed.First())) << size;
  }
}

// One table covers the whole family: each row gives the points handed in and where they should end
// up. Poly-lines and poly-Beziers move the front point to the start, arcs, chords and pies fill
// start and then end, rounded rectangles fill the corner, and the rest leave these three at (0,
// 0).
TEST(GPointListGraphic, ConstructorsSpreadTheirInputs) {
  const GRect16 rectangle(10, 20, 110, 220);
  struct Case {
    const char* name;
    // The factory receives the array as an argument so that the same row can be built from owned
    // and from borrowed points. It returns a new object that the loop below takes over.
    std::function<GPointListGraphicBase*(const GPointArray&)> make;
    Points given;
    GPoint16 start, end, corner;
    Points inUse;
    BoxValues box;
  };
  // clang-format off
  const std::vector<Case> cases = {
      // name, constructor, given points, start, end, corner, points in use, box
      {"rectangle: box at once, no points",
       [&](const GPointArray&) { return new GRectangleGraphic(rectangle, nullptr, 1); },
       {}, {}, {}, {}, {}, {10, 20, 110, 220}},
      {"poly-line: start off the front, box of start and vertices",
       [](const GPointArray& p) { return new GPolyLineGraphic(p, nullptr, 1); },
       {{10, 10}, {0, 5}, {20, 30}}, {10, 10}, {}, {}, {{0, 5}, {20, 30}}, {0, 5, 20, 30}},
      {"poly-line of two points: one vertex keeps the zero box",
       [](const GPointArray& p) { return new GPolyLineGraphic(p, nullptr, 1); },
       {{10, 10}, {40, 50}}, {10, 10}, {}, {}, {{40, 50}}, {0, 0, 0, 0}},
      {"poly-line of one point",
       [](const GPointArray& p) { return new GPolyLineGraphic(p, nullptr, 1); },
       {{10, 10}}, {10, 10}, {}, {}, {}, {0, 0, 0, 0}},
      {"poly-line of no points: nothing is read",
       [](const GPointArray& p) { return new GPolyLineGraphic(p, nullptr, 1); },
       {}, {}, {}, {}, {}, {0, 0, 0, 0}},
      {"poly-line-to: (0, 0) seeds the box",
       [](const GPointArray& p) { return new GPolyLineToGraphic(p, nullptr, 1); },
       {{100, 100}, {200, 200}}, {}, {}, {}, {{100, 100}, {200, 200}}, {0, 0, 200, 200}},
      {"poly-Bezier: start off the front",
       [](const GPointArray& p) { return new GPolyBezierGraphic(p, nullptr, 1); },
       {{1, 1}, {2, -3}, {4, 5}, {6, 7}}, {1, 1}, {}, {}, {{2, -3}, {4, 5}, {6, 7}}, {1, -3, 6, 7}},
      {"polygon: closed by the last point in front",
       [](const GPointArray& p) { return new GPolygonGraphic(p, nullptr, 1); },
       {{0, 0}, {10, 0}, {10, 10}}, {}, {}, {}, {{10, 10}, {0, 0}, {10, 0}, {10, 10}},
       {0, 0, 10, 10}},
      {"polygon already closed: unchanged",
       [](const GPointArray& p) { return new GPolygonGraphic(p, nullptr, 1); },
       {{0, 0}, {10, 0}, {0, 0}}, {}, {}, {}, {{0, 0}, {10, 0}, {0, 0}}, {0, 0, 10, 0}},
      {"polygon of one point",
       [](const GPointArray& p) { return new GPolygonGraphic(p, nullptr, 1); },
       {{5, 5}}, {}, {}, {}, {{5, 5}}, {0, 0, 0, 0}},
      {"polygon of no points",
       [](const GPointArray& p) { return new GPolygonGraphic(p, nullptr, 1); },
       {}, {}, {}, {}, {}, {0, 0, 0, 0}},
      {"arc given exactly two points: start and end, no points",
       [&](const GPointArray& p) { return new GArcGraphic(rectangle, p, 1, nullptr, 1); },
       {{5, 6}, {7, 8}}, {5, 6}, {7, 8}, {}, {}, {10, 20, 110, 220}},
      {"chord given one point: end stays (0, 0)",
       [&](const GPointArray& p) { return new GChordGraphic(rectangle, p, 1, nullptr, 1); },
       {{5, 6}}, {5, 6}, {}, {}, {}, {10, 20, 110, 220}},
      {"pie given no points",
       [&](const GPointArray& p) { return new GPieGraphic(rectangle, p, 1, nullptr, 1); },
       {}, {}, {}, {}, {}, {10, 20, 110, 220}},
      {"rounded rectangle: corner size off the front",
       [&](const GPointArray& p) { return new GRoundedRectangleGraphic(rectangle, p, nullptr, 1); },
       {{8, 9}}, {}, {}, {8, 9}, {}, {10, 20, 110, 220}},
      {"ellipse",
       [&](const GPointArray&) { return new GEllipseGraphic(rectangle, 1, nullptr, 1); },
       {}, {}, {}, {}, {}, {10, 20, 110, 220}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Once from owned points, once from borrowed ones: the result is the same.
    for (const bool owned : {true, false}) {
      // Borrowed points refer to c.given, which lives as long as the table, so they stay valid for
      // the whole life of the primitive.
      const GPointArray given =
          owned ? Owned(c.given)
                : GPointArray(c.given.data(), static_cast<uint32_t>(c.given.size()));
      const std::unique_ptr<GPointListGraphicBase> primitive(c.make(given));
      EXPECT_EQ(primitive->GetStartPoint(), c.start);
      EXPECT_EQ(primitive->GetEndPoint(), c.end);
      EXPECT_EQ(primitive->GetCornerSize(), c.corner);
      EXPECT_EQ(InUse(*primitive), c.inUse);
      // The count is one past the last valid index and must give null. For the closed triangle
      // with 4 points in use, index 4 is already outside.
      EXPECT_EQ(primitive->GetPoint(primitive->GetPointCount()), nullptr);
      // The box is worked out from what is in use. For the first poly-line, start (10, 10) with
      // (0, 5) and (20, 30) gives left 0, top 5, right 20 and bottom 30.
      ExpectBox(primitive->GetBoundingBox(), c.box);
    }
  }
}

TEST(GPointListGraphic, DirectionAndBezierSegments) {
  EXPECT_EQ(GEllipseGraphic(GRect16(), 1, nullptr, 0).GetDirection(), 1);
  EXPECT_EQ(GArcGraphic(GRect16(), GPointArray(), 3, nullptr, 0).GetDirection(), 3);
  // The rectangle's constructor takes no direction, so this checks the default of 2, while the
  // ellipse and arc above must return the value they were given.
  EXPECT_EQ(GRectangleGraphic(GRect16(), nullptr, 0).GetDirection(), 2);
  const Points seven(7, GPoint16(1, 1));
  // A segment uses three points here, so seven points hold two whole segments and the point left
  // over adds none.
  EXPECT_EQ(GPolyBezierToGraphic(Owned(seven), nullptr, 0).GetBezierSegmentCount(), 2u);
}

// The box is computed on the first request and then kept. Setting new points drops the kept box,
// but changing the start point does not.
TEST(GPointListGraphic, TheCachedBoxFollowsSetPointsButNotTheAuxiliaryPoints) {
  GPolyLineGraphic line(Owned({{10, 10}, {0, 5}, {20, 30}}), nullptr, 1);
  ExpectBox(line.GetBoundingBox(), {0, 5, 20, 30});
  line.SetStartPoint(GPoint16(-50, -50));
  // The start is now far outside the box, yet the old values come back because nothing has caused
  // a new computation.
  ExpectBox(line.GetBoundingBox(), {0, 5, 20, 30});
  line.SetPoints(Owned({{1, 1}, {2, 2}}));
  // The new box takes in the start set earlier, so left and top are -50. It also shows that
  // SetPoints does not take a new start off the front: that would have made the start (1, 1) and
  // lost the -50.
  ExpectBox(line.GetBoundingBox(), {-50, -50, 2, 2});
  EXPECT_EQ(line.SetDirection(7), 7);
}

TEST(GPointListGraphic, BorrowedPointsBecomeOwnedOnRetain) {
  Points creator = {{1, 1}, {2, 2}, {3, 3}};
  // A poly-line-to keeps its front point in the list, so index 0 must have the very address of the
  // creator's first point.
  GPolyLineToGraphic line(GPointArray(creator.data(), 3), nullptr, 1);
  EXPECT_FALSE(line.GetPointArray().IsOwned());
  EXPECT_EQ(line.GetPoint(0), creator.data()) << "borrowed, not copied";

  // Copied before Retain on purpose, so that this object still borrows when the creator's array
  // changes below.
  const GPolyLineToGraphic copy(line);
  EXPECT_EQ(copy.GetPoint(0), creator.data()) << "a copy of borrowed points borrows them too";

  // Retain has to run before the creator changes or frees its array. It affects this object alone
  // and leaves copies made earlier borrowing.
  line.Retain();
  EXPECT_TRUE(line.GetPointArray().IsOwned());
  creator[0] = GPoint16(99, 99);
  EXPECT_EQ(*line.GetPoint(0), GPoint16(1, 1)) << "the creator's change no longer reaches it";
  EXPECT_EQ(*copy.GetPoint(0), GPoint16(99, 99));

  const GPolyLineToGraphic ownedCopy(line);
  EXPECT_TRUE(ownedCopy.GetPointArray().IsOwned());
  // Different addresses mean separate storage, so changing or destroying one object cannot disturb
  // the other.
  EXPECT_NE(ownedCopy.GetPoint(0), line.GetPoint(0)) << "owned points are copied";
}

TEST(GPointListGraphic, CopiesKeepTheIdShareTheBundleAndTakeThePoints) {
  auto* bundle = new GGraphicBundle;
  GPolyLineGraphic line(Owned({{10, 10}, {0, 5}, {20, 30}}), bundle, 42);
  // The source is already split into a start and two points. The copy must take that state as it
  // is: splitting again would turn (0, 5) into the start and leave a single vertex.
  const GPolyLineGraphic copy(line);
  EXPECT_EQ(copy.GetId(), 42);
  // The serial differs between the two objects while IsSame below still holds, so the serial plays
  // no part in equality.
  EXPECT_NE(copy.GetSerial(), line.GetSerial());
  EXPECT_EQ(copy.GetAttachedObject(), bundle);
  EXPECT_EQ(copy.GetStartPoint(), GPoint16(10, 10));
  EXPECT_EQ(InUse(copy), InUse(line));
  EXPECT_TRUE(copy.IsSame(line));

  // Its single point becomes the start and no points remain, so the start has to travel by itself
  // in the assignment.
  GPolyBezierGraphic curve(Owned({{1, 1}}), nullptr, 3);
  curve.SetExtraFlag(1);
  // Built with defaults, so that the ID, the flag and the start checked below can have come from
  // the assignment alone.
  GPolyBezierGraphic assigned;
  assigned = curve;
  EXPECT_EQ(assigned.GetId(), 3);
  EXPECT_EQ(assigned.GetExtraFlag(), 1);
  EXPECT_EQ(assigned.GetStartPoint(), GPoint16(1, 1));
}

// Each negative case changes one property against `line`: a coordinate, the count, the start, the
// direction, the ID or the class. Keep it that way when adding cases, or a failure no longer tells
// which comparison is broken.
TEST(GPointListGraphic, Equality) {
  const Points points = {{10, 10}, {0, 5}, {20, 30}};
  const GPolyLineGraphic line(Owned(points), nullptr, 1);
  GPolyLineGraphic boxed(Owned(points), nullptr, 1);
  // Called for its side effect: it fills the cached box in one of the two objects, while the other
  // has none yet.
  boxed.GetBoundingBox();
  EXPECT_TRUE(line.IsSame(boxed)) << "the cached box is not compared";

  GPolyLineGraphic moved(Owned({{10, 10}, {0, 5}, {20, 31}}), nullptr, 1);
  EXPECT_FALSE(line.IsSame(moved));
  // Its one vertex (0, 5) equals the first vertex of `line`, so comparing just the common part
  // would wrongly call them equal.
  GPolyLineGraphic shorter(Owned({{10, 10}, {0, 5}}), nullptr, 1);
  EXPECT_FALSE(line.IsSame(shorter));
  GPolyLineGraphic otherStart(Owned(points), nullptr, 1);
  otherStart.SetStartPoint(GPoint16(0, 0));
  EXPECT_FALSE(line.IsSame(otherStart));
  GPolyLineGraphic otherDirection(Owned(points), nullptr, 1);
  otherDirection.SetDirection(1);
  EXPECT_FALSE(line.IsSame(otherDirection));
  EXPECT_FALSE(line.IsSame(GPolyLineGraphic(Owned(points), nullptr, 2))) << "IDs differ";
  EXPECT_FALSE(line.IsSame(GPolyBezierGraphic(Owned(points), nullptr, 1))) << "classes differ";
}

// The returned string holds raw bytes, zeros included, so it must be handled by its size and not
// as a zero-terminated string.
std::string Save(const GObjectBase& object) {
  std::ostringstream out;
  RWpostream writer(out);
  object.saveGuts(writer);
  return out.str();
}

TEST(GPointListGraphic, StoredFormOfTheBaseLevel) {
  // The first two points become start and end, which leaves one point in the list. Its coordinates
  // -1 and 0x0102 show sign and byte order in the stored form: FF FF, then 02 01.
  GArcGraphic arc(GRect16(1, 2, 3, 4), Owned({{5, 6}, {7, 8}, {-1, 0x0102}}), 9, nullptr, 0);
  const std::string bytes = Save(arc);
  ASSERT_EQ(bytes.size(), arc.binaryStoreSize());
  // After the command part (root 12, version 4, nil bundle 6) and the
  // graphic-base version word.
  const std::string expected(
      "\x01\x00\x00\x00"                  // version
      "\x09\x00\x00\x00"                  // direction
      "\x01\x00\x00\x00"                  // count
      "\xFF\xFF\x02\x01"                  // the one point left
      "\x01\x00\x00\x00"                  // box valid
      "\x01\x00\x02\x00\x03\x00\x04\x00"  // box
      "\x05\x00\x06\x00"                  // start
      "\x07\x00\x08\x00"                  // end
      "\x00\x00\x00\x00"                  // corner
      "\x01\x00\x00\x00",                 // the arc's own version
      44);
  // The skipped 26 bytes are 12 + 4 + 6 for the command part and 4 for the version word. The
  // literal needs its explicit length of 44 because it contains zero bytes.
  EXPECT_EQ(bytes.substr(26), expected);
}

TEST(GPointListGraphic, RestoreOwnsItsPointsAndChecksTheCount) {
  Points creator = {{10, 10}, {0, 5}, {20, 30}};
  // The saved primitive borrows its points and has a bundle attached. The restored one must own
  // its points, since a stream has no array that it could borrow.
  GPolyLineGraphic line(GPointArray(creator.data(), 3), new GGraphicBundle, 4);
  std::string bytes = Save(line);

  {
    std::istringstream in(bytes);
    RWpistream reader(in);
    GPolyLineGraphic restored;
    restored.restoreGuts(reader);
    ASSERT_TRUE(reader.good());
    EXPECT_TRUE(restored.GetPointArray().IsOwned());
    EXPECT_TRUE(restored.IsSame(line));
    ExpectBox(restored.GetBoundingBox(), {0, 5, 20, 30});
  }

  // A count of 0x40000000 points in a stream of a few dozen bytes fails
  // before anything is allocated, and the primitive keeps what it had.
  // From the count to the end: the count, the valid flag and ten int16
  // values (28 bytes), two points and the poly-line's own version word.
  const size_t countOffset = bytes.size() - (2 * 4 + 28 + 4);
  // Stored low byte first. At 4 bytes a point the count asks for 0x100000000 bytes, which is 0 in
  // 32-bit arithmetic, so a size check done in 32 bits would let it pass.
  bytes.replace(countOffset, 4, std::string("\x00\x00\x00\x40", 4));
  std::istringstream in(bytes);
  RWpistream reader(in);
  // Starts with real contents, so the checks below can tell a restore that left the object alone
  // from one that cleared it before failing.
  GPolyLineGraphic kept(GPointArray::CopyOf(creator.data(), 3), nullptr, 0);
  kept.restoreGuts(reader);
  EXPECT_TRUE(reader.fail());
  EXPECT_EQ(InUse(kept), Points({{0, 5}, {20, 30}}));
  EXPECT_EQ(kept.GetStartPoint(), GPoint16(10, 10));
}

}  // namespace
