// The GL/2 drawing primitives of the PCL 5e back end and the integer
// trigonometry that turns curved figures into Bezier segments. The
// trigonometry works in tenths of a degree with a full scale of 32768, so
// the coordinates sent are the same on every machine.
#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdlib>

#include "device/GAttributeIds.h"
#include "device/GState.h"
#include "foundation/GRect16.h"
#include "graphics/GClipBase.h"
#include "graphics/GPathGraphic.h"
#include "graphics/GPointListGraphicBase.h"
#include "graphics/GScanLineGraphic.h"
#include "pdl/pcl5e/GPcl5e.h"
#include "pdl/pcl5e/PclCommands.h"

namespace {

// The input window is part of this mask only. Plain fills and scan lines cut their figures to a
// single clip rectangle themselves and take the window off the printer, so they enter the vector
// mode with kMaskFill, which leaves it out.
constexpr uint32_t kMaskDrawing = GPcl5e::kPendingSourceTransparency |
                                  GPcl5e::kPendingLogicalOperation | GPcl5e::kPendingInputWindow;
constexpr uint32_t kMaskFill =
    GPcl5e::kPendingSourceTransparency | GPcl5e::kPendingLogicalOperation;

// floor(x), where x within a millionth of an integer counts as that integer
// (sin 30 degrees and atan 1 are exact).
int32_t FloorExact(double x) {
  // The computed sine of 30 degrees is slightly below 0.5, so a bare floor would give 32767
  // instead of 32768.
  const double nearest = std::round(x);
  return std::fabs(x - nearest) < 1e-6 ? static_cast<int32_t>(nearest)
                                       : static_cast<int32_t>(std::floor(x));
}

// S[k] = floor(sin(k degrees) x 65536), k 0..89; S[90] is 0 (read as 65536).
const std::array<int32_t, 91>& SineTable() {
  static const std::array<int32_t, 91> table = [] {
    std::array<int32_t, 91> t{};
    for (int k = 0; k < 90; ++k) t[k] = FloorExact(std::sin(k * M_PI / 180.0) * 65536.0);
    t[90] = 0;
    return t;
  }();
  return table;
}

// T[k] = floor(atan(k / 100) in degrees x 100), k 0..100.
const std::array<int32_t, 101>& ArctangentTable() {
  static const std::array<int32_t, 101> table = [] {
    std::array<int32_t, 101> t{};
    for (int k = 0; k <= 100; ++k) t[k] = FloorExact(std::atan(k / 100.0) * 180.0 / M_PI * 100.0);
    return t;
  }();
  return table;
}

int32_t ArctangentAt(int32_t k) { return k < 0 ? 0 : ArctangentTable()[static_cast<size_t>(k)]; }

int16_t Clamp16(int64_t v) {
  return static_cast<int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
}

int32_t AngleOf(int64_t dx, int64_t dy);

}  // namespace

int32_t GPcl5e::Sine(int32_t angle) {
  // The angle is reduced to one turn, negative ones included, and mirrored into the first
  // quadrant; the quadrant decides the sign at the end. 2100 becomes 300 in quadrant 2 and gives
  // -16384.
  int32_t b = angle % 3600;
  if (b < 0) b += 3600;
  const int32_t q = (b / 900) % 4;
  if (q == 1) b = 1800 - b;
  if (q == 2) b = b - 1800;
  if (q == 3) b = 3600 - b;
  const std::array<int32_t, 91>& s = SineTable();
  int32_t lower = s[static_cast<size_t>(b / 10)];
  int32_t upper = b / 10 + 1 <= 90 ? s[static_cast<size_t>(b / 10 + 1)] : 65536;
  // Entry 90 holds 0 and can't be interpolated, so from 890 on the upper value is set to 65536,
  // and at exactly 900 the lower one as well. Sine(900) is therefore 32768, which does not fit an
  // int16_t.
  if (b >= 890) {
    upper = 65536;
    if (lower == 0) lower = 65536;
  }
  const int32_t h = (lower + (b % 10) * (upper - lower) / 10) / 2;
  return q >= 2 ? -h : h;
}

int32_t GPcl5e::Cosine(int32_t angle) { return Sine(angle + 900); }

int32_t GPcl5e::Angle(int32_t dx, int32_t dy) { return AngleOf(dx, dy); }

