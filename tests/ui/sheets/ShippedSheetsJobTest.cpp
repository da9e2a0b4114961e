// What a person chooses on a freshly installed shipped model's document
// sheet, through the web view's HTTP interface, is what prints: the
// watermark picked from the effects page's list (with and without its
// editor opened), the page turned by 180 degrees on the basics page and a
// saved custom paper size under pages per sheet. zrprint prints with the
// saved record; the PCL XL jobs are read back, and every job is
// rendered by the interpreter a printer of its language runs (the PCL
// interpreter, Ghostscript), which judges where the ink lies and how large
// the sheet is.
#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "assembly/GOSFactoryUser.h"
#include "device/GAttributeComposite.h"
#include "device/GAttributeIds.h"
#include "device/GOSFactory.h"
#include "device/GValueAttribute.h"
#include "driver/DevModeLayout.h"
#include "driver/GPrinterDevMode.h"
#include "foundation/GClassIds.h"
#include "tests/support/PclRender.h"
#include "tests/support/TestPrograms.h"
#include "tests/support/XLDecoder.h"
#include "tests/ui/sheets/SheetsDriver.h"
#include "tests/ui/sheets/SheetsWebTestSupport.h"

namespace {

using Json = nlohmann::json;

// Item IDs of the shipped document pages.
constexpr int kPagesPerSheet = 3015;
constexpr int kWatermarkList = 6011, kFirstPageOnly = 6012, kWatermarkEdit = 6013;
constexpr int kPortrait = 1031, kLandscape = 1032, kTurned = 1033;
constexpr int kPaperList = 2015, kCustomSize = 2016;
constexpr int kSizeName = 2050, kSizeSave = 2051, kSizeWidth = 11411, kSizeHeight = 11421,
              kSizeUse = 8;
constexpr int kDialogOk = 1;
constexpr int kQuickSets = 1011, kPaperSource = 2020;
constexpr int kTrayList = 12003, kTrayPaper = 12006, kRemoveAssignments = 12009;

std::string ModelFile(const std::string& model) {
  return std::string(ZR_MODEL_BUILD_DIR) + "/" + model + ".zrm";
}

// Sets the printer language of the record the document sheet saved in
// `file` to the back end `classId`, as zrprint's --language stores it in the
// job options; the sheets leave the model's own language.
bool SelectLanguage(const std::filesystem::path& file, int32_t classId) {
  std::string record = ReadWholeFile(file);
  if (record.size() < DevModeLayout::kData) return false;
  auto* bytes = reinterpret_cast<uint8_t*>(record.data());
  GOSFactoryUser services;
  GOSFactory* previous = GetOSFactory();
  SetOSFactory(&services);
  std::unique_ptr<GAttributeComposite> settings(GDevModeBase::UnpackSettings(
      bytes + DevModeLayout::kData, DevModeLayout::ReadU16(bytes, DevModeLayout::kUsedLength)));
  GObjectBase* jobOptions =
      settings != nullptr ? settings->FindById(AttributeId::kJobOptions) : nullptr;
  uint32_t length = 0;
  if (jobOptions != nullptr) {
    delete jobOptions->RemoveChildById(AttributeId::kPrinterLanguageSelection);
    jobOptions->AddChild(
        new GValueAttribute(static_cast<int16_t>(classId), AttributeId::kPrinterLanguageSelection));
    length = GDevModeBase::PackSettings(bytes + DevModeLayout::kData, DevModeLayout::kDataCapacity,
                                        settings.get());
  }
  SetOSFactory(previous);
  if (length == 0) return false;
  bytes[DevModeLayout::kUsedLength] = static_cast<uint8_t>(length & 0xFF);
  bytes[DevModeLayout::kUsedLength + 1] = static_cast<uint8_t>(length >> 8);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << record;
  return true;
}

// A script of `pages` pages, each with one black bar near its top-left
// corner and nothing in its middle.
std::filesystem::path WriteBarPages(const std::filesystem::path& folder, int pages) {
  std::string script = R"({"title": "bars", "pages": [)";
  for (int page = 0; page < pages; ++page) {
    if (page > 0) script += ",";
    script += R"({"operations": [{"op": "rectangle", "rect": [10, 10, 80, 24], )"
              R"("brush": {"color": "#000000"}}]})";
  }
  const std::filesystem::path file = folder / ("bars-" + std::to_string(pages) + ".json");
  std::ofstream(file, std::ios::binary) << script + "]}";
  return file;
}

struct LanguageCase {
  const char* model;
  int32_t selection;     // a back end put into the record; 0 keeps the model's own
  const char* language;  // what the job's header enters
};

constexpr LanguageCase kLanguages[] = {
    {"office-mono", 0, "PCLXL"},
    {"office-colour", ClassId::GPcl5e, "PCL"},
    {"office-colour-ps", 0, "POSTSCRIPT"},
};

// Rendering resolution: a sheet's inches are whole multiples of it.
constexpr int kDpi = 20;

// Whether the interpreter of the job's language is there (Ghostscript for
// PostScript, the PCL interpreter for the rest); says so when not, and fails
// under CI.
bool CanRender(const std::string& job) {
  return PjlLanguage(job) == "POSTSCRIPT" ? GhostscriptAvailable() : PclInterpreterAvailable();
}

// Pixels of `sheet` inside the half-open box that are not white: the
// watermark's light grey counts.
int MarkedIn(const PsRaster& sheet, int left, int top, int right, int bottom) {
  int count = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) count += sheet.At(x, y) < 250 ? 1 : 0;
  return count;
}

