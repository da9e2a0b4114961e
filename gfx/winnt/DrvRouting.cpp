// The drawing entry points (brushes, paths, paint, bit-block transfers) and
// the conversions they make for a device that takes clip regions only as
// rectangle lists: cosmetic lines cut by the engine, rectangles filled with
// the clip region, pattern transfers filled as one polygon.
#include <algorithm>
#include <cstdlib>

#include "ddi/DdiSurface.h"
#include "winnt/DrvEntry.h"
#include "winnt/DrvEntryFrame.h"
#include "winnt/DrvRoutingPriv.h"
#include "winnt/GNTPrinterDevice.h"
#include "winnt/GSurfaceFormat.h"

namespace {

// The frame of the drawing entry points: a surface that is not the driver's
// answers FALSE; once its device is found the answer is TRUE unless `draw`
// says otherwise, and an exception inside the drawing loses the drawing and
// answers TRUE.
template <typename Draw>
BOOL DrawThroughDevice(SURFOBJ* surface, Draw draw) {
  return RunEntryPoint<BOOL>(FALSE, [&](BOOL& result) -> BOOL {
    GNTPrinterDevice* device = DeviceOfSurface(surface);
    if (device == nullptr) return FALSE;
    result = TRUE;
    return draw(device);
  });
}

// The stretch mode of transfers into the band bitmap.
constexpr ULONG kHalftoneStretchMode = 4;  // HALFTONE
// The brush colour of a pattern brush.
constexpr ULONG kPatternBrushColour = 0xFFFFFFFF;
// White in every bitmap format the engine erases with.
constexpr ULONG kEraseWhite = 0xFFFFFFFF;

// Points of the polygon ClipRegionToPolygon builds: the top edge in the
// middle, the left side growing down from it, the right side up from it.
constexpr int kPolygonPoints = 1024;
constexpr int kPolygonTopLeft = 511;
constexpr int kPolygonTopRight = 512;
constexpr int kPolygonLowest = 1;
constexpr int kPolygonHighest = 1022;

bool SamePoint(const POINTFIX& a, const POINTFIX& b) { return a.x == b.x && a.y == b.y; }

// A pixel coordinate in 28.4; false when it does not fit.
bool ToFix(LONG value, FIX* fixed) {
  int64_t scaled = static_cast<int64_t>(value) * 16;
  if (scaled < INT32_MIN || scaled > INT32_MAX) return false;
  *fixed = static_cast<FIX>(scaled);
  return true;
}

// The polygon's point buffer: the left chain grows down from the top-left
// corner, the right chain up from the top-right one.
class GPolygonBuilder {
 public:
  bool Start(const RECTL& first) {
    return Put(kPolygonTopLeft, first.left, first.top) &&
           Put(kPolygonTopRight, first.right, first.top);
  }
  bool AddLeft(LONG x, LONG y) { return Put(left_--, x, y); }
  bool AddRight(LONG x, LONG y) { return Put(right_++, x, y); }
  // The path from the lowest used position to the highest, closed.
  PATHOBJ* MakePath() {
    GEnginePath path(EngCreatePath());
    if (path == nullptr) return nullptr;
    int lowest = left_ + 1;
    int highest = right_ - 1;
    if (PATHOBJ_bMoveTo(path.get(), points_[lowest]) == FALSE ||
        PATHOBJ_bPolyLineTo(path.get(), &points_[lowest + 1],
                            static_cast<ULONG>(highest - lowest)) == FALSE ||
        PATHOBJ_bCloseFigure(path.get()) == FALSE)
      return nullptr;
    return path.release();
  }

 private:
  bool Put(int position, LONG x, LONG y) {
    if (position < kPolygonLowest || position > kPolygonHighest) return false;
    return ToFix(x, &points_[position].x) && ToFix(y, &points_[position].y);
  }

