// The PCL XL back end's vector drawing: shapes, paths, point lists, scan
// lines and clipping.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/MPersistentComposite.h"
#include "graphics/GClipBase.h"
#include "graphics/GPathGraphic.h"
#include "graphics/GPointListGraphicBase.h"
#include "graphics/GScanLineGraphic.h"
#include "pdl/pclxl/GOcelin.h"
#include "pdl/pclxl/XLStream.h"

namespace {

// Points and differences of lists up to this long are worked on the stack.
constexpr uint32_t kStackPoints = 64;

struct Difference {
  int32_t dx;
  int32_t dy;
};

// A difference fits a signed byte when both parts lie in -127..127.
bool Fits(const Difference& d) {
  return static_cast<uint32_t>(d.dx + 127) <= 254u && static_cast<uint32_t>(d.dy + 127) <= 254u;
}

int16_t Clamp16(int32_t value) {
  if (value < -32768) return -32768;
  if (value > 32767) return 32767;
  return static_cast<int16_t>(value);
}

// Stores the points of a run at `out`: pairs of signed bytes, or
// little-endian 16-bit pairs; the end.
uint8_t* StorePoints(uint8_t* out, const Difference* first, uint32_t count, bool bytes) {
  if (bytes) {
    for (uint32_t i = 0; i < count; ++i) {
      out[0] = static_cast<uint8_t>(static_cast<int8_t>(first[i].dx));
      out[1] = static_cast<uint8_t>(static_cast<int8_t>(first[i].dy));
      out += 2;
    }
    return out;
  }
  for (uint32_t i = 0; i < count; ++i) {
    out = XLStream::Store16(out, static_cast<uint16_t>(Clamp16(first[i].dx)));
    out = XLStream::Store16(out, static_cast<uint16_t>(Clamp16(first[i].dy)));
  }
  return out;
}

// The head of a run of points of `length` bytes: the point count (3 bytes),
// the two attributes' names (2 each), the point type (2), the operator and
// the data length (2 or 5).
int32_t RunHeadSize(uint32_t length) { return length < 256 ? 12 : 15; }

uint8_t* StoreRunHead(uint8_t* out, uint8_t op, uint32_t count, uint32_t length, bool bytes) {
  *out = kXLUInt16;
  out = XLStream::Store16(out + 1, static_cast<uint16_t>(count));
  const uint8_t middle[] = {kXLAttributeId,
                            XLAttr::kNumberOfPoints,
                            kXLUByte,
                            bytes ? XLEnum::DataType::kSByte : XLEnum::DataType::kSInt16,
                            kXLAttributeId,
                            XLAttr::kPointType,
                            op};
  for (uint8_t byte : middle) *out++ = byte;
  if (length < 256) {
    *out++ = kXLEmbedded8;
    *out++ = static_cast<uint8_t>(length);
    return out;
  }
  *out = kXLEmbedded32;
  return XLStream::Store32(out + 1, length);
}

// Writes one run of `count` differences from `first`.
void WriteRun(XLStream* stream, uint8_t op, const Difference* first, uint32_t count, bool bytes) {
  if (count == 0) return;
  const uint32_t pointSize = bytes ? 2u : 4u;
  const uint32_t length = pointSize * count;
  // The whole run in one store when it fits (nearly always).
  if (length <= static_cast<uint32_t>(stream->free)) {
    if (uint8_t* out =
            XLStream::Reserve(stream, static_cast<int32_t>(length) + RunHeadSize(length))) {
      out = StoreRunHead(out, op, count, length, bytes);
      XLStream::Commit(stream, StorePoints(out, first, count, bytes));
      return;
    }
  }
  XLStream::PutUInt16(stream, static_cast<uint16_t>(count));
  XLStream::PutAttribute(stream, XLAttr::kNumberOfPoints);
  XLStream::PutUByte(stream, bytes ? XLEnum::DataType::kSByte : XLEnum::DataType::kSInt16);
  XLStream::PutAttribute(stream, XLAttr::kPointType);
  XLStream::PutOperator(stream, op);
  XLStream::PutDataLength(stream, length);
  // The points fill the buffer to its end, as any raw run does: whole points
  // straight into it, the one that straddles the end through a copy.
  uint32_t done = 0;
  while (done < count && stream->error == 0) {
    const uint32_t fit = std::min(count - done, static_cast<uint32_t>(stream->free) / pointSize);
    if (fit > 0) {
      uint8_t* out = XLStream::Reserve(stream, static_cast<int32_t>(fit * pointSize));
      XLStream::Commit(stream, StorePoints(out, first + done, fit, bytes));
      done += fit;
      continue;
    }
    uint8_t point[4];
    StorePoints(point, first + done, 1, bytes);
    XLStream::PutRawBytes(stream, point, pointSize);
    ++done;
  }
}

// Splits the differences into runs: byte runs where they are small, 16-bit
// runs elsewhere, with a hysteresis that keeps runs long (a 16-bit run gives
// way to a byte run only after more than five fitting points). `unit` points
// go together (three for a Bezier segment) and fit only together.
//
// So a byte run is a longest stretch of fitting units of six points or more,
// or the whole list when every unit fits; everything between byte runs goes
// as one 16-bit run.
template <uint32_t kUnit>
void WriteRunsOf(XLStream* stream, uint8_t op, const Difference* diffs, uint32_t n,
                 uint32_t unit = kUnit) {
  auto unitFits = [&](uint32_t at) {
    if constexpr (kUnit == 1) {
      return Fits(diffs[at]);
    } else {
      for (uint32_t k = 0; k < unit && at + k < n; ++k) {
        if (!Fits(diffs[at + k])) return false;
      }
      return true;
    }
  };
  uint32_t start = 0;  // of the 16-bit run being gathered
  uint32_t i = 0;
  while (i < n) {
    if (!unitFits(i)) {
      i += unit;
      continue;
    }
    // A stretch of fitting units from i.
    uint32_t end = i + unit;
    while (end < n && unitFits(end)) end += unit;
    const bool whole = i == 0 && end >= n;
    if (end - i > 5 || whole) {
      WriteRun(stream, op, diffs + start, i - start, false);
      WriteRun(stream, op, diffs + i, (end < n ? end : n) - i, true);
      start = end;
    }
    i = end;
  }
  if (start < n) WriteRun(stream, op, diffs + start, n - start, false);
}

void WriteRuns(XLStream* stream, uint8_t op, const Difference* diffs, uint32_t n, uint32_t unit) {
  if (unit == 1) {
    WriteRunsOf<1>(stream, op, diffs, n);
  } else if (unit == 3) {
    WriteRunsOf<3>(stream, op, diffs, n);
  } else {
    WriteRunsOf<0>(stream, op, diffs, n, unit);
  }
}

const GPoint16* PointAt(const GPointListGraphicBase* command, uint32_t index) {
  static const GPoint16 kOrigin;
  const GPoint16* point = command->GetPoint(index);
  return point != nullptr ? point : &kOrigin;
}

}  // namespace

