// The printer device's path calls: engine paths become path commands (or
// rectangle commands) with the call's bundle, clips become clip attributes,
// mixes and ROP4 values become raster operations; paths recorded through the
// path escapes collect instead of drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "device/GAttributeIds.h"
#include "device/GCapabilities.h"
#include "device/GConfiguration.h"
#include "device/GPeripheralComposite.h"
#include "device/GPrinter.h"
#include "foundation/GCountedPtr.h"
#include "graphics/GBrush.h"
#include "graphics/GCap.h"
#include "graphics/GClipBase.h"
#include "graphics/GColorPaint.h"
#include "graphics/GFillMode.h"
#include "graphics/GJoint.h"
#include "graphics/GPathGraphic.h"
#include "graphics/GPen.h"
#include "graphics/GPointListGraphicBase.h"
#include "graphics/GRasterOperation.h"
#include "tests/core/pdl/OcelinPageFixture.h"
#include "tests/gfx/winnt/DrawingDeviceFixture.h"

namespace {

using drawing::DrawingDevice;
using drawing::Fix;
using drawing::Pixel;
using drawing::ScopedClip;
using drawing::ScopedPath;

// The children of a graphic composite, in order.
std::vector<GObjectBase*> ChildrenOf(const GGraphicComposite& composite) {
  // The vector borrows raw pointers from the counted children, so it is usable only while the
  // composite keeps them alive. The tests hold the outer graphic through the device's submitted
  // list or current path meanwhile.
  std::vector<GObjectBase*> children;
  const GCountedPtrVector& all = composite.Children().Children();
  for (uint32_t i = 0; i < all.Count(); ++i) children.push_back(all.At(i).Get());
  return children;
}

// Lists a piece's points in pixels, with its start point first when the piece stores one. A piece
// that continues from the current point, such as the GPolyBezierToGraphic expected below, matches
// neither cast and lists only its own points, so a comparison of lists also tells whether a start
// point was stored.
std::vector<std::pair<int, int>> PointsOf(const GPointListGraphicBase& piece) {
  std::vector<std::pair<int, int>> points;
  if (auto* line = dynamic_cast<const GPolyLineGraphic*>(&piece)) {
    points.emplace_back(line->GetStartPoint().GetX(), line->GetStartPoint().GetY());
  } else if (auto* curve = dynamic_cast<const GPolyBezierGraphic*>(&piece)) {
    points.emplace_back(curve->GetStartPoint().GetX(), curve->GetStartPoint().GetY());
  }
  for (uint32_t i = 0; i < piece.GetPointCount(); ++i)
    points.emplace_back(piece.GetPoint(i)->GetX(), piece.GetPoint(i)->GetY());
  return points;
}

class GNTPrinterDevicePathsTest : public ::testing::Test {
 protected:
  // The first field is the solid colour. Any value other than 0xFFFFFFFF marks a solid brush, so
  // the tests need no realised pattern.
  BRUSHOBJ solid_{0x00FF0000, nullptr, 0};  // device colour red
  DrawingDevice device_;
};

TEST_F(GNTPrinterDevicePathsTest, CoordinatesFloorToPixelsAndSubPathsKeepTheirBatches) {
  // Sixteenths -1, 15 and 16 become pixels -1, 0 and 1; the line batch
  // begins the sub-path, the curves continue it, and the figure is closed.
  ScopedPath path;
  path.MoveTo(Fix(-1, 15))
      .LinesTo({Fix(16, 16), Fix(160, -17)})
      .CurvesTo({Pixel(20, 0), Pixel(30, 5), Pixel(40, 40)})
      .Close();
  path.MoveTo(Pixel(100, 100)).LinesTo({Pixel(110, 100)});
  // Each byte of the mix is one ROP2 code, foreground in the low byte and background in the high
  // one. 0x0D is R2_COPYPEN, so both simply put down the brush colour.
  ASSERT_EQ(device_.FillPath(path.get(), nullptr, &solid_, nullptr, 0x0D0D, FP_WINDINGMODE), TRUE);

  auto* outer = device_.Only<GPathGraphic>();
  ASSERT_NE(outer, nullptr);
  ASSERT_NE(DrawingDevice::BundleOf(outer), nullptr);
  const auto subPaths = ChildrenOf(*outer);
  ASSERT_EQ(subPaths.size(), 2u);

  auto* first = dynamic_cast<GPathGraphic*>(subPaths[0]);
  ASSERT_NE(first, nullptr);
  // Only the outer path carries the bundle. The sub-paths are drawn under it and must not bring
  // attributes of their own.
  EXPECT_EQ(DrawingDevice::BundleOf(first), nullptr);
  EXPECT_EQ(first->IsClosed(), 1);
  const auto pieces = ChildrenOf(*first);
  ASSERT_EQ(pieces.size(), 2u);
  auto* line = dynamic_cast<GPolyLineGraphic*>(pieces[0]);
  ASSERT_NE(line, nullptr);
  // 15/16 floors to 0, 160/16 is 10 and -17/16 floors to -2. Truncation toward zero would give 0
  // and -1 for the two negative coordinates, shifting shapes that cross the page origin by a
  // pixel.
  EXPECT_EQ(PointsOf(*line), (std::vector<std::pair<int, int>>{{-1, 0}, {1, 1}, {10, -2}}));
  auto* curve = dynamic_cast<GPolyBezierToGraphic*>(pieces[1]);
  ASSERT_NE(curve, nullptr);
  EXPECT_EQ(PointsOf(*curve), (std::vector<std::pair<int, int>>{{20, 0}, {30, 5}, {40, 40}}));

  auto* second = dynamic_cast<GPathGraphic*>(subPaths[1]);
  ASSERT_NE(second, nullptr);
  // No Close was recorded for this figure, and filling it does not mark it closed.
  EXPECT_EQ(second->IsClosed(), 0);
  const auto secondPieces = ChildrenOf(*second);
  ASSERT_EQ(secondPieces.size(), 1u);
  EXPECT_NE(dynamic_cast<GPolyLineGraphic*>(secondPieces[0]), nullptr);
}

TEST_F(GNTPrinterDevicePathsTest, OnlyAWholePathOfOneRectangleBecomesARectangle) {
  // The initialisers below follow this field order: name, secondBatch, ellipse, closed, points,
  // rectangle.
  struct Case {
    const char* name;
    bool secondBatch;
    bool ellipse;
    bool closed;
    std::vector<POINTFIX> points;  // one figure, the first point moved to
    bool rectangle;
  };
  // Corners given right to left: the rectangle is normalised.
  const std::vector<POINTFIX> corners{Pixel(50, 40), Pixel(10, 40), Pixel(10, 80), Pixel(50, 80)};
  // Every point of these is a corner of the bounds, yet neither is a
  // rectangle.
  const std::vector<POINTFIX> zigzag{Pixel(10, 40), Pixel(50, 40), Pixel(10, 80), Pixel(50, 80)};
  // Closing this figure runs from (50, 40) back to (10, 40), so it has four points on corners of
  // the bounds but never reaches (10, 80). Counting points and comparing them with the bounds is
  // therefore not enough to recognise a rectangle.
  const std::vector<POINTFIX> cornerTwice{Pixel(10, 40), Pixel(50, 40), Pixel(50, 80),
                                          Pixel(50, 40)};
  const Case cases[] = {
      {"plain rectangle", false, false, true, corners, true},
      {"rectangle after another sub-path", true, false, true, corners, false},
      {"ellipse flag", false, true, true, corners, false},
      {"open three sides", false, false, false, corners, false},
      {"Z through the corners", false, false, true, zigzag, false},
      {"a corner visited twice", false, false, true, cornerTwice, false},
  };
  for (const Case& c : cases) {
    // A fresh device per case keeps the submitted list down to this case's single command.
    DrawingDevice device;
    ScopedPath path;
    // The extra figure goes in front, so the rectangle is the last sub-path of the path. A check
    // that looked at the last figure alone would wrongly accept it.
    if (c.secondBatch) path.MoveTo(Pixel(0, 0)).LinesTo({Pixel(3, 3)});
    path.MoveTo(c.points[0]).LinesTo({c.points.begin() + 1, c.points.end()});
    if (c.closed) path.Close();
    // The flag is set on the finished path object, so the points are the same as in the accepted
    // case and the flag alone must cause the refusal.
    if (c.ellipse) path.get()->fl |= PO_ELLIPSE;
    ASSERT_EQ(device.FillPath(path.get(), nullptr, &solid_, nullptr, 0x0D0D, 0), TRUE);
    ASSERT_EQ(device.submitted.size(), 1u) << c.name;
    auto* rectangle = dynamic_cast<GRectangleGraphic*>(device.submitted[0].get());
    EXPECT_EQ(rectangle != nullptr, c.rectangle) << c.name;
    if (rectangle != nullptr) {
      // The figure starts at (50, 40) and goes left first, so the expected box with left 10 and
      // right 50 proves the edges were sorted. Its right and bottom are the given coordinates,
      // neither widened nor shrunk by a pixel.
      EXPECT_EQ(rectangle->GetBoundingBox(), GRect16(10, 40, 50, 80));
      EXPECT_NE(DrawingDevice::BundleOf(rectangle), nullptr);
    } else {
      EXPECT_NE(dynamic_cast<GPathGraphic*>(device.submitted[0].get()), nullptr) << c.name;
    }
  }
}

TEST_F(GNTPrinterDevicePathsTest, FillOptionsChooseTheFillMode) {
  struct Case {
    FLONG options;
    int32_t mode;  // -1: no fill mode
  };
  // When both option bits are set, alternate wins over winding. With neither bit set the bundle
  // must hold no GFillMode at all, which differs from holding mode 0.
  for (const Case& c : {Case{0, -1}, Case{FP_ALTERNATEMODE, 0}, Case{FP_WINDINGMODE, 1},
                        Case{FP_ALTERNATEMODE | FP_WINDINGMODE, 0}}) {
    DrawingDevice device;
    ScopedPath path;
    path.MoveTo(Pixel(0, 0)).LinesTo({Pixel(5, 9), Pixel(9, 2)}).Close();
    ASSERT_EQ(device.FillPath(path.get(), nullptr, &solid_, nullptr, 0x0D0D, c.options), TRUE);
    GGraphicBundle* bundle = DrawingDevice::BundleOf(device.Only<GPathGraphic>());
    ASSERT_NE(bundle, nullptr);
    auto* mode = dynamic_cast<GFillMode*>(bundle->FindByClassId(GFillMode::kClassId));
    EXPECT_EQ(mode != nullptr ? mode->GetMode() : -1, c.mode) << "options " << c.options;
  }
}

TEST_F(GNTPrinterDevicePathsTest, StrokeBundleCarriesPenJoinCapAndRasterOperation) {
  ScopedPath path;
  path.MoveTo(Pixel(0, 0)).LinesTo({Pixel(100, 0)});
  // With the flags left at zero the line is not geometric, so the integer member of the elWidth
  // union is the one that counts.
  LINEATTRS attributes{};
  attributes.iJoin = JOIN_BEVEL;
  attributes.iEndCap = ENDCAP_ROUND;
  attributes.elWidth.l = 3;
  // The foreground mix 0x0D becomes 0xF0 (the pen) and the background mix 0x0B, R2_NOP, becomes
  // 0xAA (the destination), which gives the 0xAAF0 checked below.
  ASSERT_EQ(device_.StrokePath(path.get(), nullptr, nullptr, &solid_, nullptr, &attributes, 0x0B0D),
            TRUE);
  GGraphicBundle* bundle = DrawingDevice::BundleOf(device_.Only<GPathGraphic>());
  ASSERT_NE(bundle, nullptr);
  auto* pen = dynamic_cast<GPen*>(bundle->GetPen());
  ASSERT_NE(pen, nullptr);
  EXPECT_EQ(pen->GetWidth(), 3);
  EXPECT_NE(dynamic_cast<GColorPaint*>(pen->GetPaint()), nullptr);
  // A stroke names an explicit empty brush, just as Paint further down names an explicit empty
  // pen, so the other half of the drawing state is stated and not left to an earlier bundle.
  EXPECT_NE(dynamic_cast<GNoBrush*>(bundle->GetBrush()), nullptr);
  auto* joint = dynamic_cast<GJoint*>(bundle->GetJoint());
  ASSERT_NE(joint, nullptr);
  EXPECT_EQ(joint->GetStyle(), GJoint::kBevel);
  auto* cap = dynamic_cast<GCap*>(bundle->GetCap());
  ASSERT_NE(cap, nullptr);
  EXPECT_EQ(cap->GetStyle(), GCap::kRound);
  auto* rop = dynamic_cast<GRasterOperation*>(bundle->GetRasterOperation());
  ASSERT_NE(rop, nullptr);
  EXPECT_EQ(rop->GetRop(), 0xAAF0);
  // A null clip object still yields a clip attribute, the whole page, which replaces any narrower
  // clip left by an earlier drawing.
  EXPECT_NE(dynamic_cast<GClipToPage*>(bundle->GetClip()), nullptr);
}

TEST_F(GNTPrinterDevicePathsTest, MixesMapThroughTheRop2Table) {
  struct Case {
    MIX mix;
    uint16_t code;
  };
  // The low byte picks the low byte of the code and the high byte the high one, each through the
  // ROP2 table. For 0x0207, 7 (XOR) gives 0x5A and 2 gives 0x05, hence 0x055A; for 0x0609, 9 gives
  // 0xA0 and 6 gives 0x55. A byte outside the table falls back to 0xF0, a plain copy, each half on
  // its own.
  for (const Case& c :
       {Case{0x0D0D, 0xF0F0}, Case{0x0B0D, 0xAAF0}, Case{0x1010, 0xFFFF}, Case{0x0101, 0x0000},
        Case{0x0207, 0x055A}, Case{0x0609, 0x55A0},
        Case{0x0011, 0xF0F0} /* 17 and 0 are outside 1..16 */, Case{0x0C04, 0xAF0F}}) {
    // The unique_ptr deletes the result, so this call has to hand over an object that nobody else
    // owns.
    std::unique_ptr<GRasterOperation> rop(device_.RasterOperationFromMix(c.mix));
    EXPECT_EQ(rop->GetRop(), c.code) << std::hex << "mix 0x" << c.mix;
    EXPECT_EQ(rop->GetMode(), GRasterOperation::kForegroundAndBackground);
  }
  // A ROP4 value already holds two ternary codes, so it passes through unchanged and must not go
  // through the ROP2 table.
  std::unique_ptr<GRasterOperation> rop4(device_.RasterOperationFromRop4(0xB8CA));
  EXPECT_EQ(rop4->GetRop(), 0xB8CA);
  EXPECT_EQ(rop4->GetMode(), GRasterOperation::kForegroundAndBackground);
  // Without a back end the standard table stands in for the back end's.
  std::unique_ptr<GRasterOperation> text(device_.RasterOperationFromMixForBackEnd(0x0B0D));
  EXPECT_EQ(text->GetRop(), 0xAAF0);
}

TEST_F(GNTPrinterDevicePathsTest, ClipsBecomePageRectangleOrRectangleListClips) {
  GCountedPtr none(device_.ClipFromClipObj(nullptr));
  EXPECT_NE(dynamic_cast<GClipToPage*>(none.Get()), nullptr);

  ScopedClip single({RECTL{5, 6, 70, 80}});
  ASSERT_EQ(single.get()->iDComplexity, DC_RECT);
  GCountedPtr rect(device_.ClipFromClipObj(single.get()));
  auto* one = dynamic_cast<GClipToRectangle*>(rect.Get());
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->GetRectangles(), (std::vector<GRect16>{GRect16(5, 6, 70, 80)}));
  EXPECT_EQ(one->GetClipRegion(), 0);
  EXPECT_EQ(one->GetClipMode(), 0);

