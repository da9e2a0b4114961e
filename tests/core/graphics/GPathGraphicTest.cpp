// Paths: the bounding box over pieces and nested figures, the closed flag in
// equality and copies, and a path playing as one whole figure.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <vector>

#include "graphics/GGraphicBundle.h"
#include "graphics/GPathGraphic.h"
#include "graphics/GPointListGraphicBase.h"
#include "tests/core/device/RecordingPeripheral.h"

namespace {

// The first point lies on no edge of the bounding box, so a box taken from it alone is wrong; the
// right one is (0, 5, 20, 30).
const std::vector<GPoint16> kLine = {{10, 10}, {0, 5}, {20, 30}};

// CopyOf gives the line its own points; RetainReachesThePieces builds a line straight on a
// caller's buffer instead.
GPolyLineGraphic* NewLine() {
  return new GPolyLineGraphic(GPointArray::CopyOf(kLine.data(), 3), nullptr, 0);
}

GRect16 Box(const GPathGraphic& path) {
  // Filled with nines so that a GetBoundingBox that left the box untouched would show, even for an
  // empty path, which must yield zeros.
  GRect16 box(9, 9, 9, 9);
  path.GetBoundingBox(box);
  return box;
}

TEST(GPathGraphic, ANewPathIsAnEmptyOpenLeaf) {
  GPathGraphic path(new GGraphicBundle, 1);
  EXPECT_EQ(path.IsClosed(), 0);
  EXPECT_EQ(path.IsComposite(), 0);
  EXPECT_EQ(path.Entries(), 0u);
  EXPECT_EQ(Box(path), GRect16(0, 0, 0, 0));
  const std::unique_ptr<GIteratorBase> iterator(path.CreateIterator());
  EXPECT_EQ(iterator->Advance(), 0);
  path.MarkClosed();
  EXPECT_EQ(path.IsClosed(), 1);
}

TEST(GPathGraphic, BoundingBoxOverPiecesAndNestedFigures) {
  GPathGraphic flat(1);
  flat.AddChild(NewLine());
  flat.AddChild(new GRectangleGraphic(GRect16(50, 50, 60, 70), nullptr, 0));
  // The union of the line's (0, 5, 20, 30) and the rectangle's (50, 50, 60, 70).
  EXPECT_EQ(Box(flat), GRect16(0, 5, 60, 70));

  GPathGraphic nested(2);
  auto* figure = new GPathGraphic(3);
  figure->AddChild(NewLine());
  nested.AddChild(figure);
  EXPECT_EQ(Box(nested), GRect16(0, 5, 20, 30));

  // A first box far from the origin is taken as it is, not widened by zeros.
  GPathGraphic far(4);
  far.AddChild(new GRectangleGraphic(GRect16(100, 200, 300, 400), nullptr, 0));
  far.AddChild(new GPathGraphic(5));  // an empty figure adds (0, 0, 0, 0)
  // (100, 200, 300, 400) joined with the empty figure's zeros pulls left and top to 0; without
  // that figure, as in the next path, they stay 100 and 200.
  EXPECT_EQ(Box(far), GRect16(0, 0, 300, 400));
  GPathGraphic single(6);
  single.AddChild(new GRectangleGraphic(GRect16(100, 200, 300, 400), nullptr, 0));
  EXPECT_EQ(Box(single), GRect16(100, 200, 300, 400));
}

TEST(GPathGraphic, ClosedFlagInEqualityCopiesAndStore) {
  GPathGraphic open(1);
  open.AddChild(NewLine());
  GPathGraphic closed(1);
  closed.AddChild(NewLine());
  // The two paths have separate line objects, so equality compares contents and not addresses.
  EXPECT_TRUE(open.IsSame(closed));
  closed.MarkClosed();
  EXPECT_FALSE(open.IsSame(closed));

  const GPathGraphic copy(closed);
  EXPECT_EQ(copy.IsClosed(), 1);
  // The closed flag is copied but the ID is not: the source has ID 1.
  EXPECT_EQ(copy.GetId(), 0);
  EXPECT_EQ(copy.Children().Children().At(0).Get(), closed.Children().Children().At(0).Get())
      << "the children are shared";

  std::ostringstream out;
  RWpostream writer(out);
  closed.saveGuts(writer);
  ASSERT_EQ(out.str().size(), closed.binaryStoreSize());
  std::istringstream in(out.str());
  RWpistream reader(in);
  GPathGraphic restored;
  restored.restoreGuts(reader);
  ASSERT_TRUE(reader.good());
  EXPECT_EQ(restored.IsClosed(), 1);
  EXPECT_TRUE(restored.IsSame(closed));
}

TEST(GPathGraphic, PlaysAsOneWholeFigure) {
  // Straight to a peripheral, and inside a graphic composite that the
  // peripheral walks: PlayPath once with the path, never its pieces.
  auto* path = new GPathGraphic(new GGraphicBundle, 1);
  auto* figure = new GPathGraphic(2);
  figure->AddChild(NewLine());
  path->AddChild(figure);
  path->AddChild(new GRectangleGraphic(GRect16(1, 1, 2, 2), nullptr, 3));

  RecordingPeripheral device;
  EXPECT_EQ(device.ProcessCommand(path), path);
  ASSERT_EQ(device.commands.size(), 1u);
  EXPECT_EQ(device.commands[0].operation, "PlayPath");
  EXPECT_EQ(device.commands[0].command, path);

  GGraphicComposite page(new GGraphicBundle, 4);
  page.AddChild(path);
  // The first PlayPath is dropped so that the count of one applies to the walk of the page alone.
  device.commands.clear();
  device.ProcessCommand(&page);
  ASSERT_EQ(device.commands.size(), 1u);
  EXPECT_EQ(device.commands[0].operation, "PlayPath");
}

TEST(GPathGraphic, RetainReachesThePieces) {
  std::vector<GPoint16> creator = kLine;
  GPathGraphic path(1);
  auto* figure = new GPathGraphic(2);
  auto* line = new GPolyLineGraphic(GPointArray(creator.data(), 3), nullptr, 0);
  figure->AddChild(line);
  path.AddChild(figure);
  // The call has to pass from the path through the nested figure to the line, which then owns its
  // points and no longer depends on creator.
  path.Retain();
  EXPECT_TRUE(line->GetPointArray().IsOwned());
}

}  // namespace
