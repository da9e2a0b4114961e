// zrprint --language pcl5e end to end: the built program prints the sample
// and the sample scripts through the PCL 5e back end of both models, and the
// tests' PCL reader (written from the published formats) reads every job
// back: well-formed sequences and data blocks, the page count, the shapes at
// their coordinates at 600 dpi, raster rows that decode, and each soft-font
// header and character sent once.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/Files.h"
#include "tests/support/PclTokenizer.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestPrograms.h"
#include "tests/support/ZrPrintFixture.h"

namespace {

constexpr char kUel[] = "\x1B%-12345X";

// The PCL between the job header's language switch and the closing
// universal exit; empty when the job has no such part.
std::string PclOfJob(const std::string& job) {
  const std::string enter = "@PJL ENTER LANGUAGE=PCL";
  size_t start = job.find(enter);
  if (start == std::string::npos) return {};
  start = job.find('\n', start);
  if (start == std::string::npos) return {};
  const size_t end = job.find(kUel, start);
  if (end == std::string::npos || end <= start) return {};
  return job.substr(start + 1, end - start - 1);
}

// Soft fonts read back: every header (")s#W") and character ("(s#W") under
// the font ID ("*c#D") and character code ("*c#E") in force.
struct SoftFonts {
  std::map<int, int> headers;                     // font ID -> headers sent
  std::map<std::pair<int, int>, int> characters;  // (font ID, code) -> times sent
  std::set<int> deleted;                          // font IDs deleted ("*c#D" then "*c2F")
  int sent = 0;                                   // characters in the whole job
};

SoftFonts ReadSoftFonts(const PclJob& job) {
  SoftFonts fonts;
  int id = 0;
  int code = 0;
  for (const PclToken& t : job.tokens) {
    if (t.kind != PclToken::kEscape) continue;
    if (t.parameterized == '*' && t.group == 'c' && t.parameter == 'D')
      id = static_cast<int>(t.Number());
    if (t.parameterized == '*' && t.group == 'c' && t.parameter == 'E')
      code = static_cast<int>(t.Number());
    if (t.parameterized == '*' && t.group == 'c' && t.parameter == 'F' && t.value == "2") {
      // The font and its characters are gone: sending them again is right.
      fonts.deleted.insert(id);
      fonts.headers.erase(id);
      for (auto it = fonts.characters.begin(); it != fonts.characters.end();) {
        it = it->first.first == id ? fonts.characters.erase(it) : std::next(it);
      }
    }
    if (t.parameterized == ')' && t.group == 's' && t.parameter == 'W') ++fonts.headers[id];
    // Continuation blocks (format 4, continuation 1) belong to the
    // character before them.
    if (t.parameterized == '(' && t.group == 's' && t.parameter == 'W' &&
        !(t.data.size() >= 2 && t.data[0] == 4 && t.data[1] == 1)) {
      ++fonts.characters[{id, code}];
      ++fonts.sent;
    }
  }
  return fonts;
}

class ZrPrintPcl5e : public ZrPrintFixture {
 protected:
  // Prints with `arguments` in PCL 5e and reads the job back, checked.
  PclJob Print(std::vector<std::string> arguments) {
    arguments.insert(arguments.end(), {"-q", "-l", "pcl5e", "-o", Output()});
    PclJob job;
    const int code = Run(arguments);
    EXPECT_EQ(code, 0) << errors_;
    if (code != 0) return job;
    const std::string bytes = ReadWholeFile(Output());
    EXPECT_EQ(bytes.substr(0, sizeof(kUel) - 1), kUel);
    const std::string pcl = PclOfJob(bytes);
    EXPECT_FALSE(pcl.empty()) << "no PCL part after the job header";
    job = TokenizePcl(pcl);
    EXPECT_EQ(CheckPclJob(job), "");
    return job;
  }
  // Every soft-font header and character went once (none is deleted on
  // the way in these small jobs but at the job's end).
  static void ExpectFontsSentOnce(const PclJob& job, const std::string& what) {
    const SoftFonts fonts = ReadSoftFonts(job);
    for (const auto& [id, count] : fonts.headers) {
      EXPECT_EQ(count, 1) << what << ": header of font " << id;
    }
    for (const auto& [key, count] : fonts.characters) {
      EXPECT_EQ(count, 1) << what << ": font " << key.first << " code " << key.second;
    }
  }
};

// The sample on both models: two pages, drawn in the vector mode with its
// images as raster graphics whose rows decode, and its text in soft fonts
// sent once (TrueType with the text option on office-colour, graphics text
// in block fonts on office-mono).
TEST_F(ZrPrintPcl5e, BothModelsPrintTheSample) {
  for (const std::string model : {"office-mono", "office-colour"}) {
    SCOPED_TRACE(model);
    const PclJob job = Print({"-m", model});
    ASSERT_EQ(job.error, "");
    EXPECT_EQ(job.pages, 2);
    EXPECT_GT(job.vectorEntries, 0);
    EXPECT_EQ(job.Count("&u600D"), 1) << "the unit of measure at 600 dpi";
    EXPECT_FALSE(job.Gl2("PE").empty()) << "outlines as encoded polylines";
    for (const PclRasterImage& image : PclRasterImages(job, model == "office-mono" ? 1 : 8)) {
      EXPECT_EQ(image.error, "");
      // Monochrome raster ends with the next command, colour and grey with
      // an end-raster command.
      if (model == "office-colour") {
        EXPECT_TRUE(image.ended);
      }
      EXPECT_FALSE(image.rows.empty());
    }
    ExpectFontsSentOnce(job, model);
    const SoftFonts fonts = ReadSoftFonts(job);
    EXPECT_GT(fonts.sent, 0) << "the sample's text goes in soft fonts";
    EXPECT_FALSE(fonts.deleted.empty()) << "the job's end deletes its soft fonts";
    EXPECT_EQ(job.Count("&t00P") + job.Count("&t38P") > 0, model == "office-colour")
        << "16-bit text parsing with the text option only";
  }
}

// Every sample script prints on both models and reads back cleanly.
TEST_F(ZrPrintPcl5e, TheSampleScriptsPrint) {
  const std::filesystem::path samples = ZR_SAMPLES_DIR;
  int scripts = 0;
  for (const auto& entry : std::filesystem::directory_iterator(samples)) {
    if (entry.path().extension() != ".json") continue;
    ++scripts;
    for (const std::string model : {"office-mono", "office-colour"}) {
      SCOPED_TRACE(entry.path().filename().string() + " on " + model);
      const PclJob job = Print({"-m", model, entry.path().string()});
      EXPECT_EQ(job.error, "");
      EXPECT_GE(job.pages, 1);
      ExpectFontsSentOnce(job, model);
      for (const PclRasterImage& image : PclRasterImages(job, model == "office-mono" ? 1 : 8)) {
        EXPECT_EQ(image.error, "");
      }
    }
  }
  EXPECT_GT(scripts, 0);
}

// Text lands where the engine set it on both models. On office-mono it goes
// as graphics text: each character was downloaded with its advance as its
// delta X, so a line takes one cursor command and the printer's cursor
// carries the rest. On office-colour it goes as TrueType, each character
// placed by a cursor command of its own. Replayed as the printer places
// text, both print every character at the same dots; the second page
// downloads nothing and its text costs little more than its characters.
TEST_F(ZrPrintPcl5e, TextLandsWhereTheEngineSetItOnBothModels) {
  const char kSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (!std::filesystem::exists(kSans)) GTEST_SKIP() << kSans << " is not installed";
  const std::string line =
      R"({"op": "text", "font": ")" + std::string(kSans) + R"(", "size": 10, "at": [54, Y],
         "string": "The quick brown fox, 0123456789 (jumps!) over the lazy dog."})";
  std::string operations;
  for (int y = 72; y <= 144; y += 12) {
    std::string text = line;
    text.replace(text.find('Y'), 1, std::to_string(y));
    operations += (operations.empty() ? "" : ",") + text;
  }
  const std::string page = R"({"operations": [)" + operations + "]}";
  const std::string script = Write("text.json", R"({"pages": [)" + page + "," + page + "]}");
  std::map<std::string, std::vector<PclPrintedChar>> printed;
  for (const std::string model : {"office-mono", "office-colour"}) {
    SCOPED_TRACE(model);
    const PclJob job = Print({"-m", model, script});
    ASSERT_EQ(job.error, "");
    ASSERT_EQ(job.pages, 2);
    printed[model] = PclPrintedChars(job);
    ASSERT_EQ(printed[model].size(), 2u * 7 * 59);
    for (const PclPrintedChar& c : printed[model]) {
      ASSERT_FALSE(std::isnan(c.x) || std::isnan(c.y)) << "a character left where it fell";
    }
    if (model != "office-mono") continue;
    // The second page: one cursor command a line, and nothing else besides
    // font selection, the characters and the page's own commands.
    const int second = job.Find("FF");
    ASSERT_NE(second, -1);
    int moves = 0;
    size_t bytes = 0;
    for (size_t i = static_cast<size_t>(second) + 1; i < job.tokens.size(); ++i) {
      const PclToken& t = job.tokens[i];
      if (t.kind == PclToken::kEscape && t.parameterized == '*' && t.group == 'p' &&
          (t.parameter == 'X' || t.parameter == 'Y')) {
        ++moves;
      }
      if (t.kind == PclToken::kEscape && t.parameter == 'W') ADD_FAILURE() << "a download";
      bytes += t.Text().size() + 1;
    }
    EXPECT_EQ(moves, 2 * 7 + 2) << "x and y for each line and the page's start";
    EXPECT_LT(bytes, 2u * 7 * 59) << "the characters and little more";
  }
  for (size_t i = 0; i < printed["office-mono"].size(); ++i) {
    const PclPrintedChar& mono = printed["office-mono"][i];
    const PclPrintedChar& colour = printed["office-colour"][i];
    ASSERT_EQ(std::make_pair(mono.x, mono.y), std::make_pair(colour.x, colour.y))
        << "character " << i;
  }
}