  // 101 rectangles with the option flag clear: all of them, in order, in
  // batches of 8 (13 batches).
  std::vector<RECTL> many;
  // The rectangles are 5 wide and 10 apart, so no two touch and the region cannot merge them into
  // fewer.
  for (LONG i = 0; i < 101; ++i) many.push_back(RECTL{i * 10, 0, i * 10 + 5, 5});
  ScopedClip complex(many);
  ASSERT_EQ(complex.get()->iDComplexity, DC_COMPLEX);
  // The flag is checked first because the same 101 rectangles turn into a clip path once it is
  // set, as the next test shows.
  ASSERT_EQ(device_.GetOptionFlag(), 0);
  EXPECT_TRUE(device_.UsesClipRectangleList(complex.get()));
  GCountedPtr list(device_.ClipFromClipObj(complex.get()));
  auto* rectangles = dynamic_cast<GClipToRectangle*>(list.Get());
  ASSERT_NE(rectangles, nullptr);
  ASSERT_EQ(rectangles->GetRectangleCount(), 101u);
  EXPECT_EQ(rectangles->GetRectangle(100), GRect16(1000, 0, 1005, 5));
}

// Gives the device a printer whose capabilities set the recorder's option
// flag (clip regions need not go as rectangle lists).
void SetOptionFlag(DrawingDevice& device) {
  // The function returns void because the ASSERT macros leave the enclosing function without a
  // value.
  auto* root = new GPeripheralComposite("Root", nullptr, nullptr, 353, 0, 6, 2);
  root->AddChild(new GPrinter("Printer", nullptr, nullptr, AttributeId::kPrinter));
  device.SetPrinter(root);
  GConfiguration* configuration = device.GetDeviceConfiguration();
  ASSERT_NE(configuration, nullptr);
  auto* sets = new GConfiguration(112);
  sets->AddChild(new GCapabilities(113, 2, 1));
  sets->AddChild(new GCapabilities(120, 10, 9));
  configuration->AddChild(sets);
  // The capabilities have to be in the configuration before the refresh, since the flag is taken
  // from them. Tests call this helper before they ask for a clip.
  device.RefreshJobSettings();
  ASSERT_EQ(device.GetOptionFlag(), 1);
}

