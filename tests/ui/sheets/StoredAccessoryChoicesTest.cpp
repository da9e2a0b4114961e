// A record saved under one set of accessories prints, after the device
// sheet changed them, what the document sheet opened on it shows and prints
// after OK. Each row installs the accessories a record is saved under (the
// output accessory in one of its modes, the duplex unit, the Tray 3
// drawer), saves a record with the choices that hang on them (A4, Tray 3,
// two-sided printing, and either stapling or the last bin the destination
// offers), installs the other accessories and compares the job header
// zrprint prints with that record against the one it prints once a sheet
// opened on the record was closed with OK.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/ui/sheets/SheetsDriver.h"
#include "tests/ui/sheets/SheetsSweep.h"
#include "tests/ui/sheets/SheetsWebTestSupport.h"

// A named namespace: the unity build joins this file with the other sheet
// tests, whose helpers live in anonymous namespaces.
namespace stored_accessory_choices {

using Json = nlohmann::json;
using sheets_sweep::ShippedModelFile;

// The device sheet.
constexpr int kDuplexUnit = 7023, kOutputAccessory = 7033, kAccessoryMode = 7035,
              kInputAccessory = 7037;
// The document sheet.
constexpr int kPaperSize = 2015, kPaperSource = 2020, kBothSides = 3011, kStaple = 3027,
              kOutputBin = 4022, kStackerMode = 4024;

// The output accessory and its mode as the device sheet names them.
struct Output {
  const char* accessory;
  const char* mode;  // null: the accessory's first
};
const Output kOutputs[] = {
    {"None", nullptr},
    {"Stacker (500 sheets)", nullptr},
    {"Stapler (500 sheets)", "Stacker"},
    {"Stapler (500 sheets)", "Job separator"},
    {"Mailbox (12 bins)", "Mailbox"},
    {"Mailbox (12 bins)", "Stacker"},
    {"Mailbox (12 bins)", "Collator"},
    {"Mailbox (12 bins)", "Job separator"},
};
constexpr size_t kOutputCount = std::size(kOutputs);

// The accessories installed on the device sheet.
struct Fitting {
  size_t output;  // into kOutputs
  bool duplexUnit;
  bool tray3;
};

std::string Describe(const Fitting& fitting) {
  const Output& output = kOutputs[fitting.output];
  std::string text = output.accessory;
  if (output.mode != nullptr) text += std::string(" in ") + output.mode + " mode";
  text += fitting.duplexUnit ? ", duplex unit" : ", no duplex unit";
  text += fitting.tray3 ? ", Tray 3" : ", no Tray 3";
  return text;
}

// One row: the accessories the record is saved under, whether it is saved
// stapled (else with the last bin offered), and the accessories it is
// printed under.
struct Row {
  Fitting saved;
  bool stapled;
  Fitting printed;
  const char* paper = "A4";
};

// The header of a job: its lines up to the language's start.
std::string Header(const std::string& job) {
  const size_t end = job.find("@PJL ENTER LANGUAGE");
  return job.substr(0, end);
}

std::filesystem::path WriteBoxPage(const std::filesystem::path& folder) {
  const std::filesystem::path file = folder / "box.json";
  std::ofstream(file, std::ios::binary) << R"({"title": "accessories", "pages": [{"operations": [
    {"op": "rectangle", "rect": [10, 10, 14, 14], "brush": {"color": "#000000"}}]}]})";
  return file;
}

bool Usable(const SheetsDriver& sheets, int control) {
  const Json state = sheets.Control(control);
  return state.value("visible", false) && state.value("enabled", false);
}

// The device sheet: the accessories of `fitting`, OK.
testing::AssertionResult Install(SheetsDriver& sheets, const Fitting& fitting) {
  const Output& output = kOutputs[fitting.output];
  const auto failed = [&] {
    return testing::AssertionFailure() << Describe(fitting) << ": " << sheets.Problem();
  };
  if (!sheets.Open("device") || !sheets.Choose(kOutputAccessory, output.accessory)) return failed();
  if (output.mode != nullptr && !sheets.Choose(kAccessoryMode, output.mode)) return failed();
  if (sheets.Checked(kDuplexUnit) != fitting.duplexUnit && !sheets.Click(kDuplexUnit))
    return failed();
  if (!sheets.Choose(kInputAccessory, fitting.tray3 ? "Tray 3 (500-sheet drawer)" : "None") ||
      !sheets.Act({{"action", "ok"}}))
    return failed();
  return testing::AssertionSuccess();
}

