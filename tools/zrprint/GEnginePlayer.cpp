#include "zrprint/GEnginePlayer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <utility>
#include <vector>

#include "ddi/DdiBrush.h"
#include "ddi/DdiClip.h"
#include "ddi/DdiPath.h"
#include "ddi/DdiPrinter.h"
#include "ddi/DdiSurface.h"
#include "zrprint/GDriverFailure.h"

namespace {

constexpr MIX kCopyPen = R2_COPYPEN | (R2_COPYPEN << 8);
constexpr ULONG kPatternBrush = 0xFFFFFFFFu;
constexpr ULONG kWhite = 0x00FFFFFF;
constexpr ROP4 kSourceCopy = 0xCCCC;
constexpr ULONG kHalftoneStretch = 4;  // HALFTONE
// The engine's hatch bitmaps: 8 x 8, one bit per pixel, rows top down with
// the leftmost pixel in the high bit; a 1 bit is a line pixel (translation
// entry 1, the brush colour), a 0 bit background (entry 0, white).
constexpr uint8_t kHatchBits[6][8] = {
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},  // horizontal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // forward diagonal
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // backward diagonal
    {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08},  // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross
};
constexpr uint32_t kHatchStride = 4;
// Béziers are flattened into pieces of about this many pixels for regions.
constexpr double kFlattenStep = 4;
constexpr int kMaxFlattenPieces = 256;

FLOATL FloatBits(float value) { return std::bit_cast<FLOATL>(value); }

POINTFIX ToPointFix(const GFixPoint& point) { return {point.x, point.y}; }