bool GOcelin::WriteByteRun(const GPoint16* points, uint32_t count, uint32_t unit, uint8_t op,
                           bool fromCurrent) {
  if (unit != 1 && unit != 3) return false;
  const uint32_t n = unit == 1 ? count + (fromCurrent ? 1 : 0) : count / 3 * 3;
  if (n == 0 || n > static_cast<uint32_t>(stream_->free) / 2) return false;
  const uint32_t length = 2 * n;
  uint8_t* const head =
      XLStream::Reserve(stream_, static_cast<int32_t>(length) + RunHeadSize(length));
  if (head == nullptr) return false;
  uint8_t* const data = head + RunHeadSize(length);
  uint8_t* out = data;
  // A difference fits when it lies in -127..127, that is when d + 127 lies
  // in 0..254. The loop only gathers the bits above the low byte of every
  // d + 127, which leaves d = 128 unseen; that one is the only difference
  // stored as the byte 0x80, so a search of the stored bytes finds it.
  uint32_t spill = 0;
  auto store = [&out, &spill](int32_t dx, int32_t dy) {
    spill |= static_cast<uint32_t>(dx + 127) | static_cast<uint32_t>(dy + 127);
    out[0] = static_cast<uint8_t>(dx);
    out[1] = static_cast<uint8_t>(dy);
    out += 2;
  };
  int32_t x = currentX_;
  int32_t y = currentY_;
  if (unit == 1) {
    if (fromCurrent) store(0, 0);
    store(points[0].GetX() - x, points[0].GetY() - y);
    // Each point from the one before it, with no value carried from one
    // step to the next, so the compiler may work several points at once.
    for (uint32_t i = 1; i < count; ++i) {
      const int32_t dx = points[i].GetX() - points[i - 1].GetX();
      const int32_t dy = points[i].GetY() - points[i - 1].GetY();
      spill |= static_cast<uint32_t>(dx + 127) | static_cast<uint32_t>(dy + 127);
      out[2 * (i - 1)] = static_cast<uint8_t>(dx);
      out[2 * (i - 1) + 1] = static_cast<uint8_t>(dy);
    }
    out += 2 * (count - 1);
    x = points[count - 1].GetX();
    y = points[count - 1].GetY();
  } else {
    for (uint32_t i = 0; i < n; i += 3) {
      for (uint32_t k = 0; k < 3; ++k) store(points[i + k].GetX() - x, points[i + k].GetY() - y);
      x = points[i + 2].GetX();
      y = points[i + 2].GetY();
    }
  }
  if ((spill & ~0xFFu) != 0 || std::memchr(data, 0x80, length) != nullptr) return false;
  StoreRunHead(head, op, n, length, true);
  XLStream::Commit(stream_, out);
  currentX_ = static_cast<int16_t>(x);
  currentY_ = static_cast<int16_t>(y);
  return true;
}

