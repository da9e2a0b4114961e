// The dialogs of a shipped model's document sheet say what prints: every
// font, style, shade, colour and angle of the watermark details, the custom
// paper size's unit button, its typed size and its saved name, and the quick
// sets' save, rename, apply and delete. Each choice is made over zrsheets'
// HTTP interface, stored, and the job zrprint prints with the saved record
// is read (the font the watermark is drawn in) or rendered by the printer
// language's interpreter (where only ink shows it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/PclRender.h"
#include "tests/support/TestPrograms.h"
#include "tests/ui/sheets/SheetsDriver.h"
#include "tests/ui/sheets/SheetsSweep.h"
#include "tests/ui/sheets/SheetsWebTestSupport.h"

// A named namespace: the unity build joins this file with the other sheet
// tests, whose helpers live in namespaces of the same names.
namespace shipped_dialog_labels {

using namespace sheets_sweep;
using Json = nlohmann::json;

// A page with only a small box in its top left corner: the watermark is the
// only ink below it.
std::filesystem::path WriteCornerPage(const std::filesystem::path& folder) {
  const std::filesystem::path file = folder / "corner.json";
  std::ofstream(file, std::ios::binary) << R"({"title": "dialogs", "pages": [
    {"operations": [{"op": "rectangle", "rect": [10, 10, 14, 14],
     "brush": {"color": "#000000"}}]}]})";
  return file;
}

constexpr int kRenderDpi = 36;
constexpr int kBelowCorner = 20;  // rows at the render's resolution
// Pixels lighter than this are paper.
constexpr int kFaint = 3;

// The job's first page rendered in colour by the interpreter of its
// language; empty without an interpreter or on failure.
PsRaster RenderInColour(const std::string& job) {
  if (PjlLanguage(job) == "POSTSCRIPT") {
    const std::vector<PsRaster> pages =
        RenderPostScript(PostScriptOfJob(job), kRenderDpi, true, "dialogs");
    return pages.empty() ? PsRaster{} : pages[0];
  }
  const auto& interpreter = PclInterpreter();
  if (!interpreter) return {};
  const std::filesystem::path dir = ProcessTempPath("zr_pcl_dialogs");
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "job.pcl", std::ios::binary) << job;
  EXPECT_EQ(RunProgramCapturingOutput(
                *interpreter,
                {"gpcl6", "-dNOPAUSE", "-dBATCH", "-dQUIET", "-dSAFER", "-sDEVICE=ppmraw",
                 "-r" + std::to_string(kRenderDpi),
                 "-sOutputFile=" + (dir / "page-%03d.ppm").string(), (dir / "job.pcl").string()},
                dir / "log.txt"),
            0);
  const std::vector<PsRaster> pages = ReadPnmPages(dir, "page-", ".ppm", 3);
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return pages.empty() ? PsRaster{} : pages[0];
}

// What the watermark's ink measures on the rendered page: its bounding box,
// its summed darkness, its mean colour, and how far its top leans right of
// its bottom (as a share of its height).
struct WatermarkInk {
  int left = -1, top = -1, right = -1, bottom = -1;
  int64_t darkness = 0;
  double red = 0, green = 0, blue = 0;
  double lean = 0;
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
};

WatermarkInk MeasureInk(const std::string& job) {
  WatermarkInk ink;
  const PsRaster page = RenderInColour(job);
  if (page.width == 0) return ink;
  const auto darkness = [&](int x, int y) {
    int sum = 0;
    for (int c = 0; c < page.channels; ++c) sum += 255 - page.At(x, y, c);
    return sum / page.channels;
  };
  int64_t pixels = 0;
  for (int y = kBelowCorner; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x) {
      const int dark = darkness(x, y);
      if (dark < kFaint) continue;
      ink.darkness += dark;
      ++pixels;
      ink.red += page.At(x, y, 0);
      ink.green += page.At(x, y, page.channels > 1 ? 1 : 0);
      ink.blue += page.At(x, y, page.channels > 1 ? 2 : 0);
      if (ink.left < 0 || x < ink.left) ink.left = x;
      if (ink.top < 0) ink.top = y;
      ink.right = std::max(ink.right, x);
      ink.bottom = y;
    }
  if (pixels == 0) return ink;
  ink.red /= pixels;
  ink.green /= pixels;
  ink.blue /= pixels;
  // The mean column of the ink in the top and the bottom quarter of the box.
  const auto meanColumn = [&](int from, int to) {
    double sum = 0, weight = 0;
    for (int y = from; y < to; ++y)
      for (int x = ink.left; x <= ink.right; ++x) {
        const int dark = darkness(x, y);
        if (dark < kFaint) continue;
        sum += static_cast<double>(x) * dark;
        weight += dark;
      }
    return weight > 0 ? sum / weight : 0;
  };
  const int quarter = std::max(1, ink.Height() / 4);
  ink.lean = (meanColumn(ink.top, ink.top + quarter) -
              meanColumn(ink.bottom + 1 - quarter, ink.bottom + 1)) /
             ink.Height();
  return ink;
}

