// Drawing pixels through device contexts: memory contexts and their
// bitmaps, brushes, the raster operations with their conversions between
// colour and one-bit bitmaps, flood fills, origins and the clip. Pictures
// are written as rows of letters, one letter a pixel.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "WinGdiPictureSupport.h"
#include "win32/WinGdi.h"

using namespace win_gdi_test;

namespace {

// The leftmost pixel is the high bit of its byte, so 0x80 sets it and 0x00 clears it. A row handed
// to CreateBitmap is padded to 16 bits, which is why one pixel takes two bytes.
HGDIOBJ OneBit(bool white) {
  const uint8_t bits[2] = {static_cast<uint8_t>(white ? 0x80 : 0x00), 0};
  return CreateBitmap(1, 1, 1, 1, bits);
}

TEST(WinGdiPixelsTest, RasterOperationsCombineAndConvertBetweenDepths) {
  // A COLORREF holds blue, green and red from high byte to low, so kOlive is 0x008080 and kOlive +
  // 1 differs by a single step of red. That is enough to show that the conversion to one bit
  // compares for equality.
  constexpr COLORREF kWhite = RGB(255, 255, 255), kBlack = 0, kOlive = RGB(128, 128, 0);
  const struct {
    const char* edge;
    bool targetMono;
    COLORREF target;
    bool sourceMono;
    COLORREF source;
    COLORREF sourceBackground;  // the source context's
    COLORREF targetText, targetBackground;
    DWORD rop;
    COLORREF expected;
  } cases[] = {
      {"copy", false, 0x112233, false, 0x445566, kWhite, kBlack, kWhite, SRCCOPY, 0x445566},
      {"exclusive or", false, 0x0F0F0F, false, 0xFF00F0, kWhite, kBlack, kWhite, SRCINVERT,
       0xF00FFF},
      {"and", false, 0x0F0F0F, false, 0xFF00F0, kWhite, kBlack, kWhite, SRCAND, 0x0F0000},
      {"or", false, 0x0F0F0F, false, 0xFF00F0, kWhite, kBlack, kWhite, SRCPAINT, 0xFF0FFF},
      {"colour to one bit: the source's background colour gives 1", true, kBlack, false, kOlive,
       kOlive, kBlack, kWhite, SRCCOPY, kWhite},
      {"colour to one bit: a near colour gives 0", true, kWhite, false, kOlive + 1, kOlive, kBlack,
       kWhite, SRCCOPY, kBlack},
      {"colour to one bit: the target's background colour does not count", true, kWhite, false,
       kOlive, kWhite, kBlack, kOlive, SRCCOPY, kBlack},
      {"one bit to colour: 0 takes the target's text colour", false, 0x123456, true, kBlack, kWhite,
       RGB(1, 2, 3), RGB(4, 5, 6), SRCCOPY, RGB(1, 2, 3)},
      {"one bit to colour: 1 takes the target's background colour", false, 0x123456, true, kWhite,
       kBlack, RGB(1, 2, 3), RGB(4, 5, 6), SRCCOPY, RGB(4, 5, 6)},
      {"a one-bit mask of 1 keeps the target under and", false, 0x123456, true, kWhite, kBlack,
       kBlack, kWhite, SRCAND, 0x123456},
      {"a one-bit mask of 0 clears the target under and", false, 0x123456, true, kBlack, kBlack,
       kBlack, kWhite, SRCAND, kBlack},
      {"one bit to one bit is not converted", true, kWhite, true, kBlack, kBlack, kBlack, kWhite,
       SRCCOPY, kBlack},
  };
  // Depths and colours come from the row. A colour bitmap is created without bits, so SetPixel has
  // to give it a value before the blit, while OneBit writes its pixel at creation. Each Canvas
  // takes over its bitmap and frees it at the end of the round.
  for (const auto& c : cases) {
    Canvas target(c.targetMono ? OneBit(c.target == kWhite) : CreateBitmap(1, 1, 1, 32, nullptr));
    Canvas source(c.sourceMono ? OneBit(c.source == kWhite) : CreateBitmap(1, 1, 1, 32, nullptr));
    if (!c.targetMono) SetPixel(target.dc(), 0, 0, c.target);
    if (!c.sourceMono) SetPixel(source.dc(), 0, 0, c.source);
    // Three context colours are set in each round, though a conversion reads only some of them:
    // colour to one bit uses the source's background, one bit to colour uses the target's text and
    // background. They must be in place before BitBlt, which converts the source first and then
    // combines. A mask bit of 1 turns into white here, and 0x123456 & 0xFFFFFF leaves the target
    // as it was.
    SetBkColor(source.dc(), c.sourceBackground);
    SetTextColor(target.dc(), c.targetText);
    SetBkColor(target.dc(), c.targetBackground);
    EXPECT_TRUE(BitBlt(target.dc(), 0, 0, 1, 1, source.dc(), 0, 0, c.rop)) << c.edge;
    EXPECT_EQ(GetPixel(target.dc(), 0, 0), c.expected) << c.edge;
  }

  Canvas target(Picture({"r"}));
  Canvas source(Picture({"g"}));
  EXPECT_FALSE(BitBlt(target.dc(), 0, 0, 1, 1, source.dc(), 0, 0, 0x00BB0226))
      << "an operation with the pattern";
  // No bitmap is selected here, so the context still has the one-bit stock bitmap it was created
  // with, and copying from it is a conversion as well.
  HDC bare = CreateCompatibleDC(nullptr);
  EXPECT_FALSE(BitBlt(target.dc(), 0, 0, 1, 1, nullptr, 0, 0, SRCCOPY));
  EXPECT_TRUE(BitBlt(target.dc(), 0, 0, 1, 1, bare, 0, 0, SRCCOPY)) << "the stock 1 x 1 bitmap";
  // The target's text colour was not set, so it is the default black, and the red pixel is
  // overwritten by it.
  EXPECT_EQ(GetPixel(target.dc(), 0, 0), RGB(0, 0, 0)) << "its 0 in the text colour";
  DeleteDC(bare);
}

TEST(WinGdiPixelsTest, BlitsLandWhereAskedAndStopAtTheSurfaceAndTheClip) {
  Canvas window(Picture({"......", "......", "......", "......"}));
  Canvas stamp(Picture({"rgb", "bgr"}));
  // Partly off both the source's and the target's edges.
  EXPECT_TRUE(BitBlt(window.dc(), 4, 3, 3, 3, stamp.dc(), 0, 0, SRCCOPY));
  // The first blit covers columns 4 to 6 and rows 3 to 5, of which only two pixels of row 3 exist,
  // so "rg" lands there. This one starts at (1, 1) in the stamp, where only "gr" is left of the 3
  // x 2 asked for; the target pixels with no source behind them stay white.
  EXPECT_TRUE(BitBlt(window.dc(), 0, 0, 3, 2, stamp.dc(), 1, 1, SRCCOPY));
  EXPECT_EQ(Rows(window.dc(), 0, 0, 6, 4),
            (std::vector<std::string>{"gr....", "......", "......", "....rg"}));

  // Logical positions move by the origins; DPtoLP turns device points back.
  SetViewportOrgEx(window.dc(), 2, 1, nullptr);
  // A device position is the logical one minus the window origin plus the viewport origin: x 1 - 1
  // + 2 = 2 and y 0 - 0 + 1 = 1. FillRect leaves out right and bottom, so columns 2 and 3 of rows
  // 1 and 2 turn blue.
  SetWindowOrgEx(window.dc(), 1, 0, nullptr);
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  const RECT square{1, 0, 3, 2};  // device (2, 1) to (4, 3)
  EXPECT_EQ(FillRect(window.dc(), &square, blue), 1);
  POINT corner{2, 1};
  EXPECT_TRUE(DPtoLP(window.dc(), &corner, 1));
  EXPECT_EQ(corner.x, 1);
  EXPECT_EQ(corner.y, 0);
  // GetPixel takes logical positions too, so the origins go back to zero before Rows reads the
  // picture by device position.
  SetViewportOrgEx(window.dc(), 0, 0, nullptr);
  SetWindowOrgEx(window.dc(), 0, 0, nullptr);
  EXPECT_EQ(Rows(window.dc(), 0, 0, 6, 4),
            (std::vector<std::string>{"gr....", "..bb..", "..bb..", "....rg"}));

  // The clip keeps drawing and reading inside it.
  HRGN clip = CreateRectRgn(0, 0, 3, 4);
  // The region spans columns 0 to 2, so the fill over the full surface stops before column 3. The
  // pixel at (3, 1) is blue by now, yet it can't be read while the clip is on.
  SelectClipRgn(window.dc(), clip);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  const RECT all{0, 0, 6, 4};
  FillRect(window.dc(), &all, red);
  EXPECT_EQ(GetPixel(window.dc(), 3, 1), CLR_INVALID) << "outside the clip";
  // With the clip still set, Rows would show blanks from column 3 on, so it is taken off before
  // the comparison.
  SelectClipRgn(window.dc(), nullptr);
  EXPECT_EQ(Rows(window.dc(), 0, 0, 6, 4),
            (std::vector<std::string>{"rrr...", "rrrb..", "rrrb..", "rrr.rg"}));
  EXPECT_EQ(GetPixel(window.dc(), 6, 0), CLR_INVALID) << "outside the surface";
  DeleteObject(clip);
  DeleteObject(blue);
  DeleteObject(red);
}

TEST(WinGdiPixelsTest, FloodFillsReachTheirConnectedAreaOnly) {
  const std::vector<std::string> picture = {
      "rr#..",
      "r#.#.",
      "#r#..",
      "..rr.",
  };
  // The meaning of color depends on type: FLOODFILLSURFACE spreads over pixels of that colour,
  // FLOODFILLBORDER spreads over all others until it meets that colour. The border fill from (4,
  // 0) therefore also recolours the red pixels in the bottom row and climbs to (1, 2), but the red
  // corner and the white pocket lie behind black.
  const struct {
    const char* edge;
    int x, y;
    char color;
    UINT type;
    bool fills;
    std::vector<std::string> expected;
  } cases[] = {
      {"surface: the 4-connected red only, not the diagonal",
       0,
       0,
       'r',
       FLOODFILLSURFACE,
       true,
       {"gg#..", "g#.#.", "#r#..", "..rr."}},
      {"surface: the white pocket the black ring closes",
       2,
       1,
       '.',
       FLOODFILLSURFACE,
       true,
       {"rr#..", "r#g#.", "#r#..", "..rr."}},
      {"surface: a start of another colour fills nothing", 1, 1, 'r', FLOODFILLSURFACE, false,
       picture},
      {"border: everything up to black",
       4,
       0,
       '#',
       FLOODFILLBORDER,
       true,
       {"rr#gg", "r#.#g", "#g#gg", "ggggg"}},
      {"border: a start on the border fills nothing", 2, 0, '#', FLOODFILLBORDER, false, picture},
      {"outside the surface", 5, 0, '.', FLOODFILLSURFACE, false, picture},
  };
  // Each case gets a fresh picture, as a fill changes it. The fill paints with the selected brush,
  // and that brush has to be swapped out again before DeleteObject can free it.
  for (const auto& c : cases) {
    Canvas canvas(Picture(picture));
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    HGDIOBJ stock = SelectObject(canvas.dc(), green);
    EXPECT_EQ(ExtFloodFill(canvas.dc(), c.x, c.y, kColors.at(c.color), c.type) != FALSE, c.fills)
        << c.edge;
    EXPECT_EQ(Rows(canvas.dc(), 0, 0, 5, 4), c.expected) << c.edge;
    SelectObject(canvas.dc(), stock);
    DeleteObject(green);
  }
}

// Drawing a picture with its background left out, the way a dialog draws
// one: a one-bit mask from a copy flood-filled from its top-left corner,
// then exclusive or, and, exclusive or over the window's pixels.
TEST(WinGdiPixelsTest, AMaskMadeByFillAndConversionLetsTheWindowShowThrough) {
  Canvas window(Picture({"bbbbb", "ggggg", "bbbbb", "ggggg"}));
  const std::vector<std::string> picture = {
      "rrrrr",
      "r###r",
      "r#r#r",
      "r###r",
  };
  Canvas copy(Picture(picture));
  // Olive does not occur in the picture, so after the fill it marks the background and nothing
  // else.
  HBRUSH transparent = CreateSolidBrush(RGB(128, 128, 0));
  HGDIOBJ stock = SelectObject(copy.dc(), transparent);
  // The start colour is read from the corner itself, so the surface fill is bound to begin there
  // whatever the background colour is.
  ASSERT_TRUE(ExtFloodFill(copy.dc(), 0, 0, GetPixel(copy.dc(), 0, 0), FLOODFILLSURFACE));
  SelectObject(copy.dc(), stock);
  DeleteObject(transparent);
  // The copy is the source of the next blit, and its background colour decides which pixels become
  // 1. Without this line the test would be against the default white, and no olive pixel would
  // match.
  SetBkColor(copy.dc(), RGB(128, 128, 0));
  Canvas mask(CreateBitmap(5, 4, 1, 1, nullptr));
  ASSERT_TRUE(BitBlt(mask.dc(), 0, 0, 5, 4, copy.dc(), 0, 0, SRCCOPY));
  EXPECT_EQ(Rows(mask.dc(), 0, 0, 5, 4),
            (std::vector<std::string>{".....", ".###.", ".###.", ".###."}))
      << "1 (white) where the fill reached; the enclosed red stays";

  Canvas image(Picture(picture));
  // The bitmap takes its depth from the one selected in the window's context, 32 bits. Asking a
  // fresh memory context would give a one-bit bitmap and lose the colours.
  Canvas offscreen(CreateCompatibleBitmap(window.dc(), 5, 4));
  BitBlt(offscreen.dc(), 0, 0, 5, 4, window.dc(), 0, 0, SRCCOPY);
  // Where the mask is 1 the two exclusive ors cancel: blue 0xFF0000 ^ red 0x0000FF = 0xFF00FF, the
  // mask keeps it, and ^ red gives blue again. Where it is 0 the pixel is cleared and the last
  // step leaves the picture's own colour. The mask relies on offscreen's default black text and
  // white background; other colours there would spoil the and.
  BitBlt(offscreen.dc(), 0, 0, 5, 4, image.dc(), 0, 0, SRCINVERT);
  BitBlt(offscreen.dc(), 0, 0, 5, 4, mask.dc(), 0, 0, SRCAND);
  BitBlt(offscreen.dc(), 0, 0, 5, 4, image.dc(), 0, 0, SRCINVERT);
  BitBlt(window.dc(), 0, 0, 5, 4, offscreen.dc(), 0, 0, SRCCOPY);
  EXPECT_EQ(Rows(window.dc(), 0, 0, 5, 4),
            (std::vector<std::string>{"bbbbb", "g###g", "b#r#b", "g###g"}));
}

TEST(WinGdiPixelsTest, BitmapsAndBrushesFollowTheSelectionRules) {
  HDC first = CreateCompatibleDC(nullptr);
  HDC second = CreateCompatibleDC(nullptr);
  // A fresh memory context's surface is one bit deep, so is its compatible bitmap.
  HGDIOBJ mono = CreateCompatibleBitmap(first, 3, 2);
  BITMAP info{};
  ASSERT_EQ(GetObjectW(mono, sizeof info, &info), static_cast<int>(sizeof info));
  EXPECT_EQ(info.bmBitsPixel, 1);
  // Three pixels need three bits, and a row is rounded up to 16 bits, so two bytes.
  EXPECT_EQ(info.bmWidthBytes, 2);
  HGDIOBJ colour = CreateBitmap(3, 2, 1, 32, nullptr);
  // SelectObject returns what was selected before, here the stock bitmap, which has to be kept so
  // that colour can be released later.
  HGDIOBJ stock = SelectObject(first, colour);
  ASSERT_NE(stock, nullptr);
  HGDIOBJ deep = CreateCompatibleBitmap(first, 3, 2);
  GetObjectW(deep, sizeof info, &info);
  EXPECT_EQ(info.bmBitsPixel, 32);

  // A bitmap can be selected into one memory context at a time, and a refused call leaves the
  // second context's own bitmap in place.
  EXPECT_EQ(SelectObject(second, colour), nullptr) << "selected in the first";
  EXPECT_FALSE(DeleteObject(colour)) << "selected";
  EXPECT_EQ(SelectObject(first, stock), colour) << "stock back";
  EXPECT_EQ(SelectObject(second, stock), nullptr) << "another context's stock bitmap";

  // SaveDC keeps the surface and the brush; RestoreDC puts them back.
  SelectObject(first, colour);
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  // The saved state holds colour and the stock brush. The two selections that follow are undone by
  // RestoreDC, and that also releases deep and brush so that they can be deleted below.
  const int level = SaveDC(first);
  SelectObject(first, deep);
  HGDIOBJ stockBrush = SelectObject(first, brush);
  EXPECT_FALSE(DeleteObject(brush));
  EXPECT_TRUE(RestoreDC(first, level));
  EXPECT_EQ(SelectObject(first, stockBrush), stockBrush) << "the stock brush was back";
  EXPECT_TRUE(DeleteObject(deep)) << "no longer selected";
  EXPECT_TRUE(DeleteObject(brush));
  // The returned handle shows that RestoreDC had brought colour back as the surface.
  EXPECT_EQ(SelectObject(first, stock), colour);

  HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
  ASSERT_NE(face, nullptr);
  EXPECT_FALSE(DeleteObject(face)) << "a system brush lives on";
  EXPECT_EQ(GetSysColorBrush(COLOR_BTNFACE), face);
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(240, 240, 240));
  EXPECT_EQ(GetSysColorBrush(99), nullptr);