void GOcelin::WriteRelativePoints(const GPoint16* points, uint32_t count, uint32_t unit, uint8_t op,
                                  bool fromCurrent) {
  if (stream_ == nullptr || count == 0) return;
  // Nearly every list is one run of byte differences: stored straight into
  // the buffer when it has room; anything else is worked out below.
  if (WriteByteRun(points, count, unit, op, fromCurrent)) return;
  // The differences of short lists (nearly all) stay on the stack.
  const uint32_t room = count + (fromCurrent ? 1 : 0);
  Difference onStack[kStackPoints];
  std::unique_ptr<Difference[]> onHeap;
  Difference* diffs = onStack;
  if (room > kStackPoints) {
    onHeap.reset(new Difference[room]);
    diffs = onHeap.get();
  }
  // The differences go through a local cursor and flag (a store through
  // `diffs` could otherwise change a counter kept in memory).
  Difference* out = diffs;
  // Whether some difference does not fit a signed byte.
  bool misfit = false;
  auto add = [&out, &misfit](int32_t dx, int32_t dy) {
    *out++ = {dx, dy};
    misfit |= (static_cast<uint32_t>(dx + 127) > 254u) | (static_cast<uint32_t>(dy + 127) > 254u);
  };
  if (unit == 1) {
    int32_t x = currentX_;
    int32_t y = currentY_;
    if (fromCurrent) add(0, 0);
    for (uint32_t i = 0; i < count; ++i) {
      const int32_t px = points[i].GetX();
      const int32_t py = points[i].GetY();
      add(px - x, py - y);
      x = px;
      y = py;
    }
  } else {
    // Each segment's three points relative to the segment's start.
    int32_t x = currentX_;
    int32_t y = currentY_;
    for (uint32_t i = 0; i + unit <= count; i += unit) {
      for (uint32_t k = 0; k < unit; ++k) add(points[i + k].GetX() - x, points[i + k].GetY() - y);
      x = points[i + unit - 1].GetX();
      y = points[i + unit - 1].GetY();
    }
    if (out == diffs) return;
  }
  const auto n = static_cast<uint32_t>(out - diffs);
  const GPoint16& last = points[unit == 1 ? count - 1 : (count / unit) * unit - 1];
  currentX_ = last.GetX();
  currentY_ = last.GetY();
  // Every difference fitting makes the whole list one byte run; otherwise
  // the runs are split.
  if (!misfit) {
    WriteRun(stream_, op, diffs, n, true);
  } else {
    WriteRuns(stream_, op, diffs, n, unit);
  }
}