  POINTFIX points_[kPolygonPoints] = {};
  int left_ = kPolygonTopLeft - 1;
  int right_ = kPolygonTopRight + 1;
};

// Whether `next` continues the stack of rectangles ending at `bottom`
// between `left` and `right`: it starts where the last one ended and
// overlaps it horizontally.
bool ContinuesStack(const RECTL& next, LONG left, LONG right, LONG bottom) {
  return next.top == bottom && next.left < right && next.right > left;
}

// A device that takes clip regions only as rectangle lists cannot stroke a
// complex clip: the engine cuts the cosmetic line into its visible runs,
// and the runs go to the device as a path of their own without a clip.
BOOL StrokeClippedLines(GNTPrinterDevice* device, SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip,
                        XFORMOBJ* transform, BRUSHOBJ* brush, POINTL* brushOrigin,
                        LINEATTRS* lineAttributes, MIX mix) {
  if (lineAttributes != nullptr && (lineAttributes->fl & LA_GEOMETRIC) != 0) return FALSE;
  GEnginePath runs(EngCreatePath());
  if (runs == nullptr) return FALSE;
  PATHOBJ_vEnumStartClipLines(path, clip, surface, lineAttributes);
  CLIPLINE line{};  // room for one run
  bool anyRun = false;
  BOOL more = FALSE;
  do {
    more = PATHOBJ_bEnumClipLines(path, sizeof line, &line);
    for (ULONG i = 0; i < std::min<ULONG>(line.c, 1); ++i) {
      POINTFIX start = ClipLineRunPoint(line.ptfxA, line.ptfxB, line.arun[i].iStart);
      POINTFIX stop = ClipLineRunPoint(line.ptfxA, line.ptfxB, line.arun[i].iStop);
      PATHOBJ_bMoveTo(runs.get(), start);
      PATHOBJ_bPolyLineTo(runs.get(), &stop, 1);
      anyRun = true;
    }
  } while (more != FALSE);
  if (!anyRun) return TRUE;
  return device->StrokePath(runs.get(), nullptr, transform, brush, brushOrigin, lineAttributes,
                            mix);
}

// A rectangle filled through a complex clip is the clip region cut to the
// rectangle: the region's path is filled with the rectangle as its clip,
// under the rule that makes the path the region (a rectangle fills alike
// under either). Any other path cannot be filled through such a clip
// (FALSE).
BOOL FillRectangleThroughClip(GNTPrinterDevice* device, PATHOBJ* path, CLIPOBJ* clip,
                              BRUSHOBJ* brush, POINTL* brushOrigin, MIX mix, FLONG options) {
  RECTL bounds{};
  if (!PathIsRectangle(path, &bounds)) return FALSE;
  GEnginePath region(CLIPOBJ_ppoGetPath(clip));
  if (region == nullptr) return FALSE;
  GEngineClip rectangle(MakeRectClip(bounds, 0));
  if (rectangle == nullptr) return FALSE;
  return device->FillPath(region.get(), rectangle.get(), brush, brushOrigin, mix,
                          GNTPrinterDevice::ClipPathFillMode(clip, options));
}

// A transfer that only paints the pattern becomes a fill of the clip region
// with the brush. True when it was converted (its result in `*result`).
// The polygon of a stack of rectangles is simple: it fills alike under
// either rule.
bool FillPatternTransfer(GNTPrinterDevice* device, CLIPOBJ* clip, const RECTL* target,
                         BRUSHOBJ* brush, POINTL* brushOrigin, ROP4 rop4, BOOL* result) {
  ULONG foreground = MixFromPatternRop3(rop4 & 0xFF);
  ULONG background = MixFromPatternRop3((rop4 >> 8) & 0xFF);
  if (foreground == 0 || background == 0) return false;
  GEnginePath path;
  GEngineClip replacement;
  if (clip->iMode != TC_RECTANGLES) {
    path.reset(CLIPOBJ_ppoGetPath(clip));
    if (target != nullptr) replacement.reset(MakeRectClip(*target, 0));
  } else {
    path.reset(ClipRegionToPolygon(clip));
  }
  if (path == nullptr) return false;
  *result = device->FillPath(path.get(), replacement.get(), brush, brushOrigin,
                             background << 8 | foreground,
                             GNTPrinterDevice::ClipPathFillMode(clip, FP_WINDINGMODE));
  return true;
}

// Draws a path call into the band: the path scaled to the band (and scaling
// suspended while the engine draws it), once per band piece of the clip.
template <typename Draw>
BOOL DrawPathInBand(GNTBandingSurface& band, PATHOBJ* path, CLIPOBJ* clip, Draw draw) {
  GBandDrawingScope scope(band);
  const bool scaled = band.ScalePath(&path) != 0;
  if (scaled) band.SuspendScaling();
  BOOL result = DrawBandPieces(band, clip, [&](CLIPOBJ* piece) { return draw(path, piece); });
  if (scaled) band.ResumeScaling();
  return result;
}

// Draws a transfer into the band: the target rectangle scaled to the band,
// once per band piece of the clip.
template <typename Draw>
BOOL TransferInBand(GNTBandingSurface& band, const RECTL* target, CLIPOBJ* clip, Draw draw) {
  GBandDrawingScope scope(band);
  if (target == nullptr) return FALSE;
  RECTL scaled = *target;
  band.ScaleRect(&scaled);
  return DrawBandPieces(band, clip, [&](CLIPOBJ* piece) { return draw(&scaled, piece); });
}

}  // namespace