bool SameRect(const RECTL& a, const RECTL& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Owners of the engine objects one call needs.
struct GPathDeleter {
  void operator()(PATHOBJ* path) const { EngDeletePath(path); }
};
struct GBrushDeleter {
  void operator()(BRUSHOBJ* brush) const { DdiDeleteBrush(brush); }
};
struct GXlateDeleter {
  void operator()(XLATEOBJ* translation) const { DdiDeleteXlate(translation); }
};
using GPath = std::unique_ptr<PATHOBJ, GPathDeleter>;
using GBrush = std::unique_ptr<BRUSHOBJ, GBrushDeleter>;
using GXlate = std::unique_ptr<XLATEOBJ, GXlateDeleter>;

// An engine bitmap locked for a call; unlocked and deleted with the owner.
class GLockedBitmap {
 public:
  GLockedBitmap() = default;
  GLockedBitmap(const GLockedBitmap&) = delete;
  GLockedBitmap& operator=(const GLockedBitmap&) = delete;
  ~GLockedBitmap() { Reset(); }

  // False when the engine refuses the bitmap.
  bool Create(SIZEL size, LONG stride, ULONG format, FLONG flags, void* bits) {
    Reset();
    handle_ = EngCreateBitmap(size, stride, format, flags, bits);
    if (handle_ == nullptr) return false;
    surface_ = EngLockSurface(handle_);
    return surface_ != nullptr;
  }
  SURFOBJ* Get() const { return surface_; }
  void Reset() {
    if (surface_ != nullptr) EngUnlockSurface(surface_);
    if (handle_ != nullptr) EngDeleteSurface(handle_);
    surface_ = nullptr;
    handle_ = nullptr;
  }

 private:
  HBITMAP handle_ = nullptr;
  SURFOBJ* surface_ = nullptr;
};

// Row crossings of a clip path's edges beyond which its region is not made
// up front (about half a million runs).
constexpr int64_t kPathClipRowCrossings = int64_t{1} << 20;

// The rows the figures' edges cross in all, closing each figure: the work of
// making their region, and about twice its runs. A Bézier counts by its
// control points, whose polygon holds the curve.
int64_t RowCrossings(const std::vector<GFixFigure>& figures) {
  int64_t crossings = 0;
  for (const GFixFigure& figure : figures) {
    int32_t y = figure.start.y;
    for (const GFixSegment& segment : figure.segments) {
      for (const GFixPoint& point : segment.points) {
        crossings += std::abs(int64_t{point.y} - y) / 16 + 1;
        y = point.y;
      }
    }
    crossings += std::abs(int64_t{figure.start.y} - y) / 16 + 1;
  }
  return crossings;
}

// Puts the figures straight into an engine path as they are made, a batch
// of points at a time (the engine adds points of one kind to the same
// piece however many calls bring them). Ok() is false once the engine
// refused a piece.
class GPathSink : public GFigureSink {
 public:
  explicit GPathSink(PATHOBJ* path) : path_(path) {}
  void Start(GFixPoint start) override {
    if (ok_) ok_ = PATHOBJ_bMoveTo(path_, ToPointFix(start)) != FALSE;
  }
  void Add(bool bezier, GFixPoint point) override {
    if (count_ != 0 && (bezier != bezier_ || count_ == kBatch)) Flush();
    bezier_ = bezier;
    batch_[count_++] = ToPointFix(point);
  }
  void Finish(bool closed) override {
    Flush();
    if (closed && ok_) ok_ = PATHOBJ_bCloseFigure(path_) != FALSE;
  }
  bool Ok() const { return ok_; }

 private:
  // Whole curves of three points each.
  static constexpr ULONG kBatch = 63;

  void Flush() {
    if (count_ != 0 && ok_) {
      ok_ = (bezier_ ? PATHOBJ_bPolyBezierTo(path_, batch_, count_)
                     : PATHOBJ_bPolyLineTo(path_, batch_, count_)) != FALSE;
    }
    count_ = 0;
  }

  PATHOBJ* path_;
  bool ok_ = true;
  bool bezier_ = false;
  ULONG count_ = 0;
  POINTFIX batch_[kBatch];
};

// The engine path of the figures; null when the engine refuses a piece.
GPath MakePath(const std::vector<GFixFigure>& figures) {
  GPath path(EngCreatePath());
  if (!path) return path;
  GPathSink sink(path.get());
  for (const GFixFigure& figure : figures) {
    sink.Start(figure.start);
    for (const GFixSegment& segment : figure.segments) {
      for (const GFixPoint& point : segment.points) sink.Add(segment.bezier, point);
    }
    sink.Finish(figure.closed);
  }
  if (!sink.Ok()) return nullptr;
  return path;
}

// The engine's hatch index of a hatch style (HS_HORIZONTAL .. HS_DIAGCROSS).
ULONG HatchIndex(GHatchStyle hatch) {
  switch (hatch) {
    case GHatchStyle::kNone:
      return 0;
    case GHatchStyle::kHorizontal:
      return 0;
    case GHatchStyle::kVertical:
      return 1;
    case GHatchStyle::kForwardDiagonal:
      return 2;
    case GHatchStyle::kBackwardDiagonal:
      return 3;
    case GHatchStyle::kCross:
      return 4;
    case GHatchStyle::kDiagonalCross:
      return 5;
  }
  return 0;
}

// Line attributes of a pen: a zero width is the device's thinnest
// (cosmetic) line, any other width a geometric line of that many pixels.
// Style arrays are in pixels for geometric lines and in style units for
// cosmetic ones; `style` keeps the array alive. Styled pens have flat ends:
// HP-GL/2 line types draw their dashes without caps, so only flat dashes
// print as long in every language as the style says (round caps would
// lengthen each dash by the pen's width elsewhere).
LINEATTRS LineAttributes(const GScriptPen& pen, const GDeviceMapping& mapping,
                         std::array<FLOAT_LONG, 4>* style) {
  LINEATTRS attributes{};
  const double width = mapping.LengthToPixels(pen.width);
  const bool geometric = pen.width > 0;
  attributes.fl = geometric ? LA_GEOMETRIC : 0;
  attributes.iJoin = JOIN_ROUND;
  attributes.iEndCap = ENDCAP_ROUND;
  attributes.eMiterLimit = FloatBits(10.0f);
  if (geometric) {
    attributes.elWidth.e = FloatBits(static_cast<float>(width));
  } else {
    attributes.elWidth.l = 1;
  }
  // In pen widths.
  static constexpr double kDash[] = {3, 1};
  static constexpr double kDot[] = {1, 1};
  static constexpr double kDashDot[] = {3, 1, 1, 1};
  const double* lengths = nullptr;
  size_t count = 0;
  switch (pen.style) {
    case GPenStyle::kSolid:
      break;
    case GPenStyle::kDash:
      lengths = kDash;
      count = std::size(kDash);
      break;
    case GPenStyle::kDot:
      lengths = kDot;
      count = std::size(kDot);
      break;
    case GPenStyle::kDashDot:
      lengths = kDashDot;
      count = std::size(kDashDot);
      break;
  }
  if (count != 0) {
    const double unit = geometric ? std::max(width, 1.0) * 2 : 2;
    for (size_t i = 0; i < count; ++i) {
      FLOAT_LONG& entry = (*style)[i];
      entry = FLOAT_LONG{};
      if (geometric) {
        entry.e = FloatBits(static_cast<float>(lengths[i] * unit));
      } else {
        entry.l = static_cast<LONG>(lengths[i] * unit);
      }
    }
    attributes.fl |= LA_STYLED;
    attributes.iEndCap = ENDCAP_BUTT;
    attributes.cstyle = static_cast<ULONG>(count);
    attributes.pstyle = style->data();
  }
  return attributes;
}

struct GEdge {
  double x0, y0, x1, y1;
};

using GPixelPoint = std::pair<double, double>;

// A figure's outline in device pixels, Béziers flattened.
std::vector<GPixelPoint> FlattenFigure(const GFixFigure& figure) {
  auto pixel = [](const GFixPoint& point) { return GPixelPoint(point.x / 16.0, point.y / 16.0); };
  std::vector<GPixelPoint> outline{pixel(figure.start)};
  for (const auto& segment : figure.segments) {
    if (!segment.bezier) {
      for (const auto& point : segment.points) outline.push_back(pixel(point));
      continue;
    }
    for (size_t i = 0; i + 2 < segment.points.size(); i += 3) {
      const auto p0 = outline.back();
      const auto p1 = pixel(segment.points[i]);
      const auto p2 = pixel(segment.points[i + 1]);
      const auto p3 = pixel(segment.points[i + 2]);
      const double length = std::hypot(p1.first - p0.first, p1.second - p0.second) +
                            std::hypot(p2.first - p1.first, p2.second - p1.second) +
                            std::hypot(p3.first - p2.first, p3.second - p2.second);
      const int pieces =
          std::clamp(static_cast<int>(std::ceil(length / kFlattenStep)), 1, kMaxFlattenPieces);
      for (int k = 1; k <= pieces; ++k) {
        const double t = static_cast<double>(k) / pieces;
        const double u = 1 - t;
        const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        outline.emplace_back(a * p0.first + b * p1.first + c * p2.first + d * p3.first,
                             a * p0.second + b * p1.second + c * p2.second + d * p3.second);
      }
    }
  }
  return outline;
}

// The closed outlines of the figures in device pixels, Béziers flattened.
std::vector<GEdge> EdgesOfFigures(const std::vector<GFixFigure>& figures) {
  std::vector<GEdge> edges;
  for (const auto& figure : figures) {
    const std::vector<GPixelPoint> outline = FlattenFigure(figure);
    // Filled outlines are closed whether the figure is or not.
    for (size_t i = 0; i < outline.size(); ++i) {
      const auto& from = outline[i];
      const auto& to = outline[(i + 1) % outline.size()];
      if (from.second != to.second) edges.push_back({from.first, from.second, to.first, to.second});
    }
  }
  return edges;
}

// static_cast<LONG>(std::ceil(value)) for a value that a LONG holds,
// without a call into the maths library.
LONG CeilToLong(double value) {
  const auto whole = static_cast<int64_t>(value);  // towards zero
  return static_cast<LONG>(static_cast<double>(whole) < value ? whole + 1 : whole);
}

}  // namespace

