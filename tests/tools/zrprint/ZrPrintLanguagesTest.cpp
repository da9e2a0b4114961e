// One page in three languages: the built zrprint prints the same script as
// PCL XL, PCL 5e and PostScript, each job is rendered by the interpreter a
// printer would use (the PCL interpreter for both PCL languages, Ghostscript
// for PostScript), and every pair of renders must agree: black ink within a
// pixel, grey areas after a blur that hides the halftones, each glyph's ink
// box within a pixel. Where no PCL interpreter exists the tests skip.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/Files.h"
#include "tests/support/PclRender.h"
#include "tests/support/RasterCompare.h"
#include "tests/support/ZrPrintFixture.h"

namespace {

// Jobs print at 600 dpi and are rendered at that resolution, then compared
// at 300 dpi with each 2 x 2 block averaged.
constexpr int kJobDpi = 600;
constexpr int kDownsampling = 2;
const std::string kSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
const std::string kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// An 8-bit grey ramp, 64 x 16 samples, as a bottom-up BMP with a grey palette.
std::string GreyRampBmp() {
  constexpr uint32_t kWidth = 64;
  constexpr uint32_t kHeight = 16;
  constexpr uint32_t kOffset = 14 + 40 + 1024;
  std::string bytes = "BM";
  auto put = [&bytes](uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>(value >> (8 * i)));
  };
  put(kOffset + kWidth * kHeight, 4);
  put(0, 4);
  put(kOffset, 4);
  for (const auto& [value, size] : std::vector<std::pair<uint32_t, int>>{{40, 4},
                                                                         {kWidth, 4},
                                                                         {kHeight, 4},
                                                                         {1, 2},
                                                                         {8, 2},
                                                                         {0, 4},
                                                                         {kWidth * kHeight, 4},
                                                                         {2835, 4},
                                                                         {2835, 4},
                                                                         {256, 4},
                                                                         {0, 4}}) {
    put(value, size);
  }
  for (uint32_t level = 0; level < 256; ++level) put(level * 0x010101u, 4);
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) bytes.push_back(static_cast<char>(x * 4));
  }
  return bytes;
}

std::string Text(const std::string& font, int size, int x, int y, const std::string& string) {
  return R"({"op": "text", "font": ")" + font + R"(", "size": )" + std::to_string(size) +
         R"(, "at": [)" + std::to_string(x) + ", " + std::to_string(y) + R"(], "string": ")" +
         string + R"("})";
}

std::string Line(int x0, int y0, int x1, int y1, double width) {
  return R"({"op": "line", "from": [)" + std::to_string(x0) + ", " + std::to_string(y0) +
         "], \"to\": [" + std::to_string(x1) + ", " + std::to_string(y1) +
         "], \"pen\": {\"width\": " + std::to_string(width) + "}}";
}