namespace {

// Angle of (dx, dy) in device coordinates (y down), in tenths of a degree
// counter-clockwise from the positive x axis.
int32_t AngleOf(int64_t dx, int64_t dy) {
  const int64_t up = -dy;
  if (dx == 0) return up < 0 ? 2700 : (up > 0 ? 900 : 0);
  if (up == 0) return dx > 0 ? 0 : 1800;
  const int64_t d = dx < 0 ? -dx : dx;
  const int64_t e = dy < 0 ? -dy : dy;
  // The shorter side over the longer, in thousandths, lies between 0 and 1000, which the table
  // covers. l is the nearest index and m the remainder, from -5 to 4, for interpolation. For dx 3
  // and dy -1, r is 333, l 33 and m 3; the entries 1826 and 1877 add 15, so o is 1841 / 10 = 184.
  const int32_t r = static_cast<int32_t>(std::min(d, e) * 1000 / std::max(d, e));
  const int32_t l = (r + 5) / 10;
  int32_t m = (r + 5) % 10 - 5;
  if (m > 0) m = (ArctangentAt(l + 1) - ArctangentAt(l)) * m / 10;
  if (m < 0) m = (ArctangentAt(l) - ArctangentAt(l - 1)) * m / 10;
  int32_t o = (m + ArctangentAt(l)) / 10;
  // Beyond 45 degrees the ratio was taken the other way round, so o was measured from the vertical
  // axis: dx 1 and dy -2 give 900 - 265 = 635.
  if (d < e) o = 900 - o;
  int32_t result = 0;
  if (dx > 0 && up > 0) result = o;
  if (dx < 0 && up > 0) result = 1800 - o;
  if (dx < 0 && up < 0) result = o + 1800;
  if (dx > 0 && up < 0) result = 3600 - o;
  // A very flat slope in the fourth quadrant gives o = 0 and a result of 3600, which has to read
  // as 0.
  return result % 3600;
}

}  // namespace

uint32_t GPcl5e::ArcToBezier(const GRect16& box, const GPoint16& start, const GPoint16& end,
                             int32_t direction, GPoint16* points) {
  // Writes a start point and three more per segment, and returns their number. A segment spans at
  // most 90 degrees, so a full ellipse takes four and the caller's array needs room for 13 points.
  const int64_t cx = (box.GetLeft() + box.GetRight()) / 2;
  const int64_t cy = (box.GetTop() + box.GetBottom()) / 2;
  const int64_t rx = (box.GetRight() - box.GetLeft()) / 2;
  const int64_t ry = (box.GetBottom() - box.GetTop()) / 2;
  // Start and end need not lie on the ellipse; only their direction from the centre counts. The
  // offset along the shorter axis is stretched, which turns the ellipse into a circle. With rx 200
  // and ry 100, the offset (100, -50) becomes (100, -100), an angle of 450.
  auto angleOf = [&](const GPoint16& point) {
    int64_t u = point.GetX() - cx;
    int64_t v = point.GetY() - cy;
    if (ry < rx && ry != 0) {
      v = rx * v / ry;
    } else if (rx != 0) {
      u = ry * u / rx;
    }
    return AngleOf(u, v);
  };
  // p and q are ordered so that the sweep from p to q runs counter-clockwise. Equal points mean a
  // full turn of 3600, not an empty arc.
  const GPoint16& p = direction != 0 ? start : end;
  const GPoint16& q = direction != 0 ? end : start;
  const int32_t s = angleOf(p);
  const int32_t t = p == q ? s + 3600 : angleOf(q);
  int32_t w = t - s;
  if (w < 0) w += 3600;
  // Rounds up to pieces of at most 900: a sweep of 1000 gives 1899 / 900 = 2 segments of 500. A
  // sweep of 0 gives no segment, and only the start point is returned.
  const int32_t n = (w + 899) / 900;
  const int32_t g = n != 0 ? w / n : 1;
  // Length of the control handles, 4/3 of tan(g / 4) times the radius, in units of 1/5000. For a
  // quarter turn g / 4 is 225 and h is 2761, the familiar 0.552. As g is at most 900, the cosine
  // is never 0.
  const int64_t h = static_cast<int64_t>(Sine(g / 4)) * 20000 / Cosine(g / 4) / 3;
  int32_t f = t;
  uint32_t count = 0;
  auto pointAt = [&](int32_t angle) {
    return GPoint16(Clamp16(cx + rx * Cosine(angle) / 32767),
                    Clamp16(cy - ry * Sine(angle) / 32767));
  };
  points[count++] = pointAt(f);
  for (int32_t k = 0; k < n; ++k) {
    const GPoint16 first = points[count - 1];
    // Segments run clockwise, from q back to p. The first control point follows the tangent away
    // from the segment's start; the second steps back from its end, which is why it divides by
    // -5000.
    points[count++] = GPoint16(Clamp16(first.GetX() + Sine(f) * (rx * h / 5000) / 32767),
                               Clamp16(first.GetY() + Cosine(f) * (ry * h / 5000) / 32767));
    f -= g;
    if (f < 0) f += 3600;
    const GPoint16 e = pointAt(f);
    points[count++] = GPoint16(Clamp16(e.GetX() + (rx * h / -5000) * Sine(f) / 32767),
                               Clamp16(e.GetY() + (ry * h / -5000) * Cosine(f) / 32767));
    points[count++] = e;
  }
  // Direction 1 wants the points counter-clockwise from start to end. Reversing the whole list is
  // enough, as a Bezier segment describes the same curve from either side.
  if (direction == 1) {
    for (uint32_t i = 0; i < count / 2; ++i) std::swap(points[i], points[count - 1 - i]);
  }
  return count;
}

