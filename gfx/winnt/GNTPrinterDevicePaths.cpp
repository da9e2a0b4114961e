// The printer device's path drawing: stroke, fill, stroke-and-fill and paint
// calls become one path command (or a rectangle command) carrying the call's
// drawing bundle; the engine's clip objects become clip attributes; mixes and
// ROP4 values become raster operations.
//
// Engine coordinates are 28.4 fixed point and become 16-bit device pixels by
// an arithmetic shift right by 4 (the floor of value / 16), truncated to 16
// bits. Clip rectangles are integers already and are only truncated.
// Rectangles are always kept normalised.
//
// Curves stay Bezier curves: paths go to the printer as vectors.
#include <cstring>
#include <memory>
#include <vector>

#include "ddi/DdiClip.h"
#include "ddi/DdiPath.h"
#include "graphics/GBrush.h"
#include "graphics/GCap.h"
#include "graphics/GClipBase.h"
#include "graphics/GFillMode.h"
#include "graphics/GGraphicBundle.h"
#include "graphics/GJoint.h"
#include "graphics/GPathGraphic.h"
#include "graphics/GPen.h"
#include "graphics/GPointArray.h"
#include "graphics/GPointListGraphicBase.h"
#include "graphics/GRasterOperation.h"
#include "pdl/GPdlDeviceBase.h"
#include "winnt/GNTPrinterDevice.h"

