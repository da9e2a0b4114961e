// The printer device's pens, joins, caps, brushes and paints from engine
// objects, its realized-brush record, and the watermark and black-text
// colour rules.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <memory>
#include <vector>

#include "device/GAttributeIds.h"
#include "device/GPeripheralComposite.h"
#include "device/GPrinter.h"
#include "device/GState.h"
#include "device/GValueAttribute.h"
#include "driver/DevModeLayout.h"
#include "driver/GPrinterDevMode.h"
#include "foundation/GCountedPtr.h"
#include "foundation/GPaletteTable.h"
#include "graphics/GBrush.h"
#include "graphics/GCap.h"
#include "graphics/GColorPaint.h"
#include "graphics/GDitherPattern.h"
#include "graphics/GJoint.h"
#include "graphics/GPathGraphic.h"
#include "graphics/GPen.h"
#include "graphics/GRasterOperation.h"
#include "graphics/GRasterPaint.h"
#include "pdl/pclxl/GOcelin.h"
#include "tests/core/pdl/OcelinPageFixture.h"
#include "tests/gfx/winnt/DrawingDeviceFixture.h"

namespace {

using drawing::DrawingDevice;
using drawing::RgbOf;
using drawing::ScopedRealizeHook;
using drawing::ScopedSurface;
using drawing::ScopedXlate;

// Engine hatch index 4 is one of the two crosses that the device swaps:
// HatchStylesSwapTheTwoCrosses expects it to be drawn as GHatchPattern style 5, while index 5
// becomes style 4.
constexpr ULONG kHatchCross = 4;

// An engine brush for the realizing device's surface, deleted with the
// scope.
class ScopedBrush {
 public:
  // The hook must exist first, because Target() supplies the surface the brush is created for. The
  // uses here pass 0xFFFFFFFF as `solid`, which in the driver interface means that the brush has
  // no plain colour and must be realized. `hatch` 0 to 5 picks a hatch, while the pattern tests
  // pass 6.
  ScopedBrush(ULONG solid, SURFOBJ* pattern, XLATEOBJ* translation, ULONG hatch)
      : brush_(DdiCreateBrush(solid, ScopedRealizeHook::Target(), pattern, nullptr, translation,
                              hatch)) {}
  ~ScopedBrush() { DdiDeleteBrush(brush_); }
  // A copy would hold the same BRUSHOBJ and its destructor would delete it a second time.
  ScopedBrush(const ScopedBrush&) = delete;
  ScopedBrush& operator=(const ScopedBrush&) = delete;
  BRUSHOBJ* get() const { return brush_; }

 private:
  BRUSHOBJ* brush_;
};

// Copies exactly `size` bytes without a check of its own, so the caller must know how long the
// record is, for example 71 or 59 bytes in the two record tests.
std::vector<uint8_t> RecordBytes(const void* record, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(record);
  return std::vector<uint8_t>(bytes, bytes + size);
}

// Lowest byte first, the order in which colours lie in the record: 0x00FF0000 becomes 00 00 FF 00.
std::vector<uint8_t> Le32(uint32_t value) {
  return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
          static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
}

void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

// The hook holds the device's address, so `device_` must stay declared above `hook_`: members are
// destroyed in reverse order, which takes the hook away while the device still exists.
class GNTPrinterDeviceBrushesTest : public ::testing::Test {
 protected:
  DrawingDevice device_;
  ScopedRealizeHook hook_{&device_};
};

// A hatch needs only its two colours, yet the record's size still counts the 32 bytes of the
// surface that the engine passed with it. The header therefore describes an empty bitmap, with
// height, width and byte count 0, inside a record of 71 bytes.
TEST_F(GNTPrinterDeviceBrushesTest, HatchRecordHoldsTheColoursButNoPattern) {
  ScopedSurface pattern(8, 8, BMF_1BPP);  // what the engine hands along: 32 bytes
  ScopedXlate xlate(PAL_INDEXED, PAL_RGB, {0x00112233, 0x00FFFFFF});
  // Both a surface and a hatch index are given here; the hatch index decides, and it shows up as
  // the type 4 in the record.
  ScopedBrush brush(0xFFFFFFFF, pattern.get(), xlate.get(), kHatchCross);
  void* record = BRUSHOBJ_pvGetRbrush(brush.get());
  ASSERT_NE(record, nullptr);

  // 32 pattern bytes + 2 colours x 4 + 31.
  std::vector<uint8_t> expected{'M', 'H', 'F', 'D', 71, 0, 0, 0,
                                2,   0,   4,   0,   1,  0, 0, 0,   // colours, type, bits, height
                                0,   0,   0,   0,   0,  0, 0, 0};  // width, byte count, bottom-up
  // The colours start at offset 24, right behind the header, and two of them end at 24 + 2 x 4 =
  // 32, which is why the comparison below covers the first 32 bytes.
  Append(expected, {0x33, 0x22, 0x11, 0x00, 0xFF, 0xFF, 0xFF, 0x00});
  const std::vector<uint8_t> bytes = RecordBytes(record, 71);
  // Bytes 32 to 66 are left out of the comparison on purpose: they are room that the size counts
  // but that nothing in the header describes.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 32), expected);
  // The tag that opens the record is repeated in its last four bytes, so a wrong total size shows
  // here as well as in the size field.
  EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 4, bytes.end()),
            (std::vector<uint8_t>{'M', 'H', 'F', 'D'}));
}