TEST_F(GNTPrinterDevicePathsTest, WithTheOptionFlagLongRectangleListsGoAsAClipPath) {
  SetOptionFlag(device_);

  struct Case {
    const char* name;
    LONG count;
    BYTE mode;
    int kind;  // 0 no clip, 1 rectangles, 2 path
  };
  // In rectangle mode up to 100 rectangles stay a list and the 101st tips the region over to a
  // path. Path mode gives a path even for 3 rectangles, and an unknown mode gives an empty
  // pointer, not a page clip.
  for (const Case& c : {Case{"100 rectangles", 100, TC_RECTANGLES, 1},
                        Case{"101 rectangles", 101, TC_RECTANGLES, 2},
                        Case{"path mode", 3, TC_PATHOBJ, 2}, Case{"other mode", 3, 1, 0}}) {
    std::vector<RECTL> rects;
    // The gaps of 5 pixels keep the outlines apart, so the path has one entry per rectangle.
    // Touching rectangles join into one outline, as the disc of runs shows further down.
    for (LONG i = 0; i < c.count; ++i) rects.push_back(RECTL{i * 10, 0, i * 10 + 5, 5});
    ScopedClip clip(rects);
    clip.get()->iMode = c.mode;
    // This is false in all four cases, also for the 100 rectangles that still become a
    // GClipToRectangle. The answer therefore does not foretell the type of clip that
    // ClipFromClipObj returns.
    EXPECT_FALSE(device_.UsesClipRectangleList(clip.get()));
    GCountedPtr converted(device_.ClipFromClipObj(clip.get()));
    if (c.kind == 0) {
      EXPECT_TRUE(converted.IsEmpty()) << c.name;
    } else if (c.kind == 1) {
      auto* list = dynamic_cast<GClipToRectangle*>(converted.Get());
      ASSERT_NE(list, nullptr) << c.name;
      EXPECT_EQ(list->GetRectangleCount(), static_cast<uint32_t>(c.count)) << c.name;
    } else {
      auto* path = dynamic_cast<GClipToPath*>(converted.Get());
      ASSERT_NE(path, nullptr) << c.name;
      ASSERT_NE(path->GetPath(), nullptr) << c.name;
      // One closed sub-path a rectangle, never a rectangle command.
      EXPECT_EQ(path->GetPath()->Entries(), static_cast<uint32_t>(c.count)) << c.name;
      EXPECT_EQ(path->GetClipRegion(), 0);
      EXPECT_EQ(path->GetClipMode(), 0);
    }
  }
}

