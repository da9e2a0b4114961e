// The host's engine side of drawing: shapes reach the driver's hooked path
// calls as engine paths, clips and brushes, read back here through the
// engine's own enumeration services; unhooked calls and calls the driver
// declines go to the engine's drawing functions.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "ddi/DdiBrush.h"
#include "ddi/DdiClip.h"
#include "ddi/DdiHost.h"
#include "ddi/DdiPath.h"
#include "ddi/DdiSurface.h"
#include "ddi/DdiTrueType.h"
#include "tests/support/ScopedEnvironment.h"
#include "zrprint/GEnginePlayer.h"
#include "zrprint/GJobFonts.h"

// Rectangles compared and printed by value, where the tests and gtest look
// for them (RECTL is a global type).
bool operator==(const RECTL& a, const RECTL& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
void PrintTo(const RECTL& r, std::ostream* out) {
  *out << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

namespace {

// A driver entry point as a function-table entry (through the generic
// function type, which any function pointer converts to and from).
template <typename Function>
PFN Entry(Function* function) {
  return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(function));
}

// What one driver call received, read through the engine's services while
// the objects were alive.
struct GSeenCall {
  std::string function;
  std::vector<PATHDATA> batches;  // flags and counts
  std::vector<POINTFIX> points;   // every point, in order
  BYTE clipComplexity = 0;
  BYTE clipMode = 0;
  RECTL clipBounds{};
  std::vector<POINTFIX> clipPath;  // the path of a TC_PATHOBJ clip
  std::vector<RECTL> clipRects;
  ULONG strokeColor = 0;
  ULONG fillColor = 0;
  FLONG lineFlags = 0;
  float lineWidth = 0;
  MIX mix = 0;
  FLONG fillMode = 0;
  POINTL brushOrigin{};
};

std::vector<GSeenCall> gCalls;
BOOL gAnswer = TRUE;

void ReadPath(PATHOBJ* path, GSeenCall* call) {
  PATHOBJ_vEnumStart(path);
  BOOL more = TRUE;
  while (more) {
    PATHDATA data{};
    more = PATHOBJ_bEnum(path, &data);
    if (data.count == 0) break;
    call->batches.push_back(data);
    call->points.insert(call->points.end(), data.pptfx, data.pptfx + data.count);
  }
}

void ReadClip(CLIPOBJ* clip, GSeenCall* call) {
  call->clipComplexity = clip->iDComplexity;
  call->clipMode = clip->iMode;
  call->clipBounds = clip->rclBounds;
  if (clip->iMode == TC_PATHOBJ) {
    PATHOBJ* path = CLIPOBJ_ppoGetPath(clip);
    GSeenCall read;
    ReadPath(path, &read);
    call->clipPath = read.points;
    EngDeletePath(path);
  }
  CLIPOBJ_cEnumStart(clip, TRUE, CT_RECTANGLES, CD_RIGHTDOWN, 0);
  BOOL more = TRUE;
  while (more) {
    ENUMRECTS8 rects{};
    more = CLIPOBJ_bEnum(clip, sizeof(rects), reinterpret_cast<ULONG*>(&rects));
    call->clipRects.insert(call->clipRects.end(), rects.arcl, rects.arcl + rects.c);
  }
}

BOOL FakeStrokePath(SURFOBJ*, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ*, BRUSHOBJ* brush, POINTL*,
                    LINEATTRS* line, MIX mix) {
  GSeenCall call;
  call.function = "StrokePath";
  ReadPath(path, &call);
  ReadClip(clip, &call);
  call.strokeColor = brush->iSolidColor;
  call.lineFlags = line->fl;
  call.lineWidth = (line->fl & LA_GEOMETRIC) ? std::bit_cast<float>(line->elWidth.e) : 0;
  call.mix = mix;
  gCalls.push_back(call);
  return gAnswer;
}

BOOL FakeFillPath(SURFOBJ*, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brushOrigin,
                  MIX mix, FLONG options) {
  GSeenCall call;
  call.function = "FillPath";
  call.brushOrigin = *brushOrigin;
  ReadPath(path, &call);
  ReadClip(clip, &call);
  call.fillColor = brush->iSolidColor;
  call.mix = mix;
  call.fillMode = options;
  gCalls.push_back(call);
  return gAnswer;
}

BOOL FakeStrokeAndFillPath(SURFOBJ*, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ*, BRUSHOBJ* stroke,
                           LINEATTRS* line, BRUSHOBJ* fill, POINTL*, MIX mix, FLONG options) {
  GSeenCall call;
  call.function = "StrokeAndFillPath";
  ReadPath(path, &call);
  ReadClip(clip, &call);
  call.strokeColor = stroke->iSolidColor;
  call.fillColor = fill->iSolidColor;
  call.lineFlags = line->fl;
  call.mix = mix;
  call.fillMode = options;
  gCalls.push_back(call);
  return gAnswer;
}

class EnginePlayer : public ::testing::Test {
 protected:
  void SetUp() override {
    gCalls.clear();
    gAnswer = TRUE;
    DdiResetDrawingCalls();
    functions_.strokePath = FakeStrokePath;
    functions_.fillPath = FakeFillPath;
    functions_.strokeAndFillPath = FakeStrokeAndFillPath;
    handle_ = EngCreateDeviceSurface(nullptr, SIZEL{5100, 6600}, BMF_24BPP);
    ASSERT_NE(handle_, nullptr);
    surface_ = EngLockSurface(handle_);
    ASSERT_NE(surface_, nullptr);
  }
  void TearDown() override {
    if (surface_ != nullptr) EngUnlockSurface(surface_);
    if (handle_ != nullptr) EngDeleteSurface(handle_);
  }

  // Plays one page at 600 dpi with the given hooks.
  bool Play(const std::vector<GScriptOperation>& operations, FLONG hooks, std::string* error,
            POINTL origin = {0, 0}) {
    GEnginePlayer player(functions_, surface_, hooks, 600, 600);
    GScriptPage page;
    page.operations = operations;
    return player.PlayPage(page, origin, error);
  }

  GDdiFunctions functions_;
  HSURF handle_ = nullptr;
  SURFOBJ* surface_ = nullptr;
};

constexpr FLONG kAllPathHooks = HOOK_STROKEPATH | HOOK_FILLPATH | HOOK_STROKEANDFILLPATH;

GScriptOperation FilledRectangle() {
  GScriptOperation op;
  op.kind = GOperationKind::kRectangle;
  op.name = "rectangle";
  op.rect = {72, 72, 144, 108};  // 600..1200 x 600..900 pixels
  op.pen = GScriptPen();
  op.pen->width = 1.2;
  op.pen->color = 0x102030;
  op.brush = GScriptBrush();
  op.brush->color = 0xA0B0C0;
  return op;
}

TEST_F(EnginePlayer, ShapeReachesTheHookedCallAsOneClosedSubpath) {
  std::string error;
  ASSERT_TRUE(Play({FilledRectangle()}, kAllPathHooks, &error)) << error;
  ASSERT_EQ(gCalls.size(), 1u);
  const GSeenCall& call = gCalls[0];
  EXPECT_EQ(call.function, "StrokeAndFillPath");
  ASSERT_EQ(call.batches.size(), 1u);
  EXPECT_EQ(call.batches[0].flags & (PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE | PD_BEZIERS),
            PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE);
  const std::vector<std::pair<FIX, FIX>> expected = {
      {9600, 9600}, {19200, 9600}, {19200, 14400}, {9600, 14400}};
  ASSERT_EQ(call.points.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(call.points[i].x, expected[i].first) << i;
    EXPECT_EQ(call.points[i].y, expected[i].second) << i;
  }
  // Unclipped: a trivial clip whose bounds are the surface.
  EXPECT_EQ(call.clipComplexity, DC_TRIVIAL);
  EXPECT_EQ(call.clipBounds.right, 5100);
  EXPECT_EQ(call.clipBounds.bottom, 6600);
  // Colours of a PAL_BGR device palette are 0x00RRGGBB; a 1.2 pt pen is 10
  // pixels wide.
  EXPECT_EQ(call.strokeColor, 0x102030u);
  EXPECT_EQ(call.fillColor, 0xA0B0C0u);
  EXPECT_EQ(call.lineFlags & LA_GEOMETRIC, LA_GEOMETRIC);
  EXPECT_EQ(call.mix, 0x0D0Du);
  EXPECT_EQ(call.fillMode, FP_ALTERNATEMODE);
}

TEST_F(EnginePlayer, HooksDecideWhoDraws) {
  const struct {
    const char* edge;
    FLONG hooks;
    BOOL answer;
    std::vector<std::string> driverCalls;
    ULONG engineFills;
    ULONG engineStrokes;
  } cases[] = {
      {"fill and stroke hooked separately",
       HOOK_FILLPATH | HOOK_STROKEPATH,
       TRUE,
       {"FillPath", "StrokePath"},
       0,
       0},
      {"only strokes hooked", HOOK_STROKEPATH, TRUE, {"StrokePath"}, 1, 0},
      {"nothing hooked", 0, TRUE, {}, 1, 1},
      {"the driver declines",
       kAllPathHooks,
       FALSE,
       {"StrokeAndFillPath", "FillPath", "StrokePath"},
       1,
       1},
  };
  for (const auto& c : cases) {
    gCalls.clear();
    gAnswer = c.answer;
    DdiResetDrawingCalls();
    std::string error;
    ASSERT_TRUE(Play({FilledRectangle()}, c.hooks, &error)) << c.edge << ": " << error;
    std::vector<std::string> seen;
    for (const auto& call : gCalls) seen.push_back(call.function);
    EXPECT_EQ(seen, c.driverCalls) << c.edge;
    EXPECT_EQ(DdiDrawingCallCount(DdiDrawingCall::kFillPath), c.engineFills) << c.edge;
    EXPECT_EQ(DdiDrawingCallCount(DdiDrawingCall::kStrokePath), c.engineStrokes) << c.edge;
  }
}

TEST_F(EnginePlayer, ClipRectanglesBecomeARegionUntilReset) {
  GScriptOperation clip;
  clip.kind = GOperationKind::kClipRectangles;
  clip.name = "clip-rectangles";
  clip.rectangles = {{0, 0, 72, 36}, {0, 36, 36, 72}};
  GScriptOperation reset;
  reset.kind = GOperationKind::kResetClip;
  reset.name = "reset-clip";
  GScriptOperation fill = FilledRectangle();
  fill.pen.reset();
  std::string error;
  ASSERT_TRUE(Play({clip, fill, reset, fill}, HOOK_FILLPATH, &error)) << error;
  ASSERT_EQ(gCalls.size(), 2u);
  EXPECT_EQ(gCalls[0].clipComplexity, DC_COMPLEX);
  ASSERT_EQ(gCalls[0].clipRects.size(), 2u);
  EXPECT_EQ(gCalls[0].clipRects[0].right, 600);
  EXPECT_EQ(gCalls[0].clipRects[0].bottom, 300);
  EXPECT_EQ(gCalls[0].clipRects[1].top, 300);
  EXPECT_EQ(gCalls[0].clipRects[1].right, 300);
  EXPECT_EQ(gCalls[1].clipComplexity, DC_TRIVIAL);

  // A clip does not outlive its page.
  gCalls.clear();
  GEnginePlayer player(functions_, surface_, HOOK_FILLPATH, 600, 600);
  GScriptPage first;
  first.operations = {clip};
  GScriptPage second;
  second.operations = {fill};
  ASSERT_TRUE(player.PlayPage(first, {0, 0}, &error));
  ASSERT_TRUE(player.PlayPage(second, {0, 0}, &error));
  ASSERT_EQ(gCalls.size(), 1u);
  EXPECT_EQ(gCalls[0].clipComplexity, DC_TRIVIAL);
}

TEST_F(EnginePlayer, CurvesAndBandsArriveInDeviceTerms) {
  GScriptOperation ellipse;
  ellipse.kind = GOperationKind::kEllipse;
  ellipse.name = "ellipse";
  ellipse.rect = {0, 72, 72, 144};  // rows 600..1200
  ellipse.pen = GScriptPen();
  ellipse.pen->width = 0;
  std::string error;
  ASSERT_TRUE(Play({ellipse}, HOOK_STROKEPATH, &error, POINTL{0, 500})) << error;
  ASSERT_EQ(gCalls.size(), 1u);
  const GSeenCall& call = gCalls[0];
  EXPECT_EQ(call.lineFlags & LA_GEOMETRIC, 0u) << "a zero width is a cosmetic line";
  ASSERT_FALSE(call.batches.empty());
  size_t curvePoints = 0;
  for (const auto& batch : call.batches) {
    // The first batch of a sub-path carries its start point first.
    if (batch.flags & PD_BEZIERS)
      curvePoints += batch.count - ((batch.flags & PD_BEGINSUBPATH) ? 1 : 0);
  }
  EXPECT_EQ(curvePoints, 12u);
  // Starts at 3 o'clock: (600, 900) on the page, row 400 of the band.
  EXPECT_EQ(call.points[0].x, 600 * 16);
  EXPECT_EQ(call.points[0].y, 400 * 16);
}

TEST_F(EnginePlayer, LongFiguresArriveWholeWithOneBatchPerRunOfLinesOrCurves) {
  // Runs longer than the player hands the engine at once: 150 lines, 40
  // curves, 70 lines in a closed figure, then an open figure of 100 curves.
  GScriptOperation path;
  path.kind = GOperationKind::kPath;
  path.name = "path";
  path.pen = GScriptPen();
  auto at = [](int i) { return GScriptPoint{10 + (i % 97) * 5.25, 20 + (i % 89) * 7.5}; };
  GScriptFigure first;
  first.start = at(0);
  first.closed = true;
  int next = 1;
  for (const auto& [bezier, count] : {std::pair{false, 150}, {true, 120}, {false, 70}}) {
    GScriptSegment segment;
    segment.bezier = bezier;
    for (int i = 0; i < count; ++i) segment.points.push_back(at(next++));
    first.segments.push_back(segment);
  }
  GScriptFigure second;
  second.start = at(next++);
  GScriptSegment curves;
  curves.bezier = true;
  for (int i = 0; i < 300; ++i) curves.points.push_back(at(next++));
  second.segments.push_back(curves);
  path.figures = {first, second};

  std::string error;
  ASSERT_TRUE(Play({path}, HOOK_STROKEPATH, &error)) << error;
  ASSERT_EQ(gCalls.size(), 1u);
  const GSeenCall& call = gCalls[0];
  const std::vector<GFixFigure> figures = BuildFigures(path, GDeviceMapping(600, 600));
  std::vector<POINTFIX> expected;
  std::vector<std::pair<FLONG, ULONG>> expectedBatches;
  for (const GFixFigure& figure : figures) {
    for (size_t k = 0; k < figure.segments.size(); ++k) {
      const GFixSegment& segment = figure.segments[k];
      FLONG flags = segment.bezier ? PD_BEZIERS : 0;
      if (k == 0) {
        flags |= PD_BEGINSUBPATH;
        expected.push_back(POINTFIX{figure.start.x, figure.start.y});
      }
      if (k + 1 == figure.segments.size())
        flags |= PD_ENDSUBPATH | (figure.closed ? PD_CLOSEFIGURE : 0);
      for (const GFixPoint& point : segment.points) expected.push_back(POINTFIX{point.x, point.y});
      expectedBatches.emplace_back(flags, segment.points.size() + (k == 0 ? 1 : 0));
    }
  }
  ASSERT_EQ(call.batches.size(), expectedBatches.size());
  for (size_t i = 0; i < expectedBatches.size(); ++i) {
    EXPECT_EQ(call.batches[i].flags, expectedBatches[i].first) << "batch " << i;
    EXPECT_EQ(call.batches[i].count, expectedBatches[i].second) << "batch " << i;
  }
  ASSERT_EQ(call.points.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(call.points[i].x, expected[i].x) << i;
    EXPECT_EQ(call.points[i].y, expected[i].y) << i;
  }
}

TEST_F(EnginePlayer, BrushPatternsStayAnchoredAtThePageCornerInEveryBand) {
  // A band's drawing is shifted up by the band's top; the brush origin goes
  // with it, so a pattern continues across the seam whatever its size.
  for (const POINTL band : {POINTL{0, 0}, POINTL{0, 2192}, POINTL{0, 4384}}) {
    gCalls.clear();
    std::string error;
    ASSERT_TRUE(Play({FilledRectangle()}, HOOK_FILLPATH, &error, band)) << error;
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0].brushOrigin.x, -band.x);
    EXPECT_EQ(gCalls[0].brushOrigin.y, -band.y) << "band at row " << band.y;
  }
}

