// The choices of a shipped model's document sheet that are offered only
// after another choice say what prints: with pages per sheet set, the page
// borders and every page order; with two-sided printing, every booklet
// entry; with another paper size, every size and scaling to fit; with a
// watermark, printing it on the first page only; with different paper for
// the first page, the first page's sources and types. Each window is set up
// so that the dependent controls are offered, then walked by the sweep, and
// the job is read or rendered for what each label names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tests/support/PclRender.h"
#include "tests/ui/sheets/SheetsDriver.h"
#include "tests/ui/sheets/SheetsSweep.h"
#include "tests/ui/sheets/SheetsWebTestSupport.h"

// A named namespace: the unity build joins this file with the other sheet
// tests, whose helpers live in namespaces of their own.
namespace shipped_layout_labels {

using namespace sheets_sweep;

constexpr int kBothSides = 3011, kPagesPerSheet = 3015;
constexpr int kOtherPaper = 6024, kOtherPaperSize = 6033, kWatermark = 6011;
constexpr int kSource = 2020, kFirstPagePaper = 2022;
constexpr int kDpi = 50;
constexpr int kScriptPages = 4;

// Four Letter pages, each with a black band across the middle of its top
// whose height grows with the page's number (40, 80, 120, 160 points): the
// band tells each page apart by its ink and shows which way is the page's
// top wherever it lands on a sheet.
std::filesystem::path WriteBandPages(const std::filesystem::path& folder) {
  const std::filesystem::path file = folder / "bands.json";
  std::string pages;
  for (int page = 1; page <= kScriptPages; ++page)
    pages += std::string(page > 1 ? "," : "") +
             R"({"operations": [{"op": "rectangle", "rect": [150, 40, 462, )" +
             std::to_string(40 + 40 * page) + R"(], "brush": {"color": "#000000"}}]})";
  std::ofstream(file, std::ios::binary) << R"({"title": "layout", "pages": [)" << pages << "]}";
  return file;
}

// Two Letter pages, each with a frame half an inch inside its edges and
// nothing in its middle.
std::filesystem::path WriteFramedPages(const std::filesystem::path& folder) {
  const std::filesystem::path file = folder / "framed.json";
  const std::string frame =
      R"({"operations": [{"op": "line", "from": [36, 36], "to": [576, 36], "pen": {"width": 4}},
      {"op": "line", "from": [576, 36], "to": [576, 756], "pen": {"width": 4}},
      {"op": "line", "from": [576, 756], "to": [36, 756], "pen": {"width": 4}},
      {"op": "line", "from": [36, 756], "to": [36, 36], "pen": {"width": 4}}]})";
  std::ofstream(file, std::ios::binary)
      << R"({"title": "layout", "pages": [)" << frame << "," << frame << "]}";
  return file;
}

std::vector<PsRaster> Render(const std::string& job) { return RenderJob(job, kDpi, "layout"); }

// One part of a rendered sheet that holds one page: the sheet cut in two
// across its long side, or in four.
struct Cell {
  int left, top, width, height;
  int64_t ink = 0;            // inked pixels
  double inkX = 0, inkY = 0;  // their centre
};
std::vector<Cell> CellsOf(const PsRaster& sheet, int count) {
  std::vector<Cell> cells;
  const int w = sheet.width, h = sheet.height;
  if (count == 4) {
    for (int row = 0; row < 2; ++row)
      for (int column = 0; column < 2; ++column)
        cells.push_back({column * w / 2, row * h / 2, w / 2, h / 2});
  } else if (h >= w) {
    cells = {{0, 0, w, h / 2}, {0, h / 2, w, h - h / 2}};
  } else {
    cells = {{0, 0, w / 2, h}, {w / 2, 0, w - w / 2, h}};
  }
  for (Cell& cell : cells) {
    for (int y = cell.top; y < cell.top + cell.height; ++y)
      for (int x = cell.left; x < cell.left + cell.width; ++x)
        if (sheet.Inked(x, y)) {
          ++cell.ink;
          cell.inkX += x;
          cell.inkY += y;
        }
    if (cell.ink > 0) {
      cell.inkX /= static_cast<double>(cell.ink);
      cell.inkY /= static_cast<double>(cell.ink);
    }
  }
  return cells;
}

