// The PCL XL back end's vector drawing and drawing attributes, read back with
// the tests' PCL XL decoder: point-list runs, scan lines, clips, paths and
// the transparency wrapping.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/GScalePair.h"
#include "device/GTransformAttribute.h"
#include "foundation/GColorBase.h"
#include "foundation/GPaletteTable.h"
#include "graphics/GBrush.h"
#include "graphics/GCap.h"
#include "graphics/GClipBase.h"
#include "graphics/GColorMap.h"
#include "graphics/GColorPaint.h"
#include "graphics/GFillMode.h"
#include "graphics/GHalftone.h"
#include "graphics/GJoint.h"
#include "graphics/GPassThroughCommand.h"
#include "graphics/GPathGraphic.h"
#include "graphics/GPen.h"
#include "graphics/GPointArray.h"
#include "graphics/GPointListGraphicBase.h"
#include "graphics/GRasterOperation.h"
#include "graphics/GScanLineGraphic.h"
#include "pdl/pclxl/GOcelin.h"
#include "pdl/pclxl/XLStream.h"
#include "tests/core/pdl/OcelinPageFixture.h"

namespace {

// One-page jobs around what a test draws.
class GOcelinDrawingTest : public OcelinPageTest {
 protected:
  // Tests that loop over several cases also call this by hand, to open a fresh page for each case
  // after the first.
  void SetUp() override { StartPage(); }
};

// Each step is relative to the point before it, and the start is kept as the first element, so n
// steps give n + 1 points. From (100, 100) the steps (3, 4) and (5, -2) give (100, 100), (103,
// 104), (108, 102). Sums are narrowed to 16 bits, so callers have to stay within that range.
std::vector<GPoint16> Walk(GPoint16 from, const std::vector<std::pair<int, int>>& steps) {
  std::vector<GPoint16> points{from};
  for (const auto& [dx, dy] : steps) {
    from = GPoint16(static_cast<int16_t>(from.GetX() + dx), static_cast<int16_t>(from.GetY() + dy));
    points.push_back(from);
  }
  return points;
}

TEST_F(GOcelinDrawingTest, SmallPolylineIsOneByteRun) {
  const auto points = Walk(GPoint16(100, 100), {{3, 4}, {5, -2}, {1, 1}});
  GPolyLineGraphic line(GPointArray(points.data(), 4), nullptr);
  EXPECT_EQ(backEnd_.PlayPolyLine(&line), 0);
  const auto drawn = Drawn();
  EXPECT_EQ(Codes(drawn), "NewPath SetCursor LineRelPath PaintPath");
  EXPECT_EQ(drawn[2].Number(0x4D), 4);
  EXPECT_EQ(drawn[2].Number(0x50), 1);
  // The first pair is 0, 0 because SetCursor already stands on the first point; each further pair
  // is the difference from the previous point, with -2 as the byte 0xFE. That makes four points of
  // type 1, signed bytes.
  EXPECT_EQ(drawn[2].data, (std::vector<uint8_t>{0, 0, 3, 4, 5, 0xFE, 1, 1}));
  // The back end's own position follows the line to its last point: 100 + 3 + 5 + 1 = 109.
  EXPECT_EQ(backEnd_.GetCurrentX(), 109);
}

TEST_F(GOcelinDrawingTest, RunsKeepTheirLengthAcrossShortStretches) {
  struct Case {
    int small;
    std::vector<std::pair<int, int>> runs;  // (point count, point type)
  };
  bool first = true;
  // Both lists have a wide step at each end with small steps between. Six small points are enough
  // to break out a byte run of their own, giving 1, 6 and 1 points; five are not, so all seven
  // points stay in one 16-bit run.
  for (const Case& c : {Case{6, {{1, 3}, {6, 1}, {1, 3}}}, Case{5, {{7, 3}}}}) {
    // The fixture has already opened the page for the first case, so only later cases open one.
    // The channel is cleared at the end of each pass so that the next decode does not see this
    // case's bytes again.
    if (!first) SetUp();
    first = false;
    std::vector<std::pair<int, int>> steps{{200, 0}};
    for (int i = 0; i < c.small; ++i) steps.push_back({1, 1});
    steps.push_back({300, 0});
    const auto points = Walk(GPoint16(0, 0), steps);
    // A "To" line starts at the current position, so Walk's first point is left out and only the
    // points to be reached are passed.
    GPolyLineToGraphic line(
        GPointArray(points.data() + 1, static_cast<uint32_t>(points.size() - 1)), nullptr);
    backEnd_.PlayPolyLineTo(&line);
    std::vector<std::pair<int, int>> runs;
    for (const XLOperator& op : Drawn()) {
      if (op.code == 0x9D)
        runs.push_back({static_cast<int>(op.Number(0x4D)), static_cast<int>(op.Number(0x50))});
    }
    EXPECT_EQ(runs, c.runs) << c.small << " small points";
    channel_.bytes.clear();
  }
}

// A difference goes as a byte when it lies in -127..127; -128 and 128 need
// 16 bits, in lines and in curves alike. Each list is too short to split,
// so it is one run of the type its edge difference asks for.
TEST_F(GOcelinDrawingTest, ByteFitBoundary) {
  struct Case {
    const char* edge;
    std::pair<int, int> step;
    int type;  // 1 signed bytes, 3 sint16
  };
  const Case cases[] = {
      {"-128 across", {-128, 0}, 3},    {"128 across", {128, 0}, 3},
      {"128 down", {0, 128}, 3},        {"-128 down", {0, -128}, 3},
      {"-127 and 127", {-127, 127}, 1}, {"127 and -127", {127, -127}, 1},
  };
  bool first = true;
  for (const Case& c : cases) {
    for (const bool curve : {false, true}) {
      if (!first) SetUp();
      first = false;
      // The differences are measured from where the back end believes it is, so the points are
      // built from that position and not from a fixed origin.
      const GPoint16 start(backEnd_.GetCurrentX(), backEnd_.GetCurrentY());
      // Differences (1, 1), (2, 2), (3, 3), (1, 1), (2, 2) and the edge: a
      // line's from each point to the next, two curve segments' from each
      // segment's start.
      const auto points = curve ? Walk(start, {{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {0, 0}})
                                : Walk(start, {{1, 1}, {2, 2}, {3, 3}, {1, 1}, {2, 2}, c.step});
      // The start is the current position and not part of the list, which leaves six points: six
      // line ends, or two curve segments of three points each.
      std::vector<GPoint16> drawn(points.begin() + 1, points.end());
      if (curve) {
        // Overwrites the last point, for which Walk had only a zero step. drawn[2] ends the first
        // segment and so starts the second, and the edge is measured from there. With a start of
        // (0, 0), drawn[2] is (3, 3), and a step of (-128, 0) puts the last point at (-125, 3),
        // while the other differences stay small.
        drawn[5] = GPoint16(static_cast<int16_t>(drawn[2].GetX() + c.step.first),
                            static_cast<int16_t>(drawn[2].GetY() + c.step.second));
        GPolyBezierToGraphic bezier(GPointArray(drawn.data(), 6), nullptr);
        backEnd_.PlayPolyBezierTo(&bezier);
      } else {
        GPolyLineToGraphic line(GPointArray(drawn.data(), 6), nullptr);
        backEnd_.PlayPolyLineTo(&line);
      }
      std::vector<int> types;
      for (const XLOperator& op : Drawn()) types.push_back(static_cast<int>(op.Number(0x50)));
      // Every decoded operator adds an entry, so this checks that the list was not split and that
      // no other operator came with it, as well as the type.
      EXPECT_EQ(types, std::vector<int>{c.type})
          << c.edge << (curve ? " in a curve" : " in a line");
      EXPECT_EQ(backEnd_.GetCurrentX(), drawn[5].GetX()) << c.edge;
      channel_.bytes.clear();
    }
  }
}

TEST_F(GOcelinDrawingTest, ScanLineSpans) {
  // The first point supplies only the line's y, 7; the two after it are spans, from 10 to 20 and
  // from 25 to 40.
  const GPoint16 points[] = {GPoint16(0, 7), GPoint16(10, 20), GPoint16(25, 40)};
  GStartScanLine start(nullptr, 0);
  GScanLineGraphic line(GPointArray(points, 3), nullptr);
  GEndScanLine end(nullptr, 0);
  backEnd_.PlayStartScanLine(&start);
  backEnd_.PlayScanLine(&line);
  backEnd_.PlayEndScanLine(&end);
  const auto drawn = Drawn();
  EXPECT_EQ(Codes(drawn), "BeginScan ScanLineRel EndScan");
  // The line starts at x 10, y 7, with the low byte first. The spans then go as alternating
  // lengths, not as positions: 20 - 10 = 10 drawn, 25 - 20 = 5 skipped, 40 - 25 = 15 drawn.
  EXPECT_EQ(drawn[1].data,
            (std::vector<uint8_t>{3, 10, 0, 7, 0, 2, 0, 2, 0, 0, 10, 0, 5, 0, 15, 0}));
}

TEST_F(GOcelinDrawingTest, ClipsAndClipPaths) {
  GClipToSingleRectangle single(GRect16(1, 2, 30, 40), 0, 2, 177);
  backEnd_.ApplyClipToSingleRectangle(&single);  // fill mode 2: no SetClipMode
  std::vector<GRect16> rectangles{GRect16(0, 0, 10, 10), GRect16(20, 20, 30, 30)};
  // The 1 after the rectangles selects the outside of the clip and comes back as attribute 0x53 of
  // SetClipReplace; the 0 after it is the fill mode.
  GClipToRectangle two(rectangles, 1, 0, 178);
  backEnd_.ApplyClipToRectangle(&two);
  auto* path = new GPathGraphic;
  const GPoint16 triangle[] = {GPoint16(0, 0), GPoint16(50, 0), GPoint16(0, 50)};
  path->AddChild(new GPolygonGraphic(GPointArray(triangle, 3), nullptr));
  GClipToPath clip(path, 0, 1, 179);
  backEnd_.ApplyClipToPath(&clip);
  const auto drawn = Drawn();
  // A single rectangle has an operator of its own, whereas a list of rectangles or a path is first
  // built as a path and then made the clip by SetClipReplace.
  EXPECT_EQ(Codes(drawn),
            "SetClipRectangle SetClipMode NewPath RectanglePath RectanglePath SetClipReplace "
            "SetClipMode NewPath SetCursor LineRelPath CloseSubPath SetClipReplace");
  // Fill modes and the printer's clip modes run opposite ways: fill mode 0 of the rectangles is
  // written as 1 here, and fill mode 1 of the path is written as 0 in drawn[6].
  EXPECT_EQ(drawn[1].Number(0x54), 1);
  EXPECT_EQ(drawn[5].Number(0x53), 1);
  EXPECT_EQ(drawn[6].Number(0x54), 0);
}

// A clip path of a triangle, as the driver makes one per drawing call.
GClipToPath* TriangleClip(int16_t size) {
  // The caller owns the clip that is returned. Two calls with the same size give equal clips in
  // separate objects, so a match between them has to come from their contents.
  auto* path = new GPathGraphic;
  const GPoint16 triangle[] = {GPoint16(0, 0), GPoint16(size, 0), GPoint16(0, size)};
  path->AddChild(new GPolygonGraphic(GPointArray(triangle, 3), nullptr));
  return new GClipToPath(path, 0, 0, 177);
}

TEST_F(GOcelinDrawingTest, AClipTheSameAsTheOneInForceIsNotSentAgain) {
  // Each step applies a clip (a new object each time, as from the driver)
  // and paints a box; the listing shows what reached the printer.
  GRectangleGraphic box(GRect16(0, 0, 10, 10), nullptr);
  const std::vector<GRect16> pair{GRect16(0, 0, 10, 10), GRect16(20, 20, 30, 30)};
  struct Step {
    const char* name;
    std::function<void()> apply;
  } steps[] = {
      {"a clip path",
       [&] { backEnd_.ApplyClipToPath(std::unique_ptr<GClipToPath>(TriangleClip(50)).get()); }},
      {"the same path again",
       [&] { backEnd_.ApplyClipToPath(std::unique_ptr<GClipToPath>(TriangleClip(50)).get()); }},
      {"another path",
       [&] { backEnd_.ApplyClipToPath(std::unique_ptr<GClipToPath>(TriangleClip(60)).get()); }},
      {"the page",
       [&] {
         GClipToPage page;
         backEnd_.ApplyClipToPage(&page);
       }},
      {"the page again",
       [&] {
         GClipToPage page;
         backEnd_.ApplyClipToPage(&page);
       }},
      {"two rectangles",
       [&] {
         GClipToRectangle two(pair, 0, 0, 177);
         backEnd_.ApplyClipToRectangle(&two);
       }},
      {"the same two",
       [&] {
         GClipToRectangle two(pair, 0, 0, 177);
         backEnd_.ApplyClipToRectangle(&two);
       }},
      {"the same two, outside",
       [&] {
         GClipToRectangle two(pair, 1, 0, 177);
         backEnd_.ApplyClipToRectangle(&two);
       }},
      {"one rectangle",
       [&] {
         GClipToSingleRectangle one(GRect16(1, 2, 3, 4), 0, 0, 177);
         backEnd_.ApplyClipToSingleRectangle(&one);
       }},
      {"the same one",
       [&] {
         GClipToSingleRectangle one(GRect16(1, 2, 3, 4), 0, 0, 177);
         backEnd_.ApplyClipToSingleRectangle(&one);
       }},
      {"the first path after others",
       [&] { backEnd_.ApplyClipToPath(std::unique_ptr<GClipToPath>(TriangleClip(50)).get()); }},
  };
  // The box after every clip marks where each step ends. A clip that was held back shows up as two
  // boxes in a row.
  for (const Step& step : steps) {
    step.apply();
    backEnd_.PlayRectangle(&box);
  }
  constexpr char kBox[] = " NewPath RectanglePath PaintPath";
  constexpr char kPath[] = "SetClipMode NewPath SetCursor LineRelPath CloseSubPath SetClipReplace";
  // Only the latest clip is remembered, so the first triangle is written in full again at the end,
  // after other clips have replaced it. Changing the same two rectangles from inside to outside
  // also counts as a new clip, although the operator names are identical. SetClipMode comes with
  // each new clip except the page, even though the fill mode is 0 throughout.
  EXPECT_EQ(Codes(Drawn()),
            std::string(kPath) + kBox + kBox + " " + kPath + kBox + " SetClipToPage" + kBox + kBox +
                " SetClipMode NewPath RectanglePath RectanglePath SetClipReplace" + kBox + kBox +
                " SetClipMode NewPath RectanglePath RectanglePath SetClipReplace" + kBox +
                " SetClipMode SetClipRectangle" + kBox + kBox + " " + kPath + kBox);
}

TEST_F(GOcelinDrawingTest, TheClipInForceIsForgottenWhereThePrinterResetsIt) {
  std::unique_ptr<GClipToPath> clip(TriangleClip(50));
  backEnd_.ApplyClipToPath(clip.get());
  // A new page starts from the page's own clip.
  GPageEnd end(3);
  ASSERT_EQ(backEnd_.PlayPageEnd(&end), 0);
  GPageStart page(2);
  ASSERT_EQ(backEnd_.PlayPageStart(&page), 0);
  backEnd_.ApplyClipToPath(clip.get());
  // Bytes passed through may set a clip of their own.
  const uint8_t raw[] = {0x85};
  GPassThroughCommand passed(raw, 0, GOcelin::kPassThroughKind);
  ASSERT_EQ(backEnd_.PlayPassThrough(&passed), 0);
  backEnd_.ApplyClipToPath(clip.get());
  // This repeat follows directly on an equal clip and must write nothing; if it were sent, the
  // total below would be 5.
  backEnd_.ApplyClipToPath(clip.get());
  // A new page transform moves what the clip's numbers mean.
  GTransformAttribute moved(0, GPoint16(100, 100), GScalePair());
  backEnd_.ApplyTransform(&moved);
  backEnd_.ApplyClipToPath(clip.get());
  // The returned operators are ignored here. The whole channel is decoded instead, because the
  // count has to cover both pages.
  Drawn();
  int replaced = 0;
  for (const XLOperator& op : DecodeXL(channel_.bytes).operators)
    replaced += op.code == xl::kSetClipReplace ? 1 : 0;
  // Once on the first page, three times on the second.
  EXPECT_EQ(replaced, 4);
}

TEST_F(GOcelinDrawingTest, TransparentRopWrapsThePaint) {
  // Both raster operations share the low byte 0xCC and differ only in the high byte, 0xA0 against
  // 0x00. That is why SetROP is expected once, while the transfer modes are written again for the
  // second.
  GRasterOperation transparent(0xA0CC, 1, 0);
  backEnd_.ApplyRasterOperation(&transparent);
  GRectangleGraphic box(GRect16(0, 0, 10, 10), nullptr);
  backEnd_.PlayRectangle(&box);
  GRasterOperation opaque(0x00CC, 1, 0);
  backEnd_.ApplyRasterOperation(&opaque);
  backEnd_.PlayRectangle(&box);
  // The second raster operation is the one in force: only the transfer
  // modes change.
  EXPECT_EQ(Codes(Drawn()),
            "SetPatternTxMode SetSourceTxMode SetROP NewPath RectanglePath SetPatternTxMode "
            "SetSourceTxMode PaintPath SetPatternTxMode SetSourceTxMode SetPatternTxMode "
            "SetSourceTxMode NewPath RectanglePath PaintPath");
}

// Applies the drawing settings a driver call carries, grey fill included.
void ApplySettings(GOcelin& backEnd, uint8_t grey, int32_t cap, int32_t join, int32_t fillMode,
                   uint16_t rop) {
  // The attributes are built anew on every call and are gone when it returns, so a setting counts
  // as unchanged by its value and not by its object. The order of the calls here fixes the order
  // of the operators the test expects.
  GColorPaint paint(new GRGBColor(grey, grey, grey, 0));
  backEnd.SetBrushColor(&paint);
  GCap capAttribute(cap, 0);
  backEnd.ApplyCap(&capAttribute);
  GJoint joinAttribute(join, 0);
  backEnd.ApplyJoint(&joinAttribute);
  GFillMode fill(fillMode, 0);
  backEnd.ApplyFillMode(&fill);
  GRasterOperation operation(rop, 1, 0);
  backEnd.ApplyRasterOperation(&operation);
}

TEST_F(GOcelinDrawingTest, DrawingSettingsAreWrittenOnlyWhenTheyChange) {
  // What a full rewrite looks like, in the order ApplySettings applies things. It is expected on
  // the first call and again after anything that makes the back end forget what the printer holds.
  const std::string all =
      "SetColorSpace SetBrushSource SetLineCap SetLineJoin SetFillMode SetPatternTxMode "
      "SetSourceTxMode SetROP";
  struct Step {
    const char* name;
    std::function<void(GOcelin&)> before;  // what happens between two calls
    uint8_t grey;
    int32_t cap, join, fillMode;
    uint16_t rop;
    std::string written;
  } steps[] = {
      {"first call", nullptr, 10, 0, 1, 0, 0xCC, all},
      {"the same again", nullptr, 10, 0, 1, 0, 0xCC, ""},
      {"another grey and cap", nullptr, 20, 1, 1, 0, 0xCC, "SetBrushSource SetLineCap"},
      {"join, fill mode and raster operation", nullptr, 20, 1, 2, 1, 0xF0,
       "SetLineJoin SetFillMode SetROP"},
      {"no brush, then the grey again",
       [](GOcelin& backEnd) {
         // The second ApplyNoBrush writes nothing. The two SetBrushSource operators expected are
         // one for no brush and one for the grey, which has to be sent again although its value is
         // the same as before.
         GNoBrush none;
         backEnd.ApplyNoBrush(&none);
         backEnd.ApplyNoBrush(&none);
       },
       20, 1, 2, 1, 0xF0, "SetBrushSource SetBrushSource"},
      {"halftone and colour map, each twice alike",
       [](GOcelin& backEnd) {
         // Four calls give just two VendorUnique operators, one for the halftone and one for the
         // colour map, as the second round repeats the values of the first.
         for (int i = 0; i < 2; ++i) {
           GHalftone halftone(1, 0);
           backEnd.ApplyHalftone(&halftone);
           GColorMap map(2, 0);
           backEnd.ApplyColorMap(&map);
         }
       },
       20, 1, 2, 1, 0xF0, "VendorUnique VendorUnique"},
      {"pens: dashed, solid, solid, dashed alike",
       [](GOcelin& backEnd) {
         // Traced pen by pen: the dashed pen writes dash and width 4; the solid pen of width 4
         // writes only the dash; the wider one only the width 6; the dashed pen again writes both;
         // its repeat writes nothing. Dash and width are thus tracked separately, and two dash
         // arrays match by their contents.
         auto dashed = [] {
           return std::make_unique<GDashedPen>(new int16_t[2]{5, 3}, 2, 4, nullptr, 0, 0);
         };
         backEnd.ApplyDashedPen(dashed().get());
         GPen solid(4, nullptr, 0);
         backEnd.ApplyPen(&solid);
         GPen wider(6, nullptr, 0);
         backEnd.ApplyPen(&wider);
         backEnd.ApplyDashedPen(dashed().get());
         backEnd.ApplyDashedPen(dashed().get());
       },
       20, 1, 2, 1, 0xF0,
       "SetLineDash SetPenWidth SetLineDash SetPenWidth SetLineDash SetPenWidth"},
      {"a palette of an image's own",
       [](GOcelin& backEnd) {
         GRGBColor black(0, 0, 0, 0);
         std::vector<GColorBase*> entries{&black, &black};
         GPaletteTable two(entries);
         // The image's palette takes the place of the colour space in force, which is the first
         // SetColorSpace expected. The unchanged grey then needs both its colour space and its
         // brush written again.
         backEnd.SetGrayPalette(&two, 1);
       },
       20, 1, 2, 1, 0xF0, "SetColorSpace SetColorSpace SetBrushSource"},
      {"bytes passed through",
       [](GOcelin& backEnd) {
         // The back end cannot tell what passed-through bytes change on the printer, so every
         // setting is written again, including those with the same values.
         const uint8_t raw[] = {0x85};
         GPassThroughCommand passed(raw, 0, GOcelin::kPassThroughKind);
         backEnd.PlayPassThrough(&passed);
       },
       20, 1, 2, 1, 0xF0, all},
      {"a new page transform",
       [](GOcelin& backEnd) {
         // The transform writes its own four operators first, and all the settings follow even
         // though none of their values changed.
         GTransformAttribute moved(0, GPoint16(100, 100), GScalePair());
         backEnd.ApplyTransform(&moved);
       },
       20, 1, 2, 1, 0xF0, "SetPageDefaultCTM SetPageOrigin SetPageRotation SetPageScale " + all},
      {"a new page",
       [](GOcelin& backEnd) {
         // Ending one page and starting the next drops everything remembered, so the full set
         // follows the operators that open the page.
         GPageEnd end(3);
         backEnd.PlayPageEnd(&end);
         GPageStart page(2);
         backEnd.PlayPageStart(&page);
       },
       20, 1, 2, 1, 0xF0, "EndPage BeginPage SetClipMode " + all},
  };
  size_t before = 0;
  // The steps share one back end and build on each other: each expects only what differs from the
  // state the previous step left. Adding, removing or moving a step therefore changes what the
  // later ones should write.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // Operators still held in the stream would be missing from the count and would then be charged
    // to this step, so the stream is flushed before counting.
    XLStream::Flush(backEnd_.GetStream());
    before = DecodeXL(channel_.bytes).operators.size();
    if (step.before) step.before(backEnd_);
    ApplySettings(backEnd_, step.grey, step.cap, step.join, step.fillMode, step.rop);
    XLStream::Flush(backEnd_.GetStream());
    // The channel is never cleared in this loop, so it is decoded from its beginning and the
    // operators counted before the step are skipped. This vector hides the string of the same name
    // declared above.
    const std::vector<XLOperator> all = DecodeXL(channel_.bytes).operators;
    EXPECT_EQ(Codes(std::vector<XLOperator>(all.begin() + static_cast<std::ptrdiff_t>(before),
                                            all.end())),
              step.written);
  }
  Drawn();
}

// A dash pattern that starts at its beginning leaves DashOffset to the
// printer's default; any other offset is written.
TEST_F(GOcelinDrawingTest, ADashOffsetOfZeroGoesUnsaid) {
  GDashedPen fromStart(new int16_t[2]{5, 3}, 2, 4, nullptr, 0, 0);
  backEnd_.ApplyDashedPen(&fromStart);
  // Width and pattern equal those of the first pen and only the offset differs, so the second
  // SetLineDash is due to the offset alone.
  GDashedPen shifted(new int16_t[2]{5, 3}, 2, 4, nullptr, 2, 0);
  backEnd_.ApplyDashedPen(&shifted);
  XLStream::Flush(backEnd_.GetStream());
  std::vector<XLOperator> dashes;
  // Other operators are passed over, as opening the page and setting the pen width write some of
  // their own.
  for (const XLOperator& op : DecodeXL(channel_.bytes).operators)
    if (op.code == xl::kSetLineDash) dashes.push_back(op);
  ASSERT_EQ(dashes.size(), 2u);
  EXPECT_FALSE(dashes[0].Has(xl::kDashOffset));
  EXPECT_EQ(dashes[0].attributes.at(xl::kLineDashStyle).numbers, (std::vector<double>{5, 3}));
  EXPECT_EQ(dashes[1].Number(xl::kDashOffset), 2);
  EXPECT_EQ(dashes[1].attributes.at(xl::kLineDashStyle).numbers, (std::vector<double>{5, 3}));
}

TEST(GOcelinRop, TwoOperandTable) {
  // The mapping is a plain lookup that needs no open page, so a bare back end is enough and the
  // page fixture is not used.
  GOcelin backEnd;
  EXPECT_EQ(backEnd.MapRop2ToRop3(1), 0xCC);
  EXPECT_EQ(backEnd.MapRop2ToRop3(16), 0x33);
  // Code 0 is expected to give the same result as code 16.
  EXPECT_EQ(backEnd.MapRop2ToRop3(0), 0x33);
  EXPECT_EQ(backEnd.MapRop2ToRop3(13), 0xFC);
}

}  // namespace
