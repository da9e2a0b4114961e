// The raster graphics modes print what the command mode prints: a mostly
// white page drawn into bands (mode 3: everything; mode 2: all but the text)
// goes out as the inked pieces of its bands, so it costs what its ink costs,
// and its text keeps its colour on the colour model.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/Files.h"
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

}  // namespace