TEST_F(EnginePlayer, AnRgbPaletteGetsRedInTheLowByte) {
  GEnginePlayer player(functions_, surface_, HOOK_STROKEANDFILLPATH, 600, 600);
  player.SetPaletteMode(PAL_RGB);
  GScriptPage page;
  page.operations = {FilledRectangle()};
  std::string error;
  ASSERT_TRUE(player.PlayPage(page, {0, 0}, &error)) << error;
  ASSERT_EQ(gCalls.size(), 1u);
  EXPECT_EQ(gCalls[0].strokeColor, 0x302010u);
  EXPECT_EQ(gCalls[0].fillColor, 0xC0B0A0u);
}

// --- Text -------------------------------------------------------------------------------

struct GSeenText {
  std::string function;
  FONTOBJ* font = nullptr;
  std::vector<GLYPHPOS> glyphs;
  std::vector<RECTL> extra;
  bool opaque = false;
  RECTL rect{};
  ULONG color = 0;
  ROP4 rop = 0;
};
std::vector<GSeenText> gText;
BOOL gTextAnswer = TRUE;

BOOL FakeTextOut(SURFOBJ*, STROBJ* string, FONTOBJ* font, CLIPOBJ*, RECTL* extra, RECTL* opaque,
                 BRUSHOBJ* foreground, BRUSHOBJ*, POINTL*, MIX) {
  GSeenText seen;
  seen.function = "TextOut";
  seen.font = font;
  seen.glyphs.assign(string->pgp, string->pgp + string->cGlyphs);
  for (RECTL* r = extra; r != nullptr && r->left < r->right; ++r) seen.extra.push_back(*r);
  seen.opaque = opaque != nullptr;
  seen.color = foreground->iSolidColor;
  gText.push_back(seen);
  return gTextAnswer;
}