  // One value in each row is out of bounds and the others are plain, so a refusal can be put down
  // to that value.
  const struct {
    const char* edge;
    int width, height;
    UINT planes, bits;
  } refused[] = {
      {"8 bits a pixel", 2, 2, 1, 8},
      {"two planes", 2, 2, 2, 1},
      {"no columns", 0, 2, 1, 32},
      {"too tall", 2, kWinDibMaxSide + 1, 1, 1},
  };
  for (const auto& c : refused)
    EXPECT_EQ(CreateBitmap(c.width, c.height, c.planes, c.bits, nullptr), nullptr) << c.edge;

  // A printer's context has no surface: it selects no bitmap and draws no pixel.
  WinRecordingGdiSink sink(100, 100, 300, 300);
  // The context works through the sink, so it is deleted while the sink still exists. At this
  // point mono is selected nowhere, so the refusal comes from the kind of context and not from the
  // one-context rule.
  HDC printer = WinCreateDeviceContext(&sink);
  EXPECT_EQ(SelectObject(printer, mono), nullptr);
  EXPECT_EQ(GetPixel(printer, 0, 0), CLR_INVALID);
  DeleteDC(printer);

  // Deleting both succeeds only if the refused selections above left no trace of a bitmap being in
  // use.
  EXPECT_TRUE(DeleteObject(mono));
  EXPECT_TRUE(DeleteObject(colour));
  DeleteDC(first);
  DeleteDC(second);
}

}  // namespace