TEST_F(GNTPrinterDevicePathsTest, AClipPathIsMadeOncePerRegionBoundsAndPage) {
  SetOptionFlag(device_);
  auto rectangles = [](LONG count, LONG top) {
    std::vector<RECTL> rects;
    for (LONG i = 0; i < count; ++i) rects.push_back(RECTL{i * 10, top, i * 10 + 5, top + 5});
    return rects;
  };
  // Anything that is not a clip with a path counts as 0 entries, so an expected count above 0 also
  // checks the type.
  auto entries = [](const GCountedPtr& clip) -> uint32_t {
    auto* path = dynamic_cast<GClipToPath*>(clip.Get());
    return path != nullptr && path->GetPath() != nullptr ? path->GetPath()->Entries() : 0;
  };
  // More than 100 rectangles are needed here, because a shorter list would go as rectangles and no
  // clip path would be made.
  ScopedClip region(rectangles(120, 0));
  // A zero iUniq tells a driver that the region must not be cached, so the reuse checked below
  // depends on a nonzero value.
  ASSERT_NE(region.get()->iUniq, 0u);
  const GCountedPtr first(device_.ClipFromClipObj(region.get()));
  ASSERT_EQ(entries(first), 120u);
  // Asked again before a device applied it: a copy, so that each waiting
  // bundle applies its own.
  auto* made = static_cast<GClipToPath*>(first.Get());
  const GCountedPtr waiting(device_.ClipFromClipObj(region.get()));
  EXPECT_NE(waiting.Get(), first.Get());
  EXPECT_EQ(entries(waiting), 120u);
  // Once applied, the same region again, also after a one-off region in
  // between: the same clip object, marked changed for its new bundle.
  made->ClearChanged();
  ScopedClip other(rectangles(110, 50));
  EXPECT_NE(other.get()->iUniq, region.get()->iUniq);
  const GCountedPtr between(device_.ClipFromClipObj(other.get()));
  EXPECT_EQ(entries(between), 110u);
  // Since first still holds a reference, the address cannot have been reused by a new object, and
  // equal pointers prove the very same clip.
  EXPECT_EQ(GCountedPtr(device_.ClipFromClipObj(region.get())).Get(), first.Get());
  EXPECT_EQ(made->IsChanged(), 1);
  // Other bounds: the region is cut to them, in a new clip.
  const RECTL whole = region.get()->rclBounds;
  // Rectangle i starts at i * 10, so 0 to 109 lie left of 1100 and 110 remain; the 111th would
  // start exactly at the new edge. iUniq stays the same, so the bounds must take part in the
  // comparison.
  region.get()->rclBounds.right = 1100;
  const GCountedPtr cut(device_.ClipFromClipObj(region.get()));
  EXPECT_NE(cut.Get(), first.Get());
  EXPECT_EQ(entries(cut), 110u);
  // The old bounds are restored so that the page change is the only reason left for a new clip.
  region.get()->rclBounds = whole;
  // A new page starts from nothing.
  ASSERT_EQ(device_.SendPage(), TRUE);
  ASSERT_EQ(device_.StartPage(nullptr), TRUE);
  const GCountedPtr nextPage(device_.ClipFromClipObj(region.get()));
  EXPECT_NE(nextPage.Get(), first.Get());
  EXPECT_EQ(entries(nextPage), 120u);
}