void GPcl5e::WritePointList(const GPoint16* points, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    Reg('A', points[i].GetX());
    Reg('B', points[i].GetY()).Write(i + 1 < count ? PclCommand::kPoint : PclCommand::kLastPoint);
  }
}

void GPcl5e::PenUp(const GPoint16& point) {
  Reg('A', point.GetX());
  Reg('B', point.GetY()).Write(PclCommand::kPenUp);
}

void GPcl5e::SetPenPosition(const GPoint16& point) {
  currentX_ = point.GetX();
  currentY_ = point.GetY();
}

int16_t GPcl5e::PlayArcLike(GPointListGraphicBase& command, int32_t kind) {
  if (stream_ == nullptr) return Status();
  EnterVectorMode(kMaskDrawing);
  GPoint16 points[kArcPointCapacity];
  const GRect16& box = command.GetBoundingBox();
  GPoint16 start = command.GetStartPoint();
  GPoint16 end = command.GetEndPoint();
  int32_t direction = command.GetDirection();
  if (kind == kFigureEllipse) {
    // Coinciding start and end points make ArcToBezier produce a full sweep, here from the top
    // centre.
    start = end =
        GPoint16(static_cast<int16_t>((box.GetLeft() + box.GetRight()) / 2), box.GetTop());
    direction = GPointListGraphicBase::kDefaultDirection;
  }
  const uint32_t count = ArcToBezier(box, start, end, direction, points);
  const uint8_t saved = polygonFlags_;
  NextSubpath();
  const GPoint16 centre(static_cast<int16_t>((box.GetLeft() + box.GetRight()) / 2),
                        static_cast<int16_t>((box.GetTop() + box.GetBottom()) / 2));
  if (kind == kFigurePie) {
    // A pie starts at its centre with a line to the first arc point, and the kFigurePie case below
    // draws the line back. The other figures start on the curve; a chord is closed by a line to
    // points[0].
    PenUp(centre);
    BeginFigure(true);
    Reg('A', points[0].GetX());
    Reg('B', points[0].GetY()).Write(PclCommand::kPenDownThenDown);
    Run(PclCommand::kBezier);
  } else {
    PenUp(points[0]);
    BeginFigure(kind != kFigureArc);
    Run(PclCommand::kPenDownBezier);
  }
  WritePointList(points, count);
  switch (kind) {
    case kFigureArc:
      EndFigure(polygonFlags_);
      SetPenPosition(points[count - 1]);
      break;
    case kFigureChord:
      Reg('A', points[0].GetX());
      Reg('B', points[0].GetY()).Write(PclCommand::kPenDown);
      EndFigure(saved);
      SetPenPosition(points[0]);
      break;
    case kFigurePie:
      Reg('A', centre.GetX());
      Reg('B', centre.GetY()).Write(PclCommand::kPenDown);
      EndFigure(saved);
      SetPenPosition(centre);
      break;
    default:
      EndFigure(saved);
      SetPenPosition(points[count - 1]);
      break;
  }
  return Status();
}

