// The engine's own drawing on its bitmaps: ROPs on pixel values, masks,
// paths against Ghostscript's rendering, halftones, stretches, run-length
// sources, text, and painting device surfaces through the driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ddi/DdiBrush.h"
#include "ddi/DdiClip.h"
#include "ddi/DdiHost.h"
#include "ddi/DdiPath.h"
#include "ddi/DdiSurface.h"
#include "tests/support/RenderChecks.h"
#include "tests/support/TestPrograms.h"

namespace {

// A driver entry point as a function-table entry (through the generic
// function type, which any function pointer converts to and from).
template <typename Function>
PFN Entry(Function* function) {
  return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(function));
}

// A locked engine bitmap, deleted at the end of the scope.
class Bitmap {
 public:
  // A zero width and a null bit pointer leave the row stride and the pixel memory to the engine.
  // If creating or locking fails, so_ stays null, so callers must have a valid bitmap before they
  // use Fill, At or Set.
  Bitmap(LONG cx, LONG cy, ULONG format, FLONG flags = BMF_TOPDOWN) {
    handle_ = EngCreateBitmap(SIZEL{cx, cy}, 0, format, flags, nullptr);
    so_ = handle_ != nullptr ? EngLockSurface(handle_) : nullptr;
  }
  // Unlocking comes before deleting, because the surface must not be held by a lock when it goes
  // away. Each step is skipped if the constructor did not get that far.
  ~Bitmap() {
    if (so_ != nullptr) EngUnlockSurface(so_);
    if (handle_ != nullptr) EngDeleteSurface(handle_);
  }
  SURFOBJ* so() const { return so_; }
  HBITMAP handle() const { return handle_; }
  // The value is a raw pixel value of the bitmap's own format, not an RGB colour. Right and bottom
  // are exclusive, so the size itself covers the last row and column.
  void Fill(ULONG value) {
    RECTL all{0, 0, so_->sizlBitmap.cx, so_->sizlBitmap.cy};
    EngEraseSurface(so_, &all, value);
  }
  // The pixel value at (x, y), read from the bits as laid out in memory.
  ULONG At(LONG x, LONG y) const {
    // pvScan0 points at the top row and lDelta is the signed distance to the next one, so the same
    // sum works for bottom-up bitmaps, where lDelta is negative.
    const BYTE* row = static_cast<const BYTE*>(so_->pvScan0) + y * so_->lDelta;
    switch (so_->iBitmapFormat) {
      case BMF_1BPP:
        // The leftmost pixel is the highest bit: x = 0 shifts by 7, x = 7 by 0, x = 8 starts the
        // next byte.
        return row[x / 8] >> (7 - x % 8) & 1;
      case BMF_4BPP:
        // Two pixels share a byte, with the even x in the high half.
        return x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0xF;
      case BMF_8BPP:
        return row[x];
      default:
        // Three bytes per pixel, lowest byte first: 0xFF8000 lies in memory as 00 80 FF. Every
        // format without a case above lands here, so only 24-bit bitmaps read back correctly
        // through it.
        return row[3 * x] | row[3 * x + 1] << 8 | static_cast<ULONG>(row[3 * x + 2]) << 16;
    }
  }
  // Goes through a one-pixel erase, so the engine does the packing for 1-bit and 4-bit rows and
  // the neighbours in the same byte are kept.
  void Set(LONG x, LONG y, ULONG value) {
    RECTL pixel{x, y, x + 1, y + 1};
    EngEraseSurface(so_, &pixel, value);
  }

 private:
  HBITMAP handle_ = nullptr;
  SURFOBJ* so_ = nullptr;
};

struct BrushDeleter {
  void operator()(BRUSHOBJ* brush) const { DdiDeleteBrush(brush); }
};
using Brush = std::unique_ptr<BRUSHOBJ, BrushDeleter>;
// The colour is the pixel value to write on the target, with no surface, pattern or translation
// behind it.
Brush Solid(ULONG color) {
  return Brush(DdiCreateBrush(color, nullptr, nullptr, nullptr, nullptr, 0));
}
// Starts from a solid brush and then gives it an RGB colour, which leaves the engine to turn it
// into what the target can show: dots on 1 bit, a grey level on 8 bits, the colour itself on 24
// bits.
Brush Rgb(ULONG rgb) {
  Brush brush = Solid(0);
  DdiSetBrushRgb(brush.get(), rgb);
  return brush;
}

struct PathDeleter {
  void operator()(PATHOBJ* path) const { EngDeletePath(path); }
};
using Path = std::unique_ptr<PATHOBJ, PathDeleter>;

POINTFIX Fix(double x, double y) {
  return POINTFIX{static_cast<FIX>(std::lround(x * 16)), static_cast<FIX>(std::lround(y * 16))};
}