// Measured once a job: the rows compare each job with the one printed
// before the choice.
WatermarkInk MeasureWatermark(const std::string& job) {
  static std::map<std::string, WatermarkInk> measured;
  const auto found = measured.find(job);
  if (found != measured.end()) return found->second;
  if (measured.size() > 8) measured.clear();
  const WatermarkInk ink = MeasureInk(job);
  return measured[job] = ink;
}

// The colour the watermark's ink has: the channels well above the others
// name it; none (all about alike) is grey.
std::string InkColour(const WatermarkInk& ink) {
  const double high = std::max({ink.red, ink.green, ink.blue});
  const double low = std::min({ink.red, ink.green, ink.blue});
  if (high - low < 60) return "Grey";
  const double middle = (high + low) / 2;
  const bool r = ink.red > middle, g = ink.green > middle, b = ink.blue > middle;
  if (r && g && !b) return "Yellow";
  if (g && b && !r) return "Cyan";
  if (r && b && !g) return "Magenta";
  if (r && !g && !b) return "Red";
  if (g && !r && !b) return "Green";
  if (b && !r && !g) return "Blue";
  return "Grey";
}

// The mono model prints every colour grey.
template <const char* kColour>
bool PrintsInColour(const std::string& job, const std::string&) {
  const WatermarkInk ink = MeasureWatermark(job);
  const std::string expected = PjlLanguage(job) == "PCL" ? "Grey" : kColour;
  return ink.darkness > 0 && InkColour(ink) == expected;
}
constexpr char kGrey[] = "Grey", kRed[] = "Red", kYellow[] = "Yellow", kGreen[] = "Green",
               kCyan[] = "Cyan", kBlue[] = "Blue", kMagenta[] = "Magenta";

// The shades, walked in list order (lightest first): each prints darker
// than the one before it. The list's order is the rows' order, so each row
// keeps its darkness for the next.
std::vector<int64_t>& ShadesSoFar() {
  static std::vector<int64_t> shades;
  return shades;
}
// The lightest shade is white: grey text of that shade puts no ink down.
bool FirstShadeIsWhite(const std::string& job, const std::string&) {
  ShadesSoFar() = {MeasureWatermark(job).darkness};
  return ShadesSoFar().back() == 0;
}
bool DarkerThanTheShadeBefore(const std::string& job, const std::string&) {
  const int64_t darkness = MeasureWatermark(job).darkness;
  const bool darker = !ShadesSoFar().empty() && darkness > ShadesSoFar().back();
  ShadesSoFar().push_back(darkness);
  return darker;
}

// Styles against the regular face the window was set up with: bold puts at
// least a sixth more ink down, italic leans the text's top further right.
bool Heavier(const WatermarkInk& ink, const WatermarkInk& regular) {
  return ink.darkness * 6 > regular.darkness * 7;
}
bool Leans(const WatermarkInk& ink, const WatermarkInk& regular) {
  return ink.lean - regular.lean > 0.06;
}
template <bool kBold, bool kItalic>
bool PrintsStyle(const std::string& job, const std::string& before) {
  const WatermarkInk ink = MeasureWatermark(job), regular = MeasureWatermark(before);
  return ink.darkness > 0 && Heavier(ink, regular) == kBold && Leans(ink, regular) == kItalic;
}

// Angles: horizontal text is wide and short, the page's diagonal about as
// tall as wide, 90 degrees tall and narrow.
bool PrintsHorizontal(const std::string& job, const std::string&) {
  const WatermarkInk ink = MeasureWatermark(job);
  return ink.darkness > 0 && ink.Width() > 3 * ink.Height();
}
bool PrintsDiagonal(const std::string& job, const std::string&) {
  const WatermarkInk ink = MeasureWatermark(job);
  return ink.darkness > 0 && ink.Height() * 10 > ink.Width() * 6 &&
         ink.Height() * 6 < ink.Width() * 12;
}
bool PrintsUpright(const std::string& job, const std::string&) {
  const WatermarkInk ink = MeasureWatermark(job);
  return ink.darkness > 0 && ink.Height() > 3 * ink.Width();
}