// The document sheet: the paper, Tray 3 and both sides where offered,
// stapled or the last bin offered, OK.
testing::AssertionResult Save(SheetsDriver& sheets, const Row& row) {
  const bool stapled = row.stapled;
  const auto failed = [&] { return testing::AssertionFailure() << sheets.Problem(); };
  if (!sheets.Open("document") || !sheets.Choose(kPaperSize, row.paper)) return failed();
  const Json sources = sheets.Control(kPaperSource).value("items", Json::array());
  if (std::find(sources.begin(), sources.end(), "Tray 3") != sources.end() &&
      !sheets.Choose(kPaperSource, "Tray 3"))
    return failed();
  if (Usable(sheets, kBothSides) && !sheets.Checked(kBothSides) && !sheets.Click(kBothSides))
    return failed();
  if (stapled) {
    if (!Usable(sheets, kStaple)) return testing::AssertionFailure() << "no Staple to tick";
    if (!sheets.Checked(kStaple) && !sheets.Click(kStaple)) return failed();
  } else {
    const Json bins = sheets.Control(kOutputBin).value("items", Json::array());
    if (bins.empty() || !sheets.Choose(kOutputBin, bins.back().get<std::string>())) return failed();
  }
  if (!sheets.Act({{"action", "ok"}})) return failed();
  return testing::AssertionSuccess();
}

bool Staples(size_t output) { return output >= 2; }

// The rows the change from the stapler to the mailbox failed on: the
// stapled record printed in the mailbox's Mailbox and Stacker modes, on A4
// (which the mailbox's bins take) and on Letter (which they do not).
const Row kNamedRows[] = {
    {{2, true, false}, true, {4, true, false}},
    {{2, true, false}, true, {5, true, false}},
    {{2, true, false}, true, {4, true, false}, "Letter"},
};

// The sweep: each output accessory and mode saved under and printed under
// two others (the next one and the fifth after it, in the order above), so
// that each is left and reached twice, by the stapler and the mailbox among
// others; stapled on every other row where the accessory saved under
// staples, else with the last bin; on A4, and on Letter on every other row
// saved under no accessory, the stacker or the stapler (the mailbox's bins
// take no Letter, so a record of them on Letter holds no bin of theirs). The duplex unit is kept,
// removed or added by turns, and Tray 3 kept, added, removed or absent.
std::vector<Row> SweepRows() {
  std::vector<Row> rows(std::begin(kNamedRows), std::end(kNamedRows));
  size_t index = 0;
  for (size_t step : {1, 5}) {
    for (size_t saved = 0; saved < kOutputCount; ++saved, ++index) {
      const bool stapled = Staples(saved) && (saved + (step == 5 ? 1 : 0)) % 2 == 0;
      rows.push_back({{saved, index % 3 != 2, index % 2 == 0},
                      stapled,
                      {(saved + step) % kOutputCount, index % 3 != 1, index % 4 < 2},
                      saved <= 3 && index % 2 == 1 ? "Letter" : "A4"});
    }
  }
  return rows;
}

struct ModelRows {
  const char* model;
  std::vector<Row> rows;
};

class StoredAccessoryChoicesTest : public testing::TestWithParam<ModelRows> {};

TEST_P(StoredAccessoryChoicesTest, ARecordPrintsWhatTheSheetOpenedOnItPrintsAfterAnyChange) {
  SheetsWebEnvironment environment(SheetsWebEnvironment::Pixels::kNone);
  const std::filesystem::path script = WriteBoxPage(environment.Work());
  ASSERT_TRUE(environment.StartSheets(true, ShippedModelFile(GetParam().model)))
      << environment.SheetsErrors();
  SheetsDriver sheets(environment);
  for (const Row& row : GetParam().rows) {
    SCOPED_TRACE("saved on " + std::string(row.paper) +
                 (row.stapled ? " stapled " : " with the last bin ") + "under " +
                 Describe(row.saved) + "; printed under " + Describe(row.printed));
    ASSERT_TRUE(Install(sheets, row.saved));
    ASSERT_TRUE(Save(sheets, row));
    ASSERT_TRUE(Install(sheets, row.printed));
    const std::string stored = Header(PrintExpectingJob(environment, script));
    ASSERT_TRUE(sheets.Open("document")) << sheets.Problem();
    const std::string shown = sheets.Control(kOutputBin).value("text", "");
    ASSERT_TRUE(sheets.Act({{"action", "ok"}})) << sheets.Problem();
    const std::string afterOk = Header(PrintExpectingJob(environment, script));
    EXPECT_EQ(stored, afterOk) << "the sheet shows the bin '" << shown << "'";
  }
  EXPECT_EQ(environment.StopSheets(), 0) << environment.SheetsErrors();
}

