// Engine paths: batches as the driver enumerates them, bounds, and cosmetic
// lines cut into runs by a clip region.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <random>
#include <vector>

#include "ddi/DdiClip.h"
#include "ddi/DdiPath.h"
#include "tests/gfx/ddi/DdiRecordCompare.h"

namespace {

struct Batch {
  FLONG flags;
  std::vector<POINTFIX> points;
  BOOL more;
};

// Copies the points of a batch before asking for the next one, so the result does not depend on
// what data.pptfx refers to afterwards. The batch that comes with FALSE is kept as well, because
// the last call still delivers points. The cap of 100 calls keeps a path that goes on answering
// TRUE from hanging the test; the batch count then fails to match.
std::vector<Batch> Enumerate(PATHOBJ* path) {
  std::vector<Batch> batches;
  PATHOBJ_vEnumStart(path);
  for (int guard = 0; guard < 100; ++guard) {
    PATHDATA data{};
    const BOOL more = PATHOBJ_bEnum(path, &data);
    batches.push_back(Batch{data.flags, {data.pptfx, data.pptfx + data.count}, more});
    if (!more) break;
  }
  return batches;
}

void ExpectBatches(PATHOBJ* path, const std::vector<Batch>& expected) {
  const std::vector<Batch> actual = Enumerate(path);
  // The size check has to be fatal: it leaves this helper before the loop can index past the end
  // of actual. It ends only the helper, so the calling test goes on.
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(actual[i].flags, expected[i].flags);
    EXPECT_EQ(actual[i].points, expected[i].points);
    EXPECT_EQ(actual[i].more, expected[i].more);
  }
}

class DdiPathTest : public ::testing::Test {
 protected:
  void TearDown() override { EngDeletePath(path_); }
  // gtest builds a new fixture object per test, so each test starts with an empty path of its own.
  PATHOBJ* path_ = EngCreatePath();
};

TEST_F(DdiPathTest, SubPathsEnumerateInStretchesOfLinesAndCurves) {
  POINTFIX lines[] = {{16, 0}, {16, 16}};
  POINTFIX curve[] = {{10, 20}, {5, 30}, {0, 16}};
  POINTFIX second[] = {{200, 100}};
  ASSERT_TRUE(PATHOBJ_bMoveTo(path_, {0, 0}));
  ASSERT_TRUE(PATHOBJ_bPolyLineTo(path_, lines, 2));
  ASSERT_TRUE(PATHOBJ_bPolyBezierTo(path_, curve, 3));
  ASSERT_TRUE(PATHOBJ_bCloseFigure(path_));
  ASSERT_TRUE(PATHOBJ_bMoveTo(path_, {100, 100}));
  ASSERT_TRUE(PATHOBJ_bPolyLineTo(path_, second, 1));

  // A batch ends where lines change to curves or where the sub-path ends. The curve batch holds
  // just its three control points: its start, (16, 16), is the last point of the batch before. A
  // sub-path that fits in one batch carries both the begin and the end flag, as the third one
  // does.
  const std::vector<Batch> expected = {
      {PD_BEGINSUBPATH, {{0, 0}, {16, 0}, {16, 16}}, TRUE},
      {PD_BEZIERS | PD_ENDSUBPATH | PD_CLOSEFIGURE, {{10, 20}, {5, 30}, {0, 16}}, TRUE},
      {PD_BEGINSUBPATH | PD_ENDSUBPATH, {{100, 100}, {200, 100}}, FALSE},
  };
  ExpectBatches(path_, expected);
  // A second enumeration starts over.
  ExpectBatches(path_, expected);
  EXPECT_EQ(path_->fl & PO_BEZIERS, PO_BEZIERS);
  // Two lines, one Bezier and one more line make 4. Three Bezier points count as one curve, and
  // closing the figure adds nothing.
  EXPECT_EQ(path_->cCurves, 4u);
}