// Follows one pattern through both steps: realization copies header, colours and pixels into one
// record, then PaintFromBrushObj builds from that record a bitmap with storage of its own.
TEST_F(GNTPrinterDeviceBrushesTest, PatternRecordCopiesBitsAndBecomesAnOwnedBitmap) {
  uint8_t bits[16];
  // The sixteen values 0, 3, 6 up to 45 all differ, so swapped rows or a shifted copy cannot pass
  // the comparisons below.
  for (uint8_t i = 0; i < 16; ++i) bits[i] = static_cast<uint8_t>(i * 3);
  ScopedSurface pattern(8, 2, BMF_8BPP, BMF_TOPDOWN, bits);
  // Eight pixels of 8 bits make a row of 8 bytes, which is already a multiple of four and needs no
  // padding; two rows give 16.
  ASSERT_EQ(pattern->cjBits, 16u);
  ScopedXlate xlate(PAL_INDEXED, PAL_RGB, {0x00FF0000, 0x0000FF00, 0x000000FF});
  ScopedBrush brush(0xFFFFFFFF, pattern.get(), xlate.get(), 6);
  ASSERT_NE(BRUSHOBJ_pvGetRbrush(brush.get()), nullptr);

  // The size is 16 pattern bytes + 3 colours x 4 + 31 = 59. Behind it come 3 colours, type 6, 8
  // bits per pixel, height 2, width 8 and byte count 16; the last four bytes are 0 because the
  // surface is top-down.
  std::vector<uint8_t> expected{'M', 'H', 'F', 'D', 59, 0, 0,  0, 3, 0, 6, 0,
                                8,   0,   2,   0,   8,  0, 16, 0, 0, 0, 0, 0};
  for (uint32_t color : {0x00FF0000u, 0x0000FF00u, 0x000000FFu}) Append(expected, Le32(color));
  // The pixels follow the colours at 24 + 12 = 36 and end at 52. The paint check further down uses
  // the same offset 36, so both must change together if the header grows.
  expected.insert(expected.end(), bits, bits + 16);
  // Reads the record through `pvRbrush`, where the call to BRUSHOBJ_pvGetRbrush above left it.
  const std::vector<uint8_t> bytes = RecordBytes(brush.get()->pvRbrush, 59);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 52), expected);
  EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 4, bytes.end()),
            (std::vector<uint8_t>{'M', 'H', 'F', 'D'}));

  std::unique_ptr<GPaintBase> paint(device_.PaintFromBrushObj(brush.get()));
  auto* raster = dynamic_cast<GRasterPaint*>(paint.get());
  ASSERT_NE(raster, nullptr);
  // Style and flags tell the three kinds of raster paint apart: a pattern has 0 and 0, a hatch 1
  // and 1, and a watermark dither 0 and 1.
  EXPECT_EQ(raster->GetPatternStyle(), 0);
  EXPECT_EQ(raster->GetPatternFlags(), 0);
  GBitmap& bitmap = raster->GetPattern();
  GRect16 bounds;
  EXPECT_EQ(bitmap.GetBounds(bounds), GRect16(0, 0, 8, 2));
  EXPECT_EQ(bitmap.GetBitsPerPixel(), 8u);
  EXPECT_FALSE(bitmap.IsBottomUp());
  // The paint keeps its own pixels: the engine may free the brush first.
  const uint8_t* recordBits = static_cast<const uint8_t*>(brush.get()->pvRbrush) + 36;
  EXPECT_NE(bitmap.GetData(), recordBits);
  // The plain byte comparison works because the bitmap keeps the top-down row order of the
  // surface.
  EXPECT_EQ(std::memcmp(bitmap.GetData(), bits, 16), 0);
  ASSERT_NE(bitmap.GetPalette(), nullptr);
  // The palette has as many entries as the translation supplied, 3, and is not filled up to the
  // 256 that 8 bits per pixel could address.
  ASSERT_EQ(bitmap.GetPalette()->Entries(), 3u);
  EXPECT_EQ(RgbOf(bitmap.GetPalette()->At(0)), RgbOf(GRGBColor(255, 0, 0, 255)));
  EXPECT_EQ(RgbOf(bitmap.GetPalette()->At(2)), RgbOf(GRGBColor(0, 0, 255, 255)));
}

