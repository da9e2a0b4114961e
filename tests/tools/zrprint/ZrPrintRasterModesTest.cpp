// The raster graphics modes print what the command mode prints: a mostly
// white page drawn into bands (mode 3: everything; mode 2: all but the text)
// goes out as the inked pieces of its bands, so it costs what its ink costs,
// and its text keeps its colour on the colour model.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/Files.h"
#include "tests/support/PclRender.h"
#include "tests/support/PsRender.h"
#include "tests/support/ZrPrintFixture.h"

namespace {

const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class ZrPrintRasterModes : public ZrPrintFixture {
 protected:
  // Two mostly white pages: a line of text, a rule and a small grey box.
  std::string MostlyWhiteScript() {
    std::string pages;
    for (int page = 1; page <= 2; ++page) {
      if (!pages.empty()) pages += ", ";
      pages +=
          std::string(R"({"operations": [{"op": "text", "font": ")") + kFont +
          R"(", "size": 24, "at": [72, 100], "string": "Page )" + std::to_string(page) +
          R"("}, {"op": "rectangle", "rect": [72, 110, 400, 112], "brush": {"color": "#000000"}},
               {"op": "rectangle", "rect": [400, 500, 460, 560], "brush": {"color": "#404040"}}]})";
    }
    return Write("white.json", R"({"pages": [)" + pages + "]}");
  }

  std::string Print(const std::string& script, const char* language, const char* mode) {
    EXPECT_EQ(Run({"-q", "-m", "office-colour", "-l", language, "--graphics-mode", mode, "-o",
                   Output(), script}),
              0)
        << errors_;
    return ReadWholeFile(Output());
  }
};

// The six hatch brushes, in the order of their names below, as 48-point
// squares in two rows of three.
const char* const kHatchNames[] = {"horizontal",        "vertical", "forward-diagonal",
                                   "backward-diagonal", "cross",    "diagonal-cross"};
constexpr int kHatchSide = 48;
int HatchLeft(int n) { return 48 + 100 * (n % 3); }
int HatchTop(int n) { return 72 + 100 * (n / 3); }

std::string HatchesJson() {
  std::string operations;
  for (int n = 0; n < 6; ++n) {
    if (n != 0) operations += ", ";
    operations += R"({"op": "rectangle", "rect": [)" + std::to_string(HatchLeft(n)) + ", " +
                  std::to_string(HatchTop(n)) + ", " + std::to_string(HatchLeft(n) + kHatchSide) +
                  ", " + std::to_string(HatchTop(n) + kHatchSide) +
                  R"(], "brush": {"color": "#000000", "hatch": ")" + kHatchNames[n] + R"("}})";
  }
  return R"({"pages": [{"operations": [)" + operations + "]}]}";
}

// The directions a hatch's lines run in: along rows, along columns, from
// top left to bottom right, from bottom left to top right.
struct GLineDirection {
  const char* name;
  int dx, dy;
};
constexpr GLineDirection kLineDirections[] = {
    {"rows", 1, 0}, {"columns", 0, 1}, {"down-right", 1, 1}, {"up-right", 1, -1}};

// The directions each hatch's lines take, by the bits of kLineDirections.
constexpr unsigned kHatchDirections[] = {1u, 2u, 4u, 8u, 1u | 2u, 4u | 8u};

// Inked pixels of the box from which `length` more inked pixels follow in
// the direction.
int RunStarts(const PsRaster& page, int left, int top, int right, int bottom,
              const GLineDirection& direction, int length) {
  int count = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      if (!page.Inked(x, y)) continue;
      int step = 1;
      while (step <= length && page.Inked(x + step * direction.dx, y + step * direction.dy)) ++step;
      if (step > length) ++count;
    }
  }
  return count;
}

TEST_F(ZrPrintRasterModes, AMostlyWhitePageCostsWhatItsInkCosts) {
  const std::string script = MostlyWhiteScript();
  for (const char* language : {"pclxl", "pcl5e", "postscript"}) {
    for (const char* mode : {"2", "3"}) {
      SCOPED_TRACE(std::string(language) + " mode " + mode);
      EXPECT_LT(Print(script, language, mode).size(), 2u * 200 * 1024);
    }
  }
}