TEST_F(GNTPrinterDevicePathsTest, PaintFillsTheRegionOutlineWithoutAClip) {
  ScopedClip region({RECTL{0, 0, 10, 10}, RECTL{20, 0, 30, 10}});
  // The region is the shape to be painted, not a limit on it. Its two separate rectangles become
  // two sub-paths, and the bundle clips to the page only.
  ASSERT_EQ(device_.Paint(region.get(), &solid_, nullptr, 0x0D0D), TRUE);
  auto* path = device_.Only<GPathGraphic>();
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(ChildrenOf(*path).size(), 2u);
  GGraphicBundle* bundle = DrawingDevice::BundleOf(path);
  ASSERT_NE(bundle, nullptr);
  EXPECT_NE(dynamic_cast<GClipToPage*>(bundle->GetClip()), nullptr);
  EXPECT_NE(dynamic_cast<GNoPen*>(bundle->GetPen()), nullptr);
}

TEST_F(GNTPrinterDevicePathsTest, RecordedPathsCollectAndOverrideTheClip) {
  ASSERT_EQ(device_.BeginPath(), 1);
  ScopedPath path;
  path.MoveTo(Pixel(0, 0)).LinesTo({Pixel(4, 4), Pixel(0, 8)});
  EXPECT_EQ(device_.FillPath(path.get(), nullptr, &solid_, nullptr, 0x0D0D, 0), TRUE);
  // The fill reports TRUE although nothing was submitted; its figure went into the current path
  // instead.
  EXPECT_TRUE(device_.submitted.empty());
  ASSERT_NE(device_.GetCurrentPath(), nullptr);
  ASSERT_EQ(device_.GetCurrentPath()->Entries(), 1u);
  // No bundle is built: the recorded path is drawn with the recorder's own.
  const auto recorded = ChildrenOf(*device_.GetCurrentPath());
  EXPECT_EQ(DrawingDevice::BundleOf(dynamic_cast<GCommandBase*>(recorded[0])), nullptr);

  // Clipping to the recorded path empties it; a later drawing of the same
  // recording starts a new recorded path, and the clip path overrides the
  // engine's clip.
  ASSERT_EQ(device_.SetClip(1, 2), 1);
  ASSERT_EQ(device_.GetCurrentPath(), nullptr);
  EXPECT_EQ(device_.StrokePath(path.get(), nullptr, nullptr, &solid_, nullptr, nullptr, 0x0D0D),
            TRUE);
  ASSERT_NE(device_.GetCurrentPath(), nullptr);
  EXPECT_EQ(device_.GetCurrentPath()->Entries(), 1u);
  ScopedClip single({RECTL{5, 6, 70, 80}});
  // The same one-rectangle clip object gives a GClipToRectangle when no recorded clip path is in
  // force.
  GCountedPtr clip(device_.ClipFromClipObj(single.get()));
  EXPECT_NE(dynamic_cast<GClipToPath*>(clip.Get()), nullptr);
}