std::vector<RECTL> RegionOfFigures(const std::vector<GFixFigure>& figures, bool winding,
                                   const RECTL& bounds) {
  const std::vector<GEdge> edges = EdgesOfFigures(figures);
  std::vector<RECTL> region;
  if (edges.empty() || bounds.left >= bounds.right || bounds.top >= bounds.bottom) return region;
  double top = edges[0].y0, bottom = edges[0].y0;
  for (const auto& edge : edges) {
    top = std::min({top, edge.y0, edge.y1});
    bottom = std::max({bottom, edge.y0, edge.y1});
  }
  const LONG firstRow = std::max<LONG>(bounds.top, static_cast<LONG>(std::floor(top)));
  const LONG endRow = std::min<LONG>(bounds.bottom, static_cast<LONG>(std::ceil(bottom)));
  if (firstRow >= endRow) return region;

  // A row looks at the edges that reach across its centre, y = row + 0.5:
  // those whose top lies at or above it and whose bottom below it. The
  // edges are put in order of the first row they reach (a counting sort),
  // each with what its crossings need.
  struct GActiveEdge {
    double x0, y0, dx, dy;  // from (x0, y0), by (dx, dy)
    double bottom;
    int direction;  // 1 downward, -1 upward
  };
  const size_t rows = static_cast<size_t>(endRow - firstRow);
  auto firstRowOf = [&](double edgeTop) -> size_t {
    // The first row whose centre lies at or below the edge's top.
    if (edgeTop <= firstRow + 0.5) return 0;
    double row = std::ceil(edgeTop - 0.5);
    if (!(row < static_cast<double>(endRow))) return rows;
    auto index = static_cast<LONG>(row);
    while (index > firstRow && edgeTop <= (index - 1) + 0.5) --index;
    while (index < endRow && edgeTop > index + 0.5) ++index;
    return static_cast<size_t>(index - firstRow);
  };
  std::vector<uint32_t> rowStart(rows + 2, 0);
  std::vector<uint32_t> edgeRow(edges.size());
  for (size_t i = 0; i < edges.size(); ++i) {
    edgeRow[i] = static_cast<uint32_t>(firstRowOf(std::min(edges[i].y0, edges[i].y1)));
    ++rowStart[edgeRow[i] + 1];
  }
  for (size_t row = 1; row < rowStart.size(); ++row) rowStart[row] += rowStart[row - 1];
  std::vector<GActiveEdge> byRow(edges.size());
  {
    std::vector<uint32_t> next(rowStart.begin(), rowStart.end() - 1);
    for (size_t i = 0; i < edges.size(); ++i) {
      const GEdge& edge = edges[i];
      byRow[next[edgeRow[i]]++] = GActiveEdge{edge.x0,
                                              edge.y0,
                                              edge.x1 - edge.x0,
                                              edge.y1 - edge.y0,
                                              std::max(edge.y0, edge.y1),
                                              edge.y1 > edge.y0 ? 1 : -1};
    }
  }

  // The spans of the rows since `groupTop` (all equal), emitted as
  // rectangles when a row differs; a row's spans are made in `spans` and
  // the two swap places when they differ.
  struct GSpan {
    LONG left, right;
  };
  std::vector<GSpan> group;
  std::vector<GSpan> spans;
  LONG groupTop = firstRow;
  auto emit = [&](LONG groupBottom) {
    for (const GSpan& span : group)
      region.push_back(RECTL{span.left, groupTop, span.right, groupBottom});
  };
  struct GCrossing {
    double x;
    int direction;
  };
  auto before = [](const GCrossing& a, const GCrossing& b) {
    return a.x < b.x || (a.x == b.x && a.direction < b.direction);
  };
  // About a rectangle a row, as for a disc.
  region.reserve(rows);
  std::vector<GActiveEdge> active;
  // The highest bottom among the active edges: no edge ends above it.
  double firstEnd = HUGE_VAL;
  std::vector<GCrossing> crossings;
  for (LONG row = firstRow; row < endRow; ++row) {
    const double y = row + 0.5;
    const size_t index = static_cast<size_t>(row - firstRow);
    for (uint32_t i = rowStart[index]; i < rowStart[index + 1]; ++i) {
      active.push_back(byRow[i]);
      firstEnd = std::min(firstEnd, byRow[i].bottom);
    }
    if (firstEnd <= y) {
      std::erase_if(active, [y](const GActiveEdge& edge) { return edge.bottom <= y; });
      firstEnd = HUGE_VAL;
      for (const GActiveEdge& edge : active) firstEnd = std::min(firstEnd, edge.bottom);
    }
    const size_t count = active.size();
    if (crossings.size() < count) crossings.resize(count);
    GCrossing* const crossing = crossings.data();
    for (size_t i = 0; i < count; ++i) {
      const GActiveEdge& edge = active[i];
      crossing[i] = GCrossing{edge.x0 + (y - edge.y0) * edge.dx / edge.dy, edge.direction};
    }
    // Crossings keep nearly their order from row to row, and rows have few.
    if (count <= 16) {
      for (size_t i = 1; i < count; ++i) {
        const GCrossing moving = crossing[i];
        size_t j = i;
        for (; j > 0 && before(moving, crossing[j - 1]); --j) crossing[j] = crossing[j - 1];
        crossing[j] = moving;
      }
    } else {
      std::sort(crossing, crossing + count, before);
    }
    spans.clear();
    int inside = 0;
    for (size_t i = 0; i + 1 < count; ++i) {
      inside = winding ? inside + crossing[i].direction : inside ^ 1;
      if (inside == 0) continue;
      // Pixels whose centres lie between the two crossings.
      const LONG left = std::max<LONG>(bounds.left, CeilToLong(crossing[i].x - 0.5));
      const LONG right = std::min<LONG>(bounds.right, CeilToLong(crossing[i + 1].x - 0.5));
      if (left >= right) continue;
      if (!spans.empty() && spans.back().right >= left) {
        spans.back().right = std::max(spans.back().right, right);
      } else {
        spans.push_back(GSpan{left, right});
      }
    }
    const bool same =
        spans.size() == group.size() &&
        std::equal(spans.begin(), spans.end(), group.begin(), [](const GSpan& a, const GSpan& b) {
          return a.left == b.left && a.right == b.right;
        });
    if (!same) {
      emit(row);
      std::swap(group, spans);
      groupTop = row;
    }
  }
  emit(endRow);
  return region;
}