TEST_F(DdiPathTest, MovesWithoutLinesAreNotEnumeratedAndClosingRestartsAtTheStart) {
  POINTFIX line[] = {{32, 0}};
  POINTFIX after[] = {{0, 48}};
  ASSERT_TRUE(PATHOBJ_bMoveTo(path_, {-5, -5}));  // replaced by the next move
  ASSERT_TRUE(PATHOBJ_bMoveTo(path_, {16, 16}));
  ASSERT_TRUE(PATHOBJ_bPolyLineTo(path_, line, 1));
  ASSERT_TRUE(PATHOBJ_bCloseFigure(path_));
  ASSERT_TRUE(PATHOBJ_bPolyLineTo(path_, after, 1));  // from (16, 16)
  ASSERT_TRUE(PATHOBJ_bMoveTo(path_, {999, 999}));    // a trailing move draws nothing
  // Closing puts the current point back at (16, 16), so the line drawn next opens a sub-path of
  // its own with that point repeated as its first. The last batch answers FALSE although a move
  // follows it, since that move has no line.
  ExpectBatches(path_,
                {
                    {PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE, {{16, 16}, {32, 0}}, TRUE},
                    {PD_BEGINSUBPATH | PD_ENDSUBPATH, {{16, 16}, {0, 48}}, FALSE},
                });
  RECTFX bounds{};
  PATHOBJ_vGetBounds(path_, &bounds);
  // The left edge comes from (0, 48) and the top from (32, 0). Neither the replaced move to (-5,
  // -5) nor the trailing one to (999, 999) widens the box.
  EXPECT_EQ(bounds.xLeft, 0);
  EXPECT_EQ(bounds.yTop, 0);
  EXPECT_EQ(bounds.xRight, 32);
  EXPECT_EQ(bounds.yBottom, 48);
}

TEST_F(DdiPathTest, EmptyPathsAndRefusedCalls) {
  // An empty path still answers one batch, with no flags and no points, together with FALSE.
  ExpectBatches(path_, {{0, {}, FALSE}});
  // Starts out non-zero so that the call is seen to write all four sides; the OR below is 0 only
  // if each of them is 0.
  RECTFX bounds{1, 2, 3, 4};
  PATHOBJ_vGetBounds(path_, &bounds);
  EXPECT_EQ(bounds.xLeft | bounds.yTop | bounds.xRight | bounds.yBottom, 0);

  POINTFIX points[4] = {};
  EXPECT_FALSE(PATHOBJ_bPolyLineTo(path_, points, 1)) << "no current point";
  EXPECT_FALSE(PATHOBJ_bCloseFigure(path_)) << "no sub-path";
  ASSERT_TRUE(PATHOBJ_bMoveTo(path_, {0, 0}));
  // Beziers take three points apiece, so 4 points leave one over and the call is refused as a
  // whole. The curve count checked below stays 0, which shows that refused calls add nothing.
  EXPECT_FALSE(PATHOBJ_bPolyBezierTo(path_, points, 4)) << "not whole curves";
  EXPECT_FALSE(PATHOBJ_bPolyLineTo(path_, nullptr, 1));
  EXPECT_EQ(path_->cCurves, 0u);

  // A PATHOBJ that did not come from EngCreatePath, as when a caller makes one on its own stack.
  // The calls must recognise it and refuse.
  PATHOBJ foreign{};
  PATHDATA data{};
  EXPECT_FALSE(PATHOBJ_bMoveTo(&foreign, {0, 0}));
  EXPECT_FALSE(PATHOBJ_bEnum(&foreign, &data));
  EXPECT_EQ(data.count, 0u);
  EngDeletePath(&foreign);  // ignored
}