// Shapes land on their device dots at 600 dpi: a stroked rectangle as an
// encoded polyline through its corners, a filled one as a relative
// rectangle, a line through its two ends.
TEST_F(ZrPrintPcl5e, ShapesLandOnTheirDevicePixels) {
  const std::string script = Write("geometry.json", R"({"pages": [{"operations": [
    {"op": "rectangle", "rect": [72, 144, 216, 288],
     "pen": {"width": 1.2, "color": "#000000"}, "brush": {"color": "#FF0000"}},
    {"op": "rectangle", "rect": [72, 300, 144, 372], "brush": {"color": "#0000FF"}},
    {"op": "line", "from": [36, 50], "to": [200, 50], "pen": {"width": 0, "color": "#000000"}}
  ]}]})");
  for (const std::string model : {"office-mono", "office-colour"}) {
    SCOPED_TRACE(model);
    const PclJob job = Print({"-m", model, script});
    ASSERT_EQ(job.error, "");
    EXPECT_EQ(job.pages, 1);
    // The polylines of the encoded-polyline instructions, each from a
    // pen-up point through the pen-down points after it.
    std::vector<std::vector<PclPoint>> polylines;
    for (const PclToken* pe : job.Gl2("PE")) {
      for (const PclPoint& p : pe->points) {
        if (!p.penDown || polylines.empty()) polylines.emplace_back();
        polylines.back().push_back(p);
      }
    }
    auto has = [&polylines](const std::vector<std::pair<double, double>>& corners) {
      for (const auto& points : polylines) {
        std::vector<std::pair<double, double>> got;
        for (const PclPoint& p : points) got.emplace_back(p.x, p.y);
        if (got == corners) return true;
      }
      return false;
    };
    EXPECT_TRUE(has({{600, 1200}, {1800, 1200}, {1800, 2400}, {600, 2400}, {600, 1200}}))
        << "the stroked rectangle";
    // 50 points are 416.67 dots: the driver's device coordinates are whole.
    EXPECT_TRUE(has({{300, 416}, {1666, 416}})) << "the line";
    bool filled = false;
    const std::vector<const PclToken*> moves = job.Gl2("PU");
    for (const PclToken* rr : job.Gl2("RR")) filled |= rr->parameters == "600,600";
    EXPECT_TRUE(filled) << "the filled rectangle, 600 by 600 dots";
    bool placed = false;
    for (const PclToken* pu : moves) placed |= pu->parameters == "600,2500";
    EXPECT_TRUE(placed) << "the filled rectangle's corner";
  }
}

}  // namespace