BOOL FakeTextBitBlt(SURFOBJ*, SURFOBJ* source, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL* rect, POINTL*,
                    POINTL*, BRUSHOBJ* brush, POINTL*, ROP4 rop) {
  GSeenText seen;
  seen.function = source != nullptr ? "BitBlt glyphs" : "BitBlt";
  seen.rect = *rect;
  seen.color = brush->iSolidColor;
  seen.rop = rop;
  gText.push_back(seen);
  return TRUE;
}

GScriptOperation Text(const char16_t* string, double size, double angle = 0) {
  GScriptOperation op;
  op.kind = GOperationKind::kText;
  op.name = "text";
  op.fontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  op.fontSize = size;
  op.at = {72, 100};  // 600, 833.3 pixels
  op.text = string;
  op.textColor = 0x123456;
  op.angle = angle;
  return op;
}

class EnginePlayerText : public EnginePlayer {
 protected:
  void SetUp() override {
    EnginePlayer::SetUp();
    gText.clear();
    gTextAnswer = TRUE;
    functions_.textOut = FakeTextOut;
    functions_.bitBlt = FakeTextBitBlt;
    // The engine paints through DrvBitBlt on a surface that hooks it.
    device_ = DdiCreateDevice();
    ASSERT_TRUE(EngAssociateSurface(handle_, device_, HOOK_TEXTOUT | HOOK_BITBLT));
    const DRVFN table[] = {{INDEX_DrvBitBlt, Entry(&FakeTextBitBlt)}};
    ASSERT_TRUE(DdiSetDeviceFunctions(device_, table, 1));
  }
  void TearDown() override {
    DdiDeleteDevice(device_);
    fonts_.Release(nullptr);
    EnginePlayer::TearDown();
  }
  bool PlayText(const std::vector<GScriptOperation>& operations, std::string* error) {
    GEnginePlayer player(functions_, surface_, kAllPathHooks | HOOK_TEXTOUT | HOOK_BITBLT, 600,
                         600);
    player.SetFonts(&fonts_);
    GScriptPage page;
    page.operations = operations;
    return player.PlayPage(page, {0, 0}, error);
  }
  GJobFonts fonts_{600, 600};
  HDEV device_ = nullptr;
};