namespace {

// Rectangle lists of a clip with the recorder's option flag set go out as
// rectangles only up to this count; beyond it as a clip path.
constexpr ULONG kClipRectangleLimit = 100;
// The engine's answer to an enumeration start whose count passes the limit.
constexpr ULONG kTooManyRectangles = 0xFFFFFFFFu;
constexpr ULONG kRectanglesPerBatch = 8;
// Back ends read the high byte 0xA0 .. 0xAF as a transparent background.
constexpr uint16_t kTransparentBackground = 0xA0;

int16_t PixelFromFix(FIX value) { return static_cast<int16_t>(value >> 4); }

GRect16 NormalisedRect(int16_t left, int16_t top, int16_t right, int16_t bottom) {
  GRect16 rectangle(left, top, right, bottom);
  rectangle.Normalize();
  return rectangle;
}

GRect16 RectFromRectl(const RECTL& rect) {
  return NormalisedRect(static_cast<int16_t>(rect.left), static_cast<int16_t>(rect.top),
                        static_cast<int16_t>(rect.right), static_cast<int16_t>(rect.bottom));
}

// The path's bounds in pixels, normalised.
GRect16 RectangleFromPathBounds(PATHOBJ* path) {
  RECTFX bounds{};
  PATHOBJ_vGetBounds(path, &bounds);
  return NormalisedRect(PixelFromFix(bounds.xLeft), PixelFromFix(bounds.yTop),
                        PixelFromFix(bounds.xRight), PixelFromFix(bounds.yBottom));
}

// A plain rectangle: four straight points, each on a corner of the path's
// bounds, and the path is no ellipse. Being on corners is not enough by
// itself: a Z or a bow tie through the four corners, a closed figure that
// visits one corner twice, or an open three-sided figure would be drawn as
// the whole rectangle. So the figure must be closed, visit four different
// corners and run along the bounds from corner to corner (no diagonal edge);
// anything else stays a path.
bool IsPathRectangle(PATHOBJ* path, const PATHDATA& batch) {
  if ((path->fl & PO_ELLIPSE) != 0 || (batch.flags & PD_BEZIERS) != 0) return false;
  if ((batch.flags & PD_CLOSEFIGURE) == 0) return false;
  if (batch.count != 4 || batch.pptfx == nullptr) return false;
  const GRect16 bounds = RectangleFromPathBounds(path);
  GPoint16 corners[4];
  for (ULONG i = 0; i < batch.count; ++i) {
    const int16_t x = PixelFromFix(batch.pptfx[i].x);
    const int16_t y = PixelFromFix(batch.pptfx[i].y);
    if (x != bounds.GetLeft() && x != bounds.GetRight()) return false;
    if (y != bounds.GetTop() && y != bounds.GetBottom()) return false;
    corners[i] = GPoint16(x, y);
  }
  for (ULONG i = 0; i < 4; ++i) {
    const GPoint16& from = corners[i];
    const GPoint16& to = corners[(i + 1) % 4];
    if (from == to || (from.GetX() != to.GetX() && from.GetY() != to.GetY())) return false;
  }
  // Four edges along the bounds without a repeated neighbour can still
  // return to a corner ((0,0), (9,0), (9,9), (9,0)): opposite points must
  // differ too.
  return corners[0] != corners[2] && corners[1] != corners[3];
}

// Points of a batch converted on the stack; longer batches take a block.
constexpr ULONG kStackPoints = 64;

// The piece for one batch, holding the batch's points in pixels in a block
// of its own: a batch that begins a sub-path starts at its first point, any
// other continues from the current point. The points are converted into a
// buffer, lent to the piece and copied once into its own storage (Retain).
GGraphicBase* PieceFromPathData(const PATHDATA& batch) {
  GPoint16 onStack[kStackPoints];
  std::unique_ptr<GPoint16[]> onHeap;
  GPoint16* points = onStack;
  if (batch.count > kStackPoints) {
    onHeap.reset(new GPoint16[batch.count]);
    points = onHeap.get();
  }
  for (ULONG i = 0; i < batch.count; ++i)
    points[i] = GPoint16(PixelFromFix(batch.pptfx[i].x), PixelFromFix(batch.pptfx[i].y));
  const GPointArray lent(points, static_cast<uint32_t>(batch.count));
  const bool begins = (batch.flags & PD_BEGINSUBPATH) != 0;
  GPointListGraphicBase* piece = nullptr;
  if ((batch.flags & PD_BEZIERS) != 0) {
    piece = begins ? static_cast<GPointListGraphicBase*>(new GPolyBezierGraphic(lent, nullptr))
                   : new GPolyBezierToGraphic(lent, nullptr);
  } else {
    piece = begins ? static_cast<GPointListGraphicBase*>(new GPolyLineGraphic(lent, nullptr))
                   : new GPolyLineToGraphic(lent, nullptr);
  }
  piece->Retain();
  // Without storage of its own the piece keeps no points rather than the
  // buffer's, which end with this call.
  if (!piece->GetPointArray().IsOwned()) piece->SetPoints(GPointArray());
  return piece;
}

// Hands the finished sub-path `current` to where it belongs: into the
// innermost suspended sub-path, which becomes current again, or (when none is
// suspended) into the result.
void UnwindOne(std::unique_ptr<GPathGraphic>& current,
               std::vector<std::unique_ptr<GPathGraphic>>& suspended) {
  std::unique_ptr<GPathGraphic> outer = std::move(suspended.back());
  suspended.pop_back();
  if (current != nullptr) outer->AddChild(current.release());
  current = std::move(outer);
}

// A brush of one solid colour (not a pattern).
bool IsSolidBrush(const BRUSHOBJ* brush) {
  return brush != nullptr && brush->iSolidColor != 0xFFFFFFFFu;
}

// A bundle no command took.
void DisposeBundle(GGraphicBundle* bundle) {
  if (bundle != nullptr && bundle->References() == 0) delete bundle;
}

GRasterOperation* NewRasterOperation(uint16_t code) {
  return new GRasterOperation(code, GRasterOperation::kForegroundAndBackground,
                              GGraphicBundle::kRasterOperationId);
}

// The attribute held in `slot` when it may go into another bundle: a device
// has applied it since it was last handed out (its changed flag is clear).
// It is marked changed, so that its new bundle applies it. Otherwise (none
// held, or one a bundle still waits to apply) `make()` gives a new one, which
// the slot keeps from then on.
template <class T, class Make>
T* SharedOrMade(GCountedPtr& slot, Make make) {
  auto* held = static_cast<T*>(slot.Get());
  if (held != nullptr && held->IsChanged() == 0) {
    held->MarkChanged();
    return held;
  }
  T* made = make();
  slot = made;
  return made;
}

}  // namespace

