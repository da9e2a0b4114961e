// The printer device's bit-block transfers. On the device surface a transfer
// becomes a raster command (or, for a pattern fill without a source, a
// rectangle command) built from a GBitmap of the engine's source surface. On
// an engine bitmap (the band bitmap of a raster page) the engine draws, after
// the source has been brought to the target's format and size.
//
// Converting a surface: the bitmap borrows the surface's bits (the recorder
// makes a command own its pixels when it keeps it); run-length sources are
// first copied into an 8-bit engine bitmap; deep sources printed in
// monochrome are reduced to 8-bit grey and compressed. The last conversion
// is kept in a one-entry cache keyed by the surface's unique number, so that
// a surface drawn repeatedly is converted once.
#include <algorithm>
#include <istream>
#include <memory>
#include <ostream>
#include <vector>

#include "ddi/DdiBrush.h"
#include "ddi/DdiClip.h"
#include "ddi/DdiSurface.h"
#include "device/GAttributeIds.h"
#include "device/GAttributeValue.h"
#include "device/GValueAttribute.h"
#include "foundation/GInvertPadStage.h"
#include "foundation/GLZWCodec.h"
#include "foundation/GPaletteTable.h"
#include "graphics/GBitmapRasterPipeline.h"
#include "graphics/GBitmapRowSource.h"
#include "graphics/GClipBase.h"
#include "graphics/GGraphicBundle.h"
#include "graphics/GPointListGraphicBase.h"
#include "graphics/GRasterGraphic.h"
#include "graphics/GRasterOperation.h"
#include "rw/RWMemoryBuf.h"
#include "winnt/GNTPrinterDevice.h"
#include "winnt/GSurfaceFormat.h"

namespace {

// The job setting that asks for deep sources to be reduced to grey.
// The recorder's colour selection that prints in colour.
constexpr int32_t kColourPrintMode = 1;
constexpr ROP4 kSourceCopy = 0xCCCC;
constexpr ROP4 kSourceCopyWithMask = 0xAACC;
constexpr LONG kMaxBitmapSide = 0x7FFF;
// Stretch modes of EngStretchBlt.
constexpr ULONG kBlackOnWhite = 1;
constexpr ULONG kHalftone = 4;
// The smallest buffer the compressed form of a reduced bitmap gets.
constexpr size_t kMinCompressedSize = 104;

GRect16 NormalisedRect(LONG left, LONG top, LONG right, LONG bottom) {
  GRect16 rectangle(static_cast<int16_t>(left), static_cast<int16_t>(top),
                    static_cast<int16_t>(right), static_cast<int16_t>(bottom));
  rectangle.Normalize();
  return rectangle;
}

GRect16 RectFromRectl(const RECTL& rect) {
  return NormalisedRect(rect.left, rect.top, rect.right, rect.bottom);
}

void DisposeBundle(GGraphicBundle* bundle) {
  if (bundle != nullptr && bundle->References() == 0) delete bundle;
}

bool IsRunLength(ULONG format) { return format == BMF_4RLE || format == BMF_8RLE; }

// Bits per pixel of a surface format; 0 for formats that cannot be read.
// Run-length formats answer 8: they are read through an 8-bit copy.
uint32_t BitsPerPixelOfFormat(ULONG format) {
  return IsRunLength(format) ? 8 : UncompressedBitsPerPixel(format);
}

GRGBColor* ColorInOrder(uint32_t value, bool redLow) {
  if (redLow) {
    return new GRGBColor(static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                         static_cast<uint8_t>(value >> 16), 255);
  }
  return new GRGBColor(static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
                       static_cast<uint8_t>(value), 255);
}

// The palette of a source of fewer than 16 bits per pixel from its colour
// translation; null when the translation gives no colours. Colours of an
// indexed or bit-field source are the translation's answer for each index.
GPaletteTable* PaletteFromTranslation(XLATEOBJ* translation, uint32_t bitsPerPixel) {
  if (translation == nullptr || translation->cEntries == 0 || bitsPerPixel >= 16) return nullptr;
  const ULONG* vector = translation->pulXlate;
  if (vector == nullptr && translation->iSrcType == PAL_INDEXED)
    vector = XLATEOBJ_piVector(translation);
  if (vector == nullptr) return nullptr;

  const ULONG target = translation->iDstType;
  const ULONG source = translation->iSrcType;
  const bool targetRgb = target == 0 || target == PAL_RGB;
  const bool targetBgr = target == PAL_BGR;
  const bool sourceRgb = source == 0 || source == PAL_RGB;
  const bool sourceIndexed = source == PAL_INDEXED || source == PAL_BITFIELDS;
  const bool sourceBgr = source == PAL_BGR;
  if (!(targetRgb || targetBgr) || !(sourceRgb || sourceIndexed || sourceBgr)) return nullptr;
  // Red sits in the low byte when exactly one side is BGR.
  const bool redLow = targetBgr != sourceBgr;

  std::vector<GColorBase*> colors;
  colors.reserve(translation->cEntries);
  for (ULONG i = 0; i < translation->cEntries; ++i) {
    const uint32_t value = sourceIndexed ? XLATEOBJ_iXlate(translation, i) : vector[i];
    colors.push_back(ColorInOrder(value, redLow));
  }
  auto* palette = colors.empty() ? nullptr : new GPaletteTable(colors);
  for (GColorBase* color : colors) delete color;
  return palette;
}

bool SamePalette(const GPaletteTable* a, const GPaletteTable* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return a->IsSame(*b) != 0;
}

// Gathers the rows of `stage` into `height` rows of `stride` bytes each;
// false when the stage ends early.
bool GatherRows(GRasterStage& stage, uint32_t stride, uint32_t height, uint8_t* out) {
  std::vector<uint8_t> row(std::max<uint32_t>(stage.GetBufferSize(), 1));
  uint32_t rows = 0;
  while (rows < height) {
    int16_t rowNumber = 0;
    uint32_t length = 0;
    uint8_t repeat = 1;
    uint8_t step = 1;
    if (stage.Fetch(row.data(), rowNumber, length, repeat, step) == 1) {
      const uint32_t wanted = stage.GetBufferSize();
      if (wanted <= row.size()) return false;
      row.resize(wanted);
      continue;
    }
    if (length == 0) return false;
    const uint32_t copied = std::min<uint32_t>(length, stride);
    for (uint32_t k = 0; k < std::max<uint8_t>(repeat, 1) && rows < height; ++k, ++rows)
      std::copy_n(row.data(), copied, out + static_cast<size_t>(rows) * stride);
  }
  return true;
}

}  // namespace