// Covers the inputs that lack something: without a translation there is still a paint but no
// palette, while an unsupported pixel format or a foreign record yields no paint at all.
TEST_F(GNTPrinterDeviceBrushesTest, PatternsWithoutColoursOrInUnreadableFormats) {
  uint8_t bits[32] = {};
  // The flag 0 in place of BMF_TOPDOWN is what makes the bitmap bottom-up below. Rows of 1-bit
  // surfaces are padded to four bytes, so 8 rows take the 32 bytes of `bits`.
  ScopedSurface plain(8, 8, BMF_1BPP, 0, bits);
  ScopedBrush noTable(0xFFFFFFFF, plain.get(), nullptr, 6);
  std::unique_ptr<GPaintBase> paint(device_.PaintFromBrushObj(noTable.get()));
  auto* raster = dynamic_cast<GRasterPaint*>(paint.get());
  ASSERT_NE(raster, nullptr);
  EXPECT_EQ(raster->GetPattern().GetPalette(), nullptr);
  EXPECT_TRUE(raster->GetPattern().IsBottomUp());

  // A 32-bit pattern is recorded with 0 bits per pixel and gives no paint.
  ScopedSurface deep(2, 2, BMF_32BPP);
  ScopedBrush deepBrush(0xFFFFFFFF, deep.get(), nullptr, 6);
  // The brush builder answers with a GNoBrush object when there is no paint, so its callers get an
  // object to work with instead of a null pointer.
  std::unique_ptr<GBrush> brush(device_.BrushFromBrushObj(deepBrush.get(), nullptr, 0));
  EXPECT_NE(dynamic_cast<GNoBrush*>(brush.get()), nullptr);
  // The realization itself succeeds and leaves a record; the refusal comes only when a paint is to
  // be made from it. Offset 12, checked next, is the bits-per-pixel field.
  ASSERT_NE(deepBrush.get()->pvRbrush, nullptr);
  EXPECT_EQ(static_cast<const uint8_t*>(deepBrush.get()->pvRbrush)[12], 0);

  // A realization that is not ours is no paint.
  uint8_t foreign[64] = {1, 2, 3};
  // The block begins with 1, 2, 3 where a record of this device has its MHFD tag. The static
  // function takes the raw realization and answers null, unlike the brush builder above, which
  // wraps that case in a GNoBrush.
  EXPECT_EQ(GNTPrinterDevice::PaintFromRealizedBrush(foreign), nullptr);
}

TEST_F(GNTPrinterDeviceBrushesTest, HatchStylesSwapTheTwoCrosses) {
  // Position is the engine's hatch index and value the GHatchPattern style: 0 to 3 stay as they
  // are, 4 becomes 5 and 5 becomes 4.
  const int32_t expected[] = {0, 1, 2, 3, 5, 4};
  ScopedXlate xlate(PAL_INDEXED, PAL_RGB, {0x00FFFFFF, 0x00102030});
  for (ULONG hatch = 0; hatch < 6; ++hatch) {
    // No surface is passed, so a hatch must be realizable from its index and the two colours
    // alone.
    ScopedBrush brush(0xFFFFFFFF, nullptr, xlate.get(), hatch);
    std::unique_ptr<GPaintBase> paint(device_.PaintFromBrushObj(brush.get()));
    auto* raster = dynamic_cast<GRasterPaint*>(paint.get());
    ASSERT_NE(raster, nullptr) << "hatch " << hatch;
    EXPECT_EQ(raster->GetPatternStyle(), 1);
    EXPECT_EQ(raster->GetPatternFlags(), 1);
    // Entry 1 draws the lines, entry 0 is the background.
    const GBitmap reference(GHatchPattern(expected[hatch], GRGBColor(0x10, 0x20, 0x30, 255),
                                          GRGBColor(255, 255, 255, 255)));
    // Compares bitmap contents with a pattern drawn directly, so a wrong style and swapped line
    // and background colours would both be caught.
    EXPECT_TRUE(raster->GetPattern().IsSame(reference)) << "hatch " << hatch;
  }
}

