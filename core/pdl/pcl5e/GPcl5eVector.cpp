// The GL/2 vector mode of the PCL 5e back end: entering and leaving it, the
// settings that follow the mode, the polygon bracket and the drawing
// attributes.
#include <algorithm>
#include <cmath>
#include <string>

#include "device/GMedia.h"
#include "device/GScalePair.h"
#include "device/GTransformAttribute.h"
#include "foundation/GDitherMatrix.h"
#include "foundation/GRect16.h"
#include "graphics/GBrush.h"
#include "graphics/GCap.h"
#include "graphics/GClipBase.h"
#include "graphics/GFillMode.h"
#include "graphics/GJoint.h"
#include "graphics/GPaintBase.h"
#include "graphics/GPen.h"
#include "graphics/GRasterOperation.h"
#include "pdl/pcl5e/GPcl5e.h"
#include "pdl/pcl5e/PclCommands.h"
#include "pdl/pcl5e/PclStream.h"

namespace {

// Truncates toward zero, saturating at the 32-bit limits.
int32_t Truncate(double value) {
  // NaN is tested first because it fails both range comparisons below and would reach the cast,
  // which is undefined for NaN and for values outside the int32_t range.
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return 2147483647;
  if (value <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int32_t>(value);
}

}  // namespace

// Switches to GL/2 if PCL is active, then sends the settings that are both named in `mask` and
// pending for the vector mode. A mask of 0 switches the language and leaves the pending settings
// waiting. The set-up commands run again after vectorSetUp_ has been cleared, not on each entry.
void GPcl5e::EnterVectorMode(uint32_t mask) {
  // This stands before the mode test because SetSourceTransparency drops back to PCL when it has
  // something to write; the test below then enters the vector mode again.
  if ((mask & kPendingSourceTransparency) != 0) SetSourceTransparency(1);
  if (inVectorMode_ == 0) {
    const GMedia* media = CurrentMedia();
    if (vectorSetUp_ == 0) {
      ReleaseSavedPolygon();
      // Once OnTransform has laid a picture frame, that frame and its scaling stay, and the
      // default ones here are skipped.
      if (pictureFrameSet_ == 0) {
        // The picture frame covers the printable area from where the PCL
        // cursor can reach it: its top-left corner is the printable area's
        // corner, or the logical page's left edge where that lies further
        // right (the scaling below makes up the difference).
        Reg('A', media != nullptr ? media->GetImageableSize().GetX() - FrameLeft() : 0);
        Reg('B', media != nullptr ? media->GetImageableSize().GetY() : 0);
        Reg('C', xResolution_);
        Reg('D', yResolution_);
        Reg('E', logicalOriginY_);
        Reg('F', std::max<int32_t>(0, logicalOriginX_));
        Run(PclCommand::kSetPictureFrame);
        SetObjectType(2);
      }
    }
    Run(PclCommand::kEnterVectorMode);
    // Set before the set-up below, since SetRotation calls EnterVectorMode itself and must find
    // the mode already on.
    inVectorMode_ = 1;
    if (vectorSetUp_ == 0) {
      if (pictureFrameSet_ == 0) {
        // One plotter unit a dot; device x at the frame's left edge is
        // FrameLeft, device y 0 its top.
        Reg('A', xResolution_);
        Reg('B', yResolution_);
        Reg('F', FrameLeft());
        Run(PclCommand::kScaleToDots);
        SetRotation(0);
        Run(PclCommand::kSetScalingPoints);
      }
      // Fill patterns start at the device origin, where the other
      // languages start the same brushes.
      selectedPen_ = 1;
      // The set-up command contains PW0, so the recorded width no longer holds; -1 makes the next
      // SetPenWidth with a real width write it.
      penWidth_ = -1;
      Reg('C', 0);
      Reg('D', 0);
      Run(pixelPlacement_ != 0 ? PclCommand::kSetUpVectorModeCentredPixels
                               : PclCommand::kSetUpVectorMode);
      vectorSetUp_ = 1;
    }
  }
  // Bits that are pending but not asked for stay in vectorPending_ for a later call.
  uint32_t flush = mask & vectorPending_;
  if ((flush & kPendingInputWindow) != 0) {
    if (clipKind_ == kClipOneRectangle) {
      // With the template's arithmetic, a clip of 10,20 to 110,220 goes out as IW11,21,108,218;
      // the extra inked pixel on each side brings it back to columns 10 to 109 and rows 20 to 219.
      Reg('C', clipLeft_);
      Reg('D', clipTop_);
      Reg('E', clipRight_);
      Reg('F', clipBottom_);
      // The printer inks every pixel the window's edge touches, one more
      // on each side than the window spans: the window is drawn in so that
      // the pixels kept are those of the clip (right and bottom exclusive).
      Run(PclCommand::kSetInputWindow);
    } else {
      // A page clip and a list of several rectangles both open the window to the whole frame;
      // clipKindSent_ still records which of them it was.
      Run(PclCommand::kClearInputWindow);
    }
    clipKindSent_ = clipKind_;
  }
  if ((flush & kPendingPatternTransparency) != 0)
    Reg('B', patternTransparency_).Write(PclCommand::kSetTransparency);
  if ((flush & kPendingLogicalOperation) != 0 && logicalOperations_ != 0) {
    Reg('A', logicalOperation_).Write(PclCommand::kSetMergeControl);
  }
  vectorPending_ &= ~flush;
}

// Returns to PCL if GL/2 is active, then sends the PCL settings that are both in `mask` and
// pending, even when PCL was active already. With `resetSetUp` the next EnterVectorMode repeats
// the whole set-up.
void GPcl5e::LeaveVectorMode(uint32_t mask, bool resetSetUp) {
  if (resetSetUp) vectorSetUp_ = 0;
  if (inVectorMode_ != 0) {
    Run(PclCommand::kLeaveVectorMode);
    inVectorMode_ = 0;
    cursorXInvalid_ = 1;
    cursorYInvalid_ = 1;
  }
  const uint32_t flush = mask & pclPending_;
  if ((flush & kPendingPatternTransparency) != 0) {
    Reg('C', patternTransparency_).Write(PclCommand::kSetPatternTransparency);
  }
  if ((flush & kPendingSourceTransparency) != 0) {
    Reg('B', sourceTransparency_).Write(PclCommand::kSetSourceTransparency);
  }
  if ((flush & kPendingLogicalOperation) != 0 && logicalOperations_ != 0) {
    Reg('A', logicalOperation_).Write(PclCommand::kSetLogicalOperation);
  }
  pclPending_ &= ~flush;
}

// Mode 0 selects PCL and other values GL/2. Both switches pass an empty mask, so pending settings
// are not sent here.
void GPcl5e::SetLanguageMode(int32_t mode) {
  if (mode == 0 && inVectorMode_ != 0) LeaveVectorMode(0);
  if (mode != 0 && inVectorMode_ == 0) EnterVectorMode(0);
}

// Sets the printer's value for the active language without changing patternTransparency_, the
// value the job wants. The pending bit means that the printer holds the other of the two values,
// so the printer's state is known from the two together.
void GPcl5e::SetPatternTransparency(int32_t value) {
  const uint32_t bit = kPendingPatternTransparency;
  uint32_t& pending = inVectorMode_ != 0 ? vectorPending_ : pclPending_;
  const bool differs = (pending & bit) != 0;
  // With patternTransparency_ 1 and the bit clear, the printer holds 1: asking for 0 writes and
  // sets the bit, and a later flush restores 1. Asking for 0 again then writes nothing.
  const bool write = differs ? value == patternTransparency_ : value != patternTransparency_;
  if (!write) return;
  pending ^= bit;
  if (inVectorMode_ != 0) {
    Run(value == 1 ? PclCommand::kSetTransparent : PclCommand::kSetOpaque);
  } else {
    Run(value == 1 ? PclCommand::kSetPatternTransparent : PclCommand::kSetPatternOpaque);
  }
}

// Works like SetPatternTransparency, but the setting exists in PCL alone, so a write leaves the
// vector mode and callers that need GL/2 must enter it again.
void GPcl5e::SetSourceTransparency(int32_t value) {
  const uint32_t bit = kPendingSourceTransparency;
  const bool differs = (pclPending_ & bit) != 0;
  const bool write = differs ? value == sourceTransparency_ : value != sourceTransparency_;
  if (!write) return;
  pclPending_ ^= bit;
  LeaveVectorMode(0);
  Run(value == 1 ? PclCommand::kSetSourceTransparent : PclCommand::kSetSourceOpaque);
}

void GPcl5e::SetPenWidth(int16_t width) {
  if (width == penWidth_) return;
  EnterVectorMode(0);
  // Millimetres of exactly `width` dots (a thousandth over, so that the
  // printer's rounding keeps the last dot); lines of 0 and 1 dot print two
  // dots wide, as the printer draws the other languages' thinnest lines.
  Reg('A', std::max<int32_t>(width, 2));
  Reg('B', xResolution_).Write(PclCommand::kSetPenWidth);
  // Recorded after EnterVectorMode, whose set-up may have put -1 here. The value kept is the width
  // asked for, not the widened one sent.
  penWidth_ = width;
}

void GPcl5e::SetRotation(int16_t angle) {
  if (angle == rotation_) return;
  EnterVectorMode(0);
  Reg('A', angle).Write(PclCommand::kSetRotation);
  rotation_ = angle;
}

// Applies the paint for the pen (`which` 1) or the brush (2), then its transparency: kPaintColor
// and kPaintOtherPattern print opaque, other kinds with the job's setting.
void GPcl5e::SelectPaint(int32_t colorKind, int32_t which, int32_t rasterVariant) {
  ApplyPaint(colorKind, which, rasterVariant);
  SetPatternTransparency(
      colorKind == kPaintColor || colorKind == kPaintOtherPattern ? 0 : patternTransparency_);
}

void GPcl5e::NextSubpath() {
  if ((polygonFlags_ & kPolygonMode) != 0) Run(PclCommand::kNextSubpolygon);
}

// Opens a figure. With `fill`, or inside a figure already marked kPolygonFigure, the outline is
// collected in the polygon buffer, and PM0 is sent once however often this is called; otherwise
// the lines are drawn directly with the pen's paint.
void GPcl5e::BeginFigure(bool fill) {
  if (fill) polygonFlags_ |= kPolygonFigure;
  if ((polygonFlags_ & kPolygonFigure) != 0) {
    ReleaseSavedPolygon();
    if ((polygonFlags_ & kPolygonMode) == 0) {
      Run(PclCommand::kBeginPolygon);
      polygonFlags_ |= kPolygonMode;
    }
  }
  // Lines in the buffer print nothing yet, so their paint is left to PaintPolygon.
  if ((polygonFlags_ & kPolygonMode) != 0) return;
  SetPatternTransparency(paintMask_ == kPaintPen && (penColorKind_ == kPaintColor ||
                                                     penColorKind_ == kPaintOtherPattern)
                             ? 0
                             : patternTransparency_);
  SelectPaint(penColorKind_, 1);
}

// Fills first and outlines second, so that the fill does not cover the inner half of the outline.
// Both commands use the same polygon buffer.
void GPcl5e::PaintPolygon() {
  if ((paintMask_ & kPaintBrush) != 0) {
    SelectPaint(brushColorKind_, 2);
    Reg('A', fillRule_).Write(PclCommand::kFillPolygon);
  }
  if ((paintMask_ & kPaintPen) != 0) {
    SelectPaint(penColorKind_, 1);
    Run(PclCommand::kEdgePolygon);
  }
}

// `savedFlags` is polygonFlags_ as it was before the matching BeginFigure. If the figure bit was
// already set then, an outer figure owns the polygon and closes it; otherwise the polygon is
// closed, which must come before painting, and the old flags return.
void GPcl5e::EndFigure(uint8_t savedFlags) {
  if ((savedFlags & kPolygonFigure) == (polygonFlags_ & kPolygonFigure)) return;
  Run(PclCommand::kEndPolygon);
  PaintPolygon();
  polygonFlags_ = savedFlags;
}

int16_t GPcl5e::OnBrush(GBrush* attribute) {
  // A brush without a paint keeps the paint applied before it, yet still turns filling on.
  if (GPaintBase* paint = attribute->GetPaint()) paint->ApplyAsBrush(this);
  paintMask_ |= kPaintBrush;
  return Status();
}

int16_t GPcl5e::OnNoBrush(GNoBrush*) {
  paintMask_ &= ~kPaintBrush;
  return Status();
}

int16_t GPcl5e::OnNoPen(GNoPen*) {
  paintMask_ &= ~kPaintPen;
  return Status();
}

void GPcl5e::TakePen(GPen& pen) {
  paintMask_ |= kPaintPen;
  if (GPaintBase* paint = pen.GetPaint()) paint->ApplyAsPen(this);
  // The width becomes dots through the horizontal scale, fraction dropped: 1.5 at scale 2 gives 3.
  SetPenWidth(static_cast<int16_t>(Truncate(pen.GetWidth() * static_cast<double>(scaleX_))));
}

int16_t GPcl5e::OnPen(GPen* attribute) {
  TakePen(*attribute);
  // LT is sent only to undo an earlier dashed pen.
  if (dashedLine_ != 0) {
    EnterVectorMode(0);
    Run(PclCommand::kSetSolidLines);
    dashedLine_ = 0;
  }
  return Status();
}

// Sends the dash list as a GL/2 line type. At 600 dpi, dashes of 30 and 10 give UL1,30,10 and then
// a pattern length of 40 * 25 / 600, about 1.67 mm. The dash lengths are not multiplied by the
// page scale.
int16_t GPcl5e::OnDashedPen(GDashedPen* attribute) {
  TakePen(*attribute);
  const int32_t mean = (xResolution_ + yResolution_) / 2;
  EnterVectorMode(0);
  // The dash lengths are further parameters of this command, so nothing else may be written
  // between it and the end of the loop.
  Run(PclCommand::kDefineLineType);
  int16_t sum = 0;
  for (uint32_t i = 0; i < attribute->GetDashCount(); ++i) {
    const int16_t dash = attribute->GetDashArray()[i];
    Reg('A', dash).Write(PclCommand::kDashLength);
    sum = static_cast<int16_t>(sum + dash);
  }
  Reg('A', sum);
  Reg('B', mean).Write(PclCommand::kSelectLineType);
  dashedLine_ = 1;
  return Status();
}

int16_t GPcl5e::OnCap(GCap* attribute) {
  // -1 stands for an unknown style, which leaves the printer's line end as it is. Styles 0, 1 and
  // 2 become round, square and butt.
  int32_t cap = -1;
  switch (attribute->GetStyle()) {
    case 0:
      cap = 4;
      break;
    case 1:
      cap = 2;
      break;
    case 2:
      cap = 1;
      break;
    default:
      break;
  }
  if (cap >= 0) Reg('A', cap).Write(PclCommand::kSetLineEnd);
  return Status();
}

int16_t GPcl5e::OnJoint(GJoint* attribute) {
  // Indexed by style: mitred, round, bevelled, none. Other styles are ignored.
  static constexpr int32_t kJoints[4] = {1, 4, 5, 6};
  const int32_t style = attribute->GetStyle();
  if (style >= 0 && style < 4) Reg('A', kJoints[style]).Write(PclCommand::kSetLineJoin);
  return Status();
}

int16_t GPcl5e::OnMiterJoint(GMiterJoint* attribute) {
  const int32_t limit = Truncate(attribute->GetMiterLimit());
  // The command also selects mitred joins, so no separate join command is needed. The fraction is
  // dropped: 10.7 is sent as 10.
  Reg('A', static_cast<uint16_t>(limit)).Write(PclCommand::kSetMitreLimit);
  return Status();
}

int16_t GPcl5e::OnFillMode(GFillMode* attribute) {
  if (attribute->GetMode() == 0 || attribute->GetMode() == 1) {
    // Nothing is sent here; PaintPolygon passes the rule with the fill command.
    fillRule_ = static_cast<uint8_t>(attribute->GetMode());
  }
  return Status();
}

// Only stores the clip; the callers mark the window pending, and EnterVectorMode sends it when its
// mask asks for it.
void GPcl5e::SetClipRectangle(const GRect16& rectangle) {
  clipLeft_ = rectangle.GetLeft();
  clipTop_ = rectangle.GetTop();
  clipRight_ = rectangle.GetRight();
  clipBottom_ = rectangle.GetBottom();
  clipKind_ = kClipOneRectangle;
}

int16_t GPcl5e::OnClipToPage(GClipToPage*) {
  clipKind_ = kClipPage;
  vectorPending_ |= kPendingInputWindow;
  return Status();
}

// An empty list keeps the clip that was set before, though the window is still marked to be sent
// again.
int16_t GPcl5e::OnClipToRectangle(GClipToRectangle* attribute) {
  if (attribute->GetRectangleCount() > 1) {
    clipKind_ = kClipRectangles;
  } else if (attribute->GetRectangleCount() == 1) {
    SetClipRectangle(attribute->GetRectangle(0));
  }
  vectorPending_ |= kPendingInputWindow;
  return Status();
}

int16_t GPcl5e::OnClipToSingleRectangle(GClipToSingleRectangle* attribute) {
  SetClipRectangle(attribute->GetRectangle());
  vectorPending_ |= kPendingInputWindow;
  return Status();
}

// Clipping to paths is not done.
int16_t GPcl5e::OnClipToPath(GClipToPath*) { return Status(); }

// Lays the picture frame over the printable area in PCL, turns the print direction, then gives
// GL/2 a scaling whose origin carries the page offset. Without a medium the transform is ignored.
int16_t GPcl5e::OnTransform(GTransformAttribute* attribute) {
  const GMedia* media = CurrentMedia();
  if (media == nullptr) return Status();
  GScalePair scale;
  attribute->GetScale(&scale);
  // The scales are divisors below, so a zero becomes 1.
  scaleX_ = scale.GetX() != 0.0f ? scale.GetX() : 1.0f;
  scaleY_ = scale.GetY() != 0.0f ? scale.GetY() : 1.0f;
  GPoint16 offset;
  attribute->GetOffset(&offset);
  const int32_t r = attribute->GetRotation();
  const double ox = offset.GetX();
  const double oy = offset.GetY();
  // The offset counts from the paper's corner. The frame below starts at
  // the logical page's left edge and the printable area's top: gx and gy
  // are that corner on the paper.
  const double gx = media->GetImageableOrigin().GetX() - logicalOriginX_;
  const double gy = media->GetImageableOrigin().GetY();
  const int32_t iw = media->GetImageableSize().GetX();
  const int32_t ih = media->GetImageableSize().GetY();
  const int32_t xr = media->GetXResolution() != 0 ? media->GetXResolution() : xResolution_;
  const int32_t yr = media->GetYResolution() != 0 ? media->GetYResolution() : yResolution_;

  LeaveVectorMode(0);
  // The frame is sized and anchored with direction 0; the page's own direction follows once the
  // anchor is set.
  Run(PclCommand::kSetPrintDirectionZero);
  Reg('A', iw);
  Reg('B', ih);
  Reg('C', xr);
  Reg('D', yr).Write(PclCommand::kSetPictureFrameSize);
  MoveLogicalCursor(0, static_cast<int16_t>(gy), true, true);
  Run(PclCommand::kAnchorPictureFrame);
  // Must be set before EnterVectorMode below, which would otherwise lay its default frame and
  // scaling when a set-up is due.
  pictureFrameSet_ = 1;
  appliedScaleX_ = scaleX_;
  appliedScaleY_ = scaleY_;
  appliedOffset_ = offset;
  appliedRotation_ = r;
  Reg('A', r).Write(PclCommand::kSetPrintDirection);

  EnterVectorMode(0);
  const double sx = scaleX_;
  const double sy = scaleY_;
  double e = 0;
  double f = 0;
  // e and f are the user coordinates at the frame's origin. Unrotated, gx 50, ox 100 and sx 2 give
  // e = -25. At 90 and 270 degrees the axes trade places, so e comes from the vertical values and
  // f from the horizontal ones; iw and ih enter where the origin lies at the far edge.
  switch (r) {
    case 90:
      e = (oy - gy - ih) / sy;
      f = (gx - ox) / sx;
      break;
    case 180:
      e = (ox - gx - iw) / sx;
      f = (oy - gy - ih) / sy;
      break;
    case 270:
      e = (gy - oy) / sy;
      f = (ox - gx - iw) / sx;
      break;
    default:
      e = (gx - ox) / sx;
      f = (gy - oy) / sy;
      break;
  }
  // Thousandths of a dot a unit: whole dots a unit would put a scaled page
  // up to a tenth of a percent off, several dots across a sheet.
  Reg('A', Truncate(xr * 1000.0 / sx));
  Reg('B', Truncate(yr * 1000.0 / sy));
  Reg('E', Truncate(e));
  Reg('F', Truncate(f));
  Run(PclCommand::kScaleTransformed);
  // The rotation comes before the scaling points because IR places them at the corners of the
  // frame as rotated.
  SetRotation(static_cast<int16_t>(r));
  Run(PclCommand::kSetScalingPoints);
  return Status();
}

// Records the operation and marks what the printer must be told; nothing is sent here. Mode 0
// takes the code as given and keeps the pattern transparency, mode 1 takes the low byte and
// derives it, and other modes change nothing.
int16_t GPcl5e::OnRasterOperation(GRasterOperation* attribute) {
  int32_t operation = logicalOperation_;
  int32_t pattern = patternTransparency_;
  if (attribute->GetMode() == 0) {
    operation = static_cast<int16_t>(attribute->GetRop());
  } else if (attribute->GetMode() == 1) {
    operation = attribute->GetRop() & 0xFF;
    // A high digit of A makes the pattern transparent: 0xA0 gives 1, 0xF0 gives 0.
    pattern = (operation & 0xF0) == 0xA0 ? 1 : 0;
  } else {
    return Status();
  }
  if (sourceTransparency_ == 1) {
    sourceTransparency_ = 0;
    // Toggled, not set: the wanted value flips while the printer's stays, so a printer that agreed
    // now differs and one that differed now agrees.
    pclPending_ ^= kPendingSourceTransparency;
  }
  if (pattern != patternTransparency_) {
    // PCL and GL/2 each track their own printer value, so both bits flip.
    pclPending_ ^= kPendingPatternTransparency;
    vectorPending_ ^= kPendingPatternTransparency;
    patternTransparency_ = pattern;
  }
  if (operation != logicalOperation_ && logicalOperations_ != 0) {
    // An operation has more than two values, so a toggle could not tell whether the printer
    // agrees; the bits are set, at worst repeating a value.
    pclPending_ |= kPendingLogicalOperation;
    vectorPending_ |= kPendingLogicalOperation;
  }
  logicalOperation_ = static_cast<int16_t>(operation);
  return Status();
}