// A job of pages turned by 180 degrees, reverse landscape (`landscape`) or
// reverse portrait: the orientation the page description names, and where
// the interpreter puts the bar the drawing has at its page's top-left
// corner. The PCL interpreter prints the Letter sheet as it lies and
// PostScript's page device is the page itself, wider than high in
// landscape; either way the turned page has the bar where the unturned one
// has the opposite corner of the page. The sheets as rendered, or none
// without the interpreter.
std::vector<PsRaster> ExpectTurned(const std::string& job, const LanguageCase& row,
                                   bool landscape) {
  const std::string language = row.language;
  if (language == "PCLXL") {
    const XLJob decoded = DecodeXL(job);
    EXPECT_TRUE(decoded.error.empty()) << decoded.error;
    for (const XLOperator& op : decoded.operators) {
      if (op.code != xl::kBeginPage) continue;
      EXPECT_EQ(op.Number(xl::kOrientation), landscape ? 3 : 2)
          << (landscape ? "reverse landscape" : "reverse portrait");
    }
  } else if (language == "PCL") {
    const std::string command = landscape ? "\x1B&l3O" : "\x1B&l2O";
    EXPECT_NE(job.find(command), std::string::npos) << "the orientation command";
    EXPECT_EQ(job.find(landscape ? "\x1B&l1O" : "\x1B&l0O"), std::string::npos)
        << "no unturned page";
  }
  if (!CanRender(job)) return {};
  const bool wide = landscape && language == "POSTSCRIPT";
  std::vector<PsRaster> rendered = RenderJob(job, kDpi, row.model);
  EXPECT_EQ(rendered.size(), 2u);
  for (size_t page = 0; page < rendered.size(); ++page) {
    SCOPED_TRACE("sheet " + std::to_string(page + 1));
    const PsRaster& sheet = rendered[page];
    EXPECT_EQ(sheet.width, (wide ? 11 : 17) * kDpi / (wide ? 1 : 2));
    EXPECT_EQ(sheet.height, (wide ? 17 : 11) * kDpi / (wide ? 2 : 1));
    const int w = sheet.width, h = sheet.height;
    // On the sheet as it lies: landscape pages have their top-left corner
    // at the bottom left, turned at the top right; portrait pages at the
    // top left, turned at the bottom right. The corners stay clear of the
    // watermark across the middle of the first page.
    if (landscape && !wide) {
      EXPECT_GT(sheet.InkIn(w / 2, 0, w, h / 3), 0) << "the bar at the top right";
      EXPECT_EQ(sheet.InkIn(0, 2 * h / 3, w / 4, h), 0) << "nothing at the bottom left";
    } else {
      EXPECT_GT(sheet.InkIn(w / 2, 2 * h / 3, w, h), 0) << "the bar at the bottom right";
      EXPECT_EQ(sheet.InkIn(0, 0, w / 4, h / 3), 0) << "nothing at the top left";
    }
  }
  return rendered;
}

// The layouts a custom size is printed in: pages per sheet and the page's
// orientation. Two and six pages turn the sheet under the pages, four (as
// nine and sixteen) keep it. PCL 5e and PostScript print the first and the
// last, which between them turn the sheet both ways.
struct Layout {
  const char* pagesPerSheet;
  bool landscape;
  bool everyLanguage;
  bool wideSheet;  // the layout lays the sheet under its pages landscape
};
constexpr Layout kLayouts[] = {
    {"2", false, true, true},
    {"4", false, false, false},
    {"6", false, false, true},
    {"6", true, true, false},
};