TEST_F(EnginePlayerText, TextReachesDrvTextOutWithItsBarsAndBackground) {
  GScriptOperation plain = Text(u"Hi", 12);
  GScriptOperation styled = Text(u"Hi", 12);
  styled.underline = true;
  styled.strikeOut = true;
  styled.background = 0xFFFF00;
  styled.extra = 1.2;  // 10 pixels
  std::string error;
  ASSERT_TRUE(PlayText({plain, styled, Text(u"Hi", 24)}, &error)) << error;
  ASSERT_EQ(gText.size(), 3u);
  // One engine font per file, size and angle.
  EXPECT_EQ(gText[0].font, gText[1].font);
  EXPECT_NE(gText[0].font, gText[2].font);
  EXPECT_EQ(fonts_.Count(), 2u);
  // The baseline starts at the script's point.
  ASSERT_EQ(gText[0].glyphs.size(), 2u);
  EXPECT_EQ(gText[0].glyphs[0].ptl.x, 600);
  EXPECT_EQ(gText[0].glyphs[0].ptl.y, 833);
  EXPECT_EQ(gText[1].glyphs[1].ptl.x, gText[0].glyphs[1].ptl.x + 10);
  EXPECT_EQ(gText[0].color, 0x123456u);
  EXPECT_FALSE(gText[0].opaque);
  EXPECT_TRUE(gText[0].extra.empty());
  EXPECT_TRUE(gText[1].opaque);
  // Underline below the baseline, strike-out above it, both as long as the
  // advances.
  ASSERT_EQ(gText[1].extra.size(), 2u);
  EXPECT_GT(gText[1].extra[0].top, 833);
  EXPECT_LT(gText[1].extra[1].bottom, 833);
  for (const RECTL& bar : gText[1].extra) {
    EXPECT_EQ(bar.left, 600);
    EXPECT_GT(bar.right, gText[1].glyphs[1].ptl.x);
  }
}

TEST_F(EnginePlayerText, DeclinedTextIsPaintedByTheEngineThroughDrvBitBlt) {
  gTextAnswer = FALSE;
  GScriptOperation styled = Text(u"Hi", 12);
  styled.underline = true;
  styled.background = 0xFFFF00;
  std::string error;
  ASSERT_TRUE(PlayText({styled}, &error)) << error;
  std::vector<std::string> functions;
  for (const GSeenText& seen : gText)
    functions.push_back(seen.function + " " + std::to_string(seen.rop));
  EXPECT_EQ(functions, (std::vector<std::string>{"TextOut 0", "BitBlt 61680", "BitBlt glyphs 47288",
                                                 "BitBlt 61680"}));
  EXPECT_EQ(gText[2].color, 0x123456u);
}

TEST_F(EnginePlayerText, TurnedTextFillsItsBarsAsPolygons) {
  GScriptOperation turned = Text(u"Hi", 12, 90);
  turned.underline = true;
  std::string error;
  ASSERT_TRUE(PlayText({turned}, &error)) << error;
  ASSERT_EQ(gText.size(), 1u);
  EXPECT_TRUE(gText[0].extra.empty());
  // Going up the page.
  EXPECT_EQ(gText[0].glyphs[1].ptl.x, 600);
  EXPECT_LT(gText[0].glyphs[1].ptl.y, 833);
  ASSERT_EQ(gCalls.size(), 1u);
  EXPECT_EQ(gCalls[0].function, "FillPath");
  EXPECT_EQ(gCalls[0].fillColor, 0x123456u);
}

// Spellings of one file's path are one font; after a page, the fonts it did
// not use beyond the most recently used kKeptJobFonts go to DrvDestroyFont,
// so that a job of many sizes holds a page's fonts and a few more.
TEST_F(EnginePlayerText, OneFontPerFileWhateverItsSpellingAndFewKeptBetweenPages) {
  const std::string sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  std::vector<GScriptOperation> page;
  for (const std::string& spelling :
       {sans, std::string("/usr/share/fonts/truetype/dejavu/./DejaVuSans.ttf"),
        std::string("/usr/share/fonts/truetype/../truetype/dejavu/DejaVuSans.ttf")}) {
    page.push_back(Text(u"Hi", 12));
    page.back().fontFile = spelling;
  }
  std::string error;
  ASSERT_TRUE(PlayText(page, &error)) << error;
  EXPECT_EQ(fonts_.Count(), 1u);
  ASSERT_EQ(gText.size(), 3u);
  EXPECT_EQ(gText[0].font, gText[2].font);

  static std::vector<FONTOBJ*> destroyed;
  destroyed.clear();
  const auto destroy = [](FONTOBJ* font) { destroyed.push_back(font); };
  // Page 2: 40 sizes, all kept (this page used them); page 3: one of them.
  fonts_.EndPage(destroy);
  std::vector<GScriptOperation> sizes;
  for (int i = 0; i < 40; ++i) sizes.push_back(Text(u"H", 20 + i * 0.5));
  ASSERT_TRUE(PlayText(sizes, &error)) << error;
  fonts_.EndPage(destroy);
  EXPECT_EQ(fonts_.Count(), 41u);
  EXPECT_TRUE(destroyed.empty());
  ASSERT_TRUE(PlayText({Text(u"H", 20)}, &error)) << error;
  fonts_.EndPage(destroy);
  EXPECT_EQ(fonts_.Count(), 1 + kKeptJobFonts);
  EXPECT_EQ(destroyed.size(), 41 - 1 - kKeptJobFonts);
  // The page's font is among those kept: using it again makes nothing new.
  ASSERT_TRUE(PlayText({Text(u"H", 20)}, &error)) << error;
  EXPECT_EQ(fonts_.Count(), 1 + kKeptJobFonts);
}

// A page of many text operations asks the file system about each spelling
// of a font's path at most once (the font made once besides), and the next
// page asks again: a file replaced between pages is seen on the next.
TEST_F(EnginePlayerText, EachSpellingIsAskedAboutAtMostOncePerPage) {
  std::vector<GScriptOperation> page;
  for (int i = 0; i < 30; ++i) {
    page.push_back(Text(u"Hi", 12));
    if (i % 2 == 1) page.back().fontFile = "/usr/share/fonts/truetype/dejavu/./DejaVuSans.ttf";
  }
  std::string error;
  uint64_t asked = WinIdentifyFileCalls();
  ASSERT_TRUE(PlayText(page, &error)) << error;
  EXPECT_LE(WinIdentifyFileCalls() - asked, 2u) << "two spellings";
  asked = WinIdentifyFileCalls();
  ASSERT_TRUE(PlayText(page, &error)) << error;
  EXPECT_EQ(WinIdentifyFileCalls(), asked) << "the same page";
  fonts_.EndPage(nullptr);
  ASSERT_TRUE(PlayText(page, &error)) << error;
  EXPECT_LE(WinIdentifyFileCalls() - asked, 2u) << "the next page";
  EXPECT_EQ(fonts_.Count(), 1u);
}