// Where the pages of one sheet land, seen upright (as their bands read):
// each page's column and row on the sheet, in the order of `pages` (the
// page numbers on the sheet, least ink first). Empty when a cell holds no
// ink or the pages do not all face the same way.
struct Landing {
  int page, column, row;
};
std::vector<Landing> LandingsOf(const PsRaster& sheet, std::vector<int> pages) {
  std::vector<Cell> cells = CellsOf(sheet, static_cast<int>(pages.size()));
  int upX = 0, upY = 0;  // the pages' top, a unit step on the raster
  for (const Cell& cell : cells) {
    if (cell.ink == 0) return {};
    const double dx = cell.inkX - (cell.left + cell.width / 2.0);
    const double dy = cell.inkY - (cell.top + cell.height / 2.0);
    const int x = std::abs(dx) > std::abs(dy) ? (dx > 0 ? 1 : -1) : 0;
    const int y = x == 0 ? (dy > 0 ? 1 : -1) : 0;
    if (&cell != &cells.front() && (x != upX || y != upY)) return {};
    upX = x;
    upY = y;
  }
  std::sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) { return a.ink < b.ink; });
  // Seen upright, right is the top turned a quarter clockwise, down the
  // top reversed.
  const auto across = [&](const Cell& cell) {
    return -upY * (cell.left + cell.width / 2.0) + upX * (cell.top + cell.height / 2.0);
  };
  const auto down = [&](const Cell& cell) {
    return -upX * (cell.left + cell.width / 2.0) - upY * (cell.top + cell.height / 2.0);
  };
  double minAcross = 1e9, maxAcross = -1e9, minDown = 1e9, maxDown = -1e9;
  for (const Cell& cell : cells) {
    minAcross = std::min(minAcross, across(cell));
    maxAcross = std::max(maxAcross, across(cell));
    minDown = std::min(minDown, down(cell));
    maxDown = std::max(maxDown, down(cell));
  }
  std::vector<Landing> landings;
  for (size_t at = 0; at < cells.size(); ++at)
    landings.push_back({pages[at], across(cells[at]) > (minAcross + maxAcross) / 2 ? 1 : 0,
                        down(cells[at]) > (minDown + maxDown) / 2 ? 1 : 0});
  return landings;
}

// Whether the band pages land on the sheets in page order `order`: 0 across
// then down, 1 down then across, 2 across from the right then down, 3 down
// then across from the right. The number of pages a sheet takes comes from
// the number of sheets.
bool LandsInOrder(const std::string& job, int order) {
  const std::vector<PsRaster> sheets = Render(job);
  if (sheets.empty() || kScriptPages % sheets.size() != 0) return false;
  const int perSheet = kScriptPages / static_cast<int>(sheets.size());
  if (perSheet != 2 && perSheet != 4) return false;
  const int columns = 2, rows = perSheet / 2;
  std::vector<int> pages(perSheet);
  for (int at = 0; at < perSheet; ++at) pages[at] = at + 1;
  const std::vector<Landing> landings = LandingsOf(sheets[0], pages);
  if (landings.empty()) return false;
  for (const Landing& landing : landings) {
    const int at = landing.page - 1;
    const int column = order == 0   ? at % columns
                       : order == 1 ? at / rows
                       : order == 2 ? columns - 1 - at % columns
                                    : columns - 1 - at / rows;
    const int row = order == 0 || order == 2 ? at / columns : at % rows;
    if (landing.column != column || landing.row != row) return false;
  }
  return true;
}
template <int kOrder>
bool LandsInOrderOf(const std::string& job, const std::string&) {
  return LandsInOrder(job, kOrder);
}

// Whether every page of the first sheet has a frame around it: about each
// cell (a few pixels beyond it, as the frames of neighbouring cells lie
// close to the line between them), rows and columns of the raster inked
// over most of the cell's width or height, far apart each way. The bands
// span half a page.
bool FramesEveryPage(const std::string& job, const std::string&) {
  const std::vector<PsRaster> sheets = Render(job);
  if (sheets.empty() || kScriptPages % sheets.size() != 0) return false;
  const PsRaster& sheet = sheets[0];
  const int perSheet = kScriptPages / static_cast<int>(sheets.size());
  constexpr int kBeyond = 4;
  for (const Cell& cell : CellsOf(sheet, perSheet)) {
    std::vector<int> rows, columns;
    for (int y = cell.top - kBeyond; y < cell.top + cell.height + kBeyond; ++y) {
      int inked = 0;
      for (int x = cell.left; x < cell.left + cell.width; ++x) inked += sheet.Inked(x, y);
      if (inked * 10 > cell.width * 7) rows.push_back(y);
    }
    for (int x = cell.left - kBeyond; x < cell.left + cell.width + kBeyond; ++x) {
      int inked = 0;
      for (int y = cell.top; y < cell.top + cell.height; ++y) inked += sheet.Inked(x, y);
      if (inked * 10 > cell.height * 7) columns.push_back(x);
    }
    if (rows.empty() || columns.empty() || rows.back() - rows.front() < cell.height / 2 ||
        columns.back() - columns.front() < cell.width / 2)
      return false;
  }
  return true;
}