// The entry a list shows.
std::string Shown(const SheetsDriver& sheets, int control) {
  const Json state = sheets.Control(control);
  const Json items = state.value("items", Json::array());
  const int selection = state.value("selection", -1);
  return selection >= 0 && static_cast<size_t>(selection) < items.size()
             ? items[static_cast<size_t>(selection)].get<std::string>()
             : std::string();
}

// Two zrsheets on one printer. One has its document sheet open on a
// stapled record while the other replaces the stapler with the mailbox,
// removes the duplex unit and adds Tray 3 on its device sheet: the open
// sheet is told before its OK, its OK keeps that change (both device sheets
// show it), and the next job prints the record as the new accessories
// take it, as a sheet opened on it afresh shows and prints it.
TEST(SharedPrinterSheetsTest, ADocumentSheetsOkKeepsTheDeviceChangeAnotherSheetStored) {
  SheetsWebEnvironment environment(SheetsWebEnvironment::Pixels::kNone);
  const std::filesystem::path script = WriteBoxPage(environment.Work());
  ASSERT_TRUE(environment.StartSheets(true, ShippedModelFile("office-colour")))
      << environment.SheetsErrors();
  ASSERT_TRUE(environment.StartOtherSheets()) << environment.SheetsErrors();
  SheetsDriver mine(environment);
  SheetsDriver other(environment.OtherPort(), environment.OtherToken());
  const Fitting stapler{2, true, false};
  const Fitting mailbox{4, false, true};
  ASSERT_TRUE(Install(mine, stapler));
  ASSERT_TRUE(Save(mine, {stapler, true, mailbox}));
  const std::string underStapler = Header(PrintExpectingJob(environment, script));
  const std::filesystem::path count =
      std::filesystem::path(std::getenv("ZR_SETTINGS_ROOT")) / "printers" / "office.generation";

  ASSERT_TRUE(mine.Open("document")) << mine.Problem();
  EXPECT_TRUE(mine.State()["sheet"]["changed"].is_null());
  EXPECT_TRUE(mine.Changed().is_null());
  const std::string before = ReadWholeFile(count);
  ASSERT_TRUE(Install(other, mailbox));
  EXPECT_EQ(other.State()["message"], "the printer's settings were stored");
  EXPECT_NE(ReadWholeFile(count), before) << "the change is counted";
  const Json notice = mine.Changed();
  ASSERT_TRUE(notice.is_string()) << "the open sheet learns of it before its OK";
  EXPECT_NE(notice.get<std::string>().find("keep that change"), std::string::npos) << notice;
  ASSERT_TRUE(mine.Act({{"action", "ok"}})) << mine.Problem();

  for (SheetsDriver* sheets : {&mine, &other}) {
    ASSERT_TRUE(sheets->Open("device")) << sheets->Problem();
    EXPECT_EQ(Shown(*sheets, kOutputAccessory), "Mailbox (12 bins)");
    EXPECT_FALSE(sheets->Checked(kDuplexUnit));
    EXPECT_EQ(Shown(*sheets, kInputAccessory), "Tray 3 (500-sheet drawer)");
    ASSERT_TRUE(sheets->Act({{"action", "cancel"}})) << sheets->Problem();
  }
  const std::string printed = Header(PrintExpectingJob(environment, script));
  // The mailbox's stapling line, and one-sided without the duplex unit.
  EXPECT_NE(printed, underStapler);
  EXPECT_NE(printed.find("@PJL SET OUTBINPROCESS =0"), std::string::npos) << printed;
  EXPECT_NE(printed.find("@PJL SET DUPLEX=OFF"), std::string::npos) << printed;
  ASSERT_TRUE(mine.Open("document")) << mine.Problem();
  ASSERT_TRUE(mine.Act({{"action", "ok"}})) << mine.Problem();
  EXPECT_EQ(printed, Header(PrintExpectingJob(environment, script)));
  EXPECT_EQ(environment.StopSheets(), 0) << environment.SheetsErrors();
}

