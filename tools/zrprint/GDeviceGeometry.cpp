/*
 * Turns script shapes in points into engine path figures in sixteenths of a device pixel.
 * BuildFigures chooses the shape by the operation's kind and drives a GFigureBuilder, which maps
 * each point and hands it to the sink in the order Start, Add, Finish. The overload that returns a
 * vector runs the same code with a GFigureCollector as the sink, so both give the same figures.
 * The mapping's whole-pixel conversions are separate and round on the page, before the band origin
 * is taken off.
 */
#include "zrprint/GDeviceGeometry.h"

#include <cmath>
#include <cstdint>
#include <numbers>

namespace {

constexpr double kPointsPerInch = 72;
constexpr double kFixOne = 16;

// Builds one figure from script points into a sink; every point passes the
// mapping.
class GFigureBuilder {
 public:
  // Construction sends Start, so the sink has it before the first Add. The destructor sends no
  // Finish: whoever makes a builder must call it. Mapping and sink are held by reference and must
  // outlive the builder.
  GFigureBuilder(const GDeviceMapping& mapping, const GScriptPoint& start, GFigureSink& sink)
      : mapping_(mapping), sink_(sink) {
    sink_.Start(mapping.ToFix(start));
  }
  void LineTo(const GScriptPoint& point) { sink_.Add(false, mapping_.ToFix(point)); }
  void BezierTo(const GScriptPoint& c1, const GScriptPoint& c2, const GScriptPoint& end) {
    sink_.Add(true, mapping_.ToFix(c1));
    sink_.Add(true, mapping_.ToFix(c2));
    sink_.Add(true, mapping_.ToFix(end));
  }
  void Finish(bool closed) { sink_.Finish(closed); }

 private:
  const GDeviceMapping& mapping_;
  GFigureSink& sink_;
};

// Keeps the figures: consecutive points of one kind share a segment.
class GFigureCollector : public GFigureSink {
 public:
  // The vector is borrowed, and figures are appended to what it holds.
  explicit GFigureCollector(std::vector<GFixFigure>* figures) : figures_(figures) {}
  void Start(GFixPoint start) override { figures_->push_back(GFixFigure{start, {}, false}); }
  void Add(bool bezier, GFixPoint point) override {
    // Needs a Start first, as back() of an empty vector is undefined.
    std::vector<GFixSegment>& segments = figures_->back().segments;
    // Two lines and then two curves give two segments, of 2 and 6 points.
    if (segments.empty() || segments.back().bezier != bezier)
      segments.push_back(GFixSegment{bezier, {}});
    segments.back().points.push_back(point);
  }
  void Finish(bool closed) override { figures_->back().closed = closed; }

 private:
  std::vector<GFixFigure>* figures_;
};

// The point of the ellipse inscribed in `rect` at `degrees`, counted
// counter-clockwise from 3 o'clock as on the page (y grows downwards).
struct GEllipse {
  double cx, cy, rx, ry;
  explicit GEllipse(const GScriptRect& rect)
      : cx((rect.left + rect.right) / 2),
        cy((rect.top + rect.bottom) / 2),
        rx((rect.right - rect.left) / 2),
        ry((rect.bottom - rect.top) / 2) {}
  // The minus turns positive angles counter-clockwise while y grows downwards: pi/2 gives (cx, cy
  // - ry), the top of the ellipse.
  GScriptPoint At(double radians) const {
    return {cx + rx * std::cos(radians), cy - ry * std::sin(radians)};
  }
  // The derivative along the angle, scaled by `handle`.
  GScriptPoint Tangent(double radians, double handle) const {
    return {-rx * std::sin(radians) * handle, -ry * std::cos(radians) * handle};
  }
};

// An elliptical arc as Béziers of at most a quarter turn each.
void AddArc(GFigureBuilder* builder, const GEllipse& ellipse, double startDegrees,
            double sweepDegrees) {
  // 100 degrees gives 2 pieces of 50. The 1e-9 keeps a rounding error just above a whole quarter
  // from adding a piece, and the minimum of 1 keeps a sweep of 0 from dividing by zero below.
  const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(sweepDegrees) / 90 - 1e-9)));
  const double step = sweepDegrees / pieces * std::numbers::pi / 180;
  // A quarter turn gives 4/3 * tan(22.5 degrees), about 0.5523, which matches kQuarterArcHandle. A
  // negative sweep makes the handle negative too, which turns the tangents the right way for a
  // clockwise arc.
  const double handle = 4.0 / 3.0 * std::tan(step / 4);
  double angle = startDegrees * std::numbers::pi / 180;
  for (int i = 0; i < pieces; ++i) {
    const double next = angle + step;
    const GScriptPoint from = ellipse.At(angle);
    const GScriptPoint to = ellipse.At(next);
    const GScriptPoint t0 = ellipse.Tangent(angle, handle);
    const GScriptPoint t1 = ellipse.Tangent(next, handle);
    // The control points lie forward along the tangent at the start and back along the tangent at
    // the end, so neighbouring pieces join smoothly.
    builder->BezierTo({from.x + t0.x, from.y + t0.y}, {to.x - t1.x, to.y - t1.y}, to);
    angle = next;
  }
}