// A booklet of the four band pages on one sheet printed on both sides: the
// outer side holds the last page and the first, the inner side the second
// and the third; bound at the left the first page lies right of the last
// (and the second left of the third), bound at the right the other way.
bool PrintsBooklet(const std::string& job, bool leftBinding) {
  const std::vector<PsRaster> sides = Render(job);
  if (sides.size() != 2 || !PjlSets(job, "DUPLEX=ON")) return false;
  const std::vector<Landing> outer = LandingsOf(sides[0], {1, 4});
  const std::vector<Landing> inner = LandingsOf(sides[1], {2, 3});
  if (outer.size() != 2 || inner.size() != 2) return false;
  return outer[0].column == (leftBinding ? 1 : 0) && outer[1].column == (leftBinding ? 0 : 1) &&
         inner[0].column == (leftBinding ? 0 : 1) && inner[1].column == (leftBinding ? 1 : 0);
}
// The booklet's sheet: Letter or Legal (the PostScript page turned to lay
// two pages across it).
const char* const kBookletPapers[][2] = {
    {"PAPER=LETTER", "MediaSize=\"LETTER\"|/PageSize [792 612]"},
    {"PAPER=LEGAL", "MediaSize=\"LEGAL\"|/PageSize [1008 612]"}};
template <bool kLeft, int kPaper>
bool PrintsBookletOn(const std::string& job, const std::string&) {
  return PjlSets(job, kBookletPapers[kPaper][0]) &&
         Carries(JobLines(job), kBookletPapers[kPaper][1]) && PrintsBooklet(job, kLeft);
}
bool PrintsEachPageOnItsOwn(const std::string& job, const std::string&) {
  return Render(job).size() == static_cast<size_t>(kScriptPages);
}

// Whether the first framed page prints its whole frame: raster rows and
// columns inked over most of the page, two far apart each way. Printed on
// smaller paper without scaling, the frame's right and bottom sides fall
// off the sheet.
bool PrintsWholeFrame(const std::string& job, const std::string&) {
  const std::vector<PsRaster> pages = Render(job);
  if (pages.empty()) return false;
  const PsRaster& page = pages[0];
  std::vector<int> rows, columns;
  for (int y = 0; y < page.height; ++y) {
    int inked = 0;
    for (int x = 0; x < page.width; ++x) inked += page.Inked(x, y);
    if (inked * 10 > page.width * 6) rows.push_back(y);
  }
  for (int x = 0; x < page.width; ++x) {
    int inked = 0;
    for (int y = 0; y < page.height; ++y) inked += page.Inked(x, y);
    if (inked * 10 > page.height * 6) columns.push_back(x);
  }
  return !rows.empty() && !columns.empty() && rows.back() - rows.front() > page.height / 2 &&
         columns.back() - columns.front() > page.width / 2;
}

// Marks in the middle of a framed page, light grey ones too (the frame lies
// outside it): only a watermark puts any there.
int64_t InkInMiddle(const PsRaster& page) {
  int64_t ink = 0;
  for (int y = page.height / 5; y < page.height * 4 / 5; ++y)
    for (int x = page.width / 5; x < page.width * 4 / 5; ++x) ink += page.At(x, y) < 250;
  return ink;
}
bool WatermarksFirstPageOnly(const std::string& job, const std::string&) {
  const std::vector<PsRaster> pages = Render(job);
  return pages.size() == 2 && InkInMiddle(pages[0]) > 50 && InkInMiddle(pages[1]) == 0;
}

