// The entry points' routing: which route a call takes, what reaches the
// device (or the engine) on each, the conversions for a device that takes
// clip regions only as rectangle lists, and the failure values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ddi/DdiClip.h"
#include "ddi/DdiFont.h"
#include "ddi/DdiHost.h"
#include "ddi/DdiPath.h"
#include "ddi/DdiPrinter.h"
#include "ddi/DdiSurface.h"
#include "tests/core/pdl/OcelinPageFixture.h"
#include "tests/gfx/winnt/DrawingDeviceFixture.h"
#include "winnt/DrvEntry.h"
#include "winnt/DrvRoutingPriv.h"
#include "winnt/GNTPrinterDevice.h"
#include "winnt/GPdevRecord.h"

namespace {

using drawing::Pixel;
using drawing::ScopedClip;
using drawing::ScopedPath;
using drawing::ScopedSurface;

// A point in 28.4 as a comparable pair, and a path's points, one list per
// sub-path.
using Point = std::pair<FIX, FIX>;
using Outline = std::vector<std::vector<Point>>;

// Scales whole pixels to 28.4 fixed point, where one pixel is 16 units, so At(20, 30) is (320,
// 480) and compares directly with the raw path coordinates that Of() returns.
Point At(LONG x, LONG y) { return Point{x * 16, y * 16}; }
Point Of(const POINTFIX& point) { return Point{point.x, point.y}; }
std::vector<LONG> Edges(const RECTL& rect) {
  return {rect.left, rect.top, rect.right, rect.bottom};
}

// Reads a path back through the engine's own enumeration. PATHOBJ_bEnum returns FALSE together
// with the last batch, so the loop stores each batch before it tests the result; testing first
// would lose the end of the path. A null path gives an empty outline.
Outline OutlineOf(PATHOBJ* path) {
  Outline outline;
  if (path == nullptr) return outline;
  PATHOBJ_vEnumStart(path);
  BOOL more = FALSE;
  do {
    PATHDATA data{};
    more = PATHOBJ_bEnum(path, &data);
    // A long sub-path can arrive in several batches, and just the first of them carries
    // PD_BEGINSUBPATH. Later batches extend the list already open. The empty() test keeps back()
    // valid should the first batch come without the flag.
    if ((data.flags & PD_BEGINSUBPATH) != 0 || outline.empty()) outline.emplace_back();
    for (ULONG i = 0; i < data.count; ++i) outline.back().push_back(Of(data.pptfx[i]));
  } while (more != FALSE);
  return outline;
}

// A device behind a device surface of its own, recording what reaches its
// drawing operations.
class RoutingDevice : public GNTPrinterDevice {
 public:
  // The record points to this object and the surface points to the record, which is the chain
  // DeviceOfSurface follows from a SURFOBJ back to the device. Both addresses lie inside the
  // object, so a RoutingDevice must stay where it was built: a copy would still lead to the
  // original.
  RoutingDevice() : GNTPrinterDevice(nullptr, u"Routing Printer", u"KQ Model 5", u"LPT1:") {
    record_.device = this;
    SetPdevRecord(&record_);
    surface.iType = STYPE_DEVICE;
    surface.dhpdev = &record_;
    surface.sizlBitmap = SIZEL{1000, 1000};
    SetGraphicsMode(0);
  }

  // The bounds and complexity are copied during the call because the driver may pass a clip that
  // does not outlive it. The clip pointer is kept for comparing identity or null and should not be
  // followed after the call.
  struct Fill {
    Outline outline;
    CLIPOBJ* clip;
    RECTL clipBounds;
    BYTE clipComplexity;
    MIX mix;
    FLONG options;
  };
  // The source's size and bits are examined during the call for the same reason: a bitmap made for
  // a single transfer may be gone by the time the test looks. The pointers are kept for
  // comparison.
  struct Blt {
    SURFOBJ* source;
    CLIPOBJ* clip;
    ROP4 rop4;
    RECTL target;
    POINTL sourcePoint;
    SIZEL sourceSize;
    bool sourceWhite;  // every byte of the source's bits 0xFF
  };
  // On a raster page the driver hands over brushes other than the engine's, so the colours are
  // copied here and the brush pointer serves just to tell whether it is the caller's own.
  struct Text {
    RECTL* extra;
    RECTL* opaque;
    BRUSHOBJ* foreground;
    ULONG foregroundColour;
    ULONG opaqueColour;
  };
  struct Stroke {
    Outline outline;
    CLIPOBJ* clip;
  };

  BOOL FillPath(PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ*, POINTL*, MIX mix, FLONG options) override {
    // Throwing before the push_back means that a failing fill leaves no record and is not counted
    // by DeviceCalls.
    ThrowFailure();
    fills.push_back(Fill{OutlineOf(path), clip, clip != nullptr ? clip->rclBounds : RECTL{},
                         clip != nullptr ? clip->iDComplexity : BYTE{0}, mix, options});
    return TRUE;
  }
  BOOL BitBlt(SURFOBJ* source, SURFOBJ*, CLIPOBJ* clip, XLATEOBJ*, RECTL* target,
              POINTL* sourcePoint, POINTL*, BRUSHOBJ*, POINTL*, ROP4 rop4) override {
    Blt blt{source,
            clip,
            rop4,
            target != nullptr ? *target : RECTL{},
            sourcePoint != nullptr ? *sourcePoint : POINTL{},
            SIZEL{},
            false};
    // A source without bits in memory keeps the size 0 by 0 and sourceWhite false, so a test
    // expecting white also proves that a bitmap was passed.
    if (source != nullptr && source->pvBits != nullptr) {
      blt.sourceSize = source->sizlBitmap;
      const auto* bits = static_cast<const uint8_t*>(source->pvBits);
      // The scan runs over cjBits, which takes in the padding at the end of each row. The test for
      // white therefore holds when the whole buffer was filled, not just the visible pixels.
      blt.sourceWhite =
          std::all_of(bits, bits + source->cjBits, [](uint8_t b) { return b == 0xFF; });
    }
    blts.push_back(blt);
    return TRUE;
  }
  BOOL StrokePath(PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*,
                  MIX) override {
    strokes.push_back(Stroke{OutlineOf(path), clip});
    return TRUE;
  }
  BOOL StrokeAndFillPath(PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*, BRUSHOBJ*, POINTL*,
                         MIX, FLONG) override {
    ++strokeAndFills;
    return TRUE;
  }
  BOOL Paint(CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX) override {
    ++paints;
    return TRUE;
  }
  BOOL TextOut(STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL* extra, RECTL* opaque, BRUSHOBJ* foreground,
               BRUSHOBJ* opaqueBrush, POINTL*, MIX) override {
    texts.push_back(Text{extra, opaque, foreground,
                         foreground != nullptr ? foreground->iSolidColor : 0,
                         opaqueBrush != nullptr ? opaqueBrush->iSolidColor : 0});
    return TRUE;
  }
  BOOL RealizeBrush(BRUSHOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG) override {
    ++realizations;
    return TRUE;
  }
  BOOL StartPage(SURFOBJ*) override {
    ThrowFailure();
    return TRUE;
  }

  // Adds up the recorded drawing, text and brush calls, so one comparison with 0 shows that none
  // of them reached the device. StartPage is left out of the sum.
  size_t DeviceCalls() const {
    return fills.size() + blts.size() + strokes.size() + texts.size() +
           static_cast<size_t>(strokeAndFills + paints + realizations);
  }

  SURFOBJ surface{};
  std::vector<Fill> fills;
  std::vector<Blt> blts;
  std::vector<Stroke> strokes;
  std::vector<Text> texts;
  int strokeAndFills = 0;
  int paints = 0;
  int realizations = 0;
  // What FillPath and StartPage throw.
  enum class Failure { kNone, kOutOfMemory, kOther };
  // Set after construction, so one device class serves both the ordinary tests and those for
  // exceptions.
  Failure failure = Failure::kNone;