// A fresh printer of each shipped model, its document sheet worked as a
// person does:
//  - the watermark "DRAFT" picked for the first page only (from the list; on
//    office-colour after opening its editor and pressing OK), landscape
//    turned by 180 degrees; OK. A new session shows them as chosen. The
//    job's first page carries the watermark across its middle, the second
//    none, and both are reverse landscape;
//  - portrait with the turn kept, applied: reverse portrait;
//  - then a custom size of 5 x 7 inches saved and used, printed several
//    pages per sheet, portrait and landscape, each layout applied. Every
//    sheet goes out as the paper itself, 5 inches across and 7 down,
//    whichever way the layout turns the pages on it: PCL XL names the size
//    exactly, and the interpreters print sheets of that size.
TEST(ShippedSheetsJobTest, ChoicesOnAFreshPrintersDocumentSheetArePrinted) {
  for (const LanguageCase& row : kLanguages) {
    SCOPED_TRACE(row.model);
    const bool xl = std::string(row.language) == "PCLXL";
    SheetsWebEnvironment environment(SheetsWebEnvironment::Pixels::kNone);
    ASSERT_TRUE(environment.StartSheets(true, ModelFile(row.model))) << environment.SheetsErrors();
    {
      SheetsDriver sheets(environment);
      ASSERT_TRUE(sheets.Act({{"action", "open"}, {"sheet", "document"}})) << sheets.Problem();
      ASSERT_TRUE(sheets.Choose(kWatermarkList, "DRAFT")) << sheets.Problem();
      if (row.selection != 0) {
        ASSERT_TRUE(sheets.Click(kWatermarkEdit)) << sheets.Problem();
        ASSERT_TRUE(sheets.Act({{"action", "click"}, {"dialog", 0}, {"control", kDialogOk}}))
            << sheets.Problem();
      }
      ASSERT_TRUE(sheets.Click(kFirstPageOnly)) << sheets.Problem();
      ASSERT_TRUE(sheets.Click(kLandscape)) << sheets.Problem();
      ASSERT_TRUE(sheets.Click(kTurned)) << sheets.Problem();
      ASSERT_TRUE(sheets.Checked(kTurned));
      ASSERT_TRUE(sheets.Act({{"action", "ok"}})) << sheets.Problem();
    }
    ASSERT_EQ(environment.StopSheets(), 0) << environment.SheetsErrors();
    if (row.selection != 0) {
      ASSERT_TRUE(SelectLanguage(environment.DevModeFile(), row.selection));
    }
    std::string problem;
    const std::string job =
        PrintWithRecord(environment, WriteBarPages(environment.Work(), 2), &problem);
    ASSERT_FALSE(job.empty()) << problem;
    ASSERT_EQ(PjlLanguage(job), row.language);
    if (xl) {
      const XLJob decoded = DecodeXL(job);
      ASSERT_TRUE(decoded.error.empty()) << decoded.error;
      std::vector<std::vector<double>> texts;
      int pages = 0;
      for (const XLOperator& op : decoded.operators) {
        if (op.code == xl::kBeginPage) ++pages;
        if (op.code == xl::kText) texts.push_back(op.attributes.at(xl::kTextData).numbers);
      }
      EXPECT_EQ(pages, 2);
      EXPECT_EQ(texts, (std::vector<std::vector<double>>{{'D', 'R', 'A', 'F', 'T'}}))
          << "the watermark's text, on one page";
    }
    const std::vector<PsRaster> rendered = ExpectTurned(job, row, true);
    for (size_t page = 0; page < rendered.size(); ++page) {
      SCOPED_TRACE("page " + std::to_string(page + 1));
      const PsRaster& sheet = rendered[page];
      const int w = sheet.width, h = sheet.height;
      const int middle = MarkedIn(sheet, w / 4, h / 3, 3 * w / 4, 2 * h / 3);
      if (page == 0) {
        EXPECT_GT(middle, 0) << "the watermark across the middle";
      } else {
        EXPECT_EQ(middle, 0) << "no watermark after the first page";
      }
    }

    // Reopened from the saved record, the sheet shows the choices; the
    // custom size follows in the same session.
    ASSERT_TRUE(environment.StartSheets(false)) << environment.SheetsErrors();
    SheetsDriver sheets(environment);
    ASSERT_TRUE(sheets.Act({{"action", "open"}, {"sheet", "document"}})) << sheets.Problem();
    EXPECT_TRUE(sheets.Checked(kLandscape));
    EXPECT_TRUE(sheets.Checked(kTurned)) << "turned by 180 degrees after OK";
    EXPECT_TRUE(sheets.Checked(kFirstPageOnly));
    EXPECT_EQ(sheets.Control(kWatermarkList).value("text", ""), "DRAFT");

    // Portrait keeps the turn; the sizes below are printed unturned.
    ASSERT_TRUE(sheets.Click(kPortrait)) << sheets.Problem();
    EXPECT_TRUE(sheets.Checked(kTurned));
    ASSERT_TRUE(sheets.Act({{"action", "apply"}})) << sheets.Problem();
    if (row.selection != 0) {
      ASSERT_TRUE(SelectLanguage(environment.DevModeFile(), row.selection));
    }
    {
      SCOPED_TRACE("reverse portrait");
      const std::string portraitJob =
          PrintWithRecord(environment, WriteBarPages(environment.Work(), 2), &problem);
      ASSERT_FALSE(portraitJob.empty()) << problem;
      ExpectTurned(portraitJob, row, false);
    }
    ASSERT_TRUE(sheets.Click(kTurned)) << sheets.Problem();
    ASSERT_FALSE(sheets.Checked(kTurned));

    ASSERT_TRUE(sheets.Click(kCustomSize)) << sheets.Problem();
    ASSERT_TRUE(sheets.TypeInDialog(kSizeName, "Card")) << sheets.Problem();
    ASSERT_TRUE(sheets.TypeInDialog(kSizeWidth, "5.00")) << sheets.Problem();
    ASSERT_TRUE(sheets.TypeInDialog(kSizeHeight, "7.00")) << sheets.Problem();
    ASSERT_TRUE(sheets.Act({{"action", "click"}, {"dialog", 0}, {"control", kSizeSave}}))
        << sheets.Problem();
    ASSERT_TRUE(sheets.Act({{"action", "click"}, {"dialog", 0}, {"control", kSizeUse}}))
        << sheets.Problem();
    ASSERT_EQ(sheets.Control(kPaperList).value("text", ""), "Card");
    const std::filesystem::path script = WriteBarPages(environment.Work(), 4);
    for (const Layout& layout : kLayouts) {
      if (!xl && !layout.everyLanguage) continue;
      SCOPED_TRACE(std::string(layout.pagesPerSheet) + " per sheet" +
                   (layout.landscape ? ", landscape" : ", portrait"));
      ASSERT_TRUE(sheets.Click(layout.landscape ? kLandscape : kPortrait)) << sheets.Problem();
      ASSERT_TRUE(sheets.Type(kPagesPerSheet, layout.pagesPerSheet)) << sheets.Problem();
      ASSERT_TRUE(sheets.Act({{"action", "apply"}})) << sheets.Problem();
      if (row.selection != 0) {
        ASSERT_TRUE(SelectLanguage(environment.DevModeFile(), row.selection));
      }
      const std::string sheetsJob = PrintWithRecord(environment, script, &problem);
      ASSERT_FALSE(sheetsJob.empty()) << problem;
      if (xl) {
        const XLJob decoded = DecodeXL(sheetsJob);
        ASSERT_TRUE(decoded.error.empty()) << decoded.error;
        for (const XLOperator& op : decoded.operators) {
          if (op.code != xl::kBeginPage) continue;
          EXPECT_EQ(op.Number(xl::kCustomMediaSize, 0), 5.0);
          EXPECT_EQ(op.Number(xl::kCustomMediaSize, 1), 7.0);
        }
      }
      if (std::string(row.language) == "PCL") {
        // The interpreter prints this size command's paper as Letter: the
        // command itself gives the paper's width and length in decipoints.
        const std::string expected = "\x1B&f5040f3600G";
        size_t found = 0;
        for (size_t at = sheetsJob.find("\x1B&f"); at != std::string::npos;
             at = sheetsJob.find("\x1B&f", at + 1)) {
          EXPECT_EQ(sheetsJob.compare(at, expected.size(), expected), 0)
              << sheetsJob.substr(at, 20);
          ++found;
        }
        EXPECT_NE(found, 0u) << "a custom paper size";
        continue;
      }
      if (!layout.everyLanguage || !CanRender(sheetsJob)) continue;
      // PostScript's page device takes the sheet as the page lies on it.
      const bool wide = std::string(row.language) == "POSTSCRIPT" && layout.wideSheet;
      const std::vector<PsRaster> rendered = RenderJob(sheetsJob, kDpi, row.model);
      ASSERT_FALSE(rendered.empty());
      for (const PsRaster& sheet : rendered) {
        EXPECT_EQ(sheet.width, (wide ? 7 : 5) * kDpi);
        EXPECT_EQ(sheet.height, (wide ? 5 : 7) * kDpi);
      }
    }
    ASSERT_TRUE(sheets.Act({{"action", "cancel"}})) << sheets.Problem();
    EXPECT_EQ(environment.StopSheets(), 0) << environment.SheetsErrors();
    EXPECT_EQ(environment.SheetsErrors(), "");
  }
}