GEnginePlayer::GEnginePlayer(const GDdiFunctions& functions, SURFOBJ* surface, FLONG hooks,
                             int32_t xResolution, int32_t yResolution)
    : functions_(functions),
      surface_(surface),
      hooks_(hooks),
      xResolution_(xResolution),
      yResolution_(yResolution) {}

GEnginePlayer::~GEnginePlayer() {
  ResetClip();
  if (surfaceClip_ != nullptr) EngDeleteClip(surfaceClip_);
  if (identity_ != nullptr) DdiDeleteXform(identity_);
  EngDeletePath(path_);
  DdiDeleteBrush(fillBrush_);
  DdiDeleteBrush(strokeBrush_);
}

void GEnginePlayer::ResetClip() {
  if (regionClip_ != nullptr) EngDeleteClip(regionClip_);
  regionClip_ = nullptr;
  clippedAway_ = false;
}

CLIPOBJ* GEnginePlayer::CurrentClip() {
  if (regionClip_ != nullptr) return regionClip_;
  if (surfaceClip_ == nullptr) {
    surfaceClip_ = EngCreateClip();
    if (surfaceClip_ == nullptr) return nullptr;
  }
  // Unclipped drawing: a trivial clip whose bounds are the surface.
  surfaceClip_->iDComplexity = DC_TRIVIAL;
  surfaceClip_->rclBounds = {0, 0, surface_->sizlBitmap.cx, surface_->sizlBitmap.cy};
  return surfaceClip_;
}