int16_t GPcl5e::EachClipRectangle(const std::function<int16_t()>& draw) {
  // Inside a path the figure is drawn once: PlayPath already repeats the whole path for each
  // rectangle, and looping again would multiply its pieces.
  if (clipKind_ != kClipRectangles || IsInsidePath()) return draw();
  GState* graphics = GetStateFor(AttributeId::kGraphicsState);
  auto* clip = graphics != nullptr
                   ? dynamic_cast<GClipToRectangle*>(graphics->FindByKind(ClassId::GClipBase))
                   : nullptr;
  if (clip == nullptr) return draw();
  int16_t status = Status();
  for (const GRect16& rectangle : clip->GetRectangles()) {
    // Marking the window as pending makes EnterVectorMode, called by the drawing routine, write
    // this rectangle before the figure. The loop stops at the first nonzero status; an empty list
    // draws nothing.
    SetClipRectangle(rectangle);
    vectorPending_ |= kPendingInputWindow;
    status = draw();
    if (status != 0) break;
  }
  // The several rectangles stay the clip; the next figure writes its own
  // window.
  clipKind_ = kClipRectangles;
  vectorPending_ |= kPendingInputWindow;
  return status;
}

int16_t GPcl5e::PlayArc(GArcGraphic* command) {
  assert(command && "a command plays itself on the device, so it is never null");
  return EachClipRectangle([this, command] { return PlayArcLike(*command, kFigureArc); });
}

int16_t GPcl5e::PlayChord(GChordGraphic* command) {
  assert(command && "a command plays itself on the device, so it is never null");
  return EachClipRectangle([this, command] { return PlayArcLike(*command, kFigureChord); });
}

int16_t GPcl5e::PlayEllipse(GEllipseGraphic* command) {
  assert(command && "a command plays itself on the device, so it is never null");
  return EachClipRectangle([this, command] { return PlayArcLike(*command, kFigureEllipse); });
}

int16_t GPcl5e::PlayPie(GPieGraphic* command) {
  assert(command && "a command plays itself on the device, so it is never null");
  return EachClipRectangle([this, command] { return PlayArcLike(*command, kFigurePie); });
}

int16_t GPcl5e::DrawPath(GPathGraphic* command) {
  assert(command && "a command plays itself on the device, so it is never null");
  if (stream_ == nullptr) return Status();
  const uint8_t saved = polygonFlags_;
  bool fill = false;
  // Masks 2 and 3 fill every path, 0 and 1 only a closed one. The polygon flag is set before the
  // pieces play, so that DrawPolygon, for one, neither reuses nor saves its outline as a figure of
  // its own.
  if (paintMask_ == 2 || paintMask_ == 3) {
    fill = true;
  } else if (paintMask_ <= 1) {
    fill = command->IsClosed() != 0;
  }
  if (fill) polygonFlags_ |= kPolygonFigure;
  // The raised depth tells the pieces that they are inside a path: EachClipRectangle then draws
  // them once, and DrawRectangle sends an outline instead of a direct fill.
  SetPathDepth(static_cast<int16_t>(GetPathDepth() + 1));
  const GCountedPtrVector& pieces = command->Children().Children();
  for (uint32_t i = 0; i < pieces.Count(); ++i) {
    if (auto* piece = dynamic_cast<GCommandBase*>(pieces.At(i).Get())) piece->Play(this);
  }
  SetPathDepth(static_cast<int16_t>(GetPathDepth() - 1));
  EndFigure(saved);
  return Status();
}

void GPcl5e::WriteBezierTo(const GPointListGraphicBase& command) {
  const uint32_t segments = command.GetBezierSegmentCount();
  if (segments == 0) return;
  BeginFigure(false);
  Run(PclCommand::kPenDownBezier);
  // The points leave out the start, which is the current pen position, and must lie in one
  // contiguous array. Two segments write six points, and the one at index 5 becomes the new pen
  // position.
  WritePointList(command.GetPoint(0), segments * 3);
  EndFigure(polygonFlags_);
  SetPenPosition(*command.GetPoint(segments * 3 - 1));
}