 private:
  // Two exception types are needed because the entry points translate them to different engine
  // errors: std::bad_alloc becomes ERROR_OUTOFMEMORY and the other one ERROR_GEN_FAILURE.
  void ThrowFailure() const {
    if (failure == Failure::kOutOfMemory) throw std::bad_alloc();
    if (failure == Failure::kOther) throw std::runtime_error("drawing failed");
  }

  GPdevRecord record_;
};

// Rectangles stacked top-down, each starting where the last ended: the
// left edge steps in once, the right edge out and back in.
const std::vector<RECTL> kStaircase = {{10, 0, 50, 10}, {20, 10, 60, 20}, {20, 20, 40, 30}};
// Its outline, from the bottom-left corner up the left side, across the
// top and down the right side.
const Outline kStaircaseOutline = {{At(20, 30), At(20, 10), At(10, 10), At(10, 0), At(50, 0),
                                    At(50, 10), At(60, 10), At(60, 20), At(40, 20), At(40, 30)}};
// Both rectangles cover rows 0 to 10 and leave x 10 to 20 open between them. No single top-down
// stack describes that, and a horizontal line through them is visible in two runs.
const std::vector<RECTL> kSideBySide = {{0, 0, 10, 10}, {20, 0, 30, 10}};

// --- Routes ------------------------------------------------------------------------------------

TEST(RouteTest, ChooseRouteByKindGraphicsModeAndBandPass) {
  struct Case {
    const char* name;
    int32_t kind;
    int32_t mode;
    int32_t banding;
    int32_t firstPass;
    int32_t expected;
  };
  // Modes 0 and 1 send drawing straight to the device whatever the band pass, as the path in mode
  // 0 shows. Text differs: on later passes in a vector mode it is dropped, since it would
  // otherwise be printed once per band. In mode 2 text still goes to the device on the first pass
  // while other drawing goes to the band; in mode 3 text goes to the band too.
  const Case cases[] = {
      {"control calls always go to the device", kKindControl, 3, 1, 0, kRouteDevice},
      {"text in a vector mode", kKindText, 0, 0, 1, kRouteDevice},
      {"text of a later band pass in a vector mode", kKindText, 1, 1, 0, kRouteDrop},
      {"text in mode 2 without banding", kKindText, 2, 0, 0, kRouteDevice},
      {"text in mode 2, first band pass", kKindText, 2, 1, 1, kRouteDevice},
      {"text in mode 2, later band pass", kKindText, 2, 1, 0, kRouteBandWithoutText},
      {"text in mode 3", kKindText, 3, 0, 1, kRouteBand},
      {"brush in a vector mode", kKindBrush, 1, 0, 1, kRouteDevice},
      {"brush in mode 2", kKindBrush, 2, 0, 1, kRouteBand},
      {"path in mode 0", kKindDrawing, 0, 1, 0, kRouteDevice},
      {"path in mode 3", kKindDrawing, 3, 0, 1, kRouteBand},
      {"paint in mode 1", kKindPaint, 1, 0, 1, kRouteDevice},
      {"paint in mode 2", kKindPaint, 2, 1, 0, kRouteBand},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseRoute(c.kind, c.mode, c.banding, c.firstPass), c.expected) << c.name;
  }
}

TEST(RouteTest, RouteSurfaceFindsTheDeviceOnlyBehindDeviceSurfaces) {
  RoutingDevice device;
  ScopedSurface bitmap(8, 8, BMF_24BPP);
  bitmap->dhpdev = device.surface.dhpdev;  // even with a PDEV, a bitmap is not the driver's

  EXPECT_EQ(DeviceOfSurface(&device.surface), &device);
  EXPECT_EQ(DeviceOfSurface(bitmap.get()), nullptr);
  EXPECT_EQ(DeviceOfSurface(nullptr), nullptr);

  // RouteSurface takes the surface by address because a route can replace it with another one to
  // draw on. The test passes a local pointer and checks afterwards whether it was changed.
  SURFOBJ* target = bitmap.get();
  // Without a device the answer is the engine bitmap route even for a control call, which
  // ChooseRoute would send to the device. The missing device is thus decided before the kind of
  // call.
  EXPECT_EQ(RouteSurface(nullptr, &target, kKindControl), kRouteEngineBitmap);
  target = &device.surface;
  EXPECT_EQ(RouteSurface(&device, &target, kKindDrawing), kRouteDevice);

  // A raster page's band has no bitmap (the driver does not band): the call
  // is dropped and the caller's surface stays.
  device.SetGraphicsMode(2);
  EXPECT_EQ(RouteSurface(&device, &target, kKindDrawing), kRouteDrop);
  EXPECT_EQ(target, &device.surface);
  // Text in mode 2 needs no band, so the missing bitmap that dropped the drawing call does not
  // matter to it.
  EXPECT_EQ(RouteSurface(&device, &target, kKindText), kRouteDevice);
}

// --- Helpers -------------------------------------------------------------------------------------

TEST(RoutingHelpersTest, PatternOnlyRop3sMapToTheirMixes) {
  // A ROP3 that ignores the source gives equal results for source 0 and 1, so bits 7-6 repeat bits
  // 5-4 and bits 3-2 repeat bits 1-0. The mix is one more than bits 5, 4, 1, 0 read as a number.
  // For 0xA5 these are 1, 0, 0, 1, which is 9, so the mix is 10; for 0xF0 they are 1, 1, 0, 0,
  // which is 12, so the mix is 13.
  const std::pair<uint32_t, ULONG> patternOnly[] = {
      {0x00, 1}, {0x05, 2},  {0x0A, 3},  {0x0F, 4},  {0x50, 5},  {0x55, 6},  {0x5A, 7},  {0x5F, 8},
      {0xA0, 9}, {0xA5, 10}, {0xAA, 11}, {0xAF, 12}, {0xF0, 13}, {0xF5, 14}, {0xFA, 15}, {0xFF, 16},
  };
  // Counting the nonzero results over the whole byte range catches extra mappings, which the table
  // alone would miss. Zero can stand for "no mix" because mixes run from 1 to 16.
  int mapped = 0;
  for (uint32_t rop3 = 0; rop3 < 256; ++rop3) {
    if (MixFromPatternRop3(rop3) != 0) ++mapped;
  }
  EXPECT_EQ(mapped, 16) << "every other ROP3 uses the source or is not a pattern mix";
  for (const auto& [rop3, mix] : patternOnly) EXPECT_EQ(MixFromPatternRop3(rop3), mix) << rop3;
  EXPECT_EQ(MixFromPatternRop3(0xCC), 0u) << "source copy";
  // The low byte is a valid pattern ROP3, so this fails if the function masks its argument to 8
  // bits instead of rejecting the value.
  EXPECT_EQ(MixFromPatternRop3(0x1F0), 0u) << "not a ROP3";
}

TEST(RoutingHelpersTest, ClipLineRunPoints) {
  struct Case {
    const char* name;
    POINTFIX a;
    POINTFIX b;
    LONG index;
    POINTFIX expected;
  };
  // The index counts pixels along the longer axis, 16 units each, and the other axis follows in
  // proportion. In the shallow case index 5 is 80 units along: x is 16 + 80 = 96 and y is 16 + 80
  // * 80 / 160 = 56. In the steep case index 3 moves y by -48 to 152 and x by -10 * 48 / 160 = -3
  // to 97. A line of length 0 has no longer axis to divide by and gives its start point.
  const Case cases[] = {
      {"horizontal", {0, 0}, {160, 0}, 3, {48, 0}},
      {"shallow diagonal", {16, 16}, {176, 96}, 5, {96, 56}},
      {"steep, going up and left", {100, 200}, {90, 40}, 3, {97, 152}},
      {"division truncates toward zero", {0, 0}, {-7, 160}, 1, {0, 16}},
      {"product beyond 32 bits",
       {0, 0},
       {0x10000000, 0x10000000},
       0x01000000,
       {0x10000000, 0x10000000}},
      {"line of length 0", {5, 5}, {5, 5}, 2, {5, 5}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Of(ClipLineRunPoint(c.a, c.b, c.index)), Of(c.expected)) << c.name;
  }
}