// Solid brushes skip realization: the colour stands in the BRUSHOBJ itself. With the text-in-black
// setting on, text turns black unless it is white, while fills made from the same brush keep their
// colour.
TEST_F(GNTPrinterDeviceBrushesTest, SolidColoursAndTheBlackTextRule) {
  BRUSHOBJ blue{0x000000FF, nullptr, 0};  // device colour 0x00RRGGBB
  std::unique_ptr<GPaintBase> paint(device_.PaintFromBrushObj(&blue));
  auto* solid = dynamic_cast<GColorPaint*>(paint.get());
  ASSERT_NE(solid, nullptr);
  EXPECT_EQ(RgbOf(solid->GetColor()), RgbOf(GRGBColor(0, 0, 255, 255)));

  auto* jobOptions = new GState(AttributeId::kJobOptions);
  // The rule is switched on by value 1 of attribute 585, which sits inside the job options, which
  // in turn sit inside the settings state 360.
  jobOptions->SetAttribute(new GValueAttribute(1, 585));
  auto* settings = new GState(360);
  settings->SetAttribute(jobOptions);
  device_.ReplaceJobSettings(settings);
  device_.RefreshJobSettings();
  // Makes sure that the setting took effect before the cases below depend on it; otherwise a
  // failure there would look like a wrong colour rule.
  ASSERT_EQ(device_.GetTextInBlack(), 1);

  struct Case {
    ULONG color;
    GRGBColor text;
  };
  // A mid grey and a pure green both turn black, so the rule is not about grey tones or
  // brightness; white stays white and so remains readable on a dark ground.
  for (const Case& c :
       {Case{0x808080, GRGBColor(0, 0, 0, 255)}, Case{0xFFFFFF, GRGBColor(255, 255, 255, 255)},
        Case{0x00FF00, GRGBColor(0, 0, 0, 255)}}) {
    BRUSHOBJ brush{c.color, nullptr, 0};
    std::unique_ptr<GPaintBase> text(device_.TextPaintFromBrushObj(&brush));
    auto* textSolid = dynamic_cast<GColorPaint*>(text.get());
    ASSERT_NE(textSolid, nullptr);
    EXPECT_EQ(RgbOf(textSolid->GetColor()), RgbOf(c.text)) << std::hex << c.color;
    // Only text follows the rule.
    std::unique_ptr<GPaintBase> fill(device_.PaintFromBrushObj(&brush));
    // Splits the device colour into its channels, red from the top: 0x00FF00 gives 0, 255, 0.
    EXPECT_EQ(RgbOf(dynamic_cast<GColorPaint*>(fill.get())->GetColor()),
              (drawing::Rgb{static_cast<int>(c.color >> 16), static_cast<int>(c.color >> 8 & 0xFF),
                            static_cast<int>(c.color & 0xFF)}));
  }
}

// The watermark replaces whatever brush the engine passes. The two colours have the same number
// but different byte orders, 0x000000FF being red as a COLORREF and blue as a device colour, so
// mixing them up would turn the fill blue.
TEST_F(GNTPrinterDeviceBrushesTest, WatermarkFillsWithADitherOfTheColorRef) {
  device_.SetWatermark(1, 0x000000FF);  // COLORREF: red in the low byte
  BRUSHOBJ blue{0x000000FF, nullptr, 0};
  // The second round passes no engine brush. That would otherwise mean no fill, but with a
  // watermark on it must give the same dither as the first round.
  for (BRUSHOBJ* engineBrush : {&blue, static_cast<BRUSHOBJ*>(nullptr)}) {
    std::unique_ptr<GBrush> brush(device_.BrushFromBrushObj(engineBrush, nullptr, 0x0D0D));
    ASSERT_EQ(dynamic_cast<GNoBrush*>(brush.get()), nullptr);
    auto* raster = dynamic_cast<GRasterPaint*>(brush->GetPaint());
    ASSERT_NE(raster, nullptr);
    EXPECT_EQ(raster->GetPatternStyle(), 0);
    EXPECT_EQ(raster->GetPatternFlags(), 1);
    GBitmap reference;
    MakeDitherPatternBitmap(reference, GRGBColor(255, 0, 0, 255));
    EXPECT_TRUE(raster->GetPattern().IsSame(reference));
    ASSERT_NE(raster->GetPattern().GetPalette(), nullptr);
    EXPECT_EQ(RgbOf(raster->GetPattern().GetPalette()->At(0)), RgbOf(GRGBColor(255, 0, 0, 255)));
  }
}