TEST_F(GNTPrinterDevicePathsTest, RefusedIgnoredAndFailedCalls) {
  ScopedPath path;
  path.MoveTo(Pixel(0, 0)).LinesTo({Pixel(4, 4)});

  device_.SetPageStarted(0);  // not in a page: refused, and still 1
  // TRUE does not mean that something was drawn: refused, ignored and empty calls all return it.
  // The tests therefore look at the submitted list as well.
  EXPECT_EQ(device_.FillPath(path.get(), nullptr, &solid_, nullptr, 0x0D0D, 0), TRUE);
  device_.SetPageStarted(1);
  device_.SetIgnoreOutput(1);
  EXPECT_EQ(device_.FillPath(path.get(), nullptr, &solid_, nullptr, 0x0D0D, 0), TRUE);
  device_.SetIgnoreOutput(0);
  EXPECT_TRUE(device_.submitted.empty());
  EXPECT_EQ(device_.FillPath(nullptr, nullptr, &solid_, nullptr, 0x0D0D, 0), TRUE);
  EXPECT_TRUE(device_.submitted.empty());

  // Clearing the last error first makes sure that the 87 (ERROR_INVALID_PARAMETER) read below
  // comes from this call.
  EngSetLastError(0);
  // A nonzero status makes the submission fail. The fill then returns DDI_ERROR, which is -1 and
  // so also counts as true; callers have to compare it with the exact value.
  device_.submitStatus = 7;
  EXPECT_EQ(device_.FillPath(path.get(), nullptr, &solid_, nullptr, 0x0D0D, 0),
            static_cast<BOOL>(DDI_ERROR));
  EXPECT_EQ(device_.GetJobState(), GNTPrinterDevice::kJobFailed);
  EXPECT_EQ(EngGetLastError(), 87u);
  // Failed: later drawing calls are refused.
  device_.submitted.clear();
  // The submit status is still 7, so a call that got as far as submitting would return DDI_ERROR
  // again. TRUE shows that the failed job state stops it earlier.
  EXPECT_EQ(device_.FillPath(path.get(), nullptr, &solid_, nullptr, 0x0D0D, 0), TRUE);
  EXPECT_TRUE(device_.submitted.empty());
}

TEST(GNTPrinterDeviceRenderMode, OnlyModeTwoIsClosed) {
  DrawingDevice device;
  // Each entry equals its index, so &modes[2] points to the value 2.
  const int16_t modes[] = {0, 1, 2, 3};
  EXPECT_EQ(device.IsClosedRenderMode(&modes[2]), 1);
  EXPECT_EQ(device.IsClosedRenderMode(&modes[1]), 0);
  EXPECT_EQ(device.IsClosedRenderMode(&modes[3]), 0);
  EXPECT_EQ(device.GetPathDepth(), 0);
  device.BeginPath();
  EXPECT_EQ(device.GetPathDepth(), 1);
}

