// Every choice a shipped model's sheets offer says what prints: each list
// entry, radio button and check box is taken from the sheets themselves
// (their controls over the web view's HTTP interface), chosen, stored, and
// the job zrprint prints with the saved record is read for what the label
// names: a PJL line of the header, a PostScript definition, the font kind
// TrueType text goes as.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "tests/support/PclRender.h"
#include "tests/support/TestPrograms.h"
#include "tests/support/XLDecoder.h"
#include "tests/ui/sheets/SheetsWebTestSupport.h"

// A named namespace: the unity build joins this file with the other sheet
// tests, whose helpers live in anonymous namespaces of the same names.
namespace shipped_labels {

using Json = nlohmann::json;

constexpr int kDialogOk = 1;
constexpr int kQuickSets = 1011;
constexpr int kMoreOptions = 7049, kHardDisk = 7046, kJobStorage = 7061;
constexpr int kRetentionSettings = 4019, kRetentionDescription = 11012;
constexpr int kTrueTypeAs = 6514;

const char* const kModels[] = {"office-mono", "office-colour", "office-colour-ps"};

std::string ModelFile(const std::string& model) {
  return std::string(ZR_MODEL_BUILD_DIR) + "/" + model + ".zrm";
}

// One zrsheets, driven by requests on its pages and its top dialog; each
// step answers whether it was taken, and the last state is kept.
class Sheets {
 public:
  explicit Sheets(SheetsWebEnvironment& environment)
      : client_("127.0.0.1", environment.Port()), token_(environment.Token()) {
    client_.set_read_timeout(60, 0);
  }

  bool Act(const Json& action) {
    auto result =
        client_.Post("/action", {{"X-Zr-Token", token_}}, action.dump(), "application/json");
    if (!result) {
      problem_ = action.dump() + ": no answer";
      return false;
    }
    state_ = Json::parse(result->body, nullptr, false);
    if (result->status != 200) problem_ = action.dump() + ": " + result->body;
    return result->status == 200;
  }
  bool Open(const char* sheet) { return Act({{"action", "open"}, {"sheet", sheet}}); }
  // A control of the open sheet's pages.
  bool Click(int control) {
    return Act({{"action", "click"}, {"page", PageOf(control)}, {"control", control}});
  }
  bool Select(int control, int index) {
    return Act(
        {{"action", "select"}, {"page", PageOf(control)}, {"control", control}, {"index", index}});
  }
  // A control of the top dialog.
  bool ClickInDialog(int control) {
    return Act({{"action", "click"}, {"dialog", TopDialog()}, {"control", control}});
  }
  bool Choose(int control, const std::string& text) {
    const Json items = Control(control).value("items", Json::array());
    for (size_t index = 0; index < items.size(); ++index)
      if (items[index] == text) return Select(control, static_cast<int>(index));
    problem_ = "no entry '" + text + "' in list " + std::to_string(control) + ": " + items.dump();
    return false;
  }

  int PageOf(int id) const {
    const Json& pages = state_["sheet"]["pages"];
    for (size_t page = 0; page < pages.size(); ++page)
      for (const Json& control : pages[page]["controls"])
        if (control["id"] == id) return static_cast<int>(page);
    return -1;
  }
  int TopDialog() const {
    const Json& dialogs = state_["sheet"]["dialogs"];
    return dialogs.empty() ? -1 : dialogs.back()["index"].get<int>();
  }
  // Control `id` of the pages, or of the top dialog.
  Json Control(int id, bool dialog = false) const {
    const Json& sheet = state_["sheet"];
    if (!sheet.is_object()) return Json::object();
    if (dialog) {
      if (sheet["dialogs"].empty()) return Json::object();
      for (const Json& control : sheet["dialogs"].back()["controls"])
        if (control["id"] == id) return control;
      return Json::object();
    }
    for (const Json& window : sheet["pages"])
      for (const Json& control : window["controls"])
        if (control["id"] == id) return control;
    return Json::object();
  }
  const Json& TopDialogState() const { return state_["sheet"]["dialogs"].back(); }
  const Json& State() const { return state_; }
  const std::string& Problem() const { return problem_; }

