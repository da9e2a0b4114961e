/*
 * Checks 16-bit points, point triples and rectangles at the values where they could go wrong:
 * sign, wrap-around, reversed edges and touching edges. Rectangles are mostly compared through
 * ExpectBox, which checks the four edges one by one so that a failure tells which edge differs.
 * The table tests run one loop over labelled rows and attach the label to a failure.
 */
#include <gtest/gtest.h>

#include "foundation/GPoint16.h"
#include "foundation/GRect16.h"

namespace {

struct Box {
  int16_t left, top, right, bottom;
};

void ExpectBox(const GRect16& rect, const Box& box) {
  EXPECT_EQ(rect.GetLeft(), box.left);
  EXPECT_EQ(rect.GetTop(), box.top);
  EXPECT_EQ(rect.GetRight(), box.right);
  EXPECT_EQ(rect.GetBottom(), box.bottom);
}

TEST(GPoint16Test, PackedValueSplitsIntoSignedHalves) {
  // The high half 0xFFFE becomes y as -2 and the low half 0x0003 becomes x, so y must be
  // sign-extended.
  const GPoint16 point(0xFFFE0003u);
  EXPECT_EQ(point.GetX(), 3);
  EXPECT_EQ(point.GetY(), -2);
  EXPECT_EQ(GPoint16(0x80007FFFu), GPoint16(32767, -32768));
}

TEST(GPoint16Test, SettersReturnTheFirstValueAndEqualityComparesBoth) {
  GPoint16 point;
  EXPECT_EQ(point.Set(7, -9), 7);
  EXPECT_EQ(point.SetY(4), 4);
  EXPECT_EQ(point, GPoint16(7, 4));
  EXPECT_NE(point, GPoint16(7, 5));
  EXPECT_NE(point, GPoint16(6, 4));
}

TEST(GPointTriple16Test, AccessorsReachThePointsInOrder) {
  GPointTriple16 triple(GPoint16(1, 2), GPoint16(3, 4), GPoint16(5, 6));
  // Second() has to hand out a reference into the triple; through a copy the 30 would be lost.
  triple.Second().SetX(30);
  const GPointTriple16 copy = triple;
  EXPECT_EQ(copy.First(), GPoint16(1, 2));
  EXPECT_EQ(copy.Second(), GPoint16(30, 4));
  EXPECT_EQ(copy.Third(), GPoint16(5, 6));
}

TEST(GRect16Test, CornersAreReferencesIntoTheRectangle) {
  GRect16 rect(GPoint16(1, 2), GPoint16(3, 4));
  ExpectBox(rect, {1, 2, 3, 4});
  rect.TopLeft().SetX(-5);
  rect.BottomRight().SetY(40);
  ExpectBox(rect, {-5, 2, 3, 40});
  rect.SetTopLeft(GPoint16(10, 11));
  rect.SetBottomRight(GPoint16(12, 13));
  EXPECT_EQ(rect, GRect16(10, 11, 12, 13));
  EXPECT_NE(rect, GRect16(10, 11, 12, 14));
}

TEST(GRect16Test, OffsetWidthAndHeightWrapAt16Bits) {
  GRect16 rect(-10, 0, 32760, 100);
  // The right edge wraps: 32760 + 10 is 32770, which as a signed 16-bit value is -32766.
  rect.Offset(GPoint16(10, -50));
  ExpectBox(rect, {0, -50, -32766, 50});
  EXPECT_EQ(rect.Height(), 100);
  // The true width of 65535 does not fit in 16 signed bits and comes out as -1.
  EXPECT_EQ(GRect16(-32768, 0, 32767, 0).Width(), -1);
}

TEST(GRect16Test, NormalizeSwapsReversedEdges) {
  GRect16 reversed(10, 20, 0, 5);
  reversed.Normalize();
  ExpectBox(reversed, {0, 5, 10, 20});

  // Only left and right are reversed, so each axis must be judged on its own; top 1 and bottom 5
  // stay.
  GRect16 onlyHorizontal(10, 1, 0, 5);
  onlyHorizontal.Normalize();
  ExpectBox(onlyHorizontal, {0, 1, 10, 5});
}

TEST(GRect16Test, IsEmpty) {
  struct Case {
    const char* edge;
    Box box;
    bool empty;
  };
  // Empty means that two opposite edges are equal. The reversed row has width and height -5 and
  // still counts as not empty.
  const Case cases[] = {
      {"zero width", {3, 4, 3, 9}, true},
      {"zero height", {3, 4, 8, 4}, true},
      {"default", {0, 0, 0, 0}, true},
      {"positive area", {3, 4, 8, 9}, false},
      {"reversed but not degenerate", {8, 9, 3, 4}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    EXPECT_EQ(GRect16(c.box.left, c.box.top, c.box.right, c.box.bottom).IsEmpty(), c.empty);
  }
}

TEST(GRect16Test, Intersect) {
  struct Case {
    const char* edge;
    Box a, b, expected;
  };
  const Case cases[] = {
      {"overlap", {0, 0, 10, 10}, {5, 5, 20, 20}, {5, 5, 10, 10}},
      {"touching vertical edges", {0, 0, 10, 10}, {10, 0, 20, 10}, {0, 0, 0, 0}},
      {"touching horizontal edges", {0, 0, 10, 10}, {0, 10, 10, 20}, {0, 0, 0, 0}},
      {"contained", {0, 0, 100, 100}, {20, 30, 40, 50}, {20, 30, 40, 50}},
      {"disjoint", {0, 0, 10, 10}, {50, 50, 60, 60}, {0, 0, 0, 0}},
      {"overlap in x only", {0, 0, 10, 10}, {5, 20, 15, 30}, {0, 0, 0, 0}},
      {"negative coordinates", {-100, -100, -10, -10}, {-50, -200, 0, -40}, {-50, -100, -10, -40}},
      {"extreme coordinates", {-32768, -32768, 32767, 32767}, {1, 2, 3, 4}, {1, 2, 3, 4}},
      {"reversed rectangle", {10, 10, 0, 0}, {0, 0, 10, 10}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    const GRect16 a(c.a.left, c.a.top, c.a.right, c.a.bottom);
    const GRect16 b(c.b.left, c.b.top, c.b.right, c.b.bottom);
    // Starting from ones shows that Intersect itself writes the zeros of a disjoint result.
    GRect16 result(1, 1, 1, 1);
    EXPECT_EQ(&a.Intersect(b, result), &result);
    ExpectBox(result, c.expected);
    GRect16 other(7, 7, 7, 7);
    b.Intersect(a, other);
    ExpectBox(other, c.expected);
  }
}

TEST(GRect16Test, IntersectIntoOneOfItsOperands) {
  GRect16 rect(0, 0, 10, 10);
  const GRect16 other(5, -5, 20, 8);
  // The destination is also an operand, so no edge may be overwritten while it is still needed.
  // Left is max(0, 5), top max(0, -5), right min(10, 20) and bottom min(10, 8).
  rect.Intersect(other, rect);
  ExpectBox(rect, {5, 0, 10, 8});
}

}  // namespace
