/*
 * Answers glyph requests from the cache first and from the platform's font engine otherwise. Both
 * request methods turn the engine's glyph into 16-bit metrics through one helper, and a glyph
 * whose values do not fit is treated like one the engine could not render. RenderGlyph hands the
 * rendered bits and the metrics to the base, which completes the answer.
 */
#include "fonts/GGlyphRendererUser.h"

#include <cstring>
#include <limits>
#include <new>

#include "foundation/GByteBuffer.h"
#include "win32/WinFontEngine.h"

G_DEFINE_COLLECTABLE(GGlyphRendererUser)

namespace {

bool FitsInt16(int32_t value) {
  return value >= std::numeric_limits<int16_t>::min() &&
         value <= std::numeric_limits<int16_t>::max();
}

// The engine's glyph as metrics; false when a value does not fit.
bool MetricsOf(const WinGlyphBitmap& glyph, GGlyphMetrics* metrics) {
  // Eight pixels per byte: a glyph 10 pixels wide in rows of 4 bytes gets width 32.
  const int32_t paddedWidth = glyph.rowBytes * 8;
  // The tests come before the write, so a refused glyph leaves *metrics as it was. Rows of 4095
  // bytes give 32760 and pass; 4096 give 32768 and fail.
  if (!FitsInt16(glyph.originX) || !FitsInt16(glyph.originY) || !FitsInt16(paddedWidth) ||
      !FitsInt16(glyph.height) || !FitsInt16(glyph.advance))
    return false;
  *metrics = GGlyphMetrics{static_cast<int16_t>(glyph.originX), static_cast<int16_t>(glyph.originY),
                           static_cast<int16_t>(paddedWidth), static_cast<int16_t>(glyph.height),
                           static_cast<int16_t>(glyph.advance)};
  return true;
}

}  // namespace

int32_t GGlyphRendererUser::RenderGlyph(int32_t fontId, uint16_t code, int32_t mode,
                                        GReal orientation, int16_t height, GReal horizontalScale,
                                        GReal verticalScale, GGlyphMetrics* metrics,
                                        GByteBuffer** bitmap, int32_t bold) {
  int32_t answer = 0;
  // The lookup is given only the code, so a hit returns before font ID, orientation, height,
  // scales or bold are looked at.
  if (AnswerFromCache(code, metrics, bitmap, &answer)) return answer;
  GGlyphMetrics result;
  WinGlyphBitmap glyph;
  if (!WinRenderGlyph(static_cast<uint32_t>(fontId), code, RealToFloat(orientation), height,
                      RealToFloat(horizontalScale), RealToFloat(verticalScale), &glyph) ||
      !MetricsOf(glyph, &result))
    return AnswerNoGlyph(metrics, bitmap);
  // The glyph's unpadded width goes along separately, because the width in the metrics is the
  // padded one.
  return AnswerRendered(code, mode, glyph.bits.data(), static_cast<uint32_t>(glyph.bits.size()),
                        glyph.width, glyph.height, result, orientation, height, horizontalScale,
                        verticalScale, bold, metrics, bitmap);
}

int32_t GGlyphRendererUser::GetGlyphMetricsFor(int32_t fontId, uint16_t code, GReal orientation,
                                               GGlyphMetrics* metrics) {
  if (metrics == nullptr) return 0;
  if (GetGlyphMetrics(code, metrics)) return 1;
  WinGlyphBitmap glyph;
  GGlyphMetrics result;
  if (!WinRenderGlyph(static_cast<uint32_t>(fontId), code, RealToFloat(orientation), 0, 1.0, 1.0,
                      &glyph) ||
      !MetricsOf(glyph, &result))
    return 0;
  *metrics = result;
  return 1;
}

RWspace GGlyphRendererUser::binaryStoreSize() const {
  // The 4 bytes are the version word that saveGuts appends; the two must change together.
  return GBitmapGlyphCache::binaryStoreSize() + 4;
}

void GGlyphRendererUser::saveGuts(RWvostream& stream) const {
  GBitmapGlyphCache::saveGuts(stream);
  stream << kVersion;
}

void GGlyphRendererUser::restoreGuts(RWvistream& stream) {
  GBitmapGlyphCache::restoreGuts(stream);
  GReadVersion(stream, kVersion);
}