// --- Device surface -----------------------------------------------------------------

BOOL GNTPrinterDevice::BitBlt(SURFOBJ* source, SURFOBJ*, CLIPOBJ* clip, XLATEOBJ* translation,
                              RECTL* targetRect, POINTL* sourcePoint, POINTL*, BRUSHOBJ* brush,
                              POINTL* brushOrigin, ROP4 rop4) {
  if (CheckCallState(kOpDraw) != kCallAllowed || GetIgnoreOutput() != 0) return TRUE;
  if (targetRect == nullptr) return TRUE;
  GGraphicBundle* bundle =
      BuildDrawingBundle(clip, brush, brushOrigin, nullptr, nullptr, nullptr, nullptr, kNoMix);
  const GRect16 destination = RectFromRectl(*targetRect);

  if (source == nullptr) {
    bundle->SetRasterOperation(RasterOperationFromRop4(rop4));
    return SubmitTransfer(new GRectangleGraphic(destination, bundle));
  }
  if (source->sizlBitmap.cx > kMaxBitmapSide || source->sizlBitmap.cy > kMaxBitmapSide) {
    DisposeBundle(bundle);
    return TRUE;
  }
  bundle->SetRasterOperation(RasterOperationFromRop4(rop4));
  // The source is as large as the destination the engine gave (no scaling).
  const POINTL origin = sourcePoint != nullptr ? *sourcePoint : POINTL{0, 0};
  const GRect16 sourceRect =
      NormalisedRect(origin.x, origin.y, origin.x + (targetRect->right - targetRect->left),
                     origin.y + (targetRect->bottom - targetRect->top));
  GBitmap bitmap;
  if (!BitmapFromSurface(source, translation, false, bitmap)) {
    DisposeBundle(bundle);
    return TRUE;
  }
  GRasterGraphic* command =
      GetScaleBlock()->active != 0 || TestGraphicsMode(0) != 0
          ? new GPreScaledRasterGraphic(bitmap, sourceRect, destination, GBitmap(), bundle)
          : new GRasterGraphic(bitmap, sourceRect, destination, GBitmap(), bundle);
  return SubmitTransfer(command);
}

