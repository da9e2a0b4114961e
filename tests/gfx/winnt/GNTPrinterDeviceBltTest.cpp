// The printer device's bit-block transfers: raster and rectangle commands on
// the device surface, the conversion of engine surfaces into bitmaps (row
// order, palettes, monochrome reduction, the one-entry cache), and the
// engine-bitmap forms that adapt the source to the band bitmap first.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ddi/DdiHost.h"
#include "device/GState.h"
#include "device/GValueAttribute.h"
#include "foundation/GLZWCodec.h"
#include "foundation/GPaletteTable.h"
#include "graphics/GPointListGraphicBase.h"
#include "graphics/GRasterGraphic.h"
#include "graphics/GRasterOperation.h"
#include "tests/core/pdl/OcelinPageFixture.h"
#include "tests/gfx/winnt/DrawingDeviceFixture.h"

namespace {

using drawing::DrawingDevice;
using drawing::RgbOf;
using drawing::ScopedSurface;
using drawing::ScopedXlate;

// Checks how engine drawing calls become recorded commands and how engine surfaces become bitmaps.
// BitBlt, StretchBlt and CopyBits put raster or rectangle commands into the device's submitted
// list, where the tests read rectangles, raster operation and bitmap. BitmapFromSurface is also
// called directly for palettes, grey reduction and the cache, which goes by the surface's iUniq,
// the translation and the row order. The OnBitmap forms draw on a band bitmap through the engine
// instead and are judged by counted calls and resulting pixels. The last test replays recorded
// commands into the PCL XL back end.
uint16_t RopOf(GCommandBase* command) {
  GGraphicBundle* bundle = DrawingDevice::BundleOf(command);
  // The cast also gives null for an operation of another type. Both that and a missing bundle end
  // as 0, which matches none of the expected values, so the comparison fails instead of the test
  // crashing.
  auto* rop =
      bundle != nullptr ? dynamic_cast<GRasterOperation*>(bundle->GetRasterOperation()) : nullptr;
  return rop != nullptr ? rop->GetRop() : 0;
}

class GNTPrinterDeviceBltTest : public ::testing::Test {
 protected:
  // New for each test, as the framework builds a fixture per test. Tests that loop over cases with
  // different settings make a local device instead, so commands and cached bitmaps do not carry
  // over from case to case.
  DrawingDevice device_;
};

TEST_F(GNTPrinterDeviceBltTest, PatternBlitIsARectangleWithTheRop4Unchanged) {
  BRUSHOBJ brush{0x00FF0000, nullptr, 0};
  RECTL target{90, 80, 10, 20};  // given the wrong way round
  // Without a source surface the transfer has nothing to copy but the brush, so it is recorded as
  // a filled rectangle and not as a raster.
  ASSERT_EQ(device_.BitBlt(nullptr, nullptr, nullptr, nullptr, &target, nullptr, nullptr, &brush,
                           nullptr, 0xF0F0),
            TRUE);
  auto* rectangle = device_.Only<GRectangleGraphic>();
  ASSERT_NE(rectangle, nullptr);
  // Left and right, and top and bottom, are exchanged into order: {90, 80, 10, 20} becomes (10,
  // 20, 90, 80).
  EXPECT_EQ(rectangle->GetBoundingBox(), GRect16(10, 20, 90, 80));
  EXPECT_EQ(RopOf(rectangle), 0xF0F0);
  EXPECT_NE(DrawingDevice::BundleOf(rectangle)->GetBrush(), nullptr);
}

TEST_F(GNTPrinterDeviceBltTest, OneBitSourceBorrowsItsBitsWithAPaletteFromTheTranslation) {
  ScopedSurface source(16, 2, BMF_1BPP);
  ScopedXlate xlate(PAL_INDEXED, PAL_RGB, {0x00000000, 0x00FFFFFF});
  RECTL target{100, 200, 116, 202};
  POINTL from{0, 0};
  ASSERT_EQ(device_.BitBlt(source.get(), nullptr, nullptr, xlate.get(), &target, &from, nullptr,
                           nullptr, nullptr, 0xCCCC),
            TRUE);
  auto* raster = device_.Only<GRasterGraphic>();
  ASSERT_NE(raster, nullptr);
  EXPECT_EQ(raster->IsPreScaled(), 0);
  EXPECT_EQ(RopOf(raster), 0xCCCC);
  GRect16 rect;
  // The source rectangle takes its size from the target: 116 - 100 = 16 columns and 202 - 200 = 2
  // rows, starting at the source point (0, 0).
  EXPECT_EQ(raster->GetSourceRectangle(rect), GRect16(0, 0, 16, 2));
  EXPECT_EQ(raster->GetDestinationRectangle(rect), GRect16(100, 200, 116, 202));
  GBitmap bitmap;
  raster->GetBitmap(bitmap);
  EXPECT_EQ(bitmap.GetBitsPerPixel(), 1u);
  // The same pointer, not a copy, so the surface has to live as long as the bitmap is read.
  EXPECT_EQ(bitmap.GetData(), source->pvBits);
  EXPECT_EQ(bitmap.GetDataSize(), source->cjBits);
  EXPECT_TRUE(bitmap.IsBottomUp());
  ASSERT_NE(bitmap.GetPalette(), nullptr);
  // One entry for each value a 1-bit pixel can have; entry 1 is the second colour of the
  // translation, white.
  ASSERT_EQ(bitmap.GetPalette()->Entries(), 2u);
  EXPECT_EQ(RgbOf(bitmap.GetPalette()->At(1)), RgbOf(GRGBColor(255, 255, 255, 255)));
}

TEST_F(GNTPrinterDeviceBltTest, PaletteByteOrderFollowsTheTranslationKinds) {
  struct Case {
    USHORT target;
    USHORT source;
    // In these rows the bytes are reversed exactly when one of the two kinds, but not both, is
    // PAL_BGR: BGR to BGR keeps 11 22 33, RGB to BGR gives 33 22 11.
    GRGBColor color;  // of the entry 0x112233
  };
  for (const Case& c : {Case{PAL_RGB, PAL_RGB, GRGBColor(0x11, 0x22, 0x33, 255)},
                        Case{0, PAL_BGR, GRGBColor(0x33, 0x22, 0x11, 255)},
                        Case{PAL_BGR, PAL_RGB, GRGBColor(0x33, 0x22, 0x11, 255)},
                        Case{PAL_BGR, PAL_BGR, GRGBColor(0x11, 0x22, 0x33, 255)},
                        Case{PAL_RGB, PAL_INDEXED, GRGBColor(0x11, 0x22, 0x33, 255)},
                        Case{PAL_BGR, PAL_BITFIELDS, GRGBColor(0x33, 0x22, 0x11, 255)}}) {
    DrawingDevice device;
    ScopedSurface source(4, 1, BMF_8BPP);
    // ScopedXlate takes the source kind first, the reverse of the field order in Case.
    ScopedXlate xlate(c.source, c.target, {0x00112233});
    GBitmap bitmap;
    ASSERT_TRUE(device.BitmapFromSurface(source.get(), xlate.get(), false, bitmap));
    ASSERT_NE(bitmap.GetPalette(), nullptr);
    EXPECT_EQ(RgbOf(bitmap.GetPalette()->At(0)), RgbOf(c.color))
        << "target " << c.target << ", source " << c.source;
  }
  // Unknown kinds give no palette; an indexed source whose vector is only
  // the engine's still gets one.
  DrawingDevice device;
  ScopedSurface source(4, 1, BMF_8BPP);
  // The unknown kind, 0x40, is the target's. The conversion still succeeds, so a caller has to be
  // ready for a bitmap without a palette.
  ScopedXlate unknown(PAL_RGB, 0x40, {0x00112233});
  GBitmap bitmap;
  ASSERT_TRUE(device.BitmapFromSurface(source.get(), unknown.get(), false, bitmap));
  EXPECT_EQ(bitmap.GetPalette(), nullptr);
  // The last argument keeps the colours out of pulXlate, as the next check confirms, so the
  // palette has to be fetched from the engine.
  ScopedXlate hidden(PAL_INDEXED, PAL_RGB, {0x00112233, 0x00445566}, false);
  ASSERT_EQ(hidden.get()->pulXlate, nullptr);
  ScopedSurface other(4, 1, BMF_8BPP);
  ASSERT_TRUE(device.BitmapFromSurface(other.get(), hidden.get(), false, bitmap));
  ASSERT_NE(bitmap.GetPalette(), nullptr);
  EXPECT_EQ(RgbOf(bitmap.GetPalette()->At(1)), RgbOf(GRGBColor(0x44, 0x55, 0x66, 255)));
}

TEST_F(GNTPrinterDeviceBltTest, TwentyFourBitSourceHasNoPaletteUnlessReducedToGrey) {
  // Two pixels a row, bottom-up rows in memory: blue, green, red bytes.
  ScopedSurface source(2, 2, BMF_24BPP);
  auto* bits = static_cast<uint8_t*>(source->pvBits);
  // Two pixels take 6 bytes, and rows are padded to a multiple of 4, hence 8 bytes a row with two
  // unused at the end.
  const uint8_t rows[2][8] = {{0, 0, 255, 255, 255, 255, 0, 0},  // red, white (bottom row)
                              {0, 0, 0, 0, 255, 0, 0, 0}};       // black, green (top row)
  std::memcpy(bits, rows, sizeof rows);
  ScopedXlate xlate(PAL_RGB, PAL_RGB, {0, 0xFFFFFF});

  GBitmap colour;
  ASSERT_TRUE(device_.BitmapFromSurface(source.get(), xlate.get(), false, colour));
  EXPECT_EQ(colour.GetBitsPerPixel(), 24u);
  EXPECT_EQ(colour.GetPalette(), nullptr);
  // Unreduced 24-bit pixels are borrowed from the surface like the 1-bit ones; the grey version
  // below has data of its own.
  EXPECT_EQ(colour.GetData(), source->pvBits);

  // Job setting 279 asks for grey: 8 bits, top-down, LZW with the size first.
  auto* settings = new GState(360);
  settings->SetAttribute(new GValueAttribute(1, 279));
  device_.ReplaceJobSettings(settings);
  // The surface, translation and row order are those of the colour call above, so a cached result
  // would hide the effect of the new job setting.
  source->iUniq = 0;  // no cache
  GBitmap grey;
  ASSERT_TRUE(device_.BitmapFromSurface(source.get(), xlate.get(), false, grey));
  EXPECT_EQ(grey.GetBitsPerPixel(), 8u);
  EXPECT_FALSE(grey.IsBottomUp());
  EXPECT_EQ(grey.GetPalette(), nullptr);
  ASSERT_EQ(grey.GetCompression(), GBitmapImp::kCompressionLzw);
  const uint8_t* data = grey.GetData();
  ASSERT_GE(grey.GetDataSize(), 4u);
  // The first 4 bytes hold the unpacked size, low byte first; the LZW stream starts after them,
  // which is why the stream below skips 4.
  EXPECT_EQ(data[0] | data[1] << 8 | data[2] << 16 | data[3] << 24, 8);  // 2 rows of 4
  std::istringstream in(
      std::string(reinterpret_cast<const char*>(data) + 4, grey.GetDataSize() - 4));
  std::ostringstream out;
  GLZWCodec codec;
  ASSERT_EQ(codec.Expand(in, out), 1);
  // (30 red + 59 green + 11 blue) / 100, top row first, rows padded to 4.
  EXPECT_EQ(out.str(), std::string("\x00\x96\x00\x00\x4C\xFF\x00\x00", 8));
}

TEST_F(GNTPrinterDeviceBltTest, TheSameSurfaceIsConvertedOnce) {
  ScopedSurface source(8, 8, BMF_4BPP);
  ScopedXlate xlate(PAL_INDEXED, PAL_RGB, {0x000000, 0xFFFFFF});
  // A number of 0 would keep the surface out of the cache, and the test would then prove nothing.
  ASSERT_NE(source->iUniq, 0u);
  GBitmap first;
  GBitmap second;
  ASSERT_TRUE(device_.BitmapFromSurface(source.get(), xlate.get(), false, first));
  ASSERT_TRUE(device_.BitmapFromSurface(source.get(), xlate.get(), false, second));
  // One store: the palette object is the same one.
  EXPECT_EQ(first.GetPalette(), second.GetPalette());

  // Another unique number, another translation or another row order
  // converts again.
  source->iUniq += 1000;
  GBitmap third;
  ASSERT_TRUE(device_.BitmapFromSurface(source.get(), xlate.get(), false, third));
  // The colours are the same as before, so the palette's address is what tells a new conversion
  // from the stored one.
  EXPECT_NE(third.GetPalette(), second.GetPalette());
  ScopedXlate inverted(PAL_INDEXED, PAL_RGB, {0xFFFFFF, 0x000000});
  GBitmap fourth;
  ASSERT_TRUE(device_.BitmapFromSurface(source.get(), inverted.get(), false, fourth));
  // Entry 0 was black in the earlier translation; white here shows that the stored bitmap was not
  // handed out again.
  EXPECT_EQ(RgbOf(fourth.GetPalette()->At(0)), RgbOf(GRGBColor(255, 255, 255, 255)));
  GBitmap flipped;
  ASSERT_TRUE(device_.BitmapFromSurface(source.get(), inverted.get(), true, flipped));
  // The surface is stored bottom-up, so asking for the flip makes the bitmap top-down. A stored
  // result from the call before would still say bottom-up.
  EXPECT_FALSE(flipped.IsBottomUp());
}

TEST_F(GNTPrinterDeviceBltTest, RunLengthSourcesBecomeAnOwnedTopDownCopy) {
  // The pixels are read through a top-down 8-bit engine copy, which is gone
  // when the call returns: the bitmap keeps its own rows, in the copy's
  // order (a bottom-up run-length source would otherwise print upside down).
  static uint8_t encoded[16] = {};
  SURFOBJ rle{};
  rle.sizlBitmap = SIZEL{6, 3};
  rle.iBitmapFormat = BMF_8RLE;
  rle.pvBits = encoded;
  rle.cjBits = sizeof encoded;
  // With 0 the cache stays out of it, so both passes of the loop convert afresh.
  rle.iUniq = 0;
  for (const bool flip : {false, true}) {
    GBitmap bitmap;
    ASSERT_TRUE(device_.BitmapFromSurface(&rle, nullptr, flip, bitmap));
    EXPECT_EQ(bitmap.GetBitsPerPixel(), 8u);
    EXPECT_NE(bitmap.GetData(), rle.pvBits);
    EXPECT_EQ(bitmap.GetDataSize(), 8u * 3u);  // rows of 6 pixels padded to 8 bytes
    // The copy is top-down to begin with, so the flip makes it bottom-up, the opposite of what it
    // does to an ordinary bottom-up surface.
    EXPECT_EQ(bitmap.IsBottomUp(), flip);
    // Byte 23 is the last of the 24, so the whole buffer has to be there.
    EXPECT_EQ(bitmap.GetData()[23], 0);  // readable after the engine copy is deleted
  }
}

TEST_F(GNTPrinterDeviceBltTest, OversizedAndUnreadableSourcesDrawNothing) {
  SURFOBJ wide{};
  // One more than 32767, the largest signed 16-bit value. The buffer still fits the row, 32768 / 8
  // = 4096 bytes, so the width is what stops the drawing.
  wide.sizlBitmap = SIZEL{32768, 1};
  wide.iBitmapFormat = BMF_1BPP;
  static uint8_t bits[4096];
  wide.pvBits = bits;
  wide.cjBits = sizeof bits;
  RECTL target{0, 0, 10, 1};
  POINTL from{0, 0};
  EXPECT_EQ(device_.BitBlt(&wide, nullptr, nullptr, nullptr, &target, &from, nullptr, nullptr,
                           nullptr, 0xCCCC),
            TRUE);
  EXPECT_EQ(device_.CopyBits(&wide, nullptr, nullptr, &target, &from), TRUE);
  SURFOBJ unknown{};
  unknown.sizlBitmap = SIZEL{4, 4};
  // A format the conversion does not take. As with the oversized source the answer is TRUE, so the
  // engine sees no error although nothing is recorded.
  unknown.iBitmapFormat = 9;
  unknown.pvBits = bits;
  unknown.cjBits = 64;
  EXPECT_EQ(device_.CopyBits(&unknown, nullptr, nullptr, &target, &from), TRUE);
  EXPECT_TRUE(device_.submitted.empty());
}

TEST_F(GNTPrinterDeviceBltTest, StretchBltFlipsBottomUpTargetsAndMarksMasks) {
  struct Case {
    const char* name;
    // The rectangle sent is put in order in each case. Top and bottom exchanged also turns the
    // bitmap's row order; left and right exchanged leaves the bitmap as it is.
    RECTL target;
    bool mask;
    bool bottomUp;  // of the bitmap sent (the source is stored bottom-up)
    // The low byte applies where the mask is set and the high byte where it is clear: 0xAACC
    // copies the source under the mask and keeps the destination elsewhere.
    uint16_t rop;
  };
  ScopedSurface mask(4, 4, BMF_1BPP);
  for (const Case& c : {Case{"plain", {0, 0, 40, 40}, false, true, 0xCCCC},
                        Case{"bottom-up target", {0, 40, 40, 0}, false, false, 0xCCCC},
                        Case{"right-to-left target", {40, 0, 0, 40}, false, true, 0xCCCC},
                        Case{"with mask", {0, 0, 40, 40}, true, true, 0xAACC}}) {
    DrawingDevice device;
    ScopedSurface source(4, 4, BMF_8BPP);
    RECTL target = c.target;
    RECTL from{0, 0, 4, 4};
    ASSERT_EQ(device.StretchBlt(source.get(), c.mask ? mask.get() : nullptr, nullptr, nullptr,
                                nullptr, nullptr, &target, &from, nullptr, 3),
              TRUE);
    auto* raster = device.Only<GRasterGraphic>();
    ASSERT_NE(raster, nullptr) << c.name;
    GRect16 rect;
    EXPECT_EQ(raster->GetDestinationRectangle(rect), GRect16(0, 0, 40, 40)) << c.name;
    GBitmap bitmap;
    raster->GetBitmap(bitmap);
    EXPECT_EQ(bitmap.IsBottomUp(), c.bottomUp) << c.name;
    EXPECT_EQ(RopOf(raster), c.rop) << c.name;
  }
}

TEST_F(GNTPrinterDeviceBltTest, CopyBitsTakesTheDestinationSizeFromTheSourcePoint) {
  ScopedSurface source(64, 64, BMF_8BPP, BMF_TOPDOWN);
  RECTL target{30, 20, 10, 5};
  POINTL from{7, 9};
  ASSERT_EQ(device_.CopyBits(source.get(), nullptr, nullptr, &target, &from), TRUE);
  auto* raster = device_.Only<GRasterGraphic>();
  ASSERT_NE(raster, nullptr);
  GRect16 rect;
  // The ordered target is 20 columns by 15 rows, so the source runs from (7, 9) to (7 + 20, 9 +
  // 15) = (27, 24).
  EXPECT_EQ(raster->GetSourceRectangle(rect), GRect16(7, 9, 27, 24));
  EXPECT_EQ(raster->GetDestinationRectangle(rect), GRect16(10, 5, 30, 20));
  EXPECT_EQ(RopOf(raster), 0xCCCC);
  GBitmap bitmap;
  raster->GetBitmap(bitmap);
  EXPECT_FALSE(bitmap.IsBottomUp());
}

TEST_F(GNTPrinterDeviceBltTest, WhichTransfersArePreScaled) {
  // BitBlt: page scaled or a raster graphics mode; StretchBlt: page scaled
  // only; CopyBits: never.
  struct Case {
    const char* name;
    int16_t graphicsMode;
    int32_t pageScaled;
    int32_t bitBlt, stretchBlt, copyBits;
  };
  for (const Case& c : {Case{"commands", 1, 0, 0, 0, 0}, Case{"raster mode 2", 2, 0, 1, 0, 0},
                        Case{"raster mode 3", 3, 0, 1, 0, 0}, Case{"page scaled", 1, 1, 1, 1, 0}}) {
    DrawingDevice device;
    device.SetGraphicsMode(c.graphicsMode);
    device.GetScaleBlock()->active = c.pageScaled;
    ScopedSurface source(4, 4, BMF_8BPP);
    RECTL target{0, 0, 4, 4};
    RECTL from{0, 0, 4, 4};
    POINTL origin{0, 0};
    ASSERT_EQ(device.BitBlt(source.get(), nullptr, nullptr, nullptr, &target, &origin, nullptr,
                            nullptr, nullptr, 0xCCCC),
              TRUE);
    ASSERT_EQ(device.StretchBlt(source.get(), nullptr, nullptr, nullptr, nullptr, nullptr, &target,
                                &from, nullptr, 3),
              TRUE);
    ASSERT_EQ(device.CopyBits(source.get(), nullptr, nullptr, &target, &origin), TRUE);
    // The count has to be right before the list is indexed, and the loop relies on the order of
    // the calls above: BitBlt, StretchBlt, CopyBits.
    ASSERT_EQ(device.submitted.size(), 3u) << c.name;
    const int32_t expected[] = {c.bitBlt, c.stretchBlt, c.copyBits};
    for (size_t i = 0; i < 3; ++i) {
      auto* raster = dynamic_cast<GRasterGraphic*>(device.submitted[i].get());
      ASSERT_NE(raster, nullptr) << c.name;
      EXPECT_EQ(raster->IsPreScaled(), expected[i]) << c.name << ", transfer " << i;
    }
  }
}

TEST_F(GNTPrinterDeviceBltTest, AFailedSubmissionFailsTheJob) {
  ScopedSurface source(4, 4, BMF_8BPP);
  RECTL target{0, 0, 4, 4};
  POINTL from{0, 0};
  // Makes the device's submission answer with a failure; the command is still kept in the list, as
  // the count of 1 at the end shows.
  device_.submitStatus = 3;
  // Cleared first, so that the 8 read below must come from this transfer.
  EngSetLastError(0);
  EXPECT_EQ(device_.CopyBits(source.get(), nullptr, nullptr, &target, &from), FALSE);
  EXPECT_EQ(device_.GetJobState(), GNTPrinterDevice::kJobFailed);
  EXPECT_EQ(EngGetLastError(), 8u);
  // Refused from now on, and still answering 1.
  EXPECT_EQ(device_.CopyBits(source.get(), nullptr, nullptr, &target, &from), TRUE);
  // Still the one command of the failed call: the second transfer ended before it reached the
  // submission.
  EXPECT_EQ(device_.submitted.size(), 1u);
}

TEST_F(GNTPrinterDeviceBltTest, EngineBitmapTransfersAdaptScaledSourcesFirst) {
  ScopedSurface band(64, 64, BMF_1BPP, BMF_TOPDOWN);
  ScopedSurface source(8, 8, BMF_1BPP, BMF_TOPDOWN);
  ScopedSurface mask(8, 8, BMF_1BPP, BMF_TOPDOWN);
  POINTL from{0, 0};
  POINTL maskFrom{0, 0};

  // Same format, same size: handed to the engine as it is.
  DdiResetDrawingCalls();
  // The last two arguments of the transfer give the source size, 8 x 8. The target has the same
  // size and both surfaces are 1 bit, so no stretch is counted.
  RECTL same{0, 0, 8, 8};
  EXPECT_EQ(device_.BitBltOnBitmap(band.get(), source.get(), nullptr, nullptr, nullptr, &same,
                                   &from, nullptr, nullptr, nullptr, 0xCCCC, 8, 8),
            TRUE);
  EXPECT_EQ(DdiDrawingCallCount(DdiDrawingCall::kStretchBlt), 0u);
  EXPECT_EQ(DdiDrawingCallCount(DdiDrawingCall::kBitBlt), 1u);

  // The band scaled the target to 16 x 16: source and mask are stretched to
  // it first.
  DdiResetDrawingCalls();
  RECTL scaled{0, 0, 16, 16};
  EXPECT_EQ(device_.BitBltOnBitmap(band.get(), source.get(), mask.get(), nullptr, nullptr, &scaled,
                                   &from, &maskFrom, nullptr, nullptr, 0xAACC, 8, 8),
            TRUE);
  // One stretch for the source and one for the mask, both from 8 x 8 to 16 x 16, before the single
  // transfer that combines them.
  EXPECT_EQ(DdiDrawingCallCount(DdiDrawingCall::kStretchBlt), 2u);
  EXPECT_EQ(DdiDrawingCallCount(DdiDrawingCall::kBitBlt), 1u);

  DdiResetDrawingCalls();
  EXPECT_EQ(
      device_.CopyBitsOnBitmap(band.get(), source.get(), nullptr, nullptr, &scaled, &from, 8, 8),
      TRUE);
  EXPECT_EQ(DdiDrawingCallCount(DdiDrawingCall::kStretchBlt), 1u);
  EXPECT_EQ(DdiDrawingCallCount(DdiDrawingCall::kCopyBits), 1u);
  // These forms draw straight on the band bitmap and leave no page command behind.
  EXPECT_TRUE(device_.submitted.empty());
}

TEST_F(GNTPrinterDeviceBltTest, ConvertedSourcesAreReadFromTheirOriginWithoutTranslation) {
  // The engine's stretch leaves the converted 16 x 16 copy blank (0), so the
  // band shows where the copy was read from: all of the 16 x 16 target turns
  // 0 only when it is read from (0, 0). The engine copies only without a
  // colour translation, so a kept translation would leave the band as it was.
  ScopedSurface source(8, 8, BMF_8BPP, BMF_TOPDOWN);
  // A value different from the blank copy's 0 and the band's 0xFF, so a pixel taken straight from
  // the source would show.
  std::memset(source->pvBits, 0x11, source->cjBits);
  ScopedXlate xlate(PAL_INDEXED, PAL_RGB, {0x000000, 0xFFFFFF});
  RECTL scaled{0, 0, 16, 16};
  for (int form = 0; form < 2; ++form) {
    ScopedSurface band(32, 32, BMF_8BPP, BMF_TOPDOWN);
    std::memset(band->pvBits, 0xFF, band->cjBits);
    // Belongs to the source and not to the stretched copy: used on the 16 x 16 copy it would reach
    // past its edge and miss the far corner of the target.
    POINTL from{4, 4};  // a 4 x 4 part of the source, stretched to 16 x 16
    const BOOL result =
        form == 0 ? device_.CopyBitsOnBitmap(band.get(), source.get(), nullptr, xlate.get(),
                                             &scaled, &from, 4, 4)
                  : device_.BitBltOnBitmap(band.get(), source.get(), nullptr, nullptr, xlate.get(),
                                           &scaled, &from, nullptr, nullptr, nullptr, 0xCCCC, 4, 4);
    ASSERT_EQ(result, TRUE);
    EXPECT_EQ(from.x, 4) << "the caller's point is left alone";
    const auto* bits = static_cast<const uint8_t*>(band->pvBits);
    const LONG stride = band->lDelta;
    EXPECT_EQ(bits[0], 0) << "form " << form;
    // The last pixel of the target; together with the first it shows that the whole square was
    // covered. The next check, one pixel further out, shows that nothing beyond it was touched.
    EXPECT_EQ(bits[15 * stride + 15], 0) << "form " << form;
    EXPECT_EQ(bits[16 * stride + 16], 0xFF) << "form " << form;
  }
}

// Images through the PCL XL back end, read back with the tests' decoder.
class GNTPrinterDeviceBltPclXlTest : public OcelinPageTest {
 protected:
  // Records the transfers first; they reach the fixture's back end when the test replays them.
  DrawingDevice device_;
};

TEST_F(GNTPrinterDeviceBltPclXlTest, OneBitAndReducedDeepImagesReachThePage) {
  StartPage();
  // The recorded bitmap borrows these bits, so the surface has to stay alive until PlayInto has
  // run.
  ScopedSurface mono(16, 2, BMF_1BPP, BMF_TOPDOWN);
  std::memset(mono->pvBits, 0xA5, mono->cjBits);
  ScopedXlate xlate(PAL_INDEXED, PAL_RGB, {0x000000, 0xFFFFFF});
  RECTL target{100, 100, 116, 102};
  POINTL from{0, 0};
  ASSERT_EQ(device_.BitBlt(mono.get(), nullptr, nullptr, xlate.get(), &target, &from, nullptr,
                           nullptr, nullptr, 0xCCCC),
            TRUE);

  auto* settings = new GState(360);
  settings->SetAttribute(new GValueAttribute(1, 279));
  // Set after the 1-bit transfer is recorded, so the reduction to grey concerns the 24-bit image
  // that follows.
  device_.ReplaceJobSettings(settings);
  ScopedSurface deep(8, 8, BMF_24BPP);
  std::memset(deep->pvBits, 0xFF, deep->cjBits);
  RECTL deepTarget{0, 0, 8, 8};
  ASSERT_EQ(device_.CopyBits(deep.get(), nullptr, nullptr, &deepTarget, &from), TRUE);
  ASSERT_EQ(device_.submitted.size(), 2u);
  device_.PlayInto(&backEnd_);

  const auto drawn = Drawn();
  int images = 0;
  // Operator 0xB0 is expected once for each image, so the two recorded transfers have to give 2.
  for (const XLOperator& op : drawn) images += op.code == 0xB0 ? 1 : 0;
  EXPECT_EQ(images, 2) << Codes(drawn);
  EXPECT_NE(Codes(drawn).find("ReadImage"), std::string::npos);
}

}  // namespace