TEST(RoutingHelpersTest, PathIsRectangleOnlyForOneClosedAxisParallelFigure) {
  struct Case {
    const char* name;
    // The builders capture nothing, so the lambdas convert to plain function pointers. Each case
    // fills a fresh path, because points of an earlier case would count as a second figure.
    void (*build)(ScopedPath&);
    bool expected;
  };
  const Case cases[] = {
      {"four corners, horizontal edge first",
       [](ScopedPath& p) {
         p.MoveTo(Pixel(10, 20)).LinesTo({Pixel(50, 20), Pixel(50, 60), Pixel(10, 60)}).Close();
       },
       true},
      {"five points back to the start",
       [](ScopedPath& p) {
         p.MoveTo(Pixel(10, 20))
             .LinesTo({Pixel(50, 20), Pixel(50, 60), Pixel(10, 60), Pixel(10, 20)})
             .Close();
       },
       true},
      {"vertical edge first",
       [](ScopedPath& p) {
         p.MoveTo(Pixel(10, 20)).LinesTo({Pixel(10, 60), Pixel(50, 60), Pixel(50, 20)}).Close();
       },
       true},
      {"triangle",
       [](ScopedPath& p) {
         p.MoveTo(Pixel(10, 20)).LinesTo({Pixel(50, 20), Pixel(50, 60)}).Close();
       },
       false},
      {"skewed quadrilateral",
       [](ScopedPath& p) {
         p.MoveTo(Pixel(10, 20)).LinesTo({Pixel(50, 20), Pixel(55, 60), Pixel(10, 60)}).Close();
       },
       false},
      {"open figure",
       [](ScopedPath& p) {
         // These are the corners of the accepted first case without the Close call, so the closing
         // flag alone decides the result.
         p.MoveTo(Pixel(10, 20)).LinesTo({Pixel(50, 20), Pixel(50, 60), Pixel(10, 60)});
       },
       false},
      {"two rectangles",
       [](ScopedPath& p) {
         p.MoveTo(Pixel(10, 20)).LinesTo({Pixel(50, 20), Pixel(50, 60), Pixel(10, 60)}).Close();
         p.MoveTo(Pixel(70, 20)).LinesTo({Pixel(90, 20), Pixel(90, 60), Pixel(70, 60)}).Close();
       },
       false},
  };
  for (const Case& c : cases) {
    ScopedPath path;
    c.build(path);
    RECTL bounds{};
    EXPECT_EQ(PathIsRectangle(path.get(), &bounds), c.expected) << c.name;
    // The bounds are compared just for accepted paths. They come back in whole pixels although the
    // path holds 28.4 coordinates: 160 to 800 across becomes 10 to 50.
    if (c.expected) {
      EXPECT_EQ(Edges(bounds), Edges(RECTL{10, 20, 50, 60})) << c.name;
    }
  }
  ScopedPath curved;
  curved.MoveTo(Pixel(0, 0)).CurvesTo({Pixel(5, 0), Pixel(10, 0), Pixel(10, 10)}).Close();
  EXPECT_FALSE(PathIsRectangle(curved.get(), nullptr)) << "curves";
}

TEST(RoutingHelpersTest, ClipRegionToPolygonFollowsAStaircase) {
  ScopedClip staircase(kStaircase);
  GEnginePath polygon(ClipRegionToPolygon(staircase.get()));
  ASSERT_NE(polygon, nullptr);
  // Only changes of an edge give points. Rows two and three share the left edge 20, so the left
  // side runs straight from (20, 30) to (20, 10) before it steps out to 10. The right side changes
  // at y 10 and y 20 and adds two points each time.
  EXPECT_EQ(OutlineOf(polygon.get()), kStaircaseOutline);

  ScopedClip single({{5, 6, 7, 9}});
  GEnginePath box(ClipRegionToPolygon(single.get()));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(OutlineOf(box.get()), (Outline{{At(5, 9), At(5, 6), At(7, 6), At(7, 9)}}));
}

TEST(RoutingHelpersTest, ClipRegionToPolygonRefusesRegionsThatAreNotOneStack) {
  struct Case {
    const char* name;
    std::vector<RECTL> rects;
  };
  // Each case breaks one condition of a stack. Side by side, the second rectangle starts at the
  // top of the first, not at its bottom. With the gap, row two starts at 12 where row one ended at
  // 10. At the corner the rows do meet at y 10, but x 0 to 10 and x 10 to 20 share no stretch of
  // edge, so the outline would pinch to a point.
  const Case cases[] = {
      {"side by side on one row", kSideBySide},
      {"a gap between rows", {{0, 0, 10, 10}, {0, 12, 10, 20}}},
      {"rows touching only at a corner", {{0, 0, 10, 10}, {10, 10, 20, 20}}},
      {"no rectangle", {}},
  };
  for (const Case& c : cases) {
    ScopedClip clip(c.rects);
    GEnginePath polygon(ClipRegionToPolygon(clip.get()));
    EXPECT_EQ(polygon, nullptr) << c.name;
  }
}

TEST(RoutingHelpersTest, ClipRegionToPolygonHoldsAtMost254LeftEdgeSteps) {
  // Rows whose left edge alternates: each step takes two of the left side's
  // 510 positions, and its bottom corner one more.
  auto zigzag = [](int rows) {
    // The left edge alternates between 0 and 1 while the right edge stays at 100, so just the left
    // side uses up positions.
    std::vector<RECTL> rects;
    for (int i = 0; i < rows; ++i) rects.push_back(RECTL{i % 2, i, 100, i + 1});
    return rects;
  };
  // 255 rows have 254 steps, which take 508 positions, and the bottom corner makes 509, within the
  // 510. One row more needs 255 * 2 + 1 = 511 and is refused with a null path rather than a
  // shortened polygon.
  ScopedClip fits(zigzag(255));
  GEnginePath polygon(ClipRegionToPolygon(fits.get()));
  ASSERT_NE(polygon, nullptr);
  // Each of the 254 steps adds two points, and the four outer corners complete the polygon: 512
  // points.
  EXPECT_EQ(OutlineOf(polygon.get())[0].size(), 2u * 254 + 4);
  ScopedClip tooMany(zigzag(256));
  EXPECT_EQ(GEnginePath(ClipRegionToPolygon(tooMany.get())), nullptr);
}

TEST(RoutingHelpersTest, BitmapRowsArePaddedTo32Bits) {
  // Bits are rounded up to whole 32-bit units. 33 pixels at 1 bit need two units, 8 bytes; 9
  // pixels at 4 bits are 36 bits, also 8 bytes; 5 pixels at 24 bits are 15 bytes and become 16.
  // Three pixels at 32 bits fill their units exactly and get no padding.
  EXPECT_EQ(RowBytesOfFormat(BMF_1BPP, 33), 8);
  EXPECT_EQ(RowBytesOfFormat(BMF_4RLE, 9), 8);
  EXPECT_EQ(RowBytesOfFormat(BMF_8BPP, 5), 8);
  EXPECT_EQ(RowBytesOfFormat(BMF_24BPP, 5), 16);
  EXPECT_EQ(RowBytesOfFormat(BMF_32BPP, 3), 12);
  EXPECT_EQ(BitsPerPixelOfFormat(0), 1u) << "unknown formats count as 1 bit";
}

