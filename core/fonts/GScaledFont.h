// GScaledFont: presents a font at other x and y scale factors, for a back end
// that must print a font at a size it cannot ask of the glyph renderer. The
// metrics are scaled and glyph bitmaps resampled: a destination pixel is set
// when any source pixel it covers is set, so thin strokes survive a
// reduction.
//
// Lives only as long as the call that needs it; it neither counts nor deletes
// the font it presents.
#pragma once

#include <cstdint>

#include "fonts/GGlyphCacheNode.h"

class GAngle;
class GByteBuffer;
class GDownloadedFontBase;
class GFontBase;
class RWCString;
struct FontDescription;

class GScaledFont {
 public:
  // A factor of 0 (either sign) is taken as 1.0.
  GScaledFont(GFontBase* font, float xFactor, float yFactor);
  GScaledFont(const GScaledFont& other) = default;
  GScaledFont& operator=(const GScaledFont&) = delete;
  virtual ~GScaledFont();

  GDownloadedFontBase* GetDownloadedFont() const;
  int16_t GetResolutionX() const;
  int16_t GetResolutionY() const;
  uint16_t GetFirstChar() const;
  uint16_t GetLastChar() const;
  GAngle GetOrientation() const;
  const RWCString& GetFaceName() const;
  // trunc(height * y factor); the font's height when the factor is 1.
  int16_t GetHeight() const;
  // The font's description with ascent, leadings and height scaled by the y
  // factor and the two widths by the x factor (each truncated toward zero).
  void GetDescription(FontDescription* description) const;
  // The glyph's bitmap (a new buffer the caller owns, or null) scaled by the
  // factors, and its metrics scaled likewise (the width padded to a multiple
  // of 32). Returns the byte count of the bitmap; without a source bitmap, 0
  // with the metrics still scaled. With both factors 1 the font's own answer.
  // `mode` passes to the font (1 also caches the unscaled glyph).
  int32_t GetGlyphBitmap(uint16_t code, int32_t mode, GGlyphMetrics* metrics, GByteBuffer** bitmap);

  float GetXFactor() const { return xFactor_; }
  float GetYFactor() const { return yFactor_; }

  // Resamples a 1-bit bitmap of `width` x `height` pixels (rows padded to 32
  // bits) by the factors into `*result` (rows padded to 32 bits); the
  // destination's byte count, 0 when it would be empty (then `*result` is
  // null). `source` must hold ((width + 31) / 32) * 4 * height bytes.
  static uint32_t Resample(const uint8_t* source, int32_t width, int32_t height, float xFactor,
                           float yFactor, uint8_t** result, int32_t* newWidth, int32_t* newHeight);

 private:
  bool IsUnscaled() const { return xFactor_ == 1.0f && yFactor_ == 1.0f; }

  GFontBase* font_;
  float xFactor_;
  float yFactor_;
};
