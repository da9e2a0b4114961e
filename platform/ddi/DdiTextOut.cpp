// The engine's text output: glyph bits painted through the driver's DrvBitBlt
// on a device surface, through the engine's own EngBitBlt on its bitmaps.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "ddi/DdiBrush.h"
#include "ddi/DdiFont.h"
#include "ddi/DdiHost.h"
#include "ddi/DdiPriv.h"
#include "ddi/DdiSurface.h"

namespace {

constexpr ROP4 kPatternCopy = 0xF0F0;
// Pattern where the source is black, the target kept where it is white.
constexpr ROP4 kPatternThroughSource = 0xB8B8;
// A gathered bitmap larger than this on a side goes glyph by glyph.
constexpr LONG kMaxGatheredSide = 4096;

struct PlacedGlyph {
  const GLYPHBITS* bits;
  POINTL topLeft;  // device pixel of the bitmap's first bit
};

size_t RowBytes(LONG width) { return (static_cast<size_t>(width) + 7) / 8; }

// The glyphs of the string with their bits; false when the string cannot be
// enumerated.
bool CollectGlyphs(STROBJ* string, FONTOBJ* font, std::vector<PlacedGlyph>* placed) {
  auto place = [&](const GLYPHPOS& position) {
    HGLYPH handle = position.hg;
    GLYPHDATA* data = nullptr;
    if (FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &handle, reinterpret_cast<PVOID*>(&data)) != 1 ||
        data == nullptr || data->gdf.pgb == nullptr) {
      return;  // a glyph without bits is left out
    }
    const GLYPHBITS* bits = data->gdf.pgb;
    if (bits->sizlBitmap.cx <= 0 || bits->sizlBitmap.cy <= 0) return;
    placed->push_back(PlacedGlyph{
        bits, POINTL{position.ptl.x + bits->ptlOrigin.x, position.ptl.y + bits->ptlOrigin.y}});
  };
  if (string->pgp != nullptr) {
    for (ULONG i = 0; i < string->cGlyphs; ++i) place(string->pgp[i]);
    return true;
  }
  STROBJ_vEnumStart(string);
  BOOL more = TRUE;
  while (more == TRUE) {
    ULONG count = 0;
    GLYPHPOS* batch = nullptr;
    more = STROBJ_bEnum(string, &count, &batch);
    if (more == static_cast<BOOL>(DDI_ERROR)) return false;
    for (ULONG i = 0; i < count && batch != nullptr; ++i) place(batch[i]);
  }
  return true;
}

RECTL BoxOf(const std::vector<PlacedGlyph>& glyphs, size_t first, size_t last) {
  RECTL box{glyphs[first].topLeft.x, glyphs[first].topLeft.y, glyphs[first].topLeft.x,
            glyphs[first].topLeft.y};
  for (size_t i = first; i < last; ++i) {
    const PlacedGlyph& glyph = glyphs[i];
    box.left = std::min(box.left, glyph.topLeft.x);
    box.top = std::min(box.top, glyph.topLeft.y);
    box.right = std::max(box.right, glyph.topLeft.x + glyph.bits->sizlBitmap.cx);
    box.bottom = std::max(box.bottom, glyph.topLeft.y + glyph.bits->sizlBitmap.cy);
  }
  return box;
}

