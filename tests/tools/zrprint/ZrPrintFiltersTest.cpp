// Jobs printed by the built zrprint program through the page filters that
// place pages, read back with the tests' PCL XL reader. The script's page k
// draws k bars, so every logical page is recognised by its bar count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/Files.h"
#include "tests/support/PsRender.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestPrograms.h"
#include "tests/support/XLDecoder.h"

namespace {

// `pages` pages; page k holds k black bars of one inch by a tenth.
std::string BarsScript(int pages) {
  std::string script = R"({"pages": [)";
  for (int page = 1; page <= pages; ++page) {
    if (page > 1) script += ",";
    script += R"({"operations": [)";
    for (int bar = 0; bar < page; ++bar) {
      if (bar > 0) script += ",";
      const int top = 20 + bar * 20;
      script += R"({"op": "rectangle", "rect": [20, )" + std::to_string(top) + ", 92, " +
                std::to_string(top + 7) + R"(], "brush": {"color": "#000000"}})";
    }
    script += "]}";
  }
  return script + "]}";
}

// One logical page as the printer receives it: the page transform the
// filter set and the bars drawn under it.
struct LogicalPage {
  int sheet = 0;        // 1-based
  int orientation = 0;  // of the sheet: 0 portrait, 1 landscape
  double originX = 0, originY = 0, angle = 0, scaleX = 0, scaleY = 0;
  int bars = 0;
  int frames = 0;  // rectangles drawn at scale 1 (the cell frames)
};

// Splits the job at each SetPageDefaultCTM that a SetPageScale other than 1
// follows: a logical page. Rectangles drawn at scale 1 after a page (the
// frames) count as frames of the page before them.
std::vector<LogicalPage> LogicalPages(const XLJob& job) {
  std::vector<LogicalPage> pages;
  int sheet = 0;
  int orientation = 0;
  LogicalPage current;
  bool scaled = false;
  bool open = false;
  for (const XLOperator& op : job.operators) {
    switch (op.code) {
      case xl::kBeginPage:
        ++sheet;
        orientation = static_cast<int>(op.Number(xl::kOrientation));
        break;
      case xl::kSetPageOrigin:
        current.originX = op.Number(xl::kPageOrigin, 0);
        current.originY = op.Number(xl::kPageOrigin, 1);
        break;
      case xl::kSetPageRotation:
        current.angle = op.Number(xl::kPageAngle);
        break;
      case xl::kSetPageScale:
        current.scaleX = op.Number(xl::kPageScale, 0);
        current.scaleY = op.Number(xl::kPageScale, 1);
        scaled = current.scaleX != 1.0;
        if (scaled) {
          current.sheet = sheet;
          current.orientation = orientation;
          current.bars = 0;
          current.frames = 0;
          pages.push_back(current);
          open = true;
        }
        break;
      case xl::kRectanglePath:
        if (!open) break;
        if (scaled) {
          ++pages.back().bars;
        } else {
          ++pages.back().frames;
        }
        break;
      default:
        break;
    }
  }
  return pages;
}

class ZrPrintFilters : public ::testing::Test {
 protected:
  // Prints `pages` pages of bars with the options; the decoded job.
  XLJob Print(int pages, std::vector<std::string> options) {
    const auto scriptPath = dir_.Path() / "bars.json";
    std::ofstream(scriptPath, std::ios::binary) << BarsScript(pages);
    const auto output = dir_.Path() / "job.pjl";
    options.insert(options.begin(), {"zrprint", "-q", "-o", output.string()});
    options.push_back(scriptPath.string());
    const auto errors = dir_.Path() / "stderr.txt";
    const int code = RunProgramCapturingErrors(ZR_PRINT_TOOL, options, errors);
    EXPECT_EQ(code, 0) << ReadWholeFile(errors);
    XLJob job = DecodeXL(ReadWholeFile(output));
    EXPECT_TRUE(job.error.empty()) << job.error;
    EXPECT_EQ(CheckXLStructure(job), "");
    return job;
  }

