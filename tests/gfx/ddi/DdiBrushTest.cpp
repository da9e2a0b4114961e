// Brushes realized through the driver of their target's device, colour
// translations and transforms.
#include <gtest/gtest.h>

#include <cstring>

#include "ddi/DdiBrush.h"
#include "ddi/DdiFloat.h"
#include "ddi/DdiHost.h"
#include "ddi/DdiSurface.h"
#include "tests/gfx/ddi/DdiRecordCompare.h"

namespace {

// A driver entry point as a function-table entry (through the generic
// function type, which any function pointer converts to and from).
template <typename Function>
PFN Entry(Function* function) {
  return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(function));
}

// The driver function is a plain function without a context argument, so it reports to the tests
// through this global. SetUp resets it, or calls counted in one test would show up in the next.
struct RealizeCall {
  int calls = 0;
  BOOL answer = TRUE;
  SURFOBJ* pattern = nullptr;
  ULONG hatch = 0;
} realizeCall;

// The block is allocated before the answer is given, so a test that sets the answer to FALSE also
// covers a declined realization that leaves a block behind.
BOOL Realize(BRUSHOBJ* brush, SURFOBJ*, SURFOBJ* pattern, SURFOBJ*, XLATEOBJ*, ULONG hatch) {
  realizeCall.calls++;
  realizeCall.pattern = pattern;
  realizeCall.hatch = hatch;
  auto* record = static_cast<ULONG*>(BRUSHOBJ_pvAllocRbrush(brush, 16));
  if (record == nullptr) return FALSE;
  record[0] = 0x52425247;
  // While the driver realizes, the brush holds the block it allocated.
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(brush), record);
  return realizeCall.answer;
}

const DRVFN kRealizingDriver[] = {{INDEX_DrvRealizeBrush, Entry(&Realize)}};

// Brushes for a device surface whose device's driver realizes them.
class DdiBrushTest : public ::testing::Test {
 protected:
  // The driver is reached from the brush through its target surface and that surface's device, so
  // the surface must be associated with the device before a brush can be realized.
  void SetUp() override {
    realizeCall = RealizeCall{};
    device_ = DdiCreateDevice();
    handle_ = EngCreateDeviceSurface(nullptr, SIZEL{10, 10}, BMF_24BPP);
    ASSERT_TRUE(EngAssociateSurface(handle_, device_, 0));
    target_ = EngLockSurface(handle_);
    ASSERT_TRUE(DdiSetDeviceFunctions(device_, kRealizingDriver, 1));
  }
  // Undone from the inside out: the lock before the surface, the surface before the device it is
  // associated with.
  void TearDown() override {
    EngUnlockSurface(target_);
    EngDeleteSurface(handle_);
    DdiDeleteDevice(device_);
  }
  HDEV device_ = nullptr;
  HSURF handle_ = nullptr;
  SURFOBJ* target_ = nullptr;
};

TEST_F(DdiBrushTest, PatternBrushIsRealizedOnceThroughTheDriver) {
  // The pattern surface stays empty because the test driver just records its address and does not
  // read it.
  SURFOBJ pattern{};
  BRUSHOBJ* brush = DdiCreateBrush(0xFFFFFFFF, target_, &pattern, nullptr, nullptr, 3);
  ASSERT_NE(brush, nullptr);
  EXPECT_EQ(BRUSHOBJ_ulGetBrushColor(brush), 0xFFFFFFFFu);
  auto* realized = static_cast<ULONG*>(BRUSHOBJ_pvGetRbrush(brush));
  ASSERT_NE(realized, nullptr);
  EXPECT_EQ(realized[0], 0x52425247u);
  EXPECT_EQ(brush->pvRbrush, realized);
  EXPECT_EQ(realizeCall.pattern, &pattern);
  EXPECT_EQ(realizeCall.hatch, 3u);
  // The second request must return the block kept in the brush without asking the driver, so the
  // count stays at 1.
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(brush), realized);
  EXPECT_EQ(realizeCall.calls, 1);
  DdiDeleteBrush(brush);  // frees the realization (the sanitizer sees leaks)
}