// A font file is known by what it holds: its metadata changed between pages
// (a mode, a hard link added and removed) it is the same file and the same
// fonts. Replaced in the middle of a page (deleted and another file made
// under its name at once, within one tick of the file system's clock), the
// page's later sizes are made of the bytes its earlier ones were; the next
// page prints the new file.
TEST_F(EnginePlayerText, AFontFileIsKnownByWhatItHolds) {
  ScopedTemporaryDirectory folder;
  const std::filesystem::path face = folder.Path() / "face.ttf";
  std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", face);
  const auto text = [&face](double size) {
    GScriptOperation op = Text(u"Hi", size);
    op.fontFile = face.string();
    return op;
  };
  std::string error;
  ASSERT_TRUE(PlayText({text(12)}, &error)) << error;
  const size_t filesHeld = DdiTrueTypeFilesHeld();
  fonts_.EndPage(nullptr);
  std::filesystem::permissions(face, std::filesystem::perms::owner_read);
  std::filesystem::create_hard_link(face, folder.Path() / "link.ttf");
  std::filesystem::remove(folder.Path() / "link.ttf");
  ASSERT_TRUE(PlayText({text(12)}, &error)) << error;
  ASSERT_EQ(gText.size(), 2u);
  EXPECT_EQ(gText[1].font, gText[0].font) << "the same file";
  EXPECT_EQ(fonts_.Count(), 1u);
  EXPECT_EQ(DdiTrueTypeFilesHeld(), filesHeld);

  // Serif in place of Sans, in the middle of the page.
  std::filesystem::remove(face);
  std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", face);
  ASSERT_TRUE(PlayText({text(14)}, &error)) << error;
  ASSERT_EQ(gText.size(), 3u);
  EXPECT_EQ(gText[2].font->iTTUniq, gText[0].font->iTTUniq) << "the page's file";
  EXPECT_EQ(DdiTrueTypeFilesHeld(), filesHeld);
  fonts_.EndPage(nullptr);
  ASSERT_TRUE(PlayText({text(14)}, &error)) << error;
  ASSERT_EQ(gText.size(), 4u);
  EXPECT_NE(gText[3].font->iTTUniq, gText[0].font->iTTUniq) << "the new file";
  EXPECT_EQ(fonts_.Count(), 3u);
}

TEST_F(EnginePlayer, TextWithoutTheJobsFontsIsAnError) {
  std::string error;
  EXPECT_FALSE(Play({FilledRectangle(), Text(u"x", 10)}, kAllPathHooks, &error));
  EXPECT_EQ(error, "operation 2 (\"text\"): the job has no engine fonts");
}

// --- Hatch brushes ----------------------------------------------------------------------

struct GSeenRealization {
  int calls = 0;
  ULONG hatch = 0;
  SIZEL patternSize{};
  ULONG patternFormat = 0;
  std::vector<uint8_t> patternRows;  // the first byte of each row
  std::vector<ULONG> colors;
  bool targetIsSurface = false;
};
GSeenRealization gRealized;
SURFOBJ* gSurface = nullptr;

BOOL FakeRealizeBrush(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ*,
                      XLATEOBJ* translation, ULONG hatch) {
  ++gRealized.calls;
  gRealized.hatch = hatch;
  gRealized.targetIsSurface = target == gSurface;
  if (pattern != nullptr) {
    gRealized.patternSize = pattern->sizlBitmap;
    gRealized.patternFormat = pattern->iBitmapFormat;
    for (LONG row = 0; row < pattern->sizlBitmap.cy; ++row)
      gRealized.patternRows.push_back(
          static_cast<const uint8_t*>(pattern->pvScan0)[row * pattern->lDelta]);
  }
  if (translation != nullptr) {
    for (ULONG i = 0; i < translation->cEntries; ++i)
      gRealized.colors.push_back(XLATEOBJ_iXlate(translation, i));
  }
  return BRUSHOBJ_pvAllocRbrush(brush, 16) != nullptr;
}

// A fill that realizes its brush as the driver does, through the engine.
BOOL RealizingFillPath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, BRUSHOBJ* brush, POINTL*, MIX, FLONG) {
  GSeenCall call;
  call.function = "FillPath";
  call.fillColor = brush->iSolidColor;
  gCalls.push_back(call);
  return BRUSHOBJ_pvGetRbrush(brush) != nullptr;
}

TEST_F(EnginePlayer, HatchBrushesAreRealizedByTheDriverFromTheEnginesPattern) {
  const struct {
    GHatchStyle style;
    ULONG index;
    std::vector<uint8_t> rows;
  } cases[] = {
      {GHatchStyle::kHorizontal, 0, {0, 0, 0, 0, 0xFF, 0, 0, 0}},
      {GHatchStyle::kVertical, 1, {8, 8, 8, 8, 8, 8, 8, 8}},
      {GHatchStyle::kForwardDiagonal, 2, {0x80, 0x40, 0x20, 0x10, 8, 4, 2, 1}},
      {GHatchStyle::kBackwardDiagonal, 3, {1, 2, 4, 8, 0x10, 0x20, 0x40, 0x80}},
      {GHatchStyle::kCross, 4, {8, 8, 8, 8, 0xFF, 8, 8, 8}},
      {GHatchStyle::kDiagonalCross, 5, {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}},
  };
  functions_.fillPath = RealizingFillPath;
  gSurface = surface_;
  // The engine asks the driver of the surface's device.
  HDEV device = DdiCreateDevice();
  ASSERT_TRUE(EngAssociateSurface(handle_, device, 0));
  const DRVFN table[] = {{INDEX_DrvRealizeBrush, Entry(&FakeRealizeBrush)}};
  ASSERT_TRUE(DdiSetDeviceFunctions(device, table, 1));
  for (const auto& c : cases) {
    gCalls.clear();
    gRealized = {};
    GScriptOperation fill = FilledRectangle();
    fill.pen.reset();
    fill.brush->color = 0x123456;
    fill.brush->hatch = c.style;
    std::string error;
    ASSERT_TRUE(Play({fill}, HOOK_FILLPATH, &error)) << c.index << ": " << error;
    ASSERT_EQ(gCalls.size(), 1u) << c.index;
    EXPECT_EQ(gCalls[0].fillColor, 0xFFFFFFFFu) << "a pattern brush";
    EXPECT_EQ(gRealized.calls, 1) << c.index;
    EXPECT_EQ(gRealized.hatch, c.index);
    EXPECT_TRUE(gRealized.targetIsSurface);
    EXPECT_EQ(gRealized.patternSize.cx, 8);
    EXPECT_EQ(gRealized.patternSize.cy, 8);
    EXPECT_EQ(gRealized.patternFormat, BMF_1BPP);
    EXPECT_EQ(gRealized.patternRows, c.rows) << c.index;
    // 0 bits are the white background, 1 bits the hatch lines.
    EXPECT_EQ(gRealized.colors, (std::vector<ULONG>{0xFFFFFF, 0x123456})) << c.index;
  }
  DdiDeleteDevice(device);
  EXPECT_EQ(DdiDrawingCallCount(DdiDrawingCall::kFillPath), 0u) << "the driver drew every fill";
}

// --- Clip paths and the engine's fill through regions ----------------------------------