// Paints glyphs [first, last) as one bitmap over their box; false when the
// driver declines or the bitmap cannot be made.
bool PaintGlyphs(DdiBitBltFunction bitBlt, SURFOBJ* surface, const std::vector<PlacedGlyph>& glyphs,
                 size_t first, size_t last, CLIPOBJ* clip, XLATEOBJ* translation, BRUSHOBJ* brush,
                 POINTL* brushOrigin) {
  RECTL box = BoxOf(glyphs, first, last);
  const LONG width = box.right - box.left, height = box.bottom - box.top;
  HBITMAP bitmap = EngCreateBitmap(SIZEL{width, height}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr);
  if (bitmap == nullptr) return false;
  SURFOBJ* source = EngLockSurface(bitmap);
  if (source == nullptr) {
    EngDeleteSurface(bitmap);
    return false;
  }
  // The engine's new bitmap is zeroed; ink bits are set, and the
  // translation makes them black.
  auto* target = static_cast<BYTE*>(source->pvScan0);
  for (size_t i = first; i < last; ++i) {
    const PlacedGlyph& glyph = glyphs[i];
    const LONG dx = glyph.topLeft.x - box.left, dy = glyph.topLeft.y - box.top;
    const size_t rowBytes = RowBytes(glyph.bits->sizlBitmap.cx);
    for (LONG y = 0; y < glyph.bits->sizlBitmap.cy; ++y) {
      const BYTE* row = glyph.bits->aj + static_cast<size_t>(y) * rowBytes;
      BYTE* out = target + static_cast<ptrdiff_t>(dy + y) * source->lDelta;
      for (LONG x = 0; x < glyph.bits->sizlBitmap.cx; ++x) {
        if ((row[x >> 3] >> (7 - (x & 7)) & 1) == 0) continue;
        const LONG column = dx + x;
        out[column >> 3] = static_cast<BYTE>(out[column >> 3] | 0x80 >> (column & 7));
      }
    }
  }
  POINTL sourcePoint{0, 0};
  const BOOL result = bitBlt(surface, source, nullptr, clip, translation, &box, &sourcePoint,
                             nullptr, brush, brushOrigin, kPatternThroughSource);
  EngUnlockSurface(source);
  EngDeleteSurface(bitmap);
  return result != FALSE;
}

}  // namespace

BOOL EngTextOut(SURFOBJ* surface, STROBJ* string, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra,
                RECTL* opaque, BRUSHOBJ* foreground, BRUSHOBJ* opaqueBrush, POINTL* origin, MIX) {
  DdiCountDrawingCall(DdiDrawingCall::kTextOut);
  if (surface == nullptr || string == nullptr) return FALSE;
  DdiBitBltFunction bitBlt = DdiDeviceBitBlt(surface);
  if (DdiIsBitmap(surface)) {
    // The engine's own bitmap: the same steps through its own bit-block
    // transfer.
    bitBlt = &EngBitBlt;
  } else if (surface->iType != STYPE_DEVICE || bitBlt == nullptr ||
             (DdiGetSurfaceHooks(surface->hsurf) & HOOK_BITBLT) == 0) {
    return TRUE;
  }
  if (opaque != nullptr && opaqueBrush != nullptr &&
      bitBlt(surface, nullptr, nullptr, clip, nullptr, opaque, nullptr, nullptr, opaqueBrush,
             origin, kPatternCopy) == FALSE) {
    return FALSE;
  }
  if (font != nullptr && foreground != nullptr) {
    std::vector<PlacedGlyph> glyphs;
    try {
      if (!CollectGlyphs(string, font, &glyphs)) return FALSE;
    } catch (const std::bad_alloc&) {
      return FALSE;
    }
    if (!glyphs.empty()) {
      const ULONG colors[2] = {0x00FFFFFF, 0x00000000};
      XLATEOBJ* translation =
          DdiCreateXlate(XO_TABLE, PAL_INDEXED, PAL_BGR, colors, 2, TRUE, colors, 2, nullptr, 0);
      if (translation == nullptr) return FALSE;
      const RECTL box = BoxOf(glyphs, 0, glyphs.size());
      bool painted = true;
      if (box.right - box.left <= kMaxGatheredSide && box.bottom - box.top <= kMaxGatheredSide) {
        painted = PaintGlyphs(bitBlt, surface, glyphs, 0, glyphs.size(), clip, translation,
                              foreground, origin);
      } else {
        for (size_t i = 0; i < glyphs.size() && painted; ++i) {
          painted =
              PaintGlyphs(bitBlt, surface, glyphs, i, i + 1, clip, translation, foreground, origin);
        }
      }
      DdiDeleteXlate(translation);
      if (!painted) return FALSE;
    }
  }
  for (RECTL* rect = extra; rect != nullptr && rect->left < rect->right && rect->top < rect->bottom;
       ++rect) {
    if (foreground == nullptr) break;
    if (bitBlt(surface, nullptr, nullptr, clip, nullptr, rect, nullptr, nullptr, foreground, origin,
               kPatternCopy) == FALSE) {
      return FALSE;
    }
  }
  return TRUE;
}