void GEnginePlayer::FitSurfaceClip(CLIPOBJ* clip, const RECTL& bounds) {
  if (clip == nullptr || clip != surfaceClip_) return;
  const RECTL& surface = surfaceClip_->rclBounds;
  if (bounds.left >= surface.left && bounds.top >= surface.top && bounds.right <= surface.right &&
      bounds.bottom <= surface.bottom) {
    return;
  }
  surfaceClip_->iDComplexity = DC_RECT;
  surfaceClip_->iFComplexity = FC_RECT;
  surfaceClip_->iMode = TC_RECTANGLES;
}

bool GEnginePlayer::PlayPage(const GScriptPage& page, POINTL bandOrigin, std::string* error) {
  ResetClip();
  const GDeviceMapping mapping(xResolution_, yResolution_, bandOrigin.x, bandOrigin.y);
  for (size_t i = 0; i < page.operations.size(); ++i) {
    std::string problem;
    // A drawing call answers TRUE when the driver lost the drawing to a
    // failure; the engine's last error then says why.
    EngSetLastError(0);
    bool played = PlayOperation(page.operations[i], mapping, &problem);
    const ULONG engineError = EngGetLastError();
    if (played && IsDriverFailure(engineError)) {
      const std::string reason = EngineErrorReason(engineError);
      problem = (reason.empty() ? "the driver failed to draw it" : reason + " while drawing it") +
                " (engine error " + std::to_string(engineError) + ")";
      played = false;
    }
    if (!played) {
      *error = "operation " + std::to_string(i + 1) + " (\"" + page.operations[i].name +
               "\"): " + problem;
      return false;
    }
  }
  ResetClip();
  return true;
}

bool GEnginePlayer::PlayOperation(const GScriptOperation& operation, const GDeviceMapping& mapping,
                                  std::string* error) {
  switch (operation.kind) {
    case GOperationKind::kLine:
    case GOperationKind::kPolyline:
    case GOperationKind::kPolygon:
    case GOperationKind::kBezier:
    case GOperationKind::kRectangle:
    case GOperationKind::kRoundRect:
    case GOperationKind::kEllipse:
    case GOperationKind::kArc:
    case GOperationKind::kPath:
      return DrawPath(operation, mapping, error);
    case GOperationKind::kClipRectangles:
      return SetClipRectangles(operation, mapping, error);
    case GOperationKind::kResetClip:
      ResetClip();
      return true;
    case GOperationKind::kClipPath:
      return SetClipPath(operation, mapping, error);
    case GOperationKind::kBitmap:
      return DrawBitmap(operation, mapping, error);
    case GOperationKind::kText:
      return DrawText(operation, mapping, error);
  }
  *error = "unknown operation kind";
  return false;
}

bool GEnginePlayer::SetClipRectangles(const GScriptOperation& operation,
                                      const GDeviceMapping& mapping, std::string* error) {
  std::vector<RECTL> rects;
  for (const auto& rect : operation.rectangles) {
    RECTL device{};
    mapping.ToPixelRect(rect, &device.left, &device.top, &device.right, &device.bottom);
    rects.push_back(device);
  }
  ResetClip();
  regionClip_ = DdiCreateRegionClip(rects.data(), static_cast<ULONG>(rects.size()));
  if (regionClip_ == nullptr) {
    *error = "the engine could not make the clip region";
    return false;
  }
  return true;
}