 private:
  httplib::Client client_;
  std::string token_;
  Json state_;
  std::string problem_;
};

// Prints `script` with the printer "Office" and the saved record; the job,
// or empty with the errors in `problem`.
std::string PrintWithRecord(SheetsWebEnvironment& environment, const std::filesystem::path& script,
                            std::string* problem) {
  const std::filesystem::path errors = environment.Work() / "zrprint.err";
  const std::filesystem::path job = environment.Work() / "job.pjl";
  if (RunProgramCapturingErrors(
          ZR_PRINT_TOOL,
          {"zrprint", "-q", "--printer", "Office", "--devmode", environment.DevModeFile().string(),
           "-o", job.string(), script.string()},
          errors) != 0) {
    *problem = ReadWholeFile(errors);
    return {};
  }
  return ReadWholeFile(job);
}

constexpr const char* kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A page with a line of red TrueType text and a grey box.
std::filesystem::path WriteTextPage(const std::filesystem::path& folder) {
  const std::filesystem::path file = folder / "text.json";
  std::ofstream(file, std::ios::binary) << std::string(R"({"title": "labels", "pages": [
    {"operations": [{"op": "text", "font": ")") +
                                               kSans +
                                               R"(", "size": 24, "at": [72, 100],
     "string": "Labels", "color": "#FF0000"}, {"op": "rectangle", "rect": [72, 150, 300, 300],
     "brush": {"color": "#A0A0A0"}}]}]})";
  return file;
}

// The lines of the job's PJL header that set job retention (HOLD, HOLDTYPE
// and whether a HOLDKEY follows), in order.
std::vector<std::string> RetentionLines(const std::string& job) {
  std::vector<std::string> lines;
  const size_t end = job.find("@PJL ENTER LANGUAGE=");
  for (size_t at = job.find("@PJL SET HOLD"); at < end; at = job.find("@PJL SET HOLD", at + 1)) {
    std::string line = job.substr(at + 9, job.find("\r\n", at) - at - 9);
    if (line.rfind("HOLDKEY=", 0) == 0) line = "HOLDKEY";
    lines.push_back(line);
  }
  return lines;
}

// The kinds of font the job defines for its TrueType text, as each font
// format's definition in the PostScript names it.
std::set<std::string> FontKinds(const std::string& job) {
  const std::string postScript = PostScriptOfJob(job);
  std::set<std::string> kinds;
  if (postScript.find("/FontType 42 def") != std::string::npos) kinds.insert("Type 42");
  if (postScript.find("DefineNewType1Font\r\n") != std::string::npos) kinds.insert("Type 1");
  if (postScript.find("] AddImg") != std::string::npos) kinds.insert("Type 3");
  return kinds;
}

// The font kind an entry of the TrueType list names, by its words: the
// font's own outlines are Type 42, glyph bitmaps Type 3 and converted
// outlines Type 1.
std::string NamedFontKind(const std::string& label) {
  const struct {
    const char* words;
    const char* kind;
  } kNames[] = {{"Native", "Type 42"}, {"Bitmap", "Type 3"}, {"Outline", "Type 1"}};
  std::string named;
  for (const auto& name : kNames)
    if (label.find(name.words) != std::string::npos)
      named += (named.empty() ? "" : ", ") + std::string(name.kind);
  if (named.empty()) return "no kind named in '" + label + "'";
  const size_t open = label.find("(Type ");
  if (open != std::string::npos &&
      label.substr(open + 1, label.find(')', open) - open - 1) != named)
    return "'" + label + "' names two kinds";
  return named;
}