// The bytes of the font file the system's font lookup gives for `face`: the
// one fc-match names. Empty when there is no fc-match.
std::string FontFileFor(const std::string& face) {
  const auto match = FindOnPath("fc-match");
  if (!match) return {};
  const std::filesystem::path answer = ProcessTempPath("zr_dialogs_fc_match.txt");
  if (RunProgramCapturingOutput(*match, {"fc-match", "-f", "%{file}", face + ":regular"}, answer) !=
      0)
    return {};
  return ReadWholeFile(ReadWholeFile(answer));
}

std::string HexOf(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (const char c : bytes) {
    hex += kDigits[static_cast<uint8_t>(c) >> 4];
    hex += kDigits[static_cast<uint8_t>(c) & 15];
  }
  return hex;
}

// The 'head' table's created and modified dates (16 bytes at offset 20): a
// mark of one font file that a downloaded Type 42 font keeps.
std::string HeadDates(const std::string& font) {
  if (font.size() < 12) return {};
  const auto read = [&](size_t at, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
      value = value << 8 | static_cast<uint8_t>(font[at + static_cast<size_t>(i)]);
    return value;
  };
  const uint32_t tables = read(4, 2);
  for (uint32_t table = 0; table < tables && 12 + 16 * (table + 1) <= font.size(); ++table) {
    const size_t entry = 12 + 16 * static_cast<size_t>(table);
    if (font.compare(entry, 4, "head") != 0) continue;
    const size_t offset = read(entry + 8, 4);
    if (offset + 36 > font.size()) return {};
    return font.substr(offset + 20, 16);
  }
  return {};
}

// Whether the watermark is drawn in `face`: the PCL jobs name their
// downloaded font after the face (the PCL XL name with its "0TT" prefix),
// with no longer face name following; the PostScript job downloads the
// face's TrueType file as a Type 42 font, whose 'head' table is the file's.
template <const char* kFace>
bool DrawnInFace(const std::string& job, const std::string&) {
  // A face with no file of its own is drawn in the one the lookup puts in
  // its place ("Arial" in the metric-alike "Liberation Sans" here).
  const std::string font = FontFileFor(kFace);
  if (PjlLanguage(job) == "POSTSCRIPT") {
    std::string hex;
    for (const char c : PostScriptOfJob(job))
      if (c != '\r' && c != '\n') hex += c;
    const std::string dates = HeadDates(font);
    return !dates.empty() && hex.find(HexOf(dates)) != std::string::npos;
  }
  std::vector<std::string> faces = {kFace};
  if (std::string(kFace) == "Arial") faces.push_back("Liberation Sans");
  for (const std::string& face : faces)
    for (size_t at = job.find(face); at != std::string::npos; at = job.find(face, at + 1)) {
      const size_t end = at + face.size();
      if (end < job.size() && job[end] != ' ' && !std::isalnum(static_cast<uint8_t>(job[end])))
        return true;
    }
  return false;
}
constexpr char kArial[] = "Arial", kDejaVuSans[] = "DejaVu Sans",
               kDejaVuSansMono[] = "DejaVu Sans Mono", kDejaVuSerif[] = "DejaVu Serif",
               kLiberationMono[] = "Liberation Mono", kLiberationSans[] = "Liberation Sans",
               kLiberationSerif[] = "Liberation Serif";

constexpr const char* kDetails = "Watermark Details";
constexpr int kFonts = 5012, kStyles = 5019, kShades = 5014, kColours = 5027;
constexpr int kDiagonal = 5008, kHorizontal = 5009, kAngle = 5021, kAngleDegrees = 5022;

