#include "winnt/GBitmapFontManagerNT40.h"

#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "ddi/DdiBrush.h"
#include "ddi/DdiFont.h"
#include "ddi/DdiSurface.h"
#include "foundation/GByteBuffer.h"
#include "rw/RWvstream.h"
#include "winnt/GNTFontRecords.h"

G_DEFINE_COLLECTABLE(GBitmapFontManagerNT40)

namespace {

bool FitsInt16(int64_t value) {
  return value >= std::numeric_limits<int16_t>::min() &&
         value <= std::numeric_limits<int16_t>::max();
}

// The engine's glyph padded to 32-bit rows in an engine bitmap.
struct PaddedGlyph {
  std::vector<uint8_t> bits;
  GGlyphMetrics metrics;
  int32_t width = 0;
  int32_t height = 0;
};

// The engine's bits of the glyph and, in `glyph`, its metrics and size (the
// bits themselves are not copied); null when there is no font, the engine
// has no bitmap, or the glyph is too large for the metrics.
const GLYPHBITS* EngineGlyph(int32_t fontId, uint16_t code, PaddedGlyph* glyph) {
  FONTOBJ* font = FontOfIdNT(static_cast<uint32_t>(fontId));
  if (font == nullptr) return nullptr;
  HGLYPH handle = code;
  GLYPHDATA* data = nullptr;
  if (FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &handle, reinterpret_cast<PVOID*>(&data)) != 1 ||
      data == nullptr || data->gdf.pgb == nullptr)
    return nullptr;
  const GLYPHBITS* source = data->gdf.pgb;
  const LONG width = source->sizlBitmap.cx, height = source->sizlBitmap.cy;
  if (width < 0 || height < 0 || width > GBitmapGlyphCache::kMaxBitmapExtent ||
      height > GBitmapGlyphCache::kMaxBitmapExtent)
    return nullptr;
  const LONG stride = (width + 31) / 32 * 4;
  if (!FitsInt16(source->ptlOrigin.x) || !FitsInt16(-static_cast<int64_t>(source->ptlOrigin.y)) ||
      !FitsInt16(static_cast<int64_t>(stride) * 8))
    return nullptr;
  // The advance: the engine's, in 28.4 fixed point, to the nearest pixel.
  const int64_t advance = (static_cast<int64_t>(data->fxD) + 8) >> 4;
  glyph->metrics = GGlyphMetrics{static_cast<int16_t>(source->ptlOrigin.x),
                                 static_cast<int16_t>(-source->ptlOrigin.y),
                                 static_cast<int16_t>(stride * 8), static_cast<int16_t>(height),
                                 FitsInt16(advance) ? static_cast<int16_t>(advance) : int16_t{0}};
  glyph->width = width;
  glyph->height = height;
  return source;
}

// False when there is no font, the engine has no bitmap, or the engine
// bitmap cannot be made.
bool RenderFromEngine(int32_t fontId, uint16_t code, PaddedGlyph* glyph) {
  const GLYPHBITS* source = EngineGlyph(fontId, code, glyph);
  if (source == nullptr) return false;
  const LONG width = glyph->width, height = glyph->height;
  const LONG stride = (width + 31) / 32 * 4;
  glyph->bits.clear();
  if (width == 0 || height == 0) return true;  // an empty glyph has no bits
  HBITMAP bitmap = EngCreateBitmap(SIZEL{width, height}, stride, BMF_1BPP, BMF_TOPDOWN, nullptr);
  if (bitmap == nullptr) return false;
  SURFOBJ* surface = EngLockSurface(bitmap);
  if (surface == nullptr) {
    EngDeleteSurface(bitmap);
    return false;
  }
  const size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
  auto* rows = static_cast<uint8_t*>(surface->pvScan0);
  for (LONG y = 0; y < height; ++y) {
    uint8_t* row = rows + static_cast<ptrdiff_t>(y) * surface->lDelta;
    std::memcpy(row, source->aj + static_cast<size_t>(y) * rowBytes, rowBytes);
    std::memset(row + rowBytes, 0, static_cast<size_t>(stride) - rowBytes);
    // Bits past the width in the last byte are padding too.
    if (width % 8 != 0) row[rowBytes - 1] &= static_cast<uint8_t>(0xFF << (8 - width % 8));
  }
  bool ok = true;
  try {
    const auto* start = static_cast<const uint8_t*>(surface->pvBits);
    glyph->bits.assign(start, start + surface->cjBits);
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  EngUnlockSurface(surface);
  EngDeleteSurface(bitmap);
  return ok;
}

}  // namespace

int32_t GBitmapFontManagerNT40::RenderGlyph(int32_t fontId, uint16_t code, int32_t mode,
                                            GReal orientation, int16_t height,
                                            GReal horizontalScale, GReal verticalScale,
                                            GGlyphMetrics* metrics, GByteBuffer** bitmap,
                                            int32_t bold) {
  int32_t answer = 0;
  if (AnswerFromCache(code, metrics, bitmap, &answer)) return answer;
  PaddedGlyph glyph;
  if (!RenderFromEngine(fontId, code, &glyph)) return AnswerNoGlyph(metrics, bitmap);
  return AnswerRendered(code, mode, glyph.bits.data(), static_cast<uint32_t>(glyph.bits.size()),
                        glyph.width, glyph.height, glyph.metrics, orientation, height,
                        horizontalScale, verticalScale, bold, metrics, bitmap);
}

int32_t GBitmapFontManagerNT40::GetGlyphMetricsFor(int32_t fontId, uint16_t code, GReal,
                                                   GGlyphMetrics* metrics) {
  if (metrics == nullptr) return 0;
  if (GetGlyphMetrics(code, metrics)) return 1;
  // The metrics alone: the engine's glyph is not copied into a bitmap of
  // ours (a text's glyphs are measured one by one before any is drawn).
  PaddedGlyph glyph;
  if (EngineGlyph(fontId, code, &glyph) == nullptr) return 0;
  *metrics = glyph.metrics;
  return 1;
}

int32_t GBitmapFontManagerNT40::TransformPoints(XFORMOBJ* transform, POINTL* in, POINTL* out) {
  XFORML coefficients{};
  XFORMOBJ_iGetXform(transform, &coefficients);
  return XFORMOBJ_bApplyXform(transform, XF_LTOL, 2, in, out);
}

RWspace GBitmapFontManagerNT40::binaryStoreSize() const {
  return GBitmapGlyphCache::binaryStoreSize() + 4;
}

void GBitmapFontManagerNT40::saveGuts(RWvostream& stream) const {
  GBitmapGlyphCache::saveGuts(stream);
  stream << kVersion;
}

void GBitmapFontManagerNT40::restoreGuts(RWvistream& stream) {
  GBitmapGlyphCache::restoreGuts(stream);
  GReadVersion(stream, kVersion);
}
