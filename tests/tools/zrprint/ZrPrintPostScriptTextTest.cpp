// PostScript text through the built zrprint program on the colour model:
// each font format the job may ask for draws the text where it was put,
// defining each font once; a large fallback font with characters beyond the
// first 256 codes prints them through Type 42.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/Files.h"
#include "tests/support/PclRender.h"
#include "tests/support/PsRender.h"
#include "tests/support/RenderChecks.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestPrograms.h"

namespace {

constexpr char kSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr char kFallback[] = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";

size_t Count(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

class ZrPrintPostScriptText : public ::testing::Test {
 protected:
  void SetUp() override { GhostscriptOrSkip(); }
  // Prints `script` on office-colour in PostScript (or `language`) with
  // `options`; the job.
  std::string Print(const std::string& script, std::vector<std::string> options = {},
                    const std::string& language = "postscript") {
    const auto scriptFile = dir_.Path() / "script.json";
    std::ofstream(scriptFile, std::ios::binary) << script;
    const auto output = dir_.Path() / "job.pjl";
    std::vector<std::string> arguments = {"zrprint", "-q",     "-m", "office-colour",
                                          "-l",      language, "-o", output.string()};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(scriptFile.string());
    EXPECT_EQ(RunProgramCapturingErrors(ZR_PRINT_TOOL, arguments, errorFile_), 0)
        << ReadWholeFile(errorFile_);
    return ReadWholeFile(output);
  }

  ScopedTemporaryDirectory dir_;
  std::filesystem::path errorFile_ = dir_.Path() / "stderr.txt";
};

// The same line through Type 42, Type 1 and bitmap (Type 3) fonts: the ink
// lies in the same place within a pixel at 72 dpi, and each font is defined
// once however often it is used.
TEST_F(ZrPrintPostScriptText, EveryFontFormatDrawsTheLineInItsPlace) {
  if (!std::filesystem::exists(kSans)) GTEST_SKIP() << kSans << " is not installed";
  const std::string line = std::string(R"({"op": "text", "font": ")") + kSans +
                           R"(", "size": 24, "at": [72, 120], "string": "Formats, formats"})";
  const std::string again = std::string(R"({"op": "text", "font": ")") + kSans +
                            R"(", "size": 24, "at": [72, 220], "string": "Format once"})";
  const std::string script = R"({"pages": [{"operations": [)" + line + ", " + again +
                             "]}, {\"operations\": [" + again + "]}]}";
  const struct {
    const char* option;
    const char* definition;
  } formats[] = {
      {"type42", "/FontType 42 def"}, {"type1", "DefineNewType1Font\r\n"}, {"bitmap", "] AddImg"}};
  std::vector<PsRaster::Bounds> boxes;
  for (const auto& format : formats) {
    const std::string job = Print(script, {"--ps-fonts", format.option});
    EXPECT_NE(job.find(format.definition), std::string::npos) << format.option;
    const auto pages = RenderPostScript(PostScriptOfJob(job), 72, false, format.option);
    ASSERT_EQ(pages.size(), 2u) << format.option;
    boxes.push_back(pages[0].InkBounds(0, 80, pages[0].width, 140));
    EXPECT_GE(boxes.back().right, 0) << format.option;
    EXPECT_GT(pages[1].InkBounds(0, 180, pages[1].width, 240).right, 0) << format.option;
    if (std::string(format.option) != "bitmap") {
      // One definition of the font for the whole job.
      const std::string definition =
          std::string(format.option) == "type42" ? "initFont\r\n" : "DefineNewType1Font\r\n";
      EXPECT_EQ(Count(job, definition), 1u) << format.option;
    }
  }
  for (size_t f = 1; f < boxes.size(); ++f) {
    EXPECT_NEAR(boxes[f].left, boxes[0].left, 1) << formats[f].option;
    EXPECT_NEAR(boxes[f].right, boxes[0].right, 1) << formats[f].option;
    EXPECT_NEAR(boxes[f].top, boxes[0].top, 1) << formats[f].option;
    EXPECT_NEAR(boxes[f].bottom, boxes[0].bottom, 1) << formats[f].option;
  }
}

