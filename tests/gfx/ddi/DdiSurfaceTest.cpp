// Engine surfaces: bitmap layout, erasing, copies between bitmaps, locking
// and deletion, association with a device, palettes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ddi/DdiClip.h"
#include "ddi/DdiHost.h"
#include "ddi/DdiSurface.h"

namespace {

// Bytes of a locked bitmap row by row, top row first.
std::vector<BYTE> Rows(const SURFOBJ* surface, size_t rowBytes) {
  // The stride lDelta is signed: a bottom-up bitmap starts at its last row in memory and steps
  // backwards, so the same loop yields the top row first for both directions. A rowBytes shorter
  // than the stride leaves the padding out, as with 10 pixels at 1 bpp, where 2 of the 4 bytes are
  // read.
  std::vector<BYTE> bytes;
  for (LONG y = 0; y < surface->sizlBitmap.cy; ++y) {
    const BYTE* row = static_cast<const BYTE*>(surface->pvScan0) + y * surface->lDelta;
    bytes.insert(bytes.end(), row, row + rowBytes);
  }
  return bytes;
}

TEST(DdiSurfaceTest, BitmapLayoutByFormatAndDirection) {
  struct Case {
    const char* edge;
    SIZEL size;
    // Bytes per row as the caller gives them; 0 leaves the engine to work out the padded row. For
    // 9 pixels at 4 bpp that is 36 bits, so 5 bytes, padded to 8.
    LONG width;
    ULONG format;
    FLONG flags;
    LONG stride;  // 0: refused
  } cases[] = {
      {"1 bpp rows padded to 4 bytes", {33, 2}, 0, BMF_1BPP, BMF_TOPDOWN, 8},
      {"4 bpp", {9, 3}, 0, BMF_4BPP, 0, 8},
      {"24 bpp", {5, 2}, 0, BMF_24BPP, BMF_TOPDOWN, 16},
      {"32 bpp", {3, 1}, 0, BMF_32BPP, 0, 12},
      {"stride given", {10, 4}, 12, BMF_8BPP, BMF_TOPDOWN, 12},
      {"stride shorter than a row", {10, 4}, 9, BMF_8BPP, 0, 0},
      {"run-length format", {10, 4}, 0, BMF_8RLE, 0, 0},
      {"unknown format", {10, 4}, 0, 0, 0, 0},
      {"empty size", {0, 4}, 0, BMF_8BPP, 0, 0},
      {"negative height", {4, -1}, 0, BMF_8BPP, 0, 0},
      {"more than 2 GiB", {0x10000, 0x10000}, 0, BMF_32BPP, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    HBITMAP bitmap = EngCreateBitmap(c.size, c.width, c.format, c.flags, nullptr);
    // Refusal shows as a null handle. The largest case needs 0x10000 * 4 bytes for each of 0x10000
    // rows, 2^34 in all, a product that would wrap to 0 in 32 bits.
    if (c.stride == 0) {
      EXPECT_EQ(bitmap, nullptr);
      continue;
    }
    ASSERT_NE(bitmap, nullptr);
    SURFOBJ* so = EngLockSurface(bitmap);
    ASSERT_NE(so, nullptr);
    EXPECT_EQ(so->hsurf, bitmap);
    EXPECT_EQ(so->iType, STYPE_BITMAP);
    EXPECT_EQ(so->iBitmapFormat, c.format);
    EXPECT_EQ(so->cjBits, static_cast<ULONG>(c.stride * c.size.cy));
    const bool topDown = (c.flags & BMF_TOPDOWN) != 0;
    EXPECT_EQ(so->lDelta, topDown ? c.stride : -c.stride);
    // pvScan0 is the top row whichever way the rows run. For the 9 x 3 bitmap at 4 bpp, bottom-up,
    // it lies 8 * 2 = 16 bytes past pvBits, and lDelta is -8.
    EXPECT_EQ(so->pvScan0,
              static_cast<BYTE*>(so->pvBits) + (topDown ? 0 : c.stride * (c.size.cy - 1)));
    // No bits were passed in, so the engine supplied the memory, and it has to come zeroed,
    // padding included.
    const std::vector<BYTE> zero(so->cjBits, 0);
    EXPECT_EQ(std::memcmp(so->pvBits, zero.data(), zero.size()), 0);
    // Unlocking comes first, because a delete under a lock also returns TRUE but is put off until
    // the unlock.
    EngUnlockSurface(so);
    EXPECT_TRUE(EngDeleteSurface(bitmap));
  }
}

TEST(DdiSurfaceTest, EraseFillsPixelsInTheBitmapsFormat) {
  HBITMAP mono = EngCreateBitmap(SIZEL{10, 3}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr);
  SURFOBJ* so = EngLockSurface(mono);
  RECTL rect{2, 1, 12, 2};  // cut at the right edge
  EXPECT_TRUE(EngEraseSurface(so, &rect, 1));
  // Columns 2 to 9 of the middle row are set: the low six bits of the first byte (0x3F) and the
  // high two of the second (0xC0). The rectangle's bottom edge is exclusive, so row 2 stays clear.
  EXPECT_EQ(Rows(so, 2), (std::vector<BYTE>{0, 0, 0x3F, 0xC0, 0, 0}));
  EngUnlockSurface(so);
  EngDeleteSurface(mono);

  // Bottom-up 24 bits: the top row is last in memory, blue first.
  BYTE bits[2 * 8] = {};
  // The bitmap draws straight into the caller's array, which must outlive it. Two pixels take 6
  // bytes, and the stride of 8 leaves 2 of padding.
  HBITMAP color = EngCreateBitmap(SIZEL{2, 2}, 8, BMF_24BPP, 0, bits);
  so = EngLockSurface(color);
  RECTL topRight{1, 0, 2, 1};
  EXPECT_TRUE(EngEraseSurface(so, &topRight, 0x00112233));
  // The top row starts at byte 8 and the pixel at x 1 three bytes later, so the colour fills bytes
  // 11 to 13, lowest byte first.
  EXPECT_EQ(std::vector<BYTE>(bits, bits + 16),
            (std::vector<BYTE>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x33, 0x22, 0x11, 0, 0}));
  EngUnlockSurface(so);
  EngDeleteSurface(color);

  // A device surface has no bits: the call is only counted.
  HSURF device = EngCreateDeviceSurface(nullptr, SIZEL{100, 100}, BMF_24BPP);
  so = EngLockSurface(device);
  // The count is shared by the whole process, so the erases above must not show in it.
  DdiResetDrawingCalls();
  EXPECT_TRUE(EngEraseSurface(so, &topRight, 0));
  EXPECT_EQ(DdiDrawingCallCount(DdiDrawingCall::kEraseSurface), 1u);
  EngUnlockSurface(so);
  EngDeleteSurface(device);
}

TEST(DdiSurfaceTest, CopyBitsCopiesBetweenBitmapsWithinClipAndBounds) {
  BYTE sourceBits[4 * 4], targetBits[4 * 4] = {};
  // The source pixel at (x, y) holds 4 * y + x + 1, so a copied value tells where it came from.
  for (int i = 0; i < 16; ++i) sourceBits[i] = static_cast<BYTE>(i + 1);
  HBITMAP source = EngCreateBitmap(SIZEL{4, 4}, 4, BMF_8BPP, BMF_TOPDOWN, sourceBits);
  HBITMAP target = EngCreateBitmap(SIZEL{4, 4}, 4, BMF_8BPP, BMF_TOPDOWN, targetBits);
  SURFOBJ* from = EngLockSurface(source);
  SURFOBJ* to = EngLockSurface(target);

  // Target (1,1)-(4,4) from source (2,2): only a 2 x 2 block lies in the
  // source, and the clip keeps its top row.
  RECTL rect{1, 1, 4, 4};
  POINTL origin{2, 2};
  const RECTL clipRect{0, 0, 4, 2};
  CLIPOBJ* clip = DdiCreateRegionClip(&clipRect, 1);
  DdiResetDrawingCalls();
  EXPECT_TRUE(EngCopyBits(to, from, clip, nullptr, &rect, &origin));
  EXPECT_EQ(DdiDrawingCallCount(DdiDrawingCall::kCopyBits), 1u);
  // Source (2,2)-(4,4) lands on target (1,1)-(3,3), and the clip ends at y 2, leaving row 1.
  // Source pixels (2,2) and (3,2), values 11 and 12, arrive at bytes 5 and 6.
  EXPECT_EQ(std::vector<BYTE>(targetBits, targetBits + 16),
            (std::vector<BYTE>{0, 0, 0, 0, 0, 11, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

  // A source copy through EngBitBlt, without a clip.
  std::memset(targetBits, 0, sizeof targetBits);
  RECTL all{0, 0, 4, 4};
  POINTL zero{0, 0};
  EXPECT_TRUE(EngBitBlt(to, from, nullptr, nullptr, nullptr, &all, &zero, nullptr, nullptr, nullptr,
                        0xCCCC));
  EXPECT_EQ(std::memcmp(targetBits, sourceBits, 16), 0);

  EngDeleteClip(clip);
  EngUnlockSurface(from);
  EngUnlockSurface(to);
  EngDeleteSurface(source);
  EngDeleteSurface(target);
}

TEST(DdiSurfaceTest, DeletingALockedSurfaceWaitsForTheUnlock) {
  HBITMAP bitmap = EngCreateBitmap(SIZEL{8, 8}, 0, BMF_8BPP, 0, nullptr);
  SURFOBJ* so = EngLockSurface(bitmap);
  ASSERT_NE(so, nullptr);
  // The delete succeeds at once as far as the handle goes: it can no longer be locked or deleted
  // again, while the locked SURFOBJ lives on.
  EXPECT_TRUE(EngDeleteSurface(bitmap));
  EXPECT_EQ(EngLockSurface(bitmap), nullptr);
  EXPECT_FALSE(EngDeleteSurface(bitmap));
  // Still usable until unlocked (the sanitizer catches a use after free).
  RECTL rect{0, 0, 8, 8};
  EXPECT_TRUE(EngEraseSurface(so, &rect, 7));
  EngUnlockSurface(so);
  // The unlock completes the deletion and does not bring the handle back.
  EXPECT_EQ(EngLockSurface(bitmap), nullptr);
  EXPECT_FALSE(EngDeleteSurface(nullptr));
}

TEST(DdiSurfaceTest, AssociationRecordsHooksDeviceAndBanding) {
  HDEV device = DdiCreateDevice();
  // This and driverSurface below serve as distinct addresses: the checks compare the pointers the
  // engine hands back, not what they point to.
  int pdev = 0;
  DdiSetDevicePdev(device, &pdev);
  int driverSurface = 0;
  HSURF surface = EngCreateDeviceSurface(&driverSurface, SIZEL{4960, 7016}, BMF_24BPP);
  ASSERT_NE(surface, nullptr);
  const FLONG hooks = HOOK_BITBLT | HOOK_TEXTOUT | HOOK_COPYBITS;
  // Without a device the association is refused, and the surface can still be associated
  // afterwards.
  EXPECT_FALSE(EngAssociateSurface(surface, nullptr, hooks));
  EXPECT_TRUE(EngAssociateSurface(surface, device, hooks));
  EXPECT_EQ(DdiGetSurfaceHooks(surface), hooks);
  // Association alone does not make a surface a banding one; it takes the explicit mark.
  EXPECT_FALSE(DdiIsBandingSurface(surface));
  EXPECT_TRUE(EngMarkBandingSurface(surface));
  EXPECT_TRUE(DdiIsBandingSurface(surface));

  SURFOBJ* so = EngLockSurface(surface);
  EXPECT_EQ(so->iType, STYPE_DEVICE);
  EXPECT_EQ(so->dhsurf, &driverSurface);
  EXPECT_EQ(so->hdev, device);
  // The driver's own device pointer reaches the surface through the device it was associated with.
  EXPECT_EQ(so->dhpdev, &pdev);
  EXPECT_EQ(so->pvBits, nullptr);
  EngUnlockSurface(so);
  EXPECT_TRUE(EngDeleteSurface(surface));
  // A deleted handle reports no hooks.
  EXPECT_EQ(DdiGetSurfaceHooks(surface), 0u);
  EXPECT_EQ(EngCreateDeviceSurface(nullptr, SIZEL{0, 10}, BMF_24BPP), nullptr);
  DdiDeleteDevice(device);
}

TEST(DdiSurfaceTest, FailingBitmapsAndPalettes) {
  // The failure is used up by one call, so the same request succeeds right after.
  DdiFailNextBitmaps(1);
  EXPECT_EQ(EngCreateBitmap(SIZEL{4, 4}, 0, BMF_8BPP, 0, nullptr), nullptr);
  HBITMAP next = EngCreateBitmap(SIZEL{4, 4}, 0, BMF_8BPP, 0, nullptr);
  EXPECT_NE(next, nullptr);
  EngDeleteSurface(next);

  ULONG colors[] = {0x000000, 0xFFFFFF};
  HPALETTE indexed = EngCreatePalette(PAL_INDEXED, 2, colors, 0, 0, 0);
  HPALETTE bgr = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  EXPECT_EQ(DdiGetPaletteMode(indexed), PAL_INDEXED);
  EXPECT_EQ(DdiGetPaletteMode(bgr), PAL_BGR);
  // An unknown mode yields no palette.
  EXPECT_EQ(EngCreatePalette(0x40, 0, nullptr, 0, 0, 0), nullptr);
  EXPECT_TRUE(EngDeletePalette(indexed));
  // The first delete ended the handle, so a second one reports failure.
  EXPECT_FALSE(EngDeletePalette(indexed));
  EXPECT_TRUE(EngDeletePalette(bgr));
}

}  // namespace