// Three lines are enough: closing the figure supplies the left side.
void Rectangle(const GScriptRect& r, const GDeviceMapping& mapping, GFigureSink& sink) {
  GFigureBuilder builder(mapping, {r.left, r.top}, sink);
  builder.LineTo({r.right, r.top});
  builder.LineTo({r.right, r.bottom});
  builder.LineTo({r.left, r.bottom});
  builder.Finish(true);
}

// Clockwise on the page from the top edge: top, top-right corner, right,
// bottom-right corner, bottom, bottom-left corner, left, top-left corner.
void RoundRect(const GScriptRect& r, double rx, double ry, const GDeviceMapping& mapping,
               GFigureSink& sink) {
  // With no radius in one direction there is no corner to round, and the curves would collapse
  // onto the edges.
  if (rx <= 0 || ry <= 0) {
    Rectangle(r, mapping, sink);
    return;
  }
  // For rx = 10 the handle is about 5.52, so the control point lies that far past the end of the
  // straight edge, 4.48 short of the corner.
  const double hx = rx * kQuarterArcHandle;
  const double hy = ry * kQuarterArcHandle;
  GFigureBuilder builder(mapping, {r.left + rx, r.top}, sink);
  builder.LineTo({r.right - rx, r.top});
  builder.BezierTo({r.right - rx + hx, r.top}, {r.right, r.top + ry - hy}, {r.right, r.top + ry});
  builder.LineTo({r.right, r.bottom - ry});
  builder.BezierTo({r.right, r.bottom - ry + hy}, {r.right - rx + hx, r.bottom},
                   {r.right - rx, r.bottom});
  builder.LineTo({r.left + rx, r.bottom});
  builder.BezierTo({r.left + rx - hx, r.bottom}, {r.left, r.bottom - ry + hy},
                   {r.left, r.bottom - ry});
  builder.LineTo({r.left, r.top + ry});
  builder.BezierTo({r.left, r.top + ry - hy}, {r.left + rx - hx, r.top}, {r.left + rx, r.top});
  builder.Finish(true);
}

// std::lround without a call into the maths library where the value is well
// inside the range of whole doubles: halves round away from zero. (A
// value's fraction, the value less its whole part, is exact there.)
int64_t RoundToWhole(double value) {
  constexpr double kWhole = 4503599627370496.0;  // 2^52
  // The negated test also sends a NaN to std::lround, as its comparisons are false; the cast below
  // would be undefined for it.
  if (!(value > -kWhole && value < kWhole)) return std::lround(value);
  const auto whole = static_cast<int64_t>(value);  // towards zero
  // 2.5 splits into 2 and 0.5 and gives 3; -2.5 gives -3. Adding 0.5 and truncating would instead
  // turn 0.49999999999999994 into 1.
  const double fraction = value - static_cast<double>(whole);
  if (fraction >= 0.5) return whole + 1;
  if (fraction <= -0.5) return whole - 1;
  return whole;
}

}  // namespace

GFixPoint GDeviceMapping::ToFix(const GScriptPoint& point) const {
  // At 600 dpi, 36 points are pixel 300; a band starting at 100 leaves 200, stored as 3200.
  const double x = point.x * xResolutionValue_ / kPointsPerInch - bandXValue_;
  const double y = point.y * yResolutionValue_ / kPointsPerInch - bandYValue_;
  return {static_cast<int32_t>(RoundToWhole(x * kFixOne)),
          static_cast<int32_t>(RoundToWhole(y * kFixOne))};
}

