/*
 * Keeps surfaces, bitmaps and palettes as heap records whose addresses serve as their handles, and
 * fills rectangles of bitmaps. A create function fills in a record and enters it in a live set;
 * calls that take a handle look it up there before reading through it, so an unknown one gets a
 * failure answer. Surface lookups run under surfaceMutex, which also covers the lock count and
 * deletion mark that let a locked surface outlive its deletion. Bytes of engine-owned bits are
 * counted on registration and taken off on destruction, under a separate mutex.
 */
#include "ddi/DdiSurface.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "ddi/DdiPriv.h"
#include "win32/WinOutOfMemory.h"

struct DdiSurfaceHandle {
  SURFOBJ so{};  // first, so that the record and the handle convert
  FLONG hooks = 0;
  bool banding = false;
  // Null for device surfaces and for bits the caller supplied, so Destroy neither frees nor counts
  // those.
  void* ownedBits = nullptr;
  uint64_t ownedBytes = 0;
  ULONG locks = 0;
  // Set when a deletion meets outstanding locks; from then on new locks are refused and the last
  // unlock destroys the record.
  bool deleted = false;
};
// Find casts a record's address straight to its handle, which holds only while both start at the
// same address.
static_assert(offsetof(DdiSurfaceHandle, so) == 0);

struct DdiPaletteHandle {
  ULONG mode = 0;
  // Filled for PAL_INDEXED alone; the other modes leave it empty, so their palette size is 0.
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

// The bytes of the bits the engine allocated for its bitmaps.
std::mutex bitmapBytesMutex;
DdiBitmapTotals bitmapBytes;

// `change` is negative when bits are freed: 4096 live bytes and -1024 give 3072. The peak only
// rises here; DdiResetBitmapPeak lowers it.
void CountBitmapBytes(int64_t change) {
  std::lock_guard<std::mutex> guard(bitmapBytesMutex);
  bitmapBytes.liveBytes =
      static_cast<uint64_t>(static_cast<int64_t>(bitmapBytes.liveBytes) + change);
  bitmapBytes.peakBytes = std::max(bitmapBytes.peakBytes, bitmapBytes.liveBytes);
}
std::atomic<ULONG> failingBitmaps{0};

// The live surface behind a handle or a record of it; null for anything
// else.
DdiSurfaceHandle* Find(const void* pointer) {
  // Callers hold surfaceMutex, so the record found cannot be destroyed before they have finished
  // with it.
  if (pointer == nullptr || !Surfaces().Contains(pointer)) return nullptr;
  return static_cast<DdiSurfaceHandle*>(const_cast<void*>(pointer));
}

// Needs surfaceMutex held and no locks left. The record leaves the live set first, so no later
// lookup can find freed memory.
void Destroy(DdiSurfaceHandle* surface) {
  Surfaces().Remove(surface);
  if (surface->ownedBits != nullptr) CountBitmapBytes(-static_cast<int64_t>(surface->ownedBytes));
  std::free(surface->ownedBits);
  delete surface;
}

// Takes ownership of the record: when it cannot be added, the record and its bits are freed here,
// and callers just pass the null on. Bytes are counted only after the add, so that failure has
// nothing to subtract.
HSURF Register(DdiSurfaceHandle* surface) {
  surface->so.hsurf = surface;
  surface->so.iUniq = nextUniq++;
  if (!Surfaces().Add(surface)) {
    std::free(surface->ownedBits);
    delete surface;
    return nullptr;
  }
  if (surface->ownedBits != nullptr) CountBitmapBytes(static_cast<int64_t>(surface->ownedBytes));
  return surface;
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

DdiBitmapTotals DdiBitmapMemory() {
  std::lock_guard<std::mutex> guard(bitmapBytesMutex);
  return bitmapBytes;
}

void DdiResetBitmapPeak() {
  std::lock_guard<std::mutex> guard(bitmapBytesMutex);
  bitmapBytes.peakBytes = bitmapBytes.liveBytes;
}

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
  // Takes one failure off the count; a lost exchange reloads `failing`, so the count never passes
  // below 0. This comes before the argument checks, so an invalid call uses up a failure too.
  for (ULONG failing = failingBitmaps.load(); failing != 0;) {
    if (failingBitmaps.compare_exchange_weak(failing, failing - 1)) return nullptr;
  }
  const ULONG bpp = DdiBitsPerPixel(format);
  if (size.cx <= 0 || size.cy <= 0 || bpp == 0 || width < 0) return nullptr;
  // A row of 10 pixels at 24 bits is 240 bits: rowBytes is 30, and the default stride rounds up to
  // 32.
  const int64_t rowBytes = (static_cast<int64_t>(size.cx) * bpp + 7) / 8;
  const int64_t stride = width != 0 ? width : (static_cast<int64_t>(size.cx) * bpp + 31) / 32 * 4;
  const int64_t total = stride * size.cy;
  // A caller's stride need not be a multiple of 4: for that row 30 is accepted and 29 refused.
  if (stride < rowBytes || total > 0x7FFFFFFF) return nullptr;
  auto* surface = new (std::nothrow) DdiSurfaceHandle;
  if (surface == nullptr) return nullptr;
  if (bits == nullptr) {
    // Zeroed even when BMF_NOZEROINIT is given; PaintGlyphs relies on clear bits and sets only the
    // ink.
    bits = surface->ownedBits = std::calloc(static_cast<size_t>(total), 1);
    surface->ownedBytes = static_cast<uint64_t>(total);
    if (bits == nullptr) {
      WinMarkOutOfMemory();
      delete surface;
      return nullptr;
    }
  }
  SURFOBJ& so = surface->so;
  so.sizlBitmap = size;
  so.cjBits = static_cast<ULONG>(total);
  so.pvBits = bits;
  const bool topDown = (flags & BMF_TOPDOWN) != 0;
  // Bottom-up with stride 32 and 5 rows: pvScan0 is bits + 128 and lDelta -32, so row 4 lands at
  // bits + 0.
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
  // Reached only once both handles have passed, so a refused call changes nothing; a later
  // association replaces the device and hooks.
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
  // A surface deleted but still locked keeps answering, since its holder may still be drawing on
  // it.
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
    // The holders' records must stay valid, so destruction waits for EngUnlockSurface; a second
    // deletion meanwhile answers FALSE.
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
  // Locks nest: three locks need three unlocks before a pending deletion takes effect.
  surface->locks++;
  return &surface->so;
}

void EngUnlockSurface(SURFOBJ* record) {
  std::lock_guard<std::mutex> guard(surfaceMutex);
  DdiSurfaceHandle* surface = Find(record);
  // Ignoring an unlocked record keeps the count from wrapping below 0.
  if (surface == nullptr || surface->locks == 0) return;
  if (--surface->locks == 0 && surface->deleted) Destroy(surface);
}

BOOL EngEraseSurface(SURFOBJ* surface, RECTL* rect, ULONG color) {
  DdiCountDrawingCall(DdiDrawingCall::kEraseSurface);
  if (surface == nullptr || rect == nullptr) return FALSE;
  // Other surfaces are left undrawn; the call has been counted and succeeds.
  if (!DdiIsBitmap(surface)) return TRUE;
  // Clips into a copy, leaving the caller's rectangle alone: (-5, 2, 20, 50) on a 16 x 10 bitmap
  // becomes (0, 2, 16, 10).
  const RECTL area{std::max(rect->left, 0), std::max(rect->top, 0),
                   std::min(rect->right, surface->sizlBitmap.cx),
                   std::min(rect->bottom, surface->sizlBitmap.cy)};
  if (area.left >= area.right || area.top >= area.bottom) return TRUE;
  // Rows of one repeated byte (8 bits, or grey and black and white on 24
  // bits) are set a row at a time.
  const ULONG format = surface->iBitmapFormat;
  const BYTE low = static_cast<BYTE>(color);
  // On 24 bits 0x808080 passes, as 0x80 * 0x010101 equals it; 0x0000FF does not, as its low byte
  // would give 0xFFFFFF. The top byte is ignored.
  const bool oneByte =
      format == BMF_8BPP || (format == BMF_24BPP && (color & 0xFFFFFF) == low * 0x010101u);
  for (LONG y = area.top; y < area.bottom; ++y) {
    if (oneByte) {
      const size_t bytes = format == BMF_8BPP ? 1 : 3;
      std::memset(DdiRow(surface, y) + area.left * bytes, low,
                  static_cast<size_t>(area.right - area.left) * bytes);
      continue;
    }
    for (LONG x = area.left; x < area.right; ++x) DdiSetPixel(surface, x, y, color);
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
      // Zeroed first, so null `colors` leaves a valid table; otherwise the entries are copied and
      // the caller's array is not kept.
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
  // Palettes have no lock count: removal from the live set is followed at once by the delete, and
  // a repeated deletion fails here.
  if (palette == nullptr || !Palettes().Remove(palette)) return FALSE;
  delete palette;
  return TRUE;
}

ULONG DdiGetPaletteMode(HPALETTE palette) {
  return palette != nullptr && Palettes().Contains(palette) ? palette->mode : 0;
}

ULONG DdiGetPaletteSize(HPALETTE palette) {
  return palette != nullptr && Palettes().Contains(palette)
             ? static_cast<ULONG>(palette->colors.size())
             : 0;
}