// --- Entry points on a device ------------------------------------------------------------------

TEST(DrvRoutingTest, PatternTransferThroughComplexClipBecomesPolygonFill) {
  RoutingDevice device;
  ScopedClip clip(kStaircase);
  // The target encloses the whole staircase, which reaches from x 10 to 60 and y 0 to 30, so the
  // expected outline is that of the region with nothing cut off by the target.
  RECTL target{0, 0, 100, 100};
  BRUSHOBJ brush{0x123456, nullptr, 0};
  EXPECT_EQ(DrvBitBlt(&device.surface, nullptr, nullptr, clip.get(), nullptr, &target, nullptr,
                      nullptr, &brush, nullptr, 0xF0F0),
            TRUE);
  ASSERT_EQ(device.fills.size(), 1u);
  EXPECT_TRUE(device.blts.empty());
  // A ROP4 holds the foreground ROP3 in its low byte and the background ROP3 in its high byte, and
  // a MIX is laid out the same way. Both halves of 0xF0F0 map to mix 13, which gives 0x0D0D.
  EXPECT_EQ(device.fills[0].mix, (13u << 8) | 13u);
  EXPECT_EQ(device.fills[0].options, FP_WINDINGMODE);
  EXPECT_EQ(device.fills[0].clip, nullptr) << "the polygon is the clip";
  EXPECT_EQ(device.fills[0].outline, kStaircaseOutline);
}

// --- Pattern transfers under a clip path, as the printer fills them ---------------------------

// A path the page painted: its polygons (each closed implicitly) in page
// units and the fill rule in force.
struct PaintedPath {
  std::vector<std::vector<std::pair<double, double>>> polygons;
  bool evenOdd = false;

  // Whether the printer paints the point: its winding number over all
  // polygons, judged by the fill rule.
  bool Covers(double x, double y) const {
    // Follows a ray from the point to the right and adds 1 for each edge crossing it with rising y
    // and -1 for each with falling y. A point inside two squares drawn the same way round gets 2
    // or -2: painted under the winding rule, left empty under even-odd.
    int winding = 0;
    for (const auto& polygon : polygons) {
      for (size_t i = 0; i < polygon.size(); ++i) {
        const auto& [x0, y0] = polygon[i];
        const auto& [x1, y1] = polygon[(i + 1) % polygon.size()];
        // Counting an end point at the ray's own height as not beyond it lets a vertex on the ray
        // count once where an edge chain passes through. The test also skips horizontal edges, so
        // the division below has no zero divisor.
        if ((y0 <= y) == (y1 <= y)) continue;
        const double crossing = x0 + (y - y0) * (x1 - x0) / (y1 - y0);
        if (crossing > x) winding += y1 > y0 ? 1 : -1;
      }
    }
    // The winding can be negative, and -1 % 2 is -1 in C++, so the remainder is compared with 0
    // rather than 1.
    return evenOdd ? winding % 2 != 0 : winding != 0;
  }
};

// The line paths a page paints, read from its operators: SetCursor starts
// a polygon, LinePath and LineRelPath (an end point or embedded points)
// extend it; the fill rule starts as non-zero winding.
std::vector<PaintedPath> PaintedPaths(const std::vector<XLOperator>& ops) {
  std::vector<PaintedPath> painted;
  PaintedPath current;
  bool evenOdd = false;
  double x = 0;
  double y = 0;
  for (const XLOperator& op : ops) {
    switch (op.code) {
      case xl::kSetFillMode:
        // The fill rule belongs to the page rather than to a path: NewPath does not reset it. It
        // is therefore kept outside the current path and stamped on at PaintPath, which lets a
        // rule left over from an earlier fill show up in the next one.
        evenOdd = op.Number(xl::kFillMode) == 1;
        break;
      case xl::kNewPath:
        current = PaintedPath{};
        break;
      case xl::kSetCursor:
        x = op.Number(xl::kPoint, 0);
        y = op.Number(xl::kPoint, 1);
        current.polygons.push_back({{x, y}});
        break;
      case xl::kLinePath:
      case xl::kLineRelPath: {
        // A line without a SetCursor since NewPath continues from the last position, which NewPath
        // leaves in place. The new polygon starts there, and back() below has something to return.
        if (current.polygons.empty()) current.polygons.push_back({{x, y}});
        const bool relative = op.code == xl::kLineRelPath;
        std::vector<std::pair<double, double>> points;
        if (op.Has(xl::kEndPoint)) {
          points.emplace_back(op.Number(xl::kEndPoint, 0), op.Number(xl::kEndPoint, 1));
        } else {
          // Point types: 0 ubyte, 1 sbyte, 2 uint16, 3 sint16 (little-endian).
          const int type = static_cast<int>(op.Number(xl::kPointType));
          const size_t size = type < 2 ? 1 : 2;
          // The argument counts coordinates, not bytes. Two-byte values are put together low byte
          // first, so the bytes FE FF read as 65534 for type 2 and as -2 for type 3.
          auto element = [&](size_t at) -> double {
            const uint8_t* p = op.data.data() + at * size;
            if (size == 1) return type == 0 ? p[0] : static_cast<int8_t>(p[0]);
            const uint16_t value = static_cast<uint16_t>(p[0] | p[1] << 8);
            return type == 2 ? value : static_cast<int16_t>(value);
          };
          const size_t count = static_cast<size_t>(op.Number(xl::kNumberOfPoints));
          // Point i ends at byte (2 * i + 2) * size, so three points of 16-bit coordinates need 12
          // bytes. The loop stops early when the embedded data is shorter than the count says,
          // rather than reading beyond it.
          for (size_t i = 0; i < count && (2 * i + 2) * size <= op.data.size(); ++i)
            points.emplace_back(element(2 * i), element(2 * i + 1));
        }
        // Relative points each start from the one before, not from the first cursor position: from
        // (10, 10), the offsets (5, 0) and (0, 5) lead to (15, 10) and then (15, 15). The final
        // position stays in x and y for the next operator.
        for (const auto& [px, py] : points) {
          x = relative ? x + px : px;
          y = relative ? y + py : py;
          current.polygons.back().emplace_back(x, y);
        }
        break;
      }
      case xl::kPaintPath:
        current.evenOdd = evenOdd;
        painted.push_back(current);
        break;
      default:
        break;
    }
  }
  return painted;
}

class DrvRoutingPclXlTest : public OcelinPageTest {
 protected:
  // The back end comes from the base class, so it is constructed before this device and outlives
  // it.
  drawing::PlayingDevice device_{&backEnd_, 0};
};

