// Engine clip regions: complexity, rectangle enumeration order and batches,
// the bounds a driver narrows, and the region as a path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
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

  // An enumeration lists the rectangles of the clip as it was when it
  // started, whatever the driver changes before the first batch; the next
  // start sees the change.
  struct Change {
    const char* name;
    ULONG complexity;
    RECTL bounds;
    std::vector<RECTL> rects;
  } changes[] = {
      {"whole region",
       DC_COMPLEX,
       {0, 0, 30, 50},
       {{0, 0, 10, 10}, {0, 10, 30, 20}, {0, 40, 10, 50}}},
      {"narrowed", DC_COMPLEX, {0, 12, 30, 45}, {{0, 12, 30, 20}, {0, 40, 10, 45}}},
      {"a rectangle", DC_RECT, {1, 2, 3, 4}, {{1, 2, 3, 4}}},
      {"complex, same bounds", DC_COMPLEX, {1, 2, 3, 4}, {{1, 2, 3, 4}}},
      {"nothing", DC_COMPLEX, {11, 0, 29, 9}, {}},
  };
  const Change* before = nullptr;
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    clip->iDComplexity = change.complexity;
    clip->rclBounds = change.bounds;
    if (before != nullptr) {
      EXPECT_EQ(EnumerateAll(clip), before->rects);  // started before the change
    }
    EXPECT_EQ(CLIPOBJ_cEnumStart(clip, FALSE, CT_RECTANGLES, CD_ANY, 0), change.rects.size());
    EXPECT_EQ(EnumerateAll(clip), change.rects);
    EXPECT_EQ(CLIPOBJ_cEnumStart(clip, FALSE, CT_RECTANGLES, CD_ANY, 0), change.rects.size());
    before = &change;
  }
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

// A closed polygon of the outline, in whole pixels.
using Polygon = std::vector<POINTL>;

// The path's figures; every one must be a closed figure of lines.
std::vector<Polygon> Figures(PATHOBJ* path) {
  std::vector<Polygon> figures;
  PATHOBJ_vEnumStart(path);
  PATHDATA data{};
  BOOL more = TRUE;
  while (more) {
    more = PATHOBJ_bEnum(path, &data);
    if (data.count == 0) break;
    EXPECT_EQ(data.flags & (PD_BEZIERS | PD_CLOSEFIGURE), PD_CLOSEFIGURE);
    if ((data.flags & PD_BEGINSUBPATH) != 0) figures.emplace_back();
    for (ULONG i = 0; i < data.count; ++i) {
      EXPECT_EQ(data.pptfx[i].x % 16, 0);
      EXPECT_EQ(data.pptfx[i].y % 16, 0);
      figures.back().push_back(POINTL{data.pptfx[i].x / 16, data.pptfx[i].y / 16});
    }
  }
  return figures;
}

// A scanline filler of our own: for each pixel of `area`, whether its centre
// lies inside the polygons under the even-odd rule and under the nonzero
// winding rule. Edges may run in any direction, diagonals included.
struct Coverage {
  std::set<std::pair<LONG, LONG>> evenOdd;
  std::set<std::pair<LONG, LONG>> winding;
};
Coverage Fill(const std::vector<Polygon>& polygons, const RECTL& area) {
  Coverage coverage;
  for (LONG y = area.top; y < area.bottom; ++y) {
    const double centreY = y + 0.5;
    std::vector<std::pair<double, int>> crossings;
    for (const Polygon& polygon : polygons) {
      for (size_t i = 0; i < polygon.size(); ++i) {
        const POINTL& p = polygon[i];
        const POINTL& q = polygon[(i + 1) % polygon.size()];
        if ((p.y <= centreY) == (q.y <= centreY)) continue;
        const double x = p.x + (centreY - p.y) * (q.x - p.x) / double(q.y - p.y);
        crossings.emplace_back(x, q.y > p.y ? 1 : -1);
      }
    }
    std::sort(crossings.begin(), crossings.end());
    for (LONG x = area.left; x < area.right; ++x) {
      int count = 0;
      int winding = 0;
      for (const auto& [at, direction] : crossings) {
        if (at > x + 0.5) break;
        ++count;
        winding += direction;
      }
      if (count % 2 == 1) coverage.evenOdd.insert({x, y});
      if (winding != 0) coverage.winding.insert({x, y});
    }
  }
  return coverage;
}

