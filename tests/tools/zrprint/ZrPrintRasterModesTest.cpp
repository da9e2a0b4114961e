// The raster graphics modes print what the command mode prints: a mostly
// white page drawn into bands (mode 3: everything; mode 2: all but the text)
// goes out as the inked pieces of its bands, so it costs what its ink costs,
// its text keeps its colour on the colour model, and its hatches and dotted
// and dashed lines keep their patterns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/Files.h"
#include "tests/support/PclRender.h"
#include "tests/support/PsRender.h"
#include "tests/support/RenderChecks.h"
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
  GhostscriptOrSkip();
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
  GhostscriptOrSkip();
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

// Styled lines: thin ones (width 0) three across the page and one down
// it, and a dotted one a point wide. A style unit of a thin line is 1/50
// inch, 12 pixels at 600 dpi; dots are two units on and two off, dashes six
// on and two off. A wide line's units are twice its width (16 2/3 pixels),
// its dashes flat-ended.
struct GStyledLine {
  const char* style;
  int width;                 // points
  int x0, y0, x1, y1;        // points
  std::vector<int> pattern;  // dash, gap, ... in pixels at 600 dpi
};
const GStyledLine kStyledLines[] = {
    {"dot", 0, 72, 100, 432, 100, {24, 24}},
    {"dash", 0, 72, 140, 432, 140, {72, 24}},
    {"dash-dot", 0, 72, 180, 432, 180, {72, 24, 24, 24}},
    {"dot", 1, 72, 220, 432, 220, {16, 16}},
    {"dot", 0, 480, 100, 480, 400, {24, 24}},
};

std::string StyledLinesJson() {
  std::string operations;
  for (const GStyledLine& line : kStyledLines) {
    if (!operations.empty()) operations += ", ";
    operations += R"({"op": "line", "from": [)" + std::to_string(line.x0) + ", " +
                  std::to_string(line.y0) + "], \"to\": [" + std::to_string(line.x1) + ", " +
                  std::to_string(line.y1) + R"(], "pen": {"width": )" + std::to_string(line.width) +
                  R"(, "style": ")" + line.style + R"("}})";
  }
  return R"({"pages": [{"operations": [)" + operations + "]}]}";
}

// Where a styled line's ink starts along it, and the lengths of the inked
// and blank runs from its first ink to its last, a run of ink first. The
// line is found as the row (or column) with the most ink in a band round
// where it should lie (the printable area's corner within a quarter inch of
// the paper's); a pixel counts as inked when it or a neighbour across the
// line is.
struct GDashes {
  int first = -1;
  std::vector<int> runs;
};
GDashes DashesOf(const PsRaster& page, const GStyledLine& line, int dpi) {
  auto pixels = [dpi](int points) { return points * dpi / 72; };
  const bool across = line.y0 == line.y1;
  const int from = pixels(across ? line.x0 : line.y0) - dpi / 8;
  const int to = pixels(across ? line.x1 : line.y1) + dpi / 2;
  const int middle = pixels(across ? line.y0 : line.x0);
  auto inked = [&](int along, int at) {
    return across ? page.Inked(along, at) : page.Inked(at, along);
  };
  int best = -1, bestInk = 0;
  for (int at = middle - dpi / 8; at < middle + dpi / 2; ++at) {
    int ink = 0;
    for (int along = from; along < to; ++along) ink += inked(along, at) ? 1 : 0;
    if (ink > bestInk) best = at, bestInk = ink;
  }
  GDashes dashes;
  if (best < 0) return dashes;
  bool last = false;
  for (int along = from; along < to; ++along) {
    const bool on = inked(along, best - 1) || inked(along, best) || inked(along, best + 1);
    if (dashes.runs.empty() && !on) continue;
    if (dashes.runs.empty()) dashes.first = along;
    if (dashes.runs.empty() || on != last) dashes.runs.push_back(0);
    dashes.runs.back()++;
    last = on;
  }
  if (!dashes.runs.empty() && !last) dashes.runs.pop_back();
  return dashes;
}

std::string Listed(const std::vector<int>& runs) {
  std::ostringstream text;
  for (size_t i = 0; i < runs.size(); ++i) text << (i == 0 ? "" : " ") << runs[i];
  return text.str();
}

// A dotted, dashed or dash-dotted line prints the same dashes in the
// command mode and both raster modes of each language, as the printer's
// interpreter renders the job at its own 600 dpi: every dash and gap of the
// line (but its last dash, which the line's end may cut) is within two
// pixels of the style's length, and the line starts where the command
// mode's does.
TEST_F(ZrPrintRasterModes, StyledLinesKeepTheirDashesInEveryMode) {
  PclInterpreterOrSkip();
  GhostscriptOrSkip();
  const std::string script = Write("styled.json", StyledLinesJson());
  constexpr int kDpi = 600;
  for (const char* language : {"pclxl", "pcl5e", "postscript"}) {
    std::vector<int> commandModeStarts;
    for (const char* mode : {"1", "2", "3"}) {
      const std::string job = std::string(language) + " mode " + mode;
      SCOPED_TRACE(job);
      const std::vector<PsRaster> pages =
          RenderJob(Print(script, language, mode), kDpi, std::string("styled_") + language + mode);
      ASSERT_EQ(pages.size(), 1u);
      for (size_t n = 0; n < std::size(kStyledLines); ++n) {
        const GStyledLine& line = kStyledLines[n];
        SCOPED_TRACE(std::string(line.style) + " width " + std::to_string(line.width) +
                     (line.y0 == line.y1 ? " across" : " down"));
        const GDashes dashes = DashesOf(pages[0], line, kDpi);
        const int length = (line.x1 - line.x0 + line.y1 - line.y0) * kDpi / 72;
        ASSERT_GT(dashes.runs.size(), static_cast<size_t>(length / 100)) << Listed(dashes.runs);
        std::string wrong;
        for (size_t i = 0; i + 1 < dashes.runs.size(); ++i) {
          const int expected = line.pattern[i % line.pattern.size()];
          if (std::abs(dashes.runs[i] - expected) <= 2) continue;
          wrong += " run " + std::to_string(i) + " (" + std::to_string(dashes.runs[i]) + " for " +
                   std::to_string(expected) + ")";
        }
        EXPECT_EQ(wrong, "") << "runs " << Listed(dashes.runs);
        if (commandModeStarts.size() < std::size(kStyledLines)) {
          commandModeStarts.push_back(dashes.first);
        } else {
          EXPECT_NEAR(dashes.first, commandModeStarts[n], 2) << "where the line starts";
        }
      }
    }
  }
}

}  // namespace