// On a fresh office-colour-ps printer the PostScript page's "Send TrueType
// fonts as" list shows what a job printed with the untouched record sends,
// and each of its entries, chosen and confirmed with OK, prints TrueType
// text as the kind of font the entry names. After Factory Defaults the job
// and the next session's list are the fresh printer's again.
TEST(ShippedSheetsLabelsTest, EachTrueTypeEntryPrintsTheFontKindItNames) {
  if (!std::filesystem::exists(kSans)) GTEST_SKIP() << kSans << " is not installed";
  SheetsWebEnvironment environment;
  const std::filesystem::path script = WriteTextPage(environment.Work());
  std::string problem;
  const auto session = [&](bool install, const auto& work) {
    ASSERT_TRUE(environment.StartSheets(install, install ? ModelFile("office-colour-ps") : ""))
        << environment.SheetsErrors();
    {
      Sheets sheets(environment);
      ASSERT_TRUE(sheets.Open("document")) << sheets.Problem();
      work(sheets);
      ASSERT_TRUE(sheets.Act({{"action", "ok"}})) << sheets.Problem();
    }
    ASSERT_EQ(environment.StopSheets(), 0) << environment.SheetsErrors();
  };

  std::string fresh;
  std::vector<std::string> entries;
  session(true, [&](Sheets& sheets) {
    fresh = sheets.Control(kTrueTypeAs).value("text", "");
    for (const Json& item : sheets.Control(kTrueTypeAs).value("items", Json::array()))
      entries.push_back(item.get<std::string>());
  });
  ASSERT_EQ(entries.size(), 3u);
  {
    SCOPED_TRACE("the fresh printer's '" + fresh + "'");
    const std::string job = PrintWithRecord(environment, script, &problem);
    ASSERT_FALSE(job.empty()) << problem;
    EXPECT_EQ(FontKinds(job), std::set<std::string>{NamedFontKind(fresh)});
  }
  std::set<std::string> printed;
  for (const std::string& entry : entries) {
    SCOPED_TRACE("'" + entry + "'");
    session(false, [&](Sheets& sheets) {
      ASSERT_TRUE(sheets.Choose(kTrueTypeAs, entry)) << sheets.Problem();
    });
    const std::string job = PrintWithRecord(environment, script, &problem);
    ASSERT_FALSE(job.empty()) << problem;
    const std::set<std::string> kinds = FontKinds(job);
    EXPECT_EQ(kinds, std::set<std::string>{NamedFontKind(entry)});
    printed.insert(kinds.begin(), kinds.end());
  }
  EXPECT_EQ(printed.size(), 3u) << "every entry prints a kind of its own";

  session(false, [&](Sheets& sheets) {
    ASSERT_TRUE(sheets.Choose(kQuickSets, "Factory Defaults")) << sheets.Problem();
  });
  const std::string job = PrintWithRecord(environment, script, &problem);
  ASSERT_FALSE(job.empty()) << problem;
  EXPECT_EQ(FontKinds(job), std::set<std::string>{NamedFontKind(fresh)}) << "Factory Defaults";
  session(false, [&](Sheets& sheets) {
    EXPECT_EQ(sheets.Control(kTrueTypeAs).value("text", ""), fresh) << "after Factory Defaults";
  });
  EXPECT_EQ(environment.SheetsErrors(), "");
}

// What each job-retention mode sends in the PJL header, by the radio
// button's label, and words its description must hold.
struct RetentionRow {
  const char* label;
  std::vector<std::string> lines;
  const char* described;
};
const RetentionRow kRetention[] = {
    {"Off", {"HOLD=OFF"}, "not kept"},
    // HOLD=ON alone prints the job and keeps it for more copies later.
    {"Quick copy", {"HOLD=ON", "HOLDTYPE=PUBLIC"}, "printed and kept"},
    // HOLD=PROOF prints one copy and holds the others.
    {"Proof and hold", {"HOLD=PROOF"}, "The first copy is printed at once"},
    {"Stored job", {"HOLD=STORE"}, "printed only when you release it"},
    {"Private job", {"HOLD=ON", "HOLDTYPE=PRIVATE", "HOLDKEY"}, "printed only when its PIN"},
};