void GOcelin::BeginShape() {
  if (!IsInsidePath()) XLStream::PutOperator(stream_, XLOp::kNewPath);
}

void GOcelin::EndShape() {
  if (!IsInsidePath()) PaintPath();
}

int16_t GOcelin::PlayArc(GArcGraphic* command) {
  assert(command && "a command plays itself on the device, so it is never null");
  if (stream_ == nullptr) return Status();
  BeginShape();
  const GRect16& box = command->GetBoundingBox();
  const GPoint16& start = command->GetStartPoint();
  const GPoint16& end = command->GetEndPoint();
  XLStream::ArcOperator(stream_, XLOp::kArcPath, XLCoord::kSInt16, box.GetLeft(), box.GetTop(),
                        box.GetRight(), box.GetBottom(), start.GetX(), start.GetY(), end.GetX(),
                        end.GetY(),
                        command->GetDirection() != 0 ? XLEnum::ArcDirection::kCounterClockWise
                                                     : XLEnum::ArcDirection::kClockWise);
  // The arc ends on the ellipse in the direction of its end point.
  const double rx = (box.GetRight() - box.GetLeft()) / 2.0;
  const double ry = (box.GetBottom() - box.GetTop()) / 2.0;
  const double cx = box.GetLeft() + rx;
  const double cy = box.GetTop() + ry;
  const double theta = std::atan2(end.GetY() - cy, end.GetX() - cx);
  currentX_ = Clamp16(static_cast<int32_t>(std::trunc(cx + rx * std::cos(theta))));
  currentY_ = Clamp16(static_cast<int32_t>(std::trunc(cy + ry * std::sin(theta))));
  EndShape();
  return Status();
}

namespace {

template <class Command>
void WriteChordLike(XLStream* stream, uint8_t op, Command* command) {
  const GRect16& box = command->GetBoundingBox();
  GPoint16 start = command->GetStartPoint();
  GPoint16 end = command->GetEndPoint();
  if (command->GetDirection() == 0) std::swap(start, end);
  XLStream::ArcOperator(stream, op, XLCoord::kSInt16, box.GetLeft(), box.GetTop(), box.GetRight(),
                        box.GetBottom(), start.GetX(), start.GetY(), end.GetX(), end.GetY(),
                        XLEnum::ArcDirection::kClockWise);
}

}  // namespace

int16_t GOcelin::PlayChord(GChordGraphic* command) {
  assert(command && "a command plays itself on the device, so it is never null");
  if (stream_ == nullptr) return Status();
  BeginShape();
  WriteChordLike(stream_, XLOp::kChordPath, command);
  currentX_ = command->GetBoundingBox().GetLeft();
  currentY_ = command->GetBoundingBox().GetTop();
  EndShape();
  return Status();
}

int16_t GOcelin::PlayPie(GPieGraphic* command) {
  assert(command && "a command plays itself on the device, so it is never null");
  if (stream_ == nullptr) return Status();
  BeginShape();
  WriteChordLike(stream_, XLOp::kPiePath, command);
  currentX_ = command->GetBoundingBox().GetLeft();
  currentY_ = command->GetBoundingBox().GetTop();
  EndShape();
  return Status();
}

int16_t GOcelin::PlayEllipse(GEllipseGraphic* command) {
  assert(command && "a command plays itself on the device, so it is never null");
  if (stream_ == nullptr) return Status();
  BeginShape();
  const GRect16& box = command->GetBoundingBox();
  XLStream::BoxOperator(stream_, XLOp::kEllipsePath, XLCoord::kSInt16, box.GetLeft(), box.GetTop(),
                        box.GetRight(), box.GetBottom());
  currentX_ = box.GetLeft();
  currentY_ = box.GetTop();
  EndShape();
  return Status();
}

