// Pens and what they draw into a device context's surface: lines, polylines
// and the outlines of rectangles and polygons; brushes fill the insides.
#include <algorithm>
#include <cmath>
#include <vector>

#include "win32/WinGdiPriv.h"

namespace {

// On and off runs of a styled pen one pixel wide, in pixels.
constexpr int kDotPattern[] = {3, 3};
constexpr int kDashPattern[] = {18, 6};

HPEN SelectedPen(HDC dc) { return dc->pen != nullptr ? dc->pen : &dc->stockPen; }
HBRUSH SelectedBrush(HDC dc) { return dc->brush != nullptr ? dc->brush : &dc->stockBrush; }

// The pen's width on the device: a width of 0 or 1 is one pixel whatever
// the map mode; a wider one is in logical units across.
int DeviceWidth(HDC dc, HPEN pen) {
  if (pen->penWidth <= 1) return 1;
  return std::max(1, static_cast<int>(std::lround(pen->penWidth * WinScaleAcross(dc->state))));
}

// The rows of a round pen tip `width` pixels across: for each row from the
// top, the first and last column, relative to the point it is centred on.
struct TipRow {
  int dy;
  int from;
  int to;
};
std::vector<TipRow> RoundTip(int width) {
  const int low = -(width / 2);
  const double centre = low + (width - 1) / 2.0;
  const double radius = width / 2.0;
  std::vector<TipRow> rows;
  for (int dy = low; dy < low + width; ++dy) {
    int from = 0, to = -1;
    for (int dx = low; dx < low + width; ++dx) {
      const double ex = dx - centre, ey = dy - centre;
      if (ex * ex + ey * ey > radius * radius) continue;
      if (to < from) from = dx;
      to = dx;
    }
    if (to >= from) rows.push_back({dy, from, to});
  }
  return rows;
}

// Draws with one pen along segments, keeping where its style pattern is.
class GStroke {
 public:
  GStroke(HDC dc, const WinPixelWriter& writer, HPEN pen)
      : writer_(writer), width_(DeviceWidth(dc, pen)) {
    color_ = writer.Native(pen->color);
    gapColor_ = writer.Native(dc->state.backgroundColor);
    fillGaps_ = dc->state.backgroundMode == OPAQUE;
    if (width_ == 1 && pen->penStyle == PS_DOT) pattern_ = kDotPattern;
    if (width_ == 1 && pen->penStyle == PS_DASH) pattern_ = kDashPattern;
    if (width_ > 1) tip_ = RoundTip(width_);
  }

  void RestartPattern() { position_ = 0; }

  // From `from` to `to` on the device; a one-pixel line leaves out its end
  // point, a wide one draws it.
  void Segment(POINT from, POINT to) {
    LONG x = from.x, y = from.y;
    const LONG dx = std::abs(to.x - from.x), dy = -std::abs(to.y - from.y);
    const LONG sx = from.x < to.x ? 1 : -1, sy = from.y < to.y ? 1 : -1;
    LONG error = dx + dy;
    for (;;) {
      const bool last = x == to.x && y == to.y;
      if (last && width_ == 1) return;
      Plot(x, y);
      if (last) return;
      const LONG twice = 2 * error;
      if (twice >= dy) {
        error += dy;
        x += sx;
      }
      if (twice <= dx) {
        error += dx;
        y += sy;
      }
    }
  }

 private:
  void Plot(LONG x, LONG y) {
    if (width_ > 1) {
      for (const TipRow& row : tip_) writer_.Span(y + row.dy, x + row.from, x + row.to + 1, color_);
      return;
    }
    if (pattern_ == nullptr) {
      writer_.Put(x, y, color_);
      return;
    }
    const int period = pattern_[0] + pattern_[1];
    const bool on = position_ % period < pattern_[0];
    ++position_;
    if (on) {
      writer_.Put(x, y, color_);
    } else if (fillGaps_) {
      writer_.Put(x, y, gapColor_);
    }
  }

  const WinPixelWriter& writer_;
  int width_;
  COLORREF color_ = 0;
  COLORREF gapColor_ = 0;
  bool fillGaps_ = false;
  const int* pattern_ = nullptr;
  long position_ = 0;
  std::vector<TipRow> tip_;
};

// Strokes the device points in turn with the selected pen, back to the
// first one when `closed`.
void StrokePath(HDC dc, const WinPixelWriter& writer, const std::vector<POINT>& points,
                bool closed) {
  const HPEN pen = SelectedPen(dc);
  if (pen->penStyle == PS_NULL || points.empty()) return;
  GStroke stroke(dc, writer, pen);
  for (size_t i = 0; i + 1 < points.size(); ++i) stroke.Segment(points[i], points[i + 1]);
  if (closed && points.size() > 1) stroke.Segment(points.back(), points.front());
}

std::vector<POINT> ToDevice(HDC dc, const POINT* points, int count) {
  std::vector<POINT> device;
  device.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i)
    device.push_back(WinToDevice(dc->state, points[i].x, points[i].y));
  return device;
}

}  // namespace

