// The PostScript back end's vector drawing: shapes, point lists, paths, scan
// lines and clipping, as calls of the drawing procedure set.
#include <cassert>
#include <cstdint>

#include "foundation/MPersistentComposite.h"
#include "graphics/GClipBase.h"
#include "graphics/GPathGraphic.h"
#include "graphics/GPointListGraphicBase.h"
#include "graphics/GScanLineGraphic.h"
#include "pdl/postscript/GPostScript.h"
#include "pdl/postscript/PsWriter.h"

namespace {

// The fallback point is static, so the returned reference stays valid after the call even when the
// command has no point at that index.
const GPoint16& PointAt(const GPointListGraphicBase* command, uint32_t index) {
  static const GPoint16 kOrigin;
  const GPoint16* point = command->GetPoint(index);
  return point != nullptr ? *point : kOrigin;
}

// Points per line of point data (the job stays readable).
constexpr uint32_t kPointsPerLine = 8;

}  // namespace

// Starts a fresh path only for a shape that stands alone. Inside an enclosing path, a newpath
// would throw away the pieces already added.
void GPostScript::BeginShape() {
  SetOutputMode(kOutputDriver);
  if (!IsInsidePath()) writer_->WriteNewPath();
}

// Paints a shape that stands alone. Inside a path it does nothing, because PlayPath paints the
// collected outline once, at its outermost level.
void GPostScript::EndShape() {
  if (!IsInsidePath()) writer_->WritePaint();
}

void GPostScript::WritePoints(const GPoint16* points, uint32_t count) {
  writer_->WritePoints(points, count, kPointsPerLine);
}

int16_t GPostScript::PlayArc(GArcGraphic* command) {
  assert(command && "a command plays itself on the device, so it is never null");
  BeginShape();
  const GRect16& box = command->GetBoundingBox();
  const GPoint16& start = command->GetStartPoint();
  const GPoint16& end = command->GetEndPoint();
  writer_->WriteArc(command->GetDirection() != 0 ? 1 : 0, start.GetX(), start.GetY(), end.GetX(),
                    end.GetY(), box.GetLeft(), box.GetTop(), box.GetRight(), box.GetBottom());
  EndShape();
  return Status();
}

namespace {

// Chords and pies are drawn counter-clockwise from start to end; a clockwise
// one is the same shape from its end to its start.
template <class Command>
void ChordPoints(Command* command, GPoint16* start, GPoint16* end) {
  *start = command->GetStartPoint();
  *end = command->GetEndPoint();
  // With direction 0, a chord from A to B goes out as B to A, so WriteChord and WritePie need no
  // direction argument, unlike WriteArc.
  if (command->GetDirection() == 0) std::swap(*start, *end);
}

}  // namespace

int16_t GPostScript::PlayChord(GChordGraphic* command) {
  assert(command && "a command plays itself on the device, so it is never null");
  BeginShape();
  GPoint16 start;
  GPoint16 end;
  ChordPoints(command, &start, &end);
  const GRect16& box = command->GetBoundingBox();
  writer_->WriteChord(start.GetX(), start.GetY(), end.GetX(), end.GetY(), box.GetLeft(),
                      box.GetTop(), box.GetRight(), box.GetBottom());
  // The tracked position becomes the box's top-left corner, not the chord's end point; the pie,
  // ellipse and rectangle methods do the same.
  currentX_ = box.GetLeft();
  currentY_ = box.GetTop();
  EndShape();
  return Status();
}

int16_t GPostScript::PlayPie(GPieGraphic* command) {
  assert(command && "a command plays itself on the device, so it is never null");
  BeginShape();
  GPoint16 start;
  GPoint16 end;
  ChordPoints(command, &start, &end);
  const GRect16& box = command->GetBoundingBox();
  writer_->WritePie(start.GetX(), start.GetY(), end.GetX(), end.GetY(), box.GetLeft(), box.GetTop(),
                    box.GetRight(), box.GetBottom());
  currentX_ = box.GetLeft();
  currentY_ = box.GetTop();
  EndShape();
  return Status();
}

