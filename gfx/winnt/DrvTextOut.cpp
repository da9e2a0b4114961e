// DrvTextOut: text to the device as commands, or into the band bitmap of a
// raster page. In a scaled band the glyphs cannot be drawn in place (the
// engine would draw them unscaled), so they are drawn black on white into a
// bitmap of the string's background rectangle, and that bitmap is
// transferred onto the page, where the transfer scales it like any other.
#include <cstring>
#include <vector>

#include "ddi/DdiFont.h"
#include "ddi/DdiSurface.h"
#include "winnt/DrvEntry.h"
#include "winnt/DrvEntryFrame.h"
#include "winnt/DrvRoutingPriv.h"
#include "winnt/GNTPrinterDevice.h"

namespace {

// Glyphs in the temporary bitmap: foreground R2_BLACK, background R2_WHITE.
constexpr MIX kGlyphMix = R2_WHITE << 8 | R2_BLACK;
// Pattern copy, for the opaque rectangle.
constexpr ROP4 kPatternCopy = 0xF0F0;
// Where the source is black the brush is painted; elsewhere the page stays.
constexpr ROP4 kBrushWhereSourceBlack = 0xB8B8;
// Extra rectangles (underlines, strike-outs) copied for the bitmap; the
// engine gives a few at most.
constexpr int kMaxExtraRects = 8;

bool IsEmptyRect(const RECTL& rect) {
  return rect.left == 0 && rect.top == 0 && rect.right == 0 && rect.bottom == 0;
}

void OffsetRect(RECTL* rect, LONG dx, LONG dy) {
  rect->left += dx;
  rect->right += dx;
  rect->top += dy;
  rect->bottom += dy;
}

// Moves the string's glyph positions by (dx, dy): all of them, or only the
// first when the string has a fixed character increment (the engine derives
// the others from it).
void OffsetGlyphs(GLYPHPOS* glyphs, ULONG count, ULONG charIncrement, LONG dx, LONG dy) {
  if (glyphs == nullptr) return;
  const ULONG moved = charIncrement != 0 ? (count != 0 ? 1 : 0) : count;
  for (ULONG i = 0; i < moved; ++i) {
    glyphs[i].ptl.x += dx;
    glyphs[i].ptl.y += dy;
  }
}

// The colour translation of the monochrome glyph bitmap onto the page.
struct GMonoTranslation {
  ULONG vector[2] = {0, 1};
  XLATEOBJ object{0,
                  XO_TRIVIAL | XO_TO_MONO,
                  static_cast<USHORT>(PAL_INDEXED),
                  static_cast<USHORT>(PAL_INDEXED),
                  2,
                  vector};
  GMonoTranslation() = default;
  GMonoTranslation(const GMonoTranslation&) = delete;
  GMonoTranslation& operator=(const GMonoTranslation&) = delete;
};

// An engine bitmap locked for drawing; unlocked and deleted with the owner.
class GTemporaryBitmap {
 public:
  GTemporaryBitmap() = default;
  GTemporaryBitmap(const GTemporaryBitmap&) = delete;
  GTemporaryBitmap& operator=(const GTemporaryBitmap&) = delete;
  ~GTemporaryBitmap() {
    if (surface_ != nullptr) EngUnlockSurface(surface_);
    if (handle_ != nullptr) EngDeleteSurface(handle_);
  }

  // A white bitmap of `size` in the format and row order of `like`, bound to
  // its device; false when it cannot be made or locked.
  bool Create(const SURFOBJ& like, SIZEL size) {
    handle_ = EngCreateBitmap(size, RowBytesOfFormat(like.iBitmapFormat, size.cx),
                              like.iBitmapFormat, like.fjBitmap & BMF_TOPDOWN, nullptr);
    if (handle_ == nullptr) return false;
    EngAssociateSurface(handle_, like.hdev, 0);
    surface_ = EngLockSurface(handle_);
    if (surface_ == nullptr) return false;
    if (surface_->pvBits != nullptr) std::memset(surface_->pvBits, 0xFF, surface_->cjBits);
    return true;
  }
  SURFOBJ* Surface() const { return surface_; }