// The drawing every language prints: text in two faces and sizes standing
// on a thin rule, a table of 1 pt and 0.5 pt rules with text in its cells,
// a black, a grey and a hatched shape, a shape under a clip rectangle, an
// 8-bit image, and a shape and an image under a clip region and a clip path, on each of `pages`
// pages. It keeps inside the printable area of Letter and A4 in both orientations.
std::string DrawingScript(int pages, bool hatch = true) {
  std::vector<std::string> ops;
  ops.push_back(Line(30, 60, 330, 60, 0.5));
  ops.push_back(Text(kSerif, 24, 40, 60, "Handgloves 24"));
  ops.push_back(Text(kSans, 12, 40, 84, "The quick brown fox, 0123"));
  for (const int y : {110, 130, 150, 170}) ops.push_back(Line(40, y, 400, y, 1));
  for (const int x : {40, 160, 280, 400}) ops.push_back(Line(x, 110, x, 170, 0.5));
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      ops.push_back(Text(kSans, 10, 46 + 120 * column, 126 + 20 * row,
                         "Cell " + std::to_string(row) + "." + std::to_string(column)));
    }
  }
  ops.push_back(
      R"({"op": "rectangle", "rect": [420, 110, 520, 170], "brush": {"color": "#000000"}})");
  ops.push_back(R"({"op": "ellipse", "rect": [40, 200, 160, 280], "pen": {"width": 1},
                   "brush": {"color": "#808080"}})");
  if (hatch) {
    ops.push_back(R"({"op": "rectangle", "rect": [180, 200, 300, 280], "pen": {"width": 1},
                     "brush": {"color": "#000000", "hatch": "cross"}})");
  }
  ops.push_back(R"({"op": "clip-rectangles", "rectangles": [[320, 200, 380, 280]]})");
  ops.push_back(
      R"({"op": "ellipse", "rect": [300, 190, 420, 290], "brush": {"color": "#000000"}})");
  ops.push_back(R"({"op": "reset-clip"})");
  ops.push_back(R"({"op": "bitmap", "file": "ramp.bmp", "at": [430, 200], "size": [96, 24]})");
  // A clip region of two rectangles and one an elliptical path encloses.
  ops.push_back(R"({"op": "clip-rectangles", "rectangles": [[240, 310, 320, 350],
                                                            [240, 350, 280, 390]]})");
  ops.push_back(
      R"({"op": "ellipse", "rect": [230, 300, 330, 400], "brush": {"color": "#000000"}})");
  ops.push_back(R"({"op": "reset-clip"})");
  ops.push_back(R"({"op": "clip-path", "figures": [{"start": [40, 350], "closed": true,
      "segments": [{"beziers": [[40, 328], [76, 310], [120, 310], [164, 310], [200, 328],
                                [200, 350], [200, 372], [164, 390], [120, 390],
                                [76, 390], [40, 372], [40, 350]]}]}]})");
  ops.push_back(
      R"({"op": "rectangle", "rect": [30, 300, 210, 400], "brush": {"color": "#000000"}})");
  ops.push_back(R"({"op": "bitmap", "file": "ramp.bmp", "at": [30, 300], "size": [180, 40]})");
  ops.push_back(R"({"op": "reset-clip"})");
  std::string page = R"({"operations": [)";
  for (size_t i = 0; i < ops.size(); ++i) page += (i == 0 ? "" : ",\n") + ops[i];
  page += "]}";
  std::string script = R"({"title": "drawing", "pages": [)";
  for (int n = 0; n < pages; ++n) script += (n == 0 ? "" : ",\n") + page;
  return script + "]}";
}

// Lines of text only, glyphs spaced apart so that each one is its own mark:
// in PCL 5e TrueType soft fonts on the colour model, bitmap soft fonts on
// the monochrome one, and characters past code 255.
std::string TextScript() {
  std::vector<std::string> ops;
  const std::vector<std::pair<std::string, int>> lines = {
      {kSerif, 30}, {kSans, 18}, {kSerif, 12}, {kSans, 36}};
  int y = 60;
  for (const auto& [font, size] : lines) {
    ops.push_back(R"({"op": "text", "font": ")" + font + R"(", "size": )" + std::to_string(size) +
                  R"(, "at": [36, )" + std::to_string(y) +
                  R"(], "string": "HAMBURGEFONTS xzvw", "extra": 4})");
    y += size * 2;
  }
  // Characters past code 255 (Greek and Cyrillic), which PCL 5e codes in
  // its soft fonts through their own character-code allocation.
  ops.push_back(R"({"op": "text", "font": ")" + kSans + R"(", "size": 24, "at": [36, )" +
                std::to_string(y) +
                R"(], "string": "\u03a9 \u03a6 \u0416 \u042f \u0434", "extra": 4})");
  std::string script = R"({"title": "text", "pages": [{"operations": [)";
  for (size_t i = 0; i < ops.size(); ++i) script += (i == 0 ? "" : ",\n") + ops[i];
  return script + "]}]}";
}

std::vector<std::string> Languages(const std::string& model) {
  // The monochrome model has no PostScript.
  if (model == "office-mono") return {"pclxl", "pcl5e"};
  return {"pclxl", "pcl5e", "postscript"};
}