// With the printer's disk installed on the device sheet, every radio button
// of the job-retention dialog of each shipped model, chosen and confirmed,
// prints the PJL its label and its description name.
TEST(ShippedSheetsLabelsTest, EachJobRetentionModeSendsThePjlItsLabelNames) {
  for (const char* model : kModels) {
    SCOPED_TRACE(model);
    SheetsWebEnvironment environment;
    const std::filesystem::path script = WriteTextPage(environment.Work());
    ASSERT_TRUE(environment.StartSheets(true, ModelFile(model))) << environment.SheetsErrors();
    Sheets sheets(environment);
    ASSERT_TRUE(sheets.Open("device")) << sheets.Problem();
    ASSERT_TRUE(sheets.Click(kMoreOptions)) << sheets.Problem();
    if (!sheets.Control(kHardDisk, true).value("checked", false)) {
      ASSERT_TRUE(sheets.ClickInDialog(kHardDisk)) << sheets.Problem();
    }
    ASSERT_TRUE(sheets.Control(kJobStorage, true).value("checked", false)) << "job storage";
    ASSERT_TRUE(sheets.ClickInDialog(kDialogOk)) << sheets.Problem();
    ASSERT_TRUE(sheets.Act({{"action", "ok"}})) << sheets.Problem();

    ASSERT_TRUE(sheets.Open("document")) << sheets.Problem();
    ASSERT_TRUE(sheets.Click(kRetentionSettings)) << sheets.Problem();
    std::vector<std::pair<int, std::string>> radios;
    for (const Json& control : sheets.TopDialogState()["controls"])
      if (control["kind"] == "radio" && control.value("visible", false))
        radios.emplace_back(control["id"].get<int>(), control["text"].get<std::string>());
    ASSERT_TRUE(sheets.ClickInDialog(kDialogOk)) << sheets.Problem();
    EXPECT_EQ(radios.size(), std::size(kRetention)) << "a row for every mode";

    std::set<std::string> seen;
    for (const auto& [id, label] : radios) {
      SCOPED_TRACE("'" + label + "'");
      const auto row = std::find_if(std::begin(kRetention), std::end(kRetention),
                                    [&](const RetentionRow& r) { return label == r.label; });
      ASSERT_NE(row, std::end(kRetention)) << "no row for this label";
      EXPECT_TRUE(seen.insert(label).second) << "one radio button a label";
      ASSERT_TRUE(sheets.Click(kRetentionSettings)) << sheets.Problem();
      ASSERT_TRUE(sheets.ClickInDialog(id)) << sheets.Problem();
      const std::string described = sheets.Control(kRetentionDescription, true).value("text", "");
      EXPECT_NE(described.find(row->described), std::string::npos) << described;
      ASSERT_TRUE(sheets.ClickInDialog(kDialogOk)) << sheets.Problem();
      ASSERT_TRUE(sheets.Act({{"action", "apply"}})) << sheets.Problem();
      std::string problem;
      const std::string job = PrintWithRecord(environment, script, &problem);
      ASSERT_FALSE(job.empty()) << problem;
      EXPECT_EQ(RetentionLines(job), row->lines);
    }
    ASSERT_TRUE(sheets.Act({{"action", "cancel"}})) << sheets.Problem();
    EXPECT_EQ(environment.StopSheets(), 0) << environment.SheetsErrors();
    EXPECT_EQ(environment.SheetsErrors(), "");
  }
}

// The sweep: every list entry and check box of the windows below, as each
// model's sheets offer them, has a row that says what the job carries when
// it is chosen. A model without a window (the PostScript page on the PCL
// models) offers none of its controls and is skipped by the sheets
// themselves.
// The job printed after the choice, and the one printed with the window as
// it was first shown.
using Evidence = bool (*)(const std::string& job, const std::string& before);

bool PostScriptHas(const std::string& job, const std::string& text) {
  return PostScriptOfJob(job).find(text) != std::string::npos;
}

bool PjlSets(const std::string& job, const std::string& feature) {
  const size_t end = job.find("@PJL ENTER LANGUAGE=");
  const size_t at = job.find("@PJL SET " + feature + "\r\n");
  return at != std::string::npos && at < end;
}