int16_t GPostScript::PlayEllipse(GEllipseGraphic* command) {
  assert(command && "a command plays itself on the device, so it is never null");
  BeginShape();
  const GRect16& box = command->GetBoundingBox();
  writer_->WriteEllipse(box.GetLeft(), box.GetTop(), box.GetRight(), box.GetBottom());
  currentX_ = box.GetLeft();
  currentY_ = box.GetTop();
  EndShape();
  return Status();
}

// Has no EndShape: the last argument of WriteRectangle already decides whether the rectangle is
// painted, and EndShape would add a second paint.
int16_t GPostScript::PlayRectangle(GRectangleGraphic* command) {
  assert(command && "a command plays itself on the device, so it is never null");
  BeginShape();
  const GRect16& box = command->GetBoundingBox();
  // "B" paints by itself; inside a path "BP" only adds the rectangle.
  writer_->WriteRectangle(box.GetLeft(), box.GetTop(), box.GetRight(), box.GetBottom(),
                          !IsInsidePath());
  currentX_ = box.GetLeft();
  currentY_ = box.GetTop();
  return Status();
}

int16_t GPostScript::PlayRoundedRectangle(GRoundedRectangleGraphic* command) {
  assert(command && "a command plays itself on the device, so it is never null");
  BeginShape();
  const GRect16& box = command->GetBoundingBox();
  const GPoint16& corner = command->GetCornerSize();
  writer_->WriteRoundedRectangle(box.GetLeft(), box.GetTop(), box.GetRight(), box.GetBottom(),
                                 corner.GetX(), corner.GetY());
  currentX_ = box.GetLeft();
  currentY_ = box.GetTop();
  EndShape();
  return Status();
}

int16_t GPostScript::PlayPath(GPathGraphic* command) {
  assert(command && "a command plays itself on the device, so it is never null");
  BeginShape();
  // Raised after BeginShape, so that the outermost path still gets its newpath while its pieces,
  // played inside a path, neither restart nor paint it. Paths can nest, hence a counter and not a
  // flag.
  SetPathDepth(static_cast<int16_t>(GetPathDepth() + 1));
  const GCountedPtrVector& pieces = command->Children().Children();
  for (uint32_t i = 0; i < pieces.Count(); ++i) {
    if (auto* piece = GAsKind<GCommandBase>(pieces.At(i).Get())) piece->Play(this);
  }
  // Lowered before the test below, so that IsInsidePath answers for the surrounding level. With
  // one path inside another, the inner one drops from depth 2 to 1 and may close itself; the outer
  // one drops from 1 to 0 and is painted.
  SetPathDepth(static_cast<int16_t>(GetPathDepth() - 1));
  if (IsInsidePath()) {
    if (command->IsClosed() != 0) writer_->WriteClosePath();
  } else if (IsBuildingClipPath() == 0) {
    // Skipped while a clip is being built: painting uses up the current path in PostScript, and
    // OnClipToPath still needs it for the clip operator.
    writer_->WritePaint();
  }
  return Status();
}

// Continues from the current point and so goes without BeginShape: a newpath would drop the point
// where the first line starts.
int16_t GPostScript::PlayPolyLineTo(GPolyLineToGraphic* command) {
  assert(command && "a command plays itself on the device, so it is never null");
  SetOutputMode(kOutputDriver);
  const uint32_t count = command->GetPointCount();
  if (count > 0) {
    writer_->WriteLineCount(count);
    // Only the address of the first point is passed on, so the command's points must lie next to
    // each other in memory.
    WritePoints(&PointAt(command, 0), count);
    currentX_ = PointAt(command, count - 1).GetX();
    currentY_ = PointAt(command, count - 1).GetY();
  }
  EndShape();
  return Status();
}

int16_t GPostScript::PlayPolyLine(GPolyLineGraphic* command) {
  assert(command && "a command plays itself on the device, so it is never null");
  BeginShape();
  const GPoint16& first = command->GetStartPoint();
  writer_->WriteMoveLine(first.GetX(), first.GetY());
  currentX_ = first.GetX();
  currentY_ = first.GetY();
  const uint32_t count = command->GetPointCount();
  if (count > 0) {
    writer_->WriteLineCount(count);
    WritePoints(&PointAt(command, 0), count);
    currentX_ = PointAt(command, count - 1).GetX();
    currentY_ = PointAt(command, count - 1).GetY();
  }
  EndShape();
  return Status();
}