// The job split into pages: the PCL XL job at each BeginPage, the
// PostScript one at each %%Page comment; what comes before the first page
// (the PJL header, the PostScript setup that holds the first page's paper)
// goes with the first.
std::vector<std::vector<std::string>> PagesOf(const std::string& job) {
  std::vector<std::vector<std::string>> pages(1);
  bool started = false;
  for (const std::string& line : JobLines(job)) {
    if (line.rfind("BeginPage", 0) == 0 || line.rfind("%%Page:", 0) == 0) {
      if (started) pages.emplace_back();
      started = true;
    }
    pages.back().push_back(line);
  }
  return pages;
}

// The paper sources by the PCL XL page's source and the PostScript page
// device's tray position; a PostScript job that names none takes paper from
// any tray.
struct SourceName {
  const char* label;
  const char* fragment;
};
const SourceName kSources[] = {
    {"Automatically select", "MediaSource=eAutoSelect"},
    {"Tray 1 (multipurpose)", "MediaSource=eMultiPurposeTray|/MediaPosition 2"},
    {"Tray 2", "MediaSource=eUpperCassette|/MediaPosition 0"},
    {"Manual feed", "MediaSource=eManualFeed|/ManualFeed true"},
};
// The source page `page` (0 the first) prints from: the last one named on
// it or before it, a source staying until another is named.
std::string SourceOfPage(const std::vector<std::vector<std::string>>& pages, size_t page) {
  for (size_t at = std::min(page, pages.size() - 1) + 1; at-- > 0;) {
    for (auto line = pages[at].rbegin(); line != pages[at].rend(); ++line)
      for (const SourceName& source : kSources)
        if (Carries({*line}, source.fragment)) return source.label;
  }
  return "Automatically select";
}
// The other pages' source and the first page's that the set-ups of the
// first page's paper leave.
constexpr const char* kOtherPagesSource = "Tray 2";
constexpr const char* kFirstPageSource = "Automatically select";
template <int kIndex>
bool FirstPageFrom(const std::string& job, const std::string&) {
  const auto pages = PagesOf(job);
  return pages.size() == kScriptPages && SourceOfPage(pages, 0) == kSources[kIndex].label &&
         SourceOfPage(pages, 1) == kOtherPagesSource;
}
bool FirstPageFromItsOwnSource(const std::string& job, const std::string&) {
  const auto pages = PagesOf(job);
  return pages.size() == kScriptPages && SourceOfPage(pages, 0) != SourceOfPage(pages, 1);
}

// The media types by the printer's names of them.
const char* const kMediaTypes[] = {"Plain",       "Preprinted",  "Letterhead", "Transparency",
                                   "Prepunched",  "Labels",      "Bond",       "Recycled",
                                   "Color",       "Card Stock",  "Heavy",      "Glossy",
                                   "28 lb Type1", "28 lb Type2", "Envelope"};
bool NamesMediaType(const std::vector<std::string>& page, const std::string& type) {
  return Carries(page, "MediaType=\"" + type + "\"|/MediaType (" + type + ")");
}
template <int kIndex>
bool FirstPageOnType(const std::string& job, const std::string&) {
  const auto pages = PagesOf(job);
  return pages.size() == kScriptPages && NamesMediaType(pages[0], kMediaTypes[kIndex]) &&
         !NamesMediaType(pages[1], kMediaTypes[kIndex]);
}
bool FirstPageOnNoType(const std::string& job, const std::string&) {
  const auto pages = PagesOf(job);
  return pages.size() == kScriptPages && !Carries(pages[0], "MediaType=|/MediaType (");
}

// With the list of the other pages: the second page on the source or type
// chosen, the first on its own.
template <int kIndex>
bool OtherPagesFrom(const std::string& job, const std::string&) {
  const auto pages = PagesOf(job);
  return pages.size() == kScriptPages && SourceOfPage(pages, 1) == kSources[kIndex].label &&
         SourceOfPage(pages, 0) == kFirstPageSource;
}
template <int kIndex>
bool OtherPagesOnType(const std::string& job, const std::string&) {
  const auto pages = PagesOf(job);
  return pages.size() == kScriptPages && NamesMediaType(pages[1], kMediaTypes[kIndex]) &&
         !NamesMediaType(pages[0], kMediaTypes[kIndex]);
}
bool OtherPagesOnNoType(const std::string& job, const std::string&) {
  const auto pages = PagesOf(job);
  return pages.size() == kScriptPages && !Carries(pages[1], "MediaType=|/MediaType (");
}