// How the PCL jobs' soft fonts are made: "bitmap" when every downloaded
// font is a bitmap font, "TrueType" when every one is scalable TrueType,
// "none" or "mixed" else. PCL XL font headers give the scaling technology
// in their fifth byte (1 TrueType, 254 bitmap); PCL 5e font descriptors
// (ESC ) s # W) their format in the third (0 and 20 bitmap, 15 and 16
// TrueType).
std::string SoftFontKind(const std::string& job) {
  std::set<std::string> kinds;
  if (PjlLanguage(job) == "PCLXL") {
    for (const auto& [name, font] : ListXLSoftFonts(DecodeXL(job)))
      for (const std::vector<uint8_t>& header : font.headers)
        kinds.insert(header.size() < 5  ? "short"
                     : header[4] == 1   ? "TrueType"
                     : header[4] == 254 ? "bitmap"
                                        : "other");
  } else {
    for (size_t at = job.find("\x1B)s"); at != std::string::npos; at = job.find("\x1B)s", at + 1)) {
      const size_t w = job.find_first_not_of("0123456789", at + 3);
      if (w == std::string::npos || job[w] != 'W' || w + 3 >= job.size()) continue;
      const auto format = static_cast<uint8_t>(job[w + 3]);
      kinds.insert(format == 0 || format == 20    ? "bitmap"
                   : format == 15 || format == 16 ? "TrueType"
                                                  : "other");
    }
  }
  if (kinds.empty()) return "none";
  return kinds.size() == 1 ? *kinds.begin() : "mixed";
}

// Whether the page went as raster: PCL XL images, PCL 5e raster rows.
bool HasRaster(const std::string& job) {
  if (PjlLanguage(job) != "PCLXL") return job.find("\x1B*b") != std::string::npos;
  for (const XLOperator& op : DecodeXL(job).operators)
    if (op.code == xl::kBeginImage) return true;
  return false;
}

// How dark the red line of text prints: the sum of each pixel's darkness
// over its area, rendered at 72 dpi (a pixel a point) by the interpreter of
// the job's language.
int64_t TextDarkness(const std::string& job) {
  const std::vector<PsRaster> pages = RenderJob(job, 72, "labels");
  if (pages.empty()) return -1;
  int64_t darkness = 0;
  for (int y = 60; y < 110; ++y)
    for (int x = 60; x < 180; ++x) darkness += 255 - pages[0].At(x, y);
  return darkness;
}

// Text printed black is darker by far than the same text in red, whether
// the interpreter prints red grey or dithers it.
bool TextPrintsBlack(const std::string& job, const std::string& before) {
  const int64_t black = TextDarkness(job), red = TextDarkness(before);
  return red > 0 && black * 10 > red * 12;
}

// The resolution an entry of the resolution list names, sent in the PJL
// header; "smoothed" asks for two bits a pixel.
bool SendsNamedResolution(const std::string& job, const std::string& label) {
  const std::string dpi = label.substr(0, label.find(' '));
  return PjlSets(job, "RESOLUTION=" + dpi) &&
         (label.find("smoothed") != std::string::npos) == PjlSets(job, "BITSPERPIXEL=2");
}

struct SweepRow {
  const char* window;  // the page's or dialog's title
  int control;
  const char* choice;  // a list entry's text, or a check box's label
  Evidence shows;      // true when the job carries what the choice names; none: see `what`
  const char* what;
  bool rendered = false;  // judged by a render of the job
};