int16_t GPostScript::PlayPolygon(GPolygonGraphic* command) {
  assert(command && "a command plays itself on the device, so it is never null");
  const uint32_t count = command->GetPointCount();
  if (count == 0) return Status();
  BeginShape();
  // The first point goes out twice, as the move and again at the head of the list: a triangle
  // sends a move, the count 3 and three points. The closepath then adds the last side.
  const GPoint16& first = PointAt(command, 0);
  writer_->WriteMoveLine(first.GetX(), first.GetY());
  writer_->WriteLineCount(count);
  WritePoints(&first, count);
  writer_->WriteClosePath();
  // A closepath takes the current point back to where the subpath began, so the first point is
  // recorded here and not the last.
  currentX_ = first.GetX();
  currentY_ = first.GetY();
  EndShape();
  return Status();
}

int16_t GPostScript::PlayPolyBezierTo(GPolyBezierToGraphic* command) {
  assert(command && "a command plays itself on the device, so it is never null");
  SetOutputMode(kOutputDriver);
  // Each segment takes three points, two controls and an end, and starts where the previous one
  // stopped. Two segments give 6 points, and the curve ends at index 5.
  const uint32_t points = command->GetBezierSegmentCount() * 3;
  if (points > 0) {
    writer_->WriteBezierCount(points);
    WritePoints(&PointAt(command, 0), points);
    currentX_ = PointAt(command, points - 1).GetX();
    currentY_ = PointAt(command, points - 1).GetY();
  }
  EndShape();
  return Status();
}

int16_t GPostScript::PlayPolyBezier(GPolyBezierGraphic* command) {
  assert(command && "a command plays itself on the device, so it is never null");
  const uint32_t points = command->GetBezierSegmentCount() * 3;
  if (points == 0) return Status();
  BeginShape();
  const GPoint16& start = command->GetStartPoint();
  writer_->WriteMoveLine(start.GetX(), start.GetY());
  writer_->WriteBezierCount(points);
  WritePoints(&PointAt(command, 0), points);
  currentX_ = PointAt(command, points - 1).GetX();
  currentY_ = PointAt(command, points - 1).GetY();
  // A curve that ends on its start point is closed, so that a stroke gets a join there instead of
  // two line ends.
  if (currentX_ == start.GetX() && currentY_ == start.GetY()) writer_->WriteClosePath();
  EndShape();
  return Status();
}

// The start and the end of a scan line block write the same mark; scanLine_ records which of the
// two came last.
int16_t GPostScript::PlayStartScanLine(GStartScanLine*) {
  SetOutputMode(kOutputDriver);
  scanLine_ = 1;
  writer_->WriteScanLineMark();
  return Status();
}

// Point 0 gives only the row, in its Y. Each later point is a run, with its start in X and its end
// in Y, sent as the gap since the previous run and its length. Points (0,50), (10,20), (25,30)
// send start x 10, y 50 and 2 runs, then 0 10 and 5 5.
int16_t GPostScript::PlayScanLine(GScanLineGraphic* command) {
  assert(command && "a command plays itself on the device, so it is never null");
  const uint32_t count = command->GetPointCount();
  if (count < 2) return Status();
  SetOutputMode(kOutputDriver);
  const int16_t startX = PointAt(command, 1).GetX();
  writer_->WriteScanLineStart(startX, PointAt(command, 0).GetY(), count - 1);
  int32_t previousEnd = startX;
  for (uint32_t k = 1; k < count; ++k) {
    const GPoint16& run = PointAt(command, k);
    writer_->WriteNumber(run.GetX() - previousEnd);
    writer_->WriteNumber(run.GetY() - run.GetX());
    previousEnd = run.GetY();
    if (k % kPointsPerLine == 0) writer_->WriteText("\r\n");
  }
  writer_->WriteText("\r\n");
  return Status();
}

int16_t GPostScript::PlayEndScanLine(GEndScanLine*) {
  SetOutputMode(kOutputDriver);
  scanLine_ = 0;
  writer_->WriteScanLineMark();
  return Status();
}

// Modes other than 0 and 1 are ignored, which leaves the mode in force as it was.
void GPostScript::WriteClipRegionMode(int32_t clipMode) {
  if (clipMode == 0 || clipMode == 1)
    SendSetting(drawn_.clipMode, clipMode, [&] { writer_->WriteClipMode(clipMode); });
}

