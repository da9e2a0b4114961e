#include "ddi/DdiSurface.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <vector>

#include "ddi/DdiPriv.h"

struct DdiSurfaceHandle {
  SURFOBJ so{};  // first, so that the record and the handle convert
  FLONG hooks = 0;
  bool banding = false;
  void* ownedBits = nullptr;
  ULONG locks = 0;
  bool deleted = false;
};
static_assert(offsetof(DdiSurfaceHandle, so) == 0);

struct DdiPaletteHandle {
  ULONG mode = 0;
  std::vector<ULONG> colors;
  FLONG masks[3] = {};
};

namespace {

// Guards the surfaces' lock counts and deletion marks.
std::mutex surfaceMutex;

DdiLiveSet<DdiSurfaceHandle>& Surfaces() {
  static DdiLiveSet<DdiSurfaceHandle> surfaces;
  return surfaces;
}
DdiLiveSet<DdiPaletteHandle>& Palettes() {
  static DdiLiveSet<DdiPaletteHandle> palettes;
  return palettes;
}

std::atomic<ULONG> nextUniq{1};
std::atomic<ULONG> failingBitmaps{0};

// The live surface behind a handle or a record of it; null for anything
// else.
DdiSurfaceHandle* Find(const void* pointer) {
  if (pointer == nullptr || !Surfaces().Contains(pointer)) return nullptr;
  return static_cast<DdiSurfaceHandle*>(const_cast<void*>(pointer));
}

void Destroy(DdiSurfaceHandle* surface) {
  Surfaces().Remove(surface);
  std::free(surface->ownedBits);
  delete surface;
}

HSURF Register(DdiSurfaceHandle* surface) {
  surface->so.hsurf = surface;
  surface->so.iUniq = nextUniq++;
  if (!Surfaces().Add(surface)) {
    std::free(surface->ownedBits);
    delete surface;
    return nullptr;
  }
  return surface;
}

bool IsBitmap(const SURFOBJ* surface) {
  return surface != nullptr && surface->iType == STYPE_BITMAP && surface->pvScan0 != nullptr &&
         DdiBitsPerPixel(surface->iBitmapFormat) != 0;
}

BYTE* Row(const SURFOBJ* surface, LONG y) {
  return static_cast<BYTE*>(surface->pvScan0) + static_cast<ptrdiff_t>(y) * surface->lDelta;
}

ULONG GetPixel(const SURFOBJ* surface, LONG x, LONG y) {
  const BYTE* row = Row(surface, y);
  switch (surface->iBitmapFormat) {
    case BMF_1BPP:
      return (row[x / 8] >> (7 - x % 8)) & 1;
    case BMF_4BPP:
      return x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0xF;
    case BMF_8BPP:
      return row[x];
    case BMF_16BPP:
      return row[2 * x] | row[2 * x + 1] << 8;
    case BMF_24BPP:
      return row[3 * x] | row[3 * x + 1] << 8 | static_cast<ULONG>(row[3 * x + 2]) << 16;
    default:
      return row[4 * x] | row[4 * x + 1] << 8 | static_cast<ULONG>(row[4 * x + 2]) << 16 |
             static_cast<ULONG>(row[4 * x + 3]) << 24;
  }
}

void SetPixel(const SURFOBJ* surface, LONG x, LONG y, ULONG value) {
  BYTE* row = Row(surface, y);
  switch (surface->iBitmapFormat) {
    case BMF_1BPP: {
      const BYTE bit = static_cast<BYTE>(0x80 >> (x % 8));
      row[x / 8] = static_cast<BYTE>((value & 1) != 0 ? row[x / 8] | bit : row[x / 8] & ~bit);
      break;
    }
    case BMF_4BPP:
      row[x / 2] = static_cast<BYTE>(x % 2 == 0 ? (row[x / 2] & 0x0F) | (value & 0xF) << 4
                                                : (row[x / 2] & 0xF0) | (value & 0xF));
      break;
    case BMF_8BPP:
      row[x] = static_cast<BYTE>(value);
      break;
    case BMF_16BPP:
      row[2 * x] = static_cast<BYTE>(value);
      row[2 * x + 1] = static_cast<BYTE>(value >> 8);
      break;
    case BMF_24BPP:
      for (int i = 0; i < 3; ++i) row[3 * x + i] = static_cast<BYTE>(value >> (8 * i));
      break;
    default:
      for (int i = 0; i < 4; ++i) row[4 * x + i] = static_cast<BYTE>(value >> (8 * i));
      break;
  }
}

RECTL Intersect(const RECTL& a, const RECTL& b) {
  return RECTL{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
}

// Copies source pixels into the target rectangle, cut by the clip and by
// both bitmaps; false when the call is not a plain copy between bitmaps of
// one format.
bool CopyBitmap(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* translation,
                RECTL* targetRect, POINTL* sourcePoint) {
  if (!IsBitmap(target) || !IsBitmap(source) || targetRect == nullptr ||
      target->iBitmapFormat != source->iBitmapFormat ||
      (translation != nullptr && (translation->flXlate & XO_TRIVIAL) == 0)) {
    return false;
  }
  const POINTL origin = sourcePoint != nullptr ? *sourcePoint : POINTL{0, 0};
  const RECTL targetBounds{0, 0, target->sizlBitmap.cx, target->sizlBitmap.cy};
  // The target pixels whose source pixel lies inside the source bitmap.
  const RECTL sourceBounds{targetRect->left - origin.x, targetRect->top - origin.y,
                           targetRect->left - origin.x + source->sizlBitmap.cx,
                           targetRect->top - origin.y + source->sizlBitmap.cy};
  const RECTL area = Intersect(Intersect(*targetRect, targetBounds), sourceBounds);
  bool whole = false;
  std::vector<RECTL> pieces = DdiClipRectangles(clip, &whole);
  if (whole) pieces.assign(1, area);
  // Copy through a buffer so that overlapping copies within one bitmap stay
  // right.
  std::vector<std::pair<RECTL, std::vector<ULONG>>> copies;
  for (const RECTL& piece : pieces) {
    const RECTL part = Intersect(piece, area);
    if (part.left >= part.right || part.top >= part.bottom) continue;
    std::vector<ULONG> pixels;
    pixels.reserve(static_cast<size_t>(part.right - part.left) * (part.bottom - part.top));
    for (LONG y = part.top; y < part.bottom; ++y) {
      for (LONG x = part.left; x < part.right; ++x) {
        pixels.push_back(
            GetPixel(source, x - targetRect->left + origin.x, y - targetRect->top + origin.y));
      }
    }
    copies.emplace_back(part, std::move(pixels));
  }
  for (const auto& [part, pixels] : copies) {
    size_t i = 0;
    for (LONG y = part.top; y < part.bottom; ++y) {
      for (LONG x = part.left; x < part.right; ++x) SetPixel(target, x, y, pixels[i++]);
    }
  }
  return true;
}

}  // namespace

ULONG DdiBitsPerPixel(ULONG format) {
  switch (format) {
    case BMF_1BPP:
      return 1;
    case BMF_4BPP:
      return 4;
    case BMF_8BPP:
      return 8;
    case BMF_16BPP:
      return 16;
    case BMF_24BPP:
      return 24;
    case BMF_32BPP:
      return 32;
    default:
      return 0;
  }
}

void DdiFailNextBitmaps(ULONG count) { failingBitmaps = count; }

HSURF EngCreateDeviceSurface(DHSURF driverSurface, SIZEL size, ULONG format) {
  if (size.cx <= 0 || size.cy <= 0) return nullptr;
  auto* surface = new (std::nothrow) DdiSurfaceHandle;
  if (surface == nullptr) return nullptr;
  surface->so.dhsurf = driverSurface;
  surface->so.sizlBitmap = size;
  surface->so.iBitmapFormat = format;
  surface->so.iType = STYPE_DEVICE;
  return Register(surface);
}

HBITMAP EngCreateBitmap(SIZEL size, LONG width, ULONG format, FLONG flags, PVOID bits) {
  for (ULONG failing = failingBitmaps.load(); failing != 0;) {
    if (failingBitmaps.compare_exchange_weak(failing, failing - 1)) return nullptr;
  }
  const ULONG bpp = DdiBitsPerPixel(format);
  if (size.cx <= 0 || size.cy <= 0 || bpp == 0 || width < 0) return nullptr;
  const int64_t rowBytes = (static_cast<int64_t>(size.cx) * bpp + 7) / 8;
  const int64_t stride = width != 0 ? width : (static_cast<int64_t>(size.cx) * bpp + 31) / 32 * 4;
  const int64_t total = stride * size.cy;
  if (stride < rowBytes || total > 0x7FFFFFFF) return nullptr;
  auto* surface = new (std::nothrow) DdiSurfaceHandle;
  if (surface == nullptr) return nullptr;
  if (bits == nullptr) {
    bits = surface->ownedBits = std::calloc(static_cast<size_t>(total), 1);
    if (bits == nullptr) {
      delete surface;
      return nullptr;
    }
  }
  SURFOBJ& so = surface->so;
  so.sizlBitmap = size;
  so.cjBits = static_cast<ULONG>(total);
  so.pvBits = bits;
  const bool topDown = (flags & BMF_TOPDOWN) != 0;
  so.pvScan0 = topDown ? bits : static_cast<BYTE*>(bits) + (total - stride);
  so.lDelta = static_cast<LONG>(topDown ? stride : -stride);
  so.iBitmapFormat = format;
  so.iType = STYPE_BITMAP;
  so.fjBitmap =
      static_cast<USHORT>(flags & (BMF_TOPDOWN | BMF_NOZEROINIT | BMF_DONTCACHE | BMF_USERMEM));
  return Register(surface);
}

BOOL EngAssociateSurface(HSURF handle, HDEV device, FLONG hooks) {
  std::lock_guard<std::mutex> guard(surfaceMutex);
  DdiSurfaceHandle* surface = Find(handle);
  if (surface == nullptr || surface->deleted || !DdiIsLiveDevice(device)) return FALSE;
  surface->so.hdev = device;
  surface->so.dhpdev = DdiDevicePdev(device);
  surface->hooks = hooks;
  return TRUE;
}

BOOL EngMarkBandingSurface(HSURF handle) {
  std::lock_guard<std::mutex> guard(surfaceMutex);
  DdiSurfaceHandle* surface = Find(handle);
  if (surface == nullptr || surface->deleted) return FALSE;
  surface->banding = true;
  return TRUE;
}

FLONG DdiGetSurfaceHooks(HSURF handle) {
  std::lock_guard<std::mutex> guard(surfaceMutex);
  DdiSurfaceHandle* surface = Find(handle);
  return surface != nullptr ? surface->hooks : 0;
}

BOOL DdiIsBandingSurface(HSURF handle) {
  std::lock_guard<std::mutex> guard(surfaceMutex);
  DdiSurfaceHandle* surface = Find(handle);
  return surface != nullptr && surface->banding ? TRUE : FALSE;
}

BOOL EngDeleteSurface(HSURF handle) {
  std::lock_guard<std::mutex> guard(surfaceMutex);
  DdiSurfaceHandle* surface = Find(handle);
  if (surface == nullptr || surface->deleted) return FALSE;
  if (surface->locks != 0) {
    surface->deleted = true;
    return TRUE;
  }
  Destroy(surface);
  return TRUE;
}

SURFOBJ* EngLockSurface(HSURF handle) {
  std::lock_guard<std::mutex> guard(surfaceMutex);
  DdiSurfaceHandle* surface = Find(handle);
  if (surface == nullptr || surface->deleted) return nullptr;
  surface->locks++;
  return &surface->so;
}

void EngUnlockSurface(SURFOBJ* record) {
  std::lock_guard<std::mutex> guard(surfaceMutex);
  DdiSurfaceHandle* surface = Find(record);
  if (surface == nullptr || surface->locks == 0) return;
  if (--surface->locks == 0 && surface->deleted) Destroy(surface);
}

BOOL EngEraseSurface(SURFOBJ* surface, RECTL* rect, ULONG color) {
  DdiCountDrawingCall(DdiDrawingCall::kEraseSurface);
  if (surface == nullptr || rect == nullptr) return FALSE;
  if (!IsBitmap(surface)) return TRUE;
  const RECTL area = Intersect(*rect, RECTL{0, 0, surface->sizlBitmap.cx, surface->sizlBitmap.cy});
  for (LONG y = area.top; y < area.bottom; ++y) {
    for (LONG x = area.left; x < area.right; ++x) SetPixel(surface, x, y, color);
  }
  return TRUE;
}

HPALETTE EngCreatePalette(ULONG mode, ULONG count, ULONG* colors, FLONG red, FLONG green,
                          FLONG blue) {
  if (mode != PAL_INDEXED && mode != PAL_BITFIELDS && mode != PAL_RGB && mode != PAL_BGR) {
    return nullptr;
  }
  auto* palette = new (std::nothrow) DdiPaletteHandle;
  if (palette == nullptr) return nullptr;
  palette->mode = mode;
  if (mode == PAL_INDEXED) {
    try {
      palette->colors.assign(count, 0);
    } catch (const std::bad_alloc&) {
      delete palette;
      return nullptr;
    }
    if (colors != nullptr) std::copy(colors, colors + count, palette->colors.begin());
  }
  palette->masks[0] = red;
  palette->masks[1] = green;
  palette->masks[2] = blue;
  if (!Palettes().Add(palette)) {
    delete palette;
    return nullptr;
  }
  return palette;
}

BOOL EngDeletePalette(HPALETTE palette) {
  if (palette == nullptr || !Palettes().Remove(palette)) return FALSE;
  delete palette;
  return TRUE;
}

ULONG DdiGetPaletteMode(HPALETTE palette) {
  return palette != nullptr && Palettes().Contains(palette) ? palette->mode : 0;
}

BOOL EngStrokePath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, MIX) {
  DdiCountDrawingCall(DdiDrawingCall::kStrokePath);
  return TRUE;
}