// Most drawing calls make a path, draw it and delete it, and the engine
// gives the next path the deleted one's room: nothing of the old path may
// show through, whatever it held (curves, a closed figure, a clip-line walk).
// Nor does a path emptied for reuse: it is the same object, as fresh.
TEST_F(DdiPathTest, ANewPathKeepsNothingOfADeletedOne) {
  for (int round = 0; round < 6; ++round) {
    // Rounds 0 to 2 delete the path and create another; rounds 3 to 5 empty the same one.
    // Repeating each way also covers a path whose predecessor had itself been renewed.
    const bool reset = round >= 3;
    SCOPED_TRACE(reset ? "reset" : "new");
    SCOPED_TRACE(round);
    PATHOBJ* old = EngCreatePath();
    POINTFIX curve[] = {{10, 20}, {5, 30}, {0, 16}};
    POINTFIX lines[] = {{400, 0}, {400, 400}};
    ASSERT_TRUE(PATHOBJ_bMoveTo(old, {0, 0}));
    ASSERT_TRUE(PATHOBJ_bPolyBezierTo(old, curve, 3));
    ASSERT_TRUE(PATHOBJ_bPolyLineTo(old, lines, 2));
    ASSERT_TRUE(PATHOBJ_bCloseFigure(old));
    ASSERT_TRUE(PATHOBJ_bMoveTo(old, {800, 800}));
    // Starts a clip-line walk, then takes a single batch of the ordinary enumeration, so the old
    // path is given up with both under way. The figure has a curve batch followed by a line batch,
    // so that one call does not reach the end.
    PATHOBJ_vEnumStartClipLines(old, nullptr, nullptr, nullptr);
    PATHDATA data{};
    PATHOBJ_vEnumStart(old);
    PATHOBJ_bEnum(old, &data);
    // After a reset this is still the old object, otherwise it is a second one. Either way exactly
    // one path is alive from here on, and the delete at the end of the round releases it.
    PATHOBJ* fresh = old;
    if (reset) {
      ASSERT_TRUE(DdiResetPath(old));
    } else {
      EngDeletePath(old);
      fresh = EngCreatePath();
    }
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->fl, 0u);
    EXPECT_EQ(fresh->cCurves, 0u);
    ExpectBatches(fresh, {{0, {}, FALSE}});
    RECTFX bounds{1, 2, 3, 4};
    PATHOBJ_vGetBounds(fresh, &bounds);
    EXPECT_EQ(bounds.xLeft | bounds.yTop | bounds.xRight | bounds.yBottom, 0);
    EXPECT_FALSE(PATHOBJ_bPolyLineTo(fresh, lines, 1)) << "no current point";
    EXPECT_FALSE(PATHOBJ_bCloseFigure(fresh)) << "no sub-path";
    CLIPLINE line{};
    // No walk was started on the fresh path, so there must be nothing to hand out; a line here
    // would come from the old path's walk.
    EXPECT_FALSE(PATHOBJ_bEnumClipLines(fresh, sizeof line, &line));
    EXPECT_EQ(line.c, 0u);

    POINTFIX one[] = {{32, 48}};
    ASSERT_TRUE(PATHOBJ_bMoveTo(fresh, {16, 16}));
    ASSERT_TRUE(PATHOBJ_bPolyLineTo(fresh, one, 1));
    ExpectBatches(fresh, {{PD_BEGINSUBPATH | PD_ENDSUBPATH, {{16, 16}, {32, 48}}, FALSE}});
    EXPECT_EQ(fresh->fl & PO_BEZIERS, 0u);
    EXPECT_EQ(fresh->cCurves, 1u);
    PATHOBJ_vGetBounds(fresh, &bounds);
    EXPECT_EQ(bounds.xLeft, 16);
    EXPECT_EQ(bounds.yTop, 16);
    EXPECT_EQ(bounds.xRight, 32);
    EXPECT_EQ(bounds.yBottom, 48);
    EngDeletePath(fresh);
  }
  PATHOBJ stray{};
  EXPECT_FALSE(DdiResetPath(&stray));
  EXPECT_FALSE(DdiResetPath(nullptr));
}