// --- The four path calls ------------------------------------------------------------

BOOL GNTPrinterDevice::StrokePath(PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform,
                                  BRUSHOBJ* brush, POINTL* brushOrigin, LINEATTRS* lineAttributes,
                                  MIX mix) {
  return DrawPath(path, clip, transform, brush, lineAttributes, nullptr, brushOrigin, mix, 0);
}

BOOL GNTPrinterDevice::FillPath(PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brushOrigin,
                                MIX mix, FLONG options) {
  return DrawPath(path, clip, nullptr, nullptr, nullptr, brush, brushOrigin, mix, options);
}

BOOL GNTPrinterDevice::StrokeAndFillPath(PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform,
                                         BRUSHOBJ* strokeBrush, LINEATTRS* lineAttributes,
                                         BRUSHOBJ* fillBrush, POINTL* brushOrigin, MIX fillMix,
                                         FLONG options) {
  return DrawPath(path, clip, transform, strokeBrush, lineAttributes, fillBrush, brushOrigin,
                  fillMix, options);
}

BOOL GNTPrinterDevice::Paint(CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brushOrigin, MIX mix) {
  // The region itself is the shape, so the fill carries no clip of its own,
  // only the rule that makes its outline the region.
  PATHOBJ* outline = clip != nullptr ? CLIPOBJ_ppoGetPath(clip) : nullptr;
  const FLONG rule = clip != nullptr ? ClipPathFillMode(clip, 0) : 0;
  const BOOL result =
      DrawPath(outline, nullptr, nullptr, nullptr, nullptr, brush, brushOrigin, mix, rule);
  if (outline != nullptr) EngDeletePath(outline);
  return result;
}

BOOL GNTPrinterDevice::DrawPath(PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform,
                                BRUSHOBJ* strokeBrush, LINEATTRS* lineAttributes,
                                BRUSHOBJ* fillBrush, POINTL* brushOrigin, MIX mix, FLONG options) {
  if (CheckCallState(kOpDraw) != kCallAllowed || GetIgnoreOutput() != 0) return TRUE;

  // While an application records a path, the converted path joins the
  // recorded one and is drawn (with the recorder's bundle) when it ends.
  const bool recording = GetPathDepth() > 0;
  GGraphicBundle* bundle = nullptr;
  if (!recording) {
    bundle = BuildDrawingBundle(clip, fillBrush, brushOrigin, strokeBrush, brushOrigin,
                                lineAttributes, transform, mix);
    if (bundle != nullptr) bundle->AddChild(BundleFillMode(options));
  }

  GGraphicBase* converted = PathFromPathObj(path, bundle);
  if (converted == nullptr) {
    DisposeBundle(bundle);
    return TRUE;
  }

  if (recording) {
    GPathGraphic* recorded = GetOrCreateCurrentPath();
    converted->Retain();
    recorded->AddChild(converted);
    return TRUE;
  }

  const int16_t status = SubmitCommand(converted);
  if (status != 0) {
    SetEngineError(status);
    SetJobState(kJobFailed);
    return static_cast<BOOL>(DDI_ERROR);
  }
  return TRUE;
}

// --- Paths ------------------------------------------------------------------------

GGraphicBase* GNTPrinterDevice::PathFromPathObj(PATHOBJ* path, GGraphicBundle* bundle) {
  return ConvertPath(path, bundle, true);
}