int32_t GDeviceMapping::ToPixelsX(double points) const {
  return static_cast<int32_t>(std::lround(points * xResolution_ / kPointsPerInch));
}

int32_t GDeviceMapping::ToPixelsY(double points) const {
  return static_cast<int32_t>(std::lround(points * yResolution_ / kPointsPerInch));
}

double GDeviceMapping::LengthToPixels(double points) const {
  // Left unrounded, so thin pens keep their fraction: 0.25 points at 600 dpi are about 2.08
  // pixels.
  return points * xResolution_ / kPointsPerInch;
}

// Edges are rounded one by one before the band origin is subtracted, so rectangles that share an
// edge in points share it in pixels, and an edge meets the same page pixel in each band.
void GDeviceMapping::ToPixelRect(const GScriptRect& rect, int32_t* left, int32_t* top,
                                 int32_t* right, int32_t* bottom) const {
  *left = ToPixelsX(rect.left) - bandX_;
  *top = ToPixelsY(rect.top) - bandY_;
  *right = ToPixelsX(rect.right) - bandX_;
  *bottom = ToPixelsY(rect.bottom) - bandY_;
}

void BuildFigures(const GScriptOperation& op, const GDeviceMapping& mapping, GFigureSink& sink) {
  switch (op.kind) {
    case GOperationKind::kLine:
    case GOperationKind::kPolyline:
    case GOperationKind::kPolygon: {
      // front() requires at least one point; a single point gives a figure without segments.
      GFigureBuilder builder(mapping, op.points.front(), sink);
      for (size_t i = 1; i < op.points.size(); ++i) builder.LineTo(op.points[i]);
      builder.Finish(op.kind == GOperationKind::kPolygon);
      break;
    }
    case GOperationKind::kBezier: {
      GFigureBuilder builder(mapping, op.points.front(), sink);
      // Point 0 is the start, then come triples: 7 points give curves at 1 and 4. An incomplete
      // triple at the end is dropped.
      for (size_t i = 1; i + 2 < op.points.size(); i += 3)
        builder.BezierTo(op.points[i], op.points[i + 1], op.points[i + 2]);
      builder.Finish(false);
      break;
    }
    case GOperationKind::kRectangle:
      Rectangle(op.rect, mapping, sink);
      break;
    case GOperationKind::kRoundRect:
      RoundRect(op.rect, op.radiusX, op.radiusY, mapping, sink);
      break;
    case GOperationKind::kEllipse: {
      const GEllipse ellipse(op.rect);
      GFigureBuilder builder(mapping, ellipse.At(0), sink);
      AddArc(&builder, ellipse, 0, 360);
      builder.Finish(true);
      break;
    }
    case GOperationKind::kArc: {
      const GEllipse ellipse(op.rect);
      // At takes radians but AddArc takes degrees; both convert alike, so the figure starts
      // exactly where the first curve does.
      GFigureBuilder builder(mapping, ellipse.At(op.startAngle * std::numbers::pi / 180), sink);
      AddArc(&builder, ellipse, op.startAngle, op.sweepAngle);
      builder.Finish(false);
      break;
    }
    case GOperationKind::kPath:
    case GOperationKind::kClipPath:
      for (const auto& figure : op.figures) {
        GFigureBuilder builder(mapping, figure.start, sink);
        for (const auto& segment : figure.segments) {
          if (!segment.bezier) {
            for (const auto& point : segment.points) builder.LineTo(point);
            continue;
          }
          // Counts from 0, unlike kBezier, because the start is held in figure.start.
          for (size_t i = 0; i + 2 < segment.points.size(); i += 3)
            builder.BezierTo(segment.points[i], segment.points[i + 1], segment.points[i + 2]);
        }
        builder.Finish(figure.closed);
      }
      break;
    // No outline: the sink gets no call at all.
    case GOperationKind::kClipRectangles:
    case GOperationKind::kResetClip:
    case GOperationKind::kBitmap:
    case GOperationKind::kText:
      break;
  }
}

std::vector<GFixFigure> BuildFigures(const GScriptOperation& op, const GDeviceMapping& mapping) {
  std::vector<GFixFigure> figures;
  GFigureCollector collector(&figures);
  BuildFigures(op, mapping, collector);
  return figures;
}