 private:
  HBITMAP handle_ = nullptr;
  SURFOBJ* surface_ = nullptr;
};

// Text as commands. On a raster page the brushes carry palette indices,
// which the device turns back into colours.
BOOL TextToDevice(GNTPrinterDevice* device, STROBJ* string, FONTOBJ* font, CLIPOBJ* clip,
                  RECTL* extra, RECTL* opaque, BRUSHOBJ* foreground, BRUSHOBJ* opaqueBrush,
                  POINTL* origin, MIX mix) {
  const int32_t mode = device->GetGraphicsMode();
  if (!GCommandRecorder::IsRasterMode(mode))
    return device->TextOut(string, font, clip, extra, opaque, foreground, opaqueBrush, origin, mix);
  BRUSHOBJ mappedForeground{};
  BRUSHOBJ mappedOpaque{};
  if (foreground != nullptr) {
    mappedForeground.iSolidColor = device->ColorFromIndex(foreground->iSolidColor);
    mappedForeground.flColorType = foreground->flColorType;
  }
  if (opaqueBrush != nullptr) {
    mappedOpaque.iSolidColor = device->ColorFromIndex(opaqueBrush->iSolidColor);
    mappedOpaque.flColorType = opaqueBrush->flColorType;
  }
  return device->TextOut(string, font, clip, nullptr, nullptr,
                         foreground != nullptr ? &mappedForeground : nullptr,
                         opaqueBrush != nullptr ? &mappedOpaque : nullptr, origin, mix);
}

// Draws one batch of glyphs of `string` into `bitmap`, with its positions
// moved by the negative `offset` for the call.
void DrawGlyphBatch(SURFOBJ* bitmap, STROBJ* string, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra,
                    BRUSHOBJ* foreground, BRUSHOBJ* opaqueBrush, POINTL* origin, POINTL offset) {
  OffsetGlyphs(string->pgp, string->cGlyphs, string->ulCharInc, -offset.x, -offset.y);
  EngTextOut(bitmap, string, font, clip, extra, nullptr, foreground, opaqueBrush, origin,
             kGlyphMix);
  OffsetGlyphs(string->pgp, string->cGlyphs, string->ulCharInc, offset.x, offset.y);
}

// Draws the string's glyphs black into `bitmap`, whose origin is the
// string's background rectangle at `offset`. A string that carries no
// glyph positions has them enumerated batch by batch into a copy of its
// record, whose character pointer follows the batches.
void DrawGlyphsIntoBitmap(SURFOBJ* bitmap, STROBJ* string, FONTOBJ* font, CLIPOBJ* clip,
                          RECTL* extra, BRUSHOBJ* foreground, BRUSHOBJ* opaqueBrush, POINTL* origin,
                          POINTL offset) {
  if (string->pgp != nullptr) {
    DrawGlyphBatch(bitmap, string, font, clip, extra, foreground, opaqueBrush, origin, offset);
    return;
  }
  STROBJ copy = *string;
  std::vector<WCHAR> characters;
  if (string->pwszOrg != nullptr)
    characters.assign(string->pwszOrg, string->pwszOrg + string->cGlyphs);
  size_t next = 0;  // the first character of the next batch
  STROBJ_vEnumStart(string);
  BOOL more = FALSE;
  do {
    copy.cGlyphs = 0;
    copy.pgp = nullptr;
    more = STROBJ_bEnum(string, &copy.cGlyphs, &copy.pgp);
    if (more == static_cast<BOOL>(DDI_ERROR)) break;
    copy.pwszOrg = next < characters.size() ? characters.data() + next : nullptr;
    if (copy.cGlyphs != 0 && copy.pgp != nullptr)
      DrawGlyphBatch(bitmap, &copy, font, clip, extra, foreground, opaqueBrush, origin, offset);
    next += copy.cGlyphs;
  } while (more == TRUE);
  string->pgp = nullptr;
}

}  // namespace