std::set<std::pair<LONG, LONG>> Pixels(const std::vector<RECTL>& rects) {
  std::set<std::pair<LONG, LONG>> pixels;
  for (const RECTL& rect : rects)
    for (LONG y = rect.top; y < rect.bottom; ++y)
      for (LONG x = rect.left; x < rect.right; ++x) pixels.insert({x, y});
  return pixels;
}

// The runs of the pixels whose centres lie within `outer` (and not within
// `inner`) of (cx, cy), one rectangle per span of a row, as the engine makes a
// clip region of an ellipse.
std::vector<RECTL> RingRuns(LONG cx, LONG cy, double outer, double inner) {
  std::vector<RECTL> runs;
  const LONG reach = static_cast<LONG>(outer) + 1;
  for (LONG y = cy - reach; y < cy + reach; ++y) {
    LONG start = 0;
    bool open = false;
    for (LONG x = cx - reach; x <= cx + reach; ++x) {
      const double dx = x + 0.5 - cx;
      const double dy = y + 0.5 - cy;
      const double d = std::sqrt(dx * dx + dy * dy);
      const bool in = x < cx + reach && d < outer && d >= inner;
      if (in && !open) start = x;
      if (!in && open) runs.push_back(RECTL{start, y, x, y + 1});
      open = in;
    }
  }
  return runs;
}

std::vector<RECTL> Checkerboard(LONG cells, LONG size) {
  std::vector<RECTL> squares;
  for (LONG row = 0; row < cells; ++row)
    for (LONG column = row % 2; column < cells; column += 2)
      squares.push_back(RECTL{column * size, row * size, (column + 1) * size, (row + 1) * size});
  return squares;
}

// Whether each corner of the polygon turns (no point where the outline runs
// straight on or doubles back) and every edge is upright or level.
bool OnlyCorners(const Polygon& polygon) {
  const size_t n = polygon.size();
  if (n < 4) return false;
  for (size_t i = 0; i < n; ++i) {
    const POINTL& a = polygon[(i + n - 1) % n];
    const POINTL& b = polygon[i];
    const POINTL& c = polygon[(i + 1) % n];
    if (a.x != b.x && a.y != b.y) return false;
    const bool firstLevel = a.y == b.y;
    const bool secondLevel = b.y == c.y;
    if (firstLevel == secondLevel) return false;
  }
  return true;
}