// A brush made anew as a solid one keeps nothing of what it was: not its
// pattern nor the driver's realization of it, which the driver is asked
// for again.
TEST_F(DdiBrushTest, AResetBrushIsAFreshSolidBrush) {
  SURFOBJ pattern{};
  BRUSHOBJ* brush = DdiCreateBrush(0xFFFFFFFF, target_, &pattern, nullptr, nullptr, 3);
  ASSERT_NE(brush, nullptr);
  ASSERT_NE(BRUSHOBJ_pvGetRbrush(brush), nullptr);
  // The first round resets a pattern brush, the second a brush that is already solid but holds the
  // realization made in the first round; both must lose it.
  for (const ULONG color : {0x123456u, 0x654321u}) {
    SCOPED_TRACE(color);
    ASSERT_TRUE(DdiResetSolidBrush(brush, color, 0xFFABCDEF));
    EXPECT_EQ(brush->pvRbrush, nullptr);
    EXPECT_EQ(BRUSHOBJ_ulGetBrushColor(brush), color);
    // The count runs on across the rounds (1, then 2, then 3), so each round compares with its own
    // starting value.
    const int calls = realizeCall.calls;
    auto* realized = static_cast<ULONG*>(BRUSHOBJ_pvGetRbrush(brush));
    ASSERT_NE(realized, nullptr);
    EXPECT_EQ(realizeCall.calls, calls + 1);
    // A solid brush is still offered to the driver when a realization is requested, but without a
    // pattern and with hatch 0.
    EXPECT_EQ(realizeCall.pattern, nullptr);
    EXPECT_EQ(realizeCall.hatch, 0u);
  }
  DdiDeleteBrush(brush);
  // A record that did not come from DdiCreateBrush is refused, as is a null pointer.
  BRUSHOBJ stray{};
  EXPECT_FALSE(DdiResetSolidBrush(&stray, 0, 0));
  EXPECT_FALSE(DdiResetSolidBrush(nullptr, 0, 0));
}

TEST_F(DdiBrushTest, DeclinedOrImpossibleRealizationsGiveNothing) {
  realizeCall.answer = FALSE;
  BRUSHOBJ* brush = DdiCreateBrush(0xFFFFFFFF, target_, nullptr, nullptr, nullptr, 0);
  // The driver allocated a block and then answered FALSE, so the brush must not go on pointing to
  // it.
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(brush), nullptr);
  EXPECT_EQ(brush->pvRbrush, nullptr);
  EXPECT_EQ(realizeCall.calls, 1);
  DdiDeleteBrush(brush);

  // No target, or a device without a driver table: nobody to ask.
  brush = DdiCreateBrush(0xFFFFFFFF, nullptr, nullptr, nullptr, nullptr, 0);
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(brush), nullptr);
  DdiDeleteBrush(brush);
  // A null table with a count of 0 takes the driver's functions away while the surface is still
  // associated and locked.
  ASSERT_TRUE(DdiSetDeviceFunctions(device_, nullptr, 0));
  brush = DdiCreateBrush(0xFFFFFFFF, target_, nullptr, nullptr, nullptr, 0);
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(brush), nullptr);
  DdiDeleteBrush(brush);
  // Still the one call from the declined brush: neither of the two brushes above reached the
  // driver.
  EXPECT_EQ(realizeCall.calls, 1);

  // A brush the driver made itself is not realized by the engine, but may
  // hold a realization the driver allocates.
  ASSERT_TRUE(DdiSetDeviceFunctions(device_, kRealizingDriver, 1));
  BRUSHOBJ local{};
  local.iSolidColor = 0x00FF8000;
  EXPECT_EQ(BRUSHOBJ_ulGetBrushColor(&local), 0x00FF8000u);
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(&local), nullptr);
  EXPECT_EQ(realizeCall.calls, 1);
  void* block = BRUSHOBJ_pvAllocRbrush(&local, 8);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(&local), block);
  // The local record is not passed to DdiDeleteBrush, so the block allocated for it is released
  // here, after its last use.
  DdiReleaseForeignRealizations();
}