GGraphicBase* GNTPrinterDevice::ConvertPath(PATHOBJ* path, GGraphicBundle* bundle,
                                            bool allowRectangle) {
  if (path == nullptr) return nullptr;
  PATHOBJ_vEnumStart(path);

  std::unique_ptr<GPathGraphic> result;
  std::unique_ptr<GPathGraphic> current;
  std::vector<std::unique_ptr<GPathGraphic>> suspended;
  int32_t open = 0;
  BOOL more = FALSE;
  do {
    PATHDATA batch{};
    more = PATHOBJ_bEnum(path, &batch);
    // A batch without points draws nothing (an empty path enumerates as one).
    if (batch.count == 0 || batch.pptfx == nullptr) continue;

    if (allowRectangle && more == FALSE && result == nullptr && IsPathRectangle(path, batch))
      return new GRectangleGraphic(RectangleFromPathBounds(path), bundle);

    if (result == nullptr) result = std::make_unique<GPathGraphic>(bundle, 0);
    if ((batch.flags & PD_BEGINSUBPATH) != 0 || open == 0) {
      if (current != nullptr) {
        if (open > 0) {
          suspended.push_back(std::move(current));
        } else {
          result->AddChild(current.release());
        }
      }
      current = std::make_unique<GPathGraphic>();
      ++open;
    }
    current->AddChild(PieceFromPathData(batch));

    if ((batch.flags & PD_ENDSUBPATH) != 0) {
      if (open > 0) --open;
      if ((batch.flags & PD_CLOSEFIGURE) != 0) current->MarkClosed();
      if (!suspended.empty()) {
        UnwindOne(current, suspended);
      } else if (more != FALSE) {
        result->AddChild(current.release());
      }
    }
  } while (more != FALSE);

  if (result == nullptr) return nullptr;
  while (!suspended.empty()) UnwindOne(current, suspended);
  if (current != nullptr) result->AddChild(current.release());
  return result.release();
}

int32_t GNTPrinterDevice::GetPathDepth() { return GetRecordedPathDepth(); }

int32_t GNTPrinterDevice::IsClosedRenderMode(const int16_t* renderMode) {
  return renderMode != nullptr && *renderMode == kClosedRenderMode ? 1 : 0;
}

// --- Bundles ----------------------------------------------------------------------

GGraphicBundle* GNTPrinterDevice::BuildDrawingBundle(CLIPOBJ* clip, BRUSHOBJ* fillBrush,
                                                     POINTL* fillOrigin, BRUSHOBJ* strokeBrush,
                                                     POINTL* strokeOrigin,
                                                     LINEATTRS* lineAttributes, XFORMOBJ* transform,
                                                     MIX mix) {
  auto* bundle = new GGraphicBundle;
  GGraphicBundle::GDrawingAttributes attributes;
  attributes.clip = BundleClip(clip);
  attributes.brush = BundleBrush(fillBrush, fillOrigin, mix);
  attributes.pen = BundlePen(strokeBrush, strokeOrigin, mix, lineAttributes, transform);
  if (lineAttributes != nullptr) {
    attributes.joint = BundleJoint(lineAttributes);
    attributes.cap = BundleCap(lineAttributes);
  }
  if (GetWatermarkMode() != 0) {
    attributes.rasterOperation = WatermarkRasterOperation();
  } else if (mix != kNoMix) {
    attributes.rasterOperation = BundleRasterOperation(mix);
  }
  bundle->SetDrawingAttributes(attributes);
  return bundle;
}

GGraphicBundle* GNTPrinterDevice::BuildTextBundle(CLIPOBJ* clip, BRUSHOBJ* textBrush) {
  auto* bundle = new GGraphicBundle;
  if (GClipBase* converted = BundleClip(clip)) bundle->SetClip(converted);
  bundle->SetBrush(TextBrushFromBrushObj(textBrush, nullptr, 0));
  if (GetWatermarkMode() != 0) bundle->SetRasterOperation(WatermarkRasterOperation());
  return bundle;
}

// --- Shared bundle parts ----------------------------------------------------------

void GNTPrinterDevice::ForgetPageAttributes() {
  for (GClipPathEntry& entry : clipPaths_) entry = GClipPathEntry{};
  clipPathUse_ = 0;
  shared_ = GSharedAttributes{};
  reusedBrushes_.Clear();
  reusedPens_.Clear();
  reusedDashedPens_.Clear();
  canClipToPath_ = -1;
}