int16_t GOcelin::PlayRectangle(GRectangleGraphic* command) {
  assert(command && "a command plays itself on the device, so it is never null");
  if (stream_ == nullptr) return Status();
  BeginShape();
  const GRect16& box = command->GetBoundingBox();
  XLStream::BoxOperator(stream_, XLOp::kRectanglePath, XLCoord::kSInt16, box.GetLeft(),
                        box.GetTop(), box.GetRight(), box.GetBottom());
  currentX_ = box.GetLeft();
  currentY_ = box.GetTop();
  EndShape();
  return Status();
}

int16_t GOcelin::PlayRoundedRectangle(GRoundedRectangleGraphic* command) {
  assert(command && "a command plays itself on the device, so it is never null");
  if (stream_ == nullptr) return Status();
  BeginShape();
  const GRect16& box = command->GetBoundingBox();
  const GPoint16& corner = command->GetCornerSize();
  XLStream::RoundRectangle(stream_, XLOp::kRoundRectanglePath, XLCoord::kSInt16, box.GetLeft(),
                           box.GetTop(), box.GetRight(), box.GetBottom(), corner.GetX(),
                           corner.GetY());
  currentX_ = box.GetLeft();
  currentY_ = box.GetTop();
  EndShape();
  return Status();
}

int16_t GOcelin::PlayPath(GPathGraphic* command) {
  assert(command && "a command plays itself on the device, so it is never null");
  if (stream_ == nullptr) return Status();
  BeginShape();
  SetPathDepth(static_cast<int16_t>(GetPathDepth() + 1));
  const GCountedPtrVector& pieces = command->Children().Children();
  for (uint32_t i = 0; i < pieces.Count(); ++i) {
    if (auto* piece = GAsKind<GCommandBase>(pieces.At(i).Get())) piece->Play(this);
  }
  SetPathDepth(static_cast<int16_t>(GetPathDepth() - 1));
  if (IsInsidePath()) {
    if (command->IsClosed() != 0) XLStream::PutOperator(stream_, XLOp::kCloseSubPath);
  } else if (IsBuildingClipPath() == 0) {
    PaintPath();
  }
  return Status();
}

int16_t GOcelin::PlayPolyLineTo(GPolyLineToGraphic* command) {
  assert(command && "a command plays itself on the device, so it is never null");
  if (stream_ == nullptr) return Status();
  const uint32_t count = command->GetPointCount();
  if (count > 0) {
    WriteRelativePoints(PointAt(command, 0), count, 1, XLOp::kLineRelPath);
  }
  return Status();
}

int16_t GOcelin::PlayPolyLine(GPolyLineGraphic* command) {
  assert(command && "a command plays itself on the device, so it is never null");
  if (stream_ == nullptr) return Status();
  BeginShape();
  // The line starts at its start point: the first run begins with a zero
  // difference.
  const GPoint16& first = command->GetStartPoint();
  XLStream::SetCursor(stream_, XLCoord::kSInt16, first.GetX(), first.GetY());
  currentX_ = first.GetX();
  currentY_ = first.GetY();
  SetPathDepth(static_cast<int16_t>(GetPathDepth() + 1));
  const uint32_t rest = command->GetPointCount();
  const GPoint16* const points = command->GetPointArray().First();
  if (rest > 0 && points != nullptr) {
    WriteRelativePoints(points, rest, 1, XLOp::kLineRelPath, true);
  } else {
    WriteRelativePoints(&first, 1, 1, XLOp::kLineRelPath);
  }
  SetPathDepth(static_cast<int16_t>(GetPathDepth() - 1));
  EndShape();
  return Status();
}