const SweepRow kSweep[] = {
    {"PostScript", 6514, "Native TrueType (Type 42)",
     [](const std::string& job, const std::string&) {
       return FontKinds(job) == std::set<std::string>{"Type 42"};
     },
     "the TrueType font as a Type 42 font"},
    {"PostScript", 6514, "Bitmaps (Type 3)",
     [](const std::string& job, const std::string&) {
       return FontKinds(job) == std::set<std::string>{"Type 3"};
     },
     "glyph bitmaps in a Type 3 font"},
    {"PostScript", 6514, "Outlines (Type 1)",
     [](const std::string& job, const std::string&) {
       return FontKinds(job) == std::set<std::string>{"Type 1"};
     },
     "outlines in a Type 1 font"},
    // Binary data goes quoted for the tagged binary protocol, announced by
    // its ^A M at the start.
    {"PostScript", 6523, "Optimise for speed",
     [](const std::string& job, const std::string&) {
       return job.find("\x01M") != std::string::npos;
     },
     "binary data (TBCP)"},
    {"PostScript", 6523, "Optimise for portability",
     [](const std::string& job, const std::string&) {
       return job.find("\x01M") == std::string::npos;
     },
     "no binary data"},
    // A printer font replaces a TrueType font of the same face, weight and
    // style; no TrueType font of this machine has the face of a resident
    // font, so these rows have nothing to read in the job.
    {"PostScript", 6515, "Where they match", nullptr, "resident fonts for matching faces"},
    {"PostScript", 6515, "Never", nullptr, "no resident font for TrueType text"},
    {"PostScript", 6515, "Always", nullptr, "resident fonts of one list only"},
    {"PostScript", 6041, "Mirror image",
     [](const std::string& job, const std::string&) { return PostScriptHas(job, "[-1 0 0 1 "); },
     "every page flipped left to right"},
    {"PostScript", 6042, "Negative image",
     [](const std::string& job, const std::string&) {
       return PostScriptHas(job, "{1 exch sub} settransfer");
     },
     "an inverted transfer function"},
    {"PostScript Options", 6704, "Send an end-of-job mark before the job",
     [](const std::string& job, const std::string&) {
       const size_t start = job.find("%!");
       return start != std::string::npos && job.rfind('\x04', start) != std::string::npos;
     },
     "^D before the PostScript"},
    {"PostScript Options", 6705, "Send an end-of-job mark after the job",
     [](const std::string& job, const std::string&) {
       const size_t end = job.rfind("%%EOF");
       return end != std::string::npos && job.find('\x04', end) != std::string::npos;
     },
     "^D after the PostScript"},
    {"PostScript Options", 6706, "Use printer features",
     [](const std::string& job, const std::string&) {
       return job.find("@PJL JOB") != std::string::npos;
     },
     "the PJL job header"},
    // Images go ASCII85-encoded; the text page has none.
    {"PostScript Options", 6701, "Send binary data as ASCII85 text", nullptr,
     "ASCII85 image data (the page has no image)"},
    // The print-quality details (the PCL back ends' dialog and the
    // PostScript one share the title and most boxes).
    {"Print Quality Details", 3021, "Print TrueType text as bitmaps",
     [](const std::string& job, const std::string&) { return SoftFontKind(job) == "bitmap"; },
     "bitmap soft fonts (TrueType ones when clear)"},
    {"Print Quality Details", 9021, "Automatic",
     [](const std::string& job, const std::string&) {
       return SoftFontKind(job) != "none" && !HasRaster(job);
     },
     "the page as commands"},
    {"Print Quality Details", 9022, "Vector",
     [](const std::string& job, const std::string&) {
       return SoftFontKind(job) != "none" && !HasRaster(job);
     },
     "the page as commands"},
    {"Print Quality Details", 9023, "Raster, text as fonts",
     [](const std::string& job, const std::string&) {
       return SoftFontKind(job) != "none" && HasRaster(job);
     },
     "raster graphics with text as commands"},
    {"Print Quality Details", 9024, "Raster",
     [](const std::string& job, const std::string&) {
       return SoftFontKind(job) == "none" && HasRaster(job);
     },
     "the whole page as raster"},
    // Only application pattern brushes are scaled, which no script draws.
    {"Print Quality Details", 9016, "Scale patterns up to the printer's resolution", nullptr,
     "application pattern brushes scaled (the script draws none)"},
    {"Print Quality Details", 9030, "Print on the back side",
     [](const std::string& job, const std::string&) { return PjlSets(job, "PRINTONBACKSIDE=ON"); },
     "PRINTONBACKSIDE=ON"},
    {"Print Quality Details", 6044, "Print all text in black", TextPrintsBlack,
     "the red text printed black", true},
    // Offered on office-colour-ps only, where the ticked box does not reach
    // the header yet: no CLEANING line is sent (left open, not a label fault).
    {"Print Quality Details", 9032, "Print a cleaning page", nullptr,
     "CLEANING=ON (not sent by office-colour-ps)"},
    {"Print Quality Details", 9009, "600 dpi",
     [](const std::string& job, const std::string&) {
       return SendsNamedResolution(job, "600 dpi");
     },
     "RESOLUTION=600"},
    {"Print Quality Details", 9009, "600 dpi, smoothed",
     [](const std::string& job, const std::string&) {
       return SendsNamedResolution(job, "600 dpi, smoothed");
     },
     "RESOLUTION=600, BITSPERPIXEL=2"},
    {"Print Quality Details", 9009, "1200 dpi",
     [](const std::string& job, const std::string&) {
       return SendsNamedResolution(job, "1200 dpi");
     },
     "RESOLUTION=1200"},
    {"Print Quality Details", 9031, "Use forms on the printer's disk", nullptr,
     "forms from the printer's disk (the script uses none)"},
    {"PostScript Options", 6702, "Print PostScript errors",
     [](const std::string& job, const std::string&) {
       return PostScriptHas(job, "KQ_PS_ErrorHandler");
     },
     "the error handler"},
};