// The renders of one job per language, page by page.
using Renders = std::map<std::string, std::vector<PsRaster>>;

class ZrPrintInLanguages : public ZrPrintFixture {
 protected:
  Renders PrintInEveryLanguage(const std::string& model, const std::vector<std::string>& options,
                               const std::string& script, const std::string& name);
};

// Prints `script` with `options` in each language of `model` and renders
// every page at the job's resolution, brought to 300 dpi. An interpreter
// that keeps landscape paper upright renders such a page turned; where
// another language's render of the page is wider than tall, the upright
// ones are turned to match.
Renders ZrPrintInLanguages::PrintInEveryLanguage(const std::string& model,
                                                 const std::vector<std::string>& options,
                                                 const std::string& script,
                                                 const std::string& name) {
  Renders renders;
  for (const std::string& language : Languages(model)) {
    const std::string output = (out_.Path() / (language + ".pjl")).string();
    std::vector<std::string> arguments = {"-q", "-m", model, "-l", language, "-o", output};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(script);
    EXPECT_EQ(Run(arguments), 0) << errors_;
    for (const PsRaster& page : RenderJob(ReadWholeFile(output), kJobDpi, name + "_" + language)) {
      renders[language].push_back(Downsampled(page, kDownsampling));
    }
  }
  size_t pages = 0;
  for (const auto& [language, rendered] : renders) pages = std::max(pages, rendered.size());
  for (size_t n = 0; n < pages; ++n) {
    bool landscape = false;
    for (const auto& [language, rendered] : renders) {
      landscape = landscape || (n < rendered.size() && rendered[n].width > rendered[n].height);
    }
    if (!landscape) continue;
    for (auto& [language, rendered] : renders) {
      if (n < rendered.size() && rendered[n].width < rendered[n].height) {
        rendered[n] = TurnedToLandscape(rendered[n]);
      }
    }
  }
  return renders;
}

// Every pair of languages prints every page alike: black ink within a
// pixel (glyph outlines, rasterized by different font machinery, may differ
// at a few edges), grey levels after a blur.
void ExpectRendersAgree(const Renders& renders, size_t pages) {
  for (auto a = renders.begin(); a != renders.end(); ++a) {
    ASSERT_EQ(a->second.size(), pages) << a->first;
    for (auto b = std::next(a); b != renders.end(); ++b) {
      for (size_t n = 0; n < pages && n < b->second.size(); ++n) {
        SCOPED_TRACE(a->first + " against " + b->first + ", page " + std::to_string(n + 1));
        const PsRaster& pa = a->second[n];
        const PsRaster& pb = b->second[n];
        ASSERT_NEAR(pa.width, pb.width, 1);
        ASSERT_NEAR(pa.height, pb.height, 1);
        const InkComparison ink = CompareInk(pa, pb);
        EXPECT_LE(ink.unmatchedA + ink.unmatchedB, (ink.inkA + ink.inkB) / 200)
            << "unmatched black ink " << ink.unmatchedA << " / " << ink.inkA << " and "
            << ink.unmatchedB << " / " << ink.inkB << ", first at (" << ink.firstX << ", "
            << ink.firstY << ")";
        const GreyComparison grey = CompareGrey(pa, pb, 16, 40);
        EXPECT_LE(grey.differing, 4)
            << "largest grey difference " << grey.worst << " in the block at (" << grey.worstX
            << ", " << grey.worstY << ")";
      }
    }
  }
}

struct PageCase {
  const char* name;
  const char* model;
  const char* orientation;
  const char* paper;
};

class ZrPrintLanguages : public ZrPrintInLanguages, public ::testing::WithParamInterface<PageCase> {
 protected:
  // The first page of `script` printed in each language, rendered.
  std::map<std::string, PsRaster> PrintAll(const std::string& script) {
    const PageCase& page = GetParam();
    const Renders renders = PrintInEveryLanguage(
        page.model, {"--orientation", page.orientation, "--paper", page.paper}, script, page.name);
    std::map<std::string, PsRaster> first;
    for (const auto& [language, pages] : renders) {
      EXPECT_EQ(pages.size(), 1u) << language;
      if (!pages.empty()) first[language] = pages.front();
    }
    return first;
  }
};

