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
  const int32_t paddedWidth = glyph.rowBytes * 8;
  if (!FitsInt16(glyph.originX) || !FitsInt16(glyph.originY) || !FitsInt16(paddedWidth) ||
      !FitsInt16(glyph.height))
    return false;
  *metrics = GGlyphMetrics{static_cast<int16_t>(glyph.originX), static_cast<int16_t>(glyph.originY),
                           static_cast<int16_t>(paddedWidth), static_cast<int16_t>(glyph.height)};
  return true;
}

// A new owning buffer with a copy of `bytes` (an empty owning buffer for
// none); null when memory runs out.
GByteBuffer* OwnedCopy(const uint8_t* bytes, uint32_t length) {
  uint8_t* copy = nullptr;
  if (length > 0) {
    copy = new (std::nothrow) uint8_t[length];
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, bytes, length);
  }
  auto* buffer = new (std::nothrow) GByteBuffer(copy, length, 1);
  if (buffer == nullptr) delete[] copy;
  return buffer;
}

}  // namespace

int32_t GGlyphRendererUser::RenderGlyph(int32_t fontId, uint16_t code, int32_t mode,
                                        GReal orientation, int16_t height, GReal horizontalScale,
                                        GReal verticalScale, GGlyphMetrics* metrics,
                                        GByteBuffer** bitmap, int32_t bold) {
  GGlyphMetrics result;
  GByteBuffer* cached = nullptr;
  if (GetGlyph(code, &cached, &result)) {
    const uint32_t size = cached != nullptr ? cached->GetLength() : 0;
    GByteBuffer* copy = OwnedCopy(cached != nullptr ? cached->GetData() : nullptr, size);
    delete cached;
    if (metrics != nullptr) *metrics = result;
    if (bitmap != nullptr) {
      *bitmap = copy;
    } else {
      delete copy;
    }
    return copy != nullptr ? static_cast<int32_t>(size) : 0;
  }

  auto fail = [&]() -> int32_t {
    if (metrics != nullptr) *metrics = GGlyphMetrics{};
    if (bitmap != nullptr) *bitmap = OwnedCopy(nullptr, 0);
    return 0;
  };
  WinGlyphBitmap glyph;
  if (!WinRenderGlyph(static_cast<uint32_t>(fontId), code, RealToFloat(orientation), height,
                      RealToFloat(horizontalScale), RealToFloat(verticalScale), &glyph) ||
      !MetricsOf(glyph, &result))
    return fail();
  GByteBuffer* buffer = OwnedCopy(glyph.bits.data(), static_cast<uint32_t>(glyph.bits.size()));
  if (buffer == nullptr) return fail();
  uint32_t size = buffer->GetLength();
  if (bold == 1 && glyph.width > 0 && glyph.height > 0) {
    GByteBuffer* emboldened = nullptr;
    uint32_t newSize = 0;
    if (EmboldenGlyph(buffer, glyph.width, glyph.height, orientation, horizontalScale,
                      verticalScale, height > 0 ? height : glyph.height, &result, &newSize,
                      &emboldened)) {
      buffer = emboldened;
      size = newSize;
    }
  }
  if (mode == 1) AddGlyph(code, OwnedCopy(buffer->GetData(), size), result);
  if (metrics != nullptr) *metrics = result;
  if (bitmap != nullptr) {
    *bitmap = buffer;
  } else {
    delete buffer;
  }
  return static_cast<int32_t>(size);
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