std::vector<GFixFigure> Polygon(const std::vector<std::pair<int, int>>& pixels) {
  GFixFigure figure;
  figure.start = {pixels[0].first * 16, pixels[0].second * 16};
  GFixSegment segment;
  for (size_t i = 1; i < pixels.size(); ++i)
    segment.points.push_back({pixels[i].first * 16, pixels[i].second * 16});
  figure.segments.push_back(segment);
  figure.closed = true;
  return {figure};
}

TEST(RegionOfFigures, ScanConvertsRowByRow) {
  const RECTL page{0, 0, 1000, 1000};
  // A rectangle is one rectangle, whatever its direction.
  EXPECT_EQ(RegionOfFigures(Polygon({{10, 20}, {50, 20}, {50, 60}, {10, 60}}), false, page),
            (std::vector<RECTL>{{10, 20, 50, 60}}));
  EXPECT_EQ(RegionOfFigures(Polygon({{10, 20}, {10, 60}, {50, 60}, {50, 20}}), true, page),
            (std::vector<RECTL>{{10, 20, 50, 60}}));
  // Cut to the bounds.
  EXPECT_EQ(RegionOfFigures(Polygon({{-10, -20}, {50, -20}, {50, 60}, {-10, 60}}), false,
                            RECTL{0, 0, 40, 30}),
            (std::vector<RECTL>{{0, 0, 40, 30}}));
  // A right triangle: row r holds the pixels whose centres lie left of the
  // hypotenuse x = 8 - y at the row's centre y = r + 0.5; the last row has
  // none.
  const auto triangle = RegionOfFigures(Polygon({{0, 0}, {8, 0}, {0, 8}}), false, page);
  ASSERT_EQ(triangle.size(), 7u);
  for (LONG row = 0; row < 7; ++row) EXPECT_EQ(triangle[row], (RECTL{0, row, 7 - row, row + 1}));

  // Two overlapping squares drawn the same way round: the overlap is a hole
  // under the alternate rule and filled under the winding rule.
  auto squares = Polygon({{0, 0}, {20, 0}, {20, 20}, {0, 20}});
  const auto second = Polygon({{10, 10}, {30, 10}, {30, 30}, {10, 30}});
  squares.push_back(second[0]);
  EXPECT_EQ(RegionOfFigures(squares, true, page),
            (std::vector<RECTL>{{0, 0, 20, 10}, {0, 10, 30, 20}, {10, 20, 30, 30}}));
  EXPECT_EQ(
      RegionOfFigures(squares, false, page),
      (std::vector<RECTL>{{0, 0, 20, 10}, {0, 10, 10, 20}, {20, 10, 30, 20}, {10, 20, 30, 30}}));
  // Nothing inside the bounds: no rectangle.
  EXPECT_TRUE(RegionOfFigures(squares, true, RECTL{100, 100, 200, 200}).empty());
}

GScriptOperation ClipPath(const std::vector<GScriptPoint>& corners) {
  GScriptOperation clip;
  clip.kind = GOperationKind::kClipPath;
  clip.name = "clip-path";
  GScriptFigure figure;
  figure.start = corners[0];
  figure.segments.push_back(GScriptSegment{false, {corners.begin() + 1, corners.end()}});
  figure.closed = true;
  clip.figures = {figure};
  return clip;
}

TEST_F(EnginePlayer, AClipPathBecomesTheRegionItEncloses) {
  GScriptOperation fill = FilledRectangle();
  fill.pen.reset();
  std::string error;
  // A rectangular path: one rectangle, DC_RECT.
  ASSERT_TRUE(Play({ClipPath({{0, 0}, {72, 0}, {72, 36}, {0, 36}}), fill}, HOOK_FILLPATH, &error))
      << error;
  ASSERT_EQ(gCalls.size(), 1u);
  EXPECT_EQ(gCalls[0].clipComplexity, DC_RECT);
  EXPECT_EQ(gCalls[0].clipBounds.right, 600);
  EXPECT_EQ(gCalls[0].clipBounds.bottom, 300);

  // A triangle: one rectangle per row, DC_COMPLEX.
  gCalls.clear();
  ASSERT_TRUE(Play({ClipPath({{0, 0}, {72, 0}, {0, 72}}), fill}, HOOK_FILLPATH, &error)) << error;
  ASSERT_EQ(gCalls.size(), 1u);
  EXPECT_EQ(gCalls[0].clipComplexity, DC_COMPLEX);
  EXPECT_EQ(gCalls[0].clipRects.size(), 599u);
  EXPECT_EQ(gCalls[0].clipRects.front().right, 599);
  EXPECT_EQ(gCalls[0].clipRects.back().right, 1);

  // A path off the surface clips everything away: nobody draws.
  gCalls.clear();
  DdiResetDrawingCalls();
  ASSERT_TRUE(Play({ClipPath({{-72, -72}, {-36, -72}, {-36, -36}}), fill, FilledRectangle()},
                   kAllPathHooks, &error))
      << error;
  EXPECT_TRUE(gCalls.empty());
  EXPECT_EQ(DdiDrawingCallCount(DdiDrawingCall::kFillPath), 0u);
  EXPECT_EQ(DdiDrawingCallCount(DdiDrawingCall::kStrokePath), 0u);
}

TEST_F(EnginePlayer, AClipPathTooLargeForItsRegionGoesAsItsPath) {
  // A zigzag of 200 corners from the page's top to its bottom: its edges
  // cross 1.3 million rows.
  std::vector<GScriptPoint> corners;
  for (int i = 0; i < 200; ++i) corners.push_back({i * 1.5, i % 2 == 0 ? 0.0 : 792.0});
  GScriptOperation fill = FilledRectangle();
  fill.pen.reset();
  for (const GFillMode mode : {GFillMode::kAlternate, GFillMode::kWinding}) {
    SCOPED_TRACE(mode == GFillMode::kAlternate ? "even-odd" : "winding");
    gCalls.clear();
    GScriptOperation clip = ClipPath(corners);
    clip.fillMode = mode;
    std::string error;
    ASSERT_TRUE(Play({clip, fill}, HOOK_FILLPATH, &error)) << error;
    ASSERT_EQ(gCalls.size(), 1u);
    const GSeenCall& call = gCalls[0];
    EXPECT_EQ(call.clipComplexity, DC_COMPLEX);
    if (mode == GFillMode::kWinding) {
      // The driver would fill a clip object's path under the even-odd rule:
      // a winding clip stays a region.
      EXPECT_EQ(call.clipMode, TC_RECTANGLES);
      continue;
    }
    // Its rectangles, made when asked for, are the region it encloses.
    const GDeviceMapping mapping(600, 600);
    EXPECT_EQ(call.clipRects,
              RegionOfFigures(BuildFigures(clip, mapping), false, {0, 0, 5100, 6600}));
    EXPECT_EQ(call.clipMode, TC_PATHOBJ);
    EXPECT_EQ(call.clipBounds, (RECTL{0, 0, 2488, 6600}));
    ASSERT_EQ(call.clipPath.size(), corners.size());
    for (size_t i = 0; i < corners.size(); ++i) {
      EXPECT_EQ(call.clipPath[i].x, mapping.ToFix(corners[i]).x) << i;
      EXPECT_EQ(call.clipPath[i].y, mapping.ToFix(corners[i]).y) << i;
    }
  }
}