constexpr const char* kSweptFresh = "walked on the fresh sheet by the document sheet's sweep";
// The media types of the first page and of the other pages are the list's
// own entries, each read in the job by the document sheet's sweep; a few of
// them (those the paper rules treat apart) show here that the type goes to
// the pages it was chosen for only.
constexpr const char* kSameTypeList =
    "the media type list's entry, walked on the fresh sheet by the document sheet's sweep";

const SweepRow kRows[] = {
    // Finishing with two or four pages per sheet.
    {"Finishing", 3019, "Print page borders", FramesEveryPage, "a frame around every page", true},
    {"Finishing", 3041, "Across, then down", LandsInOrderOf<0>, "pages left to right, row by row",
     true},
    {"Finishing", 3041, "Down, then across", LandsInOrderOf<1>,
     "pages top to bottom, column by column from the left", true},
    {"Finishing", 3041, "Across from the right, then down", LandsInOrderOf<2>,
     "pages right to left, row by row", true},
    {"Finishing", 3041, "Down, then across from the right", LandsInOrderOf<3>,
     "pages top to bottom, column by column from the right", true},
    // Finishing with two-sided printing: the booklet entries, by where the
    // pages land and the sheet's paper.
    {"Finishing", 3025, "Off", PrintsEachPageOnItsOwn, "every page on a side of its own", true},
    {"Finishing", 3025, "Left binding, on Letter", PrintsBookletOn<true, 0>,
     "a booklet bound at the left on Letter", true},
    {"Finishing", 3025, "Right binding, on Letter", PrintsBookletOn<false, 0>,
     "a booklet bound at the right on Letter", true},
    {"Finishing", 3025, "Left binding, on Legal", PrintsBookletOn<true, 1>,
     "a booklet bound at the left on Legal", true},
    {"Finishing", 3025, "Right binding, on Legal", PrintsBookletOn<false, 1>,
     "a booklet bound at the right on Legal", true},
    {"Finishing", 3011, "Print on both sides", nullptr, kSweptFresh},
    {"Finishing", 3012, "Flip pages up", nullptr, kSweptFresh},
    {"Finishing", 3031, "Best Quality", nullptr, kSweptFresh},
    {"Finishing", 3032, "Faster Printing", nullptr, kSweptFresh},
    {"Finishing", 3033, "Custom", nullptr, kSweptFresh},
    // Effects with the document printed on A5 and a watermark chosen.
    {"Effects",
     6024,
     "Print the document on:",
     nullptr,
     "PAPER=A5, the size chosen",
     false,
     {"@PJL SET PAPER=A5"}},
    {"Effects", 6034, "Scale to fit", PrintsWholeFrame, "the page shrunk onto the smaller paper",
     true},
    {"Effects", 6012, "First page only", WatermarksFirstPageOnly,
     "the watermark on the first page and not on the second", true},
    {"Effects", 6011, "(none)", nullptr, kSweptFresh},
    {"Effects", 6011, "CONFIDENTIAL", nullptr, kSweptFresh},
    {"Effects", 6011, "COPY", nullptr, kSweptFresh},
    {"Effects", 6011, "DRAFT", nullptr, kSweptFresh},
    // The other paper sizes: the PJL PAPER line and the page's size.
    {"Effects",
     6033,
     "Letter",
     nullptr,
     "PAPER=LETTER",
     false,
     {"@PJL SET PAPER=LETTER", "MediaSize=\"LETTER\"|/PageSize [612 792]"}},
    {"Effects",
     6033,
     "Legal",
     nullptr,
     "PAPER=LEGAL",
     false,
     {"@PJL SET PAPER=LEGAL", "MediaSize=\"LEGAL\"|/PageSize [612 1008]"}},
    {"Effects",
     6033,
     "Executive",
     nullptr,
     "PAPER=EXECUTIVE",
     false,
     {"@PJL SET PAPER=EXECUTIVE", "MediaSize=\"EXEC\"|/PageSize [522 756]"}},
    {"Effects",
     6033,
     "A4",
     nullptr,
     "PAPER=A4",
     false,
     {"@PJL SET PAPER=A4", "MediaSize=\"A4\"|/PageSize [595 842]"}},
    {"Effects",
     6033,
     "A5",
     nullptr,
     "PAPER=A5",
     false,
     {"@PJL SET PAPER=A5", "MediaSize=\"A5\"|/PageSize [420 595]"}},
    {"Effects",
     6033,
     "B5 (JIS)",
     nullptr,
     "PAPER=JISB5",
     false,
     {"@PJL SET PAPER=JISB5", "MediaSize=\"JB5\"|/PageSize [516 729]"}},
    {"Effects",
     6033,
     "Envelope #10",
     nullptr,
     "PAPER=COM10",
     false,
     {"@PJL SET PAPER=COM10", "MediaSize=\"COM10\"|/PageSize [297 684]"}},
    {"Effects",
     6033,
     "Envelope DL",
     nullptr,
     "PAPER=DL",
     false,
     {"@PJL SET PAPER=DL", "MediaSize=\"DL\"|/PageSize [312 624]"}},
    {"Effects",
     6033,
     "Envelope C5",
     nullptr,
     "PAPER=C5",
     false,
     {"@PJL SET PAPER=C5", "MediaSize=\"C5\"|/PageSize [459 649]"}},
    {"Effects",
     6033,
     "Envelope Monarch",
     nullptr,
     "PAPER=MONARCH",
     false,
     {"@PJL SET PAPER=MONARCH", "MediaSize=\"MONARCH\"|/PageSize [279 540]"}},
    // Paper with different paper for the first page (the list edits the
    // first page's): its source and type, the other pages' staying.
    {"Paper", 2022, "", FirstPageFromItsOwnSource,
     "the first page from any tray, the others from tray 2"},
    {"Paper", 2020, "Automatically select", FirstPageFrom<0>,
     "the first page from any tray, the others from tray 2"},
    {"Paper", 2020, "Tray 1 (multipurpose)", FirstPageFrom<1>,
     "the first page from the multipurpose tray, the others from tray 2"},
    {"Paper", 2020, "Tray 2", FirstPageFrom<2>, "every page from tray 2"},
    {"Paper", 2020, "Manual feed", FirstPageFrom<3>,
     "the first page fed by hand, the others from tray 2"},
    {"Paper", 2018, "Unspecified", FirstPageOnNoType, "no media type on the first page"},
    {"Paper", 2018, "Plain", nullptr, kSameTypeList},
    {"Paper", 2018, "Preprinted", nullptr, kSameTypeList},
    {"Paper", 2018, "Letterhead", FirstPageOnType<2>, "Letterhead on the first page only"},
    {"Paper", 2018, "Transparency", FirstPageOnType<3>, "Transparency on the first page only"},
    {"Paper", 2018, "Prepunched", nullptr, kSameTypeList},
    {"Paper", 2018, "Labels", FirstPageOnType<5>, "Labels on the first page only"},
    {"Paper", 2018, "Bond", nullptr, kSameTypeList},
    {"Paper", 2018, "Recycled", nullptr, kSameTypeList},
    {"Paper", 2018, "Coloured", nullptr, kSameTypeList},
    {"Paper", 2018, "Card stock", nullptr, kSameTypeList},
    {"Paper", 2018, "Heavy", nullptr, kSameTypeList},
    {"Paper", 2018, "Glossy", nullptr, kSameTypeList},
    {"Paper", 2018, "28 lb Type 1", nullptr, kSameTypeList},
    {"Paper", 2018, "28 lb Type 2", nullptr, kSameTypeList},
    {"Paper", 2018, "Envelope", FirstPageOnType<14>, "Envelope on the first page only"},
    {"Paper", 2015, "Letter", nullptr, kSweptFresh},
    {"Paper", 2015, "Legal", nullptr, kSweptFresh},
    {"Paper", 2015, "Executive", nullptr, kSweptFresh},
    {"Paper", 2015, "A4", nullptr, kSweptFresh},
    {"Paper", 2015, "A5", nullptr, kSweptFresh},
    {"Paper", 2015, "B5 (JIS)", nullptr, kSweptFresh},
    {"Paper", 2015, "Envelope #10", nullptr, kSweptFresh},
    {"Paper", 2015, "Envelope DL", nullptr, kSweptFresh},
    {"Paper", 2015, "Envelope C5", nullptr, kSweptFresh},
    {"Paper", 2015, "Envelope Monarch", nullptr, kSweptFresh},
};