// --- Helpers ---------------------------------------------------------------------------------

ULONG MixFromPatternRop3(uint32_t rop3) {
  // The ROP3s that depend on the pattern alone, in the order of their mixes.
  static constexpr uint8_t kPatternRop3[16] = {0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A, 0x5F,
                                               0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA, 0xFF};
  for (ULONG i = 0; i < 16; ++i)
    if (kPatternRop3[i] == rop3) return i + 1;
  return 0;
}

POINTFIX ClipLineRunPoint(POINTFIX a, POINTFIX b, LONG index) {
  const int64_t dx = static_cast<int64_t>(b.x) - a.x;
  const int64_t dy = static_cast<int64_t>(b.y) - a.y;
  const int64_t length = std::max(std::llabs(dx), std::llabs(dy));
  if (length == 0) return a;
  const int64_t step = static_cast<int64_t>(index) * 16;
  return POINTFIX{static_cast<FIX>(a.x + step * dx / length),
                  static_cast<FIX>(a.y + step * dy / length)};
}

bool PathIsRectangle(PATHOBJ* path, RECTL* bounds) {
  if (path == nullptr) return false;
  PATHOBJ_vEnumStart(path);
  PATHDATA data{};
  if (PATHOBJ_bEnum(path, &data) != FALSE) return false;  // more than one batch
  if ((data.flags & PD_CLOSEFIGURE) == 0 || (data.flags & PD_BEZIERS) != 0) return false;
  const POINTFIX* p = data.pptfx;
  if (p == nullptr) return false;
  if (data.count != 4 && !(data.count == 5 && SamePoint(p[4], p[0]))) return false;
  const bool horizontalFirst =
      p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x;
  const bool verticalFirst =
      p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y;
  if (!horizontalFirst && !verticalFirst) return false;
  if (bounds != nullptr) {
    bounds->left = std::min({p[0].x, p[1].x, p[2].x, p[3].x}) >> 4;
    bounds->top = std::min({p[0].y, p[1].y, p[2].y, p[3].y}) >> 4;
    bounds->right = std::max({p[0].x, p[1].x, p[2].x, p[3].x}) >> 4;
    bounds->bottom = std::max({p[0].y, p[1].y, p[2].y, p[3].y}) >> 4;
  }
  return true;
}