namespace {
int32_t Region(int32_t region) { return region == 1 ? 1 : 0; }
}  // namespace

// Sends the initclip that OnClipToPage held back. Afterwards clipKnown_ is true with no clipPath_,
// which stands for the page's own clip and is the one state in which OnClipToPage has nothing to
// request.
void GPostScript::SettleClip() {
  if (!initClipPending_) return;
  initClipPending_ = false;
  writer_->WriteInitClip();
  clipKnown_ = true;
  clipPath_.reset();
  clipPathSource_ = nullptr;
}

// Marks the clip in force as unknown, so that the next page or path clip is not taken for a
// repeat. A held-back initclip is dropped unsent.
void GPostScript::ForgetClip() {
  initClipPending_ = false;
  clipKnown_ = false;
  clipPath_.reset();
  clipPathSource_ = nullptr;
}

// Writes nothing itself: the request waits for SettleClip, and a path clip that arrives first
// cancels it.
int16_t GPostScript::OnClipToPage(GClipToPage*) {
  // An initclip where the page's clip is in force changes nothing.
  if (!clipKnown_ || clipPath_ != nullptr) initClipPending_ = true;
  return Status();
}

int16_t GPostScript::OnClipToPath(GClipToPath* attribute) {
  // The clip path operator starts from the page's clip, so the clip in
  // force after it is this path alone, whatever came before (a held-back
  // initclip included): the same path again changes nothing.
  if (clipPath_ != nullptr &&
      (clipPathSource_.Get() == attribute || clipPath_->IsSame(*attribute) != 0)) {
    // Path A, then the page, then A again ends here: the initclip was never sent, so A is still in
    // force.
    initClipPending_ = false;
    return Status();
  }
  initClipPending_ = false;
  SetOutputMode(kOutputDriver);
  // Has to be set before the path is played, since PlayPath reads it to leave the path unpainted,
  // and cleared afterwards so that later paths are painted again.
  SetBuildingClipPath(1);
  WriteClipRegionMode(attribute->GetClipMode());
  if (GPathGraphic* path = attribute->GetPath()) PlayPath(path);
  writer_->WriteClipPath(Region(attribute->GetClipRegion()));
  SetBuildingClipPath(0);
  clipKnown_ = true;
  clipPath_ = std::make_shared<GClipToPath>(*attribute);
  // The engine hands the same shared clip with every object: held by count,
  // it cannot be freed and its address taken by another while we compare.
  // A clip owned outright is not held (its owner deletes it).
  clipPathSource_ = attribute->References() > 0 ? attribute : nullptr;
  return Status();
}

int16_t GPostScript::OnClipToRectangle(GClipToRectangle* attribute) {
  WriteClipRegionMode(attribute->GetClipMode());
  // Has to come before ForgetClip, which would discard the held-back initclip. The rectangles
  // themselves are not remembered, so a later page or path clip is requested or written anew.
  SettleClip();
  ForgetClip();
  const uint32_t count = attribute->GetRectangleCount();
  const int32_t region = Region(attribute->GetClipRegion());
  if (count == 1) {
    const GRect16 box = attribute->GetRectangle(0);
    writer_->WriteClipRectangle(region, box.GetLeft(), box.GetTop(), box.GetRight(),
                                box.GetBottom());
  } else if (count > 1) {
    // Several rectangles are gathered unpainted into one path and become the clip in a single
    // step, so the clip covers them together. A count of zero writes no clip.
    writer_->WriteNewPath();
    for (uint32_t i = 0; i < count; ++i) {
      const GRect16 box = attribute->GetRectangle(i);
      writer_->WriteRectangle(box.GetLeft(), box.GetTop(), box.GetRight(), box.GetBottom(), false);
    }
    writer_->WriteClipPath(region);
  }
  return Status();
}

int16_t GPostScript::OnClipToSingleRectangle(GClipToSingleRectangle* attribute) {
  SettleClip();
  ForgetClip();
  WriteClipRegionMode(attribute->GetClipMode());
  const GRect16& box = attribute->GetRectangle();
  writer_->WriteClipRectangle(Region(attribute->GetClipRegion()), box.GetLeft(), box.GetTop(),
                              box.GetRight(), box.GetBottom());
  return Status();
}