TEST_P(ZrPrintLanguages, EveryLanguagePrintsTheDrawingAlike) {
  PclInterpreterOrSkip();
  Write("ramp.bmp", GreyRampBmp());
  const PageCase& page = GetParam();
  const Renders renders =
      PrintInEveryLanguage(page.model, {"--orientation", page.orientation, "--paper", page.paper},
                           Write("drawing.json", DrawingScript(1)), page.name);
  ASSERT_FALSE(renders.empty());
  ASSERT_GT(CompareInk(renders.begin()->second.at(0), renders.begin()->second.at(0)).inkA, 20000);
  ExpectRendersAgree(renders, 1);
}

TEST_P(ZrPrintLanguages, EveryLanguagePlacesEachGlyphAlike) {
  PclInterpreterOrSkip();
  const std::string script = Write("text.json", TextScript());
  const auto renders = PrintAll(script);
  const std::vector<InkBox> reference = InkBoxes(renders.begin()->second);
  ASSERT_GT(reference.size(), 40u);
  for (auto other = std::next(renders.begin()); other != renders.end(); ++other) {
    SCOPED_TRACE(renders.begin()->first + " against " + other->first);
    const std::vector<InkBox> boxes = InkBoxes(other->second);
    ASSERT_EQ(boxes.size(), reference.size());
    for (const InkBox& box : reference) {
      int nearest = 1 << 30;
      const InkBox* match = nullptr;
      for (const InkBox& candidate : boxes) {
        if (BoxDistance(box, candidate) < nearest) {
          nearest = BoxDistance(box, candidate);
          match = &candidate;
        }
      }
      EXPECT_LE(nearest, 1) << Describe(box) << " against " << Describe(*match);
    }
  }
}

// Rules from the thinnest to 2 pt print as wide and as black in each
// language, dot for dot at the job's resolution.
TEST_F(ZrPrintInLanguages, RulesPrintAsWideAndAsBlackInEveryLanguage) {
  PclInterpreterOrSkip();
  const std::vector<double> widths = {0, 0.25, 0.5, 0.75, 1, 2};
  std::vector<std::string> ops;
  for (size_t i = 0; i < widths.size(); ++i) {
    const int y = 100 + 40 * static_cast<int>(i);
    ops.push_back(Line(100, y, 400, y, widths[i]));
  }
  std::string script = R"({"title": "rules", "pages": [{"operations": [)";
  for (size_t i = 0; i < ops.size(); ++i) script += (i == 0 ? "" : ",\n") + ops[i];
  const std::string path = Write("rules.json", script + "]}]}");
  std::map<std::string, std::vector<int>> thickness;
  for (const std::string& language : Languages("office-colour")) {
    const std::string output = (out_.Path() / (language + ".pjl")).string();
    ASSERT_EQ(Run({"-q", "-m", "office-colour", "-l", language, "-o", output, path}), 0) << errors_;
    const std::vector<PsRaster> pages =
        RenderJob(ReadWholeFile(output), kJobDpi, "rules_" + language);
    ASSERT_EQ(pages.size(), 1u);
    // The column at 250 pt, through each rule: its black dots, and no grey.
    const int margin = static_cast<int>(4.2 / 25.4 * kJobDpi);
    const int x = margin + 250 * kJobDpi / 72;
    for (size_t i = 0; i < widths.size(); ++i) {
      const int y = margin + (100 + 40 * static_cast<int>(i)) * kJobDpi / 72;
      int black = 0;
      for (int dy = -20; dy <= 20; ++dy) {
        const int level = pages[0].At(x, y + dy);
        black += level < kBlackInk ? 1 : 0;
        EXPECT_TRUE(level < kBlackInk || level > 255 - kBlackInk)
            << language << ": grey level " << level << " in the " << widths[i] << " pt rule";
      }
      thickness[language].push_back(black);
    }
  }
  // 1 pt is 8.3 dots at 600 dpi; the thinnest line is two dots.
  // 1 pt is 8.3 dots at 600 dpi. The thinnest line is the interpreter's
  // own: one or two dots.
  for (const auto& [language, dots] : thickness) {
    EXPECT_EQ(std::vector<int>(dots.begin() + 1, dots.end()), (std::vector<int>{2, 4, 6, 8, 16}))
        << language;
    EXPECT_TRUE(dots[0] == 1 || dots[0] == 2) << language << ": " << dots[0];
  }
}

