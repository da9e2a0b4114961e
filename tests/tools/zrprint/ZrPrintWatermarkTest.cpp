// zrprint --watermark end to end: the driver's user interface draws the text
// at each page's end through the host's device context, and the graphics
// driver prints it in the watermark's colour under the watermark raster
// operation, read back with the tests' PCL XL reader, and rendered by
// Ghostscript (PostScript) and the PCL interpreter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/Files.h"
#include "tests/support/PclRender.h"
#include "tests/support/PsRender.h"
#include "tests/support/RenderChecks.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestPrograms.h"
#include "tests/support/XLDecoder.h"

namespace {

// What a page's last text was printed with: the ROP, the source and pattern
// transparency, the brush (a pattern: the share of its 16 x 16 pixels that
// are white, from the last raster pattern sent), and whether anything was
// drawn after it.
struct GLastText {
  bool found = false;
  double rop = -1;
  bool patternBrush = false;
  int whitePixels = -1;
  double sourceMode = -1;
  double patternMode = -1;
  bool drawnAfter = false;
};

// White pixels of a 16 x 16 one-bit pattern (rows of 4 bytes, index 1
// white, as the driver sends its dither patterns).
int WhitePixels(const std::vector<uint8_t>& rows) {
  int white = 0;
  for (size_t row = 0; row + 4 <= rows.size() && row < 64; row += 4)
    for (size_t byte = 0; byte < 2; ++byte)
      for (int bit = 0; bit < 8; ++bit) white += (rows[row + byte] >> bit) & 1;
  return white;
}

std::vector<GLastText> LastTextOfEachPage(const XLJob& job) {
  std::vector<GLastText> pages;
  double rop = -1, sourceMode = -1, patternMode = -1;
  bool patternBrush = false;
  int white = -1;
  std::vector<uint8_t> pattern;
  for (const XLOperator& op : job.operators) {
    switch (op.code) {
      case xl::kBeginPage:
        pages.emplace_back();
        break;
      case xl::kSetROP:
        rop = op.Number(xl::kROP3);
        break;
      case xl::kSetSourceTxMode:
        sourceMode = op.Number(xl::kTxMode);
        break;
      case xl::kSetPatternTxMode:
        patternMode = op.Number(xl::kTxMode);
        break;
      case xl::kReadRastPattern:
        pattern = op.data;
        break;
      case xl::kSetBrushSource:
        patternBrush = !op.Has(xl::kGrayLevel) && !op.Has(xl::kRGBColor);
        white = patternBrush ? WhitePixels(pattern) : -1;
        break;
      case xl::kText:
        if (!pages.empty())
          pages.back() = GLastText{true, rop, patternBrush, white, sourceMode, patternMode, false};
        break;
      default:
        if (!pages.empty() && pages.back().found && op.code >= 0x90 && op.code != xl::kEndPage)
          pages.back().drawnAfter = true;
        break;
    }
  }
  return pages;
}

class ZrPrintWatermark : public ::testing::Test {
 protected:
  int Run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"zrprint", "-q", "-o", Output()});
    const int code = RunProgramCapturingErrors(ZR_PRINT_TOOL, arguments, errorFile_);
    errors_ = ReadWholeFile(errorFile_);
    return code;
  }
  std::string Output() const { return (dir_.Path() / "job.pjl").string(); }

  ScopedTemporaryDirectory dir_;
  std::filesystem::path errorFile_ = dir_.Path() / "stderr.txt";
  std::string errors_;
};

// The watermark's grey 160 as the driver dithers it: 160 of 256 pixels
// white, give or take the dither's rounding.
bool IsWatermarkGrey(const GLastText& text) {
  return text.patternBrush && text.whitePixels >= 150 && text.whitePixels <= 170;
}

TEST_F(ZrPrintWatermark, EveryPageEndsWithTheWatermarkTextInItsGrey) {
  ASSERT_EQ(Run({"--watermark", "DRAFT"}), 0) << errors_;
  XLJob job = DecodeXL(ReadWholeFile(Output()));
  ASSERT_TRUE(job.error.empty()) << job.error;
  EXPECT_EQ(CheckXLStructure(job), "");
  const std::vector<GLastText> pages = LastTextOfEachPage(job);
  ASSERT_EQ(pages.size(), 2u);
  for (size_t i = 0; i < pages.size(); ++i) {
    ASSERT_TRUE(pages[i].found) << "page " << i + 1;
    EXPECT_FALSE(pages[i].drawnAfter) << "page " << i + 1;
    EXPECT_TRUE(IsWatermarkGrey(pages[i])) << "page " << i + 1 << ": " << pages[i].whitePixels;
    // Copy pen over a transparent background: what lies under it shows.
    EXPECT_EQ(pages[i].rop, 252) << "page " << i + 1;
    EXPECT_EQ(pages[i].sourceMode, 1) << "page " << i + 1 << ": transparent";
    EXPECT_EQ(pages[i].patternMode, 1) << "page " << i + 1 << ": transparent";
  }
}

TEST_F(ZrPrintWatermark, FirstPageOnly) {
  ASSERT_EQ(Run({"--watermark", "DRAFT", "--watermark-first-page"}), 0) << errors_;
  XLJob job = DecodeXL(ReadWholeFile(Output()));
  ASSERT_TRUE(job.error.empty()) << job.error;
  const std::vector<GLastText> pages = LastTextOfEachPage(job);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_TRUE(IsWatermarkGrey(pages[0])) << pages[0].whitePixels;
  EXPECT_FALSE(IsWatermarkGrey(pages[1]) && pages[1].rop == 252);
}