const SweepRow kWatermarkRows[] = {
    {kDetails, kFonts, "Arial", DrawnInFace<kArial>, "the watermark in Arial (or its stand-in)"},
    {kDetails, kFonts, "DejaVu Sans", DrawnInFace<kDejaVuSans>, "the watermark in DejaVu Sans"},
    {kDetails, kFonts, "DejaVu Sans Mono", DrawnInFace<kDejaVuSansMono>,
     "the watermark in DejaVu Sans Mono"},
    {kDetails, kFonts, "DejaVu Serif", DrawnInFace<kDejaVuSerif>, "the watermark in DejaVu Serif"},
    {kDetails, kFonts, "Liberation Mono", DrawnInFace<kLiberationMono>,
     "the watermark in Liberation Mono"},
    {kDetails, kFonts, "Liberation Sans", DrawnInFace<kLiberationSans>,
     "the watermark in Liberation Sans"},
    {kDetails, kFonts, "Liberation Serif", DrawnInFace<kLiberationSerif>,
     "the watermark in Liberation Serif"},
    {kDetails, kStyles, "Regular", PrintsStyle<false, false>, "upright text of regular weight",
     true},
    {kDetails, kStyles, "Bold", PrintsStyle<true, false>, "heavier upright text", true},
    {kDetails, kStyles, "Italic", PrintsStyle<false, true>, "slanted text of regular weight", true},
    {kDetails, kStyles, "Bold Italic", PrintsStyle<true, true>, "heavier slanted text", true},
    {kDetails, kShades, "White", FirstShadeIsWhite, "no ink (grey of lightness 255)", true},
    {kDetails, kShades, "Very light", DarkerThanTheShadeBefore, "darker than White", true},
    {kDetails, kShades, "Light", DarkerThanTheShadeBefore, "darker than Very light", true},
    {kDetails, kShades, "Medium light", DarkerThanTheShadeBefore, "darker than Light", true},
    {kDetails, kShades, "Medium", DarkerThanTheShadeBefore, "darker than Medium light", true},
    {kDetails, kShades, "Medium dark", DarkerThanTheShadeBefore, "darker than Medium", true},
    {kDetails, kShades, "Dark", DarkerThanTheShadeBefore, "darker than Medium dark", true},
    {kDetails, kShades, "Very dark", DarkerThanTheShadeBefore, "darker than Dark", true},
    {kDetails, kShades, "Darkest", DarkerThanTheShadeBefore, "darker than Very dark", true},
    {kDetails, kColours, "Grey", PrintsInColour<kGrey>, "grey ink", true},
    {kDetails, kColours, "Red", PrintsInColour<kRed>, "red ink (grey on mono)", true},
    {kDetails, kColours, "Yellow", PrintsInColour<kYellow>, "yellow ink (grey on mono)", true},
    {kDetails, kColours, "Green", PrintsInColour<kGreen>, "green ink (grey on mono)", true},
    {kDetails, kColours, "Cyan", PrintsInColour<kCyan>, "cyan ink (grey on mono)", true},
    {kDetails, kColours, "Blue", PrintsInColour<kBlue>, "blue ink (grey on mono)", true},
    {kDetails, kColours, "Magenta", PrintsInColour<kMagenta>, "magenta ink (grey on mono)", true},
    {kDetails, kDiagonal, "Diagonal", PrintsDiagonal, "text along the page's diagonal", true},
    {kDetails, kHorizontal, "Horizontal", PrintsHorizontal, "text across the page", true},
    // The angle edit shows 0 once Horizontal was chosen, and the radio button
    // prints the angle the edit shows.
    {kDetails, kAngle, "Angle:", PrintsHorizontal, "text at the 0 degrees the edit shows", true},
};

constexpr int kWatermarkList = 6011, kWatermarkEdit = 6013;

// Chooses the CONFIDENTIAL watermark and sets its details to what the rows
// measure against: darkest grey, regular, horizontal.
void SetUpWatermark(SheetsDriver& sheets) {
  ASSERT_TRUE(sheets.Choose(kWatermarkList, "CONFIDENTIAL")) << sheets.Problem();
  ASSERT_TRUE(sheets.Click(kWatermarkEdit)) << sheets.Problem();
  const int dialog = sheets.TopDialog();
  const auto select = [&](int control, const std::string& text) {
    const Json items = sheets.Control(control, true).value("items", Json::array());
    for (size_t index = 0; index < items.size(); ++index)
      if (items[index] == text)
        return sheets.Act({{"action", "select"},
                           {"dialog", dialog},
                           {"control", control},
                           {"index", static_cast<int>(index)}});
    return false;
  };
  ASSERT_TRUE(select(kShades, "Darkest")) << sheets.Problem();
  ASSERT_TRUE(select(kColours, "Grey")) << sheets.Problem();
  ASSERT_TRUE(select(kStyles, "Regular")) << sheets.Problem();
  ASSERT_TRUE(sheets.ClickInDialog(kHorizontal)) << sheets.Problem();
  ASSERT_TRUE(sheets.ClickInDialog(kDialogOk)) << sheets.Problem();
  ASSERT_TRUE(sheets.Act({{"action", "apply"}})) << sheets.Problem();
}