GClipBase* GNTPrinterDevice::BundleClip(CLIPOBJ* clip) {
  if (GetCurrentClip() == nullptr && (clip == nullptr || clip->iDComplexity == DC_TRIVIAL))
    return SharedOrMade<GClipBase>(shared_.clipToPage, [] { return new GClipToPage; });
  return ClipFromClipObj(clip);
}

GBrush* GNTPrinterDevice::BundleBrush(BRUSHOBJ* brush, POINTL* brushOrigin, MIX mix) {
  if (brush == nullptr && GetWatermarkMode() == 0)
    return SharedOrMade<GBrush>(shared_.noBrush,
                                [&] { return new GNoBrush(GGraphicBundle::kBrushId); });
  if (GBrush* reused = ReusedSolidBrush(brush)) return reused;
  GBrush* made = BrushFromBrushObj(brush, brushOrigin, mix);
  if (IsSolidBrush(brush) && GetWatermarkMode() == 0 && made->isA() == GBrush::kClassId)
    reusedBrushes_.Keep(made);
  return made;
}

GPen* GNTPrinterDevice::BundlePen(BRUSHOBJ* strokeBrush, POINTL* brushOrigin, MIX mix,
                                  LINEATTRS* lineAttributes, XFORMOBJ* transform) {
  if (strokeBrush == nullptr) return SharedOrMade<GPen>(shared_.noPen, [] { return new GNoPen; });
  if (GPen* reused = ReusedSolidPen(strokeBrush, lineAttributes)) return reused;
  GPen* made = PenFromLineAttrs(strokeBrush, brushOrigin, mix, lineAttributes, transform);
  if (IsSolidBrush(strokeBrush)) {
    if (made->isA() == GPen::kClassId) reusedPens_.Keep(made);
    if (made->isA() == GDashedPen::kClassId) reusedDashedPens_.Keep(made);
  }
  return made;
}

GJoint* GNTPrinterDevice::BundleJoint(LINEATTRS* lineAttributes) {
  if (lineAttributes == nullptr) return nullptr;
  auto make = [lineAttributes] { return JointFromLineAttrs(lineAttributes); };
  switch (lineAttributes->iJoin) {
    case JOIN_MITER:
      if (shared_.miterLimit != lineAttributes->eMiterLimit) shared_.miterJoint = nullptr;
      shared_.miterLimit = lineAttributes->eMiterLimit;
      return SharedOrMade<GJoint>(shared_.miterJoint, make);
    case JOIN_ROUND:
      return SharedOrMade<GJoint>(shared_.joints[1], make);
    case JOIN_BEVEL:
      return SharedOrMade<GJoint>(shared_.joints[2], make);
    default:
      return SharedOrMade<GJoint>(shared_.joints[0], make);
  }
}

GCap* GNTPrinterDevice::BundleCap(LINEATTRS* lineAttributes) {
  if (lineAttributes == nullptr) return nullptr;
  auto make = [lineAttributes] { return CapFromLineAttrs(lineAttributes); };
  switch (lineAttributes->iEndCap) {
    case ENDCAP_ROUND:
      return SharedOrMade<GCap>(shared_.caps[1], make);
    case ENDCAP_SQUARE:
      return SharedOrMade<GCap>(shared_.caps[2], make);
    default:
      return SharedOrMade<GCap>(shared_.caps[0], make);
  }
}

GRasterOperation* GNTPrinterDevice::BundleRasterOperation(MIX mix) {
  const uint8_t foreground = Rop3FromRop2(mix & 0xFF);
  const uint8_t background = Rop3FromRop2((mix >> 8) & 0xFF);
  const auto code = static_cast<uint16_t>(background << 8 | foreground);
  if (shared_.rasterOperationCode != code) shared_.rasterOperation = nullptr;
  shared_.rasterOperationCode = code;
  return SharedOrMade<GRasterOperation>(shared_.rasterOperation,
                                        [code] { return NewRasterOperation(code); });
}