// Finishing with two pages per sheet, one row of two: the orders across and
// down print the same, told apart at four pages per sheet.
constexpr const char* kOneRow =
    "the same as at four pages per sheet but for the rows, walked there";
const SweepRow kTwoUpRows[] = {
    {"Finishing", 3041, "Across, then down", LandsInOrderOf<0>, "the first page at the left", true},
    {"Finishing", 3041, "Down, then across", nullptr, kOneRow},
    {"Finishing", 3041, "Across from the right, then down", LandsInOrderOf<2>,
     "the first page at the right", true},
    {"Finishing", 3041, "Down, then across from the right", nullptr, kOneRow},
};

// Paper with the other pages' tab chosen: the lists edit the other pages'
// paper. These rows go before kRows, whose rows they stand for.
const SweepRow kOtherPagesRows[] = {
    {"Paper", 2020, "Automatically select", OtherPagesFrom<0>,
     "the other pages from any tray, the first page from any tray"},
    {"Paper", 2020, "Tray 1 (multipurpose)", OtherPagesFrom<1>,
     "the other pages from the multipurpose tray, the first page from any tray"},
    {"Paper", 2020, "Tray 2", OtherPagesFrom<2>,
     "the other pages from tray 2, the first page from any tray"},
    {"Paper", 2020, "Manual feed", OtherPagesFrom<3>,
     "the other pages fed by hand, the first page from any tray"},
    {"Paper", 2018, "Unspecified", OtherPagesOnNoType, "no media type on the other pages"},
    {"Paper", 2018, "Letterhead", OtherPagesOnType<2>, "Letterhead on the other pages only"},
    {"Paper", 2018, "Transparency", OtherPagesOnType<3>, "Transparency on the other pages only"},
    {"Paper", 2018, "Labels", OtherPagesOnType<5>, "Labels on the other pages only"},
    {"Paper", 2018, "Envelope", OtherPagesOnType<14>, "Envelope on the other pages only"},
};