// The watermark adds a raster operation to a bundle, and its low byte depends on the attached back
// end. The same device is asked without a back end, with the PCL XL one, and with the watermark
// switched off again.
TEST_F(GNTPrinterDeviceBrushesTest, WatermarkRasterOperationComesFromTheBackEnd) {
  BRUSHOBJ solid{0, nullptr, 0};
  device_.SetWatermark(1, 0x00FF00);
  // The second argument is the fill brush, the fourth the brush of the pen, the sixth the line
  // attributes and the last the mix; the pen is left out here.
  std::unique_ptr<GGraphicBundle> plain(device_.BuildDrawingBundle(
      nullptr, &solid, nullptr, nullptr, nullptr, nullptr, nullptr, 0x0D0D));
  auto* rop = dynamic_cast<GRasterOperation*>(plain->GetRasterOperation());
  ASSERT_NE(rop, nullptr);
  EXPECT_EQ(rop->GetRop(), 0xA0F0);  // no back end: the standard copy-pen operation

  // The PCL XL back end maps copy-pen to 0xFC.
  auto* root = new GPeripheralComposite("Root", nullptr, nullptr, 353, 0, 6, 2);
  auto* printer = new GPrinter("Printer", nullptr, nullptr, AttributeId::kPrinter);
  // The tree is put together from the leaf up: the back end goes into the printer and the printer
  // into the root, and the device gets only the root. The assertion on GetPdlDevice shows that it
  // finds the back end two levels down.
  printer->AddChild(new GOcelin);
  root->AddChild(printer);
  device_.SetPrinter(root);
  ASSERT_NE(device_.GetPdlDevice(), nullptr);
  std::unique_ptr<GGraphicBundle> text(device_.BuildTextBundle(nullptr, &solid));
  rop = dynamic_cast<GRasterOperation*>(text->GetRasterOperation());
  ASSERT_NE(rop, nullptr);
  // Only the low byte differs from the value without a back end, 0xF0 becoming 0xFC; the high byte
  // 0xA0 stays.
  EXPECT_EQ(rop->GetRop(), 0xA0FC);
  EXPECT_EQ(rop->GetMode(), GRasterOperation::kForegroundAndBackground);
  EXPECT_EQ(text->GetPen(), nullptr);

  device_.SetWatermark(0, 0);
  // With the back end still attached, the missing raster operation can only come from the
  // watermark being off.
  std::unique_ptr<GGraphicBundle> off(device_.BuildTextBundle(nullptr, &solid));
  EXPECT_EQ(off->GetRasterOperation(), nullptr);
}