// The commands the device makes, played into the PCL XL back end the way
// the printer object plays them (the bundle first, then the command).
class GNTPrinterDevicePclXlTest : public OcelinPageTest {
 protected:
  // Drawing calls only collect commands here. Nothing reaches the back end until a test plays them
  // into it.
  DrawingDevice device_;
};

TEST_F(GNTPrinterDevicePclXlTest, ShapesAndClipsReachThePage) {
  StartPage();
  BRUSHOBJ red{0x00FF0000, nullptr, 0};
  ScopedClip clip({RECTL{0, 0, 200, 200}});
  ScopedPath triangle;
  triangle.MoveTo(Pixel(10, 10)).LinesTo({Pixel(100, 10), Pixel(55, 90)}).Close();
  ASSERT_EQ(device_.FillPath(triangle.get(), clip.get(), &red, nullptr, 0x0D0D, FP_WINDINGMODE),
            TRUE);
  ScopedPath box;
  box.MoveTo(Pixel(20, 30)).LinesTo({Pixel(60, 30), Pixel(60, 70), Pixel(20, 70)}).Close();
  // This closed, axis-aligned box has no clip and goes as a rectangle command, while the triangle
  // before it must go as a path, so the two fills cover both kinds of output.
  ASSERT_EQ(device_.FillPath(box.get(), nullptr, &red, nullptr, 0x0D0D, 0), TRUE);
  ASSERT_EQ(device_.submitted.size(), 2u);
  device_.PlayInto(&backEnd_);

  const auto drawn = Drawn();
  const std::string codes = Codes(drawn);
  EXPECT_NE(codes.find("SetClipRectangle"), std::string::npos) << codes;
  EXPECT_NE(codes.find("NewPath"), std::string::npos) << codes;
  EXPECT_NE(codes.find("CloseSubPath"), std::string::npos) << codes;
  EXPECT_NE(codes.find("PaintPath"), std::string::npos) << codes;
  EXPECT_NE(codes.find("Rectangle"), std::string::npos) << codes;
}

TEST_F(GNTPrinterDevicePclXlTest, AHundredFillsUnderOneClipRegionSendItsOutlineOnce) {
  // A disc of 240 runs, one a row, as the engine makes the region of an
  // elliptic clip path.
  SetOptionFlag(device_);
  StartPage();
  std::vector<RECTL> disc;
  for (LONG y = -120; y < 120; ++y) {
    // Half the chord at the middle of the row, rounded down. For y = 0 it is 119, a run from 181
    // to 419; for y = -120 the root of 119.75 gives 10, a run from 290 to 310. As |y + 0.5| is at
    // most 119.5, the root never gets a negative number and no run is empty.
    const LONG half = static_cast<LONG>(std::sqrt(120.0 * 120.0 - (y + 0.5) * (y + 0.5)));
    disc.push_back(RECTL{300 - half, 300 + y, 300 + half, 301 + y});
  }
  ScopedClip clip(disc);
  BRUSHOBJ red{0x00FF0000, nullptr, 0};
  for (LONG i = 0; i < 100; ++i) {
    // The shapes stand on a grid of ten by ten, 24 pixels apart. Shape 37, for example, starts at
    // x = 180 + 7 * 24 = 348 and y = 180 + 3 * 24 = 252.
    const LONG x = 180 + (i % 10) * 24;
    const LONG y = 180 + (i / 10) * 24;
    ScopedPath shape;
    // Even shapes are boxes that can become rectangle commands, odd ones are triangles that stay
    // paths. Mixing them checks that the clip stays in force across both kinds, and each must add
    // one PaintPath to reach the expected 100.
    if (i % 2 == 0) {
      shape.MoveTo(Pixel(x, y))
          .LinesTo({Pixel(x + 20, y), Pixel(x + 20, y + 20), Pixel(x, y + 20)});
    } else {
      shape.MoveTo(Pixel(x, y + 20)).LinesTo({Pixel(x + 10, y), Pixel(x + 20, y + 20)});
    }
    shape.Close();
    ASSERT_EQ(device_.FillPath(shape.get(), clip.get(), &red, nullptr, 0x0D0D, FP_ALTERNATEMODE),
              TRUE);
  }
  device_.PlayInto(&backEnd_);

  int replaced = 0;
  int painted = 0;
  int closedInClip = 0;
  int closed = 0;
  for (const XLOperator& op : Drawn()) {
    // The count restarts with every new path, so at the clip operator it holds the closed
    // sub-paths of the clip path alone and none from a drawn shape.
    if (op.code == xl::kNewPath) closed = 0;
    if (op.code == xl::kCloseSubPath) ++closed;
    if (op.code == xl::kPaintPath) ++painted;
    if (op.code == xl::kSetClipReplace) {
      ++replaced;
      closedInClip = closed;
      EXPECT_EQ(painted, 0) << "the clip goes before the first drawing";
    }
    // The region must not be replaced by, or combined with, a rectangular clip.
    EXPECT_NE(op.code, xl::kSetClipRectangle);
  }
  EXPECT_EQ(replaced, 1);
  EXPECT_EQ(closedInClip, 1) << "the disc's outline, not a sub-path per run";
  EXPECT_EQ(painted, 100);
}