PATHOBJ* ClipRegionToPolygon(CLIPOBJ* clip) {
  if (clip == nullptr) return nullptr;
  CLIPOBJ_cEnumStart(clip, FALSE, CT_RECTANGLES, CD_RIGHTDOWN, 0);
  ENUMRECTS first{};
  BOOL more = CLIPOBJ_bEnum(clip, sizeof first, reinterpret_cast<ULONG*>(&first));
  if (first.c == 0) return nullptr;

  auto builder = std::make_unique<GPolygonBuilder>();
  const RECTL& top = first.arcl[0];
  if (!builder->Start(top)) return nullptr;
  LONG left = top.left;
  LONG right = top.right;
  LONG bottom = top.bottom;
  while (more != FALSE) {
    ENUMRECTS8 batch{};
    more = CLIPOBJ_bEnum(clip, sizeof batch, reinterpret_cast<ULONG*>(&batch));
    for (ULONG i = 0; i < std::min<ULONG>(batch.c, 8); ++i) {
      const RECTL& next = batch.arcl[i];
      if (!ContinuesStack(next, left, right, bottom)) return nullptr;
      if (next.left != left &&
          !(builder->AddLeft(left, next.top) && builder->AddLeft(next.left, next.top)))
        return nullptr;
      if (next.right != right &&
          !(builder->AddRight(right, next.top) && builder->AddRight(next.right, next.top)))
        return nullptr;
      left = next.left;
      right = next.right;
      bottom = next.bottom;
    }
  }
  if (!builder->AddLeft(left, bottom) || !builder->AddRight(right, bottom)) return nullptr;
  return builder->MakePath();
}

ULONG BitsPerPixelOfFormat(ULONG format) {
  if (format == BMF_4RLE) return 4;
  if (format == BMF_8RLE) return 8;
  const uint32_t bits = UncompressedBitsPerPixel(format);
  return bits != 0 ? bits : 1;
}

LONG RowBytesOfFormat(ULONG format, LONG width) {
  const int64_t bits = static_cast<int64_t>(BitsPerPixelOfFormat(format)) * width;
  return static_cast<LONG>((bits + 31) / 32 * 4);
}

// --- Brushes ---------------------------------------------------------------------------------

BOOL DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask,
                     XLATEOBJ* pxlo, ULONG iHatch) {
  // A brush that could not be realized is a failure, also when it threw.
  return RunEntryPoint<BOOL>(FALSE, [&]() -> BOOL {
    GNTPrinterDevice* device = DeviceOfSurface(psoTarget);
    if (device == nullptr) return FALSE;
    SURFOBJ* target = psoTarget;
    switch (RouteSurface(device, &target, kKindBrush)) {
      case kRouteDevice:
        return device->RealizeBrush(pbo, psoPattern, psoMask, pxlo, iHatch);
      case kRouteBand: {
        GBandDrawingScope scope(device->GetBandingSurface());
        return device->RealizeBrushOnBitmap(target, pbo, psoPattern, psoMask, pxlo, iHatch);
      }
      default:
        return FALSE;
    }
  });
}

// --- Paths -------------------------------------------------------------------------------------

BOOL DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                   POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix) {
  return DrawThroughDevice(pso, [&](GNTPrinterDevice* device) -> BOOL {
    SURFOBJ* target = pso;
    switch (RouteSurface(device, &target, kKindDrawing)) {
      case kRouteDevice:
        if (device->UsesClipRectangleList(pco))
          return StrokeClippedLines(device, pso, ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix);
        return device->StrokePath(ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix);
      case kRouteBand:
        return DrawPathInBand(
            device->GetBandingSurface(), ppo, pco, [&](PATHOBJ* path, CLIPOBJ* piece) {
              return EngStrokePath(target, path, piece, pxo, pbo, pptlBrushOrg, plineattrs, mix);
            });
      default:
        return TRUE;
    }
  });
}

BOOL DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                 MIX mix, FLONG flOptions) {
  return DrawThroughDevice(pso, [&](GNTPrinterDevice* device) -> BOOL {
    SURFOBJ* target = pso;
    switch (RouteSurface(device, &target, kKindDrawing)) {
      case kRouteDevice:
        if (device->UsesClipRectangleList(pco))
          return FillRectangleThroughClip(device, ppo, pco, pbo, pptlBrushOrg, mix, flOptions);
        return device->FillPath(ppo, pco, pbo, pptlBrushOrg, mix, flOptions);
      case kRouteBand:
        return DrawPathInBand(
            device->GetBandingSurface(), ppo, pco, [&](PATHOBJ* path, CLIPOBJ* piece) {
              return EngFillPath(target, path, piece, pbo, pptlBrushOrg, mix, flOptions);
            });
      default:
        return TRUE;
    }
  });
}