void WinFillDevicePolygon(const WinPixelWriter& writer, const std::vector<WinDevicePoint>& corners,
                          int fillMode, COLORREF nativeColor) {
  if (corners.size() < 3) return;
  double top = corners[0].y, bottom = corners[0].y;
  for (const WinDevicePoint& corner : corners) {
    top = std::min(top, corner.y);
    bottom = std::max(bottom, corner.y);
  }
  const RECT& area = writer.Area();
  const LONG firstRow = std::max<LONG>(area.top, static_cast<LONG>(std::ceil(top)));
  const LONG endRow = std::min<LONG>(area.bottom, static_cast<LONG>(std::ceil(bottom)));
  struct Crossing {
    double x;
    int direction;
  };
  std::vector<Crossing> crossings;
  for (LONG y = firstRow; y < endRow; ++y) {
    crossings.clear();
    for (size_t i = 0; i < corners.size(); ++i) {
      const WinDevicePoint& a = corners[i];
      const WinDevicePoint& b = corners[(i + 1) % corners.size()];
      if (a.y == b.y) continue;
      // Each edge holds its upper end and not its lower one, so that a
      // corner between two edges counts once.
      const double low = std::min(a.y, b.y), high = std::max(a.y, b.y);
      if (y < low || y >= high) continue;
      crossings.push_back({a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y), b.y > a.y ? 1 : -1});
    }
    std::sort(crossings.begin(), crossings.end(),
              [](const Crossing& l, const Crossing& r) { return l.x < r.x; });
    int winding = 0;
    for (size_t i = 0; i + 1 < crossings.size(); ++i) {
      winding += crossings[i].direction;
      const bool inside = fillMode == WINDING ? winding != 0 : i % 2 == 0;
      if (!inside) continue;
      writer.Span(y, static_cast<LONG>(std::ceil(crossings[i].x)),
                  static_cast<LONG>(std::ceil(crossings[i + 1].x)), nativeColor);
    }
  }
}

HPEN CreatePen(int style, int width, COLORREF color) {
  if (style < PS_SOLID || style > PS_NULL) return nullptr;
  auto* object = new WinGdiObject;
  object->kind = WinGdiObject::Kind::kPen;
  object->penStyle = style;
  object->penWidth = std::max(1, width);
  object->color = color & 0xFFFFFF;
  return object;
}

BOOL MoveToEx(HDC dc, int x, int y, POINT* previous) {
  if (dc == nullptr) return FALSE;
  if (previous != nullptr) *previous = dc->position;
  dc->position = POINT{x, y};
  return TRUE;
}

BOOL LineTo(HDC dc, int x, int y) {
  if (dc == nullptr) return FALSE;
  const POINT line[2] = {dc->position, POINT{x, y}};
  dc->position = POINT{x, y};
  if (dc->surface == nullptr) return TRUE;
  StrokePath(dc, WinPixelWriter(dc), ToDevice(dc, line, 2), false);
  return TRUE;
}

BOOL Polyline(HDC dc, const POINT* points, int count) {
  if (dc == nullptr || points == nullptr || count < 2) return FALSE;
  if (dc->surface == nullptr) return TRUE;
  StrokePath(dc, WinPixelWriter(dc), ToDevice(dc, points, count), false);
  return TRUE;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
  if (dc == nullptr) return FALSE;
  if (dc->surface == nullptr) return TRUE;
  const WinPixelWriter writer(dc);
  const POINT corner = WinToDevice(dc->state, left, top);
  const POINT opposite = WinToDevice(dc->state, right, bottom);
  const LONG l = std::min(corner.x, opposite.x), r = std::max(corner.x, opposite.x);
  const LONG t = std::min(corner.y, opposite.y), b = std::max(corner.y, opposite.y);
  if (r <= l || b <= t) return TRUE;
  const bool outlined = SelectedPen(dc)->penStyle != PS_NULL;
  const HBRUSH brush = SelectedBrush(dc);
  if (!brush->hollow) {
    // The pen's pixels are (l, t) to (r - 1, b - 1); the brush fills inside
    // them, or up to them when there is no pen.
    const LONG inset = outlined ? 1 : 0;
    const COLORREF color = writer.Native(brush->color);
    for (LONG y = t + inset; y < b - 1; ++y) writer.Span(y, l + inset, r - 1, color);
  }
  if (outlined) StrokePath(dc, writer, {{l, t}, {r - 1, t}, {r - 1, b - 1}, {l, b - 1}}, true);
  return TRUE;
}

BOOL Polygon(HDC dc, const POINT* points, int count) {
  if (dc == nullptr || points == nullptr || count < 2) return FALSE;
  if (dc->surface == nullptr) return TRUE;
  const WinPixelWriter writer(dc);
  const std::vector<POINT> device = ToDevice(dc, points, count);
  const HBRUSH brush = SelectedBrush(dc);
  if (!brush->hollow) {
    std::vector<WinDevicePoint> corners;
    for (const POINT& point : device)
      corners.push_back({static_cast<double>(point.x), static_cast<double>(point.y)});
    WinFillDevicePolygon(writer, corners, dc->state.polyFillMode, writer.Native(brush->color));
  }
  StrokePath(dc, writer, device, true);
  return TRUE;
}