  // Prints `pages` pages of bars in PostScript on the colour model with the
  // options; true and the job file in `job` when zrprint succeeded.
  bool PrintPostScript(int pages, std::vector<std::string> options, std::string* job) {
    const auto scriptPath = dir_.Path() / "bars.json";
    std::ofstream(scriptPath, std::ios::binary) << BarsScript(pages);
    const auto output = dir_.Path() / "job.ps.pjl";
    options.insert(options.begin(), {"zrprint", "-q", "-m", "office-colour", "-l", "postscript",
                                     "-o", output.string()});
    options.push_back(scriptPath.string());
    const auto errors = dir_.Path() / "stderr.txt";
    const int code = RunProgramCapturingErrors(ZR_PRINT_TOOL, options, errors);
    EXPECT_EQ(code, 0) << ReadWholeFile(errors);
    *job = ReadWholeFile(output);
    return code == 0;
  }

  // Runs zrprint with options it must refuse: exit 2, one line, no job.
  void ExpectRefused(std::vector<std::string> options, const std::string& phrase) {
    const auto output = dir_.Path() / "refused.pjl";
    options.insert(options.begin(), {"zrprint", "-q", "-o", output.string()});
    const auto errors = dir_.Path() / "stderr.txt";
    EXPECT_EQ(RunProgramCapturingErrors(ZR_PRINT_TOOL, options, errors), 2);
    const std::string message = ReadWholeFile(errors);
    EXPECT_NE(message.find(phrase), std::string::npos) << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    EXPECT_FALSE(std::filesystem::exists(output));
  }