// One face at several sizes, an angle and two spellings of its path goes to
// the printer as one Type 42 font, scaled and turned where it is selected:
// each line prints where the same line prints in Type 1 (before, each size
// was a Type 42 download of its own, the whole face's outlines each time).
TEST_F(ZrPrintPostScriptText, OneFaceAtManySizesIsOneType42Font) {
  if (!std::filesystem::exists(kSans)) GTEST_SKIP() << kSans << " is not installed";
  const std::string spelled = std::filesystem::path(kSans).parent_path().string() + "/./" +
                              std::filesystem::path(kSans).filename().string();
  const struct {
    const char* font;
    int size;
    int y;
    int angle;
  } lines[] = {{kSans, 12, 100, 0},
               {spelled.c_str(), 24, 200, 0},
               {kSans, 48, 320, 0},
               {spelled.c_str(), 30, 700, 90}};
  std::string operations;
  for (const auto& line : lines) {
    operations += std::string(operations.empty() ? "" : ", ") + R"({"op": "text", "font": ")" +
                  line.font + R"(", "size": )" + std::to_string(line.size) + R"(, "at": [100, )" +
                  std::to_string(line.y) + R"(], "angle": )" + std::to_string(line.angle) +
                  R"(, "string": "Sizes"})";
  }
  const std::string script = R"({"pages": [{"operations": [)" + operations + "]}]}";
  const std::string type42 = Print(script, {"--ps-fonts", "type42"});
  EXPECT_EQ(Count(type42, "initFont\r\n"), 1u);
  const auto pages = RenderPostScript(PostScriptOfJob(type42), 72, false, "sizes-type42");
  const auto reference = RenderPostScript(PostScriptOfJob(Print(script, {"--ps-fonts", "type1"})),
                                          72, false, "sizes-type1");
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_EQ(reference.size(), 1u);
  for (const auto& line : lines) {
    SCOPED_TRACE(line.size);
    const int top = line.angle == 0 ? line.y - 60 : line.y - 200;
    const PsRaster::Bounds expected = reference[0].InkBounds(50, top, 400, line.y + 20);
    const PsRaster::Bounds ink = pages[0].InkBounds(50, top, 400, line.y + 20);
    ASSERT_GE(expected.right, 0);
    EXPECT_NEAR(ink.left, expected.left, 1);
    EXPECT_NEAR(ink.right, expected.right, 1);
    EXPECT_NEAR(ink.top, expected.top, 1);
    EXPECT_NEAR(ink.bottom, expected.bottom, 1);
  }
}

// Large text in bitmap fonts prints with the ink of the same text in Type 42:
// glyphs whose rows take more than one PostScript string (65,535 bytes; 72
// points at 1200 dpi) were defined empty, and glyphs more than 4,096 pixels
// wide (400 points at 1200 dpi) were not rendered at all, so the page stayed
// blank.
TEST_F(ZrPrintPostScriptText, LargeBitmapGlyphsPrintTheInkOfTheirOutlines) {
  if (!std::filesystem::exists(kSans)) GTEST_SKIP() << kSans << " is not installed";
  // "W" alone at 400 points: one glyph over the width, and a smaller job.
  const struct {
    int points;
    int dpi;
    const char* text;
  } cases[] = {{72, 1200, "WMg"}, {400, 1200, "W"}};
  for (const auto& c : cases) {
    const std::string name = std::to_string(c.points) + "pt-" + std::to_string(c.dpi);
    const std::string script =
        std::string(R"({"pages": [{"operations": [{"op": "text", "font": ")") + kSans +
        R"(", "size": )" + std::to_string(c.points) + R"(, "at": [36, 500], "string": ")" + c.text +
        R"("}]}]})";
    std::map<std::string, int> ink;
    for (const char* format : {"bitmap", "type42"}) {
      const std::string job =
          Print(script, {"--ps-fonts", format, "--resolution", std::to_string(c.dpi)});
      if (std::string(format) == "bitmap") {
        // The bytes of the largest glyph: its operands are [id code advance
        // 0 x y width height sub].
        int64_t largest = 0;
        for (size_t at = job.find("] AddImg\r\n"); at != std::string::npos;
             at = job.find("] AddImg\r\n", at + 1)) {
          const size_t open = job.rfind('[', at);
          std::istringstream operands(job.substr(open + 1, at - open - 1));
          int64_t value[8] = {};
          for (int64_t& v : value) operands >> v;
          largest = std::max(largest, (value[6] + 7) / 8 * value[7]);
        }
        EXPECT_GT(largest, 65535) << name << ": a glyph's rows outgrow one string";
      }
      const auto pages = RenderPostScript(PostScriptOfJob(job), 100, false, name + format);
      ASSERT_EQ(pages.size(), 1u) << name << " " << format;
      ink[format] = pages[0].InkIn(0, 0, pages[0].width, pages[0].height);
    }
    EXPECT_GT(ink["type42"], 1000) << name;
    EXPECT_NEAR(ink["bitmap"], ink["type42"], ink["type42"] / 10) << name;
  }
}

// Text turned by 90 degrees runs up the page with its letters turned with
// it: its ink lies where the PCL interpreter prints the same line from a
// PCL XL job (before the mend the letters were turned the other way).
TEST_F(ZrPrintPostScriptText, TurnedTextTurnsItsLettersWithTheLine) {
  if (!std::filesystem::exists(kSans)) GTEST_SKIP() << kSans << " is not installed";
  PclInterpreterOrSkip();
  const std::string script =
      std::string(R"({"pages": [{"operations": [{"op": "text", "font": ")") + kSans +
      R"(", "size": 48, "at": [300, 400], "string": "HHHH", "angle": 90}]}]})";
  const auto reference = RenderPcl(Print(script, {}, "pclxl"), 72, "turned-pclxl");
  ASSERT_EQ(reference.size(), 1u);
  const PsRaster::Bounds expected = reference[0].InkBounds(150, 150, 450, 650);
  ASSERT_GE(expected.right, 0);
  ASSERT_GT(expected.bottom - expected.top, 3 * (expected.right - expected.left))
      << "the reference runs up the page";
  for (const char* format : {"type42", "type1"}) {
    const std::string job = Print(script, {"--ps-fonts", format});
    const auto pages = RenderPostScript(PostScriptOfJob(job), 72, false, format);
    ASSERT_EQ(pages.size(), 1u) << format;
    const PsRaster::Bounds ink = pages[0].InkBounds(150, 150, 450, 650);
    EXPECT_NEAR(ink.left, expected.left, 2) << format;
    EXPECT_NEAR(ink.right, expected.right, 2) << format;
    EXPECT_NEAR(ink.top, expected.top, 2) << format;
    EXPECT_NEAR(ink.bottom, expected.bottom, 2) << format;
  }
}