BOOL DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                          BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill,
                          POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions) {
  return DrawThroughDevice(pso, [&](GNTPrinterDevice* device) -> BOOL {
    SURFOBJ* target = pso;
    switch (RouteSurface(device, &target, kKindDrawing)) {
      case kRouteDevice:
        // The engine then strokes and fills separately.
        if (device->UsesClipRectangleList(pco)) return FALSE;
        return device->StrokeAndFillPath(ppo, pco, pxo, pboStroke, plineattrs, pboFill,
                                         pptlBrushOrg, mixFill, flOptions);
      case kRouteBand:
        return DrawPathInBand(
            device->GetBandingSurface(), ppo, pco, [&](PATHOBJ* path, CLIPOBJ* piece) {
              return EngStrokeAndFillPath(target, path, piece, pxo, pboStroke, plineattrs, pboFill,
                                          pptlBrushOrg, mixFill, flOptions);
            });
      default:
        return TRUE;
    }
  });
}

// --- Paint -----------------------------------------------------------------------------------

namespace {

// Paint into a scaled band. A pattern brush is painted piece by piece; a
// solid one fills the clip region's path, scaled, inside the scaled bounds.
BOOL PaintIntoScaledBand(GNTBandingSurface& band, SURFOBJ* target, CLIPOBJ* clip, BRUSHOBJ* brush,
                         POINTL* brushOrigin, MIX mix) {
  if (clip == nullptr || brush == nullptr || brush->iSolidColor == kPatternBrushColour)
    return DrawBandPieces(band, clip, [&](CLIPOBJ* piece) {
      return EngPaint(target, piece, brush, brushOrigin, mix);
    });
  RECTL bounds = clip->rclBounds;
  band.ScaleRect(&bounds);
  if (band.ClipRectToBand(&bounds) == 0) return TRUE;
  GEngineClip rectangle(MakeRectClip(bounds, OC_BANK_CLIP));
  if (rectangle == nullptr) return FALSE;
  GEnginePath region(CLIPOBJ_ppoGetPath(clip));
  if (region == nullptr) return FALSE;
  PATHOBJ* path = region.get();
  // The scaled copy belongs to the band (EndBandDrawing deletes it).
  if (band.ScalePath(&path) != 0) region.reset();
  band.SuspendScaling();
  BOOL result =
      EngFillPath(target, path, rectangle.get(), brush, brushOrigin, mix, FP_ALTERNATEMODE);
  band.ResumeScaling();
  return result;
}

}  // namespace

BOOL DrvPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix) {
  return DrawThroughDevice(pso, [&](GNTPrinterDevice* device) -> BOOL {
    SURFOBJ* target = pso;
    const int32_t mode = device->GetGraphicsMode();
    if (device->GetWatermarkMode() != 0 && GCommandRecorder::IsRasterMode(mode)) {
      // A watermark on a raster page still goes out as a command, in the
      // watermark's colour.
      if (RouteSurface(device, &target, kKindBrush) != kRouteBand) return TRUE;
      GBandDrawingScope scope(device->GetBandingSurface());
      if (pbo == nullptr) return device->Paint(pco, pbo, pptlBrushOrg, mix);
      GRestoreOnExit colour(pbo->iSolidColor);
      pbo->iSolidColor = device->GetWatermarkColour();
      return device->Paint(pco, pbo, pptlBrushOrg, mix);
    }
    switch (RouteSurface(device, &target, kKindPaint)) {
      case kRouteDevice:
        return device->Paint(pco, pbo, pptlBrushOrg, mix);
      case kRouteBand: {
        GNTBandingSurface& band = device->GetBandingSurface();
        GBandDrawingScope scope(band);
        if (band.IsScaled() != 0)
          return PaintIntoScaledBand(band, target, pco, pbo, pptlBrushOrg, mix);
        CLIPOBJ* clip = pco;
        if (band.ClipToBand(&clip) == 0) return TRUE;
        return EngPaint(target, clip, pbo, pptlBrushOrg, mix);
      }
      default:
        return TRUE;
    }
  });
}