// --- Bit-block transfers ------------------------------------------------------------------

struct GSeenTransfer {
  std::string function;
  SIZEL sourceSize{};
  ULONG sourceFormat = 0;
  bool hasSource = false;
  RECTL target{};
  RECTL source{};  // StretchBlt's source rectangle, or the source point
  ROP4 rop = 0;
  ULONG brushColor = 0;
  std::vector<ULONG> colors;  // the translation of each palette index
  BYTE clipComplexity = 0;
  std::vector<RECTL> clipRects;
  uint8_t firstPixel = 0;
};
std::vector<GSeenTransfer> gTransfers;

GSeenTransfer SeeTransfer(const char* function, SURFOBJ* source, CLIPOBJ* clip,
                          XLATEOBJ* translation, RECTL* target) {
  GSeenTransfer seen;
  seen.function = function;
  seen.hasSource = source != nullptr;
  if (source != nullptr) {
    seen.sourceSize = source->sizlBitmap;
    seen.sourceFormat = source->iBitmapFormat;
    seen.firstPixel = *static_cast<const uint8_t*>(source->pvScan0);
  }
  if (translation != nullptr && translation->iSrcType == PAL_INDEXED) {
    for (ULONG i = 0; i < translation->cEntries; ++i)
      seen.colors.push_back(XLATEOBJ_iXlate(translation, i));
  }
  seen.target = *target;
  GSeenCall call;
  ReadClip(clip, &call);
  seen.clipComplexity = call.clipComplexity;
  seen.clipRects = call.clipRects;
  return seen;
}

BOOL FakeBitBlt(SURFOBJ*, SURFOBJ* source, SURFOBJ*, CLIPOBJ* clip, XLATEOBJ* translation,
                RECTL* target, POINTL* sourcePoint, POINTL*, BRUSHOBJ* brush, POINTL*, ROP4 rop) {
  GSeenTransfer seen = SeeTransfer("BitBlt", source, clip, translation, target);
  if (sourcePoint != nullptr) seen.source = {sourcePoint->x, sourcePoint->y, 0, 0};
  seen.rop = rop;
  seen.brushColor = brush != nullptr ? brush->iSolidColor : 0;
  gTransfers.push_back(seen);
  return gAnswer;
}

BOOL FakeCopyBits(SURFOBJ*, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* translation, RECTL* target,
                  POINTL*) {
  gTransfers.push_back(SeeTransfer("CopyBits", source, clip, translation, target));
  return gAnswer;
}

BOOL FakeStretchBlt(SURFOBJ*, SURFOBJ* source, SURFOBJ*, CLIPOBJ* clip, XLATEOBJ* translation,
                    COLORADJUSTMENT*, POINTL*, RECTL* target, RECTL* sourceRect, POINTL*, ULONG) {
  GSeenTransfer seen = SeeTransfer("StretchBlt", source, clip, translation, target);
  seen.source = *sourceRect;
  gTransfers.push_back(seen);
  return gAnswer;
}

GScriptOperation Bitmap(int32_t width, int32_t height, double pointsWide, double pointsHigh) {
  GScriptOperation bitmap;
  bitmap.kind = GOperationKind::kBitmap;
  bitmap.name = "bitmap";
  auto image = std::make_shared<GBmpImage>();
  image->width = width;
  image->height = height;
  image->bitsPerPixel = 8;
  image->stride = GBmpImage::StrideFor(width, 8);
  image->palette = {0x000000, 0xFF0000, 0x00FF00};
  image->bits.assign(image->stride * static_cast<size_t>(height), 0);
  image->bits[0] = 2;  // the top-left pixel
  bitmap.image = std::move(image);
  bitmap.at = {72, 72};  // (600, 600)
  bitmap.width = pointsWide;
  bitmap.height = pointsHigh;
  return bitmap;
}

class EnginePlayerTransfers : public EnginePlayer {
 protected:
  void SetUp() override {
    EnginePlayer::SetUp();
    gTransfers.clear();
    functions_.bitBlt = FakeBitBlt;
    functions_.copyBits = FakeCopyBits;
    functions_.stretchBlt = FakeStretchBlt;
  }
  void TearDown() override {
    if (device_ != nullptr) DdiDeleteDevice(device_);
    EnginePlayer::TearDown();
  }
  // The surface's driver hooked DrvBitBlt, which the engine paints
  // through, as the host sets it up.
  void PaintThroughTheDriver() {
    device_ = DdiCreateDevice();
    ASSERT_TRUE(EngAssociateSurface(handle_, device_, HOOK_BITBLT));
    const DRVFN table[] = {{INDEX_DrvBitBlt, Entry(&FakeBitBlt)}};
    ASSERT_TRUE(DdiSetDeviceFunctions(device_, table, 1));
  }
  HDEV device_ = nullptr;
};

TEST_F(EnginePlayerTransfers, BitmapsGoToTheHookedTransferBySize) {
  constexpr FLONG kAllTransfers = HOOK_BITBLT | HOOK_COPYBITS | HOOK_STRETCHBLT;
  const struct {
    const char* edge;
    GScriptOperation bitmap;
    FLONG hooks;
    const char* driverCall;
    RECTL target;
    DdiDrawingCall engineCall;
  } cases[] = {
      // 4.8 points are 40 pixels at 600 dpi.
      {"own size",
       Bitmap(40, 20, 4.8, 2.4),
       kAllTransfers,
       "BitBlt",
       {600, 600, 640, 620},
       DdiDrawingCall::kBitBlt},
      {"own size, only copies hooked",
       Bitmap(40, 20, 4.8, 2.4),
       HOOK_COPYBITS,
       "CopyBits",
       {600, 600, 640, 620},
       DdiDrawingCall::kBitBlt},
      {"scaled",
       Bitmap(40, 20, 72, 36),
       kAllTransfers,
       "StretchBlt",
       {600, 600, 1200, 900},
       DdiDrawingCall::kStretchBlt},
      {"nothing hooked", Bitmap(40, 20, 72, 36), 0, nullptr, {}, DdiDrawingCall::kStretchBlt},
  };
  for (const auto& c : cases) {
    gTransfers.clear();
    DdiResetDrawingCalls();
    std::string error;
    ASSERT_TRUE(Play({c.bitmap}, c.hooks, &error)) << c.edge << ": " << error;
    if (c.driverCall == nullptr) {
      EXPECT_TRUE(gTransfers.empty()) << c.edge;
      EXPECT_EQ(DdiDrawingCallCount(c.engineCall), 1u) << c.edge;
      continue;
    }
    ASSERT_EQ(gTransfers.size(), 1u) << c.edge;
    const GSeenTransfer& seen = gTransfers[0];
    EXPECT_EQ(seen.function, c.driverCall) << c.edge;
    EXPECT_EQ(seen.target, c.target) << c.edge;
    EXPECT_EQ(seen.sourceSize.cx, 40) << c.edge;
    EXPECT_EQ(seen.sourceSize.cy, 20) << c.edge;
    EXPECT_EQ(seen.sourceFormat, BMF_8BPP) << c.edge;
    EXPECT_EQ(seen.firstPixel, 2) << c.edge << ": rows from the top down";
    // The palette as the driver reads an image's entries for a PAL_BGR
    // device: red in the low byte.
    EXPECT_EQ(seen.colors, (std::vector<ULONG>{0, 0x0000FF, 0x00FF00})) << c.edge;
    EXPECT_EQ(seen.clipComplexity, DC_TRIVIAL) << c.edge;
    if (seen.function == "BitBlt") {
      EXPECT_EQ(seen.rop, 0xCCCCu) << c.edge;
    }
    if (seen.function == "StretchBlt") {
      EXPECT_EQ(seen.source, (RECTL{0, 0, 40, 20})) << c.edge;
    }
    EXPECT_EQ(DdiDrawingCallCount(c.engineCall), 0u) << c.edge;
  }

  // A transfer the driver declines goes to the engine.
  gTransfers.clear();
  DdiResetDrawingCalls();
  gAnswer = FALSE;
  std::string error;
  ASSERT_TRUE(Play({Bitmap(40, 20, 72, 36)}, kAllTransfers, &error)) << error;
  EXPECT_EQ(gTransfers.size(), 1u);
  EXPECT_EQ(DdiDrawingCallCount(DdiDrawingCall::kStretchBlt), 1u);
}

