// Banded raster pages as the printer receives them: the same drawing calls
// go through the driver's entry points once per band (the engine plays the
// page at each band's origin) and once into a page of one band; the band
// images the PCL XL back end writes are read back with the tests' decoder
// and put together, and must give the unbanded page exactly, in 1-, 8- and
// 24-bit bands. A page of 5100 x 6600 goes out as four images under source
// AND target, the last one 24 rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ddi/DdiBrush.h"
#include "ddi/DdiClip.h"
#include "ddi/DdiHost.h"
#include "ddi/DdiPath.h"
#include "ddi/DdiSurface.h"
#include "tests/core/pdl/OcelinPageFixture.h"
#include "tests/gfx/winnt/DrawingDeviceFixture.h"
#include "tests/support/SettingIds.h"
#include "tests/support/XLImages.h"
#include "winnt/DrvEntry.h"
#include "winnt/GNTBandingSurface.h"

namespace {

// A raster-mode device whose commands play into the back end as they come
// (a band's pixels are borrowed, and the band bitmap is drawn over for the
// next band).
class BandDevice : public drawing::PlayingDevice {
 public:
  explicit BandDevice(GPeripheralBase* backEnd) : PlayingDevice(backEnd, 3) {}
};

FLOATL Bits(float value) {
  FLOATL bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The page's drawing calls, made at a band whose top is `top` (page row).
using PageDrawing = std::function<void(SURFOBJ* surface, LONG top)>;

// An engine path of points in page pixels, moved up by `top`.
PATHOBJ* Polygon(const std::vector<std::pair<double, double>>& points, LONG top) {
  PATHOBJ* path = EngCreatePath();
  auto fix = [&](const std::pair<double, double>& p) {
    return POINTFIX{static_cast<FIX>(std::lround(p.first * 16)),
                    static_cast<FIX>(std::lround((p.second - top) * 16))};
  };
  PATHOBJ_bMoveTo(path, fix(points[0]));
  for (size_t i = 1; i < points.size(); ++i) {
    POINTFIX next = fix(points[i]);
    PATHOBJ_bPolyLineTo(path, &next, 1);
  }
  PATHOBJ_bCloseFigure(path);
  return path;
}

// What the page draws (a page of 600 x 400 pixels): a winding star across
// the band edges, a wide round-joined stroke and a one-pixel line crossing
// them, a rectangle under an L-shaped clip, a 12 x 12 pattern brush laid
// from the page origin, an image copied and an image stretched three times
// over a band edge.
void DrawSamplePage(SURFOBJ* surface, LONG top) {
  struct Deleters {
    std::vector<PATHOBJ*> paths;
    std::vector<CLIPOBJ*> clips;
    std::vector<BRUSHOBJ*> brushes;
    ~Deleters() {
      for (PATHOBJ* path : paths) EngDeletePath(path);
      for (CLIPOBJ* clip : clips) EngDeleteClip(clip);
      for (BRUSHOBJ* brush : brushes) DdiDeleteBrush(brush);
    }
  } own;
  POINTL brushOrigin{0, -top};  // patterns anchored at the page origin
  auto solid = [&](ULONG rgb) {
    BRUSHOBJ* brush = DdiCreateBrush(rgb, surface, nullptr, nullptr, nullptr, 0);
    DdiSetBrushRgb(brush, rgb);
    own.brushes.push_back(brush);
    return brush;
  };

  PATHOBJ* star = Polygon({{300, 20}, {360, 380}, {60, 120}, {540, 120}, {240, 380}}, top);
  own.paths.push_back(star);
  EXPECT_TRUE(
      DrvFillPath(surface, star, nullptr, solid(0x3366CC), &brushOrigin, 0x0D0D, FP_WINDINGMODE));

  PATHOBJ* zigzag = EngCreatePath();
  own.paths.push_back(zigzag);
  POINTFIX zig[] = {{40 * 16, (30 - top) * 16},
                    {200 * 16, (250 - top) * 16},
                    {330 * 16, (90 - top) * 16},
                    {580 * 16, (390 - top) * 16}};
  PATHOBJ_bMoveTo(zigzag, zig[0]);
  PATHOBJ_bPolyLineTo(zigzag, zig + 1, 3);
  LINEATTRS wide{};
  wide.fl = LA_GEOMETRIC;
  wide.iJoin = JOIN_ROUND;
  wide.iEndCap = ENDCAP_ROUND;
  wide.elWidth.e = Bits(11.0F);
  wide.eMiterLimit = Bits(10.0F);
  EXPECT_TRUE(DrvStrokePath(surface, zigzag, nullptr, nullptr, solid(0xC03020), &brushOrigin, &wide,
                            0x0D0D));
  LINEATTRS thin{};
  PATHOBJ* line = Polygon({{5, 395}, {595, 3}}, top);
  own.paths.push_back(line);
  EXPECT_TRUE(
      DrvStrokePath(surface, line, nullptr, nullptr, solid(0x000000), &brushOrigin, &thin, 0x0D0D));

  // A rectangle through an L-shaped clip.
  const RECTL ell[] = {{400, 100 - top, 560, 140 - top}, {400, 140 - top, 450, 300 - top}};
  CLIPOBJ* clip = DdiCreateRegionClip(ell, 2);
  own.clips.push_back(clip);
  PATHOBJ* box = Polygon({{380, 80}, {580, 80}, {580, 320}, {380, 320}}, top);
  own.paths.push_back(box);
  EXPECT_TRUE(
      DrvFillPath(surface, box, clip, solid(0x208040), &brushOrigin, 0x0D0D, FP_ALTERNATEMODE));

  // A pattern of 12 x 12 pixels, its rows not a divisor of the band height.
  static uint8_t tileBits[12 * 4];
  for (int y = 0; y < 12; ++y) {
    const uint16_t row = static_cast<uint16_t>(0x0F0F >> (y % 6) | 0x8000 >> y);
    tileBits[y * 4] = static_cast<uint8_t>(row >> 8);
    tileBits[y * 4 + 1] = static_cast<uint8_t>(row);
  }
  HBITMAP tile = EngCreateBitmap(SIZEL{12, 12}, 4, BMF_1BPP, BMF_TOPDOWN, tileBits);
  SURFOBJ* tileSurface = EngLockSurface(tile);
  const ULONG tileColours[2] = {0x000000, 0xFFFFFF};
  XLATEOBJ* tileXlate = DdiCreateXlate(XO_TABLE, PAL_INDEXED, PAL_RGB, tileColours, 2, TRUE,
                                       tileColours, 2, nullptr, 0);
  BRUSHOBJ* pattern = DdiCreateBrush(0xFFFFFFFF, surface, tileSurface, nullptr, tileXlate, 0);
  own.brushes.push_back(pattern);
  RECTL patch{20, 150 - top, 170, 330 - top};
  EXPECT_TRUE(DrvBitBlt(surface, nullptr, nullptr, nullptr, nullptr, &patch, nullptr, nullptr,
                        pattern, &brushOrigin, 0xF0F0));

  // An image of 40 x 30 in 24 bits, copied, then stretched three times.
  HBITMAP image = EngCreateBitmap(SIZEL{40, 30}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr);
  SURFOBJ* imageSurface = EngLockSurface(image);
  for (LONG y = 0; y < 30; ++y) {
    for (LONG x = 0; x < 40; ++x) {
      RECTL pixel{x, y, x + 1, y + 1};
      EngEraseSurface(imageSurface, &pixel,
                      static_cast<ULONG>((x * 6) << 16 | (y * 8) << 8 | ((x + y) * 3 & 0xFF)));
    }
  }
  RECTL copyAt{200, 110 - top, 240, 140 - top};
  POINTL from{0, 0};
  EXPECT_TRUE(DrvBitBlt(surface, imageSurface, nullptr, nullptr, nullptr, &copyAt, &from, nullptr,
                        nullptr, nullptr, 0xCCCC));
  // An 8-bit grey image taller than a band at its own size, once whole and
  // once through the L-shaped clip.
  HBITMAP tall = EngCreateBitmap(SIZEL{90, 330}, 0, BMF_8BPP, BMF_TOPDOWN, nullptr);
  SURFOBJ* tallSurface = EngLockSurface(tall);
  for (LONG y = 0; y < 330; ++y) {
    RECTL row{0, y, 90, y + 1};
    EngEraseSurface(tallSurface, &row, static_cast<ULONG>(y * 7 % 256));
  }
  ULONG greys[256];
  for (ULONG i = 0; i < 256; ++i) greys[i] = i * 0x010101;
  XLATEOBJ* greyXlate =
      DdiCreateXlate(XO_TABLE, PAL_INDEXED, PAL_RGB, greys, 256, TRUE, greys, 256, nullptr, 0);
  RECTL tallAt{250, 40 - top, 340, 370 - top};
  EXPECT_TRUE(DrvBitBlt(surface, tallSurface, nullptr, nullptr, greyXlate, &tallAt, &from, nullptr,
                        nullptr, nullptr, 0xCCCC));
  RECTL clippedAt{380, 30 - top, 470, 360 - top};
  EXPECT_TRUE(DrvCopyBits(surface, tallSurface, clip, greyXlate, &clippedAt, &from));
  DdiDeleteXlate(greyXlate);
  EngUnlockSurface(tallSurface);
  EngDeleteSurface(tall);
  RECTL stretchAt{450, 230 - top, 570, 320 - top};
  RECTL whole{0, 0, 40, 30};
  EXPECT_TRUE(DrvStretchBlt(surface, imageSurface, nullptr, nullptr, nullptr, nullptr, nullptr,
                            &stretchAt, &whole, nullptr, 3));

  EngUnlockSurface(imageSurface);
  EngDeleteSurface(image);
  DdiDeleteXlate(tileXlate);
  EngUnlockSurface(tileSurface);
  EngDeleteSurface(tile);
}

// A band bitmap's pixel as 0x00RRGGBB (band palettes: 1 bit black and
// white, 8 bits 256 greys).
uint32_t RgbOfBandPixel(SURFOBJ* band, LONG x, LONG y) {
  const BYTE* row = static_cast<const BYTE*>(band->pvScan0) + y * band->lDelta;
  switch (band->iBitmapFormat) {
    case BMF_1BPP:
      return (row[x / 8] >> (7 - x % 8) & 1) != 0 ? 0xFFFFFF : 0;
    case BMF_8BPP:
      return row[x] * 0x010101u;
    default:
      return row[3 * x] | row[3 * x + 1] << 8 | static_cast<uint32_t>(row[3 * x + 2]) << 16;
  }
}

// A one-page PCL XL job whose page the test draws band by band.
class BandedJob {
 public:
  // `settings`: job settings (attribute ID, value) of the back end.
  explicit BandedJob(const std::vector<std::pair<int32_t, int32_t>>& settings) {
    for (const auto& [id, value] : settings) {
      backEnd_.GetStateFor(246)->SetAttribute(new GValueAttribute(static_cast<int16_t>(value), id));
    }
    GDocumentStart start(RWWString(u"doc"), RWWString(u"out"), nullptr, 1);
    start.SetOwnedObject(&channel_);
    EXPECT_EQ(backEnd_.PlayDocumentStart(&start), 0);
    start.TakeOwnedObject();
    GPageStart pageStart(2);
    EXPECT_EQ(backEnd_.PlayPageStart(&pageStart), 0);
  }

  // The page drawn band by band; the band tops in `tops`.
  void Draw(HDEV hdev, SIZEL page, ULONG format, const PageDrawing& draw, std::vector<LONG>* tops) {
    BandDevice device(&backEnd_);
    GNTBandingSurface& band = device.GetBandingSurface();
    band.Setup(&device, hdev, page, format, 0);
    EXPECT_EQ(band.IsBanding(), 1);
    EXPECT_EQ(band.StartPage(nullptr), GNTBandingSurface::kBandStarted);
    POINTL origin{};
    EXPECT_TRUE(DrvStartBanding(&device.surface, &origin));
    for (int i = 0; i < 100 && (origin.x != -1 || origin.y != -1); ++i) {
      tops->push_back(origin.y);
      if (draw) draw(&device.surface, origin.y);
      EXPECT_TRUE(DrvNextBand(&device.surface, &origin));
    }
    band.DeleteBandBitmap();
  }

  // Ends the page and the job; its operators.
  std::vector<XLOperator> End() {
    GPageEnd end(3);
    EXPECT_EQ(backEnd_.PlayPageEnd(&end), 0);
    GDocumentEnd documentEnd(RWWString(u"doc"), RWWString(u"out"), 4);
    EXPECT_EQ(backEnd_.PlayDocumentEnd(&documentEnd), 0);
    XLJob job = DecodeXL(channel_.bytes);
    EXPECT_EQ(job.error, "");
    EXPECT_EQ(CheckXLStructure(job), "");
    return job.operators;
  }

 private:
  GOcelin backEnd_;
  CapturingChannel channel_;
};

// The page drawn into one band bitmap of the whole page, as its pixels.
std::vector<uint32_t> Unbanded(HDEV hdev, SIZEL page, ULONG format, const PageDrawing& draw) {
  GOcelin backEnd;  // nothing reaches it: the band is read, not sent
  BandDevice device(&backEnd);
  GNTBandingSurface& band = device.GetBandingSurface();
  band.Setup(&device, hdev, page, format, 1);
  EXPECT_EQ(band.StartPage(nullptr), GNTBandingSurface::kFirstBandStarted);
  draw(&device.surface, 0);
  std::vector<uint32_t> pixels;
  SURFOBJ* bits = band.GetBandSurface();
  if (bits == nullptr) return pixels;
  for (LONG y = 0; y < page.cy; ++y) {
    for (LONG x = 0; x < page.cx; ++x) pixels.push_back(RgbOfBandPixel(bits, x, y));
  }
  band.DeleteBandBitmap();
  return pixels;
}

class GNTBandAssemblyTest : public ::testing::Test {
 protected:
  void SetUp() override { hdev_ = DdiCreateDevice(); }
  void TearDown() override { DdiDeleteDevice(hdev_); }
  HDEV hdev_ = nullptr;
};

TEST_F(GNTBandAssemblyTest, BandImagesPutTogetherGiveTheUnbandedPage) {
  const SIZEL page{600, 400};
  const struct {
    const char* name;
    ULONG format;
  } formats[] = {{"1 bit", BMF_1BPP}, {"8 bits", BMF_8BPP}, {"24 bits", BMF_24BPP}};
  for (const auto& f : formats) {
    SCOPED_TRACE(f.name);
    const std::vector<uint32_t> expected = Unbanded(hdev_, page, f.format, DrawSamplePage);
    ASSERT_EQ(expected.size(), static_cast<size_t>(page.cx * page.cy));
    // Colour output for 24 bits (296: 0), else grey; uncompressed rows.
    BandedJob job(f.format == BMF_24BPP
                      ? std::vector<std::pair<int32_t, int32_t>>{{Setting::kColorMode, 0}}
                      : std::vector<std::pair<int32_t, int32_t>>{});
    std::vector<LONG> tops;
    job.Draw(hdev_, page, f.format, DrawSamplePage, &tops);
    const std::vector<XLImage> images = DecodeXLImages(job.End());
    ASSERT_GE(tops.size(), 3u) << "the page is banded";
    // Each image is an inked piece of one band, ANDed onto the white page;
    // what no piece covers is white on the unbanded page.
    ASSERT_GE(images.size(), tops.size()) << "something is drawn in every band";
    XLRasterPage assembled(static_cast<uint32_t>(page.cx), static_cast<uint32_t>(page.cy));
    for (size_t i = 0; i < images.size(); ++i) {
      EXPECT_EQ(images[i].error, "") << "piece " << i;
      EXPECT_EQ(images[i].rop, 0x88) << "piece " << i;
      EXPECT_EQ(images[i].destinationHeight, images[i].height) << "piece " << i;
      const auto band = std::upper_bound(tops.begin(), tops.end(), images[i].y) - 1;
      const LONG bandEnd = band + 1 != tops.end() ? *(band + 1) : page.cy;
      EXPECT_LE(images[i].y + static_cast<LONG>(images[i].height), bandEnd)
          << "piece " << i << " stays in its band";
      EXPECT_TRUE(assembled.Paint(images[i])) << "piece " << i;
    }
    size_t uncoveredInk = 0, twice = 0, different = 0, firstDifferent = expected.size();
    for (size_t at = 0; at < expected.size(); ++at) {
      uncoveredInk += assembled.layers[at] == 0 && expected[at] != 0xFFFFFF ? 1 : 0;
      twice += assembled.layers[at] > 1 ? 1 : 0;
      if (assembled.pixels[at] != expected[at]) {
        if (different++ == 0) firstDifferent = at;
      }
    }
    EXPECT_EQ(uncoveredInk, 0u);
    EXPECT_EQ(twice, 0u);
    EXPECT_EQ(different, 0u) << "first at (" << firstDifferent % page.cx << ", "
                             << firstDifferent / page.cx << ")";
    // The page is not blank: the test draws something in every band.
    size_t inked = 0;
    for (uint32_t pixel : expected) inked += pixel != 0xFFFFFF ? 1 : 0;
    EXPECT_GT(inked, expected.size() / 10);
  }
}

TEST_F(GNTBandAssemblyTest, ALetterPageAt600DpiIsCutIntoFourBandsAndSendsOnlyItsInk) {
  const SIZEL page{5100, 6600};
  for (ULONG format : {BMF_24BPP, BMF_1BPP}) {
    SCOPED_TRACE(format == BMF_1BPP ? "1 bit" : "24 bits");
    // Run-length rows (297: 3) and colour output for 24 bits (296: 0).
    std::vector<std::pair<int32_t, int32_t>> settings{{Setting::kRasterCompression, 3}};
    if (format == BMF_24BPP) settings.emplace_back(Setting::kColorMode, 0);
    {
      // Nothing drawn: the bands are white, and white ANDed on the page
      // changes nothing, so nothing goes out.
      BandedJob job(settings);
      std::vector<LONG> tops;
      job.Draw(hdev_, page, format, nullptr, &tops);
      EXPECT_EQ(tops, (std::vector<LONG>{0, 2192, 4384, 6576}));
      EXPECT_TRUE(DecodeXLImages(job.End(), false).empty());
    }
    // A black bar across rows 2000 to 2399, columns 1000 to 2999: a piece
    // of the first band and one of the second, each cut to the bar's
    // columns (the left edge on a 32-pixel boundary).
    BandedJob job(settings);
    std::vector<LONG> tops;
    job.Draw(
        hdev_, page, format,
        [](SURFOBJ* surface, LONG top) {
          PATHOBJ* bar = Polygon({{1000, 2000}, {3000, 2000}, {3000, 2400}, {1000, 2400}}, top);
          BRUSHOBJ* black = DdiCreateBrush(0x000000, surface, nullptr, nullptr, nullptr, 0);
          DdiSetBrushRgb(black, 0x000000);
          POINTL brushOrigin{0, -top};
          EXPECT_TRUE(
              DrvFillPath(surface, bar, nullptr, black, &brushOrigin, 0x0D0D, FP_WINDINGMODE));
          DdiDeleteBrush(black);
          EngDeletePath(bar);
        },
        &tops);
    const std::vector<XLImage> images = DecodeXLImages(job.End(), false);
    ASSERT_EQ(images.size(), 2u);
    const LONG pieceTops[] = {2000, 2192}, pieceBottoms[] = {2192, 2400};
    for (size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(images[i].error, "") << i;
      EXPECT_EQ(images[i].rop, 0x88) << i;
      EXPECT_EQ(images[i].x, 992) << i;
      EXPECT_EQ(images[i].width, 2008u) << i;
      EXPECT_EQ(images[i].y, pieceTops[i]) << i;
      EXPECT_EQ(static_cast<LONG>(images[i].height), pieceBottoms[i] - pieceTops[i]) << i;
      EXPECT_EQ(images[i].compressions, std::vector<int>(images[i].compressions.size(), 1)) << i;
    }
  }
}

}  // namespace