// The tray a job's pages are fed from, as its language names it: PCL XL's
// media source of each page (decoded), PCL 5e's paper-source commands, the
// PostScript page device's manual feed and media position; each different
// one once, in order.
std::string FedFrom(const std::string& job) {
  std::set<std::string> named;
  const std::string language = PjlLanguage(job);
  if (language == "PCLXL") {
    const XLJob decoded = DecodeXL(job);
    if (!decoded.error.empty()) return decoded.error;
    for (const XLOperator& op : decoded.operators)
      if (op.code == xl::kBeginPage && op.Has(xl::kMediaSource))
        named.insert("MediaSource " + xl_decoder::FormatNumber(op.Number(xl::kMediaSource)));
  } else if (language == "PCL") {
    for (size_t at = job.find("\x1B&l"); at != std::string::npos; at = job.find("\x1B&l", at + 1)) {
      const size_t end = job.find_first_not_of("0123456789", at + 3);
      if (end != std::string::npos && end > at + 3 && job[end] == 'H')
        named.insert("ESC&l" + job.substr(at + 3, end - at - 3) + "H");
    }
  } else {
    for (const std::string mark : {"/ManualFeed ", "/MediaPosition "}) {
      for (size_t at = job.find(mark); at != std::string::npos; at = job.find(mark, at + 1))
        named.insert(job.substr(at, job.find_first_of(" \r\n>", at + mark.size()) - at));
    }
  }
  std::string text;
  for (const std::string& name : named) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// A fresh printer of each shipped model whose document record asks for A4
// from the manual feed; then A4 is assigned to Tray 2 on the device sheet's
// Paper Trays tab. The tray holding the paper decides the source: the job
// goes to Tray 2 (each language's own name of that tray), the document
// sheet shows Tray 2 in its locked source list, and picking Factory
// Defaults there keeps A4 from Tray 2. Once the assignment is removed the
// same record prints from automatic selection, the source of Factory
// Defaults, which the document sheet then shows (no language names a
// source for it but PCL XL and PCL 5e).
TEST(ShippedSheetsJobTest, ATrayAssignmentDecidesTheSourceWhateverWasChosenBefore) {
  const struct {
    const char* manualFeed;
    const char* trayTwo;
    const char* automatic;
  } kFed[] = {
      {"MediaSource 2", "MediaSource 4", "MediaSource 1"},
      {"ESC&l2H", "ESC&l1H", "ESC&l7H"},
      {"/ManualFeed true, /MediaPosition 3", "/ManualFeed false, /MediaPosition 0", ""},
  };
  for (size_t row = 0; row < std::size(kLanguages); ++row) {
    const LanguageCase& language = kLanguages[row];
    SCOPED_TRACE(language.model);
    SheetsWebEnvironment environment(SheetsWebEnvironment::Pixels::kNone);
    const auto print = [&] {
      if (language.selection != 0) {
        EXPECT_TRUE(SelectLanguage(environment.DevModeFile(), language.selection));
      }
      std::string problem;
      const std::string job =
          PrintWithRecord(environment, WriteBarPages(environment.Work(), 2), &problem);
      EXPECT_EQ(PjlLanguage(job), language.language) << problem;
      return FedFrom(job);
    };
    ASSERT_TRUE(environment.StartSheets(true, ModelFile(language.model)))
        << environment.SheetsErrors();
    {
      SheetsDriver sheets(environment);
      ASSERT_TRUE(sheets.Act({{"action", "open"}, {"sheet", "document"}})) << sheets.Problem();
      ASSERT_TRUE(sheets.Choose(kPaperList, "A4")) << sheets.Problem();
      ASSERT_TRUE(sheets.Choose(kPaperSource, "Manual feed")) << sheets.Problem();
      ASSERT_TRUE(sheets.Act({{"action", "ok"}})) << sheets.Problem();
      EXPECT_EQ(print(), kFed[row].manualFeed);

      ASSERT_TRUE(sheets.Act({{"action", "open"}, {"sheet", "device"}})) << sheets.Problem();
      ASSERT_TRUE(sheets.Choose(kTrayList, "Tray 2")) << sheets.Problem();
      ASSERT_TRUE(sheets.Choose(kTrayPaper, "A4")) << sheets.Problem();
      ASSERT_TRUE(sheets.Act({{"action", "ok"}})) << sheets.Problem();
    }
    ASSERT_EQ(environment.StopSheets(), 0) << environment.SheetsErrors();
    EXPECT_EQ(print(), kFed[row].trayTwo) << "the tray holding A4";

    ASSERT_TRUE(environment.StartSheets(false)) << environment.SheetsErrors();
    {
      SheetsDriver sheets(environment);
      ASSERT_TRUE(sheets.Act({{"action", "open"}, {"sheet", "document"}})) << sheets.Problem();
      EXPECT_EQ(sheets.Control(kPaperSource).value("text", ""), "Tray 2");
      EXPECT_FALSE(sheets.Control(kPaperSource).value("enabled", true)) << "locked";
      ASSERT_TRUE(sheets.Choose(kQuickSets, "Factory Defaults")) << sheets.Problem();
      EXPECT_EQ(sheets.Control(kPaperList).value("text", ""), "A4") << "the paper a tray holds";
      EXPECT_EQ(sheets.Control(kPaperSource).value("text", ""), "Tray 2");
      ASSERT_TRUE(sheets.Act({{"action", "ok"}})) << sheets.Problem();
    }
    ASSERT_EQ(environment.StopSheets(), 0) << environment.SheetsErrors();
    EXPECT_EQ(print(), kFed[row].trayTwo) << "after Factory Defaults";
    EXPECT_EQ(environment.SheetsErrors(), "");

    // With the assignment gone the record prints from the source Factory
    // Defaults chose, never from the manual feed the sheet stopped showing.
    ASSERT_TRUE(environment.StartSheets(false)) << environment.SheetsErrors();
    {
      SheetsDriver sheets(environment);
      ASSERT_TRUE(sheets.Act({{"action", "open"}, {"sheet", "device"}})) << sheets.Problem();
      ASSERT_TRUE(sheets.Click(kRemoveAssignments)) << sheets.Problem();
      ASSERT_TRUE(sheets.Act({{"action", "ok"}})) << sheets.Problem();
    }
    ASSERT_EQ(environment.StopSheets(), 0) << environment.SheetsErrors();
    EXPECT_EQ(print(), kFed[row].automatic) << "Factory Defaults' source once unassigned";

    ASSERT_TRUE(environment.StartSheets(false)) << environment.SheetsErrors();
    {
      SheetsDriver sheets(environment);
      ASSERT_TRUE(sheets.Act({{"action", "open"}, {"sheet", "document"}})) << sheets.Problem();
      EXPECT_EQ(sheets.Control(kPaperSource).value("text", ""), "Automatically select");
      EXPECT_TRUE(sheets.Control(kPaperSource).value("enabled", false));
      ASSERT_TRUE(sheets.Act({{"action", "cancel"}})) << sheets.Problem();
    }
    ASSERT_EQ(environment.StopSheets(), 0) << environment.SheetsErrors();
  }
}

// On a fresh printer of each shipped model, a custom size of 4 x 6 inches
// typed into the Custom Paper Size dialog is the job's paper after "Use This
// Size" without saving it, and after Save and the dialog's OK. The document
// sheet's OK keeps it; PCL XL names the size exactly, PCL 5e gives its
// lengths in decipoints, and Ghostscript prints PostScript sheets of that
// size.
TEST(ShippedSheetsJobTest, ATypedCustomSizeIsTheJobsPaper) {
  for (const LanguageCase& row : kLanguages) {
    for (const bool saveAndOk : {false, true}) {
      SCOPED_TRACE(std::string(row.model) + (saveAndOk ? ": Save, OK" : ": Use This Size"));
      SheetsWebEnvironment environment(SheetsWebEnvironment::Pixels::kNone);
      ASSERT_TRUE(environment.StartSheets(true, ModelFile(row.model)))
          << environment.SheetsErrors();
      {
        SheetsDriver sheets(environment);
        ASSERT_TRUE(sheets.Act({{"action", "open"}, {"sheet", "document"}})) << sheets.Problem();
        ASSERT_EQ(sheets.Control(kPaperList).value("text", ""), "Letter");
        ASSERT_TRUE(sheets.Click(kCustomSize)) << sheets.Problem();
        ASSERT_TRUE(sheets.TypeInDialog(kSizeWidth, "4")) << sheets.Problem();
        ASSERT_TRUE(sheets.TypeInDialog(kSizeHeight, "6")) << sheets.Problem();
        if (saveAndOk) {
          ASSERT_TRUE(sheets.Act({{"action", "click"}, {"dialog", 0}, {"control", kSizeSave}}))
              << sheets.Problem();
        }
        ASSERT_TRUE(sheets.Act(
            {{"action", "click"}, {"dialog", 0}, {"control", saveAndOk ? kDialogOk : kSizeUse}}))
            << sheets.Problem();
        EXPECT_EQ(sheets.Control(kPaperList).value("text", ""), "Untitled");
        ASSERT_TRUE(sheets.Act({{"action", "ok"}})) << sheets.Problem();
      }
      ASSERT_EQ(environment.StopSheets(), 0) << environment.SheetsErrors();
      if (row.selection != 0) {
        ASSERT_TRUE(SelectLanguage(environment.DevModeFile(), row.selection));
      }
      std::string problem;
      const std::string job =
          PrintWithRecord(environment, WriteBarPages(environment.Work(), 1), &problem);
      ASSERT_FALSE(job.empty()) << problem;
      const std::string language = row.language;
      if (language == "PCLXL") {
        const XLJob decoded = DecodeXL(job);
        ASSERT_TRUE(decoded.error.empty()) << decoded.error;
        int pages = 0;
        for (const XLOperator& op : decoded.operators) {
          if (op.code != xl::kBeginPage) continue;
          ++pages;
          EXPECT_EQ(op.Number(xl::kCustomMediaSize, 0), 4.0);
          EXPECT_EQ(op.Number(xl::kCustomMediaSize, 1), 6.0);
        }
        EXPECT_EQ(pages, 1);
      } else if (language == "PCL") {
        // Length 6 inches, width 4, in decipoints.
        EXPECT_NE(job.find("\x1B&f4320f2880G"), std::string::npos) << "a custom paper size";
      } else if (CanRender(job)) {
        const std::vector<PsRaster> rendered = RenderJob(job, kDpi, row.model);
        ASSERT_EQ(rendered.size(), 1u);
        EXPECT_EQ(rendered[0].width, 4 * kDpi);
        EXPECT_EQ(rendered[0].height, 6 * kDpi);
      }
    }
  }
}

// The value of setting `id` (found depth-first) in the record the document
// sheet saved in `file`; -1 when the record or the setting is missing.
int RecordValue(const std::filesystem::path& file, int32_t id) {
  std::string record = ReadWholeFile(file);
  if (record.size() < DevModeLayout::kData) return -1;
  auto* bytes = reinterpret_cast<uint8_t*>(record.data());
  GOSFactoryUser services;
  GOSFactory* previous = GetOSFactory();
  SetOSFactory(&services);
  std::unique_ptr<GAttributeComposite> settings(GDevModeBase::UnpackSettings(
      bytes + DevModeLayout::kData, DevModeLayout::ReadU16(bytes, DevModeLayout::kUsedLength)));
  auto* value =
      settings != nullptr ? dynamic_cast<GValueAttribute*>(settings->FindById(id)) : nullptr;
  const int result = value != nullptr ? value->GetValue() : -1;
  SetOSFactory(previous);
  return result;
}

// A page with red text, a hatched box and a grey one: what the
// print-quality details act on (text as bitmaps, text in black, patterns
// scaled up).
std::filesystem::path WriteQualityPage(const std::filesystem::path& folder) {
  const std::filesystem::path file = folder / "quality.json";
  std::ofstream(file, std::ios::binary) << R"({"title": "quality", "pages": [{"operations": [
    {"op": "text", "font": "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "size": 24,
     "at": [72, 100], "string": "Quality", "color": "#FF0000"},
    {"op": "rectangle", "rect": [72, 150, 300, 300], "pen": {"width": 1, "color": "#000000"},
     "brush": {"color": "#0000FF", "hatch": "cross"}},
    {"op": "rectangle", "rect": [320, 150, 540, 300], "brush": {"color": "#A0A0A0"}}]}]})";
  return file;
}