TEST_F(GNTPrinterDevicePclXlTest, AClipPathMadeBeforeIsSentAgainAfterAnotherClip) {
  // Region A, region B, region A again: the third fill reuses A's clip path
  // and must put it back in force, not stay under B.
  SetOptionFlag(device_);
  StartPage();
  auto rows = [](LONG left) {
    std::vector<RECTL> rects;
    for (LONG i = 0; i < 3; ++i)
      rects.push_back(RECTL{left + i * 10, i * 10, left + 100, i * 10 + 10});
    return rects;
  };
  ScopedClip a(rows(0));
  ScopedClip b(rows(300));
  // Three rectangles would otherwise go as a rectangle list even with the option flag set, so path
  // mode is forced to get clip paths.
  a.get()->iMode = TC_PATHOBJ;
  b.get()->iMode = TC_PATHOBJ;
  BRUSHOBJ red{0x00FF0000, nullptr, 0};
  // Nothing is played until the loop is over, so the third fill asks for region A while the clip
  // of the first is still waiting to be applied.
  for (CLIPOBJ* clip : {a.get(), b.get(), a.get()}) {
    ScopedPath box;
    // The corner at (390, 50) makes this a trapezoid, so it is drawn as a path and not as a
    // rectangle command.
    box.MoveTo(Pixel(0, 0)).LinesTo({Pixel(400, 0), Pixel(390, 50), Pixel(0, 50)}).Close();
    ASSERT_EQ(device_.FillPath(box.get(), clip, &red, nullptr, 0x0D0D, 0), TRUE);
  }
  device_.PlayInto(&backEnd_);

  int replaced = 0;
  for (const XLOperator& op : Drawn()) replaced += op.code == xl::kSetClipReplace ? 1 : 0;
  EXPECT_EQ(replaced, 3);
}

TEST_F(GNTPrinterDevicePclXlTest, SharedAttributesComeBackIntoForceAfterOthers) {
  // Each stroke is played as soon as it is made, as the printer plays them:
  // the round cap, the join, the raster operation and the page clip of the
  // first stroke are the same objects in the third, and the round cap must
  // still replace the square one of the second.
  StartPage();
  BRUSHOBJ black{0, nullptr, 0};
  std::vector<GGraphicBundle*> bundles;
  for (ULONG cap : {ENDCAP_ROUND, ENDCAP_SQUARE, ENDCAP_ROUND}) {
    ScopedPath line;
    line.MoveTo(Pixel(10, 10)).LinesTo({Pixel(100, 40)});
    LINEATTRS attributes{};
    attributes.iJoin = JOIN_BEVEL;
    attributes.iEndCap = cap;
    attributes.elWidth.l = 3;
    ASSERT_EQ(
        device_.StrokePath(line.get(), nullptr, nullptr, &black, nullptr, &attributes, 0x0D0D),
        TRUE);
    GCommandBase* command = device_.submitted.back().get();
    // The bundle pointers are borrowed; they stay good to the end of the test because the
    // submitted list keeps the commands.
    bundles.push_back(DrawingDevice::BundleOf(command));
    ASSERT_NE(bundles.back(), nullptr);
    // The bundle goes first so that its attributes are in force when the command draws. Applying
    // it at once, and not after the loop, means the first round cap has already been sent when the
    // third stroke asks for it again.
    bundles.back()->ApplyTo(&backEnd_);
    ASSERT_EQ(command->Play(&backEnd_), 0);
  }
  // These compare addresses, not styles: equal attributes are the same shared object, and only the
  // cap, which differs in the second stroke, is a separate one.
  EXPECT_EQ(bundles[2]->GetCap(), bundles[0]->GetCap());
  EXPECT_NE(bundles[1]->GetCap(), bundles[0]->GetCap());
  EXPECT_EQ(bundles[2]->GetJoint(), bundles[1]->GetJoint());
  EXPECT_EQ(bundles[2]->GetRasterOperation(), bundles[0]->GetRasterOperation());
  EXPECT_EQ(bundles[2]->GetClip(), bundles[0]->GetClip());
  EXPECT_EQ(bundles[2]->GetBrush(), bundles[0]->GetBrush());

  std::vector<double> caps;
  for (const XLOperator& op : Drawn()) {
    // If the shared round cap were skipped as already sent, the list would end after 1 and 2, and
    // the third line would be drawn with square ends.
    if (op.code == xl::kSetLineCap) caps.push_back(op.Number(xl::kLineCapStyle));
  }
  EXPECT_EQ(caps, (std::vector<double>{1, 2, 1}));  // round, square, round
}

}  // namespace