int16_t GPcl5e::DrawPolyBezier(GPolyBezierGraphic* command) {
  assert(command && "a command plays itself on the device, so it is never null");
  if (stream_ == nullptr || command->GetBezierSegmentCount() == 0) return Status();
  EnterVectorMode(kMaskDrawing);
  NextSubpath();
  PenUp(command->GetStartPoint());
  const uint8_t saved = polygonFlags_;
  BeginFigure(command->GetExtraFlag() != 0);
  SetPenPosition(command->GetStartPoint());
  SetPathDepth(static_cast<int16_t>(GetPathDepth() + 1));
  WriteBezierTo(*command);
  SetPathDepth(static_cast<int16_t>(GetPathDepth() - 1));
  EndFigure(saved);
  return Status();
}

int16_t GPcl5e::PlayPolyBezierTo(GPolyBezierToGraphic* command) {
  assert(command && "a command plays itself on the device, so it is never null");
  if (stream_ == nullptr || command->GetBezierSegmentCount() == 0) return Status();
  // Continues from the current pen position, so no pen-up move or new subpath comes first.
  EnterVectorMode(kMaskDrawing);
  WriteBezierTo(*command);
  return Status();
}

void GPcl5e::WriteEncodedStart(const GPoint16& point) {
  Reg('A', point.GetX());
  Reg('B', point.GetY()).Write(PclCommand::kEncodedPenUp);
}

void GPcl5e::WriteLineTo(const GPointListGraphicBase& command) {
  const uint32_t count = command.GetPointCount();
  if (count == 0) return;
  BeginFigure(false);
  Run(PclCommand::kBeginEncoded);
  for (uint32_t i = 0; i < count; ++i) {
    const GPoint16& point = *command.GetPoint(i);
    // Offsets count from the previous point, and SetPenPosition moves that base along after each
    // write. From (10, 10), the points (15, 10) and (15, 30) go out as (5, 0) and (0, 20).
    Reg('A', point.GetX() - currentX_);
    Reg('B', point.GetY() - currentY_)
        .Write(i + 1 < count ? PclCommand::kEncodedPoint : PclCommand::kEncodedLastPoint);
    SetPenPosition(point);
  }
  EndFigure(polygonFlags_);
}

int16_t GPcl5e::DrawPolyLine(GPolyLineGraphic* command) {
  assert(command && "a command plays itself on the device, so it is never null");
  if (stream_ == nullptr) return Status();
  EnterVectorMode(kMaskDrawing);
  NextSubpath();
  WriteEncodedStart(command->GetStartPoint());
  SetPenPosition(command->GetStartPoint());
  SetPathDepth(static_cast<int16_t>(GetPathDepth() + 1));
  WriteLineTo(*command);
  SetPathDepth(static_cast<int16_t>(GetPathDepth() - 1));
  return Status();
}

int16_t GPcl5e::PlayPolyLineTo(GPolyLineToGraphic* command) {
  assert(command && "a command plays itself on the device, so it is never null");
  if (stream_ == nullptr || command->GetPointCount() == 0) return Status();
  EnterVectorMode(kMaskDrawing);
  WriteLineTo(*command);
  return Status();
}

int16_t GPcl5e::DrawPolygon(GPolygonGraphic* command) {
  assert(command && "a command plays itself on the device, so it is never null");
  if (stream_ == nullptr) return Status();
  const uint32_t count = command->GetPointCount();
  EnterVectorMode(kMaskDrawing);
  auto samePoints = [&] {
    if (savedPolygonPoints_.size() != count) return false;
    for (uint32_t i = 0; i < count; ++i) {
      if (!(savedPolygonPoints_[i] == *command->GetPoint(i))) return false;
    }
    return true;
  };
  // Only a polygon that stands alone may be repainted from the buffer. As part of a larger figure
  // it has to add its outline there, so its points are sent even if they are unchanged.
  if (hasSavedPolygon_ != 0 && (polygonFlags_ & kPolygonFigure) == 0 && samePoints()) {
    // The printer's polygon buffer still holds this outline.
    PaintPolygon();
    return Status();
  }
  if (count == 0) return Status();
  const uint8_t saved = polygonFlags_;
  NextSubpath();
  const GPoint16& first = *command->GetPoint(0);
  WriteEncodedStart(first);
  BeginFigure(true);
  Run(PclCommand::kBeginEncoded);
  // Starting from the first point makes the first offset (0, 0). The triangle (0, 0), (10, 0),
  // (10, 5) is sent as (0, 0), (10, 0), (0, 5) and the closing (-10, -5).
  GPoint16 previous = first;
  for (uint32_t i = 0; i < count; ++i) {
    const GPoint16& point = *command->GetPoint(i);
    Reg('A', point.GetX() - previous.GetX());
    Reg('B', point.GetY() - previous.GetY()).Write(PclCommand::kEncodedPoint);
    previous = point;
  }
  Reg('A', first.GetX() - previous.GetX());
  Reg('B', first.GetY() - previous.GetY()).Write(PclCommand::kEncodedLastPoint);
  SetPenPosition(previous);
  EndFigure(saved);
  if ((polygonFlags_ & kPolygonFigure) == 0) {
    savedPolygonPoints_.assign(command->GetPoint(0), command->GetPoint(0) + count);
    hasSavedPolygon_ = 1;
  }
  return Status();
}