// Turns line attributes into pens for both ways in which the engine states them: cosmetic widths
// and styles are integers, geometric ones are floats. A second check sends the same attributes
// through a bundle, where a pen may be a reused one and must still match in full.
TEST_F(GNTPrinterDeviceBrushesTest, PensFromLineAttributes) {
  // Builds the DEVMODE whose buffer the next lines write the resolution into, so it must come
  // first.
  ASSERT_EQ(device_.RebuildDevMode(nullptr), 1);
  uint8_t* devMode = device_.GetDevMode()->GetBuffer();
  // Cosmetic dash lengths depend on the resolution: at 600 dpi one style unit comes out as 12
  // pixels, so the lengths 3 and 1 become 36 and 12.
  DevModeLayout::WriteI16(devMode, DevModeLayout::kPrintQuality, 600);
  DevModeLayout::WriteI16(devMode, DevModeLayout::kYResolution, 600);

  FLOAT_LONG cosmeticStyle[] = {{}, {}};
  cosmeticStyle[0].l = 3;
  cosmeticStyle[1].l = 1;
  FLOAT_LONG geometricStyle[] = {{}, {}};
  // FLOATL carries the bit pattern of a float, so the value is copied bit for bit and not
  // converted to an integer.
  geometricStyle[0].e = std::bit_cast<FLOATL>(5.0F);
  // Dash lengths end up in 16 bits, so 70000 lies beyond the range and must be limited to 32767
  // instead of wrapping round.
  geometricStyle[1].e = std::bit_cast<FLOATL>(70000.0F);

  struct Case {
    const char* name;
    FLONG flags;
    FLOAT_LONG width;
    // Points at one of the arrays above. The flags decide whether its entries are read as `l` or
    // as `e`, so a case must pair LA_GEOMETRIC with `geometricStyle`.
    FLOAT_LONG* style;
    ULONG styleCount;
    bool dashed;
    int16_t expectedWidth;
    std::vector<int16_t> dashes;
    int16_t offset;
  };
  FLOAT_LONG zero{};
  FLOAT_LONG geometricWidth{};
  // The fraction is cut off and not rounded: 2.75 gives a pen of width 2. A width of 0 becomes 1
  // in the cases below, geometric or cosmetic.
  geometricWidth.e = std::bit_cast<FLOATL>(2.75F);
  FLOAT_LONG cosmeticWidth{};
  cosmeticWidth.l = 0x10005;  // only the low 16 bits count
  // With LA_STARTGAP the first length is a gap. The pen stores dashes first, so 3 and 1 become 12
  // and 36 instead of 36 and 12, and the offset 12 skips the leading dash to make the line begin
  // with the gap of 36. The single entry 1 of the alternate style means one pixel on and one off.
  const Case cases[] = {
      {"cosmetic solid, width 0", 0, zero, nullptr, 0, false, 1, {}, 0},
      {"cosmetic solid, low 16 bits", 0, cosmeticWidth, nullptr, 0, false, 5, {}, 0},
      {"geometric solid 2.75", LA_GEOMETRIC, geometricWidth, nullptr, 0, false, 2, {}, 0},
      {"cosmetic style at 600 dpi", 0, zero, cosmeticStyle, 2, true, 1, {36, 12}, 0},
      {"cosmetic style, start gap", LA_STARTGAP, zero, cosmeticStyle, 2, true, 1, {12, 36}, 12},
      {"geometric style, limited",
       LA_GEOMETRIC,
       geometricWidth,
       geometricStyle,
       2,
       true,
       2,
       {5, 32767},
       0},
      {"geometric style, start gap",
       LA_GEOMETRIC | LA_STARTGAP,
       zero,
       geometricStyle,
       2,
       true,
       1,
       {32767, 5},
       32767},
      {"alternate, width 0", LA_ALTERNATE, zero, nullptr, 0, true, 1, {1}, 0},
  };
  uint32_t color = 0x00123456;
  for (const Case& c : cases) {
    // Each case in a colour of its own, so that a pen reused from the case
    // before must take the colour too.
    BRUSHOBJ solid{color, nullptr, 0};
    color += 0x00102030;
    LINEATTRS attributes{};
    attributes.fl = c.flags;
    attributes.elWidth = c.width;
    attributes.pstyle = c.style;
    attributes.cstyle = c.styleCount;
    std::unique_ptr<GPen> pen(device_.PenFromLineAttrs(&solid, nullptr, 0, &attributes, nullptr));
    ASSERT_NE(pen, nullptr) << c.name;
    EXPECT_EQ(dynamic_cast<GNoPen*>(pen.get()), nullptr) << c.name;
    EXPECT_NE(dynamic_cast<GColorPaint*>(pen->GetPaint()), nullptr) << c.name;
    EXPECT_EQ(pen->GetWidth(), c.expectedWidth) << c.name;
    // A bundle's pen is this pen, whether it is new or reused from an
    // earlier bundle (the first round may reuse the last case's, the second
    // round the first round's), and is marked for its bundle to apply.
    for (int round = 0; round < 2; ++round) {
      // The same brush and attributes go in as the pen part of a bundle without a fill. kNoMix
      // leaves the mix out, so the pen is the part under test.
      std::unique_ptr<GGraphicBundle> bundle(
          device_.BuildDrawingBundle(nullptr, nullptr, nullptr, &solid, nullptr, &attributes,
                                     nullptr, GNTPrinterDevice::kNoMix));
      ASSERT_NE(bundle->GetPen(), nullptr) << c.name;
      EXPECT_TRUE(bundle->GetPen()->IsSame(*pen)) << c.name << ", round " << round;
      EXPECT_EQ(bundle->GetPen()->IsChanged(), 1) << c.name;
    }
    auto* dashed = dynamic_cast<GDashedPen*>(pen.get());
    // Stops the test on a wrong pen type in either direction; solid cases then leave the loop,
    // since only a dashed pen has an array and an offset to compare.
    ASSERT_EQ(dashed != nullptr, c.dashed) << c.name;
    if (dashed == nullptr) continue;
    EXPECT_EQ(std::vector<int16_t>(dashed->GetDashArray(),
                                   dashed->GetDashArray() + dashed->GetDashCount()),
              c.dashes)
        << c.name;
    EXPECT_EQ(dashed->GetDashOffset(), c.offset) << c.name;
  }

  LINEATTRS attributes{};
  std::unique_ptr<GPen> none(device_.PenFromLineAttrs(nullptr, nullptr, 0, &attributes, nullptr));
  EXPECT_NE(dynamic_cast<GNoPen*>(none.get()), nullptr);
  // The colour 0xFFFFFFFF says that there is no solid colour, and no realization is attached
  // either, so no paint can be made; the answer is a GNoPen, as it is for a missing brush.
  BRUSHOBJ unrealizable{0xFFFFFFFF, nullptr, 0};
  std::unique_ptr<GPen> noPaint(
      device_.PenFromLineAttrs(&unrealizable, nullptr, 0, &attributes, nullptr));
  EXPECT_NE(dynamic_cast<GNoPen*>(noPaint.get()), nullptr);
}