// A window walked after a set-up that makes its dependent controls offered,
// with the script its rows are judged by; `undo` puts the set-up back.
struct SetUpWindow {
  const char* name;
  SweepWindow window;
  std::span<const SweepRow> ownRows;  // rows that stand for those of kRows
  bool framedPages;                   // the framed pages, else the band pages
  std::function<void(SheetsDriver&)> setUp;
  std::function<void(SheetsDriver&)> undo;
};

// The arrow keys move the tab strip of the Paper page between its tabs.
constexpr int kPaperTabs = 2010, kLeftKey = 0x25, kRightKey = 0x27;
bool PressOnTabs(SheetsDriver& sheets, int key) {
  return sheets.Act({{"action", "key"},
                     {"page", sheets.PageOf(kPaperTabs)},
                     {"control", kPaperTabs},
                     {"key", key}});
}

void Apply(SheetsDriver& sheets) {
  ASSERT_TRUE(sheets.Act({{"action", "apply"}})) << sheets.Problem();
}
void SetTicked(SheetsDriver& sheets, int control, bool ticked) {
  if (sheets.Checked(control) != ticked) {
    ASSERT_TRUE(sheets.Click(control)) << sheets.Problem();
  }
  EXPECT_EQ(sheets.Checked(control), ticked) << control;
}