BOOL TextThroughBitmap(GNTPrinterDevice* device, SURFOBJ* page, SURFOBJ* band, int32_t route,
                       STROBJ* string, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra, RECTL* opaque,
                       BRUSHOBJ* foreground, BRUSHOBJ* opaqueBrush, POINTL* origin) {
  GBandDrawingScope scope(device->GetBandingSurface());
  GTemporaryBitmap bitmap;
  RECTL destination{};
  POINTL sourcePoint{0, 0};
  if (route == kRouteBand) {
    if (string == nullptr) return FALSE;
    const RECTL background = string->rclBkGround;
    const POINTL offset{background.left, background.top};
    const RECTL atOrigin{0, 0, background.right - background.left,
                         background.bottom - background.top};

    RECTL extras[kMaxExtraRects + 1] = {};
    RECTL* movedExtras = nullptr;
    if (extra != nullptr) {
      for (int i = 0; i < kMaxExtraRects && !IsEmptyRect(extra[i]); ++i) {
        extras[i] = extra[i];
        OffsetRect(&extras[i], -offset.x, -offset.y);
      }
      movedExtras = extras;
    }

    if (!bitmap.Create(*band, SIZEL{atOrigin.right, atOrigin.bottom})) return FALSE;
    GEngineClip bitmapClip(MakeRectClip(atOrigin, OC_BANK_CLIP));
    if (bitmapClip == nullptr) return FALSE;

    BRUSHOBJ black{};
    BRUSHOBJ* glyphBrush = foreground;
    if (glyphBrush == nullptr) glyphBrush = &black;
    {
      // The engine's string and brush are given back as they came, also
      // when drawing fails.
      GRestoreOnExit colour(glyphBrush->iSolidColor);
      GRestoreOnExit backgroundRect(string->rclBkGround);
      glyphBrush->iSolidColor = 0;
      string->rclBkGround = atOrigin;
      DrawGlyphsIntoBitmap(bitmap.Surface(), string, font, bitmapClip.get(), movedExtras,
                           glyphBrush, opaqueBrush, origin, offset);
    }

    // A string that starts left of or above the page: the part off the page
    // is not transferred.
    destination = background;
    if (offset.x < 0) {
      destination.left = 0;
      sourcePoint.x = -offset.x;
    }
    if (offset.y < 0) {
      destination.top = 0;
      sourcePoint.y = -offset.y;
    }
  }
  scope.End();

  GMonoTranslation translation;
  BOOL result = TRUE;
  if (opaque != nullptr)
    result = DrvBitBlt(page, nullptr, nullptr, clip, &translation.object, opaque, nullptr, nullptr,
                       opaqueBrush, origin, kPatternCopy);
  if (route == kRouteBand) {
    POINTL brushOrigin{0, 0};
    result = DrvBitBlt(page, bitmap.Surface(), nullptr, clip, &translation.object, &destination,
                       &sourcePoint, nullptr, foreground, &brushOrigin, kBrushWhereSourceBlack);
  }
  return result;
}

BOOL DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg,
                MIX mix) {
  // Once the device is found a failure loses the text, not the page.
  return RunEntryPoint<BOOL>(FALSE, [&](BOOL& result) -> BOOL {
    GNTPrinterDevice* device = DeviceOfSurface(pso);
    if (device == nullptr) return FALSE;
    result = TRUE;
    SURFOBJ* target = pso;
    const int32_t route = RouteSurface(device, &target, kKindText);
    switch (route) {
      case kRouteDevice:
        return TextToDevice(device, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque,
                            pptlOrg, mix);
      case kRouteBand:
        if (device->GetBandingSurface().IsScaled() == 0) {
          GBandDrawingScope scope(device->GetBandingSurface());
          CLIPOBJ* clip = pco;
          if (device->GetBandingSurface().ClipToBand(&clip) == 0) return TRUE;
          return EngTextOut(target, pstro, pfo, clip, prclExtra, prclOpaque, pboFore, pboOpaque,
                            pptlOrg, mix);
        }
        return TextThroughBitmap(device, pso, target, route, pstro, pfo, pco, prclExtra, prclOpaque,
                                 pboFore, pboOpaque, pptlOrg);
      case kRouteBandWithoutText:
        return TextThroughBitmap(device, pso, target, route, pstro, pfo, pco, prclExtra, prclOpaque,
                                 pboFore, pboOpaque, pptlOrg);
      default:
        return TRUE;
    }
  });
}
