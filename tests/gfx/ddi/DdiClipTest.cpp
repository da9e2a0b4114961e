// Engine clip regions: complexity, rectangle enumeration order and batches,
// the bounds a driver narrows, and the region as a path.
#include <gtest/gtest.h>

#include <vector>

#include "ddi/DdiClip.h"
#include "ddi/DdiPath.h"
#include "tests/gfx/ddi/DdiRecordCompare.h"

namespace {

// Every rectangle, in batches of 8 as the driver asks for them.
std::vector<RECTL> EnumerateAll(CLIPOBJ* clip, std::vector<ULONG>* batchSizes = nullptr) {
  std::vector<RECTL> rects;
  for (int guard = 0; guard < 1000; ++guard) {
    ENUMRECTS8 batch{};
    const BOOL more = CLIPOBJ_bEnum(clip, sizeof batch, reinterpret_cast<ULONG*>(&batch));
    rects.insert(rects.end(), batch.arcl, batch.arcl + batch.c);
    if (batchSizes != nullptr) batchSizes->push_back(batch.c);
    if (!more) break;
  }
  return rects;
}

TEST(DdiClipTest, RegionClipComplexityAndBounds) {
  CLIPOBJ* none = DdiCreateRegionClip(nullptr, 0);
  EXPECT_EQ(none->iDComplexity, DC_TRIVIAL);

  const RECTL one[] = {{5, 6, 7, 8}, {3, 3, 3, 9}};  // the second is empty
  CLIPOBJ* rect = DdiCreateRegionClip(one, 2);
  EXPECT_EQ(rect->iDComplexity, DC_RECT);
  EXPECT_EQ(rect->iFComplexity, FC_RECT);
  EXPECT_EQ(rect->rclBounds, (RECTL{5, 6, 7, 8}));

  const RECTL three[] = {{0, 0, 10, 10}, {20, 5, 30, 15}, {-4, 12, 2, 40}};
  CLIPOBJ* complex = DdiCreateRegionClip(three, 3);
  EXPECT_EQ(complex->iDComplexity, DC_COMPLEX);
  EXPECT_EQ(complex->iMode, TC_RECTANGLES);
  EXPECT_EQ(complex->rclBounds, (RECTL{-4, 0, 30, 40}));
  EXPECT_EQ(CLIPOBJ_cEnumStart(complex, FALSE, CT_RECTANGLES, CD_ANY, 0), 3u);
  EXPECT_EQ(EnumerateAll(complex), std::vector<RECTL>(three, three + 3));

  for (CLIPOBJ* clip : {none, rect, complex}) EngDeleteClip(clip);
}

TEST(DdiClipTest, EnumerationFollowsTheDirection) {
  const RECTL a{0, 0, 10, 10}, b{10, 0, 20, 10}, c{0, 10, 10, 20}, d{10, 10, 20, 20};
  const RECTL region[] = {d, b, c, a};
  CLIPOBJ* clip = DdiCreateRegionClip(region, 4);
  struct Case {
    ULONG direction;
    std::vector<RECTL> order;
  } cases[] = {
      {CD_RIGHTDOWN, {a, b, c, d}}, {CD_LEFTDOWN, {b, a, d, c}}, {CD_RIGHTUP, {c, d, a, b}},
      {CD_LEFTUP, {d, c, b, a}},    {CD_ANY, {d, b, c, a}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.direction);
    EXPECT_EQ(CLIPOBJ_cEnumStart(clip, TRUE, CT_RECTANGLES, test.direction, 0), 4u);
    EXPECT_EQ(EnumerateAll(clip), test.order);
  }
  EngDeleteClip(clip);
}

TEST(DdiClipTest, BatchesOfEightAndTheLimit) {
  std::vector<RECTL> region;
  for (LONG i = 0; i < 20; ++i) region.push_back(RECTL{0, i, 5 + i, i + 1});
  CLIPOBJ* clip = DdiCreateRegionClip(region.data(), 20);

  EXPECT_EQ(CLIPOBJ_cEnumStart(clip, FALSE, CT_RECTANGLES, CD_RIGHTDOWN, 100), 20u);
  std::vector<ULONG> sizes;
  EXPECT_EQ(EnumerateAll(clip, &sizes), region);
  EXPECT_EQ(sizes, (std::vector<ULONG>{8, 8, 4}));
  EXPECT_EQ(CLIPOBJ_cEnumStart(clip, FALSE, CT_RECTANGLES, CD_ANY, 19), 0xFFFFFFFFu);
  // The enumeration still runs past the limit.
  EXPECT_EQ(EnumerateAll(clip).size(), 20u);

  // A buffer of one rectangle; then one with room for none ends the loop.
  CLIPOBJ_cEnumStart(clip, FALSE, CT_RECTANGLES, CD_ANY, 0);
  ENUMRECTS single{};
  EXPECT_TRUE(CLIPOBJ_bEnum(clip, sizeof single, reinterpret_cast<ULONG*>(&single)));
  EXPECT_EQ(single.c, 1u);
  EXPECT_EQ(single.arcl[0], region[0]);
  ULONG tiny[2] = {99, 99};
  EXPECT_FALSE(CLIPOBJ_bEnum(clip, sizeof tiny, tiny));
  EXPECT_EQ(tiny[0], 0u);
  EngDeleteClip(clip);
}

TEST(DdiClipTest, BoundsSetByTheDriverCutTheRectangles) {
  const RECTL region[] = {{0, 0, 10, 10}, {0, 10, 30, 20}, {0, 40, 10, 50}};
  CLIPOBJ* clip = DdiCreateRegionClip(region, 3);
  clip->rclBounds = RECTL{5, 5, 20, 15};  // as a band clamps it
  clip->fjOptions |= OC_BANK_CLIP;
  EXPECT_EQ(CLIPOBJ_cEnumStart(clip, FALSE, CT_RECTANGLES, CD_RIGHTDOWN, 0), 2u);
  EXPECT_EQ(EnumerateAll(clip), (std::vector<RECTL>{{5, 5, 10, 10}, {5, 10, 20, 15}}));
  EngDeleteClip(clip);

  // A clip object the driver fills in as a rectangle.
  CLIPOBJ* band = EngCreateClip();
  ASSERT_NE(band, nullptr);
  EXPECT_EQ(CLIPOBJ_cEnumStart(band, FALSE, CT_RECTANGLES, CD_ANY, 0), 0u);
  band->iDComplexity = DC_RECT;
  band->iFComplexity = FC_RECT;
  band->rclBounds = RECTL{0, 0, 640, 100};
  EXPECT_EQ(CLIPOBJ_cEnumStart(band, FALSE, CT_RECTANGLES, CD_RIGHTDOWN, 0), 1u);
  EXPECT_EQ(EnumerateAll(band), (std::vector<RECTL>{{0, 0, 640, 100}}));
  EngDeleteClip(band);
}

TEST(DdiClipTest, RegionAsAPathOfClosedRectangles) {
  const RECTL region[] = {{1, 2, 3, 4}, {10, 0, 11, 1}};
  CLIPOBJ* clip = DdiCreateRegionClip(region, 2);
  PATHOBJ* path = CLIPOBJ_ppoGetPath(clip);
  ASSERT_NE(path, nullptr);
  PATHOBJ_vEnumStart(path);
  std::vector<std::vector<LONG>> figures;
  PATHDATA data{};
  BOOL more = TRUE;
  while (more) {
    more = PATHOBJ_bEnum(path, &data);
    EXPECT_EQ(data.flags, PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE);
    std::vector<LONG> coordinates;
    for (ULONG i = 0; i < data.count; ++i) {
      coordinates.push_back(data.pptfx[i].x);
      coordinates.push_back(data.pptfx[i].y);
    }
    figures.push_back(coordinates);
  }
  EXPECT_EQ(figures, (std::vector<std::vector<LONG>>{{16, 32, 48, 32, 48, 64, 16, 64},
                                                     {160, 0, 176, 0, 176, 16, 160, 16}}));
  EngDeletePath(path);
  EngDeleteClip(clip);

  // Coordinates beyond the reach of 28.4 are held at its edge.
  const RECTL huge{INT32_MIN, 0, INT32_MAX, 1};
  clip = DdiCreateRegionClip(&huge, 1);
  path = CLIPOBJ_ppoGetPath(clip);
  RECTFX bounds{};
  PATHOBJ_vGetBounds(path, &bounds);
  EXPECT_EQ(bounds.xLeft, -((1 << 27) - 1) * 16);
  EXPECT_EQ(bounds.xRight, ((1 << 27) - 1) * 16);
  EngDeletePath(path);
  EngDeleteClip(clip);
}

}  // namespace