// The box is taken over the control points, not over the curve itself. The curve runs from (0, 0)
// to (20, 20) and does not reach (100, -40) or (-30, 50), yet those two points set all four sides.
TEST_F(DdiPathTest, BoundsHoldControlPoints) {
  POINTFIX curve[] = {{100, -40}, {-30, 50}, {20, 20}};
  ASSERT_TRUE(PATHOBJ_bMoveTo(path_, {0, 0}));
  ASSERT_TRUE(PATHOBJ_bPolyBezierTo(path_, curve, 3));
  RECTFX bounds{};
  PATHOBJ_vGetBounds(path_, &bounds);
  EXPECT_EQ(bounds.xLeft, -30);
  EXPECT_EQ(bounds.yTop, -40);
  EXPECT_EQ(bounds.xRight, 100);
  EXPECT_EQ(bounds.yBottom, 50);
}

// ---- clip lines

struct Line {
  POINTFIX a;
  POINTFIX b;
  // Pixel indices counted from a, with both ends included: {2, 3} covers pixels 2 and 3.
  std::vector<RUN> runs;
};

// Enumerates with a buffer of `runsPerCall` runs, joining the calls that
// continue one line.
std::vector<Line> ClipLines(PATHOBJ* path, CLIPOBJ* clip, SURFOBJ* surface, ULONG runsPerCall,
                            int* calls = nullptr) {
  // CLIPLINE already has room for one run, so only the others are added. runsPerCall must be at
  // least 1, because the subtraction is unsigned.
  std::vector<BYTE> buffer(sizeof(CLIPLINE) + (runsPerCall - 1) * sizeof(RUN));
  auto* line = reinterpret_cast<CLIPLINE*>(buffer.data());
  LINEATTRS attributes{};
  PATHOBJ_vEnumStartClipLines(path, clip, surface, &attributes);
  std::vector<Line> lines;
  bool continuing = false;
  for (int guard = 0; guard < 10000; ++guard) {
    const BOOL more = PATHOBJ_bEnumClipLines(path, static_cast<ULONG>(buffer.size()), line);
    if (calls != nullptr) ++*calls;
    if (line->c != 0) {
      // Runs join the previous line only if the last call filled the buffer and the end points are
      // the same. Testing continuing first also protects lines.back(): it is false until a call
      // has delivered runs, and by then lines has an entry.
      if (!continuing || !(lines.back().a == line->ptfxA && lines.back().b == line->ptfxB)) {
        lines.push_back(Line{line->ptfxA, line->ptfxB, {}});
      }
      lines.back().runs.insert(lines.back().runs.end(), line->arun, line->arun + line->c);
    }
    continuing = line->c == runsPerCall;
    if (!more) break;
  }
  return lines;
}

// The runs of one line found pixel by pixel, with the points the driver
// computes from a run index.
std::vector<RUN> ReferenceRuns(POINTFIX a, POINTFIX b, const std::vector<RECTL>& rects) {
  const int64_t dx = b.x - a.x, dy = b.y - a.y;
  // The length along the longer axis, in sixteenths of a pixel. Stepping along that axis gives one
  // pixel per index.
  const int64_t len = std::max(std::abs(dx), std::abs(dy));
  std::vector<RUN> runs;
  // A line of no length has no direction, and len is a divisor below.
  if (len == 0) return runs;
  for (int64_t i = 0; i <= len / 16; ++i) {
    // Moves i whole pixels along the longer axis, then adds half a pixel and drops the four
    // fraction bits to round to the nearest. From x = 160 to 0, pixel 3 is (160 - 48 + 8) >> 4 =
    // 7.
    const int64_t x = (a.x + i * 16 * dx / len + 8) >> 4;
    const int64_t y = (a.y + i * 16 * dy / len + 8) >> 4;
    bool inside = false;
    for (const RECTL& r : rects) {
      // Right and bottom edges are outside. Overlapping rectangles do no harm, as a pixel is
      // either inside or not.
      inside |= x >= r.left && x < r.right && y >= r.top && y < r.bottom;
    }
    if (!inside) continue;
    if (!runs.empty() && runs.back().iStop == i - 1) {
      runs.back().iStop = static_cast<LONG>(i);
    } else {
      runs.push_back(RUN{static_cast<LONG>(i), static_cast<LONG>(i)});
    }
  }
  return runs;
}