// How dark the quality page's line of text prints: the sum over its area of
// each pixel's darkness, rendered at 72 dpi (a pixel a point).
int64_t TextDarkness(const std::string& job, const std::string& model) {
  const std::vector<PsRaster> pages = RenderJob(job, 72, model);
  if (pages.empty()) return -1;
  int64_t darkness = 0;
  for (int y = 60; y < 125; ++y)
    for (int x = 60; x < 230; ++x) darkness += 255 - pages[0].At(x, y);
  return darkness;
}

constexpr int kQualityDetails = 3034, kBestQuality = 3031;
constexpr int kQualityNormal = 9022, kQualityFast = 9023, kQualityDraft = 9024;
constexpr int kMediaType = 2018, kQuickSetAction = 1012;
constexpr int kColourCustom = 14003, kColourSettings = 14004, kTextColourMap = 13506;
constexpr int kMirror = 6041, kTrueTypeAs = 6514;

// The boxes of the print-quality details and the setting each one keeps.
// Patterns scaled up (277) change only the application's own pattern
// brushes, which no script draws: that box is judged by the record, whose
// document settings the back ends read it from.
struct DetailBox {
  int control;
  int32_t setting;
  bool changesThePage;
};
constexpr DetailBox kDetailBoxes[] = {{3021, 293, true}, {9016, 277, false}, {6044, 585, true}};

