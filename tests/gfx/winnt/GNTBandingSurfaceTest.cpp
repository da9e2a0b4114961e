// The banding surface: band arithmetic, band stepping and origins, a band
// bitmap that cannot be made, clips cut to the band and the band pieces of
// a clip.
#include <gtest/gtest.h>

#include <vector>

#include "ddi/DdiClip.h"
#include "ddi/DdiHost.h"
#include "ddi/DdiSurface.h"
#include "winnt/GNTBandingSurface.h"

namespace {

// Drives GNTBandingSurface through a page and checks figures that can be worked out by hand. Setup
// gives it the page size, pixel format and device, StartPage fits the bands to the scale, and
// NextBand then moves down the page until it answers kNoBandLeft. Drawing on a band is bracketed
// by BeginBandDrawing and EndBandDrawing, and a clip cut by ClipToBand inside that bracket gets
// its old bounds back at the end. GNTBandClipEnumerator splits a complex clip into plain
// rectangles within the current band.
TEST(GNTBandingSurfaceTest, BandsTakeAThirdOfThePageInMultiplesOf16Rows) {
  struct Case {
    const char* edge;
    ULONG format;
    SIZEL page;
    int32_t noBanding;
    // Bytes in a row, rounded up to a multiple of 4: 5100 pixels of 1 bit need 638 bytes and take
    // 640.
    int64_t stride;
    // A third of the rows, rounded down: 6600 / 3 = 2200 gives 2192. Below 48 rows this would be 0
    // (47 / 3 = 15), so such a page stays in one band of its full height.
    int32_t bandHeight;
    // Rows lost to the rounding need one more band: 3 x 2192 = 6576 leaves 24 of 6600, hence 4. 48
    // rows divide evenly into 3 x 16.
    int32_t bands;
  } cases[] = {
      {"24 bits, 5100 x 6600", BMF_24BPP, {5100, 6600}, 0, 15300, 2192, 4},
      {"1 bit, 5100 x 6600", BMF_1BPP, {5100, 6600}, 0, 640, 2192, 4},
      {"8 bits, 4960 x 7016", BMF_8BPP, {4960, 7016}, 0, 4960, 2336, 4},
      {"no banding", BMF_24BPP, {5100, 6600}, 1, 15300, 6600, 1},
      {"under 48 rows", BMF_8BPP, {100, 47}, 0, 100, 47, 1},
      {"48 rows", BMF_8BPP, {100, 48}, 0, 100, 16, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    GNTBandingSurface band;
    band.Setup(nullptr, nullptr, c.page, c.format, c.noBanding);
    EXPECT_EQ(band.GetStride(), c.stride);
    EXPECT_EQ(band.GetBandHeight(), c.bandHeight);
    EXPECT_EQ(band.GetBandCount(), c.bands);
    EXPECT_EQ(band.IsBanding(), c.bands > 1 ? 1 : 0);
  }
}

TEST(GNTBandingSurfaceTest, BandOriginsFollowTheBandsAndTheScale) {
  struct Case {
    const char* edge;
    SIZEL page;
    float scaleY;  // 0: the recorder's "not scaled"
    // First rows of the bands in unscaled page units, the bitmap row divided by the scale: at 0.5,
    // row 2192 becomes 4384.
    std::vector<LONG> tops;
  } cases[] = {
      {"unscaled", {5100, 6600}, 1.0F, {0, 2192, 4384, 6576}},
      {"not scaled reads as 1", {5100, 6600}, 0.0F, {0, 2192, 4384, 6576}},
      {"half height", {5100, 13200}, 0.5F, {0, 4384, 8768, 13152}},
  };
  HDEV device = DdiCreateDevice();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    GNTBandingSurface band;
    band.Setup(nullptr, device, c.page, BMF_1BPP, 0);
    GCommandRecorder::GScaleBlock scale;
    scale.y = c.scaleY;
    // StartPage fits the bands to the scaled page: 13200 rows at 0.5 become 6600, which is why the
    // height checked below is 2192 in each case.
    ASSERT_EQ(band.StartPage(&scale), GNTBandingSurface::kBandStarted);
    band.ResetBandIndex();
    POINTL origin{};
    std::vector<LONG> tops;
    int32_t result = band.NextBand(&origin, &scale);
    EXPECT_EQ(result, GNTBandingSurface::kFirstBandStarted);
    // The limit of 10 ends the loop if kNoBandLeft does not come; the pages here have 4 bands.
    while (result != GNTBandingSurface::kNoBandLeft && tops.size() < 10) {
      EXPECT_EQ(origin.x, 0);
      tops.push_back(origin.y);
      ASSERT_NE(band.BeginBandDrawing(), nullptr);
      band.EndBandDrawing();
      result = band.NextBand(&origin, &scale);
    }
    EXPECT_EQ(tops, c.tops);
    EXPECT_EQ(origin.x, -1);
    EXPECT_EQ(origin.y, -1);
    EXPECT_EQ(band.GetBandHeight(), 2192);
  }
  DdiDeleteDevice(device);
}

TEST(GNTBandingSurfaceTest, ABandBitmapThatCannotBeMadeFailsThePage) {
  HDEV device = DdiCreateDevice();
  GNTBandingSurface banded, single;
  banded.Setup(nullptr, device, SIZEL{5100, 6600}, BMF_8BPP, 0);
  single.Setup(nullptr, device, SIZEL{100, 40}, BMF_8BPP, 0);  // one band
  // Both tries (plain and with BMF_USERMEM) fail.
  DdiFailNextBitmaps(2);
  EXPECT_EQ(banded.StartPage(nullptr), GNTBandingSurface::kNoBandBitmap);
  DdiFailNextBitmaps(2);
  POINTL origin{};
  // NextBand tries for the bitmap again after the failed StartPage, so two more failures are lined
  // up for it.
  EXPECT_EQ(banded.NextBand(&origin, nullptr), GNTBandingSurface::kNoBandBitmap);
  EXPECT_EQ(origin.y, -1);
  EXPECT_EQ(banded.BeginBandDrawing(), nullptr);
  DdiFailNextBitmaps(2);
  EXPECT_EQ(single.StartPage(nullptr), GNTBandingSurface::kNoBandBitmap);
  // One failure: the second try makes it.
  DdiFailNextBitmaps(1);
  // With a single band StartPage starts that band itself and drawing can begin without NextBand. A
  // banded page answers kBandStarted and waits for NextBand.
  EXPECT_EQ(single.StartPage(nullptr), GNTBandingSurface::kFirstBandStarted);
  EXPECT_NE(single.BeginBandDrawing(), nullptr);
  single.EndBandDrawing();
  DdiFailNextBitmaps(0);
  DdiDeleteDevice(device);
}

TEST(GNTBandingSurfaceTest, ClipsAreCutToTheBandAndRestoredAfterTheDrawing) {
  HDEV device = DdiCreateDevice();
  GNTBandingSurface band;
  band.Setup(nullptr, device, SIZEL{200, 300}, BMF_8BPP, 0);  // bands of 96 rows
  ASSERT_EQ(band.StartPage(nullptr), GNTBandingSurface::kBandStarted);
  ASSERT_EQ(band.NextBand(nullptr, nullptr), GNTBandingSurface::kFirstBandStarted);
  struct Case {
    const char* edge;
    RECTL bounds;
    int32_t result;
    // Bounds seen during the drawing. The band holds rows 0 to 95 and 200 columns, and right and
    // bottom are exclusive, so a clip starting at row 96 is outside. With result 0 the bounds stay
    // as they were, even for columns 210 to 250, whose rows do meet the band.
    RECTL cut;
  } cases[] = {
      {"below the band", {0, 96, 50, 120}, 0, {0, 96, 50, 120}},
      {"above the band", {0, -30, 50, -1}, 0, {0, -30, 50, -1}},
      {"across the band's edges", {-10, 50, 250, 150}, 1, {0, 50, 200, 96}},
      {"empty once cut", {210, 10, 250, 20}, 0, {210, 10, 250, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    CLIPOBJ* clip = DdiCreateRegionClip(&c.bounds, 1);
    const CLIPOBJ before = *clip;
    ASSERT_NE(band.BeginBandDrawing(), nullptr);
    CLIPOBJ* piece = clip;
    EXPECT_EQ(band.ClipToBand(&piece), c.result);
    EXPECT_EQ(piece, clip);
    EXPECT_EQ(clip->rclBounds.left, c.cut.left);
    EXPECT_EQ(clip->rclBounds.top, c.cut.top);
    EXPECT_EQ(clip->rclBounds.right, c.cut.right);
    EXPECT_EQ(clip->rclBounds.bottom, c.cut.bottom);
    band.EndBandDrawing();
    EXPECT_EQ(clip->rclBounds.top, before.rclBounds.top);
    EXPECT_EQ(clip->rclBounds.right, before.rclBounds.right);
    EXPECT_EQ(clip->fjOptions, before.fjOptions);
    // The clip has to outlive EndBandDrawing, which puts the old bounds back into it.
    EngDeleteClip(clip);
  }
  // No clip: the band's own.
  CLIPOBJ* none = nullptr;
  EXPECT_EQ(band.ClipToBand(&none), 1);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->rclBounds.bottom, 96);
  DdiDeleteDevice(device);
}

TEST(GNTBandingSurfaceTest, BandPiecesMergeSameTopNeighboursAndHandOutTheLastOne) {
  HDEV device = DdiCreateDevice();
  GNTBandingSurface band;
  band.Setup(nullptr, device, SIZEL{200, 300}, BMF_8BPP, 0);
  ASSERT_EQ(band.StartPage(nullptr), GNTBandingSurface::kBandStarted);
  ASSERT_EQ(band.NextBand(nullptr, nullptr), GNTBandingSurface::kFirstBandStarted);
  struct Case {
    const char* edge;
    std::vector<RECTL> region;
    // Neighbours with the same top and touching sides become one: 0..10 and 10..30 at row 20 give
    // 0..30, with the larger bottom, 100, cut to 96. The gap 10..20 keeps two pieces apart, and
    // rectangles from row 100 down give none.
    std::vector<RECTL> pieces;
  } cases[] = {
      {"last rectangle merges",
       {{0, 0, 10, 10}, {0, 20, 10, 30}, {10, 20, 30, 100}},
       {{0, 0, 10, 10}, {0, 20, 30, 96}}},
      {"apart on one row, then past the band",
       {{0, 0, 10, 10}, {20, 0, 30, 10}, {0, 90, 10, 200}},
       {{0, 0, 10, 10}, {20, 0, 30, 10}, {0, 90, 10, 96}}},
      {"only below the band", {{0, 100, 10, 110}, {0, 120, 10, 130}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    CLIPOBJ* clip = DdiCreateRegionClip(c.region.data(), static_cast<ULONG>(c.region.size()));
    ASSERT_EQ(clip->iDComplexity, DC_COMPLEX);
    band.BeginBandDrawing();
    GNTBandClipEnumerator pieces(band);
    ASSERT_TRUE(pieces.Start(band.GetBandSurface(), clip));
    std::vector<RECTL> got;
    for (CLIPOBJ* piece = pieces.Next(); piece != nullptr && got.size() < 10;
         piece = pieces.Next()) {
      EXPECT_EQ(piece->iDComplexity, DC_RECT);
      got.push_back(piece->rclBounds);
    }
    pieces.Finish();
    band.EndBandDrawing();
    // Equal counts are required first, as the loop indexes both lists.
    ASSERT_EQ(got.size(), c.pieces.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].left, c.pieces[i].left) << i;
      EXPECT_EQ(got[i].top, c.pieces[i].top) << i;
      EXPECT_EQ(got[i].right, c.pieces[i].right) << i;
      EXPECT_EQ(got[i].bottom, c.pieces[i].bottom) << i;
    }
    EngDeleteClip(clip);
  }
  DdiDeleteDevice(device);
}

}  // namespace
