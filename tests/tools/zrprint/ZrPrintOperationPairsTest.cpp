// Every pair of operation kinds (text, image, path, fill, clip, hatch), in
// both orders, through every page filter and the watermark, printed in each
// language and rendered by the interpreter a printer would use (Ghostscript
// for PostScript, the PCL interpreter for PCL XL and PCL 5e): a job the
// interpreter stops or complains about is a lost job, whatever zrprint
// answered. The PostScript back end positions text
// and images with its move-or-line operator, which is a moveto only while the
// job's move flag is set; every operator that empties the path must set it,
// or an image after text under an N-up clip reset becomes a line from no
// current point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/Files.h"
#include "tests/support/PclRender.h"
#include "tests/support/PsRender.h"
#include "tests/support/RenderChecks.h"
#include "tests/support/ZrPrintFixture.h"

namespace {

const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct OperationKind {
  const char* name;
  std::string json;
};

std::vector<OperationKind> OperationKinds() {
  return {
      {"text", std::string(R"({"op": "text", "font": ")") + kFont +
                   R"(", "size": 18, "at": [72, 100], "string": "Pair text"})"},
      {"image", R"({"op": "bitmap", "file": "ramp.bmp", "at": [72, 130], "size": [200, 30]})"},
      {"path",
       R"({"op": "polyline", "points": [[72, 200], [300, 220], [150, 260]], "pen": {"width": 1}})"},
      {"fill", R"({"op": "ellipse", "rect": [300, 100, 400, 160], "brush": {"color": "#808080"}})"},
      {"clip", R"({"op": "clip-rectangles", "rectangles": [[60, 60, 500, 500]]})"},
      {"hatch", R"({"op": "rectangle", "rect": [72, 300, 200, 360], "pen": {"width": 1},
                    "brush": {"color": "#000000", "hatch": "cross"}})"},
  };
}

class ZrPrintOperationPairs : public ZrPrintFixture {
 protected:
  void SetUp() override {
    std::filesystem::copy_file(std::filesystem::path(ZR_SAMPLES_DIR) / "ramp.bmp",
                               dir_.Path() / "ramp.bmp");
  }

  // One page for each ordered pair of different kinds: 30 pages.
  std::string PairsScript() {
    const auto kinds = OperationKinds();
    std::string pages;
    for (const auto& first : kinds) {
      for (const auto& second : kinds) {
        if (&first == &second) continue;
        if (!pages.empty()) pages += ",\n";
        pages += R"({"operations": [)" + first.json + ", " + second.json + "]}";
      }
    }
    return Write("pairs.json", R"({"title": "pairs", "pages": [)" + pages + "]}");
  }

  // The job's pages as its interpreter renders them at 24 dpi; the render
  // helpers fail the test when the interpreter complains.
  std::vector<PsRaster> PrintAndRender(const std::string& script,
                                       const std::vector<std::string>& options,
                                       const std::string& name,
                                       const std::string& language = "postscript") {
    std::vector<std::string> arguments = {"-q", "-m", "office-colour", "-l", language};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.insert(arguments.end(), {"-o", Output(), script});
    EXPECT_EQ(Run(arguments), 0) << errors_;
    return RenderJob(ReadWholeFile(Output()), 24, name + "_" + language);
  }
};

TEST_F(ZrPrintOperationPairs, EveryFilterKeepsEveryPairPrintable) {
  GhostscriptOrSkip();
  const std::string script = PairsScript();
  struct Case {
    const char* name;
    std::vector<std::string> options;
    size_t sheets;
  };
  const Case cases[] = {
      {"plain", {}, 30},
      {"2-up", {"--nup", "2"}, 15},
      {"4-up", {"--nup", "4", "--nup-border"}, 8},
      {"booklet", {"--booklet"}, 16},
      {"reverse", {"--reverse"}, 30},
      {"fit", {"--fit-to", "a4"}, 30},
      {"scale", {"--scale", "50"}, 30},
      {"margins", {"--emulate-margins", "scale"}, 30},
      {"watermark", {"--watermark", "DRAFT"}, 30},
      {"4-up watermark", {"--nup", "4", "--watermark", "DRAFT"}, 8},
  };
  std::vector<std::string> languages = {"postscript"};
  if (PclInterpreterAvailable()) languages.insert(languages.end(), {"pclxl", "pcl5e"});
  for (const std::string& language : languages) {
    for (const Case& c : cases) {
      SCOPED_TRACE(language + " " + c.name);
      EXPECT_EQ(PrintAndRender(script, c.options, c.name, language).size(), c.sheets);
    }
  }
}