// The device reuses pens and brushes from earlier bundles, which is allowed only once nobody else
// holds them. A changed object that is still held would silently alter what its holder draws with.
TEST_F(GNTPrinterDeviceBrushesTest, APenOrBrushStillHeldElsewhereIsNeverReused) {
  BRUSHOBJ red{0x00FF0000, nullptr, 0};
  BRUSHOBJ blue{0x000000FF, nullptr, 0};
  LINEATTRS wide{};
  wide.elWidth.l = 5;
  // All zero, so its pen has width 1 and differs from the wide one in width as well as in colour.
  LINEATTRS thin{};
  // What a device state does: it keeps the pen and brush of a bundle that
  // is gone.
  GCountedPtr heldPen;
  GCountedPtr heldBrush;
  {
    // The bundle dies at the end of this block; from then on the two counted pointers are what
    // keeps its pen and brush alive.
    std::unique_ptr<GGraphicBundle> first(device_.BuildDrawingBundle(
        nullptr, &red, nullptr, &red, nullptr, &wide, nullptr, GNTPrinterDevice::kNoMix));
    heldPen = first->GetPen();
    heldBrush = first->GetBrush();
  }
  // More calls than the device keeps objects for, each bundle let go at once.
  for (int call = 0; call < 10; ++call) {
    std::unique_ptr<GGraphicBundle> next(device_.BuildDrawingBundle(
        nullptr, &blue, nullptr, &blue, nullptr, &thin, nullptr, GNTPrinterDevice::kNoMix));
    // Comparing addresses is sound because the held objects are still alive, so a new object
    // cannot come to lie at the same address.
    EXPECT_NE(next->GetPen(), heldPen.Get()) << "call " << call;
    EXPECT_NE(next->GetBrush(), heldBrush.Get()) << "call " << call;
    auto* brush = dynamic_cast<GBrush*>(next->GetBrush());
    ASSERT_NE(brush, nullptr);
    // Each bundle must carry the colour asked for, so a reused brush has to be filled with the new
    // one.
    EXPECT_EQ(RgbOf(static_cast<GColorPaint*>(brush->GetPaint())->GetColor()),
              RgbOf(GRGBColor(0, 0, 255, 255)));
  }
  // After ten blue, thin bundles the held pen is still 5 wide and red, and the held brush is still
  // red: nothing was written into them in place.
  auto* pen = static_cast<GPen*>(heldPen.Get());
  EXPECT_EQ(pen->GetWidth(), 5);
  EXPECT_EQ(RgbOf(static_cast<GColorPaint*>(pen->GetPaint())->GetColor()),
            RgbOf(GRGBColor(255, 0, 0, 255)));
  auto* brush = static_cast<GBrush*>(heldBrush.Get());
  EXPECT_EQ(RgbOf(static_cast<GColorPaint*>(brush->GetPaint())->GetColor()),
            RgbOf(GRGBColor(255, 0, 0, 255)));
}

TEST(GNTPrinterDeviceLineShapes, JoinsAndCaps) {
  struct JoinCase {
    ULONG join;
    int32_t style;
  };
  // Join 7 is no engine value and falls back to the default style. The miter limit is set in all
  // four cases, but only JOIN_MITER gives a joint type that carries one.
  for (const JoinCase& c :
       {JoinCase{JOIN_ROUND, GJoint::kRound}, JoinCase{JOIN_BEVEL, GJoint::kBevel},
        JoinCase{JOIN_MITER, GJoint::kMiter}, JoinCase{7, GJoint::kDefault}}) {
    LINEATTRS attributes{};
    attributes.iJoin = c.join;
    attributes.eMiterLimit = std::bit_cast<FLOATL>(4.5F);
    std::unique_ptr<GJoint> joint(GNTPrinterDevice::JointFromLineAttrs(&attributes));
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(joint->GetStyle(), c.style) << "join " << c.join;
    auto* miter = dynamic_cast<GMiterJoint*>(joint.get());
    EXPECT_EQ(miter != nullptr, c.join == JOIN_MITER);
    if (miter != nullptr) {
      EXPECT_EQ(miter->GetMiterLimit(), 4.5F);
    }
  }
  struct CapCase {
    ULONG cap;
    int32_t style;
  };
  // An unknown cap such as 9 falls back to the flat style, the same as ENDCAP_BUTT.
  for (const CapCase& c :
       {CapCase{ENDCAP_ROUND, GCap::kRound}, CapCase{ENDCAP_SQUARE, GCap::kSquare},
        CapCase{ENDCAP_BUTT, GCap::kFlat}, CapCase{9, GCap::kFlat}}) {
    LINEATTRS attributes{};
    attributes.iEndCap = c.cap;
    std::unique_ptr<GCap> cap(GNTPrinterDevice::CapFromLineAttrs(&attributes));
    ASSERT_NE(cap, nullptr);
    EXPECT_EQ(cap->GetStyle(), c.style) << "cap " << c.cap;
  }
  // Without line attributes there is no joint or cap object at all, so callers must be ready for
  // null here.
  EXPECT_EQ(GNTPrinterDevice::JointFromLineAttrs(nullptr), nullptr);
  EXPECT_EQ(GNTPrinterDevice::CapFromLineAttrs(nullptr), nullptr);
}