TEST(WinGdiPixelsTest, LinesRunFromTheCurrentPositionAndLeaveOutTheirEndPoint) {
  HDC dc = CreateCompatibleDC(nullptr);
  // The handles are kept by hand here rather than in a Canvas, so that the test can check
  // DeleteObject once they are released.
  HGDIOBJ bitmap = Picture({".......", ".......", ".......", ".......", "......."});
  HGDIOBJ previousBitmap = SelectObject(dc, bitmap);
  HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  HGDIOBJ previousPen = SelectObject(dc, red);
  ASSERT_NE(previousPen, nullptr) << "the stock black pen";
  POINT old{};
  EXPECT_TRUE(MoveToEx(dc, 0, 0, &old));
  EXPECT_TRUE(LineTo(dc, 4, 0));
  // The first line covers columns 0 to 3, and (4, 0) is drawn as the start of this one, which in
  // turn leaves out (4, 3).
  EXPECT_TRUE(LineTo(dc, 4, 3));  // on from where the last line stopped
  SelectObject(dc, GetStockObject(BLACK_PEN));
  MoveToEx(dc, 6, 4, nullptr);
  // The pixels are (6, 4), (5, 3), (4, 2) and (3, 1). The end (2, 0) is left out and stays red,
  // while (4, 2) was red and turns black.
  LineTo(dc, 2, 0);  // a diagonal, drawn backwards
  SelectObject(dc, GetStockObject(NULL_PEN));
  MoveToEx(dc, 0, 4, nullptr);
  LineTo(dc, 6, 4);  // the null pen draws nothing
  EXPECT_EQ(Rows(dc, 0, 0, 7, 5), (std::vector<std::string>{
                                      "rrrrr..",
                                      "...#r..",
                                      "....#..",
                                      ".....#.",
                                      "......#",
                                  }));
  POINT now{};
  // MoveToEx hands back the position it replaces. It is the end of the null pen's line, so LineTo
  // moves the position even when it draws nothing.
  MoveToEx(dc, 0, 0, &now);
  EXPECT_EQ(now.x, 6);
  EXPECT_EQ(now.y, 4);
  EXPECT_EQ(CreatePen(9, 1, 0), nullptr);
  EXPECT_FALSE(DeleteObject(GetStockObject(BLACK_PEN))) << "stock objects stay";
  EXPECT_NE(GetStockObject(DEFAULT_GUI_FONT), nullptr);
  EXPECT_EQ(GetStockObject(99), nullptr);
  // The bitmap can't be deleted while it is selected, so both selections are undone first. The red
  // pen was already replaced by the stock pens above.
  SelectObject(dc, previousPen);
  SelectObject(dc, previousBitmap);
  EXPECT_TRUE(DeleteObject(red));
  EXPECT_TRUE(DeleteObject(bitmap));
  DeleteDC(dc);
}