// One session of the document sheet over the saved record: `work` runs on
// it, then OK; the job printed with the record (language selected as the
// row asks).
template <typename Work>
std::string SessionThenPrint(SheetsWebEnvironment& environment, const LanguageCase& row,
                             bool install, const std::filesystem::path& script, Work work) {
  if (!environment.StartSheets(install, install ? ModelFile(row.model) : "")) {
    ADD_FAILURE() << environment.SheetsErrors();
    return {};
  }
  {
    SheetsDriver sheets(environment);
    if (!sheets.Act({{"action", "open"}, {"sheet", "document"}})) {
      ADD_FAILURE() << sheets.Problem();
      return {};
    }
    work(sheets);
    EXPECT_TRUE(sheets.Act({{"action", "ok"}})) << sheets.Problem();
  }
  EXPECT_EQ(environment.StopSheets(), 0) << environment.SheetsErrors();
  if (row.selection != 0 && !SelectLanguage(environment.DevModeFile(), row.selection)) {
    ADD_FAILURE() << "no language selected";
    return {};
  }
  std::string problem;
  const std::string job = PrintWithRecord(environment, script, &problem);
  EXPECT_FALSE(job.empty()) << problem;
  return job;
}

// On a fresh printer of each shipped model, every box of the print-quality
// details changed and confirmed with OK is shown so when the dialog opens
// again and in the next session, the saved record carries it and the job
// changes with it. The quality choice (PCL back ends): Fast and Draft are
// kept and each prints its own job; Normal prints as the factory settings'
// Best, since both draw the page as commands.
TEST(ShippedSheetsJobTest, QualityDetailsSurviveOkAndReachTheJob) {
  for (const LanguageCase& row : kLanguages) {
    SCOPED_TRACE(row.model);
    const bool pcl = std::string(row.language) != "POSTSCRIPT";
    SheetsWebEnvironment environment(SheetsWebEnvironment::Pixels::kNone);
    const std::filesystem::path script = WriteQualityPage(environment.Work());
    const std::string factory =
        SessionThenPrint(environment, row, true, script, [](SheetsDriver&) {});
    ASSERT_FALSE(factory.empty());

    if (pcl) {
      std::vector<std::string> jobs{factory};
      for (const auto& [choice, value] : {std::pair{kQualityFast, 2}, std::pair{kQualityDraft, 3},
                                          std::pair{kQualityNormal, 1}}) {
        const int control = choice;  // clang 14 cannot capture a structured binding
        SCOPED_TRACE("quality choice " + std::to_string(control));
        const std::string job =
            SessionThenPrint(environment, row, false, script, [&](SheetsDriver& sheets) {
              ASSERT_TRUE(sheets.Click(kQualityDetails)) << sheets.Problem();
              ASSERT_TRUE(sheets.Act({{"action", "click"}, {"dialog", 0}, {"control", control}}))
                  << sheets.Problem();
              ASSERT_TRUE(sheets.Act({{"action", "click"}, {"dialog", 0}, {"control", kDialogOk}}))
                  << sheets.Problem();
            });
        EXPECT_EQ(RecordValue(environment.DevModeFile(), AttributeId::kGraphicsMode), value);
        if (value == 1) {
          EXPECT_TRUE(job == factory) << "Normal prints as Best";
        } else {
          for (const std::string& other : jobs) EXPECT_TRUE(job != other) << "a job of its own";
        }
        jobs.push_back(job);
      }
      // Back to the factory's Best for the boxes below.
      SessionThenPrint(environment, row, false, script, [](SheetsDriver& sheets) {
        ASSERT_TRUE(sheets.Click(kQualityDetails)) << sheets.Problem();
        ASSERT_TRUE(sheets.Act({{"action", "click"}, {"dialog", 0}, {"control", 9021}}))
            << sheets.Problem();
        ASSERT_TRUE(sheets.Act({{"action", "click"}, {"dialog", 0}, {"control", kDialogOk}}))
            << sheets.Problem();
      });
    }

    std::string previous = factory;
    for (const DetailBox& box : kDetailBoxes) {
      if (!pcl && box.control == 3021) continue;
      SCOPED_TRACE("box " + std::to_string(box.control));
      bool before = false;
      const std::string job =
          SessionThenPrint(environment, row, false, script, [&](SheetsDriver& sheets) {
            ASSERT_TRUE(sheets.Click(kQualityDetails)) << sheets.Problem();
            before = sheets.Control(box.control, true).value("checked", false);
            ASSERT_TRUE(sheets.Act({{"action", "click"}, {"dialog", 0}, {"control", box.control}}))
                << sheets.Problem();
            ASSERT_TRUE(sheets.Act({{"action", "click"}, {"dialog", 0}, {"control", kDialogOk}}))
                << sheets.Problem();
            ASSERT_TRUE(sheets.Click(kQualityDetails)) << sheets.Problem();
            EXPECT_EQ(sheets.Control(box.control, true).value("checked", false), !before)
                << "the box as it was left, after OK";
            ASSERT_TRUE(sheets.Act({{"action", "click"}, {"dialog", 0}, {"control", kDialogOk}}))
                << sheets.Problem();
          });
      EXPECT_EQ(RecordValue(environment.DevModeFile(), box.setting), before ? 0 : 1);
      if (box.changesThePage) {
        EXPECT_TRUE(job != previous) << "the job changes with the box";
      }
      if (box.setting == 585 && CanRender(job)) {
        // The interpreter prints the red text black: darker by far.
        const int64_t red = TextDarkness(previous, row.model);
        const int64_t black = TextDarkness(job, row.model);
        EXPECT_GT(red, 0);
        EXPECT_GT(black * 10, red * 12) << "red " << red << ", black " << black;
      }
      previous = job;
    }
    // A new session shows the boxes as they were left.
    SessionThenPrint(environment, row, false, script, [&](SheetsDriver& sheets) {
      ASSERT_TRUE(sheets.Click(kQualityDetails)) << sheets.Problem();
      for (const DetailBox& box : kDetailBoxes) {
        if (!pcl && box.control == 3021) continue;
        EXPECT_EQ(sheets.Control(box.control, true).value("checked", false),
                  RecordValue(environment.DevModeFile(), box.setting) == 1)
            << box.control;
      }
      ASSERT_TRUE(sheets.Act({{"action", "click"}, {"dialog", 0}, {"control", kDialogOk}}))
          << sheets.Problem();
    });
  }
}