// The ink of a rendered page: its darkness in fully black pixels (a pixel of
// grey g counts (255 - g) / 255) and the box of the pixels darker than paper.
struct GInk {
  double darkness = 0;
  PsRaster::Bounds box;
};

GInk InkOf(const PsRaster& page) {
  GInk ink;
  for (int y = 0; y < page.height; ++y) {
    for (int x = 0; x < page.width; ++x) {
      const int grey = page.At(x, y);
      if (grey >= 250) continue;
      ink.darkness += (255 - grey) / 255.0;
      PsRaster::Bounds& box = ink.box;
      if (box.left < 0 || x < box.left) box.left = x;
      if (box.top < 0) box.top = y;
      box.right = std::max(box.right, x);
      box.bottom = y;
    }
  }
  return ink;
}

// The watermark on an empty page in PostScript, rendered by Ghostscript far
// below the job's 600 dpi (where one dot of the driver's dither of the grey
// is an eighth of a pixel) and at 300 dpi: the text's grey inks the page in
// its middle, and where the PCL interpreter renders the PCL XL job of the
// same page it inks the same box with about the same darkness. The grey went
// as a transparent dither pattern that Ghostscript, sampling one dot in
// eight, painted as nothing at all.
TEST_F(ZrPrintWatermark, PostScriptWatermarkInksLikeThePclXLJob) {
  GhostscriptOrSkip();
  const std::filesystem::path script = dir_.Path() / "empty.json";
  std::ofstream(script) << R"({"pages": [{"operations": []}]})";
  auto print = [&](const std::string& language) {
    EXPECT_EQ(Run({"-m", "office-colour", "-l", language, "--watermark", "DRAFT", script.string()}),
              0)
        << errors_;
    return ReadWholeFile(Output());
  };
  const std::string postScript = print("postscript");
  const std::string pclXL = PclInterpreterAvailable() ? print("pclxl") : std::string();
  for (const int dpi : {75, 300}) {
    SCOPED_TRACE(std::to_string(dpi) + " dpi");
    const auto pages =
        RenderPostScript(PostScriptOfJob(postScript), dpi, false, "wm" + std::to_string(dpi));
    ASSERT_EQ(pages.size(), 1u);
    const GInk ink = InkOf(pages[0]);
    // The word runs diagonally through the page's middle; its grey strokes
    // darken as much as 0.3 square inches of black would (half is enough).
    EXPECT_GT(ink.darkness, 0.15 * dpi * dpi);
    EXPECT_LT(ink.box.left, pages[0].width / 2);
    EXPECT_GT(ink.box.right, pages[0].width / 2);
    EXPECT_LT(ink.box.top, pages[0].height / 2);
    EXPECT_GT(ink.box.bottom, pages[0].height / 2);
    if (pclXL.empty()) continue;
    const auto reference = RenderPcl(pclXL, dpi, "wmxl" + std::to_string(dpi));
    ASSERT_EQ(reference.size(), 1u);
    const GInk expected = InkOf(reference[0]);
    const int slack = dpi / 25;
    EXPECT_NEAR(ink.box.left, expected.box.left, slack);
    EXPECT_NEAR(ink.box.top, expected.box.top, slack);
    EXPECT_NEAR(ink.box.right, expected.box.right, slack);
    EXPECT_NEAR(ink.box.bottom, expected.box.bottom, slack);
    EXPECT_NEAR(ink.darkness, expected.darkness, 0.25 * expected.darkness);
  }
}

// The plug-in in the driver directory hears the job zrprint prints through
// the user interface: its start, each page and its end.
TEST_F(ZrPrintWatermark, ThePluginHearsTheJobItsPagesAndItsEnd) {
  const std::filesystem::path drivers = dir_.Path() / "drivers";
  std::filesystem::create_directory(drivers);
  const std::filesystem::path library = ZR_UI_LIBRARY;
  for (const auto& [name, target] :
       {std::pair<std::string, std::filesystem::path>{"libzrgfx.so", ZR_GFX_LIBRARY},
        {"libzrui.so", library},
        {"zruiext.res", library.parent_path() / "zruiext.res"},
        {"libzrkeys32.so", ZR_TEST_KEYS_PLUGIN}})
    std::filesystem::create_symlink(target, drivers / name);
  const std::filesystem::path log = dir_.Path() / "keys.log";
  ScopedEnvironmentVariable driverDirectory("ZR_DRIVER_DIR", drivers.c_str());
  ScopedEnvironmentVariable keysLog("ZR_TEST_KEYS_LOG", log.c_str());

  ASSERT_EQ(Run({"--watermark", "DRAFT"}), 0) << errors_;
  XLJob job = DecodeXL(ReadWholeFile(Output()));
  ASSERT_TRUE(job.error.empty()) << job.error;
  const std::vector<GLastText> pages = LastTextOfEachPage(job);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_TRUE(IsWatermarkGrey(pages[1])) << pages[1].whitePixels;

  std::vector<std::string> lines;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) lines.push_back(line.substr(0, line.find(' ')));
  EXPECT_EQ(lines,
            (std::vector<std::string>{"ksBeginJobEx", "ksEndPage", "ksEndPage", "ksEndJob"}));
}

}  // namespace