ULONG GEnginePlayer::DeviceColor(GScriptColor color) const {
  if (paletteMode_ == PAL_INDEXED) {
    const ULONG grey =
        (30 * (color >> 16 & 0xFF) + 59 * (color >> 8 & 0xFF) + 11 * (color & 0xFF)) / 100;
    return paletteSize_ == 2 ? (grey >= 128 ? 1 : 0) : grey;
  }
  return ToEngineColor(color, paletteMode_);
}

BRUSHOBJ* GEnginePlayer::SolidBrush(GScriptColor color) const {
  BRUSHOBJ* brush = DdiCreateBrush(DeviceColor(color), surface_, nullptr, nullptr, nullptr, 0);
  if (brush != nullptr) DdiSetBrushRgb(brush, color & 0x00FFFFFF);
  return brush;
}

BRUSHOBJ* GEnginePlayer::KeptSolidBrush(BRUSHOBJ** kept, GScriptColor color) {
  if (*kept != nullptr && DdiResetSolidBrush(*kept, DeviceColor(color), color & 0x00FFFFFF))
    return *kept;
  *kept = SolidBrush(color);
  return *kept;
}

PATHOBJ* GEnginePlayer::DrawingPath(const GScriptOperation& operation,
                                    const GDeviceMapping& mapping) {
  if (path_ == nullptr || !DdiResetPath(path_)) {
    path_ = EngCreatePath();
    if (path_ == nullptr) return nullptr;
  }
  GPathSink sink(path_);
  BuildFigures(operation, mapping, sink);
  return sink.Ok() ? path_ : nullptr;
}

bool GEnginePlayer::SetClipPath(const GScriptOperation& operation, const GDeviceMapping& mapping,
                                std::string* error) {
  const RECTL surface{0, 0, surface_->sizlBitmap.cx, surface_->sizlBitmap.cy};
  std::vector<GFixFigure> figures = BuildFigures(operation, mapping);
  const bool winding = operation.fillMode == GFillMode::kWinding;
  if (!winding && RowCrossings(figures) > kPathClipRowCrossings) {
    ResetClip();
    // A region this large would cost far more than the drawing under it:
    // the clip goes as its path, its region made only if something asks
    // for its rectangles.
    for (GFixFigure& figure : figures) figure.closed = true;
    GPath path = MakePath(figures);
    RECTFX fix{};
    if (path) PATHOBJ_vGetBounds(path.get(), &fix);
    const RECTL bounds{std::max<LONG>(surface.left, fix.xLeft >> 4),
                       std::max<LONG>(surface.top, fix.yTop >> 4),
                       std::min<LONG>(surface.right, (fix.xRight + 15) >> 4),
                       std::min<LONG>(surface.bottom, (fix.yBottom + 15) >> 4)};
    clippedAway_ = bounds.left >= bounds.right || bounds.top >= bounds.bottom;
    if (path) {
      regionClip_ = DdiCreatePathClip(path.get(), bounds, [figures = std::move(figures), surface] {
        return RegionOfFigures(figures, false, surface);
      });
    }
    if (regionClip_ == nullptr) {
      *error = "the engine could not make the clip region";
      return false;
    }
    return true;
  }
  GPathRegion& last = lastPathRegion_;
  if (last.figures != figures || last.winding != winding || !SameRect(last.bounds, surface)) {
    last.region = RegionOfFigures(figures, winding, surface);
    last.figures = std::move(figures);
    last.winding = winding;
    last.bounds = surface;
  }
  std::vector<RECTL> region = last.region;
  ResetClip();
  // A path that encloses nothing on the surface clips everything away; the
  // engine then calls nobody until the clip changes.
  clippedAway_ = region.empty();
  regionClip_ = DdiCreateRegionClip(std::move(region));
  if (regionClip_ == nullptr) {
    *error = "the engine could not make the clip region";
    return false;
  }
  return true;
}