// A quick set stored with the best quality (1200 dpi), Bond paper, custom
// colour settings (colour models) and, on PostScript, a mirror image and
// another TrueType font format, applied again after the factory defaults,
// prints the job it was stored from; changed afterwards, the box shows the
// settings as untitled.
TEST(ShippedSheetsJobTest, AQuickSetAppliedAgainPrintsTheJobItWasStoredFrom) {
  for (const LanguageCase& row : kLanguages) {
    SCOPED_TRACE(row.model);
    const bool colour = std::string(row.model) != "office-mono";
    const bool postScript = std::string(row.language) == "POSTSCRIPT";
    SheetsWebEnvironment environment(SheetsWebEnvironment::Pixels::kNone);
    const std::filesystem::path script = WriteQualityPage(environment.Work());
    const std::string stored =
        SessionThenPrint(environment, row, true, script, [&](SheetsDriver& sheets) {
          ASSERT_TRUE(sheets.Click(kBestQuality)) << sheets.Problem();
          ASSERT_TRUE(sheets.Choose(kMediaType, "Bond")) << sheets.Problem();
          if (colour) {
            ASSERT_TRUE(sheets.Click(kColourCustom)) << sheets.Problem();
            ASSERT_TRUE(sheets.Click(kColourSettings)) << sheets.Problem();
            ASSERT_TRUE(sheets.Act(
                {{"action", "select"}, {"dialog", 0}, {"control", kTextColourMap}, {"index", 1}}))
                << sheets.Problem();
            ASSERT_TRUE(sheets.Act({{"action", "click"}, {"dialog", 0}, {"control", kDialogOk}}))
                << sheets.Problem();
          }
          if (postScript) {
            ASSERT_TRUE(sheets.Click(kMirror)) << sheets.Problem();
            ASSERT_TRUE(sheets.Act({{"action", "select"},
                                    {"page", sheets.PageOf(kTrueTypeAs)},
                                    {"control", kTrueTypeAs},
                                    {"index", 1}}))
                << sheets.Problem();
          }
          ASSERT_TRUE(sheets.Act({{"action", "type"},
                                  {"page", sheets.PageOf(kQuickSets)},
                                  {"control", kQuickSets},
                                  {"text", "Mine"}}))
              << sheets.Problem();
          ASSERT_TRUE(sheets.Click(kQuickSetAction)) << sheets.Problem();
          EXPECT_EQ(sheets.Control(kQuickSets).value("text", ""), "Mine");
        });
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(RecordValue(environment.DevModeFile(), 323), 1200);

    const std::string factory =
        SessionThenPrint(environment, row, false, script, [](SheetsDriver& sheets) {
          ASSERT_TRUE(sheets.Choose(kQuickSets, "Factory Defaults")) << sheets.Problem();
        });
    EXPECT_TRUE(factory != stored);
    EXPECT_EQ(RecordValue(environment.DevModeFile(), 323), 600);

    const std::string again =
        SessionThenPrint(environment, row, false, script, [](SheetsDriver& sheets) {
          ASSERT_TRUE(sheets.Choose(kQuickSets, "Mine")) << sheets.Problem();
        });
    EXPECT_EQ(RecordValue(environment.DevModeFile(), 323), 1200);
    EXPECT_TRUE(again == stored) << "the quick set prints the job it was stored from";

    // A new session shows the quick set; a changed choice makes it untitled.
    SessionThenPrint(environment, row, false, script, [](SheetsDriver& sheets) {
      EXPECT_EQ(sheets.Control(kQuickSets).value("text", ""), "Mine");
      ASSERT_TRUE(sheets.Choose(kMediaType, "Unspecified")) << sheets.Problem();
      EXPECT_EQ(sheets.ControlOnPage(sheets.PageOf(kMediaType), kQuickSets).value("text", ""),
                "Untitled");
    });
  }
}