BOOL EngFillPath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG) {
  DdiCountDrawingCall(DdiDrawingCall::kFillPath);
  return TRUE;
}

BOOL EngStrokeAndFillPath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*, BRUSHOBJ*,
                          POINTL*, MIX, FLONG) {
  DdiCountDrawingCall(DdiDrawingCall::kStrokeAndFillPath);
  return TRUE;
}

BOOL EngPaint(SURFOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX) {
  DdiCountDrawingCall(DdiDrawingCall::kPaint);
  return TRUE;
}

// CopyBitmap without exceptions: out of memory leaves the target as it was.
void TryCopyBitmap(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* translation,
                   RECTL* targetRect, POINTL* sourcePoint) {
  try {
    CopyBitmap(target, source, clip, translation, targetRect, sourcePoint);
  } catch (const std::bad_alloc&) {
  }
}

BOOL EngBitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
               XLATEOBJ* translation, RECTL* targetRect, POINTL* sourcePoint, POINTL*,
               BRUSHOBJ* brush, POINTL*, ROP4 rop4) {
  DdiCountDrawingCall(DdiDrawingCall::kBitBlt);
  if (rop4 == 0xCCCC && mask == nullptr && brush == nullptr) {
    TryCopyBitmap(target, source, clip, translation, targetRect, sourcePoint);
  }
  return TRUE;
}

BOOL EngCopyBits(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* translation,
                 RECTL* targetRect, POINTL* sourcePoint) {
  DdiCountDrawingCall(DdiDrawingCall::kCopyBits);
  TryCopyBitmap(target, source, clip, translation, targetRect, sourcePoint);
  return TRUE;
}

BOOL EngStretchBlt(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, void*, POINTL*, RECTL*,
                   RECTL*, POINTL*, ULONG) {
  DdiCountDrawingCall(DdiDrawingCall::kStretchBlt);
  return TRUE;
}
