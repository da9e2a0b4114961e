// The PostScript back end's images and patterns, rendered by Ghostscript:
// images of 1, 4, 8 and 24 bits match their bitmaps' pixels; the same image
// as hexadecimal, ASCII85, run-length and TBCP data renders identically;
// patterns tile at the size asked for; rows longer than a block and clipped
// images.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/GColorBase.h"
#include "foundation/GPaletteTable.h"
#include "graphics/GBitmap.h"
#include "graphics/GBrush.h"
#include "graphics/GClipBase.h"
#include "graphics/GColorPaint.h"
#include "graphics/GPen.h"
#include "graphics/GPointArray.h"
#include "graphics/GPointListGraphicBase.h"
#include "graphics/GRasterGraphic.h"
#include "graphics/GRasterPaint.h"
#include "pdl/postscript/GPostScript.h"
#include "tests/core/pdl/PostScriptPageFixture.h"
#include "tests/support/RenderChecks.h"
#include "tests/support/SettingIds.h"

namespace {

using Bytes = std::vector<uint8_t>;
// Renderings at 75 dpi: one pixel is 8 x 8 device dots of the 600-dpi job,
// so an image drawn at 8 times its size shows one pixel per bitmap pixel.
constexpr int kDpi = 75;
constexpr int kScale = 8;
constexpr int16_t kLeft = 800;
constexpr int16_t kTop = 800;

struct Rgb {
  int r, g, b;
};

class GPostScriptRasterTest : public PostScriptPageTest {
 protected:
  // Draws `bitmap` at (kLeft, kTop), `scaleX` and `scaleY` times its size.
  void Draw(const GBitmap& bitmap, int scaleX = kScale, int scaleY = kScale) {
    GRect16 bounds;
    bitmap.GetBounds(bounds);
    const GRect16 destination(kLeft, kTop, static_cast<int16_t>(kLeft + bounds.GetRight() * scaleX),
                              static_cast<int16_t>(kTop + bounds.GetBottom() * scaleY));
    EXPECT_EQ(DrawRaster(bitmap, destination), 0);
  }
  std::vector<PsRaster> Render(const std::string& job, bool color, const std::string& name) {
    if (!FindOnPath("gs")) return {};
    return RenderPostScript(job, kDpi, color, name);
  }
  // The rendered colour of bitmap pixel (x, y).
  static Rgb Pixel(const PsRaster& page, int x, int y) {
    const int px = kLeft / kScale + x;
    const int py = kTop / kScale + y;
    if (page.channels == 1) return {page.At(px, py), page.At(px, py), page.At(px, py)};
    return {page.At(px, py, 0), page.At(px, py, 1), page.At(px, py, 2)};
  }
};

std::string Text(const Rgb& c) {
  return std::to_string(c.r) + "/" + std::to_string(c.g) + "/" + std::to_string(c.b) + " ";
}

TEST_F(GPostScriptRasterTest, ImagesMatchTheirPixels) {
  struct Case {
    const char* edge;
    bool color;
    std::function<GBitmap()> bitmap;
    std::function<Rgb(int, int)> expected;
  };
  const int width = 16;
  const int height = 6;
  auto bit = [](int x, int y) { return ((x * 7 + y * 3) % 5) < 2; };
  const std::vector<Case> cases = {
      {"1 bit, grey, no palette", false,
       [&] {
         Bytes rows;
         for (int y = 0; y < height; ++y) {
           for (int byte = 0; byte < 2; ++byte) {
             uint8_t v = 0;
             for (int b = 0; b < 8; ++b) v |= bit(byte * 8 + b, y) ? (0x80 >> b) : 0;
             rows.push_back(v);
           }
         }
         return PdlBitmap(1, width, height, rows);
       },
       [&](int x, int y) {
         return bit(x, y) ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
       }},
      {"8 bits, grey palette", false,
       [&] {
         std::vector<GRGBColor> grays;
         for (int i = 0; i < 256; ++i) {
           grays.emplace_back(static_cast<uint8_t>(i), static_cast<uint8_t>(i),
                              static_cast<uint8_t>(i), 0);
         }
         Bytes rows;
         for (int y = 0; y < height; ++y) {
           for (int x = 0; x < width; ++x) rows.push_back(static_cast<uint8_t>(x * 16 + y * 40));
         }
         return PdlBitmap(8, width, height, rows, PdlPalette(grays));
       },
       [&](int x, int y) {
         const int v = (x * 16 + y * 40) & 0xFF;
         return Rgb{v, v, v};
       }},
      {"4 bits, colour palette", true,
       [&] {
         std::vector<GRGBColor> colors;
         for (int i = 0; i < 16; ++i) {
           colors.emplace_back(static_cast<uint8_t>(i * 17), static_cast<uint8_t>(255 - i * 17),
                               static_cast<uint8_t>(i % 2 ? 200 : 30), 0);
         }
         Bytes rows;
         for (int y = 0; y < height; ++y) {
           for (int x = 0; x < width; x += 2) {
             rows.push_back(static_cast<uint8_t>(((x + y) % 16) << 4 | ((x + 1 + y) % 16)));
           }
         }
         return PdlBitmap(4, width, height, rows, PdlPalette(colors));
       },
       [&](int x, int y) {
         const int i = (x + y) % 16;
         return Rgb{i * 17, 255 - i * 17, i % 2 ? 200 : 30};
       }},
      {"24 bits, colour", true,
       [&] {
         Bytes rows;
         for (int y = 0; y < height; ++y) {
           for (int x = 0; x < width; ++x) {
             // Blue, green, red: the byte order of 24-bit device-independent
             // bitmaps.
             rows.push_back(static_cast<uint8_t>(y * 40));
             rows.push_back(static_cast<uint8_t>(255 - x * 15));
             rows.push_back(static_cast<uint8_t>(x * 15));
           }
         }
         return PdlBitmap(24, width, height, rows);
       },
       [&](int x, int y) {
         return Rgb{x * 15, 255 - x * 15, y * 40};
       }},
  };
  for (const Case& c : cases) {
    channel_.bytes.clear();
    backEnd_ = GPostScript();
    std::vector<std::pair<int32_t, int32_t>> settings;
    if (c.color) settings.emplace_back(Setting::kColorMode, 0);
    const std::string job = OnePage([&] { Draw(c.bitmap()); }, settings);
    const auto pages = Render(job, c.color, "image");
    GhostscriptOrSkip();
    ASSERT_FALSE(pages.empty()) << "Ghostscript rendered nothing";
    ASSERT_EQ(pages.size(), 1u) << c.edge;
    // The rendered pixels and the bitmap's, row by row, as text.
    std::string got;
    std::string want;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const Rgb g = Pixel(pages[0], x, y);
        const Rgb w = c.expected(x, y);
        const bool near =
            std::abs(g.r - w.r) <= 2 && std::abs(g.g - w.g) <= 2 && std::abs(g.b - w.b) <= 2;
        got += near ? "ok " : Text(g);
        want += near ? "ok " : Text(w);
      }
      got += "\n";
      want += "\n";
    }
    EXPECT_EQ(got, want) << c.edge;
    // Nothing beyond the image.
    const int l = kLeft / kScale;
    const int t = kTop / kScale;
    EXPECT_EQ(pages[0].InkOutside(l, t, l + width, t + height), 0) << c.edge;
  }
}