TEST_F(DdiPathTest, ClipLinesGiveRunsAlongTheLineOnePerCallInTheDriversBuffer) {
  // Pixel i of this line is x = i.
  POINTFIX end[] = {{160, 0}};
  ASSERT_TRUE(PATHOBJ_bMoveTo(path_, {0, 0}));
  ASSERT_TRUE(PATHOBJ_bPolyLineTo(path_, end, 1));
  const RECTL rects[] = {{2, 0, 4, 1}, {6, -1, 8, 2}};
  CLIPOBJ* clip = DdiCreateRegionClip(rects, 2);

  // The driver's 32-byte buffer holds one run.
  ASSERT_EQ(sizeof(CLIPLINE), 32u);
  CLIPLINE line{};
  LINEATTRS attributes{};
  PATHOBJ_vEnumStartClipLines(path_, clip, nullptr, &attributes);
  // TRUE says that another run is waiting. The second call delivers the last run and answers FALSE
  // with it, so a caller must use the line before it looks at the result.
  EXPECT_TRUE(PATHOBJ_bEnumClipLines(path_, sizeof line, &line));
  EXPECT_EQ(line.c, 1u);
  EXPECT_EQ(line.arun[0], (RUN{2, 3}));
  // The end points describe the whole line, not the part that the clip lets through.
  EXPECT_EQ(line.ptfxB.x, 160);
  EXPECT_FALSE(PATHOBJ_bEnumClipLines(path_, sizeof line, &line));
  EXPECT_EQ(line.c, 1u);
  EXPECT_EQ(line.arun[0], (RUN{6, 7}));

  // A larger buffer takes both at once.
  int calls = 0;
  const std::vector<Line> lines = ClipLines(path_, clip, nullptr, 5, &calls);
  EXPECT_EQ(calls, 1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].runs, (std::vector<RUN>{{2, 3}, {6, 7}}));
  EngDeleteClip(clip);
}

TEST_F(DdiPathTest, ClipLineRunsOfReversedAdjacentAndClosingLines) {
  // From right to left, pixel i is x = 10 - i.
  POINTFIX points[] = {{0, 0}};
  ASSERT_TRUE(PATHOBJ_bMoveTo(path_, {160, 0}));
  ASSERT_TRUE(PATHOBJ_bPolyLineTo(path_, points, 1));
  const RECTL split[] = {{2, 0, 4, 1}, {6, 0, 8, 1}};
  CLIPOBJ* clip = DdiCreateRegionClip(split, 2);
  std::vector<Line> lines = ClipLines(path_, clip, nullptr, 1);
  ASSERT_EQ(lines.size(), 1u);
  // The runs follow the line, not the order of the rectangles. With x = 10 - i, the rectangle over
  // x 6 and 7 is met first, at pixels 3 and 4, and the one over x 2 and 3 at pixels 7 and 8.
  EXPECT_EQ(lines[0].runs, (std::vector<RUN>{{3, 4}, {7, 8}}));
  EngDeleteClip(clip);

  // Touching rectangles give one run.
  const RECTL touching[] = {{2, 0, 4, 1}, {4, 0, 6, 1}};
  clip = DdiCreateRegionClip(touching, 2);
  lines = ClipLines(path_, clip, nullptr, 4);
  ASSERT_EQ(lines.size(), 1u);
  // Together the rectangles cover x 2 to 5, which are pixels 8 down to 5.
  EXPECT_EQ(lines[0].runs, (std::vector<RUN>{{5, 8}}));
  EngDeleteClip(clip);

  // A closed figure's closing line is cut too; without a clip the surface
  // limits the runs.
  PATHOBJ* triangle = EngCreatePath();
  POINTFIX sides[] = {{144, 0}, {144, 320}};
  ASSERT_TRUE(PATHOBJ_bMoveTo(triangle, {0, 0}));
  ASSERT_TRUE(PATHOBJ_bPolyLineTo(triangle, sides, 2));
  ASSERT_TRUE(PATHOBJ_bCloseFigure(triangle));
  SURFOBJ surface{};
  surface.sizlBitmap = SIZEL{10, 10};
  lines = ClipLines(triangle, nullptr, &surface, 8);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].runs, (std::vector<RUN>{{0, 9}}));
  EXPECT_EQ(lines[1].runs, (std::vector<RUN>{{0, 9}}));
  EXPECT_EQ(lines[2].a.x, 144);  // the closing diagonal, back to the start
  EXPECT_EQ(lines[2].b.x, 0);
  // This side starts at y = 20 and climbs one row per pixel, so it enters the 10 by 10 surface at
  // pixel 11 and stays inside up to pixel 20.
  EXPECT_EQ(lines[2].runs, ReferenceRuns(lines[2].a, lines[2].b, {{0, 0, 10, 10}}));
  EngDeletePath(triangle);
}