// The watermark details' shade list, its OK, and the watermark page's list
// and details button (the watermark definitions are the printer's, shared
// by every record).
constexpr int kShades = 5014, kDialogOk = 1, kWatermarkList = 6011, kWatermarkEdit = 6013;

// A document sheet opened, CONFIDENTIAL chosen and its shade set to the
// entry `step` places after the one it has; the shade chosen.
testing::AssertionResult ChangeWatermark(SheetsDriver& sheets, size_t step, std::string* shade) {
  const auto failed = [&] { return testing::AssertionFailure() << sheets.Problem(); };
  if (!sheets.Open("document") || !sheets.Choose(kWatermarkList, "CONFIDENTIAL") ||
      !sheets.Click(kWatermarkEdit))
    return failed();
  const Json shades = sheets.Control(kShades, true);
  const Json items = shades.value("items", Json::array());
  if (items.size() < 3) return testing::AssertionFailure() << "shades: " << shades.dump();
  const size_t index = (static_cast<size_t>(shades.value("selection", 0)) + step) % items.size();
  *shade = items[index].get<std::string>();
  if (!sheets.Act({{"action", "select"},
                   {"dialog", sheets.TopDialog()},
                   {"control", kShades},
                   {"index", static_cast<int>(index)}}) ||
      !sheets.ClickInDialog(kDialogOk))
    return failed();
  return testing::AssertionSuccess();
}

// Two document sheets change one watermark definition: the first OK stores
// it and moves the count, and the device sheet open meanwhile is told and
// refuses to write over it; the second OK would undo the first's change,
// so it stores nothing and says why, leaving the sheet open with its
// choices. Cancel, and the first's shade is the one stored.
TEST(SharedPrinterSheetsTest, AnOkThatWouldUndoAnotherSheetsChangeIsRefusedWithWords) {
  SheetsWebEnvironment environment(SheetsWebEnvironment::Pixels::kNone);
  ASSERT_TRUE(environment.StartSheets(true, ShippedModelFile("office-colour")))
      << environment.SheetsErrors();
  ASSERT_TRUE(environment.StartOtherSheets()) << environment.SheetsErrors();
  SheetsDriver mine(environment);
  SheetsDriver other(environment.OtherPort(), environment.OtherToken());

  ASSERT_TRUE(other.Open("device")) << other.Problem();
  std::string first, second;
  ASSERT_TRUE(ChangeWatermark(mine, 1, &first));
  ASSERT_TRUE(mine.Act({{"action", "ok"}})) << mine.Problem();
  const Json notice = other.Changed();
  ASSERT_TRUE(notice.is_string()) << "the device sheet learns of the change";
  EXPECT_NE(notice.get<std::string>().find("store nothing"), std::string::npos) << notice;
  EXPECT_FALSE(other.Act({{"action", "ok"}}));
  EXPECT_NE(other.Problem().find("the printer's settings changed since this sheet was opened"),
            std::string::npos)
      << other.Problem();
  ASSERT_TRUE(other.Act({{"action", "cancel"}})) << other.Problem();

  // Both open on the stored definitions; the other's OK stores its shade.
  ASSERT_TRUE(ChangeWatermark(mine, 1, &first));
  ASSERT_TRUE(ChangeWatermark(other, 2, &second));
  ASSERT_NE(first, second);
  ASSERT_TRUE(other.Act({{"action", "ok"}})) << other.Problem();
  ASSERT_TRUE(mine.Changed().is_string()) << "this sheet learns of it before its OK";
  mine.Act({{"action", "ok"}});
  const Json box = mine.State()["sheet"]["box"];
  ASSERT_TRUE(box.is_object()) << mine.State().dump().substr(0, 400);
  EXPECT_NE(box.value("text", "")
                .find("another sheet or program changed them after this sheet "
                      "was opened, and storing yours would undo that change"),
            std::string::npos)
      << box.dump();
  ASSERT_TRUE(mine.Act({{"action", "answer"}, {"button", 1}})) << mine.Problem();
  EXPECT_EQ(mine.State()["sheet"]["kind"], "document") << "the sheet stays open";
  EXPECT_TRUE(mine.State()["sheet"]["box"].is_null());
  ASSERT_TRUE(mine.Act({{"action", "cancel"}})) << mine.Problem();

  std::string ignored;
  ASSERT_TRUE(ChangeWatermark(mine, 0, &ignored));
  EXPECT_EQ(ignored, second) << "the other sheet's shade is stored";
  ASSERT_TRUE(mine.Act({{"action", "cancel"}})) << mine.Problem();
  EXPECT_EQ(environment.StopSheets(), 0) << environment.SheetsErrors();
}