TEST(DdiXlateTest, TranslationThroughTablesAndVectors) {
  const ULONG vector[] = {0x000000, 0xFFFFFF, 0x123456};
  XLATEOBJ* hidden =
      DdiCreateXlate(0, PAL_INDEXED, PAL_RGB, vector, 3, FALSE, nullptr, 0, vector, 2);
  ASSERT_NE(hidden, nullptr);
  // The table is not exposed in the record, so a driver has to get it through XLATEOBJ_piVector or
  // translate index by index.
  EXPECT_EQ(hidden->pulXlate, nullptr);
  EXPECT_EQ(hidden->cEntries, 3u);
  ASSERT_NE(XLATEOBJ_piVector(hidden), nullptr);
  EXPECT_EQ(XLATEOBJ_piVector(hidden)[2], 0x123456u);
  EXPECT_EQ(XLATEOBJ_iXlate(hidden, 1), 0xFFFFFFu);
  // Index 3 is just past the three entries and gives 0 instead of a read beyond the table.
  EXPECT_EQ(XLATEOBJ_iXlate(hidden, 3), 0u);
  // With no buffer the call returns the palette's size, here 2. The source palette was not given,
  // so its size is 0.
  EXPECT_EQ(XLATEOBJ_cGetPalette(hidden, XO_DESTPALETTE, 0, nullptr), 2u);
  EXPECT_EQ(XLATEOBJ_cGetPalette(hidden, XO_SRCPALETTE, 0, nullptr), 0u);
  ULONG palette[4] = {};
  EXPECT_EQ(XLATEOBJ_cGetPalette(hidden, XO_DESTPALETTE, 4, palette), 2u);
  EXPECT_EQ(palette[1], 0xFFFFFFu);
  DdiDeleteXlate(hidden);

  // A record the driver built on its stack.
  ULONG table[] = {7, 9};
  XLATEOBJ local{0, XO_TABLE, PAL_INDEXED, PAL_INDEXED, 2, table};
  EXPECT_EQ(XLATEOBJ_iXlate(&local, 1), 9u);
  EXPECT_EQ(XLATEOBJ_iXlate(&local, 2), 0u);
  EXPECT_EQ(XLATEOBJ_piVector(&local), table);
  local.flXlate = XO_TRIVIAL | XO_TO_MONO;
  // A trivial translation returns the index unchanged without looking at the table, so 1234 passes
  // although there are 2 entries. A null translation acts the same way.
  EXPECT_EQ(XLATEOBJ_iXlate(&local, 1234), 1234u);
  EXPECT_EQ(XLATEOBJ_iXlate(nullptr, 5), 5u);
}

// Copies the bit pattern unchanged instead of converting the value, which requires both types to
// have the same size.
FLOATL Bits(float value) {
  FLOATL bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

TEST(DdiXformTest, KindsAndPointsThroughTheTransformAndItsInverse) {
  // Maps x to 2x + 10 and y to -0.5y, so (3, 4) becomes (16, -2) and (-1, 3) becomes (8, -1.5).
  const XFORML scale{Bits(2.0f), Bits(0.0f), Bits(0.0f), Bits(-0.5f), Bits(10.0f), Bits(0.0f)};
  XFORMOBJ* transform = DdiCreateXform(&scale);
  XFORML back{};
  EXPECT_EQ(XFORMOBJ_iGetXform(transform, &back), GX_SCALE);
  EXPECT_EQ(back.eM22, Bits(-0.5f));
  FLOATOBJ_XFORM floats{};
  EXPECT_EQ(XFORMOBJ_iGetFloatObjXform(transform, &floats), GX_SCALE);
  EXPECT_EQ(FLOATOBJ_GetFloat(&floats.eM11), Bits(2.0f));

  POINTL points[] = {{3, 4}, {-1, 3}};
  // Source and destination are the same array, so the transform must also work in place.
  ASSERT_TRUE(XFORMOBJ_bApplyXform(transform, XF_LTOL, 2, points, points));
  EXPECT_EQ(points[0], (POINTL{16, -2}));
  EXPECT_EQ(points[1], (POINTL{8, -1}));  // -1.5 rounds up
  POINTL original{};
  // The first point is used because it was not rounded: (16 - 10) / 2 = 3 and -2 / -0.5 = 4. The
  // second would come back with y = 2 instead of 3.
  ASSERT_TRUE(XFORMOBJ_bApplyXform(transform, XF_INV_LTOL, 1, &points[0], &original));
  EXPECT_EQ(original, (POINTL{3, 4}));
  EXPECT_FALSE(XFORMOBJ_bApplyXform(transform, XF_LTOFX, 1, points, points));
  DdiDeleteXform(transform);

  // The determinant is 1 * 4 - 2 * 2 = 0, so there is no inverse and the inverse mapping must
  // fail.
  const XFORML singular{Bits(1.0f), Bits(2.0f), Bits(2.0f), Bits(4.0f), 0, 0};
  transform = DdiCreateXform(&singular);
  EXPECT_EQ(XFORMOBJ_iGetXform(transform, nullptr), GX_GENERAL);
  EXPECT_FALSE(XFORMOBJ_bApplyXform(transform, XF_INV_LTOL, 1, points, points));
  DdiDeleteXform(transform);

  // A null transform counts as the identity and still fills in the record.
  EXPECT_EQ(XFORMOBJ_iGetXform(nullptr, &back), GX_IDENTITY);
  EXPECT_EQ(back.eM11, Bits(1.0f));
}

}  // namespace