// --- Bit-block transfers ---------------------------------------------------------------------

BOOL DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
               RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
               ROP4 rop4) {
  return DrawThroughDevice(psoTrg, [&](GNTPrinterDevice* device) -> BOOL {
    SURFOBJ* target = psoTrg;
    switch (RouteSurface(device, &target, kKindDrawing)) {
      case kRouteDevice: {
        const bool patternOnly = pptlMask == nullptr && pptlSrc == nullptr && pxlo == nullptr &&
                                 psoMask == nullptr && psoSrc == nullptr;
        BOOL filled = FALSE;
        if (patternOnly && device->UsesClipRectangleList(pco) &&
            FillPatternTransfer(device, pco, prclTrg, pbo, pptlBrush, rop4, &filled))
          return filled;
        return device->BitBlt(psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo,
                              pptlBrush, rop4);
      }
      case kRouteBand: {
        if (prclTrg == nullptr) return FALSE;
        const LONG width = prclTrg->right - prclTrg->left;
        const LONG height = prclTrg->bottom - prclTrg->top;
        return TransferInBand(
            device->GetBandingSurface(), prclTrg, pco, [&](RECTL* rect, CLIPOBJ* piece) {
              return device->BitBltOnBitmap(target, psoSrc, psoMask, piece, pxlo, rect, pptlSrc,
                                            pptlMask, pbo, pptlBrush, rop4, width, height);
            });
      }
      default:
        return TRUE;
    }
  });
}

BOOL DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                   XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                   RECTL* prclSrc, POINTL* pptlMask, ULONG iMode) {
  return DrawThroughDevice(psoDest, [&](GNTPrinterDevice* device) -> BOOL {
    SURFOBJ* target = psoDest;
    switch (RouteSurface(device, &target, kKindDrawing)) {
      case kRouteDevice:
        return device->StretchBlt(psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc,
                                  pptlMask, iMode);
      case kRouteBand:
        return TransferInBand(
            device->GetBandingSurface(), prclDest, pco, [&](RECTL* rect, CLIPOBJ* piece) {
              return device->StretchBltOnBitmap(target, psoSrc, psoMask, piece, pxlo, pca,
                                                pptlHTOrg, rect, prclSrc, pptlMask,
                                                kHalftoneStretchMode);
            });
      default:
        return TRUE;
    }
  });
}

BOOL DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                 POINTL* pptlSrc) {
  return RunEntryPoint<BOOL>(FALSE, [&](BOOL& result) -> BOOL {
    GNTPrinterDevice* device = DeviceOfSurface(psoDest);
    if (device == nullptr) {
      // A copy from the page into an engine bitmap: the printer's page
      // cannot be read back, so the bitmap gets white.
      if (psoDest == nullptr || prclDest == nullptr || DeviceOfSurface(psoSrc) == nullptr)
        return FALSE;
      return EngEraseSurface(psoDest, prclDest, kEraseWhite);
    }
    result = TRUE;
    SURFOBJ* target = psoDest;
    switch (RouteSurface(device, &target, kKindDrawing)) {
      case kRouteDevice:
        return device->CopyBits(psoSrc, pco, pxlo, prclDest, pptlSrc);
      case kRouteBand: {
        if (prclDest == nullptr) return FALSE;
        const LONG width = prclDest->right - prclDest->left;
        const LONG height = prclDest->bottom - prclDest->top;
        return TransferInBand(device->GetBandingSurface(), prclDest, pco,
                              [&](RECTL* rect, CLIPOBJ* piece) {
                                return device->CopyBitsOnBitmap(target, psoSrc, piece, pxlo, rect,
                                                                pptlSrc, width, height);
                              });
      }
      default:
        return TRUE;
    }
  });
}