// "White" is white in colour as in grey: on the colour models the
// CONFIDENTIAL watermark in red of shade White puts no ink down on
// an empty part of the page, judged by the interpreter of the job's
// language, while Medium prints the colour.
TEST(ShippedDialogLabelsTest, WhiteWatermarkPutsNoInkDownInColour) {
  for (const char* model : {"office-colour", "office-colour-ps"}) {
    SCOPED_TRACE(model);
    if (!(std::string(model) == "office-colour-ps" ? GhostscriptAvailable()
                                                   : PclInterpreterAvailable()))
      continue;
    SheetsWebEnvironment environment(SheetsWebEnvironment::Pixels::kNone);
    const std::filesystem::path script = WriteCornerPage(environment.Work());
    ASSERT_TRUE(environment.StartSheets(true, ShippedModelFile(model)))
        << environment.SheetsErrors();
    SheetsDriver sheets(environment);
    ASSERT_TRUE(sheets.Open("document")) << sheets.Problem();
    SetUpWatermark(sheets);
    const struct {
      const char* colour;
      const char* shade;
      const char* ink;  // the colour the ink has; none: no ink
    } cases[] = {{"Red", "White", nullptr}, {"Red", "Medium", kRed}};
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.colour) + ", " + c.shade);
      ASSERT_TRUE(sheets.Click(kWatermarkEdit)) << sheets.Problem();
      const int dialog = sheets.TopDialog();
      for (const auto& [control, text] : {std::pair{kColours, c.colour}, {kShades, c.shade}}) {
        const Json items = sheets.Control(control, true).value("items", Json::array());
        const auto entry = std::find(items.begin(), items.end(), text);
        ASSERT_NE(entry, items.end()) << text;
        ASSERT_TRUE(sheets.Act({{"action", "select"},
                                {"dialog", dialog},
                                {"control", control},
                                {"index", static_cast<int>(entry - items.begin())}}))
            << sheets.Problem();
      }
      ASSERT_TRUE(sheets.ClickInDialog(kDialogOk)) << sheets.Problem();
      ASSERT_TRUE(sheets.Act({{"action", "apply"}})) << sheets.Problem();
      const WatermarkInk ink = MeasureInk(PrintExpectingJob(environment, script));
      if (c.ink == nullptr) {
        EXPECT_EQ(ink.darkness, 0) << "ink from " << ink.left << ", " << ink.top;
      } else {
        EXPECT_GT(ink.darkness, 0);
        EXPECT_EQ(InkColour(ink), c.ink);
      }
    }
    ASSERT_TRUE(sheets.Act({{"action", "cancel"}})) << sheets.Problem();
    EXPECT_EQ(environment.StopSheets(), 0) << environment.SheetsErrors();
  }
}

// Each font, style, shade, colour and angle of the watermark details, chosen
// for the CONFIDENTIAL watermark, prints the watermark as its label says.
class ShippedWatermarkLabelsTest : public testing::TestWithParam<size_t> {};

TEST_P(ShippedWatermarkLabelsTest, EveryWatermarkDetailPrintsWhatItsLabelSays) {
  const char* const model = kShippedModels[GetParam()];
  SheetsWebEnvironment environment(SheetsWebEnvironment::Pixels::kNone);
  const std::filesystem::path script = WriteCornerPage(environment.Work());
  ASSERT_TRUE(environment.StartSheets(true, ShippedModelFile(model))) << environment.SheetsErrors();
  SheetsDriver sheets(environment);
  ASSERT_TRUE(sheets.Open("document")) << sheets.Problem();
  SetUpWatermark(sheets);
  const auto print = [&] { return PrintExpectingJob(environment, script); };
  SweepWindowChoices(sheets, {kDetails, kWatermarkEdit, true}, kWatermarkRows, print, model);
  ASSERT_TRUE(sheets.Act({{"action", "cancel"}})) << sheets.Problem();
  EXPECT_EQ(environment.StopSheets(), 0) << environment.SheetsErrors();
}

// One model a test, so that the models' sweeps run side by side.
INSTANTIATE_TEST_SUITE_P(Models, ShippedWatermarkLabelsTest,
                         testing::Range<size_t>(0, std::size(kShippedModels)),
                         ShippedModelTestName);

constexpr int kWatermarkNames = 5002, kNewWatermark = 5003, kDeleteWatermark = 5004,
              kWatermarkText = 5006;