// The two pages first seen lost: an image after text on an N-up sheet, and
// an image after a filled ellipse under a watermark. The image's ink is where
// the page without the filter has it.
TEST_F(ZrPrintOperationPairs, AnImageAfterTextOrAFillKeepsItsInk) {
  GhostscriptOrSkip();
  const auto kinds = OperationKinds();
  const std::string script = Write(
      "two.json", R"({"pages": [{"operations": [)" + kinds[3].json + ", " + kinds[1].json +
                      R"(]}, {"operations": [)" + kinds[0].json + ", " + kinds[1].json + "]}]}");
  const auto plain = PrintAndRender(script, {}, "plain");
  const auto marked = PrintAndRender(script, {"--watermark", "."}, "watermark");
  ASSERT_EQ(plain.size(), 2u);
  ASSERT_EQ(marked.size(), 2u);
  // The image: 200 x 30 points at (72, 130) from the printable area's corner,
  // which lies within a quarter inch of the paper's.
  const int left = 72 * 24 / 72, top = 130 * 24 / 72, right = 272 * 24 / 72 + 6,
            bottom = 160 * 24 / 72 + 6;
  for (size_t page = 0; page < 2; ++page) {
    SCOPED_TRACE("page " + std::to_string(page + 1));
    const int expected = plain[page].InkIn(left, top, right, bottom);
    EXPECT_GT(expected, 20);
    EXPECT_GE(marked[page].InkIn(left, top, right, bottom), expected * 9 / 10);
  }
  const auto sheets = PrintAndRender(script, {"--nup", "2"}, "2-up");
  ASSERT_EQ(sheets.size(), 1u);
  // Both halves of the sheet carry their page's ink.
  const PsRaster& sheet = sheets[0];
  EXPECT_GT(sheet.InkIn(0, 0, sheet.width / 2, sheet.height), 20);
  EXPECT_GT(sheet.InkIn(sheet.width / 2, 0, sheet.width, sheet.height), 20);
}

}  // namespace

namespace {

class ZrPrintOffThePage : public ZrPrintOperationPairs {};

// A drawing that reaches past the printable area on every side is clipped at
// its edges in every language: ink covers the printable area, 1/6 inch in
// from the paper's edges on the colour model, and nothing lies outside it
// (PCL 5e cannot reach a strip at the left and right edges of the area).
TEST_F(ZrPrintOffThePage, EveryLanguageClipsAtThePrintableArea) {
  const std::string script =
      Write("off.json",
            R"({"pages": [{"operations": [{"op": "rectangle", "rect": [-100, -100, 800, 900],
          "brush": {"color": "#000000"}}]}]})");
  std::vector<std::string> languages = {"postscript"};
  if (PclInterpreterAvailable()) languages.insert(languages.end(), {"pclxl", "pcl5e"});
  for (const std::string& language : languages) {
    SCOPED_TRACE(language);
    const auto pages = PrintAndRender(script, {}, "off", language);
    ASSERT_EQ(pages.size(), 1u);
    const PsRaster& page = pages[0];
    // 24 dpi: the printable area starts 4 pixels in from each edge.
    const PsRaster::Bounds ink = page.InkBounds(0, 0, page.width, page.height);
    const int strip = language == "pcl5e" ? 3 : 0;
    EXPECT_NEAR(ink.left, 4, 1 + strip);
    EXPECT_NEAR(ink.top, 4, 1);
    EXPECT_NEAR(ink.right, page.width - 5, 1 + strip);
    EXPECT_NEAR(ink.bottom, page.height - 5, 1);
  }
}

}  // namespace