// The output-processing line, "@PJL SET OUTBINPROCESS =0": the mailbox's
// stapling, the stacker's "Stack without offset". One row: the accessory a
// record is saved under and whether it is saved with its processing choice
// (stapled, or stacked without offset in the stacker's bin; with the
// stapler, stapled), and the accessory it is printed under.
struct ProcessingRow {
  size_t saved;  // into kOutputs
  bool chosen;
  size_t printed;
};

constexpr const char* kProcessingLine = "@PJL SET OUTBINPROCESS =0";
bool IsMailbox(size_t output) { return output >= 4; }
bool IsStacker(size_t output) { return output == 1; }

// The document sheet: A4, and the processing choice of the accessory
// `output` made or not, OK.
testing::AssertionResult SaveProcessing(SheetsDriver& sheets, size_t output, bool chosen) {
  const auto failed = [&] { return testing::AssertionFailure() << sheets.Problem(); };
  if (!sheets.Open("document") || !sheets.Choose(kPaperSize, "A4")) return failed();
  if (IsStacker(output)) {
    if (!sheets.Choose(kOutputBin, "Stacker (face down)") ||
        !sheets.Choose(kStackerMode, chosen ? "Stack without offset" : "None"))
      return failed();
  } else if (Staples(output) && sheets.Checked(kStaple) != chosen && !sheets.Click(kStaple)) {
    return failed();
  }
  if (!sheets.Act({{"action", "ok"}})) return failed();
  return testing::AssertionSuccess();
}

struct ProcessingRows {
  const char* model;
  std::vector<ProcessingRow> rows;
};

class StoredProcessingLineTest : public testing::TestWithParam<ProcessingRows> {};

// Each row: the record saved under one accessory prints, under the other,
// what a document sheet opened on it prints after OK, and carries the
// processing line exactly while that sheet shows the choice it stands for
// (Staple ticked with the mailbox, "Stack without offset" with the
// stacker); the stacker's list never shows an empty entry.
TEST_P(StoredProcessingLineTest, TheLinePrintsWhereTheSheetShowsItsChoice) {
  SheetsWebEnvironment environment(SheetsWebEnvironment::Pixels::kNone);
  const std::filesystem::path script = WriteBoxPage(environment.Work());
  ASSERT_TRUE(environment.StartSheets(true, ShippedModelFile(GetParam().model)))
      << environment.SheetsErrors();
  SheetsDriver sheets(environment);
  for (const ProcessingRow& row : GetParam().rows) {
    const Fitting saved{row.saved, true, false};
    const Fitting printed{row.printed, true, false};
    SCOPED_TRACE(std::string(row.chosen ? "with" : "without") + " its processing choice under " +
                 Describe(saved) + "; printed under " + Describe(printed));
    ASSERT_TRUE(Install(sheets, saved));
    ASSERT_TRUE(SaveProcessing(sheets, row.saved, row.chosen));
    ASSERT_TRUE(Install(sheets, printed));
    const std::string stored = Header(PrintExpectingJob(environment, script));
    ASSERT_TRUE(sheets.Open("document")) << sheets.Problem();
    const std::string mode = Shown(sheets, kStackerMode);
    if (Usable(sheets, kStackerMode)) EXPECT_NE(mode, "") << "an empty Stacker mode entry";
    const bool shown = (IsMailbox(row.printed) && sheets.Checked(kStaple)) ||
                       (IsStacker(row.printed) && mode == "Stack without offset");
    ASSERT_TRUE(sheets.Act({{"action", "ok"}})) << sheets.Problem();
    const std::string afterOk = Header(PrintExpectingJob(environment, script));
    EXPECT_EQ(stored, afterOk);
    EXPECT_EQ(stored.find(kProcessingLine) != std::string::npos, shown)
        << (shown ? "shown, not printed: " : "printed, not shown: ") << stored;
  }
  EXPECT_EQ(environment.StopSheets(), 0) << environment.SheetsErrors();
}