TEST_F(DrvRoutingPclXlTest, FillsOfAnEvenOddClipPathLeaveItsHolesEmpty) {
  // A clip path the engine keeps as a path (a region too large to list),
  // filled under the even-odd rule: a self-crossing star, whose centre lies
  // inside twice, and a ring of two squares drawn the same way round. A
  // pattern transfer, a rectangle filled under the winding rule and a paint
  // each become a fill of the clip's path; before each, a triangle filled
  // under the winding rule leaves that rule in force on the page.
  using Points = std::vector<std::pair<LONG, LONG>>;
  struct Case {
    const char* name;
    std::vector<Points> figures;
    std::pair<double, double> hole;
    std::pair<double, double> inside;
  };
  // The hole of each figure has winding 2 and the inside point winding 1. The star's centre is
  // enclosed twice by its one crossing line and the ring's centre once by each square. Under the
  // winding rule both holes would be painted, so the checks below tell the two rules apart.
  const Case cases[] = {
      {"star", {{{200, 50}, {288, 321}, {57, 154}, {343, 154}, {112, 321}}}, {200, 200}, {200, 80}},
      {"ring",
       {{{100, 100}, {300, 100}, {300, 300}, {100, 300}},
        {{150, 150}, {250, 150}, {250, 250}, {150, 250}}},
       {200, 200},
       {120, 200}},
  };
  const char* const calls[] = {"pattern transfer", "rectangle fill", "paint"};
  BRUSHOBJ brush{0x00FF0000, nullptr, 0};
  ScopedPath triangle;
  triangle.MoveTo(Pixel(500, 500)).LinesTo({Pixel(520, 500), Pixel(510, 520)}).Close();
  // The page keeps its last fill rule. Without this triangle, a second fill that failed to select
  // even-odd would inherit it from the first and the mistake would go unnoticed.
  auto windingInForce = [&] {
    EXPECT_EQ(DrvFillPath(&device_.surface, triangle.get(), nullptr, &brush, nullptr, 0x0D0D,
                          FP_WINDINGMODE),
              TRUE);
  };
  StartPage();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedPath outline;
    for (const Points& figure : c.figures) {
      outline.MoveTo(Pixel(figure[0].first, figure[0].second));
      std::vector<POINTFIX> rest;
      for (size_t i = 1; i < figure.size(); ++i)
        rest.push_back(Pixel(figure[i].first, figure[i].second));
      outline.LinesTo(rest).Close();
    }
    const RECTL bounds{50, 50, 350, 330};
    // The callback lists the region as one rectangle covering the full bounds, including the hole.
    // A driver that filled the region's rectangles instead of the clip's path would paint over the
    // hole and fail the checks.
    CLIPOBJ* clip =
        DdiCreatePathClip(outline.get(), bounds, [bounds] { return std::vector<RECTL>{bounds}; });
    ASSERT_NE(clip, nullptr);
    // The rest of the test depends on the clip being kept as a path, so a clip of another mode
    // stops it here instead of passing or failing for other reasons.
    ASSERT_EQ(clip->iMode, TC_PATHOBJ);
    RECTL target{0, 0, 400, 400};
    windingInForce();
    EXPECT_EQ(DrvBitBlt(&device_.surface, nullptr, nullptr, clip, nullptr, &target, nullptr,
                        nullptr, &brush, nullptr, 0xF0F0),
              TRUE);
    ScopedPath rectangle;
    // The rectangle encloses the clip's bounds, so what remains visible is exactly the clip path.
    // The call asks for the winding rule, yet the result must use the path's even-odd rule,
    // because it is the path that gets filled.
    rectangle.MoveTo(Pixel(0, 0)).LinesTo({Pixel(400, 0), Pixel(400, 400), Pixel(0, 400)}).Close();
    windingInForce();
    EXPECT_EQ(DrvFillPath(&device_.surface, rectangle.get(), clip, &brush, nullptr, 0x0D0D,
                          FP_WINDINGMODE),
              TRUE);
    windingInForce();
    EXPECT_EQ(DrvPaint(&device_.surface, clip, &brush, nullptr, 0x0D0D), TRUE);
    // This clip was created by hand for each case, so unlike a ScopedClip it must be deleted here.
    EngDeleteClip(clip);
  }

  // Per case: triangle, transfer, triangle, rectangle, triangle, paint.
  const std::vector<PaintedPath> painted = PaintedPaths(Drawn());
  // Two cases of six fills each. The loop indexes painted and cases by position, so any other
  // count has to stop the test.
  ASSERT_EQ(painted.size(), 12u);
  // Odd indices are the fills under test, and the even one before each is its triangle. Index 9,
  // for example, is case 9 / 6 = 1, the ring, and call 9 % 6 / 2 = 1, the rectangle fill.
  for (size_t i = 1; i < painted.size(); i += 2) {
    const Case& c = cases[i / 6];
    SCOPED_TRACE(std::string(c.name) + ", " + calls[i % 6 / 2]);
    EXPECT_FALSE(painted[i - 1].evenOdd) << "the triangle before it";
    EXPECT_TRUE(painted[i].evenOdd) << "filled with the clip path's own rule";
    // The star must arrive as one polygon and the ring as two in the same fill. Painting the two
    // squares one after the other would fill the hole under either rule.
    EXPECT_EQ(painted[i].polygons.size(), c.figures.size());
    EXPECT_FALSE(painted[i].Covers(c.hole.first, c.hole.second)) << "hole painted";
    EXPECT_TRUE(painted[i].Covers(c.inside.first, c.inside.second));
  }
}

TEST(DrvRoutingTest, OtherTransfersReachTheDeviceUnchanged) {
  ScopedClip staircase(kStaircase);
  ScopedClip sideBySide(kSideBySide);
  ScopedClip rectangle({{0, 0, 50, 50}});
  ScopedSurface source(4, 4, BMF_24BPP);
  struct Case {
    const char* name;
    CLIPOBJ* clip;
    SURFOBJ* source;
    ROP4 rop4;
  };
  // Each case misses one condition for the polygon fill. In 0xCCF0 the foreground half, 0xF0, has
  // a mix but the background half, 0xCC, copies the source; both halves need a mix. A rectangular
  // clip needs no conversion, as the device accepts it directly.
  const Case cases[] = {
      {"region that is no single polygon", sideBySide.get(), nullptr, 0xF0F0},
      {"transfer with a source", staircase.get(), source.get(), 0xCCCC},
      {"background ROP3 that uses the source", staircase.get(), nullptr, 0xCCF0},
      {"rectangular clip", rectangle.get(), nullptr, 0xF0F0},
  };
  for (const Case& c : cases) {
    // A new device for each case starts with empty records, so the count of 1 below refers to this
    // transfer alone.
    RoutingDevice device;
    RECTL target{0, 0, 10, 10};
    POINTL sourcePoint{0, 0};
    EXPECT_EQ(
        DrvBitBlt(&device.surface, c.source, nullptr, c.clip, nullptr, &target,
                  c.source != nullptr ? &sourcePoint : nullptr, nullptr, nullptr, nullptr, c.rop4),
        TRUE)
        << c.name;
    ASSERT_EQ(device.blts.size(), 1u) << c.name;
    EXPECT_TRUE(device.fills.empty()) << c.name;
    EXPECT_EQ(device.blts[0].clip, c.clip) << c.name;
    EXPECT_EQ(device.blts[0].rop4, c.rop4) << c.name;
  }
}

TEST(DrvRoutingTest, RectangleFillThroughComplexClipFillsTheRegion) {
  RoutingDevice device;
  ScopedClip clip(kSideBySide);
  ScopedPath rectangle;
  // The rectangle spans the gap between the two clip rectangles, so the visible part is x 5 to 10
  // and x 20 to 25 on rows 2 to 8.
  rectangle.MoveTo(Pixel(5, 2)).LinesTo({Pixel(25, 2), Pixel(25, 8), Pixel(5, 8)}).Close();
  EXPECT_EQ(DrvFillPath(&device.surface, rectangle.get(), clip.get(), nullptr, nullptr, 0x0D0D,
                        FP_ALTERNATEMODE),
            TRUE);
  ASSERT_EQ(device.fills.size(), 1u);
  // Path and clip change places: the region becomes the path to fill and the rectangle becomes a
  // simple clip. The intersection is the same either way round, but this form needs no complex
  // clip from the device.
  EXPECT_EQ(device.fills[0].outline.size(), 2u) << "the region's two rectangles";
  EXPECT_EQ(device.fills[0].clipComplexity, DC_RECT);
  EXPECT_EQ(Edges(device.fills[0].clipBounds), Edges(RECTL{5, 2, 25, 8}));
  EXPECT_EQ(device.fills[0].options, FP_ALTERNATEMODE);

  ScopedPath triangle;
  triangle.MoveTo(Pixel(5, 2)).LinesTo({Pixel(25, 2), Pixel(25, 8)}).Close();
  // A triangle cannot become a rectangular clip, so the exchange is not possible. FALSE leaves the
  // fill to the engine, and nothing may have been drawn by then, or that part would be painted
  // twice.
  EXPECT_EQ(DrvFillPath(&device.surface, triangle.get(), clip.get(), nullptr, nullptr, 0x0D0D,
                        FP_ALTERNATEMODE),
            FALSE);
  EXPECT_EQ(device.fills.size(), 1u);

  // Under a rectangular clip the same triangle goes through with the caller's own clip, which
  // shows that the refusal came from the region and not from the shape alone.
  ScopedClip simple({{0, 0, 30, 30}});
  EXPECT_EQ(DrvFillPath(&device.surface, triangle.get(), simple.get(), nullptr, nullptr, 0x0D0D,
                        FP_ALTERNATEMODE),
            TRUE);
  ASSERT_EQ(device.fills.size(), 2u);
  EXPECT_EQ(device.fills[1].clip, simple.get());
}