// A new watermark's typed text prints (a short word: narrower ink than
// CONFIDENTIAL's, and the PostScript string itself), the angle typed for
// it prints at that angle, and once deleted it is gone from the page's list
// and the job prints no watermark.
TEST(ShippedDialogLabelsTest, NewWatermarkPrintsItsTextAndAngleAndDeleteRemovesIt) {
  for (const char* model : kShippedModels) {
    SCOPED_TRACE(model);
    if (!(std::string(model) == "office-colour-ps" ? GhostscriptAvailable()
                                                   : PclInterpreterAvailable()))
      continue;
    SheetsWebEnvironment environment(SheetsWebEnvironment::Pixels::kNone);
    const std::filesystem::path script = WriteCornerPage(environment.Work());
    ASSERT_TRUE(environment.StartSheets(true, ShippedModelFile(model)))
        << environment.SheetsErrors();
    SheetsDriver sheets(environment);
    ASSERT_TRUE(sheets.Open("document")) << sheets.Problem();
    const auto print = [&] {
      EXPECT_TRUE(sheets.Act({{"action", "apply"}})) << sheets.Problem();
      return PrintExpectingJob(environment, script);
    };
    const auto details = [&](const auto& work) {
      ASSERT_TRUE(sheets.Click(kWatermarkEdit)) << sheets.Problem();
      work();
      ASSERT_TRUE(sheets.ClickInDialog(kDialogOk)) << sheets.Problem();
    };

    ASSERT_TRUE(sheets.Choose(kWatermarkList, "CONFIDENTIAL")) << sheets.Problem();
    details([&] { ASSERT_TRUE(sheets.ClickInDialog(kHorizontal)) << sheets.Problem(); });
    const WatermarkInk confidential = MeasureWatermark(print());

    details([&] {
      ASSERT_TRUE(sheets.ClickInDialog(kNewWatermark)) << sheets.Problem();
      ASSERT_TRUE(sheets.TypeInDialog(kWatermarkText, "PAID")) << sheets.Problem();
      ASSERT_TRUE(sheets.ClickInDialog(kHorizontal)) << sheets.Problem();
      EXPECT_EQ(sheets.Control(kWatermarkNames, true).value("items", Json::array()).back(), "PAID");
    });
    EXPECT_EQ(sheets.Control(kWatermarkList).value("text", ""), "PAID") << "the new one chosen";
    std::string job = print();
    const WatermarkInk paid = MeasureWatermark(job);
    EXPECT_TRUE(PrintsHorizontal(job, job));
    EXPECT_GT(paid.darkness, 0);
    EXPECT_LT(paid.Width() * 2, confidential.Width()) << "four letters, not twelve";
    if (PjlLanguage(job) == "POSTSCRIPT") {
      EXPECT_TRUE(PostScriptHas(job, "(PAID)"));
    }

    details([&] {
      ASSERT_TRUE(sheets.ClickInDialog(kAngle)) << sheets.Problem();
      ASSERT_TRUE(sheets.TypeInDialog(kAngleDegrees, "90")) << sheets.Problem();
    });
    job = print();
    EXPECT_TRUE(PrintsUpright(job, job)) << "the typed 90 degrees";

    details([&] {
      const Json names = sheets.Control(kWatermarkNames, true).value("items", Json::array());
      ASSERT_TRUE(sheets.Act({{"action", "select"},
                              {"dialog", sheets.TopDialog()},
                              {"control", kWatermarkNames},
                              {"index", static_cast<int>(names.size()) - 1}}))
          << sheets.Problem();
      ASSERT_TRUE(sheets.ClickInDialog(kDeleteWatermark)) << sheets.Problem();
      ASSERT_TRUE(sheets.Act({{"action", "answer"}, {"button", kDialogOk}})) << sheets.Problem();
    });
    const Json names = sheets.Control(kWatermarkList).value("items", Json::array());
    EXPECT_EQ(std::find(names.begin(), names.end(), "PAID"), names.end()) << names.dump();
    EXPECT_EQ(sheets.Control(kWatermarkList).value("text", ""), "(none)");
    EXPECT_EQ(MeasureWatermark(print()).darkness, 0) << "no watermark once deleted";
    ASSERT_TRUE(sheets.Act({{"action", "cancel"}})) << sheets.Problem();
    EXPECT_EQ(environment.StopSheets(), 0) << environment.SheetsErrors();
  }
}

constexpr int kCustomSize = 2016, kPaperSizes = 2015, kPaperSizeText = 2014;
constexpr int kSizeName = 2050, kSaveSize = 2051, kUnit = 2052, kUseThisSize = 8;
constexpr int kWidth = 11411, kHeight = 11421, kWidthInches = 11430, kWidthMillimetres = 11432;

// The rendered size of the job's first page in points (a pixel a point).
std::pair<int, int> PageSizeInPoints(const std::string& job) {
  const std::vector<PsRaster> pages = RenderJob(job, 72, "dialogs-size");
  if (pages.empty()) return {0, 0};
  return {pages[0].width, pages[0].height};
}