TEST_F(GPostScriptRasterTest, EveryDataEncodingRendersTheSame) {
  Bytes rows;
  for (int i = 0; i < 40 * 12; ++i) rows.push_back(static_cast<uint8_t>(i % 7 < 3 ? 0 : i * 37));
  std::vector<GRGBColor> grays;
  for (int i = 0; i < 256; ++i) {
    grays.emplace_back(static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i),
                       0);
  }
  struct Case {
    const char* edge;
    std::vector<std::pair<int32_t, int32_t>> settings;
    const char* marker;
  };
  const Case cases[] = {
      {"hexadecimal, run-length", {}, "0 12 1 1 AQ"},
      {"hexadecimal, uncompressed", {{Setting::kAscii85, 0}}, "0 12 0 1 AQ"},
      {"ASCII85, run-length", {{Setting::kAscii85, 1}}, "0 12 1 2 AQ"},
      {"TBCP, run-length", {{Setting::kBinaryProtocol, 0}}, "0 12 1 0 AQ"},
  };
  std::vector<PsRaster> first;
  for (const Case& c : cases) {
    channel_.bytes.clear();
    backEnd_ = GPostScript();
    const std::string job =
        OnePage([&] { Draw(PdlBitmap(8, 40, 12, rows, PdlPalette(grays))); }, c.settings);
    EXPECT_NE(job.find(c.marker), std::string::npos) << c.edge;
    const auto pages = Render(job, false, "encodings");
    GhostscriptOrSkip();
    ASSERT_FALSE(pages.empty()) << "Ghostscript rendered nothing";
    ASSERT_EQ(pages.size(), 1u) << c.edge;
    if (first.empty()) {
      first = pages;
      EXPECT_GT(first[0].InkIn(0, 0, first[0].width, first[0].height), 0);
    } else {
      EXPECT_TRUE(pages[0].pixels == first[0].pixels) << c.edge;
    }
  }
}