// A quick set saved stapled in the mailbox holds the mailbox's line; chosen
// after the stapler or no accessory replaced the mailbox, it shows no
// processing choice and prints no line, as a sheet opened on its record
// afresh prints it.
TEST(QuickSetProcessingLineTest, AQuickSetChosenUnderAnotherAccessoryPrintsNoLineItDoesNotShow) {
  constexpr int kQuickSets = 1011, kQuickSetButton = 1012;
  SheetsWebEnvironment environment(SheetsWebEnvironment::Pixels::kNone);
  const std::filesystem::path script = WriteBoxPage(environment.Work());
  ASSERT_TRUE(environment.StartSheets(true, ShippedModelFile("office-colour-ps")))
      << environment.SheetsErrors();
  SheetsDriver sheets(environment);
  ASSERT_TRUE(Install(sheets, {4, true, false}));
  ASSERT_TRUE(sheets.Open("document")) << sheets.Problem();
  ASSERT_TRUE(sheets.Choose(kPaperSize, "A4")) << sheets.Problem();
  ASSERT_TRUE(sheets.Click(kStaple)) << sheets.Problem();
  ASSERT_TRUE(sheets.Act({{"action", "type"},
                          {"page", sheets.PageOf(kQuickSets)},
                          {"control", kQuickSets},
                          {"text", "Stapled"}}))
      << sheets.Problem();
  ASSERT_TRUE(sheets.Click(kQuickSetButton)) << sheets.Problem();
  ASSERT_TRUE(sheets.Act({{"action", "ok"}})) << sheets.Problem();
  ASSERT_NE(PrintExpectingJob(environment, script).find(kProcessingLine), std::string::npos);
  for (const size_t output : {size_t{2}, size_t{0}}) {
    SCOPED_TRACE(kOutputs[output].accessory);
    ASSERT_TRUE(Install(sheets, {output, true, false}));
    ASSERT_TRUE(sheets.Open("document")) << sheets.Problem();
    ASSERT_TRUE(sheets.Choose(kQuickSets, "Stapled")) << sheets.Problem();
    ASSERT_TRUE(sheets.Act({{"action", "ok"}})) << sheets.Problem();
    const std::string chosen = Header(PrintExpectingJob(environment, script));
    EXPECT_EQ(chosen.find(kProcessingLine), std::string::npos) << chosen;
    ASSERT_TRUE(sheets.Open("document")) << sheets.Problem();
    ASSERT_TRUE(sheets.Act({{"action", "ok"}})) << sheets.Problem();
    EXPECT_EQ(chosen, Header(PrintExpectingJob(environment, script)));
  }
  EXPECT_EQ(environment.StopSheets(), 0) << environment.SheetsErrors();
}

// The mailbox (in its modes) and the stacker with their line, each printed
// under the stapler, the stacker or the mailbox (in another mode), and none;
// and back: the stapler's stapled record and a record without a line
// printed under the stacker.
INSTANTIATE_TEST_SUITE_P(
    ShippedModels, StoredProcessingLineTest,
    testing::Values(ProcessingRows{"office-colour-ps",
                                   {{4, true, 2},
                                    {4, true, 1},
                                    {4, true, 0},
                                    {5, true, 3},
                                    {6, true, 1},
                                    {7, true, 5},
                                    {1, true, 2},
                                    {1, true, 0},
                                    {1, true, 6},
                                    {2, true, 1},
                                    {0, false, 1}}},
                    ProcessingRows{"office-colour", {{4, true, 2}, {4, true, 1}, {1, true, 0}}}));

// The sweep on the PostScript model; the PCL XL model's header (the same
// PJL stage) on the named rows.
INSTANTIATE_TEST_SUITE_P(
    ShippedModels, StoredAccessoryChoicesTest,
    testing::Values(ModelRows{"office-colour-ps", SweepRows()},
                    ModelRows{"office-colour", {std::begin(kNamedRows), std::end(kNamedRows)}}));

}  // namespace stored_accessory_choices