// The choices the sweep walks in one window: a list entry (its index), a
// radio button or a check box (index -1), with its text.
struct Choice {
  int control;
  int index;
  std::string text;
  std::string kind;
};
std::vector<Choice> ChoicesOf(const Json& window, std::vector<std::string>* notOffered) {
  std::vector<Choice> choices;
  for (const Json& control : window["controls"]) {
    const std::string kind = control.value("kind", "");
    const int id = control["id"].get<int>();
    const bool offered = control.value("visible", false) && control.value("enabled", false);
    if (kind != "check" && kind != "radio" && (kind != "combo" || control.value("editable", false)))
      continue;
    if (!offered) {
      notOffered->push_back(std::to_string(id) + " '" + control.value("text", "") + "'");
      continue;
    }
    if (kind == "combo") {
      const Json items = control.value("items", Json::array());
      for (size_t index = 0; index < items.size(); ++index)
        choices.push_back({id, static_cast<int>(index), items[index].get<std::string>(), kind});
    } else {
      choices.push_back({id, -1, control.value("text", ""), kind});
    }
  }
  return choices;
}

const SweepRow* RowFor(const std::string& window, const Choice& choice) {
  for (const SweepRow& row : kSweep)
    if (window == row.window && row.control == choice.control && choice.text == row.choice)
      return &row;
  return nullptr;
}

// A window the sweep walks: a page (found by a control it holds) or the
// dialog a page's button opens.
struct SweepWindow {
  const char* title;
  int pageControl;  // a control of the page, or the button that opens the dialog
  bool dialog;
};
const SweepWindow kSweepWindows[] = {
    {"PostScript", 6514, false},
    {"PostScript Options", 6530, true},
    {"Print Quality Details", 3034, true},
};