BOOL GNTPrinterDevice::StretchBlt(SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                                  XLATEOBJ* translation, COLORADJUSTMENT*, POINTL*,
                                  RECTL* destinationRect, RECTL* sourceRect, POINTL*, ULONG) {
  if (CheckCallState(kOpDraw) != kCallAllowed || GetIgnoreOutput() != 0) return TRUE;
  if (source == nullptr || destinationRect == nullptr || sourceRect == nullptr) return TRUE;
  GGraphicBundle* bundle = BuildClipBundle(clip);
  // The mask only turns the background transparent; its bits are not sent.
  bundle->SetRasterOperation(
      RasterOperationFromRop4(mask != nullptr ? kSourceCopyWithMask : kSourceCopy));
  // A destination given bottom-up mirrors the image vertically; one given
  // right to left is only normalised.
  const bool flip = destinationRect->bottom < destinationRect->top;
  const GRect16 destination = RectFromRectl(*destinationRect);
  const GRect16 from = RectFromRectl(*sourceRect);
  GBitmap bitmap;
  if (!BitmapFromSurface(source, translation, flip, bitmap)) {
    DisposeBundle(bundle);
    return TRUE;
  }
  GRasterGraphic* command =
      GetScaleBlock()->active != 0
          ? new GPreScaledRasterGraphic(bitmap, from, destination, GBitmap(), bundle)
          : new GRasterGraphic(bitmap, from, destination, GBitmap(), bundle);
  return SubmitTransfer(command);
}

BOOL GNTPrinterDevice::CopyBits(SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* translation,
                                RECTL* destinationRect, POINTL* sourcePoint) {
  if (CheckCallState(kOpDraw) != kCallAllowed || GetIgnoreOutput() != 0) return TRUE;
  if (source == nullptr || destinationRect == nullptr) return TRUE;
  GGraphicBundle* bundle = BuildClipBundle(clip);
  bundle->SetRasterOperation(RasterOperationFromRop4(kSourceCopy));
  const GRect16 destination = RectFromRectl(*destinationRect);
  const POINTL origin = sourcePoint != nullptr ? *sourcePoint : POINTL{0, 0};
  const GRect16 from = NormalisedRect(origin.x, origin.y, origin.x + destination.Width(),
                                      origin.y + destination.Height());
  GBitmap bitmap;
  if (!BitmapFromSurface(source, translation, false, bitmap)) {
    DisposeBundle(bundle);
    return TRUE;
  }
  return SubmitTransfer(new GRasterGraphic(bitmap, from, destination, GBitmap(), bundle));
}

GGraphicBundle* GNTPrinterDevice::BuildClipBundle(CLIPOBJ* clip) {
  auto* bundle = new GGraphicBundle;
  if (GClipBase* converted = ClipFromClipObj(clip)) bundle->SetClip(converted);
  return bundle;
}

BOOL GNTPrinterDevice::SubmitTransfer(GGraphicBase* command) {
  const int16_t status = SubmitCommand(command);
  if (status == 0) return TRUE;
  SetEngineError(status);
  SetJobState(kJobFailed);
  return FALSE;
}

// --- Surfaces as bitmaps ---------------------------------------------------------------

// The device model's setting 279 (the booklet mode) switches the reduction on
// with any nonzero value.
bool GNTPrinterDevice::MonochromeReductionRequested() {
  return IntegerValueIn(GetJobSettings(), AttributeId::kBookletMode, 0) != 0;
}