int16_t GPcl5e::DrawRectangle(GRect16 box) {
  if (box.GetRight() == box.GetLeft() || box.GetBottom() == box.GetTop()) return Status();
  if (IsInsidePath() || (paintMask_ & kPaintPen) != 0) {
    EnterVectorMode(kMaskDrawing);
    const uint8_t saved = polygonFlags_;
    NextSubpath();
    WriteEncodedStart(GPoint16(box.GetLeft(), box.GetTop()));
    BeginFigure(true);
    Reg('C', box.GetRight() - box.GetLeft());
    Reg('D', box.GetBottom() - box.GetTop());
    Run(PclCommand::kEncodedRectangle);
    EndFigure(saved);
  } else if (paintMask_ == kPaintBrush) {
    // Cut to the clip by hand, because kMaskFill leaves the input window out. A box from 0 to 100
    // under a clip from 40 to 160 becomes 40 to 100; if nothing is left, nothing is sent.
    if (clipKind_ == kClipOneRectangle) {
      const GRect16 clip(clipLeft_, clipTop_, clipRight_, clipBottom_);
      const int16_t left = std::max(box.GetLeft(), clip.GetLeft());
      const int16_t top = std::max(box.GetTop(), clip.GetTop());
      const int16_t right = std::min(box.GetRight(), clip.GetRight());
      const int16_t bottom = std::min(box.GetBottom(), clip.GetBottom());
      if (left >= right || top >= bottom) return Status();
      box = GRect16(left, top, right, bottom);
    }
    EnterVectorMode(kMaskFill);
    // Comes before A to D are loaded with the box, as paint commands use the same registers.
    SelectPaint(brushColorKind_, 2);
    Reg('A', box.GetLeft());
    Reg('B', box.GetTop());
    Reg('C', box.GetRight() - box.GetLeft());
    Reg('D', box.GetBottom() - box.GetTop());
    // The box is already cut, so a window still set on the printer is dropped. The records follow:
    // the page is now the clip sent, and the window is pending again only if a single clip
    // rectangle is still wanted.
    if (clipKindSent_ == kClipOneRectangle) {
      Run(PclCommand::kFillRectangleUnclipped);
      if (clipKind_ == kClipOneRectangle) {
        vectorPending_ |= kPendingInputWindow;
      } else {
        vectorPending_ &= ~kPendingInputWindow;
      }
      clipKindSent_ = kClipPage;
    } else {
      Run(PclCommand::kFillRectangle);
    }
  } else {
    return Status();
  }
  SetPenPosition(GPoint16(box.GetLeft(), box.GetTop()));
  return Status();
}

int16_t GPcl5e::PlayRectangle(GRectangleGraphic* command) {
  assert(command && "a command plays itself on the device, so it is never null");
  if (stream_ == nullptr) return Status();
  if (clipKind_ == kClipRectangles) {
    GState* graphics = GetStateFor(AttributeId::kGraphicsState);
    auto* clip = graphics != nullptr
                     ? dynamic_cast<GClipToRectangle*>(graphics->FindByKind(ClassId::GClipBase))
                     : nullptr;
    if (clip != nullptr) {
      for (const GRect16& rectangle : clip->GetRectangles()) {
        if (const int16_t status = DrawRectangle(rectangle)) return status;
      }
      return Status();
    }
  }
  return DrawRectangle(command->GetBoundingBox());
}