TEST_F(DdiPathTest, ClipLinesMatchAPixelByPixelWalk) {
  // A fixed seed makes a failing round repeatable. The coordinates are sixteenths of a pixel and
  // reach from -200 to 600 pixels, well beyond the rectangles, so lines may start, end or pass
  // wholly outside the clip.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> coordinate(-200 * 16, 600 * 16);
  std::uniform_int_distribution<int> edge(-50, 450);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    std::vector<RECTL> rects;
    for (int i = 0; i < 5; ++i) {
      const LONG left = edge(random), top = edge(random);
      // Width and height lie between 1 and 120, so no rectangle is empty, but they may overlap.
      rects.push_back(RECTL{left, top, left + 1 + std::abs(edge(random)) % 120,
                            top + 1 + std::abs(edge(random)) % 120});
    }
    CLIPOBJ* clip = DdiCreateRegionClip(rects.data(), static_cast<ULONG>(rects.size()));
    PATHOBJ* path = EngCreatePath();
    POINTFIX to[] = {{coordinate(random), coordinate(random)}};
    const POINTFIX from{coordinate(random), coordinate(random)};
    ASSERT_TRUE(PATHOBJ_bMoveTo(path, from));
    ASSERT_TRUE(PATHOBJ_bPolyLineTo(path, to, 1));
    const std::vector<RUN> expected = ReferenceRuns(from, to[0], rects);
    // One run per call makes any line with several runs span several calls, which exercises the
    // continuation as well as the cutting.
    const std::vector<Line> lines = ClipLines(path, clip, nullptr, 1);
    if (expected.empty()) {
      EXPECT_TRUE(lines.empty());
    } else {
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(lines[0].runs, expected);
    }
    EngDeletePath(path);
    EngDeleteClip(clip);
  }
}

TEST_F(DdiPathTest, ClipLinesOfNothingAndTooSmallBuffers) {
  CLIPLINE line{};
  // A leftover count that the call must overwrite with 0, since drivers read c even when the
  // answer is FALSE.
  line.c = 99;
  LINEATTRS attributes{};
  PATHOBJ_vEnumStartClipLines(path_, nullptr, nullptr, &attributes);
  EXPECT_FALSE(PATHOBJ_bEnumClipLines(path_, sizeof line, &line));
  EXPECT_EQ(line.c, 0u);

  POINTFIX end[] = {{160, 0}};
  ASSERT_TRUE(PATHOBJ_bMoveTo(path_, {0, 0}));
  ASSERT_TRUE(PATHOBJ_bPolyLineTo(path_, end, 1));
  PATHOBJ_vEnumStartClipLines(path_, nullptr, nullptr, &attributes);
  // A buffer without room for a run ends the enumeration instead of
  // answering "more" for ever.
  EXPECT_FALSE(PATHOBJ_bEnumClipLines(path_, offsetof(CLIPLINE, arun), &line));
  EXPECT_EQ(line.c, 0u);
}

}  // namespace