bool GEnginePlayer::DrawBitmap(const GScriptOperation& operation, const GDeviceMapping& mapping,
                               std::string* error) {
  if (operation.image == nullptr) {
    *error = "the image was not read";
    return false;
  }
  const GBmpImage& image = *operation.image;
  RECTL target{};
  mapping.ToPixelRect(GScriptRect{operation.at.x, operation.at.y, operation.at.x + operation.width,
                                  operation.at.y + operation.height},
                      &target.left, &target.top, &target.right, &target.bottom);
  // Too small to cover a pixel, or clipped away: nothing to draw.
  if (target.right <= target.left || target.bottom <= target.top || clippedAway_) return true;
  ULONG format = 0;
  switch (image.bitsPerPixel) {
    case 1:
      format = BMF_1BPP;
      break;
    case 8:
      format = BMF_8BPP;
      break;
    case 24:
      format = BMF_24BPP;
      break;
    default:
      *error = "the image has " + std::to_string(image.bitsPerPixel) + " bits per pixel";
      return false;
  }
  CLIPOBJ* clip = CurrentClip();
  FitSurfaceClip(clip, target);
  // The engine bitmap over the image's own pixels, rows top down: a source
  // is only read, so every operation placing the image shares one copy of
  // them (a copy per operation would hold a large image once per call).
  auto* bits = const_cast<uint8_t*>(image.bits.data());
  GLockedBitmap source;
  if (clip == nullptr ||
      !source.Create(SIZEL{image.width, image.height}, static_cast<LONG>(image.stride), format,
                     BMF_TOPDOWN, bits)) {
    *error = "the engine could not make the bitmap";
    return false;
  }
  GXlate translation;
  if (image.palette.empty()) {
    translation.reset(DdiCreateXlate(paletteMode_ == PAL_BGR ? XO_TRIVIAL : 0, PAL_BGR,
                                     static_cast<USHORT>(paletteMode_), nullptr, 0, FALSE, nullptr,
                                     0, nullptr, 0));
  } else {
    std::vector<ULONG> colors;
    std::vector<ULONG> sourceColors;
    // The driver reads an image's translated palette entries with red and
    // blue the other way round from its brush colours (red in the low byte
    // for a PAL_BGR palette), so the entries are handed over in that order.
    const ULONG entryMode = paletteMode_ == PAL_BGR ? PAL_RGB : PAL_BGR;
    for (uint32_t color : image.palette) {
      colors.push_back(ToEngineColor(color, entryMode));
      sourceColors.push_back(color);
    }
    translation.reset(DdiCreateXlate(XO_TABLE, PAL_INDEXED, static_cast<USHORT>(paletteMode_),
                                     colors.data(), static_cast<ULONG>(colors.size()), TRUE,
                                     sourceColors.data(), static_cast<ULONG>(sourceColors.size()),
                                     nullptr, 0));
  }
  if (!translation) {
    *error = "the engine could not make the colour translation";
    return false;
  }
  ++counts_.bitmaps;

  const bool sameSize =
      target.right - target.left == image.width && target.bottom - target.top == image.height;
  if (sameSize) {
    POINTL sourcePoint{0, 0};
    if ((hooks_ & HOOK_BITBLT) != 0 && functions_.bitBlt != nullptr) {
      ++counts_.driverCalls;
      if (functions_.bitBlt(surface_, source.Get(), nullptr, clip, translation.get(), &target,
                            &sourcePoint, nullptr, nullptr, nullptr, kSourceCopy))
        return true;
    } else if ((hooks_ & HOOK_COPYBITS) != 0 && functions_.copyBits != nullptr) {
      ++counts_.driverCalls;
      if (functions_.copyBits(surface_, source.Get(), clip, translation.get(), &target,
                              &sourcePoint))
        return true;
    }
    ++counts_.engineCalls;
    EngBitBlt(surface_, source.Get(), nullptr, clip, translation.get(), &target, &sourcePoint,
              nullptr, nullptr, nullptr, kSourceCopy);
    return true;
  }
  RECTL sourceRect{0, 0, image.width, image.height};
  POINTL halftoneOrigin{0, 0};
  if ((hooks_ & HOOK_STRETCHBLT) != 0 && functions_.stretchBlt != nullptr) {
    ++counts_.driverCalls;
    if (functions_.stretchBlt(surface_, source.Get(), nullptr, clip, translation.get(), nullptr,
                              &halftoneOrigin, &target, &sourceRect, nullptr, kHalftoneStretch))
      return true;
  }
  ++counts_.engineCalls;
  EngStretchBlt(surface_, source.Get(), nullptr, clip, translation.get(), nullptr, &halftoneOrigin,
                &target, &sourceRect, nullptr, kHalftoneStretch);
  return true;
}