TEST_F(GPostScriptRasterTest, RowsLongerThanABlock) {
  // 6,000 pixels of 24 bits: 18,000 bytes a row.
  const int width = 6000;
  Bytes rows(static_cast<size_t>(width) * 3 * 2, 0xFF);
  for (int x = 0; x < 100; ++x) {
    for (int c = 0; c < 3; ++c) rows[static_cast<size_t>(x) * 3 + c] = 0;
  }
  const std::string job = OnePage([&] { Draw(PdlBitmap(24, width, 2, rows), 1, 16); },
                                  {{Setting::kColorMode, 0}, {Setting::kAscii85, 0}});
  const auto pages = Render(job, true, "long");
  GhostscriptOrSkip();
  ASSERT_FALSE(pages.empty()) << "Ghostscript rendered nothing";
  ASSERT_EQ(pages.size(), 1u);
  // The first row's 100 black pixels, 1 dot wide and 16 high each, are 12 x 2
  // pixels at 75 dpi; the second row is white.
  EXPECT_EQ(pages[0].InkIn(kLeft / 8, kTop / 8, kLeft / 8 + 12, kTop / 8 + 2), 24);
  EXPECT_EQ(pages[0].InkOutside(kLeft / 8, kTop / 8, kLeft / 8 + 13, kTop / 8 + 2), 0);
}

TEST_F(GPostScriptRasterTest, ImageOutsideTheClipWritesNothing) {
  const std::string job = OnePage([&] {
    GClipToSingleRectangle clip(GRect16(0, 0, 100, 100), 0, 1, 0);
    backEnd_.GetStateFor(244)->SetAttribute(new GClipToSingleRectangle(clip));
    Draw(PdlBitmap(8, 4, 4, Bytes(16, 0x40)));
  });
  EXPECT_EQ(Drawn(job), "");
}

// Pattern brushes: a hatch of 8 x 16 pixels (rows 0-7 black, 8-15 white) at
// 600 dpi grows 4 times to a 32-dot square cell, 4 pixels at 75 dpi: the
// black half is 2 pixels high and repeats every 4 pixels down the page.
// (Scaling the cell's height by its width would repeat it every 8.)
TEST_F(GPostScriptRasterTest, HatchPatternTilesItsSquare) {
  Bytes rows;
  for (int y = 0; y < 16; ++y) rows.push_back(y < 8 ? 0x00 : 0xFF);
  const std::string job = OnePage([&] {
    GRasterPaint hatch(PdlBitmap(1, 8, 16, rows), 1, 0);
    backEnd_.SetBrushRasterPaint(&hatch);
    GNoPen none;
    backEnd_.ApplyNoPen(&none);
    GRectangleGraphic area(GRect16(800, 800, 2400, 2400), nullptr);
    backEnd_.PlayRectangle(&area);
  });
  EXPECT_NE(job.find("32 32 g\r\nAM\r\n"), std::string::npos);
  EXPECT_NE(job.find("AO\r\nG\r\n"), std::string::npos);
  const auto pages = Render(job, false, "hatch");
  GhostscriptOrSkip();
  ASSERT_FALSE(pages.empty()) << "Ghostscript rendered nothing";
  ASSERT_EQ(pages.size(), 1u);
  const PsRaster& page = pages[0];
  // A column through the filled area: ink in runs of 2, period 4.
  std::string column;
  for (int y = 120; y < 152; ++y) column += page.Inked(150, y) ? '#' : '.';
  int changes = 0;
  for (size_t i = 1; i < column.size(); ++i) changes += column[i] != column[i - 1] ? 1 : 0;
  EXPECT_EQ(changes, 15) << column;
  EXPECT_EQ(page.InkIn(150, 120, 151, 152), 16) << column;
  EXPECT_EQ(page.InkOutside(100, 100, 300, 300), 0);
}

// A pattern pen: "2 K" takes the pattern the reader left on the operand
// stack; a thick line drawn with it carries the pattern's stripes, and
// nothing is left behind on the stack (the next page draws normally).
TEST_F(GPostScriptRasterTest, PatternPenStrokesWithItsPattern) {
  Bytes rows;
  for (int y = 0; y < 8; ++y) rows.push_back(y < 4 ? 0x00 : 0xFF);
  StartDocument();
  StartPage();
  GRasterPaint stripes(PdlBitmap(1, 8, 8, rows), 1, 0);
  GPen pen(320, new GRasterPaint(stripes), 0);
  backEnd_.ApplyPen(&pen);
  GNoBrush none;
  backEnd_.ApplyNoBrush(&none);
  GPolyLineGraphic line(
      GPointArray::CopyOf(std::vector<GPoint16>{{800, 1600}, {4000, 1600}}.data(), 2), nullptr);
  backEnd_.PlayPolyLine(&line);
  EndPage();
  const std::string job = EndDocument();
  EXPECT_NE(job.find("AO\r\n2 K\r\n"), std::string::npos);
  const auto pages = Render(job, false, "pen");
  GhostscriptOrSkip();
  ASSERT_FALSE(pages.empty()) << "Ghostscript rendered nothing";
  ASSERT_EQ(pages.size(), 1u);
  // The line covers y 1440..1760 (pixels 180..220, and the row its edge
  // touches); the 32-dot cells give 2 inked rows of every 4 down its width.
  EXPECT_EQ(pages[0].InkIn(300, 180, 301, 220), 20);
  EXPECT_EQ(pages[0].InkOutside(100, 179, 501, 221), 0);
}

}  // namespace