bool GNTPrinterDevice::BitmapFromSurface(SURFOBJ* surface, XLATEOBJ* translation, bool flipRows,
                                         GBitmap& result) {
  if (surface == nullptr) return false;
  const LONG width = surface->sizlBitmap.cx;
  const LONG height = surface->sizlBitmap.cy;
  // A bitmap's bounds are 16-bit; larger or empty sources cannot be sent.
  if (width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide) return false;
  const uint32_t bitsPerPixel = BitsPerPixelOfFormat(surface->iBitmapFormat);
  if (bitsPerPixel == 0) return false;
  const bool runLength = IsRunLength(surface->iBitmapFormat);
  // A run-length source is read through a top-down copy.
  bool bottomUp = runLength ? false : (surface->fjBitmap & BMF_TOPDOWN) == 0;
  if (flipRows) bottomUp = !bottomUp;
  std::unique_ptr<GPaletteTable> palette(PaletteFromTranslation(translation, bitsPerPixel));

  if (!bitmapCache_.IsNull()) {
    GRect16 bounds;
    bitmapCache_.GetBounds(bounds);
    if (surface->iUniq != 0 && surface->iUniq == bitmapCacheUniq_ && bounds.Width() == width &&
        bounds.Height() == height && bitmapCache_.GetDataSize() == surface->cjBits &&
        bitmapCache_.GetData() == surface->pvBits && bitmapCache_.IsBottomUp() == bottomUp &&
        SamePalette(bitmapCache_.GetPalette(), palette.get())) {
      result = bitmapCache_;
      return true;
    }
    bitmapCache_ = GBitmap();
    bitmapCacheUniq_ = 0;
  }

  const GRect16 bounds(0, 0, static_cast<int16_t>(width), static_cast<int16_t>(height));
  if (runLength) {
    if (!BitmapFromRunLength(surface, translation, bounds, bottomUp, palette.release(), result))
      return false;
  } else if (surface->pvBits == nullptr) {
    return false;
  } else if (bitsPerPixel > 8 && MonochromeReductionRequested() &&
             GetPrintMode() != kColourPrintMode) {
    if (!ReducedBitmapFromSurface(surface, bounds, bitsPerPixel, bottomUp, result)) return false;
  } else {
    GBitmapDescription description;
    description.data = static_cast<uint8_t*>(surface->pvBits);
    description.dataSize = surface->cjBits;
    description.rowAlignment = 4;
    description.bounds = bounds;
    description.bitsPerSample = static_cast<uint8_t>(bitsPerPixel);
    description.palette = palette.release();
    description.bottomUp = bottomUp ? 1 : 0;
    result = GBitmap(description);
  }

  if (surface->iUniq != 0) {
    bitmapCache_ = result;
    bitmapCacheUniq_ = surface->iUniq;
  }
  return true;
}

bool GNTPrinterDevice::BitmapFromRunLength(SURFOBJ* surface, XLATEOBJ* translation,
                                           const GRect16& bounds, bool bottomUp,
                                           GPaletteTable* palette, GBitmap& result) {
  std::unique_ptr<GPaletteTable> owned(palette);
  const SIZEL size{surface->sizlBitmap.cx, surface->sizlBitmap.cy};
  HBITMAP copy = EngCreateBitmap(size, 0, BMF_8BPP, BMF_TOPDOWN, nullptr);
  if (copy == nullptr) return false;
  SURFOBJ* pixels = EngLockSurface(copy);
  if (pixels == nullptr) {
    EngDeleteSurface(copy);
    return false;
  }
  RECTL whole{0, 0, size.cx, size.cy};
  POINTL origin{0, 0};
  EngCopyBits(pixels, surface, nullptr, translation, &whole, &origin);

  bool made = false;
  if (pixels->pvBits != nullptr && pixels->cjBits != 0) {
    // The copy goes with the engine bitmap, so the bitmap takes its own.
    auto data = std::make_unique<uint8_t[]>(pixels->cjBits);
    std::copy_n(static_cast<const uint8_t*>(pixels->pvBits), pixels->cjBits, data.get());
    GBitmapDescription description;
    description.ownsData = 1;
    description.data = data.release();
    description.dataSize = pixels->cjBits;
    description.rowAlignment = 4;
    description.bounds = bounds;
    description.bitsPerSample = 8;
    description.palette = owned.release();
    description.bottomUp = bottomUp ? 1 : 0;
    result = GBitmap(description);
    made = true;
  }
  EngUnlockSurface(pixels);
  EngDeleteSurface(copy);
  return made;
}