GFillMode* GNTPrinterDevice::BundleFillMode(FLONG options) {
  if ((options & FP_ALTERNATEMODE) != 0) {
    return SharedOrMade<GFillMode>(shared_.fillModes[0],
                                   [] { return new GFillMode(GFillMode::kAlternate, 0); });
  }
  if ((options & FP_WINDINGMODE) != 0) {
    return SharedOrMade<GFillMode>(shared_.fillModes[1],
                                   [] { return new GFillMode(GFillMode::kWinding, 0); });
  }
  return nullptr;
}

// --- Raster operations ------------------------------------------------------------

uint8_t GNTPrinterDevice::Rop3FromRop2(uint32_t rop2) {
  // ROP3 codes that use only the pattern and the destination, for ROP2 1..16.
  static constexpr uint8_t kRop3[16] = {0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A, 0x5F,
                                        0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA, 0xFF};
  if (rop2 < 1 || rop2 > 16) return 0xF0;
  return kRop3[rop2 - 1];
}

GRasterOperation* GNTPrinterDevice::RasterOperationFromMix(MIX mix) {
  const uint8_t foreground = Rop3FromRop2(mix & 0xFF);
  const uint8_t background = Rop3FromRop2((mix >> 8) & 0xFF);
  return NewRasterOperation(static_cast<uint16_t>(background << 8 | foreground));
}

uint8_t GNTPrinterDevice::BackEndRop3FromRop2(uint32_t rop2) const {
  GPdlDeviceBase* backEnd = GetBackEnd();
  if (backEnd == nullptr) return Rop3FromRop2(rop2);
  return static_cast<uint8_t>(backEnd->MapRop2ToRop3(static_cast<int16_t>(rop2)) & 0xFF);
}

GRasterOperation* GNTPrinterDevice::RasterOperationFromMixForBackEnd(MIX mix) {
  const uint8_t foreground = BackEndRop3FromRop2(mix & 0xFF);
  const uint8_t background = BackEndRop3FromRop2((mix >> 8) & 0xFF);
  return NewRasterOperation(static_cast<uint16_t>(background << 8 | foreground));
}

GRasterOperation* GNTPrinterDevice::RasterOperationFromRop4(ROP4 rop4) {
  return NewRasterOperation(static_cast<uint16_t>(rop4));
}

GRasterOperation* GNTPrinterDevice::WatermarkRasterOperation() {
  // The back end's copy-pen operation over a transparent background, so that
  // the watermark leaves what is under it visible.
  uint16_t copyPen = Rop3FromRop2(R2_COPYPEN);
  if (GPdlDeviceBase* backEnd = GetBackEnd())
    copyPen = static_cast<uint16_t>(backEnd->MapRop2ToRop3(static_cast<int16_t>(R2_COPYPEN)));
  const uint16_t background = static_cast<uint16_t>((copyPen >> 8) | kTransparentBackground);
  return NewRasterOperation(static_cast<uint16_t>(background << 8 | (copyPen & 0xFF)));
}

// --- Clips ------------------------------------------------------------------------

GClipBase* GNTPrinterDevice::ClipFromClipObj(CLIPOBJ* clip) {
  // A clip path an application set through the path escapes overrides the
  // engine's clip.
  if (GClipBase* recorded = GetCurrentClip()) return static_cast<GClipBase*>(recorded->Clone());
  if (clip == nullptr || clip->iDComplexity == DC_TRIVIAL) return new GClipToPage;
  if (clip->iDComplexity == DC_RECT) {
    return new GClipToRectangle(RectFromRectl(clip->rclBounds), GClipBase::kInside,
                                GClipBase::kAlternate, GGraphicBundle::kClipId);
  }
  if (clip->iDComplexity != DC_COMPLEX) return nullptr;
  if (UsesClipRectangleList(clip)) return ClipRectanglesFromClipObj(clip, 0);
  if (clip->iMode == TC_RECTANGLES) {
    // A region kept as a clip path had more rectangles than the limit.
    if (GClipBase* kept = KeptClipPath(clip)) return kept;
    if (GClipBase* rectangles = ClipRectanglesFromClipObj(clip, kClipRectangleLimit))
      return rectangles;
    return ClipPathFromClipObj(clip);
  }
  if (clip->iMode == TC_PATHOBJ) return ClipPathFromClipObj(clip);
  return nullptr;
}

