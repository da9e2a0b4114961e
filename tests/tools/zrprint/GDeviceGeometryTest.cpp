// Script shapes as engine path figures in 28.4 device coordinates. Expected
// curve control points use the usual quarter-circle constant
// 4/3 (sqrt(2) - 1), written out here rather than taken from the code.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "zrprint/GDeviceGeometry.h"

namespace {

// A control point lies this fraction of the radius away from the quarter's end, along the tangent
// there: a radius of 36 puts it 19.88 units off.
constexpr double kKappa = 0.5522847498;

// Everything beyond kind and rect stays at GScriptOperation's defaults, so each test must set the
// points, angles or radii its kind needs.
GScriptOperation Shape(GOperationKind kind, GScriptRect rect = {}) {
  GScriptOperation op;
  op.kind = kind;
  op.rect = rect;
  return op;
}

// Within one sixteenth of a pixel.
void ExpectNear(const GFixPoint& actual, double x, double y, const char* what) {
  // Both sides are in sixteenths, and the actual one is a whole number. An expected 8.059 pixels
  // is 128.94 sixteenths, so 128 and 129 pass and 130 fails.
  EXPECT_LE(std::abs(actual.x - x * 16), 1.0) << what << " x " << actual.x / 16.0 << " vs " << x;
  EXPECT_LE(std::abs(actual.y - y * 16), 1.0) << what << " y " << actual.y / 16.0 << " vs " << y;
}

TEST(DeviceGeometry, PointsBecomeSixteenthsOfDevicePixels) {
  const GDeviceMapping at600(600, 600);
  // There are 72 points to the inch, so 72 points are 600 pixels and 36 are 300.
  EXPECT_EQ(at600.ToFix({72, 36}), (GFixPoint{600 * 16, 300 * 16}));
  // 0.06 pt at 600 dpi is 0.5 px: 8 sixteenths.
  EXPECT_EQ(at600.ToFix({0.06, -0.06}), (GFixPoint{8, -8}));
  // Halves of a sixteenth round away from zero (at 72 dpi a point is a
  // pixel, and 1/32 is half a sixteenth); just under a half rounds down.
  const GDeviceMapping at72(72, 72);
  // These are exactly 0.5 and -0.5 sixteenths; rounding halves to even would give 0 for both.
  EXPECT_EQ(at72.ToFix({1.0 / 32, -1.0 / 32}), (GFixPoint{1, -1}));
  // For -1.5, floor(v + 0.5) would give -1, so the negative side needs its own check.
  EXPECT_EQ(at72.ToFix({3.0 / 32, -3.0 / 32}), (GFixPoint{2, -2}));
  EXPECT_EQ(at72.ToFix({-100 - 1.0 / 32, 100 + 1.0 / 32}), (GFixPoint{-1601, 1601}));
  // Times 16 this is the largest double below 0.5. Adding 0.5 and truncating would fail here,
  // because that sum itself rounds up to 1.0.
  EXPECT_EQ(at72.ToFix({std::nextafter(1.0 / 32, 0.0), std::nextafter(-1.0 / 32, 0.0)}),
            (GFixPoint{0, 0}));
  // A band starting at device row 100 moves everything up by 100 pixels.
  const GDeviceMapping band(600, 600, 0, 100);
  EXPECT_EQ(band.ToFix({0, 72}), (GFixPoint{0, 500 * 16}));
  int32_t l, t, r, b;
  // Unlike ToFix, the results are whole pixels. The page rows 600 to 900 become 500 to 800 in the
  // band, while the columns stay as they are.
  band.ToPixelRect({72, 72, 144, 108}, &l, &t, &r, &b);
  EXPECT_EQ(l, 600);
  EXPECT_EQ(t, 500);
  EXPECT_EQ(r, 1200);
  EXPECT_EQ(b, 800);
  EXPECT_DOUBLE_EQ(GDeviceMapping(300, 300).LengthToPixels(2.4), 10.0);
}

TEST(DeviceGeometry, RectangleIsOneClosedFigureOfFourCorners) {
  const auto figures =
      BuildFigures(Shape(GOperationKind::kRectangle, {72, 72, 144, 108}), GDeviceMapping(600, 600));
  // ASSERT rather than EXPECT, since it leaves the test before figures[0] is read from an empty
  // vector.
  ASSERT_EQ(figures.size(), 1u);
  EXPECT_TRUE(figures[0].closed);
  EXPECT_EQ(figures[0].start, (GFixPoint{9600, 9600}));
  ASSERT_EQ(figures[0].segments.size(), 1u);
  EXPECT_FALSE(figures[0].segments[0].bezier);
  // Only three corners are listed: the first is the figure's start, and the closed flag stands for
  // the side back to it. The order is clockwise on the page, 1200 * 16 = 19200 and 900 * 16 =
  // 14400.
  const std::vector<GFixPoint> corners = {{19200, 9600}, {19200, 14400}, {9600, 14400}};
  EXPECT_EQ(figures[0].segments[0].points, corners);
}

TEST(DeviceGeometry, LinesPolygonsAndBeziersKeepTheirPoints) {
  const GDeviceMapping unit(72, 72);  // one point per pixel
  GScriptOperation line = Shape(GOperationKind::kLine);
  line.points = {{1, 2}, {3, 4}};
  auto figures = BuildFigures(line, unit);
  ASSERT_EQ(figures.size(), 1u);
  EXPECT_FALSE(figures[0].closed);
  // The first script point becomes the start, so one point remains: 3 * 16 and 4 * 16.
  EXPECT_EQ(figures[0].segments[0].points, (std::vector<GFixPoint>{{48, 64}}));

  GScriptOperation polygon = Shape(GOperationKind::kPolygon);
  polygon.points = {{0, 0}, {10, 0}, {5, 5}};
  figures = BuildFigures(polygon, unit);
  EXPECT_TRUE(figures[0].closed);
  EXPECT_EQ(figures[0].segments[0].points.size(), 2u);

  GScriptOperation bezier = Shape(GOperationKind::kBezier);
  bezier.points = {{0, 0}, {1, 1}, {2, 1}, {3, 0}, {4, -1}, {5, -1}, {6, 0}};
  figures = BuildFigures(bezier, unit);
  ASSERT_EQ(figures[0].segments.size(), 1u);
  EXPECT_TRUE(figures[0].segments[0].bezier);
  // Seven points are a start and two curves of three points each, both held in one segment.
  EXPECT_EQ(figures[0].segments[0].points.size(), 6u);
  EXPECT_EQ(figures[0].segments[0].points.back(), (GFixPoint{96, 0}));
}

TEST(DeviceGeometry, EllipseIsFourQuarterCurves) {
  // Centre (36, 18), radii 36 and 18; starts at 3 o'clock and turns
  // counter-clockwise on the page (upwards first).
  const auto figures =
      BuildFigures(Shape(GOperationKind::kEllipse, {0, 0, 72, 36}), GDeviceMapping(72, 72));
  ASSERT_EQ(figures.size(), 1u);
  const GFixFigure& ellipse = figures[0];
  EXPECT_TRUE(ellipse.closed);
  ExpectNear(ellipse.start, 72, 18, "start");
  ASSERT_EQ(ellipse.segments.size(), 1u);
  const auto& p = ellipse.segments[0].points;
  // Four curves of two controls and an end point each, so the ends are at indices 2, 5, 8 and 11.
  ASSERT_EQ(p.size(), 12u);
  ExpectNear(p[0], 72, 18 - 18 * kKappa, "first control");
  ExpectNear(p[1], 36 + 36 * kKappa, 0, "second control");
  ExpectNear(p[2], 36, 0, "top");
  ExpectNear(p[5], 0, 18, "left");
  ExpectNear(p[8], 36, 36, "bottom");
  ExpectNear(p[11], 72, 18, "back at the start");
}

TEST(DeviceGeometry, ArcsEndWhereTheirAnglesSay) {
  // The circle has centre (50, 50) and radius 50. Angles run counter-clockwise from 3 o'clock, and
  // since y grows downwards the sine is subtracted: 45 + 91 = 136 degrees ends near (14.03,
  // 15.27). Each curve spans at most 90 degrees, so a sweep of 91 takes two.
  const struct {
    const char* edge;
    double start, sweep;
    size_t curves;
    double endX, endY;
  } cases[] = {
      {"quarter upwards", 0, 90, 1, 50, 0},
      {"half", 0, 180, 2, 0, 50},
      {"clockwise quarter", 0, -90, 1, 50, 100},
      {"just over a quarter needs two curves", 45, 91, 2,
       50 + 50 * std::cos(136 * std::numbers::pi / 180),
       50 - 50 * std::sin(136 * std::numbers::pi / 180)},
      {"full turn", 90, 360, 4, 50, 0},
  };
  for (const auto& c : cases) {
    GScriptOperation arc = Shape(GOperationKind::kArc, {0, 0, 100, 100});
    arc.startAngle = c.start;
    arc.sweepAngle = c.sweep;
    const auto figures = BuildFigures(arc, GDeviceMapping(72, 72));
    ASSERT_EQ(figures.size(), 1u) << c.edge;
    // Even the full turn stays open, though its end meets its start.
    EXPECT_FALSE(figures[0].closed) << c.edge;
    ASSERT_EQ(figures[0].segments.size(), 1u) << c.edge;
    EXPECT_EQ(figures[0].segments[0].points.size(), 3 * c.curves) << c.edge;
    ExpectNear(figures[0].segments[0].points.back(), c.endX, c.endY, c.edge);
  }
}

TEST(DeviceGeometry, RoundRectAlternatesSidesAndCorners) {
  GScriptOperation round = Shape(GOperationKind::kRoundRect, {0, 0, 100, 50});
  round.radiusX = 10;
  round.radiusY = 5;
  const auto figures = BuildFigures(round, GDeviceMapping(72, 72));
  ASSERT_EQ(figures.size(), 1u);
  const GFixFigure& figure = figures[0];
  EXPECT_TRUE(figure.closed);
  ExpectNear(figure.start, 10, 0, "start");
  ASSERT_EQ(figure.segments.size(), 8u);
  // Even indices are the straight sides and odd ones the corner curves.
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(figure.segments[i].bezier, i % 2 == 1) << i;
  ExpectNear(figure.segments[0].points[0], 90, 0, "end of the top side");
  ExpectNear(figure.segments[1].points[0], 90 + 10 * kKappa, 0, "corner control");
  ExpectNear(figure.segments[1].points[2], 100, 5, "end of the first corner");
  ExpectNear(figure.segments[7].points[2], 10, 0, "back at the start");

  // radiusY is still 5 here, so one zero radius is enough to make the corners square.
  round.radiusX = 0;
  EXPECT_EQ(BuildFigures(round, GDeviceMapping(72, 72))[0].segments.size(), 1u)
      << "no radius is a plain rectangle";
}

TEST(DeviceGeometry, PathFiguresKeepTheirSegments) {
  GScriptOperation path = Shape(GOperationKind::kPath);
  // Each figure reads as start, segments, closed, and each segment as bezier flag, then points.
  path.figures = {
      {{0, 0}, {{false, {{10, 0}, {10, 10}}}, {true, {{5, 15}, {0, 15}, {0, 10}}}}, true},
      {{20, 20}, {{false, {{30, 20}}}}, false},
  };
  const auto figures = BuildFigures(path, GDeviceMapping(72, 72));
  ASSERT_EQ(figures.size(), 2u);
  EXPECT_TRUE(figures[0].closed);
  ASSERT_EQ(figures[0].segments.size(), 2u);
  EXPECT_FALSE(figures[0].segments[0].bezier);
  EXPECT_TRUE(figures[0].segments[1].bezier);
  EXPECT_FALSE(figures[1].closed);
  EXPECT_EQ(figures[1].start, (GFixPoint{320, 320}));
  // An operation without a shape gives no figures at all, not one empty figure.
  EXPECT_TRUE(BuildFigures(Shape(GOperationKind::kResetClip), GDeviceMapping(72, 72)).empty());
}

}  // namespace