TEST(DdiClipTest, OutlineFillsExactlyTheRegion) {
  struct Case {
    const char* name;
    std::vector<RECTL> region;
    size_t polygons;
    size_t corners;  // of all polygons together
  } cases[] = {
      {"disc", RingRuns(40, 30, 25.0, 0.0), 1, 0},
      {"ring", RingRuns(40, 30, 25.0, 12.0), 2, 0},
      {"two rectangles side by side", {{0, 0, 10, 10}, {10, 0, 20, 10}}, 1, 4},
      {"two rectangles stacked, an L", {{0, 0, 10, 10}, {0, 10, 20, 15}}, 1, 6},
      {"two rectangles touching at a corner", {{0, 0, 10, 10}, {10, 10, 20, 20}}, 2, 8},
      {"overlapping rectangles in any order", {{5, 5, 15, 15}, {0, 0, 10, 10}}, 1, 8},
      {"a square around a hole", {{0, 0, 9, 3}, {0, 3, 3, 6}, {6, 3, 9, 6}, {0, 6, 9, 9}}, 2, 8},
      {"checkerboard", Checkerboard(8, 4), 32, 128},
      {"one top, two bottoms", {{0, 0, 10, 10}, {10, 0, 20, 5}}, 1, 6},
      {"one run", {{-3, 7, 4, 8}}, 1, 4},
      {"a slanted stack of runs", {{0, 0, 10, 2}, {3, 2, 13, 4}, {6, 4, 16, 6}}, 1, 12},
      {"runs meeting only at corners", {{0, 0, 5, 1}, {5, 1, 10, 2}, {10, 2, 15, 3}}, 3, 12},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    CLIPOBJ* clip = DdiCreateRegionClip(test.region.data(), static_cast<ULONG>(test.region.size()));
    ASSERT_NE(clip, nullptr);
    PATHOBJ* path = CLIPOBJ_ppoGetPath(clip);
    ASSERT_NE(path, nullptr);
    const std::vector<Polygon> polygons = Figures(path);
    EXPECT_EQ(polygons.size(), test.polygons);
    size_t corners = 0;
    for (const Polygon& polygon : polygons) {
      EXPECT_TRUE(OnlyCorners(polygon));
      corners += polygon.size();
    }
    if (test.corners != 0) {
      EXPECT_EQ(corners, test.corners);
    }
    RECTL area = clip->rclBounds;
    area = RECTL{area.left - 2, area.top - 2, area.right + 2, area.bottom + 2};
    const Coverage coverage = Fill(polygons, area);
    const auto expected = Pixels(test.region);
    EXPECT_EQ(coverage.evenOdd, expected);
    EXPECT_EQ(coverage.winding, expected);
    EngDeletePath(path);
    EngDeleteClip(clip);
  }
}

TEST(DdiClipTest, OutlineOfADiscIsFarSmallerThanItsRuns) {
  // A disc of 400 rows, one run each: one polygon whose corners are the two
  // at the top, the two at the bottom and two on each side where a row's
  // edge moves from the row above's; not four per run.
  const std::vector<RECTL> runs = RingRuns(500, 500, 200.0, 0.0);
  size_t corners = 4;
  for (size_t i = 1; i < runs.size(); ++i) {
    if (runs[i].left != runs[i - 1].left) corners += 2;
    if (runs[i].right != runs[i - 1].right) corners += 2;
  }
  CLIPOBJ* clip = DdiCreateRegionClip(runs.data(), static_cast<ULONG>(runs.size()));
  PATHOBJ* path = CLIPOBJ_ppoGetPath(clip);
  const std::vector<Polygon> polygons = Figures(path);
  ASSERT_EQ(polygons.size(), 1u);
  EXPECT_EQ(polygons[0].size(), corners);
  EXPECT_LT(corners, 4 * runs.size());
  // The first corner is the top-left one, and the walk goes right from it.
  EXPECT_EQ(polygons[0][0], (POINTL{runs[0].left, runs[0].top}));
  EXPECT_EQ(polygons[0][1], (POINTL{runs[0].right, runs[0].top}));
  EngDeletePath(path);
  EngDeleteClip(clip);
}

// Each page of a document may set the same clip region again as a new clip
// object, and the engine then takes the outline it traced last instead of
// tracing the rectangles again: the answer must still be each region's own,
// for a region of as many rectangles in other places as well.
TEST(DdiClipTest, OutlineOfARegionSetAgainAndOfOneLikeIt) {
  const std::vector<RECTL> disc = RingRuns(500, 500, 120.0, 0.0);
  std::vector<RECTL> moved = disc;
  for (RECTL& run : moved) run = RECTL{run.left + 3, run.top + 7, run.right + 3, run.bottom + 7};
  auto outline = [](const std::vector<RECTL>& runs) {
    CLIPOBJ* clip = DdiCreateRegionClip(runs.data(), static_cast<ULONG>(runs.size()));
    PATHOBJ* path = CLIPOBJ_ppoGetPath(clip);
    std::vector<Polygon> figures = Figures(path);
    EngDeletePath(path);
    EngDeleteClip(clip);
    return figures;
  };
  const std::vector<Polygon> first = outline(disc);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(outline(disc), first) << "the same region in a new clip";
  const std::vector<Polygon> shifted = outline(moved);
  ASSERT_EQ(shifted.size(), 1u);
  ASSERT_EQ(shifted[0].size(), first[0].size());
  for (size_t i = 0; i < first[0].size(); ++i) {
    EXPECT_EQ(shifted[0][i], (POINTL{first[0][i].x + 3, first[0][i].y + 7})) << i;
  }
  EXPECT_EQ(outline(disc), first) << "the first region again after another";
}