const SetUpWindow kWindows[] = {
    {"two pages per sheet",
     {"Finishing", kPagesPerSheet, false},
     kTwoUpRows,
     false,
     [](SheetsDriver& sheets) {
       ASSERT_TRUE(sheets.Type(kPagesPerSheet, "2")) << sheets.Problem();
     },
     [](SheetsDriver& sheets) {
       ASSERT_TRUE(sheets.Type(kPagesPerSheet, "1")) << sheets.Problem();
     }},
    {"four pages per sheet",
     {"Finishing", kPagesPerSheet, false},
     {},
     false,
     [](SheetsDriver& sheets) {
       ASSERT_TRUE(sheets.Type(kPagesPerSheet, "4")) << sheets.Problem();
     },
     [](SheetsDriver& sheets) {
       ASSERT_TRUE(sheets.Type(kPagesPerSheet, "1")) << sheets.Problem();
     }},
    {"two-sided printing",
     {"Finishing", kBothSides, false},
     {},
     false,
     [](SheetsDriver& sheets) { SetTicked(sheets, kBothSides, true); },
     [](SheetsDriver& sheets) { SetTicked(sheets, kBothSides, false); }},
    // The document on A5, smaller than its Letter pages, with a watermark.
    {"another paper size and a watermark",
     {"Effects", kOtherPaper, false},
     {},
     true,
     [](SheetsDriver& sheets) {
       SetTicked(sheets, kOtherPaper, true);
       ASSERT_TRUE(sheets.Choose(kOtherPaperSize, "A5")) << sheets.Problem();
       ASSERT_TRUE(sheets.Choose(kWatermark, "CONFIDENTIAL")) << sheets.Problem();
     },
     [](SheetsDriver& sheets) {
       ASSERT_TRUE(sheets.Choose(kWatermark, "(none)")) << sheets.Problem();
       SetTicked(sheets, kOtherPaper, false);
     }},
    // Every page from tray 2, then the first page from any tray: ticking
    // the box starts the other pages on the first page's paper. (A first
    // page from a tray would ask about the media types that tray cannot
    // take.)
    {"different paper for the first page",
     {"Paper", kSource, false},
     {},
     false,
     [](SheetsDriver& sheets) {
       ASSERT_TRUE(sheets.Choose(kSource, "Tray 2")) << sheets.Problem();
       SetTicked(sheets, kFirstPagePaper, true);
       ASSERT_TRUE(sheets.Choose(kSource, "Automatically select")) << sheets.Problem();
     },
     [](SheetsDriver& sheets) {
       SetTicked(sheets, kFirstPagePaper, false);
       ASSERT_TRUE(sheets.Choose(kSource, "Automatically select")) << sheets.Problem();
     }},
    // The other pages' tab chosen (the box is hidden there), every page from
    // any tray.
    {"the other pages' paper",
     {"Paper", kSource, false},
     kOtherPagesRows,
     false,
     [](SheetsDriver& sheets) {
       SetTicked(sheets, kFirstPagePaper, true);
       ASSERT_TRUE(PressOnTabs(sheets, kRightKey)) << sheets.Problem();
       ASSERT_FALSE(sheets.Control(kFirstPagePaper).value("visible", true)) << "the second tab";
     },
     [](SheetsDriver& sheets) {
       ASSERT_TRUE(PressOnTabs(sheets, kLeftKey)) << sheets.Problem();
       SetTicked(sheets, kFirstPagePaper, false);
     }},
};

// Each model's document sheet, window by window after its set-up: every
// choice offered has a row, and each one chosen and applied prints what its
// label says (a box exactly when ticked). Renders need the job's
// interpreter; without one those rows are passed over, saying so.
class ShippedLayoutLabelsTest : public testing::TestWithParam<size_t> {};

TEST_P(ShippedLayoutLabelsTest, EveryDependentChoicePrintsWhatItsLabelSays) {
  const char* const model = kShippedModels[GetParam()];
  SheetsWebEnvironment environment(SheetsWebEnvironment::Pixels::kNone);
  const std::filesystem::path bands = WriteBandPages(environment.Work());
  const std::filesystem::path framed = WriteFramedPages(environment.Work());
  ASSERT_TRUE(environment.StartSheets(true, ShippedModelFile(model))) << environment.SheetsErrors();
  SheetsDriver sheets(environment);
  ASSERT_TRUE(sheets.Open("document")) << sheets.Problem();
  for (const SetUpWindow& step : kWindows) {
    SCOPED_TRACE(step.name);
    step.setUp(sheets);
    Apply(sheets);
    if (testing::Test::HasFatalFailure()) return;
    const auto print = [&] {
      return PrintExpectingJob(environment, step.framedPages ? framed : bands);
    };
    std::vector<SweepRow> rows(step.ownRows.begin(), step.ownRows.end());
    rows.insert(rows.end(), std::begin(kRows), std::end(kRows));
    SweepWindowChoices(sheets, step.window, rows, print, model);
    if (testing::Test::HasFatalFailure()) return;
    step.undo(sheets);
    Apply(sheets);
    if (testing::Test::HasFatalFailure()) return;
  }
  ASSERT_TRUE(sheets.Act({{"action", "cancel"}})) << sheets.Problem();
  EXPECT_EQ(environment.StopSheets(), 0) << environment.SheetsErrors();
}

// One model a test, so that the models' sweeps run side by side.
INSTANTIATE_TEST_SUITE_P(Models, ShippedLayoutLabelsTest,
                         testing::Range<size_t>(0, std::size(kShippedModels)),
                         ShippedModelTestName);

}  // namespace shipped_layout_labels