int16_t GPcl5e::DrawRoundedRectangle(GRoundedRectangleGraphic* command) {
  assert(command && "a command plays itself on the device, so it is never null");
  if (stream_ == nullptr) return Status();
  EnterVectorMode(kMaskDrawing);
  const GRect16& box = command->GetBoundingBox();
  const GPoint16& corner = command->GetCornerSize();
  Reg('A', box.GetLeft());
  Reg('B', box.GetTop());
  Reg('C', box.GetRight());
  Reg('D', box.GetBottom());
  // Half the corner's width and height serve as its radii. Equal ones allow circular arcs below;
  // unequal ones take Beziers.
  Reg('E', corner.GetX() / 2);
  Reg('F', corner.GetY() / 2);
  const uint8_t saved = polygonFlags_;
  NextSubpath();
  Run(PclCommand::kRoundedRectangleStart);
  BeginFigure(true);
  if (corner.GetX() == corner.GetY()) {
    Run(PclCommand::kRoundedRectangleArcs);
  } else {
    Run(PclCommand::kRoundedRectangleBeziers);
  }
  EndFigure(saved);
  SetPenPosition(GPoint16(box.GetLeft(), box.GetTop()));
  return Status();
}

int16_t GPcl5e::PlayStartScanLine(GStartScanLine*) {
  scanLine_ = 1;
  // The paint is selected once for a run of scan lines; PlayScanLine relies on it and does not
  // select it again.
  if (stream_ != nullptr) SelectPaint(brushColorKind_, 2);
  return Status();
}

int16_t GPcl5e::PlayEndScanLine(GEndScanLine*) {
  scanLine_ = 0;
  return Status();
}

int16_t GPcl5e::PlayScanLine(GScanLineGraphic* command) {
  assert(command && "a command plays itself on the device, so it is never null");
  if (stream_ == nullptr || command->GetPointCount() == 0) return Status();
  // The first point supplies only the row. The others are not positions: X is where a span starts
  // and Y where it ends on that row.
  const int16_t y = command->GetPoint(0)->GetY();
  if (clipKind_ == kClipOneRectangle && (y < clipTop_ || y > clipBottom_)) return Status();
  EnterVectorMode(kMaskFill);
  SetPatternTransparency(brushColorKind_ == kPaintColor || brushColorKind_ == kPaintOtherPattern
                             ? 0
                             : patternTransparency_);
  // Spans are cut by hand below, so the window is cleared first, with the same bookkeeping as in
  // DrawRectangle.
  if (clipKindSent_ == kClipOneRectangle) {
    Run(PclCommand::kClearInputWindow);
    if (clipKind_ == kClipOneRectangle) {
      vectorPending_ |= kPendingInputWindow;
    } else {
      vectorPending_ &= ~kPendingInputWindow;
    }
    clipKindSent_ = kClipPage;
  }
  Reg('D', static_cast<int32_t>(scaleY_ * 100.0f));
  for (uint32_t k = 1; k < command->GetPointCount(); ++k) {
    int32_t from = command->GetPoint(k)->GetX();
    int32_t to = command->GetPoint(k)->GetY();
    if (clipKind_ == kClipOneRectangle) {
      // Under a clip from 100 to 200, a span from 50 to 150 is sent with start 100 and width 50.
      if (to < clipLeft_ || from > clipRight_) continue;
      from = std::max<int32_t>(from, clipLeft_);
      to = std::min<int32_t>(to, clipRight_);
    }
    Reg('A', from);
    Reg('B', y);
    Reg('C', to - from).Write(PclCommand::kFillScanLine);
    SetPenPosition(GPoint16(static_cast<int16_t>(from), y));
  }
  return Status();
}

int16_t GPcl5e::PlayPath(GPathGraphic* command) {
  return EachClipRectangle([this, command] { return DrawPath(command); });
}

int16_t GPcl5e::PlayPolyBezier(GPolyBezierGraphic* command) {
  return EachClipRectangle([this, command] { return DrawPolyBezier(command); });
}

int16_t GPcl5e::PlayPolyLine(GPolyLineGraphic* command) {
  return EachClipRectangle([this, command] { return DrawPolyLine(command); });
}

int16_t GPcl5e::PlayPolygon(GPolygonGraphic* command) {
  // With several clip rectangles, a later pass can find the outline saved by the first one and
  // repaint it from the printer's buffer under the new window.
  return EachClipRectangle([this, command] { return DrawPolygon(command); });
}

int16_t GPcl5e::PlayRoundedRectangle(GRoundedRectangleGraphic* command) {
  return EachClipRectangle([this, command] { return DrawRoundedRectangle(command); });
}
