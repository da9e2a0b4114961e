// zrclip_bench: the cost of a fill under a clip path of N random points, at
// each layer it passes, on a Letter page at 600 dpi. The points are spread
// over the whole page from a fixed seed, so the path crosses itself about
// N * N / 10 times and its even-odd region has millions of runs at N = 10,000.
//
//   RandomClipRegion/N   the engine's region of the path (the host's scan of
//                        the figure into runs), for reference;
//   RandomClipOutline/N  CLIPOBJ_ppoGetPath: the region's outline, which the
//                        driver sends as the clip path, traced afresh for a
//                        new clip object each time;
//   DiscClipOutline/R    the same for a disc of radius R pixels (the path
//                        page's circular clip at R = 1,667);
//   RandomClipPathFill/N the PCL XL back end setting a clip path of the N
//                        points and filling a rectangle under it, twice (the
//                        second clip is the one in force and costs nothing).
// Counters: runs (rectangles of the region), corners (points of the
// outline), bytes (PCL XL bytes of one job).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "ClipBenchPoints.h"
#include "ddi/DdiClip.h"
#include "ddi/DdiPath.h"
#include "zrprint/GDeviceGeometry.h"
#include "zrprint/GEnginePlayer.h"

namespace {

constexpr LONG kPageWidth = kClipBenchPageWidth;
constexpr LONG kPageHeight = kClipBenchPageHeight;

// The closed figure through the random points.
std::vector<GFixFigure> RandomFigure(int64_t count) {
  std::vector<GFixPoint> points;
  for (const auto& [x, y] : RandomClipPoints(count)) points.push_back(GFixPoint{x * 16, y * 16});
  GFixFigure figure;
  figure.start = points[0];
  GFixSegment lines;
  lines.points.assign(points.begin() + 1, points.end());
  figure.segments.push_back(lines);
  figure.closed = true;
  return {figure};
}

std::vector<RECTL> RandomRegion(int64_t count) {
  return RegionOfFigures(RandomFigure(count), false, RECTL{0, 0, kPageWidth, kPageHeight});
}

void RandomClipRegion(benchmark::State& state) {
  const std::vector<GFixFigure> figure = RandomFigure(state.range(0));
  size_t runs = 0;
  for (auto _ : state) {
    const std::vector<RECTL> region =
        RegionOfFigures(figure, false, RECTL{0, 0, kPageWidth, kPageHeight});
    runs = region.size();
    benchmark::DoNotOptimize(region.data());
  }
  state.counters["runs"] = static_cast<double>(runs);
}

// The outline of `region` as CLIPOBJ_ppoGetPath gives it, traced afresh
// each time (a new clip object each time, as the host makes one a page).
void ClipOutline(benchmark::State& state, const std::vector<RECTL>& region) {
  size_t corners = 0;
  for (auto _ : state) {
    CLIPOBJ* clip = DdiCreateRegionClip(region.data(), static_cast<ULONG>(region.size()));
    if (clip == nullptr) {
      state.SkipWithError("the engine could not make the clip region");
      return;
    }
    PATHOBJ* outline = CLIPOBJ_ppoGetPath(clip);
    if (outline == nullptr) {
      EngDeleteClip(clip);
      state.SkipWithError("no outline");
      return;
    }
    corners = 0;
    PATHOBJ_vEnumStart(outline);
    PATHDATA batch{};
    BOOL more = TRUE;
    while (more != FALSE) {
      more = PATHOBJ_bEnum(outline, &batch);
      corners += batch.count;
    }
    EngDeletePath(outline);
    EngDeleteClip(clip);
  }
  state.counters["runs"] = static_cast<double>(region.size());
  state.counters["corners"] = static_cast<double>(corners);
}

void RandomClipOutline(benchmark::State& state) {
  ClipOutline(state, RandomRegion(state.range(0)));
}

// A disc of radius N pixels in the page's middle (the path page's clip has
// radius 1,667 at 600 dpi): one run a row.
void DiscClipOutline(benchmark::State& state) {
  const LONG radius = static_cast<LONG>(state.range(0));
  std::vector<RECTL> region;
  for (LONG y = -radius; y < radius; ++y) {
    const double middle = y + 0.5;
    const LONG half = static_cast<LONG>(std::sqrt(double(radius) * radius - middle * middle));
    if (half > 0)
      region.push_back(RECTL{kPageWidth / 2 - half, kPageHeight / 2 + y, kPageWidth / 2 + half,
                             kPageHeight / 2 + y + 1});
  }
  ClipOutline(state, region);
}

}  // namespace

BENCHMARK(RandomClipRegion)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(RandomClipOutline)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(DiscClipOutline)->Arg(1667)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