// The samples print in every language without a complaint of the
// interpreter, as many pages in each.
TEST_F(ZrPrintInLanguages, TheSamplesPrintInEveryLanguage) {
  PclInterpreterOrSkip();
  for (const auto& entry : std::filesystem::directory_iterator(ZR_SAMPLES_DIR)) {
    if (entry.path().extension() != ".json") continue;
    SCOPED_TRACE(entry.path().filename().string());
    const Renders renders = PrintInEveryLanguage("office-colour", {}, entry.path().string(),
                                                 entry.path().stem().string());
    ASSERT_EQ(renders.size(), 3u);
    for (const auto& [language, pages] : renders) {
      EXPECT_FALSE(pages.empty()) << language;
      EXPECT_EQ(pages.size(), renders.begin()->second.size()) << language;
    }
  }
}

// The page filters place pages alike in every language: each lays two
// pages of the drawing out on its sheets.
struct FilterCase {
  const char* name;
  std::vector<std::string> options;
  const char* model = "office-colour";
};

class ZrPrintFilteredPages : public ZrPrintInLanguages,
                             public ::testing::WithParamInterface<FilterCase> {};

TEST_P(ZrPrintFilteredPages, EveryLanguagePlacesTheFilteredPagesAlike) {
  PclInterpreterOrSkip();
  Write("ramp.bmp", GreyRampBmp());
  // A hatch scaled with its page keeps its device-pixel cells in PCL 5e
  // (the GL/2 fill pattern is not scaled), so it is left out here.
  const Renders renders = PrintInEveryLanguage(GetParam().model, GetParam().options,
                                               Write("drawing.json", DrawingScript(2, false)),
                                               std::string("filter_") + GetParam().name);
  ASSERT_FALSE(renders.empty());
  ExpectRendersAgree(renders, renders.begin()->second.size());
}

INSTANTIATE_TEST_SUITE_P(
    Filters, ZrPrintFilteredPages,
    ::testing::Values(FilterCase{"margins_replace", {"--emulate-margins", "replace"}},
                      FilterCase{"graphics_mode2", {"--graphics-mode", "2"}, "office-mono"},
                      FilterCase{"graphics_mode3", {"--graphics-mode", "3"}, "office-mono"},
                      FilterCase{"graphics_mode3_colour", {"--graphics-mode", "3"}},
                      FilterCase{"nup4", {"--nup", "4"}}, FilterCase{"scale50", {"--scale", "50"}},
                      FilterCase{"margins_scale", {"--emulate-margins", "scale"}},
                      FilterCase{"fit_a4", {"--fit-to", "a4"}}, FilterCase{"nup2", {"--nup", "2"}},
                      FilterCase{"booklet", {"--booklet"}}),
    [](const ::testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Pages, ZrPrintLanguages,
    ::testing::Values(PageCase{"colour_letter_portrait", "office-colour", "portrait", "letter"},
                      PageCase{"colour_a4_landscape", "office-colour", "landscape", "a4"},
                      PageCase{"colour_letter_landscape", "office-colour", "landscape", "letter"},
                      PageCase{"colour_a4_portrait", "office-colour", "portrait", "a4"},
                      PageCase{"mono_letter_landscape", "office-mono", "landscape", "letter"},
                      PageCase{"mono_a4_portrait", "office-mono", "portrait", "a4"},
                      PageCase{"mono_letter_portrait", "office-mono", "portrait", "letter"},
                      PageCase{"mono_a4_landscape", "office-mono", "landscape", "a4"}),
    [](const ::testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

}  // namespace
