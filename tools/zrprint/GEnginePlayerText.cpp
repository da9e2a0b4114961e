// Text as the engine plays it for an application: the job's engine font for
// the file, size and angle, a glyph string laid out from the start of the
// baseline, the foreground brush of the text colour, an opaque rectangle for
// a background, and underline and strike-out bars. The call goes to the
// driver's DrvTextOut when the surface hooks it; a string the driver
// declines (or does not hook) goes to EngTextOut, which paints the glyphs
// through the driver's DrvBitBlt.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "ddi/DdiBrush.h"
#include "ddi/DdiFont.h"
#include "ddi/DdiPrinter.h"
#include "ddi/DdiSurface.h"
#include "ddi/DdiTrueType.h"
#include "zrprint/GDriverFailure.h"
#include "zrprint/GEnginePlayer.h"
#include "zrprint/GJobFonts.h"

namespace {

constexpr MIX kCopyPen = 0x0D0D;
constexpr double kPointsPerInch = 72.0;

struct GBrushDeleter {
  void operator()(BRUSHOBJ* brush) const { DdiDeleteBrush(brush); }
};
struct GStringDeleter {
  void operator()(STROBJ* string) const { DdiDeleteString(string); }
};
using GBrush = std::unique_ptr<BRUSHOBJ, GBrushDeleter>;
using GString = std::unique_ptr<STROBJ, GStringDeleter>;

// A bar along the baseline: `top` and `thickness` in device pixels, `top`
// measured up from the baseline.
struct GBar {
  double top;
  double thickness;
};

}  // namespace

bool GEnginePlayer::DrawText(const GScriptOperation& operation, const GDeviceMapping& mapping,
                             std::string* error) {
  if (fonts_ == nullptr) {
    *error = "the job has no engine fonts";
    return false;
  }
  std::string problem;
  FONTOBJ* font = fonts_->Get(operation.fontFile, operation.fontSize, operation.angle,
                              operation.bold, operation.italic, &problem);
  if (font == nullptr) {
    *error = "font file '" + operation.fontFile + "': " + problem;
    return false;
  }
  if (clippedAway_) return true;

  const GFixPoint start = mapping.ToFix(operation.at);
  const POINTL origin{(start.x + 8) >> 4, (start.y + 8) >> 4};
  DdiTextParams params;
  params.text = operation.text.data();
  params.count = static_cast<ULONG>(operation.text.size());
  params.origin = origin;
  params.extra = mapping.LengthToPixels(operation.extra);
  DdiTextLayout layout;
  GString string(DdiCreateTextString(font, params, &layout));
  GBrush foreground(SolidBrush(operation.textColor));
  GBrush background;
  if (operation.background) {
    background.reset(SolidBrush(*operation.background));
  }
  if (!string || !foreground || (operation.background && !background)) {
    *error = "the engine could not make the text's string or brushes";
    return false;
  }

  // Underline and strike-out from the font's metrics, at least a pixel thick.
  const IFIMETRICS* metrics = FONTOBJ_pifi(font);
  const double scale =
      metrics != nullptr && metrics->fwdUnitsPerEm > 0
          ? operation.fontSize * yResolution_ / kPointsPerInch / metrics->fwdUnitsPerEm
          : 0;
  std::vector<GBar> bars;
  if (metrics != nullptr && operation.underline)
    bars.push_back({metrics->fwdUnderscorePosition * scale,
                    std::max(1.0, metrics->fwdUnderscoreSize * scale)});
  if (metrics != nullptr && operation.strikeOut)
    bars.push_back(
        {metrics->fwdStrikeoutPosition * scale, std::max(1.0, metrics->fwdStrikeoutSize * scale)});
  const bool level = std::fmod(operation.angle, 360.0) == 0;
  // Level text hands its bars to the text call; turned text fills them as
  // polygons after it.
  std::vector<RECTL> extra;
  if (level) {
    for (const GBar& bar : bars) {
      const LONG top = origin.y - static_cast<LONG>(std::lround(bar.top));
      extra.push_back(
          RECTL{origin.x, top, layout.end.x,
                top + std::max<LONG>(1, static_cast<LONG>(std::lround(bar.thickness)))});
    }
    extra.push_back(RECTL{0, 0, 0, 0});
  }
  RECTL opaque = string->rclBkGround;
  CLIPOBJ* clip = CurrentClip();
  {
    // The glyphs' box, widened by a line's height for the bars and for
    // glyphs that reach past their cells.
    const LONG reach = opaque.bottom - opaque.top;
    FitSurfaceClip(clip, RECTL{opaque.left - reach, opaque.top - reach, opaque.right + reach,
                               opaque.bottom + reach});
  }
  POINTL brushOrigin{-mapping.BandX(), -mapping.BandY()};
  RECTL* extraRects = level && extra.size() > 1 ? extra.data() : nullptr;
  RECTL* opaqueRect = background ? &opaque : nullptr;
  BOOL drawn = FALSE;
  if ((hooks_ & HOOK_TEXTOUT) != 0 && functions_.textOut != nullptr) {
    ++counts_.driverCalls;
    EngSetLastError(0);
    drawn = functions_.textOut(surface_, string.get(), font, clip, extraRects, opaqueRect,
                               foreground.get(), background.get(), &brushOrigin, kCopyPen);
    // A driver that failed (out of memory) rather than declined the text
    // ends the operation: the engine's glyphs in its place would print
    // another job.
    const ULONG failure = EngGetLastError();
    if (!drawn && IsDriverFailure(failure)) {
      const std::string reason = EngineErrorReason(failure);
      *error = (reason.empty() ? "the driver failed to draw it" : reason + " while drawing it") +
               " (DrvTextOut, engine error " + std::to_string(failure) + ")";
      return false;
    }
  }
  if (!drawn) {
    // The engine paints the text through DrvBitBlt; without it the text is
    // left to the engine and not on the page.
    if ((hooks_ & HOOK_BITBLT) == 0 || functions_.bitBlt == nullptr) ++counts_.engineCalls;
    if (!EngTextOut(surface_, string.get(), font, clip, extraRects, opaqueRect, foreground.get(),
                    background.get(), &brushOrigin, kCopyPen)) {
      *error = "the engine could not draw the text";
      return false;
    }
  }
  if (level || bars.empty()) return true;

  // Turned bars: polygons along the baseline in script points.
  const double radians = operation.angle * 3.14159265358979323846 / 180.0;
  const double c = std::cos(radians), s = std::sin(radians);
  const double length = std::hypot(layout.end.x - origin.x, layout.end.y - origin.y);
  for (const GBar& bar : bars) {
    GScriptOperation polygon;
    polygon.kind = GOperationKind::kPolygon;
    polygon.name = operation.name;
    polygon.brush = GScriptBrush{};
    polygon.brush->color = operation.textColor;
    for (const auto& [along, up] :
         {std::pair{0.0, bar.top}, std::pair{length, bar.top},
          std::pair{length, bar.top - bar.thickness}, std::pair{0.0, bar.top - bar.thickness}}) {
      // Device pixels from the origin (y down), back to script points.
      const double x = along * c - up * s, y = -along * s - up * c;
      polygon.points.push_back(GScriptPoint{operation.at.x + x * kPointsPerInch / xResolution_,
                                            operation.at.y + y * kPointsPerInch / yResolution_});
    }
    if (!DrawPath(polygon, mapping, error)) return false;
  }
  return true;
}
