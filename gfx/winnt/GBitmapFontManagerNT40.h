// GBitmapFontManagerNT40: the graphics driver's glyph renderer of bitmap
// fonts. Glyphs come from the engine (FONTOBJ_cGetGlyphs, FO_GLYPHBITS) for
// the font named by the font ID (GNTFontRecords.h); the codes are the
// engine's glyph handles. Each glyph is copied into a 1-bpp top-down engine
// bitmap whose rows are padded to 32 bits, and that bitmap's bits are the
// glyph's bits. Metrics: the engine's origin x, its origin y negated (pixels
// from the baseline up to the top row), the padded row width in pixels and
// the rows.
//
// Kind test: 865, 863 and 751. No fields of its own; persisted as the base
// and a version word 1 (read back, not compared).
#pragma once

#include <cstdint>

#include "fonts/GBitmapGlyphCache.h"

struct XFORMOBJ;
struct POINTL;

class GBitmapFontManagerNT40 : public GBitmapGlyphCache {
  G_DECLARE_COLLECTABLE(GBitmapFontManagerNT40)

 public:
  static constexpr RWClassID kClassId = 865;

  GBitmapFontManagerNT40() = default;
  GBitmapFontManagerNT40(const GBitmapFontManagerNT40& other) = default;

  // A cached glyph comes back from the cache (a copy of its bits).
  // Otherwise the engine's bitmap is padded as above; bold 1 emboldens it
  // and mode 1 stores the result in the cache. Answers the bits' byte count;
  // 0 with zero metrics and an empty buffer without a font or when the
  // engine has no bitmap for the glyph.
  int32_t RenderGlyph(int32_t fontId, uint16_t code, int32_t mode, GReal orientation,
                      int16_t height, GReal horizontalScale, GReal verticalScale,
                      GGlyphMetrics* metrics, GByteBuffer** bitmap, int32_t bold) override;
  // The cached metrics, or those of the engine's bitmap (not stored). 1, or
  // 0 without a font or a bitmap.
  int32_t GetGlyphMetricsFor(int32_t fontId, uint16_t code, GReal orientation,
                             GGlyphMetrics* metrics) override;
  // Applies the transform to two points (XF_LTOL); the engine's answer.
  static int32_t TransformPoints(XFORMOBJ* transform, POINTL* in, POINTL* out);

  RWspace binaryStoreSize() const override;
  void saveGuts(RWvostream& stream) const override;
  void restoreGuts(RWvistream& stream) override;
  using GBitmapGlyphCache::restoreGuts;
  using GBitmapGlyphCache::saveGuts;
  int IsKindOf(RWClassID classId) const override {
    return classId == kClassId || GBitmapGlyphCache::IsKindOf(classId);
  }
};