// Ghostscript's renders of the PostScript job in the three modes put the same
// ink in the same places: the text (also in mode 2, where it stays a command
// in its own colour), the rule and the dark box each within a pixel or two
// at 100 dpi.
TEST_F(ZrPrintRasterModes, TheThreeModesRenderAlike) {
  if (!FindOnPath("gs")) GTEST_SKIP() << "Ghostscript (gs) is not installed";
  const std::string script = MostlyWhiteScript();
  std::vector<std::vector<PsRaster>> renders;
  for (const char* mode : {"1", "2", "3"}) {
    renders.push_back(RenderPostScript(PostScriptOfJob(Print(script, "postscript", mode)), 100,
                                       false, std::string("mode") + mode));
    ASSERT_EQ(renders.back().size(), 2u) << "mode " << mode;
  }
  // Regions in pixels at 100 dpi round the text, the rule and the box (the
  // printable area's corner lies within a quarter inch of the paper's).
  const struct {
    const char* what;
    int left, top, right, bottom;
  } parts[] = {
      {"text", 90, 110, 300, 150}, {"rule", 90, 150, 600, 185}, {"box", 540, 680, 680, 820}};
  for (size_t page = 0; page < 2; ++page) {
    for (const auto& part : parts) {
      SCOPED_TRACE(std::string(part.what) + " on page " + std::to_string(page + 1));
      const PsRaster::Bounds reference =
          renders[0][page].InkBounds(part.left, part.top, part.right, part.bottom);
      ASSERT_GE(reference.left, 0);
      for (size_t mode = 1; mode < 3; ++mode) {
        const PsRaster::Bounds box =
            renders[mode][page].InkBounds(part.left, part.top, part.right, part.bottom);
        const std::string which = "mode " + std::to_string(mode + 1);
        EXPECT_NEAR(box.left, reference.left, 2) << which;
        EXPECT_NEAR(box.top, reference.top, 2) << which;
        EXPECT_NEAR(box.right, reference.right, 2) << which;
        EXPECT_NEAR(box.bottom, reference.bottom, 2) << which;
      }
    }
  }
}

// Every hatch prints its own lines and no others, in the command mode and in
// both raster modes of each language, as the printer's interpreter renders
// the job at its own 600 dpi. In the raster modes the engine draws hatches
// as lines one device pixel wide, eight apart; a render at a lower
// resolution samples some of those pixels only (at 100 dpi one of the two
// diagonals misses every sample), so the check is made at the device's.
TEST_F(ZrPrintRasterModes, EveryHatchPrintsItsOwnLines) {
  PclInterpreterOrSkip();
  if (!FindOnPath("gs")) GTEST_SKIP() << "Ghostscript (gs) is not installed";
  const std::string script = Write("hatches.json", HatchesJson());
  constexpr int kDpi = 600;
  // Runs of 16 pixels: longer than the command mode's hatch lines are thick
  // (its 8 x 8 patterns are scaled by 4 at 600 dpi), so that only the runs
  // along a line count.
  constexpr int kRun = 16;
  auto pixels = [](double points) { return static_cast<int>(points * kDpi / 72); };
  for (const char* language : {"pclxl", "pcl5e", "postscript"}) {
    for (const char* mode : {"1", "2", "3"}) {
      const std::string job = std::string(language) + " mode " + mode;
      SCOPED_TRACE(job);
      ASSERT_EQ(Run({"-q", "-m", "office-colour", "-l", language, "--graphics-mode", mode, "-o",
                     Output(), script}),
                0)
          << errors_;
      const std::vector<PsRaster> pages =
          RenderJob(ReadWholeFile(Output()), kDpi, std::string("hatch_") + language + mode);
      ASSERT_EQ(pages.size(), 1u);
      for (int n = 0; n < 6; ++n) {
        SCOPED_TRACE(kHatchNames[n]);
        // The square where it lies on the paper (the printable area's corner
        // within a quarter inch of the paper's), then a box of 16 points
        // round its middle.
        const PsRaster::Bounds square = pages[0].InkBounds(
            pixels(HatchLeft(n) - 8), pixels(HatchTop(n) - 8),
            pixels(HatchLeft(n) + kHatchSide + 30), pixels(HatchTop(n) + kHatchSide + 30));
        // Its inked extent falls short of the square's by less than a
        // hatch cell (32 pixels in the command mode) on each side.
        ASSERT_GE(square.left, 0) << "the square holds no ink";
        EXPECT_NEAR(square.right - square.left, pixels(kHatchSide - 4), pixels(4));
        EXPECT_NEAR(square.bottom - square.top, pixels(kHatchSide - 4), pixels(4));
        const int middleX = (square.left + square.right) / 2;
        const int middleY = (square.top + square.bottom) / 2;
        const int left = middleX - pixels(8), top = middleY - pixels(8);
        const int right = middleX + pixels(8), bottom = middleY + pixels(8);
        const int ink = pages[0].InkIn(left, top, right, bottom);
        ASSERT_GT(ink, (right - left) * (bottom - top) / 20) << "the square is (nearly) blank";
        for (size_t d = 0; d < std::size(kLineDirections); ++d) {
          const GLineDirection& direction = kLineDirections[d];
          const int runs = RunStarts(pages[0], left, top, right, bottom, direction, kRun);
          if ((kHatchDirections[n] & (1u << d)) != 0) {
            EXPECT_GT(runs, ink / 4) << "too few lines " << direction.name;
          } else {
            EXPECT_LT(runs, ink / 20) << "lines " << direction.name;
          }
        }
      }
    }
  }
}

}  // namespace