TEST_F(EnginePlayerTransfers, AFillTheDriverDeclinesIsPaintedThroughItsRegion) {
  // An ellipse under a two-rectangle clip: the driver declines the fill, so
  // the engine paints the ellipse's region, cut by the clip, with the brush.
  GScriptOperation clip;
  clip.kind = GOperationKind::kClipRectangles;
  clip.name = "clip-rectangles";
  clip.rectangles = {{0, 0, 72, 36}, {0, 36, 36, 72}};  // pixels 0..600 x 0..300, 0..300 x 300..600
  GScriptOperation ellipse;
  ellipse.kind = GOperationKind::kEllipse;
  ellipse.name = "ellipse";
  ellipse.rect = {0, 0, 72, 72};
  ellipse.brush = GScriptBrush{0x00FF00, GHatchStyle::kNone};
  functions_.fillPath = [](SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush,
                           POINTL* origin, MIX mix, FLONG options) -> BOOL {
    FakeFillPath(surface, path, clip, brush, origin, mix, options);
    return FALSE;
  };
  PaintThroughTheDriver();
  std::string error;
  ASSERT_TRUE(Play({clip, ellipse}, HOOK_FILLPATH | HOOK_BITBLT, &error)) << error;
  ASSERT_EQ(gCalls.size(), 1u);
  EXPECT_EQ(gCalls[0].function, "FillPath");
  ASSERT_EQ(gTransfers.size(), 1u);
  const GSeenTransfer& paint = gTransfers[0];
  EXPECT_FALSE(paint.hasSource);
  EXPECT_EQ(paint.rop, 0xF0F0u) << "a pattern copy";
  EXPECT_EQ(paint.brushColor, 0x00FF00u);
  EXPECT_EQ(paint.clipComplexity, DC_COMPLEX);
  // Inside the clip, and the outermost pixel centres inside the circle of
  // radius 300 around (300, 300) (its Bézier outline lies up to a tenth of a
  // pixel outside).
  ASSERT_FALSE(paint.clipRects.empty());
  for (const RECTL& rect : paint.clipRects) {
    EXPECT_GE(rect.left, 0);
    EXPECT_LE(rect.right, rect.top < 300 ? 600 : 300);
    for (LONG x : {rect.left, rect.right - 1}) {
      EXPECT_LE(std::hypot(x + 0.5 - 300, rect.top + 0.5 - 300), 300.1) << x << ", " << rect.top;
    }
  }
  EXPECT_EQ(paint.target, (RECTL{0, 0, 600, 600}));
  EXPECT_EQ(DdiDrawingCallCount(DdiDrawingCall::kFillPath), 1u);
}

TEST_F(EnginePlayerTransfers, AWideStrokeTheDriverDeclinesIsPaintedThroughItsRegion) {
  GScriptOperation clip;
  clip.kind = GOperationKind::kClipRectangles;
  clip.name = "clip-rectangles";
  clip.rectangles = {{0, 0, 72, 36}, {0, 36, 36, 72}};  // pixels 0..600 x 0..300, 0..300 x 300..600
  // A 60-pixel pen along row 300, from x 0 to 600, with round caps.
  GScriptOperation line;
  line.kind = GOperationKind::kLine;
  line.name = "line";
  line.points = {{0, 36}, {72, 36}};
  line.pen = GScriptPen{7.2, 0x0000FF, GPenStyle::kSolid};
  functions_.strokePath = [](SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform,
                             BRUSHOBJ* brush, POINTL* origin, LINEATTRS* line, MIX mix) -> BOOL {
    FakeStrokePath(surface, path, clip, transform, brush, origin, line, mix);
    return FALSE;
  };
  PaintThroughTheDriver();
  std::string error;
  ASSERT_TRUE(Play({clip, line}, HOOK_STROKEPATH | HOOK_BITBLT, &error)) << error;
  ASSERT_EQ(gCalls.size(), 1u);
  ASSERT_EQ(gTransfers.size(), 1u);
  const GSeenTransfer& paint = gTransfers[0];
  EXPECT_EQ(paint.rop, 0xF0F0u);
  EXPECT_EQ(paint.brushColor, 0x0000FFu);
  EXPECT_EQ(paint.target, (RECTL{0, 270, 600, 330}));
  for (const RECTL& rect : paint.clipRects) {
    EXPECT_GE(rect.top, 270);
    EXPECT_LE(rect.bottom, 330);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.right, rect.top < 300 ? 600 : 300) << rect.top;
  }
  EXPECT_EQ(DdiDrawingCallCount(DdiDrawingCall::kStrokePath), 1u);

  // A dashed pen too: the engine paints its dashes (their round caps close
  // most of the gaps at this width).
  auto pixels = [](const GSeenTransfer& transfer) {
    int64_t count = 0;
    for (const RECTL& rect : transfer.clipRects) {
      count += int64_t{rect.right - rect.left} * (rect.bottom - rect.top);
    }
    return count;
  };
  const int64_t solid = pixels(paint);
  gTransfers.clear();
  line.pen->style = GPenStyle::kDash;
  ASSERT_TRUE(Play({clip, line}, HOOK_STROKEPATH | HOOK_BITBLT, &error)) << error;
  ASSERT_EQ(gTransfers.size(), 1u);
  EXPECT_LT(pixels(gTransfers[0]), solid);
  EXPECT_GT(pixels(gTransfers[0]), solid / 2);
  EXPECT_EQ(DdiDrawingCallCount(DdiDrawingCall::kStrokePath), 2u);
}

}  // namespace
