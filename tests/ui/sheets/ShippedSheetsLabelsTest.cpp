// Every choice a shipped model's sheets offer says what prints: each list
// entry, radio button and check box is taken from the sheets themselves
// (their controls over the web view's HTTP interface), chosen, stored, and
// the job zrprint prints with the saved record is read for what the label
// names: a PJL line of the header, a PostScript definition, the font kind
// TrueType text goes as.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <array>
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
#include "tests/ui/sheets/SheetsDriver.h"
#include "tests/ui/sheets/SheetsSweep.h"
#include "tests/ui/sheets/SheetsWebTestSupport.h"

// A named namespace: the unity build joins this file with the other sheet
// tests, whose helpers live in anonymous namespaces of the same names.
namespace shipped_labels {

using namespace sheets_sweep;
using Json = nlohmann::json;

constexpr int kDialogOk = 1;
constexpr int kQuickSets = 1011;
constexpr int kMoreOptions = 7049, kHardDisk = 7046, kJobStorage = 7061;
constexpr int kRetentionSettings = 4019, kRetentionDescription = 11012;
constexpr int kTrueTypeAs = 6514;

using Sheets = SheetsDriver;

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
  SheetsWebEnvironment environment(SheetsWebEnvironment::Pixels::kNone);
  const std::filesystem::path script = WriteTextPage(environment.Work());
  std::string problem;
  const auto session = [&](bool install, const auto& work) {
    ASSERT_TRUE(
        environment.StartSheets(install, install ? ShippedModelFile("office-colour-ps") : ""))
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
  for (const char* model : kShippedModels) {
    SCOPED_TRACE(model);
    SheetsWebEnvironment environment(SheetsWebEnvironment::Pixels::kNone);
    const std::filesystem::path script = WriteTextPage(environment.Work());
    ASSERT_TRUE(environment.StartSheets(true, ShippedModelFile(model)))
        << environment.SheetsErrors();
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
    for (const auto& radio : radios) {
      const auto& [id, label] = radio;
      SCOPED_TRACE("'" + label + "'");
      const auto row = std::find_if(std::begin(kRetention), std::end(kRetention),
                                    [&](const RetentionRow& r) { return radio.second == r.label; });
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

// The sweep's rows for the document sheet as a fresh printer shows it. A
// model without a window (the PostScript page on the PCL models) offers none
// of its controls and is skipped by the sheets themselves.

// The colour settings' "Printer's setting": the job asks for neither a
// colour treatment nor a halftone, so the printer's own apply.
bool NoColourTreatmentAskedFor(const std::string& job, const std::string&) {
  return !PostScriptHas(job, "KQ_ColorTreatment") && !PostScriptHas(job, "KQ_Halftone");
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

// Ink below the page's own text and box (from 330 points down, rendered at
// a pixel a point): a watermark across the page's middle leaves it there.
int64_t InkBelowContent(const std::string& job) {
  const std::vector<PsRaster> pages = RenderJob(job, 72, "labels");
  if (pages.empty()) return -1;
  int64_t darkness = 0;
  for (int y = 330; y < pages[0].height; ++y)
    for (int x = 0; x < pages[0].width; ++x) darkness += 255 - pages[0].At(x, y);
  return darkness;
}
bool PrintsAWatermark(const std::string& job, const std::string&) {
  return InkBelowContent(job) > 255 * 200;
}
bool PrintsNoWatermark(const std::string& job, const std::string&) {
  return InkBelowContent(job) == 0;
}

// No media type asked for: the PCL XL page and the PostScript one name none.
bool AnyMediaType(const std::string& job, const std::string&) {
  return !Carries(JobLines(job), "MediaType=|/MediaType");
}

const SweepRow kSweep[] = {
    // The document's basics: the page's orientation, in the PCL XL page's
    // attribute or the PostScript page's size and turn.
    {"Basics",
     1031,
     "Portrait",
     nullptr,
     "a portrait page",
     false,
     {"Orientation=ePortraitOrientation|/PageSize [612 792]"}},
    {"Basics",
     1032,
     "Landscape",
     nullptr,
     "a landscape page",
     false,
     {"Orientation=eLandscapeOrientation|/PageSize [792 612]"}},
    {"Basics",
     1033,
     "Rotate by 180 degrees",
     nullptr,
     "the page turned upside down",
     false,
     {"Orientation=eReversePortrait|180 AD"}},
    // Paper sizes: the PJL PAPER line and the page's size.
    {"Paper",
     2015,
     "Letter",
     nullptr,
     "PAPER=LETTER",
     false,
     {"@PJL SET PAPER=LETTER", "MediaSize=\"LETTER\"|/PageSize [612 792]"}},
    {"Paper",
     2015,
     "Legal",
     nullptr,
     "PAPER=LEGAL",
     false,
     {"@PJL SET PAPER=LEGAL", "MediaSize=\"LEGAL\"|/PageSize [612 1008]"}},
    {"Paper",
     2015,
     "Executive",
     nullptr,
     "PAPER=EXECUTIVE",
     false,
     {"@PJL SET PAPER=EXECUTIVE", "MediaSize=\"EXEC\"|/PageSize [522 756]"}},
    {"Paper",
     2015,
     "A4",
     nullptr,
     "PAPER=A4",
     false,
     {"@PJL SET PAPER=A4", "MediaSize=\"A4\"|/PageSize [595 842]"}},
    {"Paper",
     2015,
     "A5",
     nullptr,
     "PAPER=A5",
     false,
     {"@PJL SET PAPER=A5", "MediaSize=\"A5\"|/PageSize [420 595]"}},
    {"Paper",
     2015,
     "B5 (JIS)",
     nullptr,
     "PAPER=JISB5",
     false,
     {"@PJL SET PAPER=JISB5", "MediaSize=\"JB5\"|/PageSize [516 729]"}},
    {"Paper",
     2015,
     "Envelope #10",
     nullptr,
     "PAPER=COM10",
     false,
     {"@PJL SET PAPER=COM10", "MediaSize=\"COM10\"|/PageSize [297 684]"}},
    {"Paper",
     2015,
     "Envelope DL",
     nullptr,
     "PAPER=DL",
     false,
     {"@PJL SET PAPER=DL", "MediaSize=\"DL\"|/PageSize [312 624]"}},
    {"Paper",
     2015,
     "Envelope C5",
     nullptr,
     "PAPER=C5",
     false,
     {"@PJL SET PAPER=C5", "MediaSize=\"C5\"|/PageSize [459 649]"}},
    {"Paper",
     2015,
     "Envelope Monarch",
     nullptr,
     "PAPER=MONARCH",
     false,
     {"@PJL SET PAPER=MONARCH", "MediaSize=\"MONARCH\"|/PageSize [279 540]"}},
    // Paper sources: the PCL XL page's source, the PostScript tray position.
    {"Paper", 2020, "Automatically select", AnySource, "paper from any tray"},
    {"Paper",
     2020,
     "Tray 1 (multipurpose)",
     nullptr,
     "the multipurpose tray",
     false,
     {"MediaSource=eMultiPurposeTray|/MediaPosition 2"}},
    {"Paper",
     2020,
     "Tray 2",
     nullptr,
     "tray 2, the upper cassette",
     false,
     {"MediaSource=eUpperCassette|/MediaPosition 0"}},
    {"Paper",
     2020,
     "Manual feed",
     nullptr,
     "manual feed",
     false,
     {"MediaSource=eManualFeed|/ManualFeed true"}},
    // Media types, by the printer's own names of them.
    {"Paper", 2018, "Unspecified", AnyMediaType, "no media type"},
    {"Paper",
     2018,
     "Plain",
     nullptr,
     "the media type Plain",
     false,
     {"MediaType=\"Plain\"|/MediaType (Plain)"}},
    {"Paper",
     2018,
     "Preprinted",
     nullptr,
     "the media type Preprinted",
     false,
     {"MediaType=\"Preprinted\"|/MediaType (Preprinted)"}},
    {"Paper",
     2018,
     "Letterhead",
     nullptr,
     "the media type Letterhead",
     false,
     {"MediaType=\"Letterhead\"|/MediaType (Letterhead)"}},
    {"Paper",
     2018,
     "Transparency",
     nullptr,
     "the media type Transparency",
     false,
     {"MediaType=\"Transparency\"|/MediaType (Transparency)"}},
    {"Paper",
     2018,
     "Prepunched",
     nullptr,
     "the media type Prepunched",
     false,
     {"MediaType=\"Prepunched\"|/MediaType (Prepunched)"}},
    {"Paper",
     2018,
     "Labels",
     nullptr,
     "the media type Labels",
     false,
     {"MediaType=\"Labels\"|/MediaType (Labels)"}},
    {"Paper",
     2018,
     "Bond",
     nullptr,
     "the media type Bond",
     false,
     {"MediaType=\"Bond\"|/MediaType (Bond)"}},
    {"Paper",
     2018,
     "Recycled",
     nullptr,
     "the media type Recycled",
     false,
     {"MediaType=\"Recycled\"|/MediaType (Recycled)"}},
    {"Paper",
     2018,
     "Coloured",
     nullptr,
     "the media type Color",
     false,
     {"MediaType=\"Color\"|/MediaType (Color)"}},
    {"Paper",
     2018,
     "Card stock",
     nullptr,
     "the media type Card Stock",
     false,
     {"MediaType=\"Card Stock\"|/MediaType (Card Stock)"}},
    {"Paper",
     2018,
     "Heavy",
     nullptr,
     "the media type Heavy",
     false,
     {"MediaType=\"Heavy\"|/MediaType (Heavy)"}},
    {"Paper",
     2018,
     "Glossy",
     nullptr,
     "the media type Glossy",
     false,
     {"MediaType=\"Glossy\"|/MediaType (Glossy)"}},
    {"Paper",
     2018,
     "28 lb Type 1",
     nullptr,
     "the media type 28 lb Type1",
     false,
     {"MediaType=\"28 lb Type1\"|/MediaType (28 lb Type1)"}},
    {"Paper",
     2018,
     "28 lb Type 2",
     nullptr,
     "the media type 28 lb Type2",
     false,
     {"MediaType=\"28 lb Type2\"|/MediaType (28 lb Type2)"}},
    {"Paper",
     2018,
     "Envelope",
     nullptr,
     "the media type Envelope",
     false,
     {"MediaType=\"Envelope\"|/MediaType (Envelope)"}},
    // The box (its label is the text beside it) gives the first page a paper
    // of its own, the others' paper until another is chosen for it.
    {"Paper", 2022, "", nullptr, "the first page on the other pages' paper (nothing else chosen)"},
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
    // font, so these rows have nothing to read in the job (a model whose
    // resident font has it, and one with a font list 424, whose entry the
    // shipped models leave out: PrinterFontsEntriesTest).
    {"PostScript", 6515, "Where they match", nullptr, "resident fonts for matching faces"},
    {"PostScript", 6515, "Never", nullptr, "no resident font for TrueType text"},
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
    // Offered on office-colour-ps only (the PostScript quality dialog).
    {"Print Quality Details",
     9032,
     "Print a cleaning page",
     nullptr,
     "CLEANING=ON",
     false,
     {"@PJL SET CLEANING=ON"}},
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

    // Finishing: two-sided printing and the quality presets (by the
    // resolution each one sets) in the job's header.
    {"Finishing", 3011, "Print on both sides", nullptr, "DUPLEX=ON", false, {"@PJL SET DUPLEX=ON"}},
    {"Finishing",
     3031,
     "Best Quality",
     nullptr,
     "RESOLUTION=1200",
     false,
     {"@PJL SET RESOLUTION=1200"}},
    {"Finishing",
     3032,
     "Faster Printing",
     nullptr,
     "RESOLUTION=600",
     false,
     {"@PJL SET RESOLUTION=600"}},
    // Flip pages up binds two-sided pages at the short edge.
    {"Finishing",
     3012,
     "Flip pages up",
     nullptr,
     "BINDING=SHORTEDGE",
     false,
     {"@PJL SET BINDING=SHORTEDGE"}},
    // The colour settings of text, graphics and photos: the PCL XL job's
    // colour-treatment and halftone extension, the PostScript printer's
    // keywords. The page has no photo: the PCL XL job treats images only.
    {"Colour Settings",
     13506,
     "Vivid",
     nullptr,
     "KQ_ColorTreatment /Vivid",
     false,
     {"VUExtension=1.80257178e+09 VUAttr1=1|KQ_ColorTreatment /Vivid"}},
    {"Colour Settings",
     13506,
     "Screen match",
     nullptr,
     "KQ_ColorTreatment /ScreenMatch",
     false,
     {"VUExtension=1.80257178e+09 VUAttr1=2|KQ_ColorTreatment /ScreenMatch"}},
    {"Colour Settings",
     13506,
     "None",
     nullptr,
     "KQ_ColorTreatment /None",
     false,
     {"VUExtension=1.80257178e+09 VUAttr1=3|KQ_ColorTreatment /None"}},
    {"Colour Settings",
     13511,
     "Vivid",
     nullptr,
     "KQ_ColorTreatment /Vivid",
     false,
     {"VUExtension=1.80257178e+09 VUAttr1=1|KQ_ColorTreatment /Vivid"}},
    {"Colour Settings",
     13511,
     "Screen match",
     nullptr,
     "KQ_ColorTreatment /ScreenMatch",
     false,
     {"VUExtension=1.80257178e+09 VUAttr1=2|KQ_ColorTreatment /ScreenMatch"}},
    {"Colour Settings",
     13511,
     "None",
     nullptr,
     "KQ_ColorTreatment /None",
     false,
     {"VUExtension=1.80257178e+09 VUAttr1=3|KQ_ColorTreatment /None"}},
    {"Colour Settings",
     13508,
     "Detail",
     nullptr,
     "KQ_Halftone /Detail",
     false,
     {"VUExtension=1.80257178e+09 VUAttr1=1|KQ_Halftone /Detail"}},
    {"Colour Settings",
     13508,
     "Smooth",
     nullptr,
     "KQ_Halftone /Smooth",
     false,
     {"VUExtension=1.80257178e+09 VUAttr1=2|KQ_Halftone /Smooth"}},
    {"Colour Settings",
     13513,
     "Detail",
     nullptr,
     "KQ_Halftone /Detail",
     false,
     {"VUExtension=1.80257178e+09 VUAttr1=1|KQ_Halftone /Detail"}},
    {"Colour Settings",
     13513,
     "Smooth",
     nullptr,
     "KQ_Halftone /Smooth",
     false,
     {"VUExtension=1.80257178e+09 VUAttr1=2|KQ_Halftone /Smooth"}},
    {"Colour Settings",
     13516,
     "Vivid",
     nullptr,
     "KQ_ColorTreatment /Vivid",
     false,
     {"VUExtension|KQ_ColorTreatment /Vivid"}},
    {"Colour Settings",
     13516,
     "Screen match",
     nullptr,
     "KQ_ColorTreatment /ScreenMatch",
     false,
     {"VUExtension|KQ_ColorTreatment /ScreenMatch"}},
    {"Colour Settings",
     13516,
     "None",
     nullptr,
     "KQ_ColorTreatment /None",
     false,
     {"VUExtension|KQ_ColorTreatment /None"}},
    {"Colour Settings",
     13518,
     "Detail",
     nullptr,
     "KQ_Halftone /Detail",
     false,
     {"VUExtension|KQ_Halftone /Detail"}},
    {"Colour Settings",
     13518,
     "Smooth",
     nullptr,
     "KQ_Halftone /Smooth",
     false,
     {"VUExtension|KQ_Halftone /Smooth"}},
    {"Colour Settings", 13506, "Printer's setting", NoColourTreatmentAskedFor,
     "no colour treatment or halftone asked for"},
    {"Colour Settings", 13508, "Printer's setting", NoColourTreatmentAskedFor,
     "no colour treatment or halftone asked for"},
    {"Colour Settings", 13511, "Printer's setting", NoColourTreatmentAskedFor,
     "no colour treatment or halftone asked for"},
    {"Colour Settings", 13513, "Printer's setting", NoColourTreatmentAskedFor,
     "no colour treatment or halftone asked for"},
    {"Colour Settings", 13516, "Printer's setting", NoColourTreatmentAskedFor,
     "no colour treatment or halftone asked for"},
    {"Colour Settings", 13518, "Printer's setting", NoColourTreatmentAskedFor,
     "no colour treatment or halftone asked for"},
    // Custom keeps what the details dialog holds, the preset's until changed.
    {"Finishing", 3033, "Custom", nullptr,
     "the details dialog's settings (the preset's until changed there)"},
    // The output bin: without an output accessory only the standard one.
    {"Destination",
     4022,
     "Standard bin (face down)",
     nullptr,
     "OUTBIN=UPPER",
     false,
     {"@PJL SET OUTBIN=UPPER"}},
    // Effects: the watermark list prints its entry across the page; the other
    // paper size is the document's own (Letter) until another is chosen.
    {"Effects", 6024, "Print the document on:", nullptr,
     "the document's own paper until another size is chosen"},
    {"Effects", 6011, "(none)", PrintsNoWatermark, "no watermark", true},
    {"Effects", 6011, "CONFIDENTIAL", PrintsAWatermark, "a watermark across the page", true},
    {"Effects", 6011, "COPY", PrintsAWatermark, "a watermark across the page", true},
    {"Effects", 6011, "DRAFT", PrintsAWatermark, "a watermark across the page", true},
    // Colour: grey printing in the PCL XL colour space or the PostScript page
    // device; the PostScript printer's own colour matching.
    {"Colour", 14002, "Automatic", nullptr,
     "the driver's colour settings (the same job as Custom left as it is)"},
    {"Colour", 14003, "Custom", nullptr,
     "the Colour Settings dialog's choices (the same job until changed)"},
    {"Colour",
     14116,
     "Print in grayscale",
     nullptr,
     "grey colours",
     false,
     {"SetColorSpace ColorSpace=eGray|/ProcessColorModel /DeviceGray"}},
    {"Colour",
     13526,
     "Device colour matching",
     nullptr,
     "KQ_DeviceColorMatching",
     false,
     {"KQ_DeviceColorMatching true"}},
    {"Colour", 13525, "Printer's setting",
     [](const std::string& job, const std::string&) {
       return !PostScriptHas(job, "KQ_ColorRendering");
     },
     "no colour rendering asked for"},
    {"Colour",
     13525,
     "Perceptual",
     nullptr,
     "KQ_ColorRendering /Perceptual",
     false,
     {"<</KQ_ColorRendering /Perceptual>>"}},
    {"Colour",
     13525,
     "Saturation",
     nullptr,
     "KQ_ColorRendering /Saturation",
     false,
     {"<</KQ_ColorRendering /Saturation>>"}},
    {"Colour",
     13525,
     "Colorimetric",
     nullptr,
     "KQ_ColorRendering /Colorimetric",
     false,
     {"<</KQ_ColorRendering /Colorimetric>>"}},
};

const SweepWindow kSweepWindows[] = {
    {"Basics", 1031, false},
    {"Paper", 2020, false},
    {"Finishing", 3011, false},
    {"Destination", 4022, false},
    {"Effects", 6024, false},
    {"Colour", 14002, false},
    {"Colour Settings", 14004, true},
    {"PostScript", 6514, false},
    {"PostScript Options", 6530, true},
    {"Print Quality Details", 3034, true},
};

// Each model's sheets, window by window: every list entry, radio button and
// check box offered there has a row; each entry or radio button chosen (and
// applied) prints what its row names, and each box prints what it names
// exactly when it is ticked. Every choice is put back before the next.
class ShippedSheetsSweepTest : public testing::TestWithParam<size_t> {};

TEST_P(ShippedSheetsSweepTest, EveryChoiceOfTheSweptWindowsPrintsWhatItsLabelSays) {
  if (!std::filesystem::exists(kSans)) GTEST_SKIP() << kSans << " is not installed";
  const char* const model = kShippedModels[GetParam()];
  SheetsWebEnvironment environment(SheetsWebEnvironment::Pixels::kNone);
  const std::filesystem::path script = WriteTextPage(environment.Work());
  ASSERT_TRUE(environment.StartSheets(true, ShippedModelFile(model))) << environment.SheetsErrors();
  Sheets sheets(environment);
  ASSERT_TRUE(sheets.Open("document")) << sheets.Problem();
  const auto print = [&] { return PrintExpectingJob(environment, script); };
  for (const SweepWindow& spec : kSweepWindows)
    SweepWindowChoices(sheets, spec, kSweep, print, model);
  ASSERT_TRUE(sheets.Act({{"action", "cancel"}})) << sheets.Problem();
  EXPECT_EQ(environment.StopSheets(), 0) << environment.SheetsErrors();
}

// One model a test, so that the models' sweeps run side by side.
INSTANTIATE_TEST_SUITE_P(Models, ShippedSheetsSweepTest,
                         testing::Range<size_t>(0, std::size(kShippedModels)),
                         ShippedModelTestName);

}  // namespace shipped_labels