bool GNTPrinterDevice::ReducedBitmapFromSurface(SURFOBJ* surface, const GRect16& bounds,
                                                uint32_t bitsPerPixel, bool bottomUp,
                                                GBitmap& result) {
  GBitmapDescription full;
  full.data = static_cast<uint8_t*>(surface->pvBits);
  full.dataSize = surface->cjBits;
  full.rowAlignment = 4;
  full.bounds = bounds;
  full.bitsPerSample = static_cast<uint8_t>(bitsPerPixel);
  full.bottomUp = bottomUp ? 1 : 0;
  const GBitmap colour(full);

  // Grey rows, one byte a pixel, padded to 4 bytes.
  GBitmapRasterPipeline pipeline(new GBitmapRowSource(GBitmap::kModeGray, bounds, colour), nullptr,
                                 nullptr, nullptr, nullptr, new GInvertPadStage(4, 0));
  const uint32_t width = static_cast<uint32_t>(bounds.Width());
  const uint32_t height = static_cast<uint32_t>(bounds.Height());
  const uint32_t stride = (width + 3) & ~3u;
  const size_t gatheredSize = static_cast<size_t>(stride) * height;
  auto gathered = std::make_unique<uint8_t[]>(gatheredSize);
  std::fill_n(gathered.get(), gatheredSize, uint8_t{0});
  if (!GatherRows(pipeline, stride, height, gathered.get())) return false;

  GBitmapDescription description;
  description.rowAlignment = 4;
  description.bounds = bounds;
  description.bitsPerSample = 8;
  description.ownsData = 1;

  // Compressed: a little-endian 32-bit expanded size, then the codes.
  const size_t capacity = std::max(gatheredSize + 4, kMinCompressedSize);
  auto compressed = std::make_unique<uint8_t[]>(capacity);
  for (int i = 0; i < 4; ++i) compressed[i] = static_cast<uint8_t>(gatheredSize >> (8 * i));
  RWMemoryBuf input(static_cast<const void*>(gathered.get()), gatheredSize);
  RWMemoryBuf output(static_cast<void*>(compressed.get() + 4), capacity - 4);
  std::istream in(&input);
  std::ostream out(&output);
  auto codec = std::make_unique<GLZWCodec>();
  if (codec->Compress(in, out) == 1) {
    description.dataSize = static_cast<uint32_t>(output.written() + 4);
    description.data = compressed.release();
    description.compression = GBitmapImp::kCompressionLzw;
  } else {
    description.dataSize = static_cast<uint32_t>(gatheredSize);
    description.data = gathered.release();
  }
  result = GBitmap(description);
  return true;
}

// --- Engine bitmaps ----------------------------------------------------------------------

namespace {

// The part of a transfer's target rectangle that can change pixels: inside
// the target bitmap and the clip's bounds. Empty when nothing can.
RECTL VisiblePart(const SURFOBJ* target, const CLIPOBJ* clip, const RECTL& rect) {
  RECTL part{std::min(rect.left, rect.right), std::min(rect.top, rect.bottom),
             std::max(rect.left, rect.right), std::max(rect.top, rect.bottom)};
  part.left = std::max<LONG>(part.left, 0);
  part.top = std::max<LONG>(part.top, 0);
  part.right = std::min(part.right, target->sizlBitmap.cx);
  part.bottom = std::min(part.bottom, target->sizlBitmap.cy);
  if (clip != nullptr && clip->iDComplexity != DC_TRIVIAL) {
    part.left = std::max(part.left, clip->rclBounds.left);
    part.top = std::max(part.top, clip->rclBounds.top);
    part.right = std::min(part.right, clip->rclBounds.right);
    part.bottom = std::min(part.bottom, clip->rclBounds.bottom);
  }
  if (part.left >= part.right || part.top >= part.bottom) return RECTL{0, 0, 0, 0};
  return part;
}

// A point of a surface that is read from `rect`'s corner, moved to the
// corner of `part` inside it.
POINTL MovedPoint(const POINTL& point, const RECTL& rect, const RECTL& part) {
  return POINTL{point.x + (part.left - rect.left), point.y + (part.top - rect.top)};
}

// The bytes of converted rows a transfer into a band holds at once.
constexpr int64_t kStripBytes = 256 * 1024;

// Whether a transfer's surface must be brought to the target's format or
// to the target rectangle's size (MatchSurfaceToTarget converts it).
bool NeedsMatching(const SURFOBJ* target, const SURFOBJ* surface, const RECTL* rect, LONG width,
                   LONG height) {
  if (target == nullptr || surface == nullptr || rect == nullptr) return false;
  return surface->iBitmapFormat != target->iBitmapFormat || width != rect->right - rect->left ||
         height != rect->bottom - rect->top;
}

// Calls `transfer` with each strip of rows of the visible part of `rect`,
// top to bottom, each of at most kStripBytes in the target's format; stops
// when it answers false.
template <typename Transfer>
void ForEachStrip(const SURFOBJ* target, const CLIPOBJ* clip, const RECTL& rect,
                  Transfer transfer) {
  const RECTL part = VisiblePart(target, clip, rect);
  if (part.left >= part.right) return;
  const int64_t rowBytes = (static_cast<int64_t>(part.right - part.left) *
                                UncompressedBitsPerPixel(target->iBitmapFormat) +
                            7) /
                               8 +
                           4;
  const LONG rows = static_cast<LONG>(std::max<int64_t>(1, kStripBytes / rowBytes));
  for (LONG top = part.top; top < part.bottom; top += std::min(rows, part.bottom - top)) {
    const RECTL strip{part.left, top, part.right, std::min(part.bottom, top + rows)};
    if (!transfer(strip)) return;
  }
}

}  // namespace