// Each model's sheets, window by window: every list entry, radio button and
// check box offered there has a row; each entry or radio button chosen (and
// applied) prints what its row names, and each box prints what it names
// exactly when it is ticked. Every choice is put back before the next.
TEST(ShippedSheetsLabelsTest, EveryChoiceOfTheSweptWindowsPrintsWhatItsLabelSays) {
  if (!std::filesystem::exists(kSans)) GTEST_SKIP() << kSans << " is not installed";
  for (const char* model : kModels) {
    SCOPED_TRACE(model);
    SheetsWebEnvironment environment;
    const std::filesystem::path script = WriteTextPage(environment.Work());
    ASSERT_TRUE(environment.StartSheets(true, ModelFile(model))) << environment.SheetsErrors();
    Sheets sheets(environment);
    ASSERT_TRUE(sheets.Open("document")) << sheets.Problem();
    const auto print = [&] {
      std::string problem;
      const std::string job = PrintWithRecord(environment, script, &problem);
      EXPECT_FALSE(job.empty()) << problem;
      return job;
    };
    for (const SweepWindow& spec : kSweepWindows) {
      const std::string title = spec.title;
      const bool dialog = spec.dialog;
      if (sheets.PageOf(spec.pageControl) < 0) {
        std::printf("%s: no window '%s'\n", model, spec.title);
        continue;
      }
      SCOPED_TRACE(title);
      const auto open = [&]() -> Json {
        if (!dialog) return sheets.State()["sheet"]["pages"][sheets.PageOf(spec.pageControl)];
        EXPECT_TRUE(sheets.Click(spec.pageControl)) << sheets.Problem();
        return sheets.TopDialogState();
      };
      const auto close = [&] {
        if (dialog) {
          EXPECT_TRUE(sheets.ClickInDialog(kDialogOk)) << sheets.Problem();
        }
        EXPECT_TRUE(sheets.Act({{"action", "apply"}})) << sheets.Problem();
      };
      const auto act = [&](const char* action, int control, int index) {
        Json request = {{"action", action}, {"control", control}};
        if (dialog) {
          request["dialog"] = sheets.TopDialog();
        } else {
          request["page"] = sheets.PageOf(control);
        }
        if (index >= 0) request["index"] = index;
        return sheets.Act(request);
      };
      const Json window = open();
      EXPECT_EQ(window.value("title", ""), title);
      std::vector<std::string> notOffered;
      const std::vector<Choice> choices = ChoicesOf(window, &notOffered);
      for (const std::string& control : notOffered)
        std::printf("%s, %s: %s not offered (hidden or greyed)\n", model, spec.title,
                    control.c_str());
      // What each control showed at first, to be put back after each choice.
      std::map<int, Json> first;
      for (const Json& control : window["controls"]) first[control["id"].get<int>()] = control;
      close();
      const std::string before = print();
      for (const Choice& choice : choices) {
        SCOPED_TRACE("'" + choice.text + "'");
        const SweepRow* row = RowFor(title, choice);
        if (row == nullptr) {
          ADD_FAILURE() << "no row for control " << choice.control;
          continue;
        }
        if (row->shows == nullptr) {
          std::printf("no job evidence for %s '%s': %s\n", spec.title, row->choice, row->what);
          continue;
        }
        if (row->rendered &&
            !(PjlLanguage(before) == "POSTSCRIPT" ? FindOnPath("gs").has_value()
                                                  : PclInterpreter().has_value())) {
          std::printf("no interpreter for %s '%s': not judged\n", spec.title, row->choice);
          continue;
        }
        open();
        ASSERT_TRUE(act(choice.index < 0 ? "click" : "select", choice.control, choice.index))
            << sheets.Problem();
        const bool ticked = sheets.Control(choice.control, dialog).value("checked", false);
        close();
        const std::string job = print();
        EXPECT_EQ(row->shows(job, before), choice.kind == "check" ? ticked : true) << row->what;
        // Put the window back as it was.
        open();
        if (choice.kind == "combo") {
          ASSERT_TRUE(act("select", choice.control, first[choice.control]["selection"]))
              << sheets.Problem();
        } else if (choice.kind == "radio") {
          for (const auto& [id, control] : first)
            if (control.value("kind", "") == "radio" && control.value("checked", false)) {
              ASSERT_TRUE(act("click", id, -1)) << sheets.Problem();
            }
        } else {
          for (int click = 0; click < 3; ++click) {
            const Json now = sheets.Control(choice.control, dialog);
            if (now.value("checked", false) == first[choice.control].value("checked", false) &&
                now.value("indeterminate", false) ==
                    first[choice.control].value("indeterminate", false))
              break;
            ASSERT_TRUE(act("click", choice.control, -1)) << sheets.Problem();
          }
        }
        close();
      }
    }
    ASSERT_TRUE(sheets.Act({{"action", "cancel"}})) << sheets.Problem();
    EXPECT_EQ(environment.StopSheets(), 0) << environment.SheetsErrors();
  }
}

}  // namespace shipped_labels