// Copies the bit pattern instead of assigning the number. If FLOATL is an integer type, an
// assignment would turn 1.0 into 1, whereas the engine expects the float encoding 0x3F800000.
FLOATL Bits(float value) {
  FLOATL bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// For example, ROP 0x88 is S and D: 0xCC & 0xAA = 0x88, the code again. Running all 256 codes on
// three depths checks the byte-wise and the bit-wise transfers against the same rule.
TEST(DdiDrawTest, EveryRop3MatchesItsBooleanDefinition) {
  // Pattern 0xF0, source 0xCC and target 0xAA put every (P, S, D)
  // combination at bit i = P S D, so the result is the ROP code itself.
  struct Format {
    const char* name;
    ULONG format;
  } formats[] = {{"8 bits", BMF_8BPP}, {"24 bits", BMF_24BPP}, {"1 bit", BMF_1BPP}};
  for (const Format& f : formats) {
    SCOPED_TRACE(f.name);
    const bool mono = f.format == BMF_1BPP;
    // On 1 bit the eight combinations are eight pixels of one byte.
    const LONG width = mono ? 8 : 1;
    Bitmap source(width, 1, f.format), pattern(width, 1, f.format);
    for (LONG x = 0; x < width; ++x) {
      // On 1 bit, pixel x takes bit 7 - x of the constant, which is also its place in the row's
      // byte, so the eight pixels together spell 0xCC. The pattern below is laid out in the same
      // way.
      const ULONG s = mono ? (0xCC >> (7 - x) & 1) : f.format == BMF_8BPP ? 0xCC : 0xCCCCCC;
      const ULONG p = mono ? (0xF0 >> (7 - x) & 1) : f.format == BMF_8BPP ? 0xF0 : 0xF0F0F0;
      source.Set(x, 0, s);
      pattern.Set(x, 0, p);
    }
    // The colour 0xFFFFFFFF marks a brush as not solid, so the pattern bitmap supplies its pixels.
    Brush brush(DdiCreateBrush(0xFFFFFFFF, nullptr, pattern.so(), nullptr, nullptr, 0));
    for (ULONG rop = 0; rop < 256; ++rop) {
      // The transfer overwrites D, so each code needs a new target holding 0xAA again.
      Bitmap target(width, 1, f.format);
      for (LONG x = 0; x < width; ++x) {
        target.Set(x, 0, mono ? (0xAA >> (7 - x) & 1) : f.format == BMF_8BPP ? 0xAA : 0xAAAAAA);
      }
      // The code is passed in both bytes of the ROP4, the low one for foreground and the high one
      // for background. No mask is given, so both must mean the same operation.
      RECTL rect{0, 0, width, 1};
      POINTL origin{0, 0};
      ASSERT_TRUE(EngBitBlt(target.so(), source.so(), nullptr, nullptr, nullptr, &rect, &origin,
                            nullptr, brush.get(), &origin, static_cast<ROP4>(rop | rop << 8)));
      // On 24 bits each of the three bytes goes through the ROP alone, so the code appears three
      // times: 0x88 gives 0x888888.
      const ULONG expected = f.format == BMF_8BPP ? rop : rop * 0x010101;
      if (mono) {
        // Eight 1-bit pixels fill exactly one byte, so that byte is compared with the code as a
        // whole.
        ASSERT_EQ(static_cast<const BYTE*>(target.so()->pvScan0)[0], rop) << "ROP " << rop;
      } else {
        ASSERT_EQ(target.At(0, 0), expected) << "ROP " << rop;
      }
    }
  }
}

TEST(DdiDrawTest, MaskBitsChooseTheLowRopAndClearBitsTheHighOne) {
  Bitmap target(8, 2, BMF_8BPP), source(8, 2, BMF_8BPP), mask(8, 2, BMF_1BPP);
  target.Fill(0x11);
  source.Fill(0x22);
  static_cast<BYTE*>(mask.so()->pvScan0)[0] = 0xA5;
  // The second mask row starts lDelta bytes after the first, not at byte 1, since rows are padded
  // beyond the one byte that eight pixels need.
  static_cast<BYTE*>(mask.so()->pvScan0)[mask.so()->lDelta] = 0x0F;
  // In the ROP4 0xF0CC used below, the low byte 0xCC copies the source and the high byte 0xF0
  // copies the pattern, here a solid brush.
  Brush brush = Solid(0x33);
  RECTL rect{0, 0, 8, 2};
  POINTL origin{0, 0};
  // Set bits copy the source, clear bits paint the brush.
  ASSERT_TRUE(EngBitBlt(target.so(), source.so(), mask.so(), nullptr, nullptr, &rect, &origin,
                        &origin, brush.get(), &origin, 0xF0CC));
  for (LONG y = 0; y < 2; ++y) {
    // Row 0 is 0xA5 = 10100101, so pixel 0 must show the source's 0x22 and pixel 1 the brush's
    // 0x33.
    const BYTE bits = y == 0 ? 0xA5 : 0x0F;
    for (LONG x = 0; x < 8; ++x) {
      EXPECT_EQ(target.At(x, y), (bits >> (7 - x) & 1) != 0 ? 0x22u : 0x33u) << x << "," << y;
    }
  }
}

// The expected pixels come from mapping each target pixel back to the source: it may change only
// if its source pixel exists and some clip rectangle holds it. Anything else must keep the 1 it
// was filled with.
TEST(DdiDrawTest, TransfersStayInsideTheClipTheTargetAndTheSource) {
  struct Case {
    const char* edge;
    RECTL rect;
    POINTL sourcePoint;
    std::vector<RECTL> clip;  // empty: no clip
  } cases[] = {
      {"rectangle past every edge", {-5, -5, 100, 100}, {0, 0}, {}},
      {"source point far outside", {0, 0, 8, 8}, {INT32_MAX - 2, INT32_MIN + 2}, {}},
      {"complex clip", {0, 0, 8, 8}, {0, 0}, {{0, 0, 2, 8}, {5, 3, 8, 5}}},
      {"coordinates near the limits", {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, {0, 0}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    // The source is smaller than the target on purpose of the bounds check: a target pixel can lie
    // inside the rectangle and still have no source pixel.
    Bitmap target(8, 8, BMF_8BPP), source(4, 4, BMF_8BPP);
    target.Fill(1);
    source.Fill(9);
    CLIPOBJ* clip = c.clip.empty()
                        ? nullptr
                        : DdiCreateRegionClip(c.clip.data(), static_cast<ULONG>(c.clip.size()));
    RECTL rect = c.rect;
    POINTL point = c.sourcePoint;
    // The call must answer TRUE even where nothing overlaps. A failed EXPECT carries on, so the
    // clip is still deleted at the end of the loop body.
    EXPECT_TRUE(EngCopyBits(target.so(), source.so(), clip, nullptr, &rect, &point));
    for (LONG y = 0; y < 8; ++y) {
      for (LONG x = 0; x < 8; ++x) {
        // The sum is done in 64 bits because the extreme cases leave the 32-bit range: with left =
        // INT32_MIN, x = 0 maps to 2147483648. With left = -5 it maps to source column 5, already
        // past the four that exist.
        const int64_t sx = int64_t{x} - rect.left + point.x, sy = int64_t{y} - rect.top + point.y;
        bool inside = sx >= 0 && sx < 4 && sy >= 0 && sy < 4;
        if (!c.clip.empty()) {
          bool clipped = false;
          for (const RECTL& r : c.clip) {
            // Clip rectangles exclude right and bottom. In the complex clip {0, 0, 2, 8} lets
            // through columns 0 and 1, of which the source fills rows 0 to 3; {5, 3, 8, 5} lies
            // past the source's columns and changes nothing.
            clipped |= x >= r.left && x < r.right && y >= r.top && y < r.bottom;
          }
          inside = inside && clipped;
        }
        EXPECT_EQ(target.At(x, y), inside ? 9u : 1u) << x << "," << y;
      }
    }
    if (clip != nullptr) EngDeleteClip(clip);
  }
}

// Each call lacks one thing it cannot work without: path, brush, line attributes, target, source
// or a known format. The fill of 7 set beforehand shows whether a refused call drew something
// before it gave up.
TEST(DdiDrawTest, CallsWithoutTheirObjectsAnswerFalseAndDrawNothing) {
  Bitmap target(4, 4, BMF_8BPP);
  target.Fill(7);
  Path path(EngCreatePath());
  PATHOBJ_bMoveTo(path.get(), Fix(0, 0));
  POINTFIX to[] = {Fix(3, 0), Fix(3, 3)};
  PATHOBJ_bPolyLineTo(path.get(), to, 2);
  Brush brush = Solid(1);
  LINEATTRS line{};
  RECTL rect{0, 0, 4, 4};
  POINTL origin{0, 0};
  // A surface that claims to be a bitmap but has an unknown format number and no bits, so it must
  // be refused by its format before any pixel is touched. It stands in as target once and as
  // source twice.
  SURFOBJ unknown{};
  unknown.iType = STYPE_BITMAP;
  unknown.iBitmapFormat = 99;
  EXPECT_FALSE(EngFillPath(target.so(), nullptr, nullptr, brush.get(), nullptr, R2_COPYPEN, 0));
  EXPECT_FALSE(EngFillPath(target.so(), path.get(), nullptr, nullptr, nullptr, R2_COPYPEN, 0));
  EXPECT_FALSE(EngStrokePath(target.so(), path.get(), nullptr, nullptr, brush.get(), nullptr,
                             nullptr, R2_COPYPEN));
  EXPECT_FALSE(EngStrokePath(nullptr, path.get(), nullptr, nullptr, brush.get(), nullptr, &line,
                             R2_COPYPEN));
  EXPECT_FALSE(EngPaint(target.so(), nullptr, nullptr, nullptr, R2_COPYPEN));
  // A source ROP without a source, a pattern ROP without a brush.
  EXPECT_FALSE(EngBitBlt(target.so(), nullptr, nullptr, nullptr, nullptr, &rect, &origin, nullptr,
                         nullptr, nullptr, 0xCCCC));
  EXPECT_FALSE(EngBitBlt(target.so(), nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr,
                         nullptr, nullptr, 0xF0F0));
  EXPECT_FALSE(EngCopyBits(&unknown, target.so(), nullptr, nullptr, &rect, &origin));
  EXPECT_FALSE(EngCopyBits(target.so(), &unknown, nullptr, nullptr, &rect, &origin));
  EXPECT_FALSE(EngStretchBlt(target.so(), &unknown, nullptr, nullptr, nullptr, nullptr, nullptr,
                             &rect, &rect, nullptr, 3));
  for (LONG y = 0; y < 4; ++y) {
    for (LONG x = 0; x < 4; ++x) EXPECT_EQ(target.At(x, y), 7u);
  }
}

// On 1 bit the value 1 is white, so summing the pixels counts the white ones. 0x80 is 128 of 255,
// about 0.502, and 0x40 about 0.251; the tolerance of 0.01 allows 320 of the 32000 pixels for the
// steps of the dot pattern.
TEST(DdiDrawTest, HalfGreyIntoOneBitSetsHalfThePixels) {
  struct Case {
    ULONG rgb;
    double white;  // share of white pixels
  } cases[] = {{0x808080, 0.5}, {0x000000, 0.0}, {0xFFFFFF, 1.0}, {0x404040, 0.25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rgb);
    Bitmap target(200, 160, BMF_1BPP);
    Brush brush = Rgb(c.rgb);
    ASSERT_TRUE(EngPaint(target.so(), nullptr, brush.get(), nullptr, R2_COPYPEN));
    int white = 0;
    for (LONG y = 0; y < 160; ++y) {
      for (LONG x = 0; x < 200; ++x) white += static_cast<int>(target.At(x, y));
    }
    EXPECT_NEAR(white / 32000.0, c.white, 0.01);
  }
  // The 8-bit target takes the grey level itself, the 24-bit one the colour.
  Bitmap grey(2, 2, BMF_8BPP), colour(2, 2, BMF_24BPP);
  Brush orange = Rgb(0xFF8000);
  ASSERT_TRUE(EngPaint(grey.so(), nullptr, orange.get(), nullptr, R2_COPYPEN));
  ASSERT_TRUE(EngPaint(colour.so(), nullptr, orange.get(), nullptr, R2_COPYPEN));
  // Grey is weighted 30 red, 59 green and 11 blue per hundred, cut to a whole number. For 0xFF8000
  // that is (7650 + 7552 + 0) / 100 = 152.
  EXPECT_EQ(grey.At(1, 1), (30u * 255 + 59 * 128) / 100);
  EXPECT_EQ(colour.At(1, 1), 0xFF8000u);
}

TEST(DdiDrawTest, HalftoneDotsDoNotDependOnWhereBandsStart) {
  // Two bands of 16 rows painted separately equal one bitmap painted whole.
  Bitmap whole(40, 32, BMF_1BPP), top(40, 16, BMF_1BPP), bottom(40, 16, BMF_1BPP);
  Brush brush = Rgb(0x606060);
  ASSERT_TRUE(EngPaint(whole.so(), nullptr, brush.get(), nullptr, R2_COPYPEN));
  ASSERT_TRUE(EngPaint(top.so(), nullptr, brush.get(), nullptr, R2_COPYPEN));
  // The band is painted with nothing that tells the engine it belongs at row 16. Its rows can
  // match rows 16 to 31 of the whole only if the dot pattern repeats after 16 rows, so a dot cell
  // of another height would break banded output.
  ASSERT_TRUE(EngPaint(bottom.so(), nullptr, brush.get(), nullptr, R2_COPYPEN));
  for (LONG y = 0; y < 32; ++y) {
    for (LONG x = 0; x < 40; ++x) {
      EXPECT_EQ(whole.At(x, y), y < 16 ? top.At(x, y) : bottom.At(x, y - 16));
    }
  }
}

TEST(DdiDrawTest, PatternBrushesRepeatFromTheirOrigin) {
  Bitmap pattern(2, 2, BMF_8BPP), target(6, 4, BMF_8BPP);
  // The four values are 1 + column + 2 * row, which lets the check below compute the expected
  // pixel from the pattern position.
  pattern.Set(0, 0, 1);
  pattern.Set(1, 0, 2);
  pattern.Set(0, 1, 3);
  pattern.Set(1, 1, 4);
  Brush brush(DdiCreateBrush(0xFFFFFFFF, nullptr, pattern.so(), nullptr, nullptr, 0));
  POINTL origin{1, 0};
  ASSERT_TRUE(EngPaint(target.so(), nullptr, brush.get(), &origin, R2_COPYPEN));
  for (LONG y = 0; y < 4; ++y) {
    for (LONG x = 0; x < 6; ++x) {
      // Adding 2 keeps the dividend from going negative at x = 0, where -1 % 2 would be -1. With
      // the origin at x = 1, target column 0 shows pattern column 1, so row 0 reads 2 1 2 1 2 1.
      const ULONG px = static_cast<ULONG>((x - 1 + 2) % 2), py = static_cast<ULONG>(y % 2);
      EXPECT_EQ(target.At(x, y), 1 + px + 2 * py) << x << "," << y;
    }
  }
}

TEST(DdiDrawTest, MixesCombineTheBrushWithTheTarget) {
  // A mix code less one is a four-entry truth table over brush and target. XORPEN is 7, and 6 =
  // 0110 is set where exactly one of the two is: 0x3C ^ 0x0F = 0x33. MASKPEN gives the AND, 0x0C,
  // and MERGEPEN the OR, 0x3F.
  struct Case {
    MIX mix;
    ULONG expected;  // target 0x0F, brush 0x3C
  } cases[] = {{R2_COPYPEN, 0x3C},     {R2_BLACK, 0x00},        {R2_WHITE, 0xFF},
               {7 /* XORPEN */, 0x33}, {9 /* MASKPEN */, 0x0C}, {15 /* MERGEPEN */, 0x3F},
               {6 /* NOT */, 0xF0},    {11 /* NOP */, 0x0F}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mix);
    Bitmap target(3, 3, BMF_8BPP);
    target.Fill(0x0F);
    // The code goes into both bytes of the mix passed below, foreground in the low one and
    // background in the high one, so the result cannot depend on which of them the engine picks.
    Brush brush = Solid(0x3C);
    ASSERT_TRUE(EngPaint(target.so(), nullptr, brush.get(), nullptr, c.mix | c.mix << 8));
    EXPECT_EQ(target.At(2, 2), c.expected);
  }
}

// ---- paths against Ghostscript

constexpr LONG kWidth = 320, kHeight = 240;

// The shapes of the sample page, each as an engine call and as PostScript
// in device pixels (y down, pixel centres on whole coordinates).
struct Shape {
  const char* name;
  // Draws in black, pixel value 0, on a target that the test has already filled with white.
  std::function<void(SURFOBJ*)> draw;
  std::string postScript;
};

// Needs at least one point, as the first is read unchecked. The figure is left open: fills close
// it themselves, while strokes rely on it being open to get end caps.
Path Polygon(const std::vector<std::pair<double, double>>& points) {
  Path path(EngCreatePath());
  PATHOBJ_bMoveTo(path.get(), Fix(points[0].first, points[0].second));
  std::vector<POINTFIX> rest;
  for (size_t i = 1; i < points.size(); ++i) rest.push_back(Fix(points[i].first, points[i].second));
  PATHOBJ_bPolyLineTo(path.get(), rest.data(), static_cast<ULONG>(rest.size()));
  return path;
}

std::vector<Shape> Shapes() {
  // The points are joined by skipping a neighbour each time, so the outline crosses itself and
  // winds twice round the middle. Alternate mode leaves that middle open and winding mode fills
  // it, which makes the two fills differ.
  const std::vector<std::pair<double, double>> star = {
      {160, 20}, {200, 200}, {60, 80}, {260, 80}, {120, 200}};
  auto fill = [](std::vector<std::pair<double, double>> points, FLONG mode) {
    // The points and the mode are captured by value, because the returned function runs after
    // Shapes() and its local star are gone. An ASSERT in here only leaves this function; the test
    // that called it goes on.
    return [points, mode](SURFOBJ* so) {
      Path path = Polygon(points);
      PATHOBJ_bCloseFigure(path.get());
      Brush black = Solid(0);
      ASSERT_TRUE(EngFillPath(so, path.get(), nullptr, black.get(), nullptr, R2_COPYPEN, mode));
    };
  };
  // May capture star by reference, since it is called only while Shapes() is building its result.
  auto starPs = [&](const char* op) {
    std::string ps = "newpath";
    for (size_t i = 0; i < star.size(); ++i) {
      ps += " " + std::to_string(star[i].first) + " " + std::to_string(star[i].second) +
            (i == 0 ? " moveto" : " lineto");
    }
    return ps + " closepath " + op;
  };
  auto ellipse = [](SURFOBJ* so) {
    // A circle of radius 80 at (160, 120) from four Bezier curves.
    const double k = 0.5522847498 * 80;
    Path path(EngCreatePath());
    PATHOBJ_bMoveTo(path.get(), Fix(240, 120));
    // Each quarter takes three points, two controls and an end, and starts where the last one
    // ended, so twelve points after the first move close the circle. The control distance is about
    // 44.18 pixels, which Fix rounds to 44.1875.
    POINTFIX curves[] = {Fix(240, 120 + k), Fix(160 + k, 200), Fix(160, 200),     Fix(160 - k, 200),
                         Fix(80, 120 + k),  Fix(80, 120),      Fix(80, 120 - k),  Fix(160 - k, 40),
                         Fix(160, 40),      Fix(160 + k, 40),  Fix(240, 120 - k), Fix(240, 120)};
    PATHOBJ_bPolyBezierTo(path.get(), curves, 12);
    PATHOBJ_bCloseFigure(path.get());
    Brush black = Solid(0);
    ASSERT_TRUE(
        EngFillPath(so, path.get(), nullptr, black.get(), nullptr, R2_COPYPEN, FP_ALTERNATEMODE));
  };
  auto wide = [](ULONG join, ULONG cap, float width, std::vector<float> dashes) {
    return [=](SURFOBJ* so) {
      Path path = Polygon({{40, 200}, {120, 40}, {200, 200}, {280, 60}});
      LINEATTRS line{};
      // A geometric line takes its width and dash lengths as floats, through the e member and
      // Bits. The styled cosmetic lines further down fill the l member with integers instead.
      line.fl = LA_GEOMETRIC;
      line.iJoin = join;
      line.iEndCap = cap;
      line.elWidth.e = Bits(width);
      // Matches the 10 setmiterlimit in the PostScript of the miter shape. With different limits,
      // one side could cut a corner that the other draws to a point.
      line.eMiterLimit = Bits(10);
      // The line attributes only point at this array, so it has to live until the stroke call has
      // returned.
      std::vector<FLOAT_LONG> style(dashes.size());
      for (size_t i = 0; i < dashes.size(); ++i) style[i].e = Bits(dashes[i]);
      line.cstyle = static_cast<ULONG>(style.size());
      line.pstyle = style.empty() ? nullptr : style.data();
      Brush black = Solid(0);
      ASSERT_TRUE(
          EngStrokePath(so, path.get(), nullptr, nullptr, black.get(), nullptr, &line, R2_COPYPEN));
    };
  };
  // The same four points as in the polygon of the wide-line function; a change to one must be made
  // in the other, or the two renderings show different shapes.
  const std::string polyline = "newpath 40 200 moveto 120 40 lineto 200 200 lineto 280 60 lineto ";
  return {
      {"star, alternate", fill(star, FP_ALTERNATEMODE), starPs("eofill")},
      {"star, winding", fill(star, FP_WINDINGMODE), starPs("fill")},
      {"circle of Beziers", ellipse, "newpath 160 120 80 0 360 arc closepath fill"},
      {"wide line, miter joins, butt caps", wide(JOIN_MITER, ENDCAP_BUTT, 16, {}),
       "16 setlinewidth 0 setlinejoin 0 setlinecap 10 setmiterlimit " + polyline + "stroke"},
      {"wide line, round joins and caps", wide(JOIN_ROUND, ENDCAP_ROUND, 21, {}),
       "21 setlinewidth 1 setlinejoin 1 setlinecap " + polyline + "stroke"},
      {"dashed line, bevel joins, square caps", wide(JOIN_BEVEL, ENDCAP_SQUARE, 9, {30, 12}),
       "9 setlinewidth 2 setlinejoin 2 setlinecap [30 12] 0 setdash " + polyline + "stroke"},
  };
}

// Ghostscript's 1-bit rendering of the PostScript (1 = black), or empty.
std::vector<BYTE> Ghostscript(const std::string& name, const std::string& body) {
  // An empty result stands for each way this can fail: no program found, a nonzero exit status, or
  // an image that is not a raw bitmap of the expected size. The caller has to check for it before
  // indexing.
  const auto gs = FindOnPath("gs");
  if (!gs) return {};
  const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "zr_ddi_draw";
  std::filesystem::create_directories(dir);
  // The page is flipped by moving up 240 and scaling y by -1, so PostScript's (x, y) becomes the
  // engine's pixel position counted from the top.
  const std::filesystem::path input = dir / (name + ".ps"), output = dir / (name + ".pbm");
  // Device space: y down, pixel (x, y) from (x, y) to (x + 1, y + 1); a
  // pixel is painted when its centre is inside, as the engine paints.
  std::ofstream(input) << "%!PS\n/.setfilladjust2 where { pop 0 0 .setfilladjust2 } if\n"
                       << "0 " << kHeight << " translate 1 -1 scale\n"
                       << body << "\nshowpage\n";
  // The stream written above is a temporary that closes at the end of its statement, so the file
  // is complete before the program opens it. At 72 dots per inch one PostScript unit is one pixel,
  // and one alpha bit turns smoothing off, which keeps edges hard.
  const int status =
      RunProgram(*gs, {"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pbmraw", "-r72",
                       "-g" + std::to_string(kWidth) + "x" + std::to_string(kHeight),
                       "-dGraphicsAlphaBits=1", "-sOutputFile=" + output.string(), input.string()});
  if (status != 0) return {};
  std::ifstream in(output, std::ios::binary);
  std::string magic;
  int w = 0, h = 0;
  in >> magic >> std::ws;
  while (in.peek() == '#') {  // comment lines
    std::string comment;
    std::getline(in, comment);
  }
  in >> w >> h;
  // Exactly one whitespace byte parts the header from the pixels. Skipping more would swallow
  // pixel bytes that happen to have the value of a space or a newline.
  in.get();
  if (magic != "P4" || w != kWidth || h != kHeight) return {};
  // Rows are whole bytes: (320 + 7) / 8 = 40 bytes, times 240 rows is 9600.
  std::vector<BYTE> rows(static_cast<size_t>((kWidth + 7) / 8) * kHeight);
  in.read(reinterpret_cast<char*>(rows.data()), static_cast<std::streamsize>(rows.size()));
  std::vector<BYTE> pixels(static_cast<size_t>(kWidth) * kHeight);
  for (LONG y = 0; y < kHeight; ++y) {
    for (LONG x = 0; x < kWidth; ++x) {
      // Unpacks to one byte per pixel, taking the highest bit as the leftmost pixel.
      pixels[y * kWidth + x] = rows[y * ((kWidth + 7) / 8) + x / 8] >> (7 - x % 8) & 1;
    }
  }
  return pixels;
}

TEST(DdiDrawTest, FillsAndStrokesAgreeWithGhostscriptWithinOnePixelOfEveryEdge) {
  GhostscriptOrSkip();
  int n = 0;
  for (const Shape& shape : Shapes()) {
    SCOPED_TRACE(shape.name);
    Bitmap target(kWidth, kHeight, BMF_1BPP);
    target.Fill(1);
    shape.draw(target.so());
    // The counter gives each shape files of its own, so one shape's output can't be read as
    // another's.
    const std::vector<BYTE> reference =
        Ghostscript("shape" + std::to_string(n++), shape.postScript);
    ASSERT_FALSE(reference.empty());
    // The two sides have opposite polarity: the engine's black is pixel value 0, the reference's
    // is 1. These two functions hide that from the comparison.
    auto engineBlack = [&](LONG x, LONG y) { return target.At(x, y) == 0; };
    auto referenceBlack = [&](LONG x, LONG y) { return reference[y * kWidth + x] != 0; };
    // Where one rendering is black and the other white, the other has black
    // within one pixel: neither goes past the other's edges by more than a
    // pixel. (Ghostscript may leave single pixels open where stroke
    // segments meet; those lie inside the engine's shape and pass.)
    auto near = [&](auto black, LONG x, LONG y, bool colour) {
      // Looks at the pixel and its eight neighbours, leaving out those beyond the page. The centre
      // itself can't match, because the search is only made where the two renderings disagree.
      for (LONG dy = -1; dy <= 1; ++dy) {
        for (LONG dx = -1; dx <= 1; ++dx) {
          const LONG nx = x + dx, ny = y + dy;
          if (nx >= 0 && ny >= 0 && nx < kWidth && ny < kHeight && black(nx, ny) == colour) {
            return true;
          }
        }
      }
      return false;
    };
    int black = 0, wrong = 0;
    for (LONG y = 0; y < kHeight; ++y) {
      for (LONG x = 0; x < kWidth; ++x) {
        const bool e = engineBlack(x, y), r = referenceBlack(x, y);
        black += e ? 1 : 0;
        // A pixel black only in the engine needs reference black nearby, and one black only in the
        // reference needs engine black nearby. Checking both ways catches a shape that is too
        // large as well as one that is too small.
        if (e != r && !(e ? near(referenceBlack, x, y, true) : near(engineBlack, x, y, true))) {
          // Only the first bad pixel is printed, with 13 columns and 9 rows around it; the rest
          // are just counted. '#' is black in both, 'E' only in the engine, 'R' only in the
          // reference, '?' is off the page.
          if (wrong++ == 0) {
            std::string dump;
            for (LONG v = y - 4; v <= y + 4; ++v) {
              for (LONG u = x - 6; u <= x + 6; ++u) {
                const bool inside = u >= 0 && v >= 0 && u < kWidth && v < kHeight;
                dump += !inside             ? '?'
                        : engineBlack(u, v) ? (referenceBlack(u, v) ? '#' : 'E')
                                            : (referenceBlack(u, v) ? 'R' : '.');
              }
              dump += '\n';
            }
            ADD_FAILURE() << "first at " << x << "," << y << "\n" << dump;
          }
        }
      }
    }
    // Two blank pages would agree everywhere, so the shape must also have put down a fair amount
    // of black.
    EXPECT_GT(black, 1000);
    EXPECT_EQ(wrong, 0);
  }
}

TEST(DdiDrawTest, CosmeticLinesSetTheClipLinePixels) {
  Bitmap target(16, 8, BMF_8BPP);
  Path path = Polygon({{1, 1}, {12, 1}, {12, 6}});
  Brush brush = Solid(5);
  // With all flags zero the line is neither geometric nor styled, so it is a solid cosmetic line.
  LINEATTRS line{};
  // Right is exclusive, so column 9 is the last one open. The horizontal part loses columns 10 to
  // 12 and the vertical part at x = 12 disappears.
  RECTL clipRect{0, 0, 10, 8};
  CLIPOBJ* clip = DdiCreateRegionClip(&clipRect, 1);
  ASSERT_TRUE(EngStrokePath(target.so(), path.get(), clip, nullptr, brush.get(), nullptr, &line,
                            R2_COPYPEN));
  for (LONG y = 0; y < 8; ++y) {
    for (LONG x = 0; x < 16; ++x) {
      const bool on = y == 1 && x >= 1 && x < 10;  // the vertical part is clipped away
      EXPECT_EQ(target.At(x, y), on ? 5u : 0u) << x << "," << y;
    }
  }
  EngDeleteClip(clip);
}

// A styled cosmetic line inks the pixels whose style position falls on a
// dash: each pixel advances the style by the device's step for the line's
// major axis (x / den or y / den style units), and the style runs on round
// corners and across clipped pixels. Each case lists the pixels along the
// path ('#' inked), a corner once.
TEST(DdiDrawTest, StyledCosmeticLinesDashByTheDevicesStyleStep) {
  // With {1, 2, 6} a horizontal line advances 1/6 unit per pixel and a vertical one 2/6, so a dash
  // of one unit covers six pixels across but three down.
  struct Step {
    LONG x, y, den;
  };
  // Every path covers 21 pixels, end points included. In the corner case, dash 3 and gap 1 at half
  // a unit per pixel give six inked and two open, so the dash from pixel 8 to 13 passes through
  // the corner at pixel 10.
  const struct {
    const char* edge;
    std::vector<std::pair<int, int>> points;
    std::vector<LONG> style;
    FLONG flags;
    Step step;  // den 0: none set
    // With the clip from x = 12 and a period of nine pixels, pixel 12 is at place 3 of its period.
    // Three dash pixels are left, so the string goes on with "###" and not with a whole dash of
    // six.
    RECTL clip;
    const char* pixels;
  } cases[] = {
      {"dash 2 and gap 1 of 3 pixels each",
       {{0, 2}, {20, 2}},
       {2, 1},
       0,
       {1, 1, 3},
       {0, 0, 32, 32},
       "######...######...###"},
      {"LA_STARTGAP: the first element is a gap",
       {{0, 2}, {20, 2}},
       {2, 1},
       LA_STARTGAP,
       {1, 1, 3},
       {0, 0, 32, 32},
       "......###......###..."},
      {"an odd count runs twice, the second time swapped",
       {{0, 2}, {20, 2}},
       {2},
       0,
       {1, 1, 2},
       {0, 0, 32, 32},
       "####....####....####."},
      {"a y-major line steps by yStyleStep",
       {{3, 0}, {3, 20}},
       {1, 1},
       0,
       {1, 2, 6},
       {0, 0, 32, 32},
       "###...###...###...###"},
      {"an x-major line steps by xStyleStep",
       {{0, 2}, {20, 2}},
       {1, 1},
       0,
       {1, 2, 6},
       {0, 0, 32, 32},
       "######......######..."},
      {"leftward, from its start point",
       {{20, 2}, {0, 2}},
       {2, 1},
       0,
       {1, 1, 3},
       {0, 0, 32, 32},
       "######...######...###"},
      {"the style runs on round a corner",
       {{0, 2}, {10, 2}, {10, 12}},
       {3, 1},
       0,
       {1, 1, 2},
       {0, 0, 32, 32},
       "######..######..#####"},
      {"clipped pixels keep their place in the style",
       {{0, 2}, {20, 2}},
       {2, 1},
       0,
       {1, 1, 3},
       {12, 0, 32, 32},
       "............###...###"},
      {"without a step a style unit is a pixel",
       {{0, 2}, {20, 2}},
       {2, 1},
       0,
       {0, 0, 0},
       {0, 0, 32, 32},
       "##.##.##.##.##.##.##."},
      {"elements adding up to nothing: solid",
       {{0, 2}, {20, 2}},
       {0, 0},
       0,
       {1, 1, 3},
       {0, 0, 32, 32},
       "#####################"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    const HDEV hdev = DdiCreateDevice();
    if (c.step.den != 0) DdiSetDeviceStyleStep(hdev, c.step.x, c.step.y, c.step.den);
    Bitmap target(32, 32, BMF_8BPP);
    // The style step belongs to the device, so the bitmap must be tied to it before the stroke;
    // this is how the engine gets from the target to the step.
    ASSERT_TRUE(EngAssociateSurface(target.handle(), hdev, 0));
    std::vector<std::pair<double, double>> points(c.points.begin(), c.points.end());
    Path path = Polygon(points);
    std::vector<FLOAT_LONG> style(c.style.size());
    for (size_t i = 0; i < style.size(); ++i) style[i].l = c.style[i];
    LINEATTRS line{};
    line.fl = LA_STYLED | c.flags;
    line.elWidth.l = 1;
    line.cstyle = static_cast<ULONG>(style.size());
    line.pstyle = style.data();
    RECTL clipRect = c.clip;
    CLIPOBJ* clip = DdiCreateRegionClip(&clipRect, 1);
    Brush brush = Solid(5);
    ASSERT_TRUE(EngStrokePath(target.so(), path.get(), clip, nullptr, brush.get(), nullptr, &line,
                              R2_COPYPEN));
    EngDeleteClip(clip);
    std::string along;
    for (size_t k = 0; k + 1 < c.points.size(); ++k) {
      const auto [x0, y0] = c.points[k];
      const auto [x1, y1] = c.points[k + 1];
      const int count = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
      // Later segments start at 1, because their first pixel is the corner that the segment before
      // already added.
      for (int i = k == 0 ? 0 : 1; i <= count; ++i) {
        // Exact for these paths, as each segment is horizontal or vertical: one coordinate moves
        // by one per step and the other stays. A slanted segment would need the engine's own
        // rounding to find its pixels.
        const int x = x0 + (x1 - x0) * i / count, y = y0 + (y1 - y0) * i / count;
        along += target.At(x, y) == 5 ? '#' : '.';
      }
    }
    EXPECT_EQ(along, c.pixels);
    DdiDeleteDevice(hdev);
  }
}

// The source reads 1 0 1 1. Halved, its spans are {1, 0} and {1, 1}: mode 1 ANDs them to 0 1, mode
// 2 ORs them to 1 1, and mode 3 takes one pixel of each, here the first, which drops the black
// one.
TEST(DdiDrawTest, StretchModesScaleEachTargetPixelFromItsSourceSpan) {
  // A 4 x 1 1-bit source, black at x = 1 only, shrunk to 2 pixels and grown
  // to 8, mirrored by an inverted target rectangle.
  struct Case {
    const char* edge;
    ULONG mode;
    RECTL target;
    std::vector<ULONG> expected;
  } cases[] = {
      {"black on white keeps black", 1, {0, 0, 2, 1}, {0, 1}},
      {"white on black keeps white", 2, {0, 0, 2, 1}, {1, 1}},
      {"colour on colour samples", 3, {0, 0, 2, 1}, {1, 1}},
      {"growing repeats pixels", 3, {0, 0, 8, 1}, {1, 1, 0, 0, 1, 1, 1, 1}},
      {"inverted target mirrors", 3, {8, 0, 0, 1}, {1, 1, 1, 1, 0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    Bitmap source(4, 1, BMF_1BPP), target(8, 1, BMF_1BPP);
    source.Fill(1);
    source.Set(1, 0, 0);
    target.Fill(1);
    // The mirrored case has left = 8 and right = 0; the inverted order itself asks for the flip,
    // so the rectangle must reach the engine unsorted.
    RECTL trg = c.target, src{0, 0, 4, 1};
    ASSERT_TRUE(EngStretchBlt(target.so(), source.so(), nullptr, nullptr, nullptr, nullptr, nullptr,
                              &trg, &src, nullptr, c.mode));
    for (size_t x = 0; x < c.expected.size(); ++x) {
      EXPECT_EQ(target.At(static_cast<LONG>(x), 0), c.expected[x]) << x;
    }
  }
}

TEST(DdiDrawTest, HalftoneStretchAveragesColoursIntoGreyAndDots) {
  // A 24-bit source of black and white columns shrunk by 2 is mid grey.
  Bitmap source(64, 32, BMF_24BPP), grey(32, 16, BMF_8BPP), mono(32, 16, BMF_1BPP);
  // White goes on the even columns, so every 2 x 2 block that shrinks to one pixel holds one white
  // and one black column.
  for (LONG x = 0; x < 64; x += 2) {
    RECTL column{x, 0, x + 1, 32};
    EngEraseSurface(source.so(), &column, 0xFFFFFF);
  }
  RECTL src{0, 0, 64, 32}, trg{0, 0, 32, 16};
  ASSERT_TRUE(EngStretchBlt(grey.so(), source.so(), nullptr, nullptr, nullptr, nullptr, nullptr,
                            &trg, &src, nullptr, 4));
  ASSERT_TRUE(EngStretchBlt(mono.so(), source.so(), nullptr, nullptr, nullptr, nullptr, nullptr,
                            &trg, &src, nullptr, 4));
  int white = 0;
  for (LONG y = 0; y < 16; ++y) {
    for (LONG x = 0; x < 32; ++x) {
      // The mean of 255 and 0 is 127.5, cut to 127.
      EXPECT_EQ(grey.At(x, y), 127u);
      white += static_cast<int>(mono.At(x, y));
    }
  }
  // Of 512 pixels, the tolerance lets between 251 and 261 be white.
  EXPECT_NEAR(white / 512.0, 0.5, 0.01);
}

TEST(DdiDrawTest, RunLengthSourcesAreDecodedBottomUp) {
  // 4 x 3 pixels, 8-bit runs: bottom row 1 1 2 2; a delta skips the middle
  // row; top row an absolute run 7 8 9 and one pixel of 5.
  const BYTE bits[] = {2, 1, 2, 2, 0, 0, 0, 2, 0, 1, 0, 3, 7, 8, 9, 0, 1, 5, 0, 1};
  // Traced: 2,1 and 2,2 are runs; 0,0 ends the row; 0,2,0,1 moves up one row; 0,3 announces three
  // literal pixels 7 8 9, followed by a zero that pads them to an even count; 1,5 is one pixel of
  // 5; 0,1 ends the bitmap.
  SURFOBJ source{};
  source.iType = STYPE_BITMAP;
  source.iBitmapFormat = BMF_8RLE;
  source.sizlBitmap = SIZEL{4, 3};
  // Run-length rows differ in length, so there is no stride to give: the source is described by
  // the start of its bytes and their count alone.
  source.pvBits = const_cast<BYTE*>(bits);
  source.cjBits = sizeof bits;
  Bitmap target(4, 3, BMF_8BPP);
  // The filler tells pixels written as 0 from pixels not written. The middle row, which the delta
  // skips, must come out as 0 and not as 0xEE.
  target.Fill(0xEE);
  RECTL rect{0, 0, 4, 3};
  POINTL origin{0, 0};
  ASSERT_TRUE(EngCopyBits(target.so(), &source, nullptr, nullptr, &rect, &origin));
  const ULONG expected[3][4] = {{7, 8, 9, 5}, {0, 0, 0, 0}, {1, 1, 2, 2}};
  for (LONG y = 0; y < 3; ++y) {
    for (LONG x = 0; x < 4; ++x) EXPECT_EQ(target.At(x, y), expected[y][x]) << x << "," << y;
  }
}

// The driver's DrvBitBlt as a recorder of what the engine paints through it.
std::vector<std::vector<RECTL>> paintedRegions;
BOOL RecordBitBlt(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ* clip, XLATEOBJ*, RECTL*, POINTL*, POINTL*,
                  BRUSHOBJ*, POINTL*, ROP4) {
  std::vector<RECTL> rects;
  // Asks for rectangles from the top down and left to right, so the tests can rely on their order
  // in the list.
  CLIPOBJ_cEnumStart(clip, FALSE, CT_RECTANGLES, CD_RIGHTDOWN, 0);
  ENUMRECTS8 batch{};
  BOOL more = TRUE;
  while (more) {
    // Each call fills at most one batch and answers whether more remain. The last batch comes with
    // FALSE and still holds rectangles, so it is added before the loop looks at the answer.
    more = CLIPOBJ_bEnum(clip, sizeof batch, reinterpret_cast<ULONG*>(&batch));
    rects.insert(rects.end(), batch.arcl, batch.arcl + batch.c);
  }
  // One entry per call, empty or not, which lets a test count the driver calls and look at the
  // region of each.
  paintedRegions.push_back(rects);
  return TRUE;
}

// The graphics model's run-length BMP files and their decoded indices
// (tests/core/graphics/fixtures): EngCopyBits of the file's bits equals
// them, on a top-down and on a bottom-up target.
TEST(DdiDrawTest, RunLengthFilesCopyToTheirDecodedIndices) {
  // Three parents up from this source file is the tests directory, so the fixtures are found
  // without regard to the working directory, as long as the compiler records a usable path.
  const std::filesystem::path fixtures =
      std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "core" /
      "graphics" / "fixtures";
  const struct {
    const char* bmp;
    const char* expected;
    ULONG format;
  } cases[] = {{"rle8.bmp", "rle8.expected.txt", BMF_8RLE},
               {"rle4.bmp", "rle4.expected.txt", BMF_4RLE}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bmp);
    std::ifstream in(fixtures / c.bmp, std::ios::binary);
    const std::vector<BYTE> file((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
    // 54 bytes are the 14-byte file header and the 40-byte info header that the reads below depend
    // on. A file that could not be opened is empty and stops here too.
    ASSERT_GE(file.size(), 54u);
    // Reads four bytes as a little-endian number. Offset 10 holds where the pixel data starts, 18
    // the width and 22 the height.
    auto little = [&](size_t at) {
      return static_cast<ULONG>(file[at] | file[at + 1] << 8 | file[at + 2] << 16 |
                                static_cast<ULONG>(file[at + 3]) << 24);
    };
    const LONG width = static_cast<LONG>(little(18)), height = static_cast<LONG>(little(22));
    std::vector<BYTE> bits(file.begin() + little(10), file.end());
    std::ifstream text(fixtures / c.expected);
    LONG expectedWidth = 0, expectedHeight = 0;
    text >> expectedWidth >> expectedHeight;
    ASSERT_EQ(width, expectedWidth);
    ASSERT_EQ(height, expectedHeight);
    std::vector<ULONG> expected(static_cast<size_t>(width * height));
    // The indices are listed from the top row down, whereas the file stores its rows from the
    // bottom up.
    for (ULONG& index : expected) text >> index;
    SURFOBJ source{};
    source.iType = STYPE_BITMAP;
    source.iBitmapFormat = c.format;
    source.sizlBitmap = SIZEL{width, height};
    source.pvBits = bits.data();
    source.cjBits = static_cast<ULONG>(bits.size());
    // Zero flags make the second target bottom-up. The expected values stay the same, because At
    // follows the sign of the row stride.
    for (FLONG flags : {FLONG{BMF_TOPDOWN}, FLONG{0}}) {
      Bitmap target(width, height, BMF_8BPP, flags);
      target.Fill(0xEE);
      RECTL rect{0, 0, width, height};
      POINTL origin{0, 0};
      ASSERT_TRUE(EngCopyBits(target.so(), &source, nullptr, nullptr, &rect, &origin));
      for (LONG y = 0; y < height; ++y) {
        for (LONG x = 0; x < width; ++x) {
          ASSERT_EQ(target.At(x, y), expected[static_cast<size_t>(y * width + x)])
              << x << "," << y << " flags " << flags;
        }
      }
    }
  }
}

TEST(DdiDrawTest, OnADeviceSurfaceTheCoveredRegionGoesThroughTheDriver) {
  HDEV device = DdiCreateDevice();
  // A device surface has no bits the engine could draw on, so the fills must arrive at the
  // driver's DrvBitBlt, the one call hooked here.
  HSURF surface = EngCreateDeviceSurface(nullptr, SIZEL{100, 100}, BMF_24BPP);
  ASSERT_TRUE(EngAssociateSurface(surface, device, HOOK_BITBLT));
  SURFOBJ* so = EngLockSurface(surface);
  const DRVFN table[] = {{INDEX_DrvBitBlt, Entry(&RecordBitBlt)}};
  ASSERT_TRUE(DdiSetDeviceFunctions(device, table, 1));
  // The list is shared by the whole process, so it is emptied before the calls that are counted.
  paintedRegions.clear();
  // A rectangle and an L shape: one and two rectangles, y-x banded.
  Path box = Polygon({{10, 10}, {20, 10}, {20, 20}, {10, 20}});
  // Rows 40 to 44 span columns 40 to 50 and rows 45 to 50 only columns 40 to 45. Two different
  // widths need two rectangles, the upper one first.
  Path ell = Polygon({{40, 40}, {51, 40}, {51, 45}, {46, 45}, {46, 51}, {40, 51}});
  Brush brush = Solid(0x123456);
  EXPECT_TRUE(EngFillPath(so, box.get(), nullptr, brush.get(), nullptr, R2_COPYPEN, 0));
  EXPECT_TRUE(EngFillPath(so, ell.get(), nullptr, brush.get(), nullptr, R2_COPYPEN, 0));
  ASSERT_EQ(paintedRegions.size(), 2u);
  ASSERT_EQ(paintedRegions[0].size(), 1u);
  EXPECT_EQ(paintedRegions[0][0].left, 10);
  EXPECT_EQ(paintedRegions[0][0].top, 10);
  EXPECT_EQ(paintedRegions[0][0].right, 20);
  EXPECT_EQ(paintedRegions[0][0].bottom, 20);
  ASSERT_EQ(paintedRegions[1].size(), 2u);
  EXPECT_EQ(paintedRegions[1][0].right, 51);
  EXPECT_EQ(paintedRegions[1][1].right, 46);
  EXPECT_EQ(paintedRegions[1][1].bottom, 51);
  // Under a clip of a rectangle beside the box (its rows, none of its
  // columns) and one over its right half: the right half alone.
  const RECTL clipRects[] = {{0, 0, 5, 30}, {15, 0, 30, 30}};
  CLIPOBJ* clip = DdiCreateRegionClip(clipRects, 2);
  ASSERT_NE(clip, nullptr);
  EXPECT_TRUE(EngFillPath(so, box.get(), clip, brush.get(), nullptr, R2_COPYPEN, 0));
  EngDeleteClip(clip);
  ASSERT_EQ(paintedRegions.size(), 3u);
  // The first clip rectangle shares rows with the box but no columns, so it must leave no empty
  // rectangle behind. The second cuts columns 10 to 20 down to 15 to 20.
  ASSERT_EQ(paintedRegions[2].size(), 1u);
  EXPECT_EQ(paintedRegions[2][0].left, 15);
  EXPECT_EQ(paintedRegions[2][0].top, 10);
  EXPECT_EQ(paintedRegions[2][0].right, 20);
  EXPECT_EQ(paintedRegions[2][0].bottom, 20);
  EngUnlockSurface(so);
  EngDeleteSurface(surface);
  DdiDeleteDevice(device);
}

// Two drivers in one process, each behind engine devices of its own: what
// the engine paints and the brushes it has realized reach the driver of the
// surface's device, and a device without a table reaches nobody.
struct DriverLog {
  int paints = 0;
  int realizations = 0;
};
// Kept outside the test because a driver entry is a plain function without a place for state. The
// template argument below ties each instance to one of these counters.
DriverLog firstDriver, secondDriver;
template <DriverLog* log>
BOOL LoggedBitBlt(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*,
                  BRUSHOBJ*, POINTL*, ROP4) {
  log->paints++;
  return TRUE;
}
template <DriverLog* log>
BOOL LoggedRealize(BRUSHOBJ* brush, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG) {
  log->realizations++;
  // Allocating the realized brush is what makes the realization succeed; the four bytes are never
  // filled, since only the call is counted.
  return BRUSHOBJ_pvAllocRbrush(brush, 4) != nullptr;
}

TEST(DdiDrawTest, EachEngineDeviceCallsItsOwnDriver) {
  const DRVFN first[] = {{INDEX_DrvBitBlt, Entry(&LoggedBitBlt<&firstDriver>)},
                         {INDEX_DrvRealizeBrush, Entry(&LoggedRealize<&firstDriver>)},
                         // A second entry for an index does not replace the first.
                         {INDEX_DrvBitBlt, Entry(&LoggedBitBlt<&secondDriver>)}};
  // The entries are in the opposite order from the first table, so a lookup by position instead of
  // by index would call the wrong function.
  const DRVFN second[] = {{INDEX_DrvRealizeBrush, Entry(&LoggedRealize<&secondDriver>)},
                          {INDEX_DrvBitBlt, Entry(&LoggedBitBlt<&secondDriver>)}};
  struct Device {
    // The initializers run once for each of the three array elements, so every one has a device
    // and a surface of its own.
    HDEV hdev = DdiCreateDevice();
    HSURF handle = EngCreateDeviceSurface(nullptr, SIZEL{100, 100}, BMF_24BPP);
    SURFOBJ* so = nullptr;
  } devices[3];
  for (Device& device : devices) {
    ASSERT_TRUE(EngAssociateSurface(device.handle, device.hdev, HOOK_BITBLT));
    device.so = EngLockSurface(device.handle);
  }
  ASSERT_TRUE(DdiSetDeviceFunctions(devices[0].hdev, first, 3));
  // The third device gets no table on purpose: painting on it must succeed and leave both logs
  // alone.
  ASSERT_TRUE(DdiSetDeviceFunctions(devices[1].hdev, second, 2));
  EXPECT_FALSE(DdiSetDeviceFunctions(nullptr, first, 3));
  firstDriver = secondDriver = DriverLog{};
  Path box = Polygon({{10, 10}, {20, 10}, {20, 20}, {10, 20}});
  auto paint = [&](Device& device) {
    // A new brush for each paint, since a brush keeps its realization and a reused one would not
    // be counted again. It names the surface, through which the engine finds the device whose
    // driver is to realize it.
    Brush brush(DdiCreateBrush(0x123456, device.so, nullptr, nullptr, nullptr, 0));
    BRUSHOBJ_pvGetRbrush(brush.get());
    EXPECT_TRUE(EngFillPath(device.so, box.get(), nullptr, brush.get(), nullptr, R2_COPYPEN, 0));
  };
  paint(devices[0]);
  paint(devices[1]);
  paint(devices[1]);
  paint(devices[2]);
  EXPECT_EQ(firstDriver.paints, 1);
  EXPECT_EQ(firstDriver.realizations, 1);
  EXPECT_EQ(secondDriver.paints, 2);
  EXPECT_EQ(secondDriver.realizations, 2);
  // A device's table goes with it; the other device keeps its own.
  EngUnlockSurface(devices[0].so);
  EngDeleteSurface(devices[0].handle);
  DdiDeleteDevice(devices[0].hdev);
  paint(devices[1]);
  EXPECT_EQ(secondDriver.paints, 3);
  for (size_t i = 1; i < 3; ++i) {
    EngUnlockSurface(devices[i].so);
    EngDeleteSurface(devices[i].handle);
    DdiDeleteDevice(devices[i].hdev);
  }
}

}  // namespace