HBITMAP GNTPrinterDevice::MatchSurfaceToTarget(SURFOBJ* target, SURFOBJ** source,
                                               XLATEOBJ* translation, RECTL* destinationRect,
                                               POINTL* sourcePoint, LONG width, LONG height,
                                               const RECTL* part) {
  if (target == nullptr || source == nullptr || *source == nullptr || destinationRect == nullptr ||
      sourcePoint == nullptr)
    return nullptr;
  const LONG targetWidth = destinationRect->right - destinationRect->left;
  const LONG targetHeight = destinationRect->bottom - destinationRect->top;
  if ((*source)->iBitmapFormat == target->iBitmapFormat && width == targetWidth &&
      height == targetHeight)
    return nullptr;
  switch (target->iBitmapFormat) {
    case BMF_1BPP:
    case BMF_4BPP:
    case BMF_8BPP:
    case BMF_24BPP:
      break;
    default:
      return nullptr;
  }
  if (targetWidth <= 0 || targetHeight <= 0) return nullptr;
  // The converted bitmap covers the part (the whole destination without
  // one), its first pixel at the part's corner.
  const RECTL covered = part != nullptr ? *part : *destinationRect;
  const LONG coveredWidth = covered.right - covered.left;
  const LONG coveredHeight = covered.bottom - covered.top;
  if (coveredWidth <= 0 || coveredHeight <= 0) return nullptr;

  HBITMAP converted = EngCreateBitmap(SIZEL{coveredWidth, coveredHeight}, 0, target->iBitmapFormat,
                                      (*source)->fjBitmap & BMF_TOPDOWN, nullptr);
  if (converted == nullptr) return nullptr;
  EngAssociateSurface(converted, target->hdev, 0);
  SURFOBJ* locked = EngLockSurface(converted);
  if (locked == nullptr) {
    EngDeleteSurface(converted);
    return nullptr;
  }

  RECTL to{destinationRect->left - covered.left, destinationRect->top - covered.top,
           destinationRect->right - covered.left, destinationRect->bottom - covered.top};
  RECTL from{sourcePoint->x, sourcePoint->y, sourcePoint->x + width, sourcePoint->y + height};
  // Keeps the halftone cells aligned with the band's position on the page.
  POINTL halftoneOrigin{(16 - covered.left % 16) % 16, (16 - covered.top % 16) % 16};
  const ULONG mode = (*source)->iBitmapFormat == BMF_1BPP ? kBlackOnWhite : kHalftone;
  CLIPOBJ* clip = EngCreateClip();
  if (clip != nullptr) clip->rclBounds = RECTL{0, 0, coveredWidth, coveredHeight};
  EngStretchBlt(locked, *source, nullptr, clip, translation, nullptr, &halftoneOrigin, &to, &from,
                nullptr, mode);
  if (clip != nullptr) EngDeleteClip(clip);
  *source = locked;
  return converted;
}