  ScopedTemporaryDirectory dir_;
};

// Letter at 600 dpi keeps 99 dots (4.2 mm) on every side. Two pages a sheet
// turn it: cells of 3182 x 4898 at (101, 101) and (3313, 101); a portrait
// letter page fits by width, s = 3182 / 5100, and sits at
// (x + trunc(99 s), y + trunc((4898 - 6600 s) / 2 + 99 s)).
TEST_F(ZrPrintFilters, TwoUpPlacesEachPageInItsCell) {
  const XLJob job = Print(5, {"--nup", "2"});
  EXPECT_EQ(job.pages, 3);
  const std::vector<LogicalPage> pages = LogicalPages(job);
  ASSERT_EQ(pages.size(), 5U);
  const double s = 3182.0 / 5100.0;
  const double u = std::trunc(99 * s);
  const double v = std::trunc((4898 - 6600 * s) / 2 + 99 * s);
  for (size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE("logical page " + std::to_string(i + 1));
    const LogicalPage& page = pages[i];
    EXPECT_EQ(page.bars, static_cast<int>(i + 1));
    EXPECT_EQ(page.sheet, static_cast<int>(i / 2 + 1));
    EXPECT_EQ(page.orientation, 1);
    EXPECT_EQ(page.originX, (i % 2 == 0 ? 101 : 3313) + u);
    EXPECT_EQ(page.originY, 101 + v);
    EXPECT_EQ(page.angle, 0);
    EXPECT_NEAR(page.scaleX, s, 1e-6);
    EXPECT_NEAR(page.scaleY, s, 1e-6);
    EXPECT_EQ(page.frames, 0);
  }
}

// Four pages a sheet in each order: where pages 1 to 4 land in the 2 x 2
// grid (row, column), and a frame after every page when asked.
TEST_F(ZrPrintFilters, FourUpFollowsThePageOrder) {
  const struct {
    const char* order;
    const char* cells;
  } cases[] = {
      {"0", "00 01 10 11"},
      {"1", "00 10 01 11"},
      {"2", "01 00 11 10"},
      {"3", "01 11 00 10"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("order ") + c.order);
    const XLJob job = Print(4, {"--nup", "4", "--nup-order", c.order, "--nup-border"});
    EXPECT_EQ(job.pages, 1);
    const std::vector<LogicalPage> pages = LogicalPages(job);
    ASSERT_EQ(pages.size(), 4U);
    double minX = pages[0].originX;
    double minY = pages[0].originY;
    for (const LogicalPage& page : pages) {
      minX = std::min(minX, page.originX);
      minY = std::min(minY, page.originY);
    }
    std::string cells;
    for (size_t i = 0; i < pages.size(); ++i) {
      if (!cells.empty()) cells += ' ';
      cells += pages[i].originY == minY ? '0' : '1';
      cells += pages[i].originX == minX ? '0' : '1';
      EXPECT_EQ(pages[i].bars, static_cast<int>(i + 1));
      EXPECT_EQ(pages[i].frames, 1);
      EXPECT_EQ(pages[i].orientation, 0);
    }
    EXPECT_EQ(cells, c.cells);
  }
}

TEST_F(ZrPrintFilters, OnePagePerSheetLeavesTheJobAlone) {
  const XLJob job = Print(3, {"--nup", "1"});
  EXPECT_EQ(job.pages, 3);
  EXPECT_TRUE(LogicalPages(job).empty());
}

// The page transforms the printer receives, in order.
std::vector<LogicalPage> PageTransforms(const XLJob& job) {
  std::vector<LogicalPage> transforms;
  LogicalPage current;
  for (const XLOperator& op : job.operators) {
    if (op.code == xl::kSetPageOrigin) {
      current.originX = op.Number(xl::kPageOrigin, 0);
      current.originY = op.Number(xl::kPageOrigin, 1);
    } else if (op.code == xl::kSetPageScale) {
      current.scaleX = op.Number(xl::kPageScale, 0);
      current.scaleY = op.Number(xl::kPageScale, 1);
      transforms.push_back(current);
    }
  }
  return transforms;
}

std::vector<std::string> MediaSizes(const XLJob& job) {
  std::vector<std::string> sizes;
  for (const XLOperator& op : job.operators) {
    if (op.code != xl::kBeginPage || !op.Has(xl::kMediaSize)) continue;
    const XLValue& media = op.attributes.at(xl::kMediaSize);
    sizes.emplace_back(media.bytes.begin(), media.bytes.end());
  }
  return sizes;
}

// Half size: every page's transform keeps the printable corner and halves
// the scale.
TEST_F(ZrPrintFilters, ScaleHalvesEveryPage) {
  const XLJob job = Print(2, {"--scale", "50"});
  EXPECT_EQ(job.pages, 2);
  const std::vector<LogicalPage> transforms = PageTransforms(job);
  ASSERT_FALSE(transforms.empty());
  for (const LogicalPage& t : transforms) {
    EXPECT_EQ(t.originX, 99);
    EXPECT_EQ(t.originY, 99);
    EXPECT_FLOAT_EQ(static_cast<float>(t.scaleX), 0.5F);
  }
}

// A letter job fitted to A4 prints on A4; in proportion, at the ratio of
// the printable widths (A4's 4763 dots to letter's 4902: the width limits).
TEST_F(ZrPrintFilters, FitToPrintsOnTheTargetPaper) {
  const XLJob moved = Print(2, {"--fit-to", "a4"});
  EXPECT_EQ(MediaSizes(moved), (std::vector<std::string>{"A4", "A4"}));
  for (const LogicalPage& t : PageTransforms(moved)) EXPECT_EQ(t.scaleX, 1.0);

  const XLJob scaled = Print(2, {"--fit-to", "a4", "--fit-proportional"});
  EXPECT_EQ(MediaSizes(scaled), (std::vector<std::string>{"A4", "A4"}));
  const std::vector<LogicalPage> transforms = PageTransforms(scaled);
  ASSERT_FALSE(transforms.empty());
  for (const LogicalPage& t : transforms) {
    EXPECT_FLOAT_EQ(static_cast<float>(t.scaleX), 4763.0F / 4902.0F);
  }
}

// While margins are emulated the job is laid out on the alternative media
// (letter with 2 mm margins: 47 dots, 5006 x 6506 printable) and leaves on
// the device's letter (99-dot margins, 4902 x 6402). Scaling: the width
// limits, s = 4902 / 5006, x = 99 - round(47 s), y centred in the spare
// height: (trunc((1 - s) 6600) + 1) / 2; composed with the page's own
// transform (its printable corner, 47 dots, scaled by s). Replacing: the
// page keeps scale 1 at its own printable corner.
TEST_F(ZrPrintFilters, EmulatedMarginsPrintOnTheDevicesMedium) {
  const float s = 4902.0F / 5006.0F;
  const int x = 99 - static_cast<int>(47 * s + 0.5F);
  const int y = (static_cast<int>((1.0F - s) * 6600) + 1) / 2;
  const int corner = static_cast<int>(47 * s);
  const XLJob scaled = Print(2, {"--emulate-margins", "scale"});
  EXPECT_EQ(MediaSizes(scaled), (std::vector<std::string>{"LETTER", "LETTER"}));
  std::vector<LogicalPage> transforms = PageTransforms(scaled);
  ASSERT_EQ(transforms.size(), 2U);
  for (const LogicalPage& t : transforms) {
    EXPECT_EQ(t.originX, x + corner);
    EXPECT_EQ(t.originY, y + corner);
    EXPECT_FLOAT_EQ(static_cast<float>(t.scaleX), s);
    EXPECT_FLOAT_EQ(static_cast<float>(t.scaleY), s);
  }

  const XLJob replaced = Print(2, {"--emulate-margins", "replace"});
  EXPECT_EQ(MediaSizes(replaced), (std::vector<std::string>{"LETTER", "LETTER"}));
  for (const LogicalPage& t : PageTransforms(replaced)) EXPECT_EQ(t.scaleX, 1.0);
}

// Five pages as a booklet: padded to eight, two pages a side on four sides
// (two sheets printed on both sides), the pairs (8 | 1), (2 | 7), (6 | 3),
// (4 | 5) on the booklet's paper, turned to landscape, which makes the
// long-edge duplex the booklet asks for a short-edge one.
TEST_F(ZrPrintFilters, BookletPrintsFivePagesOnTwoSheets) {
  const XLJob job = Print(5, {"--booklet", "--booklet-paper", "legal"});
  EXPECT_EQ(job.pages, 4);
  EXPECT_EQ(MediaSizes(job), (std::vector<std::string>(4, "LEGAL")));
  const std::vector<LogicalPage> pages = LogicalPages(job);
  std::vector<std::pair<int, int>> placed;
  for (const LogicalPage& page : pages) placed.emplace_back(page.sheet, page.bars);
  EXPECT_EQ(placed, (std::vector<std::pair<int, int>>{
                        {1, 0}, {1, 1}, {2, 2}, {2, 0}, {3, 0}, {3, 3}, {4, 4}, {4, 5}}));
  for (const LogicalPage& page : pages) EXPECT_EQ(page.orientation, 1);
  const std::string header = ReadWholeFile(dir_.Path() / "job.pjl");
  EXPECT_NE(header.find("DUPLEX=ON"), std::string::npos);
  EXPECT_NE(header.find("BINDING=SHORTEDGE"), std::string::npos);
}

// The chosen halftone and colour map arrive before the drawings: the bars
// are graphics, so their selectors are the middle ones; without a choice
// the model's (0, the printer's own).
TEST_F(ZrPrintFilters, ColourMatchingMarksEachDrawing) {
  struct Case {
    std::vector<std::string> options;
    double colourMap, halftone;
  };
  const Case cases[] = {
      {{"--halftone", "0,2,1", "--colour-map", "1,3,2"}, 3, 2},
      {{"--colour-map", "0,1,0"}, 1, 0},
      {{}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.empty() ? "the model's" : c.options[1]);
    const XLJob job = Print(2, c.options);
    double colourMap = -1;
    double halftone = -1;
    int marked = 0;
    for (const XLOperator& op : job.operators) {
      if (op.code == xl::kVendorUnique) {
        const auto code = static_cast<uint32_t>(op.Number(xl::kVUExtension)) & 0xFFFF;
        (code == 0x1001 ? colourMap : halftone) = op.Number(xl::kVUAttr1);
      } else if (op.code == xl::kPaintPath) {
        EXPECT_EQ(colourMap, c.colourMap);
        EXPECT_EQ(halftone, c.halftone);
        ++marked;
      }
    }
    EXPECT_EQ(marked, 3);
  }
}

// The same jobs in PostScript, rendered by Ghostscript at 36 dpi: the right
// number of sheets, landscape letter (or legal for the booklet), and on each
// sheet the ink of each logical page in its half. Page k draws k bars of the
// same size, so the ink of a half is proportional to its page's number.
TEST_F(ZrPrintFilters, PostScriptJobsRenderEachPageInItsCell) {
  struct Case {
    const char* name;
    int pages;
    std::vector<std::string> options;
    int width, height;
    std::vector<std::pair<int, int>> halves;  // bars left and right, per sheet
  };
  const Case cases[] = {
      {"2-up", 3, {"--nup", "2"}, 396, 306, {{1, 2}, {3, 0}}},
      {"booklet",
       5,
       {"--booklet", "--booklet-paper", "legal"},
       504,
       306,
       {{0, 1}, {2, 0}, {0, 3}, {4, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string job;
    ASSERT_TRUE(PrintPostScript(c.pages, c.options, &job));
    const auto sheets = RenderPostScript(PostScriptOfJob(job), 36, false, c.name);
    ASSERT_EQ(sheets.size(), c.halves.size());
    for (size_t i = 0; i < sheets.size(); ++i) {
      SCOPED_TRACE("sheet " + std::to_string(i + 1));
      const PsRaster& sheet = sheets[i];
      EXPECT_EQ(sheet.width, c.width);
      EXPECT_EQ(sheet.height, c.height);
      const int middle = sheet.width / 2;
      const int left = sheet.InkIn(0, 0, middle, sheet.height);
      const int right = sheet.InkIn(middle, 0, sheet.width, sheet.height);
      const auto [leftBars, rightBars] = c.halves[i];
      EXPECT_EQ(left == 0, leftBars == 0) << left;
      EXPECT_EQ(right == 0, rightBars == 0) << right;
      if (leftBars != 0 && rightBars != 0) {
        EXPECT_NEAR(static_cast<double>(right) / left, static_cast<double>(rightBars) / leftBars,
                    0.25 * rightBars / leftBars);
      }
    }
  }
}

// The PostScript documents of a job file, each from "%!PS" to the universal
// exit language that ends it.
std::vector<std::string> PostScriptDocuments(const std::string& file) {
  std::vector<std::string> documents;
  size_t from = file.find("%!PS");
  while (from != std::string::npos) {
    size_t to = file.find("\x1B%-12345X", from);
    if (to == std::string::npos) to = file.size();
    documents.push_back(file.substr(from, to - from));
    from = file.find("%!PS", to);
  }
  return documents;
}

// The box that holds every inked pixel of a sheet (right and bottom
// exclusive); all -1 on a blank sheet.
struct InkBox {
  int left = -1, top = -1, right = -1, bottom = -1;
};

InkBox InkBoxOf(const PsRaster& sheet) {
  InkBox box;
  for (int y = 0; y < sheet.height; ++y) {
    for (int x = 0; x < sheet.width; ++x) {
      if (!sheet.Inked(x, y)) continue;
      if (box.left < 0 || x < box.left) box.left = x;
      if (box.top < 0) box.top = y;
      box.right = std::max(box.right, x + 1);
      box.bottom = y + 1;
    }
  }
  return box;
}

// The separate runs of ink down column `x`: the bars a page drew.
int BarsDownColumn(const PsRaster& sheet, int x) {
  int runs = 0;
  bool inRun = false;
  for (int y = 0; y < sheet.height; ++y) {
    const bool inked = sheet.Inked(x, y);
    if (inked && !inRun) ++runs;
    inRun = inked;
  }
  return runs;
}

// The filters that keep one page a sheet, in PostScript rendered at 36 dpi:
// the sheets of each PostScript document (manual duplex sends two) in the
// filter's order, each of the sheet's size, and the ink of each page exactly
// where the filter put it. A page's placement is the paper position of its
// printable corner (in dots at 600 dpi) and its scale; bar k of the script
// spans x 20 to 92 and y 20 + 20k to 27 + 20k in points, so a page of n bars
// inks (O + 20 d s, O + 92 d s) across and (O + 20 d s, O + (7 + 20 n) d s)
// down, d = 600 / 72. Letter keeps 99 dots on every side.
TEST_F(ZrPrintFilters, PostScriptJobsPlaceEachPageWhereTheFilterPutsIt) {
  struct Placement {
    double x, y, scale;
  };
  struct Case {
    const char* name;
    int pages;
    std::vector<std::string> options;
    int width, height;
    std::vector<std::vector<int>> bars;  // per document, per sheet
    Placement placement;
  };
  // Fit to A4 (4961 x 7016, 99-dot margins, 4763 printable across): moved,
  // the letter page is centred, its printable corner at
  // ((4961 - 5100) / 2 + 99, (7016 - 6600) / 2 + 99) with the integer
  // halves truncated; in proportion the printable corners meet across and
  // the height is centred: ((7016 - trunc(6600 s)) >> 1) + 99.
  const float fit = 4763.0F / 4902.0F;
  // Emulated margins (see EmulatedMarginsPrintOnTheDevicesMedium): laid out
  // with 47-dot margins and scaled by 4902 / 5006 into the device's; when
  // the medium is only replaced, the letter page keeps its own printable
  // corner, the device's.
  const float emulated = 4902.0F / 5006.0F;
  const double emulatedX =
      99 - static_cast<int>(47 * emulated + 0.5F) + static_cast<int>(47 * emulated);
  const double emulatedY =
      (static_cast<int>((1.0F - emulated) * 6600) + 1) / 2 + static_cast<int>(47 * emulated);
  const Case cases[] = {
      {"reverse", 3, {"--reverse"}, 306, 396, {{3, 2, 1}}, {99, 99, 1}},
      // Manual duplex: two documents, each rendered as the printer starts a
      // job afresh, so the second must send its drawing settings again.
      {"manual duplex",
       5,
       {"--duplex", "long", "--manual-duplex"},
       306,
       396,
       {{1, 3, 5}, {4, 2}},
       {99, 99, 1}},
      {"scale", 2, {"--scale", "50"}, 306, 396, {{1, 2}}, {99, 99, 0.5}},
      {"fit", 2, {"--fit-to", "a4"}, 298, 421, {{1, 2}}, {30, 307, 1}},
      {"fit in proportion",
       2,
       {"--fit-to", "a4", "--fit-proportional"},
       298,
       421,
       {{1, 2}},
       {99, static_cast<double>(((7016 - static_cast<int>(6600 * fit)) >> 1) + 99), fit}},
      {"emulated margins",
       2,
       {"--emulate-margins", "scale"},
       306,
       396,
       {{1, 2}},
       {emulatedX, emulatedY, emulated}},
      {"replaced margins", 2, {"--emulate-margins", "replace"}, 306, 396, {{1, 2}}, {99, 99, 1}},
  };
  constexpr double kDotsPerPoint = 600.0 / 72.0;
  constexpr double kPixelsPerDot = 36.0 / 600.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string job;
    ASSERT_TRUE(PrintPostScript(c.pages, c.options, &job));
    const std::vector<std::string> documents = PostScriptDocuments(job);
    ASSERT_EQ(documents.size(), c.bars.size());
    for (size_t d = 0; d < documents.size(); ++d) {
      const auto sheets =
          RenderPostScript(documents[d], 36, false, std::string(c.name) + std::to_string(d));
      ASSERT_EQ(sheets.size(), c.bars[d].size());
      for (size_t i = 0; i < sheets.size(); ++i) {
        SCOPED_TRACE("document " + std::to_string(d + 1) + ", sheet " + std::to_string(i + 1));
        const PsRaster& sheet = sheets[i];
        EXPECT_EQ(sheet.width, c.width);
        EXPECT_EQ(sheet.height, c.height);
        const int bars = c.bars[d][i];
        const Placement& at = c.placement;
        const double unit = kDotsPerPoint * at.scale;
        const InkBox box = InkBoxOf(sheet);
        EXPECT_NEAR(box.left, (at.x + 20 * unit) * kPixelsPerDot, 1.5);
        EXPECT_NEAR(box.right, (at.x + 92 * unit) * kPixelsPerDot, 1.5);
        EXPECT_NEAR(box.top, (at.y + 20 * unit) * kPixelsPerDot, 1.5);
        EXPECT_NEAR(box.bottom, (at.y + (7 + 20 * bars) * unit) * kPixelsPerDot, 1.5);
        EXPECT_EQ(BarsDownColumn(sheet, (box.left + box.right) / 2), bars);
      }
    }
  }
}

TEST_F(ZrPrintFilters, BadFilterOptionsAreRefused) {
  ExpectRefused({"--nup", "3"}, "--nup must be 1, 2, 4, 6, 9 or 16");
  ExpectRefused({"--nup", "2", "--nup-order", "4"}, "--nup-order must be");
  ExpectRefused({"--fit-to", "tabloid"}, "unknown paper 'tabloid' for --fit-to");
  ExpectRefused({"--scale", "5"}, "--scale must be a percentage from 10 to 400");
  ExpectRefused({"--emulate-margins", "stretch"}, "--emulate-margins must be scale or replace");
  ExpectRefused({"--booklet", "--nup", "2"}, "cannot be combined with --nup");
  ExpectRefused({"--booklet", "--booklet-paper", "tabloid"},
                "unknown paper 'tabloid' for --booklet-paper");
  ExpectRefused({"--booklet", "--booklet-order", "middle"}, "--booklet-order must be inner or");
  ExpectRefused({"--booklet-order", "inner"}, "'--booklet-order' needs --booklet");
  ExpectRefused({"--halftone", "1,2"}, "--halftone must be three numbers from 0 to 2");
  ExpectRefused({"--colour-map", "0,4,0"}, "--colour-map must be three numbers from 0 to 3");
}

}  // namespace