bool GEnginePlayer::DrawPath(const GScriptOperation& operation, const GDeviceMapping& mapping,
                             std::string* error) {
  if (clippedAway_) return true;
  PATHOBJ* path = DrawingPath(operation, mapping);
  CLIPOBJ* clip = CurrentClip();
  if (path == nullptr || clip == nullptr) {
    *error = "the engine could not make the path";
    return false;
  }
  ++counts_.paths;
  if (identity_ == nullptr) {
    const XFORML unit{FloatBits(1.0f), 0, 0, FloatBits(1.0f), 0, 0};
    identity_ = DdiCreateXform(&unit);
  }

  // The hatch's pattern and colours outlive the brush made from them.
  GXlate hatchColors;
  GLockedBitmap hatchPattern;
  GBrush hatchFill;
  BRUSHOBJ* fill = nullptr;
  if (operation.brush) {
    const GScriptBrush& brush = *operation.brush;
    if (brush.hatch == GHatchStyle::kNone) {
      fill = KeptSolidBrush(&fillBrush_, brush.color);
    } else {
      // A hatch: the engine's hatch bitmap, its 0 bits white and its 1 bits
      // the brush colour; the driver realizes it when it first reads it.
      const ULONG index = HatchIndex(brush.hatch);
      uint8_t bits[8 * kHatchStride] = {};
      for (uint32_t row = 0; row < 8; ++row) bits[row * kHatchStride] = kHatchBits[index][row];
      const ULONG colors[2] = {DeviceColor(kWhite), DeviceColor(brush.color)};
      const ULONG sourceColors[2] = {kWhite, brush.color};
      hatchColors.reset(DdiCreateXlate(XO_TABLE, PAL_INDEXED, static_cast<USHORT>(paletteMode_),
                                       colors, 2, TRUE, sourceColors, 2, nullptr, 0));
      if (hatchColors &&
          hatchPattern.Create(SIZEL{8, 8}, kHatchStride, BMF_1BPP, BMF_TOPDOWN, nullptr)) {
        std::copy(std::begin(bits), std::end(bits),
                  static_cast<uint8_t*>(hatchPattern.Get()->pvBits));
        hatchFill.reset(DdiCreateBrush(kPatternBrush, surface_, hatchPattern.Get(), nullptr,
                                       hatchColors.get(), index));
        fill = hatchFill.get();
      }
    }
    if (fill == nullptr) {
      *error = "the engine could not make the brush";
      return false;
    }
  }
  BRUSHOBJ* stroke = nullptr;
  std::array<FLOAT_LONG, 4> style{};
  LINEATTRS lineAttributes{};
  if (operation.pen) {
    stroke = KeptSolidBrush(&strokeBrush_, operation.pen->color);
    if (stroke == nullptr) {
      *error = "the engine could not make the pen's brush";
      return false;
    }
    lineAttributes = LineAttributes(*operation.pen, mapping, &style);
  }
  {
    // The path's pixels: its bounds, widened by half the pen and a pixel.
    RECTFX box{};
    PATHOBJ_vGetBounds(path, &box);
    const LONG reach =
        operation.pen ? static_cast<LONG>(mapping.LengthToPixels(operation.pen->width) / 2) + 2 : 2;
    FitSurfaceClip(clip, RECTL{(box.xLeft >> 4) - reach, (box.yTop >> 4) - reach,
                               (box.xRight >> 4) + reach, (box.yBottom >> 4) + reach});
  }
  const FLONG fillMode =
      operation.fillMode == GFillMode::kWinding ? FP_WINDINGMODE : FP_ALTERNATEMODE;
  // Brush patterns are anchored at the page's top-left corner, so that a
  // pattern continues from one band into the next.
  POINTL brushOrigin{-mapping.BandX(), -mapping.BandY()};

  // Both: one call when the driver takes it; otherwise, or when it answers
  // FALSE, the fill and then the outline.
  if (fill != nullptr && stroke != nullptr && (hooks_ & HOOK_STROKEANDFILLPATH) != 0 &&
      functions_.strokeAndFillPath != nullptr) {
    ++counts_.driverCalls;
    if (functions_.strokeAndFillPath(surface_, path, clip, identity_, stroke, &lineAttributes, fill,
                                     &brushOrigin, kCopyPen, fillMode)) {
      return true;
    }
  }
  if (fill != nullptr) {
    bool drawn = false;
    if ((hooks_ & HOOK_FILLPATH) != 0 && functions_.fillPath != nullptr) {
      ++counts_.driverCalls;
      drawn =
          functions_.fillPath(surface_, path, clip, fill, &brushOrigin, kCopyPen, fillMode) != 0;
    }
    if (!drawn) {
      ++counts_.engineCalls;
      EngFillPath(surface_, path, clip, fill, &brushOrigin, kCopyPen, fillMode);
    }
  }
  if (stroke != nullptr) {
    bool drawn = false;
    if ((hooks_ & HOOK_STROKEPATH) != 0 && functions_.strokePath != nullptr) {
      ++counts_.driverCalls;
      drawn = functions_.strokePath(surface_, path, clip, identity_, stroke, &brushOrigin,
                                    &lineAttributes, kCopyPen) != 0;
    }
    if (!drawn) {
      ++counts_.engineCalls;
      EngStrokePath(surface_, path, clip, identity_, stroke, &brushOrigin, &lineAttributes,
                    kCopyPen);
    }
  }
  return true;
}