int16_t GOcelin::PlayPolygon(GPolygonGraphic* command) {
  assert(command && "a command plays itself on the device, so it is never null");
  if (stream_ == nullptr) return Status();
  BeginShape();
  const uint32_t count = command->GetPointCount();
  if (count > 0) {
    const GPoint16& first = *PointAt(command, 0);
    XLStream::SetCursor(stream_, XLCoord::kSInt16, first.GetX(), first.GetY());
    currentX_ = first.GetX();
    currentY_ = first.GetY();
    WriteRelativePoints(PointAt(command, 0), count, 1, XLOp::kLineRelPath);
    XLStream::PutOperator(stream_, XLOp::kCloseSubPath);
    EndShape();
  }
  return Status();
}

int16_t GOcelin::PlayPolyBezierTo(GPolyBezierToGraphic* command) {
  assert(command && "a command plays itself on the device, so it is never null");
  if (stream_ == nullptr) return Status();
  const uint32_t segments = command->GetBezierSegmentCount();
  if (segments > 0) {
    WriteRelativePoints(PointAt(command, 0), segments * 3, 3, XLOp::kBezierRelPath);
  }
  return Status();
}

int16_t GOcelin::PlayPolyBezier(GPolyBezierGraphic* command) {
  assert(command && "a command plays itself on the device, so it is never null");
  if (stream_ == nullptr) return Status();
  BeginShape();
  const uint32_t segments = command->GetBezierSegmentCount();
  if (segments > 0) {
    const GPoint16& start = command->GetStartPoint();
    XLStream::SetCursor(stream_, XLCoord::kSInt16, start.GetX(), start.GetY());
    currentX_ = start.GetX();
    currentY_ = start.GetY();
    SetPathDepth(static_cast<int16_t>(GetPathDepth() + 1));
    WriteRelativePoints(PointAt(command, 0), segments * 3, 3, XLOp::kBezierRelPath);
    SetPathDepth(static_cast<int16_t>(GetPathDepth() - 1));
  }
  EndShape();
  return Status();
}

int16_t GOcelin::PlayStartScanLine(GStartScanLine*) {
  if (stream_ == nullptr) return Status();
  scanLine_ = 1;
  if (WrapsTransparency(false)) WriteTransferModes(0);
  XLStream::PutOperator(stream_, XLOp::kBeginScan);
  return Status();
}

int16_t GOcelin::PlayScanLine(GScanLineGraphic* command) {
  assert(command && "a command plays itself on the device, so it is never null");
  if (stream_ == nullptr) return Status();
  const uint32_t count = command->GetPointCount();
  if (count < 2) return Status();
  const uint32_t spans = std::min<uint32_t>(count - 1, 0xFFFF);
  std::vector<uint16_t> pairs;
  pairs.reserve(2 * spans);
  int32_t previousEnd = PointAt(command, 1)->GetX();
  for (uint32_t k = 1; k <= spans; ++k) {
    const GPoint16& span = *PointAt(command, k);
    pairs.push_back(static_cast<uint16_t>(span.GetX() - previousEnd));
    pairs.push_back(static_cast<uint16_t>(span.GetY() - span.GetX()));
    previousEnd = span.GetY();
  }
  XLStream::PutOperator(stream_, XLOp::kScanLineRel);
  XLStream::PutDataLength(stream_, 8 + 4 * spans);
  XLStream::PutRawByte(stream_, XLEnum::DataType::kSInt16);
  XLStream::PutRaw16(stream_, static_cast<uint16_t>(PointAt(command, 1)->GetX()));
  XLStream::PutRaw16(stream_, static_cast<uint16_t>(PointAt(command, 0)->GetY()));
  XLStream::PutRaw16(stream_, static_cast<uint16_t>(spans));
  XLStream::PutRawByte(stream_, XLEnum::DataType::kUInt16);
  XLStream::PutRaw16Run(stream_, pairs.data(), static_cast<uint32_t>(pairs.size()), false);
  return Status();
}

int16_t GOcelin::PlayEndScanLine(GEndScanLine*) {
  if (stream_ == nullptr) return Status();
  scanLine_ = 0;
  XLStream::PutOperator(stream_, XLOp::kEndScan);
  if (WrapsTransparency(false)) WriteTransferModes(1);
  return Status();
}