TEST(DrvRoutingTest, CosmeticLineThroughComplexClipBecomesItsVisibleRuns) {
  RoutingDevice device;
  ScopedClip clip(kSideBySide);
  ScopedPath line;
  line.MoveTo(Pixel(0, 5)).LinesTo({Pixel(30, 5)});
  // A zeroed LINEATTRS lacks LA_GEOMETRIC, which makes the line cosmetic.
  LINEATTRS cosmetic{};
  EXPECT_EQ(DrvStrokePath(&device.surface, line.get(), clip.get(), nullptr, nullptr, nullptr,
                          &cosmetic, 0x0D0D),
            TRUE);
  ASSERT_EQ(device.strokes.size(), 1u);
  EXPECT_EQ(device.strokes[0].clip, nullptr);
  // A run names its first and last visible pixel. The clip rectangles exclude their right edges 10
  // and 30, so the runs end at 9 and 29. Each run becomes a sub-path of one stroke, and with the
  // hidden parts already gone the stroke needs no clip.
  EXPECT_EQ(device.strokes[0].outline, (Outline{{At(0, 5), At(9, 5)}, {At(20, 5), At(29, 5)}}));

  ScopedPath outside;
  outside.MoveTo(Pixel(0, 50)).LinesTo({Pixel(30, 50)});
  // A line that lies wholly outside is finished, not refused: TRUE keeps the engine from drawing
  // it by other means.
  EXPECT_EQ(DrvStrokePath(&device.surface, outside.get(), clip.get(), nullptr, nullptr, nullptr,
                          &cosmetic, 0x0D0D),
            TRUE);
  EXPECT_EQ(device.strokes.size(), 1u) << "no visible run: nothing to stroke";

  // A geometric line has a width, so visible runs along its centre line do not describe what the
  // clip leaves of it. The stroke is refused before anything reaches the device.
  LINEATTRS geometric{};
  geometric.fl = LA_GEOMETRIC;
  EXPECT_EQ(DrvStrokePath(&device.surface, line.get(), clip.get(), nullptr, nullptr, nullptr,
                          &geometric, 0x0D0D),
            FALSE);
  // Stroking and filling in one call is refused under a complex clip even with a cosmetic line,
  // since the runs cover just the stroke.
  EXPECT_EQ(DrvStrokeAndFillPath(&device.surface, line.get(), clip.get(), nullptr, nullptr,
                                 &cosmetic, nullptr, nullptr, 0x0D0D, FP_ALTERNATEMODE),
            FALSE);
  EXPECT_EQ(device.strokes.size(), 1u);
  EXPECT_EQ(device.strokeAndFills, 0);
}

TEST(DrvRoutingTest, TextOnARasterPageGoesOutInColoursFromThePalette) {
  RoutingDevice device;
  STROBJ string{};
  // The engine ends a list of extra rectangles with an empty one, so this list holds a single
  // rectangle.
  RECTL extra[2] = {{0, 0, 5, 1}, {}};
  RECTL opaque{0, 0, 10, 10};
  BRUSHOBJ foreground{0, nullptr, 0};
  BRUSHOBJ opaqueBrush{1, nullptr, 0};

  // Vector mode: the engine's arguments as they are.
  EXPECT_EQ(DrvTextOut(&device.surface, &string, nullptr, nullptr, extra, &opaque, &foreground,
                       &opaqueBrush, nullptr, 0x0D0D),
            TRUE);
  ASSERT_EQ(device.texts.size(), 1u);
  EXPECT_EQ(device.texts[0].extra, extra);
  EXPECT_EQ(device.texts[0].opaque, &opaque);
  EXPECT_EQ(device.texts[0].foreground, &foreground);

  // Mode 2: indices turned into colours (without a colour table every index
  // stands for white), no extra or opaque rectangles.
  device.SetGraphicsMode(2);
  EXPECT_EQ(DrvTextOut(&device.surface, &string, nullptr, nullptr, extra, &opaque, &foreground,
                       &opaqueBrush, nullptr, 0x0D0D),
            TRUE);
  ASSERT_EQ(device.texts.size(), 2u);
  EXPECT_EQ(device.texts[1].extra, nullptr);
  EXPECT_EQ(device.texts[1].opaque, nullptr);
  // The colour has to be set in a different brush object, because the engine goes on using its own
  // and expects the index to still be there.
  EXPECT_NE(device.texts[1].foreground, &foreground);
  EXPECT_EQ(device.texts[1].foregroundColour, device.ColorFromIndex(0));
  EXPECT_EQ(device.texts[1].opaqueColour, device.ColorFromIndex(1));
  EXPECT_EQ(foreground.iSolidColor, 0u) << "the engine's brush is left as it was";
}

TEST(DrvRoutingTest, RasterPageWithoutBandBitmapDropsDrawingAsSuccess) {
  RoutingDevice device;
  device.SetGraphicsMode(3);
  ScopedPath path;
  path.MoveTo(Pixel(0, 0)).LinesTo({Pixel(10, 0), Pixel(10, 10)}).Close();
  RECTL target{0, 0, 10, 10};
  BRUSHOBJ brush{0, nullptr, 0};
  STROBJ string{};

  // With no band to draw on, the calls still report TRUE. FALSE would tell the engine that the
  // driver could not handle the drawing, and it could try again in smaller pieces.
  EXPECT_EQ(
      DrvFillPath(&device.surface, path.get(), nullptr, &brush, nullptr, 0x0D0D, FP_ALTERNATEMODE),
      TRUE);
  EXPECT_EQ(DrvStrokePath(&device.surface, path.get(), nullptr, nullptr, &brush, nullptr, nullptr,
                          0x0D0D),
            TRUE);
  EXPECT_EQ(DrvBitBlt(&device.surface, nullptr, nullptr, nullptr, nullptr, &target, nullptr,
                      nullptr, &brush, nullptr, 0xF0F0),
            TRUE);
  EXPECT_EQ(DrvPaint(&device.surface, nullptr, &brush, nullptr, 0x0D0D), TRUE);
  EXPECT_EQ(DrvTextOut(&device.surface, &string, nullptr, nullptr, nullptr, nullptr, &brush,
                       nullptr, nullptr, 0x0D0D),
            TRUE);
  EXPECT_EQ(DrvRealizeBrush(&brush, &device.surface, nullptr, nullptr, nullptr, 0), FALSE)
      << "a brush that is not realized is not reported realized";
  // The sum includes brush realizations, so this also shows that DrvRealizeBrush failed without
  // asking the device.
  EXPECT_EQ(device.DeviceCalls(), 0u);
}