TEST_F(GNTPrinterDeviceBrushesTest, RealizeBrushIsRefusedAfterAFailure) {
  ScopedXlate xlate(PAL_INDEXED, PAL_RGB, {0, 0xFFFFFF});
  ScopedBrush brush(0xFFFFFFFF, nullptr, xlate.get(), 0);
  // The state is set before the first realization, so no earlier record can exist that the brush
  // might still answer with. The fill then becomes a GNoBrush instead of an error.
  device_.SetJobState(GNTPrinterDevice::kJobFailed);
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(brush.get()), nullptr);
  std::unique_ptr<GBrush> fill(device_.BrushFromBrushObj(brush.get(), nullptr, 0));
  EXPECT_NE(dynamic_cast<GNoBrush*>(fill.get()), nullptr);
}

// Hatch, pattern and watermark fills through the PCL XL back end: each
// becomes a raster pattern that the brush selects.
class GNTPrinterDeviceBrushesPclXlTest : public OcelinPageTest {
 protected:
  DrawingDevice device_;
  ScopedRealizeHook hook_{&device_};
};

// Drives the three kinds of raster paint through BitBlt, replays what the device submitted into
// the back end and counts operators, so it checks the number of patterns and rectangles but not
// their pixels.
TEST_F(GNTPrinterDeviceBrushesPclXlTest, PatternBrushesBecomeRasterPatterns) {
  StartPage();
  ScopedXlate xlate(PAL_INDEXED, PAL_RGB, {0x00FFFFFF, 0x00000000});
  ScopedBrush hatch(0xFFFFFFFF, nullptr, xlate.get(), kHatchCross);
  uint8_t bits[32];
  // 0x55 is 01010101 in binary, so the tile alternates between the two colours of the translation
  // and cannot be mistaken for a solid area.
  std::memset(bits, 0x55, sizeof bits);
  ScopedSurface tile(8, 8, BMF_1BPP, 0, bits);
  ScopedBrush pattern(0xFFFFFFFF, tile.get(), xlate.get(), 6);
  RECTL first{0, 0, 50, 50};
  RECTL second{100, 0, 150, 50};
  RECTL third{200, 0, 250, 50};
  // 0xF0F0 is the pattern-copy operation for foreground and background alike, so no source surface
  // or mask is needed and the brush alone decides the result.
  ASSERT_EQ(device_.BitBlt(nullptr, nullptr, nullptr, nullptr, &first, nullptr, nullptr,
                           hatch.get(), nullptr, 0xF0F0),
            TRUE);
  ASSERT_EQ(device_.BitBlt(nullptr, nullptr, nullptr, nullptr, &second, nullptr, nullptr,
                           pattern.get(), nullptr, 0xF0F0),
            TRUE);
  // The watermark is switched on only after the hatch and the pattern were drawn, since it would
  // replace their brushes. The third call then passes no brush and still fills.
  device_.SetWatermark(1, 0x00808080);
  ASSERT_EQ(device_.BitBlt(nullptr, nullptr, nullptr, nullptr, &third, nullptr, nullptr, nullptr,
                           nullptr, 0xF0F0),
            TRUE);
  // Nothing has reached the back end yet: the device has gathered one submission per call, and
  // PlayInto hands them over in one go.
  ASSERT_EQ(device_.submitted.size(), 3u);
  device_.PlayInto(&backEnd_);

  const auto drawn = Drawn();
  int patterns = 0;
  int rectangles = 0;
  for (const XLOperator& op : drawn) {
    patterns += op.code == 0xB3 ? 1 : 0;
    rectangles += op.code == 0xA1 ? 1 : 0;  // RectanglePath
  }
  // Exactly three of both: a fill that fell back to a plain colour would lower the first count,
  // and a lost fill the second.
  EXPECT_EQ(patterns, 3) << Codes(drawn);
  EXPECT_EQ(rectangles, 3) << Codes(drawn);
}

}  // namespace