void GOcelin::WriteClipMode(int32_t fillMode) {
  if (fillMode == 0 || fillMode == 1) {
    XLStream::SetUByteOperator(
        stream_, XLAttr::kClipMode,
        fillMode == 0 ? XLEnum::ClipMode::kEvenOdd : XLEnum::ClipMode::kNonZeroWinding,
        XLOp::kSetClipMode);
  }
}

bool GOcelin::IsClipInForce(const GClipBase& clip) const {
  if (clipInForce_.IsEmpty()) return false;
  return clipInForceSource_.Get() == &clip || clipInForce_->IsSame(clip) != 0;
}

void GOcelin::RememberClip(const GClipBase& clip) {
  clipInForce_ = clip.Clone();
  // Only a clip shared by count can be held (one owned outright would be
  // deleted by its owner, or by us).
  clipInForceSource_ = clip.References() > 0 ? const_cast<GClipBase*>(&clip) : nullptr;
}

void GOcelin::ForgetClip() {
  clipInForce_ = nullptr;
  clipInForceSource_ = nullptr;
}

namespace {
uint8_t ClipRegion(int32_t region) {
  return region == 1 ? XLEnum::ClipRegion::kExterior : XLEnum::ClipRegion::kInterior;
}
}  // namespace

int16_t GOcelin::OnClipToPath(GClipToPath* attribute) {
  if (IsClipInForce(*attribute)) return Status();
  SetBuildingClipPath(1);
  WriteClipMode(attribute->GetClipMode());
  if (GPathGraphic* path = attribute->GetPath()) PlayPath(path);
  XLStream::SetUByteOperator(stream_, XLAttr::kClipRegion, ClipRegion(attribute->GetClipRegion()),
                             XLOp::kSetClipReplace);
  SetBuildingClipPath(0);
  RememberClip(*attribute);
  return Status();
}

int16_t GOcelin::OnClipToRectangle(GClipToRectangle* attribute) {
  if (IsClipInForce(*attribute)) return Status();
  WriteClipMode(attribute->GetClipMode());
  const uint32_t count = attribute->GetRectangleCount();
  const uint8_t region = ClipRegion(attribute->GetClipRegion());
  if (count == 1) {
    const GRect16 box = attribute->GetRectangle(0);
    XLStream::SetClipRectangle(stream_, XLCoord::kSInt16, box.GetLeft(), box.GetTop(),
                               box.GetRight(), box.GetBottom(), region);
  } else if (count > 1) {
    XLStream::PutOperator(stream_, XLOp::kNewPath);
    for (uint32_t i = 0; i < count; ++i) {
      const GRect16 box = attribute->GetRectangle(i);
      XLStream::BoxOperator(stream_, XLOp::kRectanglePath, XLCoord::kSInt16, box.GetLeft(),
                            box.GetTop(), box.GetRight(), box.GetBottom());
    }
    XLStream::SetUByteOperator(stream_, XLAttr::kClipRegion, region, XLOp::kSetClipReplace);
  }
  // Without rectangles the printer keeps its clip, but under a new clip mode.
  if (count == 0) {
    ForgetClip();
  } else {
    RememberClip(*attribute);
  }
  return Status();
}

int16_t GOcelin::OnClipToSingleRectangle(GClipToSingleRectangle* attribute) {
  if (IsClipInForce(*attribute)) return Status();
  WriteClipMode(attribute->GetClipMode());
  const GRect16& box = attribute->GetRectangle();
  XLStream::SetClipRectangle(stream_, XLCoord::kSInt16, box.GetLeft(), box.GetTop(), box.GetRight(),
                             box.GetBottom(), ClipRegion(attribute->GetClipRegion()));
  RememberClip(*attribute);
  return Status();
}

int16_t GOcelin::MapRop2ToRop3(int16_t rop2) {
  static const int16_t kTable[16] = {0xCC, 0x01, 0x02, 0x03, 0x54, 0xDD, 0x56, 0x57,
                                     0xA8, 0xA9, 0xAA, 0xAB, 0xFC, 0xFD, 0xFE, 0x33};
  return kTable[static_cast<uint16_t>(rop2 - 1) & 15];
}