// What was thrown becomes the engine's last error; the drawing is lost, the
// control call fails.
TEST(DrvRoutingTest, ThrownFailuresLoseTheDrawingButFailTheControlCallsWithTheirReason) {
  const struct {
    const char* thrown;
    RoutingDevice::Failure failure;
    ULONG engineError;
  } cases[] = {
      {"std::bad_alloc", RoutingDevice::Failure::kOutOfMemory, ERROR_OUTOFMEMORY},
      {"another exception", RoutingDevice::Failure::kOther, ERROR_GEN_FAILURE},
  };
  for (const auto& c : cases) {
    RoutingDevice device;
    device.failure = c.failure;
    ScopedPath path;
    path.MoveTo(Pixel(0, 0)).LinesTo({Pixel(10, 0), Pixel(10, 10)}).Close();
    // The last error persists between calls, so it is cleared before each one. Otherwise the page
    // call could pass on the error left behind by the fill.
    EngSetLastError(0);
    EXPECT_EQ(DrvFillPath(&device.surface, path.get(), nullptr, nullptr, nullptr, 0x0D0D,
                          FP_ALTERNATEMODE),
              TRUE)
        << c.thrown;
    EXPECT_EQ(EngGetLastError(), c.engineError) << c.thrown << " in a drawing call";
    EngSetLastError(0);
    EXPECT_EQ(DrvStartPage(&device.surface), FALSE) << c.thrown;
    EXPECT_EQ(EngGetLastError(), c.engineError) << c.thrown << " in a page call";
  }
  // Clears the error this test caused so that later tests in the same process do not find it.
  EngSetLastError(0);
}

// --- Text through a bitmap ----------------------------------------------------------------------

// Glyphs drawn into a bitmap of the string's background and transferred
// onto the page: the string starts 5 pixels left of the page.
TEST(DrvTextTest, GlyphsGoThroughABitmapCutAtThePageEdge) {
  RoutingDevice device;
  ScopedSurface band(100, 50, BMF_1BPP);
  GLYPHPOS glyphs[2] = {{1, nullptr, {-3, 10}}, {2, nullptr, {4, 10}}};
  STROBJ string{};
  string.cGlyphs = 2;
  string.rclBkGround = RECTL{-5, 2, 15, 12};
  string.pgp = glyphs;
  RECTL opaque{-5, 2, 15, 12};
  BRUSHOBJ foreground{0x00FF00, nullptr, 0};
  BRUSHOBJ opaqueBrush{0xFFFFFF, nullptr, 0};
  // The call counters are shared by the whole process and still hold the calls of earlier tests,
  // so they are reset just before the call under test.
  DdiResetDrawingCalls();

  EXPECT_EQ(TextThroughBitmap(&device, &device.surface, band.get(), kRouteBand, &string, nullptr,
                              nullptr, nullptr, &opaque, &foreground, &opaqueBrush, nullptr),
            TRUE);
  EXPECT_EQ(DdiDrawingCallCount(DdiDrawingCall::kTextOut), 1u) << "the glyphs, into the bitmap";
  // The order matters: the opaque rectangle has to be painted first, because painted second it
  // would cover the glyphs.
  ASSERT_EQ(device.blts.size(), 2u);
  EXPECT_EQ(device.blts[0].source, nullptr);
  EXPECT_EQ(device.blts[0].rop4, 0xF0F0u) << "the opaque rectangle, painted with its brush";
  EXPECT_EQ(Edges(device.blts[0].target), Edges(opaque));
  const RoutingDevice::Blt& glyphBlt = device.blts[1];
  // ROP3 0xB8 takes the brush where the source is 0 and keeps the page where it is 1. White parts
  // of the bitmap therefore leave the opaque rectangle underneath untouched.
  EXPECT_EQ(glyphBlt.rop4, 0xB8B8u) << "the brush where the bitmap is black";
  EXPECT_EQ(glyphBlt.sourceSize.cx, 20);
  EXPECT_EQ(glyphBlt.sourceSize.cy, 10);
  // The buffer is still white at the transfer although the glyph call came before it, so this
  // checks the initial fill. A zeroed bitmap would be black and would paint the whole box in the
  // text colour.
  EXPECT_TRUE(glyphBlt.sourceWhite) << "the bitmap starts white";
  // The background box runs from x -5 to 15, giving a bitmap 20 wide. The target is cut to start
  // at 0, and the source point moves in by the same 5 pixels so that the glyphs stay in place.
  EXPECT_EQ(Edges(glyphBlt.target), Edges(RECTL{0, 2, 15, 12}));
  EXPECT_EQ(glyphBlt.sourcePoint.x, 5);
  EXPECT_EQ(glyphBlt.sourcePoint.y, 0);

  // The engine's string and brush are as they were.
  EXPECT_EQ(Of(POINTFIX{glyphs[0].ptl.x, glyphs[0].ptl.y}), Of(POINTFIX{-3, 10}));
  EXPECT_EQ(Of(POINTFIX{glyphs[1].ptl.x, glyphs[1].ptl.y}), Of(POINTFIX{4, 10}));
  EXPECT_EQ(Edges(string.rclBkGround), Edges(RECTL{-5, 2, 15, 12}));
  EXPECT_EQ(foreground.iSolidColor, 0x00FF00u);
}

TEST(DrvTextTest, StringsWithoutPositionsAreDrawnBatchByBatch) {
  RoutingDevice device;
  ScopedSurface band(100, 50, BMF_8BPP);
  const GLYPHPOS glyphs[5] = {{1, nullptr, {0, 8}},
                              {2, nullptr, {6, 8}},
                              {3, nullptr, {12, 8}},
                              {4, nullptr, {18, 8}},
                              {5, nullptr, {24, 8}}};
  DdiStringParams params;
  params.glyphs = glyphs;
  params.count = 5;
  params.text = u"Hello";
  params.batch = 2;
  params.background = RECTL{0, 0, 30, 10};
  STROBJ* string = DdiCreateString(params);
  ASSERT_NE(string, nullptr);
  // A null pgp is what makes this case different: the positions have to be fetched batch by batch
  // with the engine's string enumeration instead of being read from one array.
  ASSERT_EQ(string->pgp, nullptr);
  BRUSHOBJ foreground{0, nullptr, 0};
  DdiResetDrawingCalls();

  EXPECT_EQ(TextThroughBitmap(&device, &device.surface, band.get(), kRouteBand, string, nullptr,
                              nullptr, nullptr, nullptr, &foreground, nullptr, nullptr),
            TRUE);
  EXPECT_EQ(DdiDrawingCallCount(DdiDrawingCall::kTextOut), 3u) << "batches of 2, 2 and 1";
  EXPECT_EQ(string->pgp, nullptr);
  // The three batches are gathered in the same bitmap and reach the page in one transfer. No
  // opaque rectangle was given, so there is no 0xF0F0 transfer before it.
  ASSERT_EQ(device.blts.size(), 1u);
  EXPECT_EQ(device.blts[0].rop4, 0xB8B8u);
  DdiDeleteString(string);
}

TEST(DrvTextTest, LaterBandPassPaintsOnlyTheOpaqueRectangle) {
  RoutingDevice device;
  ScopedSurface band(100, 50, BMF_1BPP);
  STROBJ string{};
  string.rclBkGround = RECTL{0, 0, 10, 10};
  RECTL opaque{0, 0, 10, 10};
  BRUSHOBJ foreground{0, nullptr, 0};
  BRUSHOBJ opaqueBrush{1, nullptr, 0};
  DdiResetDrawingCalls();

  EXPECT_EQ(
      TextThroughBitmap(&device, &device.surface, band.get(), kRouteBandWithoutText, &string,
                        nullptr, nullptr, nullptr, &opaque, &foreground, &opaqueBrush, nullptr),
      TRUE);
  EXPECT_EQ(DdiDrawingCallCount(DdiDrawingCall::kTextOut), 0u);
  // The opaque rectangle has to be repeated in each band, while the text itself was already sent
  // on the first pass.
  ASSERT_EQ(device.blts.size(), 1u);
  EXPECT_EQ(device.blts[0].rop4, 0xF0F0u);

  // Without a bitmap for the glyphs nothing reaches the page.
  RoutingDevice other;
  // Makes the next bitmap creation fail. The opaque rectangle must then be missing too, so the
  // bitmap has to be obtained before anything is painted; otherwise the FALSE returned would
  // describe a half-drawn string.
  DdiFailNextBitmaps(1);
  EXPECT_EQ(TextThroughBitmap(&other, &other.surface, band.get(), kRouteBand, &string, nullptr,
                              nullptr, nullptr, &opaque, &foreground, &opaqueBrush, nullptr),
            FALSE);
  EXPECT_TRUE(other.blts.empty());
}