GClipBase* GNTPrinterDevice::ClipRectanglesFromClipObj(CLIPOBJ* clip, ULONG limit) {
  const ULONG count = CLIPOBJ_cEnumStart(clip, FALSE, CT_RECTANGLES, CD_ANY, limit);
  if (limit != 0 && count == kTooManyRectangles) return nullptr;
  std::vector<GRect16> rectangles;
  BOOL more = FALSE;
  do {
    ENUMRECTS8 batch{};
    more = CLIPOBJ_bEnum(clip, sizeof batch, reinterpret_cast<ULONG*>(&batch));
    const ULONG taken = batch.c < kRectanglesPerBatch ? batch.c : kRectanglesPerBatch;
    for (ULONG i = 0; i < taken; ++i) rectangles.push_back(RectFromRectl(batch.arcl[i]));
  } while (more != FALSE);
  return new GClipToRectangle(rectangles, GClipBase::kInside, GClipBase::kAlternate,
                              GGraphicBundle::kClipId);
}

FLONG GNTPrinterDevice::ClipPathFillMode(const CLIPOBJ* clip, FLONG either) {
  return clip->iMode != TC_RECTANGLES ? FP_ALTERNATEMODE : either;
}

GClipBase* GNTPrinterDevice::KeptClipPath(CLIPOBJ* clip) {
  // The same region with the same bounds and mode on the same page: the
  // clip made for it before, shared. (A region moved for another band has
  // other bounds.)
  if (clip->iUniq == 0) return nullptr;
  for (GClipPathEntry& entry : clipPaths_) {
    if (entry.uniq == clip->iUniq && !entry.clip.IsEmpty() &&
        std::memcmp(&entry.bounds, &clip->rclBounds, sizeof(RECTL)) == 0 &&
        entry.mode == clip->iMode) {
      entry.used = ++clipPathUse_;
      // Marked changed for the bundle it goes into, like the shared
      // attributes; while a bundle still waits to apply it, a copy.
      auto* made = static_cast<GClipBase*>(entry.clip.Get());
      if (made->IsChanged() != 0) return static_cast<GClipBase*>(made->Clone());
      made->MarkChanged();
      return made;
    }
  }
  return nullptr;
}

GClipBase* GNTPrinterDevice::ClipPathFromClipObj(CLIPOBJ* clip) {
  if (GClipBase* kept = KeptClipPath(clip)) return kept;
  GClipPathEntry* oldest = &clipPaths_[0];
  for (GClipPathEntry& entry : clipPaths_) {
    if (entry.used < oldest->used) oldest = &entry;
  }
  PATHOBJ* outline = CLIPOBJ_ppoGetPath(clip);
  if (outline == nullptr) return nullptr;
  // A clip needs a path, so the outline never becomes a rectangle command.
  GGraphicBase* converted = ConvertPath(outline, nullptr, false);
  EngDeletePath(outline);
  if (converted == nullptr) return nullptr;
  auto* result = new GClipToPath(static_cast<GPathGraphic*>(converted), GClipBase::kInside,
                                 GClipBase::kAlternate, GGraphicBundle::kClipId);
  if (clip->iUniq != 0) {
    oldest->clip = result;
    oldest->uniq = clip->iUniq;
    oldest->bounds = clip->rclBounds;
    oldest->mode = clip->iMode;
    oldest->used = ++clipPathUse_;
  }
  return result;
}