// The custom paper size dialog: the unit button says the unit it switches
// the edits to, and they follow; a size typed in millimetres and saved under
// a name shows in the Paper list and, used, prints on paper of that size.
TEST(ShippedDialogLabelsTest, CustomPaperSizeButtonsDoWhatTheySay) {
  for (const char* model : kShippedModels) {
    SCOPED_TRACE(model);
    SheetsWebEnvironment environment(SheetsWebEnvironment::Pixels::kNone);
    const std::filesystem::path script = WriteCornerPage(environment.Work());
    ASSERT_TRUE(environment.StartSheets(true, ShippedModelFile(model)))
        << environment.SheetsErrors();
    SheetsDriver sheets(environment);
    ASSERT_TRUE(sheets.Open("document")) << sheets.Problem();
    ASSERT_TRUE(sheets.Click(kCustomSize)) << sheets.Problem();
    const auto shown = [&](int control) { return sheets.Control(control, true); };
    // Letter in inches at first (the locale's unit here).
    ASSERT_TRUE(shown(kWidthInches).value("visible", false));
    EXPECT_EQ(shown(kWidth).value("text", ""), "8.50");
    EXPECT_EQ(shown(kUnit).value("text", ""), "Use mm");
    ASSERT_TRUE(sheets.ClickInDialog(kUnit)) << sheets.Problem();
    EXPECT_TRUE(shown(kWidthMillimetres).value("visible", false));
    EXPECT_FALSE(shown(kWidthInches).value("visible", true));
    EXPECT_EQ(shown(kWidth).value("text", ""), "216");
    EXPECT_EQ(shown(kHeight).value("text", ""), "279");
    EXPECT_EQ(shown(kUnit).value("text", ""), "Use inches");
    ASSERT_TRUE(sheets.ClickInDialog(kUnit)) << sheets.Problem();
    EXPECT_EQ(shown(kWidth).value("text", ""), "8.50");
    EXPECT_EQ(shown(kUnit).value("text", ""), "Use mm");
    ASSERT_TRUE(sheets.ClickInDialog(kUnit)) << sheets.Problem();

    ASSERT_TRUE(sheets.TypeInDialog(kWidth, "100")) << sheets.Problem();
    ASSERT_TRUE(sheets.TypeInDialog(kHeight, "150")) << sheets.Problem();
    EXPECT_EQ(shown(kWidth).value("text", ""), "100");
    EXPECT_EQ(shown(kHeight).value("text", ""), "150");
    ASSERT_TRUE(sheets.TypeInDialog(kSizeName, "Postcard")) << sheets.Problem();
    EXPECT_EQ(shown(kSaveSize).value("text", ""), "Save");
    ASSERT_TRUE(sheets.ClickInDialog(kSaveSize)) << sheets.Problem();
    EXPECT_EQ(shown(kSizeName).value("items", Json::array()), Json::array({"Postcard"}));
    EXPECT_EQ(shown(kSaveSize).value("text", ""), "Delete") << "a saved size is selected";
    ASSERT_TRUE(sheets.ClickInDialog(kUseThisSize)) << sheets.Problem();
    EXPECT_TRUE(sheets.State()["sheet"]["dialogs"].empty()) << "Use This Size closes the dialog";
    EXPECT_EQ(sheets.Control(kPaperSizes).value("text", ""), "Postcard");
    EXPECT_EQ(sheets.Control(kPaperSizeText).value("text", ""), "150 x 100 mm");
    ASSERT_TRUE(sheets.Act({{"action", "apply"}})) << sheets.Problem();
    std::string problem;
    const std::string job = PrintWithRecord(environment, script, &problem);
    ASSERT_FALSE(job.empty()) << problem;
    EXPECT_TRUE(PjlSets(job, "PAPER=CUSTOM"));
    if (PjlLanguage(job) == "POSTSCRIPT" ? GhostscriptAvailable() : PclInterpreterAvailable()) {
      // 100 by 150 mm is 283.5 by 425.2 points.
      const auto [width, height] = PageSizeInPoints(job);
      EXPECT_NEAR(width, 283, 2);
      EXPECT_NEAR(height, 425, 2);
    }
    ASSERT_TRUE(sheets.Act({{"action", "cancel"}})) << sheets.Problem();
    EXPECT_EQ(environment.StopSheets(), 0) << environment.SheetsErrors();
  }
}

constexpr int kQuickSets = 1011, kQuickSetButton = 1012, kBothSides = 3011;