// --- Entry points on surfaces that are not the driver's ----------------------------------------

TEST(DrvRoutingTest, EngineBitmapTargetsFail) {
  RoutingDevice device;
  ScopedSurface bitmap(16, 16, BMF_24BPP);
  ScopedPath path;
  path.MoveTo(Pixel(0, 0)).LinesTo({Pixel(10, 0)});
  RECTL target{0, 0, 4, 4};
  POINTL origin{0, 0};
  BRUSHOBJ brush{0, nullptr, 0};
  STROBJ string{};
  SURFOBJ* engine = bitmap.get();

  // The device surface is the source here, which does not help: the route follows the target, and
  // the target is an engine bitmap.
  EXPECT_EQ(DrvBitBlt(engine, &device.surface, nullptr, nullptr, nullptr, &target, &origin, nullptr,
                      nullptr, nullptr, 0xCCCC),
            FALSE)
      << "from the page into a bitmap";
  EXPECT_EQ(DrvStretchBlt(engine, &device.surface, nullptr, nullptr, nullptr, nullptr, nullptr,
                          &target, &target, nullptr, 4),
            FALSE);
  EXPECT_EQ(DrvStrokePath(engine, path.get(), nullptr, nullptr, &brush, nullptr, nullptr, 13),
            FALSE);
  EXPECT_EQ(DrvFillPath(engine, path.get(), nullptr, &brush, nullptr, 13, FP_ALTERNATEMODE), FALSE);
  EXPECT_EQ(DrvPaint(engine, nullptr, &brush, nullptr, 13), FALSE);
  EXPECT_EQ(
      DrvTextOut(engine, &string, nullptr, nullptr, nullptr, nullptr, &brush, nullptr, nullptr, 13),
      FALSE);
  EXPECT_EQ(DrvRealizeBrush(&brush, engine, nullptr, nullptr, nullptr, 0), FALSE);
  EXPECT_EQ(DrvStartDoc(engine, nullptr, 1), FALSE);
  // DrvEscape reports a number rather than a BOOL, and 0 means that the escape is not supported.
  EXPECT_EQ(DrvEscape(engine, QUERYESCSUPPORT, 0, nullptr, 0, nullptr), 0u);
  EXPECT_EQ(device.DeviceCalls(), 0u);
}

TEST(DrvRoutingTest, CopyFromThePageIntoABitmapGivesWhite) {
  RoutingDevice device;
  ScopedSurface bitmap(8, 4, BMF_24BPP);  // zeroed: black
  RECTL area{2, 1, 6, 3};
  POINTL origin{0, 0};
  // A printed page cannot be read back, so the driver answers with blank paper: it fills the
  // target area with white.
  EXPECT_EQ(DrvCopyBits(bitmap.get(), &device.surface, nullptr, nullptr, &area, &origin), TRUE);
  for (LONG y = 0; y < 4; ++y) {
    // Rows are found through pvScan0 and lDelta, not pvBits, because the stride includes padding
    // and is negative for bottom-up bitmaps.
    const auto* row = static_cast<const uint8_t*>(bitmap->pvScan0) + y * bitmap->lDelta;
    for (LONG x = 0; x < 8; ++x) {
      // The area excludes its right and bottom edges, so x 2 to 5 on rows 1 and 2 turn white.
      // Checking the other pixels too catches a fill that runs beyond the area.
      const bool inside = x >= 2 && x < 6 && y >= 1 && y < 3;
      for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(row[x * 3 + c], inside ? 0xFF : 0x00) << "pixel " << x << ", " << y;
      }
    }
  }

  ScopedSurface other(8, 4, BMF_24BPP);
  ScopedSurface untouched(8, 4, BMF_24BPP);
  EXPECT_EQ(DrvCopyBits(untouched.get(), other.get(), nullptr, nullptr, &area, &origin), FALSE)
      << "neither surface is the driver's";
  // Byte 6 of row 1 is the first channel of pixel (2, 1), the area's top-left corner, which a copy
  // would have changed first.
  EXPECT_EQ(static_cast<const uint8_t*>(untouched->pvScan0)[untouched->lDelta + 6], 0);
}

TEST(DrvRoutingTest, DitherColorAlwaysHalftones) {
  ULONG dither[8] = {};
  for (ULONG colour : {0x000000u, 0xFFFFFFu, 0x123456u}) {
    EXPECT_EQ(DrvDitherColor(nullptr, 0, colour, dither), DCR_HALFTONE);
  }
}

// Sets the module-wide capability flag of the device enabled last.
struct CapabilityFlag : GNTPrinterDevice {
  using GNTPrinterDevice::SetLastCapabilityFlag;
};

TEST(DrvRoutingTest, FontManagementWithoutSurfaceAnswersOnlyTheFaceNameQuery) {
  // The flag is shared by the whole module, so its old value is restored at the end. The checks in
  // between are EXPECTs, which do not leave the test early and skip that step.
  const int32_t saved = GNTPrinterDevice::GetLastCapabilityFlag();
  CapabilityFlag::SetLastCapabilityFlag(1);
  ULONG getFaceName = 513;
  ULONG other = 514;
  struct Case {
    const char* name;
    ULONG mode;
    ULONG inputSize;
    void* input;
    ULONG expected;
  };
  // The support query passes the number of the escape it asks about as a ULONG in its input. An
  // input of 2 bytes is too small to hold one and is answered with 0, as is a null input whose
  // size claims 4.
  const Case cases[] = {
      {"face-name support query", QUERYESCSUPPORT, 4, &getFaceName, 1},
      {"support query for another escape", QUERYESCSUPPORT, 4, &other, 0},
      {"another mode", 0x303, 4, &getFaceName, 0},
      {"input too short", QUERYESCSUPPORT, 2, &getFaceName, 0},
      {"no input", QUERYESCSUPPORT, 4, nullptr, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DrvFontManagement(nullptr, nullptr, c.mode, c.inputSize, c.input, 0, nullptr),
              c.expected)
        << c.name;
  }
  // With the flag cleared, the question that was answered with 1 above gets 0, so the answer
  // depends on the device enabled last and not on the escape number alone.
  CapabilityFlag::SetLastCapabilityFlag(0);
  EXPECT_EQ(DrvFontManagement(nullptr, nullptr, QUERYESCSUPPORT, 4, &getFaceName, 0, nullptr), 0u);
  CapabilityFlag::SetLastCapabilityFlag(saved);
}

TEST(DrvRoutingTest, PdevCallsWithoutAnEnabledDriverOrRecordFail) {
  // The null results below rely on no driver being enabled in this process. If another test left
  // one enabled, this stops with the real cause.
  ASSERT_EQ(GetModuleDriverServer(), nullptr);
  EXPECT_EQ(DrvEnablePDEV(nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr,
                          nullptr),
            nullptr);
  EXPECT_EQ(DrvEnableSurface(nullptr), nullptr);
  EXPECT_EQ(DrvResetPDEV(nullptr, nullptr), FALSE);
  // These calls return nothing, so the test asks just that they get through null handles without
  // crashing.
  DrvCompletePDEV(nullptr, nullptr);
  DrvDisableSurface(nullptr);
  DrvDisablePDEV(nullptr);
}

}  // namespace
