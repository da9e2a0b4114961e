// The PCL XL back end's part of a fill under a clip path of N random points
// (see ClipBench.cpp): setting the clip and filling a rectangle under it,
// twice; the second clip is the one in force and costs nothing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "ClipBenchPoints.h"
#include "foundation/GJobChannel.h"
#include "graphics/GClipBase.h"
#include "graphics/GDocumentCommandBase.h"
#include "graphics/GPageCommandBase.h"
#include "graphics/GPathGraphic.h"
#include "graphics/GPointArray.h"
#include "graphics/GPointListGraphicBase.h"
#include "pdl/pclxl/GOcelin.h"
#include "rw/RWWString.h"

namespace {

// Counts the job's bytes and keeps none.
class GCountingChannel : public GJobChannel {
 public:
  GCountingChannel() : GJobChannel(RWWString(u"count")) {}
  int16_t Write(const char*, int32_t length, int32_t& written) override {
    bytes += static_cast<size_t>(length);
    written = length;
    return 0;
  }
  int32_t IsUsable() override { return 1; }
  size_t bytes = 0;
};

// A clip of the points as the back end gets it from the driver: a path of
// one closed polygon.
GClipToPath* RandomClip(const std::vector<std::pair<int32_t, int32_t>>& points) {
  std::vector<GPoint16> pixels;
  for (const auto& [x, y] : points)
    pixels.emplace_back(static_cast<int16_t>(x), static_cast<int16_t>(y));
  auto* path = new GPathGraphic;
  path->AddChild(new GPolygonGraphic(
      GPointArray::CopyOf(pixels.data(), static_cast<uint32_t>(pixels.size())), nullptr));
  return new GClipToPath(path, GClipBase::kInside, GClipBase::kAlternate, 177);
}

void RandomClipPathFill(benchmark::State& state) {
  const auto points = RandomClipPoints(state.range(0));
  size_t bytes = 0;
  for (auto _ : state) {
    GOcelin backEnd;
    GCountingChannel channel;
    GDocumentStart start(RWWString(u"doc"), RWWString(u"out"), nullptr, 1);
    start.SetOwnedObject(&channel);
    backEnd.PlayDocumentStart(&start);
    start.TakeOwnedObject();
    GPageStart page(2);
    backEnd.PlayPageStart(&page);
    GRectangleGraphic box(GRect16(600, 600, 4500, 6000), nullptr);
    for (int fill = 0; fill < 2; ++fill) {
      std::unique_ptr<GClipToPath> clip(RandomClip(points));
      backEnd.ApplyClipToPath(clip.get());
      backEnd.PlayRectangle(&box);
    }
    GPageEnd end(3);
    backEnd.PlayPageEnd(&end);
    GDocumentEnd documentEnd(RWWString(u"doc"), RWWString(u"out"), 4);
    backEnd.PlayDocumentEnd(&documentEnd);
    bytes = channel.bytes;
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

}  // namespace

BENCHMARK(RandomClipPathFill)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