// The quick sets at the foot of the pages: the button says what a click does
// (Save a typed name, Rename the stored set whose name is edited, Delete the
// chosen one), a saved and renamed set printed again after the settings
// changed prints the job it was saved from, and Delete removes it.
TEST(ShippedDialogLabelsTest, QuickSetButtonSaysWhatItDoesAndTheSetPrintsItsJob) {
  for (const char* model : kShippedModels) {
    SCOPED_TRACE(model);
    SheetsWebEnvironment environment(SheetsWebEnvironment::Pixels::kNone);
    const std::filesystem::path script = WriteCornerPage(environment.Work());
    ASSERT_TRUE(environment.StartSheets(true, ShippedModelFile(model)))
        << environment.SheetsErrors();
    SheetsDriver sheets(environment);
    ASSERT_TRUE(sheets.Open("document")) << sheets.Problem();
    const auto print = [&] {
      EXPECT_TRUE(sheets.Act({{"action", "apply"}})) << sheets.Problem();
      return PrintExpectingJob(environment, script);
    };
    const auto button = [&] { return sheets.Control(kQuickSetButton).value("text", ""); };
    const auto names = [&] { return sheets.Control(kQuickSets).value("items", Json::array()); };
    const auto listed = [&](const std::string& name) {
      const Json items = names();
      return std::find(items.begin(), items.end(), name) != items.end();
    };
    const auto type = [&](const std::string& name) {
      return sheets.Act({{"action", "type"},
                         {"page", sheets.PageOf(kQuickSets)},
                         {"control", kQuickSets},
                         {"text", name}});
    };

    EXPECT_EQ(sheets.Control(kQuickSets).value("text", ""), "Factory Defaults");
    EXPECT_FALSE(sheets.Control(kQuickSetButton).value("enabled", true))
        << "the factory defaults cannot be deleted";
    ASSERT_TRUE(sheets.Click(kBothSides)) << sheets.Problem();
    EXPECT_EQ(button(), "Save") << "settings of no quick set";
    ASSERT_TRUE(type("Duplex job")) << sheets.Problem();
    EXPECT_EQ(button(), "Save");
    ASSERT_TRUE(sheets.Click(kQuickSetButton)) << sheets.Problem();
    EXPECT_EQ(names().back(), "Duplex job");
    EXPECT_EQ(button(), "Delete") << "the saved set is chosen";

    ASSERT_TRUE(type("Both sides")) << sheets.Problem();
    EXPECT_EQ(button(), "Rename");
    ASSERT_TRUE(sheets.Click(kQuickSetButton)) << sheets.Problem();
    EXPECT_EQ(names().back(), "Both sides");
    EXPECT_FALSE(listed("Duplex job")) << names().dump();
    EXPECT_EQ(button(), "Delete");

    ASSERT_TRUE(sheets.Click(kBothSides)) << sheets.Problem();
    EXPECT_EQ(sheets.Control(kQuickSets).value("text", ""), "Untitled");
    EXPECT_FALSE(PjlSets(print(), "DUPLEX=ON")) << "one-sided once changed";
    ASSERT_TRUE(sheets.Choose(kQuickSets, "Both sides")) << sheets.Problem();
    EXPECT_TRUE(sheets.Checked(kBothSides));
    EXPECT_TRUE(PjlSets(print(), "DUPLEX=ON")) << "the quick set's two-sided job";

    ASSERT_TRUE(sheets.Click(kQuickSetButton)) << sheets.Problem();
    ASSERT_TRUE(sheets.State()["sheet"]["box"].is_object()) << "Delete asks first";
    ASSERT_TRUE(sheets.Act({{"action", "answer"}, {"button", kDialogOk}})) << sheets.Problem();
    EXPECT_FALSE(listed("Both sides")) << names().dump();
    EXPECT_EQ(sheets.Control(kQuickSets).value("text", ""), "Untitled");
    EXPECT_EQ(button(), "Save");
    ASSERT_TRUE(sheets.Act({{"action", "ok"}})) << sheets.Problem();
    // The next session neither lists the deleted set nor shows it chosen.
    ASSERT_TRUE(sheets.Open("document")) << sheets.Problem();
    EXPECT_FALSE(listed("Both sides")) << names().dump();
    EXPECT_NE(sheets.Control(kQuickSets).value("text", ""), "Both sides");
    ASSERT_TRUE(sheets.Act({{"action", "cancel"}})) << sheets.Problem();
    EXPECT_EQ(environment.StopSheets(), 0) << environment.SheetsErrors();
  }
}

}  // namespace shipped_dialog_labels