// DroidSansFallbackFull ('loca' and 'hmtx' each over 65,535 bytes, glyphs
// at odd offsets) prints Chinese characters through Type 42 sub-fonts
// beyond the first. The face has no Latin letters.
TEST_F(ZrPrintPostScriptText, FallbackFontPrintsCodesAbove255) {
  if (!std::filesystem::exists(kFallback)) GTEST_SKIP() << kFallback << " is not installed";
  const std::string job = Print(std::string(R"({"pages": [{"operations": [
    {"op": "text", "font": ")") +
                                kFallback +
                                R"(", "size": 36, "at": [72, 120], "string": "\u4e2d\u6587"}
  ]}]})");
  EXPECT_NE(job.find("/FontType 42 def"), std::string::npos);
  // Sub-fonts 0x4E and 0x65 hold the two characters.
  EXPECT_NE(job.find(" 78 initFont"), std::string::npos);
  EXPECT_NE(job.find(" 101 initFont"), std::string::npos);
  const auto pages = RenderPostScript(PostScriptOfJob(job), 72, false, "fallback");
  ASSERT_EQ(pages.size(), 1u);
  // Two square characters of about 36 points each, one in each half.
  const PsRaster::Bounds first = pages[0].InkBounds(60, 80, 110, 130);
  const PsRaster::Bounds second = pages[0].InkBounds(110, 80, 160, 130);
  ASSERT_GE(first.right, 0) << "no ink for U+4E2D";
  ASSERT_GE(second.right, 0) << "no ink for U+6587";
  EXPECT_GT(first.right - first.left, 20);
  EXPECT_GT(second.right - second.left, 20);
  EXPECT_GT(first.bottom - first.top, 20);
}

}  // namespace

namespace {

uint32_t Big32(const std::string& bytes, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8 |
         static_cast<uint8_t>(bytes[at + 3]);
}
uint32_t Big16(const std::string& bytes, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 8 |
         static_cast<uint8_t>(bytes[at + 1]);
}

// The offset of a table in a TrueType file; 0 when it has none.
uint32_t TableOffset(const std::string& font, const char* tag) {
  const uint32_t tables = Big16(font, 4);
  for (uint32_t i = 0; i < tables; ++i) {
    if (font.compare(12 + 16 * i, 4, tag) == 0) return Big32(font, 12 + 16 * i + 8);
  }
  return 0;
}

}  // namespace

// DejaVu Sans with glyph 36 ('A') claiming 32,767 contours in its few bytes:
// sent as it is in a Type 42 font, the interpreter runs out of memory and
// drops the job. The glyph goes out empty and the rest of the text prints.
TEST_F(ZrPrintPostScriptText, AGlyphClaimingMoreThanItHoldsDoesNotStopTheJob) {
  std::string font = ReadWholeFile(kSans);
  const uint32_t head = TableOffset(font, "head"), loca = TableOffset(font, "loca"),
                 glyf = TableOffset(font, "glyf");
  ASSERT_TRUE(head != 0 && loca != 0 && glyf != 0);
  const uint32_t glyph = 36;
  const uint32_t at = glyf + (Big16(font, head + 50) == 0 ? 2 * Big16(font, loca + 2 * glyph)
                                                          : Big32(font, loca + 4 * glyph));
  font[at] = 0x7F;
  font[at + 1] = static_cast<char>(0xFF);
  const auto damaged = dir_.Path() / "damaged.ttf";
  std::ofstream(damaged, std::ios::binary) << font;
  const std::string job = Print(std::string(R"({"pages": [{"operations": [
    {"op": "text", "font": ")") + damaged.string() +
                                    R"(", "size": 36, "at": [72, 120], "string": "ABC"}
  ]}]})",
                                {"--ps-fonts", "type42"});
  EXPECT_NE(job.find("/FontType 42 def"), std::string::npos);
  const auto pages = RenderPostScript(PostScriptOfJob(job), 72, false, "damaged");
  ASSERT_EQ(pages.size(), 1u);
  // B and C, about 24 points each, follow the empty A.
  const PsRaster::Bounds rest = pages[0].InkBounds(90, 80, 160, 130);
  EXPECT_GT(rest.right - rest.left, 30) << "no ink for B and C";
}
