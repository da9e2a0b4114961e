// GGlyphRendererUser: the user-mode glyph renderer of bitmap fonts. It takes
// glyph bitmaps from the platform's font engine (WinFontEngine.h) for the
// font registered under the font ID, keeps them in the base's glyph cache
// and makes simulated bold glyphs with the base's emboldening. The services
// object (GOSFactoryUser) hands it out.
//
// Codes are what the font was registered with: glyph indices, as the
// engine's glyph handles, or Unicode characters.
//
// Kind test: 864, 863 and 751. No fields of its own; persisted as the base
// and a version word 1 (read back, not compared).
#pragma once

#include <cstdint>

#include "fonts/GBitmapGlyphCache.h"

class GGlyphRendererUser : public GBitmapGlyphCache {
  G_DECLARE_COLLECTABLE(GGlyphRendererUser)

 public:
  static constexpr RWClassID kClassId = ClassId::GGlyphRendererUser;

  GGlyphRendererUser() = default;
  GGlyphRendererUser(const GGlyphRendererUser& other) = default;

  // A glyph already in the cache comes back from there (a copy of its bits).
  // Otherwise the engine renders it; bold 1 emboldens it (a glyph without
  // size stays as it is) and mode 1 stores the result in the cache. The
  // metrics: origins, the padded row width in pixels and the rows. Answers
  // the bitmap's byte count; 0 with zero metrics and an empty buffer when
  // the engine cannot render the glyph.
  int32_t RenderGlyph(int32_t fontId, uint16_t code, int32_t mode, GReal orientation,
                      int16_t height, GReal horizontalScale, GReal verticalScale,
                      GGlyphMetrics* metrics, GByteBuffer** bitmap, int32_t bold) override;
  // The cached metrics, or those of the glyph rendered at the font's
  // registered em height (not stored). 1, or 0 when there are none.
  int32_t GetGlyphMetricsFor(int32_t fontId, uint16_t code, GReal orientation,
                             GGlyphMetrics* metrics) override;

  RWspace binaryStoreSize() const override;
  void saveGuts(RWvostream& stream) const override;
  void restoreGuts(RWvistream& stream) override;
  using GBitmapGlyphCache::restoreGuts;
  using GBitmapGlyphCache::saveGuts;
  int IsKindOf(RWClassID classId) const override {
    return classId == kClassId || GBitmapGlyphCache::IsKindOf(classId);
  }
};