// On a fresh printer of each PCL model the layout page's print-quality
// preset and the print-quality details name one state: the preset is
// "Faster Printing", and the details' graphics choice that every preset
// holds names no quality level of its own. Another graphics choice turns the
// preset into Custom; choosing the first again brings the preset's name back.
TEST(ShippedSheetsJobTest, AFreshPrintersQualityHasOneName) {
  constexpr int kPresets[] = {kBestQuality, 3032, 3033};
  constexpr int kGraphicsGroup = 9020, kGraphicsChoices[] = {9021, 9022, 9023, 9024};
  for (const char* model : {"office-mono", "office-colour"}) {
    SCOPED_TRACE(model);
    SheetsWebEnvironment environment(SheetsWebEnvironment::Pixels::kNone);
    ASSERT_TRUE(environment.StartSheets(true, ModelFile(model))) << environment.SheetsErrors();
    {
      SheetsDriver sheets(environment);
      ASSERT_TRUE(sheets.Act({{"action", "open"}, {"sheet", "document"}})) << sheets.Problem();
      const auto preset = [&] {
        std::string names;
        for (int id : kPresets)
          if (sheets.Checked(id)) names += sheets.Control(id).value("text", "");
        return names;
      };
      const auto graphics = [&] {
        std::string names;
        for (int id : kGraphicsChoices)
          if (sheets.Control(id, true).value("checked", false))
            names += sheets.Control(id, true).value("text", "");
        return names;
      };
      const auto choose = [&](int choice) {
        return sheets.Click(kQualityDetails) &&
               sheets.Act({{"action", "click"}, {"dialog", 0}, {"control", choice}}) &&
               sheets.Act({{"action", "click"}, {"dialog", 0}, {"control", kDialogOk}});
      };
      EXPECT_EQ(preset(), "Faster Printing");
      ASSERT_TRUE(sheets.Click(kQualityDetails)) << sheets.Problem();
      EXPECT_EQ(sheets.Control(kGraphicsGroup, true).value("text", ""), "Graphics");
      EXPECT_EQ(graphics(), "Automatic");
      ASSERT_TRUE(sheets.Act({{"action", "click"}, {"dialog", 0}, {"control", kDialogOk}}))
          << sheets.Problem();
      EXPECT_EQ(preset(), "Faster Printing") << "OK with nothing changed";

      ASSERT_TRUE(choose(kQualityDraft)) << sheets.Problem();
      EXPECT_EQ(preset(), "Custom");
      ASSERT_TRUE(choose(kGraphicsChoices[0])) << sheets.Problem();
      EXPECT_EQ(preset(), "Faster Printing");
      ASSERT_TRUE(sheets.Click(kBestQuality)) << sheets.Problem();
      ASSERT_TRUE(sheets.Click(kQualityDetails)) << sheets.Problem();
      EXPECT_EQ(graphics(), "Automatic") << "under Best Quality too";
      ASSERT_TRUE(sheets.Act({{"action", "cancel"}})) << sheets.Problem();
      ASSERT_TRUE(sheets.Act({{"action", "cancel"}})) << sheets.Problem();
    }
    EXPECT_EQ(environment.StopSheets(), 0) << environment.SheetsErrors();
    EXPECT_EQ(environment.SheetsErrors(), "");
  }
}

}  // namespace
