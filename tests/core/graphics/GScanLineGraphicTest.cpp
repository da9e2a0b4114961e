// Scan-line commands: a row's spans and box, the stored row, and the block
// markers playing only their own operations.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <vector>

#include "graphics/GGraphicBundle.h"
#include "graphics/GScanLineGraphic.h"
#include "tests/core/device/RecordingPeripheral.h"

namespace {

// The first point carries the row in its y, and each later point is a span from x to y. With (0,
// 40), (10, 20), (30, 35) that is row 40 with spans 10 to 20 and 30 to 35.
GScanLineGraphic Row(const std::vector<GPoint16>& points) {
  return GScanLineGraphic(GPointArray::CopyOf(points.data(), static_cast<uint32_t>(points.size())),
                          nullptr, 1);
}

// Left is the smallest span start and right the largest span end. The bottom depends on the number
// of spans: row -3 with three spans ends at 0. Without spans the box stays zero, even when a row
// is given.
TEST(GScanLineGraphic, SpansAndBox) {
  struct Case {
    const char* name;
    std::vector<GPoint16> points;
    uint32_t spans;
    GRect16 box;
  };
  const std::vector<Case> cases = {
      {"two spans: bottom is the row plus the number of spans",
       {{0, 40}, {10, 20}, {30, 35}},
       2,
       GRect16(10, 40, 35, 42)},
      {"spans out of order still widen both edges",
       {{0, -3}, {30, 35}, {-10, 20}, {5, 50}},
       3,
       GRect16(-10, -3, 50, 0)},
      {"one span", {{7, 100}, {1, 2}}, 1, GRect16(1, 100, 2, 101)},
      {"a row without spans", {{0, 40}}, 0, GRect16(0, 0, 0, 0)},
      {"no points at all", {}, 0, GRect16(0, 0, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GScanLineGraphic row = Row(c.points);
    EXPECT_EQ(row.GetSpanCount(), c.spans);
    EXPECT_EQ(row.GetBoundingBox(), c.box);
    // A poly-line would take its front point off as the start. Here the row point has to stay in
    // the list, because the spans are read relative to it.
    EXPECT_EQ(row.GetStartPoint(), GPoint16()) << "every point stays in use";
    EXPECT_EQ(row.GetPointCount(), c.points.size());
    EXPECT_EQ(row.GetDirection(), 2);
  }
}

TEST(GScanLineGraphic, RestoredRowHasTheSamePointsAndBox) {
  const GScanLineGraphic row = Row({{0, 40}, {10, 20}, {30, 35}});
  std::ostringstream out;
  RWpostream writer(out);
  row.saveGuts(writer);
  ASSERT_EQ(out.str().size(), row.binaryStoreSize());
  std::istringstream in(out.str());
  RWpistream reader(in);
  GScanLineGraphic restored;
  restored.restoreGuts(reader);
  ASSERT_TRUE(reader.good());
  EXPECT_TRUE(restored.IsSame(row));
  // The box must come out the same from the restored points, not just compare equal through
  // IsSame, which does not look at a cached box.
  EXPECT_EQ(restored.GetBoundingBox(), GRect16(10, 40, 35, 42));
}

TEST(GScanLineGraphic, BlockMarkersPlayOnlyTheirOwnOperations) {
  RecordingPeripheral device;
  GStartScanLine start(new GGraphicBundle, 1);
  GScanLineGraphic row = Row({{0, 40}, {10, 20}});
  GEndScanLine end(new GGraphicBundle, 2);
  start.Play(&device);
  row.Play(&device);
  end.Play(&device);
  // Three commands in the order of the calls: a marker neither plays the row nor repeats the other
  // marker.
  ASSERT_EQ(device.commands.size(), 3u);
  EXPECT_EQ(device.commands[0].operation, "PlayStartScanLine");
  EXPECT_EQ(device.commands[1].operation, "PlayScanLine");
  EXPECT_EQ(device.commands[2].operation, "PlayEndScanLine");

  EXPECT_TRUE(GStartScanLine(1).IsSame(GStartScanLine(1)));
  EXPECT_FALSE(GStartScanLine(1).IsSame(GStartScanLine(2)));
  EXPECT_FALSE(GStartScanLine(1).IsSame(GEndScanLine(1))) << "the same ID in another class";
  EXPECT_TRUE(start.IsKindOf(ClassId::GGraphicBase));
  // The markers are graphics without points, so code that handles point lists must not treat them
  // as such; the row itself is one.
  EXPECT_FALSE(start.IsKindOf(ClassId::GPointListGraphicBase));
  EXPECT_TRUE(row.IsKindOf(ClassId::GPointListGraphicBase));
}

}  // namespace