BOOL GNTPrinterDevice::BitBltOnBitmap(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask,
                                      CLIPOBJ* clip, XLATEOBJ* translation, RECTL* targetRect,
                                      POINTL* sourcePoint, POINTL* maskPoint, BRUSHOBJ* brush,
                                      POINTL* brushOrigin, ROP4 rop4, LONG width, LONG height) {
  const bool convertSource = source != nullptr && sourcePoint != nullptr &&
                             NeedsMatching(target, source, targetRect, width, height);
  const bool convertMask = mask != nullptr && maskPoint != nullptr &&
                           NeedsMatching(target, mask, targetRect, width, height);
  if (!convertSource && !convertMask) {
    return EngBitBlt(target, source, mask, clip, translation, targetRect, sourcePoint, maskPoint,
                     brush, brushOrigin, rop4);
  }
  // Only the visible part is converted, a strip of rows at a time, and
  // each strip is transferred on its own: the band never gets a converted
  // copy of a larger image beside it.
  BOOL result = TRUE;
  ForEachStrip(target, clip, *targetRect, [&](RECTL strip) {
    POINTL stripSource{};
    POINTL stripMask{};
    SURFOBJ* stripSourceSurface = source;
    SURFOBJ* stripMaskSurface = mask;
    XLATEOBJ* stripTranslation = translation;
    HBITMAP convertedMask = nullptr;
    HBITMAP convertedSource = nullptr;
    if (convertMask) {
      convertedMask = MatchSurfaceToTarget(target, &stripMaskSurface, nullptr, targetRect,
                                           maskPoint, width, height, &strip);
    }
    if (convertSource) {
      convertedSource = MatchSurfaceToTarget(target, &stripSourceSurface, translation, targetRect,
                                             sourcePoint, width, height, &strip);
      if (convertedSource != nullptr) stripTranslation = nullptr;  // converted already
    }
    // Converted surfaces start at the strip's corner; the others are read
    // from the strip's corner of the target rectangle.
    if (sourcePoint != nullptr) {
      stripSource =
          convertedSource != nullptr ? POINTL{0, 0} : MovedPoint(*sourcePoint, *targetRect, strip);
    }
    if (maskPoint != nullptr) {
      stripMask =
          convertedMask != nullptr ? POINTL{0, 0} : MovedPoint(*maskPoint, *targetRect, strip);
    }
    if (EngBitBlt(target, stripSourceSurface, stripMaskSurface, clip, stripTranslation, &strip,
                  sourcePoint != nullptr ? &stripSource : nullptr,
                  maskPoint != nullptr ? &stripMask : nullptr, brush, brushOrigin, rop4) == FALSE) {
      result = FALSE;
    }
    if (convertedSource != nullptr) {
      EngUnlockSurface(stripSourceSurface);
      EngDeleteSurface(convertedSource);
    }
    if (convertedMask != nullptr) {
      EngUnlockSurface(stripMaskSurface);
      EngDeleteSurface(convertedMask);
    }
    return result != FALSE;
  });
  return result;
}

BOOL GNTPrinterDevice::StretchBltOnBitmap(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask,
                                          CLIPOBJ* clip, XLATEOBJ* translation,
                                          COLORADJUSTMENT* colourAdjustment, POINTL* halftoneOrigin,
                                          RECTL* destinationRect, RECTL* sourceRect,
                                          POINTL* maskPoint, ULONG mode) {
  if (target != nullptr && source != nullptr && source->iBitmapFormat != target->iBitmapFormat)
    mode = kHalftone;
  return EngStretchBlt(target, source, mask, clip, translation, colourAdjustment, halftoneOrigin,
                       destinationRect, sourceRect, maskPoint, mode);
}

BOOL GNTPrinterDevice::CopyBitsOnBitmap(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip,
                                        XLATEOBJ* translation, RECTL* destinationRect,
                                        POINTL* sourcePoint, LONG width, LONG height) {
  if (source == nullptr || sourcePoint == nullptr ||
      !NeedsMatching(target, source, destinationRect, width, height)) {
    return EngCopyBits(target, source, clip, translation, destinationRect, sourcePoint);
  }
  // As BitBltOnBitmap: the visible part converted and copied strip by strip.
  BOOL result = TRUE;
  ForEachStrip(target, clip, *destinationRect, [&](RECTL strip) {
    SURFOBJ* converted = source;
    HBITMAP bitmap = MatchSurfaceToTarget(target, &converted, translation, destinationRect,
                                          sourcePoint, width, height, &strip);
    POINTL from =
        bitmap != nullptr ? POINTL{0, 0} : MovedPoint(*sourcePoint, *destinationRect, strip);
    if (EngCopyBits(target, converted, clip, bitmap != nullptr ? nullptr : translation, &strip,
                    &from) == FALSE) {
      result = FALSE;
    }
    if (bitmap != nullptr) {
      EngUnlockSurface(converted);
      EngDeleteSurface(bitmap);
    }
    return result != FALSE;
  });
  return result;
}
