// Pens, rectangles, polygons, the clip and the map modes, read back from the
// pixels. Pictures are rows of letters, one letter a pixel
// (WinGdiPictureSupport.h).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "WinGdiPictureSupport.h"
#include "win32/WinGdi.h"

using namespace win_gdi_test;

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// The width is taken from the string and the height from the vector, so the result can serve both
// as a picture to draw on and as the rows expected when nothing is drawn.
std::vector<std::string> Blank(int width, int height) {
  return std::vector<std::string>(static_cast<size_t>(height), std::string(width, '.'));
}

TEST(WinGdiShapesTest, PensDrawTheirStyleAndWidth) {
  const struct {
    const char* edge;
    int style;
    int width;
    int backgroundMode;
    std::vector<POINT> points;  // two: LineTo; more: Polyline
    std::vector<std::string> expected;
  } cases[] = {
      {"dotted: 3 on, 3 off, the gaps in the background colour",
       PS_DOT,
       1,
       OPAQUE,
       {{0, 0}, {13, 0}},
       {"rrrgggrrrgggr.", ".............."}},
      {"dotted, transparent: the gaps keep the picture",
       PS_DOT,
       1,
       TRANSPARENT,
       {{0, 0}, {13, 0}},
       {"rrr...rrr...r.", ".............."}},
      {"dashed: 18 on, 6 off",
       PS_DASH,
       1,
       TRANSPARENT,
       {{0, 1}, {27, 1}},
       {"............................", "rrrrrrrrrrrrrrrrrr......rrr."}},
      {"dotted along a polyline: the pattern runs on round the corner",
       PS_DOT,
       1,
       TRANSPARENT,
       {{0, 0}, {4, 0}, {4, 5}},
       {"rrr..", ".....", "....r", "....r", "....r", "....."}},
      {"3 wide: three rows, the end point drawn, square at this size",
       PS_SOLID,
       3,
       OPAQUE,
       {{2, 2}, {6, 2}},
       {".........", ".rrrrrrr.", ".rrrrrrr.", ".rrrrrrr.", "........."}},
      {"3 wide and dotted: drawn solid",
       PS_DOT,
       3,
       OPAQUE,
       {{2, 2}, {6, 2}},
       {".........", ".rrrrrrr.", ".rrrrrrr.", ".rrrrrrr.", "........."}},
      {"4 wide: four rows with round ends",
       PS_SOLID,
       4,
       OPAQUE,
       {{2, 2}, {7, 2}},
       {".rrrrrrr..", "rrrrrrrrr.", "rrrrrrrrr.", ".rrrrrrr..", ".........."}},
      {"3 wide, down: three columns",
       PS_SOLID,
       3,
       OPAQUE,
       {{2, 1}, {2, 3}},
       {".rrr.", ".rrr.", ".rrr.", ".rrr.", ".rrr."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    const int width = static_cast<int>(c.expected[0].size());
    const int height = static_cast<int>(c.expected.size());
    Canvas canvas(Picture(Blank(width, height)));
    HPEN pen = CreatePen(c.style, c.width, kRed);
    HGDIOBJ stock = SelectObject(canvas.dc(), pen);
    // Green appears only where a gap is painted, so it tells the opaque mode, which fills gaps
    // with the background colour, from the transparent one, which leaves the white picture.
    SetBkColor(canvas.dc(), kGreen);
    SetBkMode(canvas.dc(), c.backgroundMode);
    if (c.points.size() == 2) {
      MoveToEx(canvas.dc(), c.points[0].x, c.points[0].y, nullptr);
      EXPECT_TRUE(LineTo(canvas.dc(), c.points[1].x, c.points[1].y));
    } else {
      // No polyline point has an x of 9, so getting 9 back from the later MoveToEx shows that
      // Polyline neither used nor moved the current position.
      MoveToEx(canvas.dc(), 9, 9, nullptr);
      EXPECT_TRUE(Polyline(canvas.dc(), c.points.data(), static_cast<int>(c.points.size())));
      POINT position{};
      MoveToEx(canvas.dc(), 0, 0, &position);
      EXPECT_EQ(position.x, 9) << "Polyline leaves the current position alone";
    }
    EXPECT_EQ(Rows(canvas.dc(), 0, 0, width, height), c.expected);
    // The pen must be out of the context before DeleteObject, which is expected to succeed.
    SelectObject(canvas.dc(), stock);
    EXPECT_TRUE(DeleteObject(pen));
  }
  const POINT one{0, 0};
  EXPECT_FALSE(Polyline(nullptr, &one, 1));
}

TEST(WinGdiShapesTest, RectanglesAndPolygonsOutlineWithThePenAndFillWithTheBrush) {
  // With a pen both far edges are drawn, so the square covers 1 to 5 in each direction; the fill
  // alone covers 1 to 4. In the triangle row y holds 6 - y pixels, from six in row 0 to one in row
  // 5.
  const std::vector<POINT> square = {{1, 1}, {5, 1}, {5, 5}, {1, 5}};
  const std::vector<POINT> triangle = {{0, 0}, {6, 0}, {0, 6}};
  // The square traced twice: its inside is crossed twice on each row.
  const std::vector<POINT> twice = {{1, 1}, {4, 1}, {4, 4}, {1, 4}, {1, 1}, {4, 1}, {4, 4}, {1, 4}};
  // Alternate filling counts edges: a row through the shape traced twice meets two on the left, an
  // even number, and so counts as outside. Winding adds up directions, gets 2, and any value but
  // zero is inside. For the rectangle, corners (1, 1) and (6, 5) give an outline on columns 1 to 5
  // and rows 1 to 4.
  const struct {
    const char* edge;
    int pen;                     // a stock pen
    int brush;                   // a stock brush, or -1: a red brush
    std::vector<POINT> polygon;  // empty: Rectangle(1, 1, 6, 5)
    int fillMode;
    std::vector<std::string> expected;
  } cases[] = {
      {"rectangle: the outline leaves out right and bottom, the brush fills inside it",
       BLACK_PEN,
       -1,
       {},
       ALTERNATE,
       {".......", ".#####.", ".#rrr#.", ".#rrr#.", ".#####.", ".......", "......."}},
      {"rectangle, null pen: the fill stops a pixel short of right and bottom",
       NULL_PEN,
       -1,
       {},
       ALTERNATE,
       {".......", ".rrrr..", ".rrrr..", ".rrrr..", ".......", ".......", "......."}},
      {"rectangle, hollow brush: the outline alone",
       BLACK_PEN,
       HOLLOW_BRUSH,
       {},
       ALTERNATE,
       {".......", ".#####.", ".#...#.", ".#...#.", ".#####.", ".......", "......."}},
      {"rectangle, null pen and null brush: nothing",
       NULL_PEN,
       NULL_BRUSH,
       {},
       ALTERNATE,
       Blank(7, 7)},
      {"polygon: its outline closed, every edge drawn",
       BLACK_PEN,
       -1,
       square,
       ALTERNATE,
       {".......", ".#####.", ".#rrr#.", ".#rrr#.", ".#rrr#.", ".#####.", "......."}},
      {"polygon, null pen: right and bottom edges left out of the fill",
       NULL_PEN,
       -1,
       square,
       ALTERNATE,
       {".......", ".rrrr..", ".rrrr..", ".rrrr..", ".rrrr..", ".......", "......."}},
      {"polygon, null pen: a triangle's slanted edge",
       NULL_PEN,
       -1,
       triangle,
       ALTERNATE,
       {"rrrrrr.", "rrrrr..", "rrrr...", "rrr....", "rr.....", "r......", "......."}},
      {"polygon crossed twice, alternate: empty", NULL_PEN, -1, twice, ALTERNATE, Blank(7, 7)},
      {"polygon crossed twice, winding: filled",
       NULL_PEN,
       -1,
       twice,
       WINDING,
       {".......", ".rrr...", ".rrr...", ".rrr...", ".......", ".......", "......."}},
      {"polygon, white brush",
       BLACK_PEN,
       WHITE_BRUSH,
       square,
       ALTERNATE,
       {".......", ".#####.", ".#...#.", ".#...#.", ".#...#.", ".#####.", "......."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    Canvas canvas(Picture(Blank(7, 7)));
    HBRUSH red = CreateSolidBrush(kRed);
    // The red brush is made in each round, even when a stock brush is used, so that it can be
    // deleted at the end in every case. -1 serves as the marker because stock object numbers start
    // at 0.
    HGDIOBJ stockBrush = SelectObject(canvas.dc(), c.brush < 0 ? red : GetStockObject(c.brush));
    HGDIOBJ stockPen = SelectObject(canvas.dc(), GetStockObject(c.pen));
    // The call returns the mode it replaces, and a new context starts with ALTERNATE, whatever the
    // case sets.
    EXPECT_EQ(SetPolyFillMode(canvas.dc(), c.fillMode), ALTERNATE);
    if (c.polygon.empty()) {
      EXPECT_TRUE(Rectangle(canvas.dc(), 1, 1, 6, 5));
    } else {
      EXPECT_TRUE(Polygon(canvas.dc(), c.polygon.data(), static_cast<int>(c.polygon.size())));
    }
    EXPECT_EQ(Rows(canvas.dc(), 0, 0, 7, 7), c.expected);
    if (c.polygon.empty()) {
      // The corners in the other order draw the same.
      Canvas reversed(Picture(Blank(7, 7)));
      SelectObject(reversed.dc(), c.brush < 0 ? red : GetStockObject(c.brush));
      SelectObject(reversed.dc(), GetStockObject(c.pen));
      EXPECT_TRUE(Rectangle(reversed.dc(), 6, 5, 1, 1));
      EXPECT_EQ(Rows(reversed.dc(), 0, 0, 7, 7), c.expected) << "corners swapped";
      // The Canvas destructor puts back only the bitmap, so the red brush is swapped out here by
      // hand; it is still needed by the outer canvas and deleted after that.
      SelectObject(reversed.dc(), GetStockObject(WHITE_BRUSH));
    }
    SelectObject(canvas.dc(), stockPen);
    SelectObject(canvas.dc(), stockBrush);
    EXPECT_TRUE(DeleteObject(red));
  }
  EXPECT_FALSE(DeleteObject(GetStockObject(NULL_BRUSH))) << "stock objects stay";
  const RECT all{0, 0, 7, 7};
  Canvas canvas(Picture(Blank(7, 7)));
  // The call reports success although the null brush paints nothing, so the result can't be used
  // to tell whether pixels changed.
  EXPECT_EQ(FillRect(canvas.dc(), &all, GetStockObject(NULL_BRUSH)), 1);
  EXPECT_EQ(Rows(canvas.dc(), 0, 0, 7, 7), Blank(7, 7)) << "FillRect with the null brush";
  EXPECT_FALSE(Polygon(canvas.dc(), square.data(), 1)) << "one point";
  // A mode that is neither ALTERNATE nor WINDING is refused with 0, which is not a valid previous
  // mode.
  EXPECT_EQ(SetPolyFillMode(canvas.dc(), 3), 0);
}

// Every call that draws into pixels stays inside the clip that
// IntersectClipRect and SelectClipRgn make.
TEST(WinGdiShapesTest, EveryDrawingCallKeepsInsideTheClip) {
  using Draw = std::function<void(HDC dc, HDC red)>;
  // After the window origin moves by one, these corners lie at device -2 and 8, beyond the 8 x 7
  // canvas. The black outline is therefore out of view and just the red inside can show; the
  // rectangle case reaches past the edges for the same reason.
  const POINT corners[] = {{-1, -1}, {9, -1}, {9, 9}, {-1, 9}};
  // Each call is aimed at more than the clip, so that one shared expectation fits them all: red
  // inside the clip and white around it. The second context is a red picture that serves as the
  // source for BitBlt; the other calls ignore it.
  const struct {
    const char* call;
    Draw draw;
  } calls[] = {
      {"FillRect",
       [](HDC dc, HDC) {
         HBRUSH brush = CreateSolidBrush(kRed);
         const RECT all{-5, -5, 20, 20};
         FillRect(dc, &all, brush);
         DeleteObject(brush);
       }},
      {"LineTo, wide",
       [](HDC dc, HDC) {
         // A pen 9 wide at y 3 spans rows -1 to 7, well over the three rows of the clip.
         HPEN pen = CreatePen(PS_SOLID, 9, kRed);
         HGDIOBJ stock = SelectObject(dc, pen);
         MoveToEx(dc, 0, 3, nullptr);
         LineTo(dc, 8, 3);
         SelectObject(dc, stock);
         DeleteObject(pen);
       }},
      {"Rectangle",
       [](HDC dc, HDC) {
         HBRUSH brush = CreateSolidBrush(kRed);
         HGDIOBJ stock = SelectObject(dc, brush);
         Rectangle(dc, -2, -2, 20, 20);
         SelectObject(dc, stock);
         DeleteObject(brush);
       }},
      {"Polygon",
       [&corners](HDC dc, HDC) {
         HBRUSH brush = CreateSolidBrush(kRed);
         HGDIOBJ stock = SelectObject(dc, brush);
         Polygon(dc, corners, 4);
         SelectObject(dc, stock);
         DeleteObject(brush);
       }},
      {"BitBlt", [](HDC dc, HDC red) { BitBlt(dc, 0, 0, 8, 7, red, 0, 0, SRCCOPY); }},
      {"SetPixel",
       [](HDC dc, HDC) {
         // Positions outside the clip are tried as well; SetPixel turns them down one by one, and
         // the results are ignored.
         for (int y = 0; y < 7; ++y)
           for (int x = 0; x < 8; ++x) SetPixel(dc, x, y, kRed);
       }},
      {"ExtFloodFill",
       [](HDC dc, HDC) {
         HBRUSH brush = CreateSolidBrush(kRed);
         HGDIOBJ stock = SelectObject(dc, brush);
         // The start must lie inside the clip: logical (3, 2) is device (2, 2). The canvas is
         // white all over, so only the clip stops the fill.
         ExtFloodFill(dc, 3, 2, kWhite, FLOODFILLSURFACE);
         SelectObject(dc, stock);
         DeleteObject(brush);
       }},
      {"ExtTextOutW",
       [](HDC dc, HDC) {
         // Text and background are both red, and the default opaque mode paints the character
         // cells too, so the result is a solid block that does not depend on the glyph shapes. At
         // 40 pixels high and starting above and left of the canvas, it covers the clip.
         SetBkColor(dc, kRed);
         SetTextColor(dc, kRed);
         LOGFONTW description{};
         description.lfHeight = -40;
         HFONT font = CreateFontIndirectW(&description);
         HGDIOBJ stock = SelectObject(dc, font);
         ExtTextOutW(dc, -4, -10, 0, nullptr, u"MM", 2, nullptr);
         SelectObject(dc, stock);
         DeleteObject(font);
       }},
  };
  const std::vector<std::string> inside = {
      "........", "..rrr...", "..rrr...", "..rrr...", "........", "........", "........",
  };
  Canvas red(Picture(std::vector<std::string>(7, "rrrrrrrr")));
  for (const auto& c : calls) {
    SCOPED_TRACE(c.call);
    // Device (2, 1) to (5, 4): a region (device units) cut by a logical
    // rectangle that the window origin moves one to the left.
    Canvas canvas(Picture(Blank(8, 7)));
    // The region gives columns 0 to 4 and rows 1 to 6. The rectangle's logical 3 to 9 becomes
    // device 2 to 8, with rows 0 to 3. What both share is columns 2 to 4 and rows 1 to 3.
    HRGN region = CreateRectRgn(0, 1, 5, 7);
    EXPECT_EQ(SelectClipRgn(canvas.dc(), region), SIMPLEREGION);
    // The context works with a copy of the region, so the handle can be deleted while the clip is
    // in force.
    DeleteObject(region);
    SetWindowOrgEx(canvas.dc(), 1, 0, nullptr);
    EXPECT_EQ(IntersectClipRect(canvas.dc(), 3, 0, 9, 4), SIMPLEREGION);
    c.draw(canvas.dc(), red.dc());
    // Origin and clip are both reset before reading; otherwise Rows would be shifted by one column
    // and show blanks outside the clip, hiding any stray pixel there.
    SetWindowOrgEx(canvas.dc(), 0, 0, nullptr);
    SelectClipRgn(canvas.dc(), nullptr);
    EXPECT_EQ(Rows(canvas.dc(), 0, 0, 8, 7), inside);
  }

  Canvas canvas(Picture(Blank(8, 7)));
  EXPECT_EQ(IntersectClipRect(canvas.dc(), 0, 0, 3, 3), SIMPLEREGION);
  // The clip only shrinks with each call. An empty clip is a state of its own: it blocks all
  // drawing, whereas SelectClipRgn with a null region removes the limit.
  EXPECT_EQ(IntersectClipRect(canvas.dc(), 4, 4, 8, 7), NULLREGION) << "nothing in common";
  EXPECT_EQ(SetPixel(canvas.dc(), 1, 1, kRed), CLR_INVALID) << "an empty clip draws nothing";
  // The empty clip is what gets saved. The pixel is then set red with no clip, so the final
  // CLR_INVALID comes from the restored clip and not from a missing pixel.
  const int level = SaveDC(canvas.dc());
  SelectClipRgn(canvas.dc(), nullptr);
  EXPECT_EQ(SetPixel(canvas.dc(), 1, 1, kRed), kRed);
  RestoreDC(canvas.dc(), level);
  EXPECT_EQ(GetPixel(canvas.dc(), 1, 1), CLR_INVALID) << "the clip came back with the state";
  EXPECT_EQ(IntersectClipRect(nullptr, 0, 0, 1, 1), RGN_ERROR);
}

TEST(WinGdiShapesTest, MapModesScaleLogicalUnitsAndIsotropicKeepsTheAspect) {
  // Device is (logical - 50) times viewport over window, plus the viewport origin. The isotropic
  // mode takes the smaller of the two scales for both axes: 200/100 and 50/100 give 0.5, so the
  // viewport becomes 50 by -50 and 150 maps to 100 * 0.5 + 10 = 60 and 100 * -0.5 + 20 = -30. In
  // MM_LOMETRIC 254 tenths of a millimetre are an inch, 96 pixels, so x 304 lands at 96 + 10 =
  // 106.
  const struct {
    const char* edge;
    int mode;
    SIZE window, viewport;
    SIZE expectedViewport;
    POINT logical, device;  // with window origin (50, 50), viewport origin (10, 20)
  } cases[] = {
      {"isotropic: the wider viewport axis shrinks",
       MM_ISOTROPIC,
       {100, 100},
       {200, 100},
       {100, 100},
       {150, 150},
       {110, 120}},
      {"isotropic: the taller one",
       MM_ISOTROPIC,
       {100, 50},
       {100, 200},
       {100, 50},
       {150, 100},
       {110, 70}},
      {"isotropic: y turned up keeps its sign",
       MM_ISOTROPIC,
       {100, 100},
       {200, -50},
       {50, -50},
       {150, 150},
       {60, -30}},
      {"anisotropic: each axis its own",
       MM_ANISOTROPIC,
       {100, 100},
       {200, -50},
       {200, -50},
       {150, 150},
       {210, -30}},
      {"MM_TEXT ignores the extents",
       MM_TEXT,
       {100, 100},
       {200, 50},
       {1, 1},
       {150, 150},
       {110, 120}},
      {"MM_LOMETRIC: a tenth of a millimetre, y up",
       MM_LOMETRIC,
       {1, 1},
       {1, 1},
       {96, -96},
       {304, -204},
       {106, 116}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    Canvas canvas(Picture(Blank(2, 2)));
    HDC dc = canvas.dc();
    // The mode comes first, as it decides whether extents count at all. The window extent comes
    // before the viewport extent because the isotropic mode fits the viewport to the window it
    // knows at that moment. In the modes with a fixed scale the calls still succeed but change
    // nothing.
    SetMapMode(dc, c.mode);
    EXPECT_TRUE(SetWindowExtEx(dc, c.window.cx, c.window.cy, nullptr));
    EXPECT_TRUE(SetViewportExtEx(dc, c.viewport.cx, c.viewport.cy, nullptr));
    SetWindowOrgEx(dc, 50, 50, nullptr);
    SetViewportOrgEx(dc, 10, 20, nullptr);
    SIZE viewport{};
    EXPECT_TRUE(GetViewportExtEx(dc, &viewport));
    EXPECT_EQ(viewport.cx, c.expectedViewport.cx);
    EXPECT_EQ(viewport.cy, c.expectedViewport.cy);
    POINT points[] = {c.logical, {50, 50}};
    EXPECT_TRUE(LPtoDP(dc, points, 2));
    EXPECT_EQ(points[0].x, c.device.x);
    EXPECT_EQ(points[0].y, c.device.y);
    EXPECT_EQ(points[1].x, 10) << "the window origin lands on the viewport origin";
    EXPECT_EQ(points[1].y, 20);
    // A count of 1 converts just the first point back, so the second keeps its device value.
    EXPECT_TRUE(DPtoLP(dc, points, 1));
    EXPECT_EQ(points[0].x, c.logical.x) << "and back";
    EXPECT_EQ(points[0].y, c.logical.y);
  }

  // On pixels: a logical 10 x 10 square in a 40 x 20 viewport stays square.
  Canvas canvas(Picture(Blank(24, 24)));
  HDC dc = canvas.dc();
  // The scales would be 4 across and 2 down, so both become 2 and the square covers 20 x 20
  // pixels. The line at y 11 then runs at device row 22, clear of the square's last row, 19.
  SetMapMode(dc, MM_ISOTROPIC);
  SetWindowExtEx(dc, 10, 10, nullptr);
  SetViewportExtEx(dc, 40, 20, nullptr);
  HBRUSH brush = CreateSolidBrush(kRed);
  const RECT square{0, 0, 10, 10};
  FillRect(dc, &square, brush);
  HPEN pen = CreatePen(PS_SOLID, 2, kGreen);  // 2 logical units: 4 pixels
  HGDIOBJ stock = SelectObject(dc, pen);
  MoveToEx(dc, 0, 11, nullptr);
  LineTo(dc, 5, 11);
  SelectObject(dc, stock);
  // Rows asks for logical positions, so the mode must be back at one unit a pixel; in the scaled
  // mode it would step over every other pixel.
  SetMapMode(dc, MM_TEXT);
  const std::vector<std::string> rows = Rows(dc, 0, 0, 24, 24);
  EXPECT_EQ(rows[0], std::string(20, 'r') + "....");
  EXPECT_EQ(rows[19], std::string(20, 'r') + "....");
  // Device (0, 22) to (10, 22) with round ends: rows 20 to 23.
  EXPECT_EQ(rows[20].substr(0, 16), "ggggggggggg.....") << "the pen 4 pixels wide";
  // The inner rows reach one pixel further than the outer ones, to column 11 instead of 10, which
  // is the round end. The left end is cut off by the edge of the surface.
  EXPECT_EQ(rows[21].substr(0, 16), "gggggggggggg....");
  EXPECT_EQ(rows[23].substr(0, 16), "ggggggggggg.....");
  DeleteObject(pen);
  DeleteObject(brush);
  EXPECT_FALSE(SetWindowExtEx(nullptr, 1, 1, nullptr));
}

TEST(WinGdiShapesTest, PixelsAndDeviceCapabilities) {
  Canvas colour(Picture(Blank(3, 1)));
  Canvas mono(CreateBitmap(3, 1, 1, 1, nullptr));
  // The canvases are held by reference because a Canvas can't be copied. The rows that succeed on
  // the same canvas use different columns, so none of them reads a pixel set by another.
  const struct {
    const char* edge;
    const Canvas& canvas;
    int x;
    COLORREF set;
    COLORREF answered;  // by SetPixel and then GetPixel
  } cases[] = {
      {"a colour as it is", colour, 0, RGB(1, 2, 3), RGB(1, 2, 3)},
      {"a palette-relative colour takes its red, green and blue", colour, 1,
       PALETTERGB(255, 232, 232), RGB(255, 232, 232)},
      {"one bit: a light colour becomes white", mono, 0, RGB(200, 200, 200), kWhite},
      {"one bit: a dark one black", mono, 1, RGB(100, 100, 100), RGB(0, 0, 0)},
      {"outside the surface", colour, 3, kRed, CLR_INVALID},
  };
  for (const auto& c : cases) {
    // SetPixel answers the colour really stored, which can differ from the one asked for: a
    // one-bit surface takes the nearer of black and white. Column 3 is the first one past a width
    // of 3.
    EXPECT_EQ(SetPixel(c.canvas.dc(), c.x, 0, c.set), c.answered) << c.edge;
    EXPECT_EQ(GetPixel(c.canvas.dc(), c.x, 0), c.answered) << c.edge;
  }
  // The macro puts a 2 in the high byte to mark the colour as palette-relative. That mark is not
  // stored, which is why the case above reads back a plain RGB value.
  EXPECT_EQ(PALETTERGB(1, 2, 3), 0x02030201u);

  EXPECT_EQ(GetDeviceCaps(colour.dc(), BITSPIXEL), 32);
  EXPECT_EQ(GetDeviceCaps(mono.dc(), BITSPIXEL), 32) << "the screen's depth, not the bitmap's";
  EXPECT_EQ(GetDeviceCaps(colour.dc(), PLANES), 1);
  EXPECT_EQ(GetDeviceCaps(colour.dc(), LOGPIXELSX), 96);
  WinRecordingGdiSink sink(100, 100, 300, 300);
  // As the context refers to the sink, it is deleted before the sink goes out of scope.
  HDC printer = WinCreateDeviceContext(&sink);
  EXPECT_EQ(GetDeviceCaps(printer, BITSPIXEL), 0) << "a printer's context asks its sink";
  DeleteDC(printer);
}

}  // namespace