TEST(DdiClipTest, OutlineOfBoundsAndEmptyClips) {
  // The bounds a driver narrows cut the outline as they cut the rectangles.
  const RECTL region[] = {{0, 0, 10, 10}, {0, 10, 30, 20}};
  CLIPOBJ* clip = DdiCreateRegionClip(region, 2);
  clip->rclBounds = RECTL{5, 5, 20, 15};
  PATHOBJ* path = CLIPOBJ_ppoGetPath(clip);
  EXPECT_EQ(Figures(path),
            (std::vector<Polygon>{{{5, 5}, {10, 5}, {10, 10}, {20, 10}, {20, 15}, {5, 15}}}));
  EngDeletePath(path);
  EngDeleteClip(clip);

  // A region without rectangles: an empty path, not a failure.
  CLIPOBJ* none = EngCreateClip();
  none->iDComplexity = DC_COMPLEX;
  path = CLIPOBJ_ppoGetPath(none);
  ASSERT_NE(path, nullptr);
  EXPECT_TRUE(Figures(path).empty());
  EngDeletePath(path);
  EngDeleteClip(none);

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

TEST(DdiClipTest, OutlineAskedAgainFollowsTheClipsChanges) {
  // The clip object keeps its outline between requests; each request still
  // gets a path of its own, and a change of the bounds or the complexity
  // gives the outline of what the clip now stands for.
  const RECTL region[] = {{0, 0, 10, 10}, {0, 10, 30, 20}};
  const std::vector<Polygon> whole{{{0, 0}, {10, 0}, {10, 10}, {30, 10}, {30, 20}, {0, 20}}};
  CLIPOBJ* clip = DdiCreateRegionClip(region, 2);
  const RECTL bounds = clip->rclBounds;
  PATHOBJ* first = CLIPOBJ_ppoGetPath(clip);
  PATHOBJ* second = CLIPOBJ_ppoGetPath(clip);
  ASSERT_NE(first, second);
  POINTFIX extra{0, 0};
  ASSERT_TRUE(PATHOBJ_bMoveTo(first, extra));
  extra = POINTFIX{160, 160};
  ASSERT_TRUE(PATHOBJ_bPolyLineTo(first, &extra, 1));
  EngDeletePath(first);
  EXPECT_EQ(Figures(second), whole);
  EngDeletePath(second);

  struct Step {
    const char* name;
    ULONG complexity;
    RECTL bounds;
    std::vector<Polygon> outline;
  } steps[] = {
      {"narrowed",
       DC_COMPLEX,
       {5, 5, 20, 15},
       {{{5, 5}, {10, 5}, {10, 10}, {20, 10}, {20, 15}, {5, 15}}}},
      {"back to the region's bounds", DC_COMPLEX, bounds, whole},
      {"a rectangle now", DC_RECT, {2, 3, 4, 5}, {{{2, 3}, {4, 3}, {4, 5}, {2, 5}}}},
      {"complex again, same bounds", DC_COMPLEX, {2, 3, 4, 5}, {{{2, 3}, {4, 3}, {4, 5}, {2, 5}}}},
      {"trivial: the bounds", DC_TRIVIAL, {0, 0, 30, 20}, {{{0, 0}, {30, 0}, {30, 20}, {0, 20}}}},
      {"complex over the whole region", DC_COMPLEX, {0, 0, 30, 20}, whole},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    clip->iDComplexity = step.complexity;
    clip->rclBounds = step.bounds;
    for (int request = 0; request < 2; ++request) {
      PATHOBJ* path = CLIPOBJ_ppoGetPath(clip);
      ASSERT_NE(path, nullptr);
      EXPECT_EQ(Figures(path), step.outline);
      EngDeletePath(path);
    }
  }
  EngDeleteClip(clip);
}

TEST(DdiClipTest, APathClipHandsOutItsPathAndMakesItsRegionWhenAsked) {
  // A square of 10 x 10 pixels with a square hole, as one path of two
  // figures; its region as the host would make it.
  PATHOBJ* source = EngCreatePath();
  auto figure = [&](std::vector<POINTL> corners) {
    ASSERT_TRUE(PATHOBJ_bMoveTo(source, POINTFIX{corners[0].x * 16, corners[0].y * 16}));
    std::vector<POINTFIX> rest;
    for (size_t i = 1; i < corners.size(); ++i)
      rest.push_back(POINTFIX{corners[i].x * 16, corners[i].y * 16});
    ASSERT_TRUE(PATHOBJ_bPolyLineTo(source, rest.data(), static_cast<ULONG>(rest.size())));
    ASSERT_TRUE(PATHOBJ_bCloseFigure(source));
  };
  const Polygon outer{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  const Polygon hole{{3, 3}, {3, 6}, {6, 6}, {6, 3}};
  figure(outer);
  figure(hole);
  const std::vector<RECTL> region{{0, 0, 10, 3}, {0, 3, 3, 6}, {6, 3, 10, 6}, {0, 6, 10, 10}};
  int made = 0;
  CLIPOBJ* clip = DdiCreatePathClip(source, RECTL{0, 0, 10, 10}, [&] {
    ++made;
    return region;
  });
  EngDeletePath(source);  // the clip keeps a copy
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->iMode, TC_PATHOBJ);
  EXPECT_EQ(clip->iDComplexity, DC_COMPLEX);

  // The path itself, as often as asked, without the region.
  for (int request = 0; request < 2; ++request) {
    PATHOBJ* path = CLIPOBJ_ppoGetPath(clip);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(Figures(path), (std::vector<Polygon>{outer, hole}));
    EngDeletePath(path);
  }
  EXPECT_EQ(made, 0);

  // Its rectangles, made once.
  EXPECT_EQ(CLIPOBJ_cEnumStart(clip, FALSE, CT_RECTANGLES, CD_ANY, 0), 4u);
  EXPECT_EQ(EnumerateAll(clip), region);
  EXPECT_EQ(CLIPOBJ_cEnumStart(clip, FALSE, CT_RECTANGLES, CD_ANY, 0), 4u);
  EXPECT_EQ(made, 1);

  // Bounds the driver narrows give the outline of the region they cut.
  clip->rclBounds = RECTL{0, 0, 10, 5};
  PATHOBJ* path = CLIPOBJ_ppoGetPath(clip);
  const std::vector<Polygon> cut = Figures(path);
  EXPECT_EQ(Fill(cut, RECTL{-2, -2, 12, 12}).evenOdd,
            Pixels({{0, 0, 10, 3}, {0, 3, 3, 5}, {6, 3, 10, 5}}));
  EngDeletePath(path);
  EngDeleteClip(clip);

  // A clip deleted before its region was ever asked for never makes it.
  source = EngCreatePath();
  figure(outer);
  clip = DdiCreatePathClip(source, RECTL{0, 0, 10, 10}, [&] {
    ++made;
    return region;
  });
  EngDeletePath(source);
  EngDeleteClip(clip);
  EXPECT_EQ(made, 1);
}

}  // namespace
