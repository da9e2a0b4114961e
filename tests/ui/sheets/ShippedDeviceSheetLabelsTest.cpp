// Every choice of a shipped model's device sheet says what prints. The
// device sheet keeps the printer's data, not the document's record, so each
// choice is judged by what a user then meets: the choice is made on the
// device sheet and confirmed with OK, the document sheet then takes the step
// the choice opens (a paper source the new drawer offers, the bin of the new
// accessory, two-sided printing, a retention mode, a number of copies), and
// the job zrprint prints with the saved record is read for what the label
// names.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/TestPrograms.h"
#include "tests/ui/sheets/SheetsDriver.h"
#include "tests/ui/sheets/SheetsSweep.h"
#include "tests/ui/sheets/SheetsWebTestSupport.h"
#include "tests/uiext/PfmBuilder.h"
#include "winui/WinOpenFileName.h"

// A named namespace: the unity build joins this file with the other sheet
// tests, whose helpers live in namespaces of the same names.
namespace shipped_device_labels {

using namespace sheets_sweep;
using Json = nlohmann::json;

constexpr int kDialogOk = 1, kDialogCancel = 2;
// The device sheet.
constexpr int kTrayList = 12003, kTraySize = 12006, kTrayType = 12008, kRemoveAssignments = 12009;
constexpr int kDrawer = 7022, kDuplexUnit = 7023, kOutputAccessory = 7033, kAccessoryMode = 7035,
              kInputAccessory = 7037, kMoreOptions = 7049;
// The document sheet.
constexpr int kQuickSets = 1011, kCopies = 1021, kPaperSize = 2015, kPaperType = 2018,
              kPaperSource = 2020;
constexpr int kBothSides = 3011, kStaple = 3027;
constexpr int kRetentionSettings = 4019, kOutputBin = 4022, kStackerMode = 4024;

// A page with a grey box.
std::filesystem::path WriteBoxPage(const std::filesystem::path& folder) {
  const std::filesystem::path file = folder / "box.json";
  std::ofstream(file, std::ios::binary) << R"({"title": "device labels", "pages": [
    {"operations": [{"op": "rectangle", "rect": [72, 150, 300, 300],
     "brush": {"color": "#A0A0A0"}}]}]})";
  return file;
}

// A step on the open sheet for the row's choice (its text); false when the
// sheet does not offer it, which the job then shows.
using Step = bool (*)(SheetsDriver&, const std::string& choice);

bool Offered(const Json& control) {
  return control.value("visible", false) && control.value("enabled", false);
}

// Document-sheet steps.
bool ChooseSize(SheetsDriver& sheets, const std::string& choice) {
  return sheets.Choose(kPaperSize, choice);
}
bool ChooseType(SheetsDriver& sheets, const std::string& choice) {
  return sheets.Choose(kPaperType, choice);
}
bool ChooseAnySource(SheetsDriver& sheets, const std::string&) {
  return Offered(sheets.Control(kPaperSource)) &&
         sheets.Choose(kPaperSource, "Automatically select");
}
bool ChooseTray3(SheetsDriver& sheets, const std::string&) {
  return sheets.Choose(kPaperSource, "Tray 3");
}
bool PrintBothSides(SheetsDriver& sheets, const std::string&) {
  if (!Offered(sheets.Control(kBothSides))) return false;
  return sheets.Checked(kBothSides) || sheets.Click(kBothSides);
}
bool TwoCopies(SheetsDriver& sheets, const std::string&) { return sheets.Type(kCopies, "2"); }
// Prints one copy and holds the others on the printer: the retention mode
// offered with a disk and with job storage alike.
bool ProofAndHold(SheetsDriver& sheets, const std::string&) {
  if (!Offered(sheets.Control(kRetentionSettings)) || !sheets.Click(kRetentionSettings))
    return false;
  for (const Json& control : sheets.TopDialogState()["controls"])
    if (control.value("kind", "") == "radio" && control.value("text", "") == "Proof and hold" &&
        Offered(control))
      return sheets.ClickInDialog(control["id"].get<int>()) && sheets.ClickInDialog(kDialogOk);
  sheets.ClickInDialog(kDialogOk);
  return false;
}
// The last bin the output page lists (the accessory's, when there is one)
// on A4 paper, which every bin takes, with the stacker's mode when it is
// offered.
bool LastBin(SheetsDriver& sheets, const std::string&) {
  if (!sheets.Choose(kPaperSize, "A4")) return false;
  const size_t bins = sheets.Control(kOutputBin).value("items", Json::array()).size();
  if (bins == 0 || !sheets.Select(kOutputBin, static_cast<int>(bins) - 1)) return false;
  const Json mode = sheets.Control(kStackerMode);
  if (Offered(mode) && mode.value("items", Json::array()).size() > 1)
    return sheets.Select(kStackerMode, 1);
  return true;
}
// The same, stapled.
bool LastBinStapled(SheetsDriver& sheets, const std::string& choice) {
  if (!LastBin(sheets, choice) || !Offered(sheets.Control(kStaple))) return false;
  return sheets.Checked(kStaple) || sheets.Click(kStaple);
}

// Device-sheet steps: the tray the assignment goes to, the accessory whose
// modes are walked, an assignment after the tray is chosen.
bool TrayTwo(SheetsDriver& sheets, const std::string&) {
  return sheets.Choose(kTrayList, "Tray 2");
}
bool TrayOne(SheetsDriver& sheets, const std::string&) {
  return sheets.Choose(kTrayList, "Tray 1 (multipurpose)");
}
bool AssignLegal(SheetsDriver& sheets, const std::string&) {
  return sheets.Choose(kTraySize, "Legal");
}
bool Stapler(SheetsDriver& sheets, const std::string&) {
  return sheets.Choose(kOutputAccessory, "Stapler (500 sheets)");
}
bool Mailbox(SheetsDriver& sheets, const std::string&) {
  return sheets.Choose(kOutputAccessory, "Mailbox (12 bins)");
}

// Evidence functions.
bool NoTray3(const std::string& job, const std::string&) {
  return !Carries(JobLines(job), "MediaSource=eLowerCassette|/MediaPosition 1");
}

constexpr const char* kTray1 = "MediaSource=eMultiPurposeTray|/MediaPosition 2";
constexpr const char* kTray2 = "MediaSource=eUpperCassette|/MediaPosition 0";
constexpr const char* kTray3 = "MediaSource=eLowerCassette|/MediaPosition 1";

// A row: the device choice, the device step after it, the document step
// that uses it, and what the job then carries (as in SweepRow: `shows`, or
// up to two fragments; none when the job cannot show the choice, `what`
// says why). A check box's row names what prints exactly when it is ticked.
struct DeviceRow {
  const char* window;
  int control;
  const char* choice;
  Step device;
  Step document;
  Evidence shows;
  const char* what;
  std::array<const char*, 2> carries = {};
};

// The tray page: a paper size put in Tray 2, or a media type in Tray 1,
// locks the document's source to that tray; a document of that size (and
// type) prints from it with the size (and type) the entry names. "None"
// leaves the tray free: the document's own source stays.
DeviceRow SizeRow(const char* label, const char* paperLine) {
  return {"Paper Trays", kTraySize, label,     nullptr,
          ChooseSize,    nullptr,   paperLine, {kTray2, paperLine}};
}
DeviceRow TypeRow(const char* label, const char* mediaType) {
  return {"Paper Trays", kTrayType, label,     nullptr,
          ChooseType,    nullptr,   mediaType, {kTray1, mediaType}};
}

const DeviceRow kRows[] = {
    // The tray list only says which tray the size and type lists assign to:
    // Legal put in the chosen tray prints from it.
    {"Paper Trays", kTrayList, "Automatically select", AssignLegal, nullptr, AnySource,
     "the printer's choice of tray"},
    {"Paper Trays",
     kTrayList,
     "Tray 1 (multipurpose)",
     AssignLegal,
     nullptr,
     nullptr,
     "the multipurpose tray",
     {kTray1, "@PJL SET PAPER=LEGAL"}},
    {"Paper Trays",
     kTrayList,
     "Tray 2",
     AssignLegal,
     nullptr,
     nullptr,
     "Tray 2",
     {kTray2, "@PJL SET PAPER=LEGAL"}},
    {"Paper Trays", kTraySize, "None", nullptr, ChooseAnySource, AnySource,
     "no size in the tray: the document's own source"},
    SizeRow("Letter", "@PJL SET PAPER=LETTER"),
    SizeRow("Legal", "@PJL SET PAPER=LEGAL"),
    SizeRow("Executive", "@PJL SET PAPER=EXECUTIVE"),
    SizeRow("A4", "@PJL SET PAPER=A4"),
    SizeRow("A5", "@PJL SET PAPER=A5"),
    SizeRow("B5 (JIS)", "@PJL SET PAPER=JISB5"),
    SizeRow("Envelope #10", "@PJL SET PAPER=COM10"),
    SizeRow("Envelope DL", "@PJL SET PAPER=DL"),
    SizeRow("Envelope C5", "@PJL SET PAPER=C5"),
    SizeRow("Envelope Monarch", "@PJL SET PAPER=MONARCH"),
    {"Paper Trays", kTrayType, "None", nullptr, ChooseAnySource, AnySource,
     "no type in the tray: the document's own source"},
    {"Paper Trays", kTrayType, "Unspecified", nullptr, nullptr,
     [](const std::string& job, const std::string&) {
       return Carries(JobLines(job), kTray1) && !Carries(JobLines(job), "MediaType=|/MediaType");
     },
     "from Tray 1, no media type asked for"},
    TypeRow("Plain", "MediaType=\"Plain\"|/MediaType (Plain)"),
    TypeRow("Preprinted", "MediaType=\"Preprinted\"|/MediaType (Preprinted)"),
    TypeRow("Letterhead", "MediaType=\"Letterhead\"|/MediaType (Letterhead)"),
    TypeRow("Transparency", "MediaType=\"Transparency\"|/MediaType (Transparency)"),
    TypeRow("Prepunched", "MediaType=\"Prepunched\"|/MediaType (Prepunched)"),
    TypeRow("Labels", "MediaType=\"Labels\"|/MediaType (Labels)"),
    TypeRow("Bond", "MediaType=\"Bond\"|/MediaType (Bond)"),
    TypeRow("Recycled", "MediaType=\"Recycled\"|/MediaType (Recycled)"),
    TypeRow("Coloured", "MediaType=\"Color\"|/MediaType (Color)"),
    TypeRow("Card stock", "MediaType=\"Card Stock\"|/MediaType (Card Stock)"),
    TypeRow("Heavy", "MediaType=\"Heavy\"|/MediaType (Heavy)"),
    TypeRow("Glossy", "MediaType=\"Glossy\"|/MediaType (Glossy)"),
    TypeRow("28 lb Type 1", "MediaType=\"28 lb Type1\"|/MediaType (28 lb Type1)"),
    TypeRow("28 lb Type 2", "MediaType=\"28 lb Type2\"|/MediaType (28 lb Type2)"),
    TypeRow("Envelope", "MediaType=\"Envelope\"|/MediaType (Envelope)"),

    // Installed options: a drawer adds Tray 3 to the document's sources.
    {"Device Settings",
     kDrawer,
     "Additional input drawer",
     nullptr,
     ChooseTray3,
     nullptr,
     "Tray 3, the drawer's",
     {kTray3}},
    {"Device Settings", kInputAccessory, "None", nullptr, ChooseTray3, NoTray3,
     "no Tray 3 to print from"},
    {"Device Settings",
     kInputAccessory,
     "Tray 3 (500-sheet drawer)",
     nullptr,
     ChooseTray3,
     nullptr,
     "Tray 3, the drawer's",
     {kTray3}},
    {"Device Settings",
     kDuplexUnit,
     "Duplex unit (two-sided printing)",
     nullptr,
     PrintBothSides,
     nullptr,
     "two-sided printing",
     {"@PJL SET DUPLEX=ON"}},
    // Each output accessory's bin, and what the accessory does to it.
    {"Device Settings",
     kOutputAccessory,
     "None",
     nullptr,
     LastBin,
     nullptr,
     "the standard bin only",
     {"@PJL SET OUTBIN=UPPER"}},
    {"Device Settings",
     kOutputAccessory,
     "Stacker (500 sheets)",
     nullptr,
     LastBin,
     nullptr,
     "the stacker's bin, and stacking without offset",
     {"@PJL SET OUTBIN=LOWER", "@PJL SET OUTBINPROCESS =0"}},
    // Stapled, the job goes to the stapler's bin (the second optional bin)
    // and names the staple's place, which only the stapler gives (a staple
    // option follows only a FINISH=STAPLE line).
    {"Device Settings",
     kOutputAccessory,
     "Stapler (500 sheets)",
     nullptr,
     LastBinStapled,
     nullptr,
     "stapled in the stapler's place, in the stapler's bin",
     {"@PJL SET OUTBIN=OPTIONALOUTBIN2", "@PJL SET STAPLEOPTION=ONE"}},
    {"Device Settings",
     kOutputAccessory,
     "Mailbox (12 bins)",
     nullptr,
     LastBin,
     nullptr,
     "the twelfth mailbox bin",
     {"@PJL SET OUTBIN=OPTIONALOUTBIN13"}},
    // The modes an accessory works in. The job names the bin, not the mode
    // the printer runs the accessory in: nothing of it prints.
    {"Device Settings", kAccessoryMode, "Stacker", nullptr, nullptr, nullptr,
     "the accessory stacks the sheets: a mode the printer keeps, no line of the job"},
    {"Device Settings", kAccessoryMode, "Mailbox", nullptr, nullptr, nullptr,
     "each bin is a person's: a mode the printer keeps, no line of the job"},
    {"Device Settings", kAccessoryMode, "Collator", nullptr, nullptr, nullptr,
     "one copy in each bin: a mode the printer keeps, no line of the job"},
    {"Device Settings", kAccessoryMode, "Job separator", nullptr, nullptr, nullptr,
     "each job in the next bin: a mode the printer keeps, no line of the job"},

    // More options: the disk and job storage offer job retention; the
    // collation option sends copies for the printer to collate.
    {"More Options",
     7046,
     "Printer hard disk installed",
     nullptr,
     ProofAndHold,
     nullptr,
     "job retention offered: proof and hold",
     {"@PJL SET HOLD=PROOF"}},
    {"More Options",
     7061,
     "Job storage enabled",
     nullptr,
     ProofAndHold,
     nullptr,
     "job retention offered: proof and hold",
     {"@PJL SET HOLD=PROOF"}},
    {"More Options",
     7062,
     "Printer makes collated copies",
     nullptr,
     TwoCopies,
     nullptr,
     "two copies made and collated by the printer",
     {"@PJL SET QTY=2"}},
    {"More Options", 7047, "Mass-storage fonts installed", nullptr, nullptr, nullptr,
     "the fonts of the printer's disk and DIMMs, offered by the Font DIMMs dialog: the job "
     "uses none of them unless a document names one"},
};

// A window the walk takes: a page of the device sheet (found by a control it
// holds) or the dialog a page's button opens, after a device step that
// makes the walked controls offered; `only` restricts the walk to one
// control. `reset` puts the window back after each row (none: every
// control as first shown). The rows of a `spread` window are judged each on
// one model in turn: the tray page's size and type lists are the same on
// every model, and each language's names for them are the document
// sweep's.
struct DeviceWindow {
  const char* title;
  int pageControl;
  bool dialog;
  Step setUp;
  int only;
  Step reset;
  bool spread;
};

bool RemoveAssignments(SheetsDriver& sheets, const std::string&) {
  return sheets.Click(kRemoveAssignments) && sheets.Select(kTrayList, 0);
}

const DeviceWindow kWindows[] = {
    {"Paper Trays", kTrayList, false, nullptr, kTrayList, RemoveAssignments, false},
    {"Paper Trays", kTrayList, false, TrayTwo, kTraySize, RemoveAssignments, true},
    {"Paper Trays", kTrayList, false, TrayOne, kTrayType, RemoveAssignments, true},
    {"Device Settings", kDuplexUnit, false, nullptr, 0, nullptr, false},
    {"Device Settings", kDuplexUnit, false, Stapler, kAccessoryMode, nullptr, false},
    {"Device Settings", kDuplexUnit, false, Mailbox, kAccessoryMode, nullptr, false},
    {"More Options", kMoreOptions, true, nullptr, 0, nullptr, false},
};

const DeviceRow* RowFor(const std::string& window, const Choice& choice) {
  for (const DeviceRow& row : kRows)
    if (window == row.window && row.control == choice.control && choice.text == row.choice)
      return &row;
  return nullptr;
}

// Opens the device sheet at `spec`'s window after its set-up step: the
// window's state, or null when the sheet lacks it.
Json OpenWindow(SheetsDriver& sheets, const DeviceWindow& spec) {
  if (!sheets.Open("device")) {
    ADD_FAILURE() << sheets.Problem();
    return nullptr;
  }
  if (sheets.PageOf(spec.pageControl) < 0) return nullptr;
  if (spec.setUp != nullptr) {
    EXPECT_TRUE(spec.setUp(sheets, "")) << sheets.Problem();
  }
  if (!spec.dialog) return sheets.State()["sheet"]["pages"][sheets.PageOf(spec.pageControl)];
  EXPECT_TRUE(sheets.Click(spec.pageControl)) << sheets.Problem();
  return sheets.TopDialogState();
}

// Clicks or selects `control` of the open window; a dialog a check box
// opens on top (the Font DIMMs dialog of the mass-storage fonts) is
// cancelled.
bool ActInWindow(SheetsDriver& sheets, const DeviceWindow& spec, int control, int index) {
  Json request = {{"action", index < 0 ? "click" : "select"}, {"control", control}};
  if (spec.dialog) {
    request["dialog"] = sheets.TopDialog();
  } else {
    request["page"] = sheets.PageOf(control);
  }
  if (index >= 0) request["index"] = index;
  const int dialog = sheets.TopDialog();
  if (!sheets.Act(request)) return false;
  if (spec.dialog && sheets.TopDialog() != dialog) return sheets.ClickInDialog(kDialogCancel);
  return true;
}

// A message box the last step raised fails the row: the walk's steps
// never ask for one. It is answered OK.
void NoMessageBox(SheetsDriver& sheets) {
  const Json& sheet = sheets.State()["sheet"];
  if (!sheet.is_object() || !sheet.contains("box") || !sheet["box"].is_object()) return;
  ADD_FAILURE() << "a message box: " << sheet["box"].dump();
  EXPECT_TRUE(sheets.Act({{"action", "answer"}, {"button", kDialogOk}})) << sheets.Problem();
}

// Confirms the open window and the device sheet with OK.
void CloseWindow(SheetsDriver& sheets, const DeviceWindow& spec) {
  NoMessageBox(sheets);
  if (spec.dialog) {
    EXPECT_TRUE(sheets.ClickInDialog(kDialogOk)) << sheets.Problem();
  }
  EXPECT_TRUE(sheets.Act({{"action", "ok"}})) << sheets.Problem();
}

// Puts the window's lists and boxes back as `first` shows them.
void RestoreWindow(SheetsDriver& sheets, const DeviceWindow& spec, const Json& first) {
  OpenWindow(sheets, spec);
  if (spec.reset != nullptr) {
    EXPECT_TRUE(spec.reset(sheets, "")) << sheets.Problem();
  } else {
    for (const Json& control : first["controls"]) {
      const int id = control["id"].get<int>();
      const std::string kind = control.value("kind", "");
      for (int click = 0; click < 2; ++click) {
        const Json now = sheets.Control(id, spec.dialog);
        if (!Offered(now)) break;
        if (kind == "combo" && !control.value("editable", false) &&
            now["selection"] != control["selection"]) {
          EXPECT_TRUE(ActInWindow(sheets, spec, id, control["selection"].get<int>()))
              << sheets.Problem();
        } else if (kind == "check" &&
                   now.value("checked", false) != control.value("checked", false)) {
          EXPECT_TRUE(ActInWindow(sheets, spec, id, -1)) << sheets.Problem();
        } else {
          break;
        }
      }
    }
  }
  CloseWindow(sheets, spec);
}

// The document step, confirmed with OK, and the job printed after it.
std::string PrintAfter(SheetsDriver& sheets, const DeviceRow& row,
                       const std::function<std::string()>& print) {
  EXPECT_TRUE(sheets.Open("document")) << sheets.Problem();
  if (row.document != nullptr) row.document(sheets, row.choice);
  NoMessageBox(sheets);
  EXPECT_TRUE(sheets.Act({{"action", "ok"}})) << sheets.Problem();
  return print();
}

bool ShowsDeviceRow(const DeviceRow& row, const std::string& job) {
  if (row.shows != nullptr) return row.shows(job, "");
  const std::vector<std::string> lines = JobLines(job);
  for (const char* fragment : row.carries)
    if (fragment != nullptr && !Carries(lines, fragment)) return false;
  return true;
}

// Walks `spec` on the printer `sheets` drives (model number `modelIndex`):
// every choice offered has a row; each is made and confirmed with OK, used
// on the document sheet and judged by the job, and the window is put back.
// A check box is judged as first shown and toggled: the job carries what
// its label names exactly when it is ticked.
void WalkWindow(SheetsDriver& sheets, const DeviceWindow& spec, size_t modelIndex,
                const std::function<std::string()>& print) {
  SCOPED_TRACE(std::string(spec.title) + (spec.only != 0 ? " " + std::to_string(spec.only) : ""));
  const std::string model = kShippedModels[modelIndex];
  const Json first = OpenWindow(sheets, spec);
  if (first.is_null()) {
    std::printf("%s: no window '%s'\n", model.c_str(), spec.title);
    ASSERT_TRUE(sheets.Act({{"action", "cancel"}})) << sheets.Problem();
    return;
  }
  EXPECT_EQ(first.value("title", ""), spec.title);
  std::vector<std::string> notOffered;
  std::vector<Choice> choices;
  for (const Choice& choice : ChoicesOf(first, &notOffered))
    if (spec.only == 0 || choice.control == spec.only) choices.push_back(choice);
  for (const std::string& control : notOffered)
    std::printf("%s, %s: %s not offered\n", model.c_str(), spec.title, control.c_str());
  if (spec.dialog) {
    ASSERT_TRUE(sheets.ClickInDialog(kDialogCancel)) << sheets.Problem();
  }
  ASSERT_TRUE(sheets.Act({{"action", "cancel"}})) << sheets.Problem();

  for (size_t at = 0; at < choices.size(); ++at) {
    const Choice& choice = choices[at];
    SCOPED_TRACE("'" + choice.text + "'");
    const DeviceRow* row = RowFor(spec.title, choice);
    if (row == nullptr) {
      ADD_FAILURE() << "no row for control " << choice.control;
      continue;
    }
    if (row->shows == nullptr && row->carries[0] == nullptr) {
      std::printf("no job evidence for %s '%s': %s\n", spec.title, row->choice, row->what);
      continue;
    }
    if (spec.spread && at % std::size(kShippedModels) != modelIndex) continue;
    bool ticked = false;
    if (choice.kind == "check") {
      OpenWindow(sheets, spec);
      ticked = sheets.Control(choice.control, spec.dialog).value("checked", false);
      CloseWindow(sheets, spec);
      EXPECT_EQ(ShowsDeviceRow(*row, PrintAfter(sheets, *row, print)), ticked)
          << row->what << (ticked ? " (ticked as first shown)" : " (not ticked as first shown)");
    }
    OpenWindow(sheets, spec);
    ASSERT_TRUE(ActInWindow(sheets, spec, choice.control, choice.index)) << sheets.Problem();
    if (choice.kind == "check")
      ticked = sheets.Control(choice.control, spec.dialog).value("checked", false);
    if (row->device != nullptr) {
      EXPECT_TRUE(row->device(sheets, row->choice)) << sheets.Problem();
    }
    CloseWindow(sheets, spec);
    const std::string job = PrintAfter(sheets, *row, print);
    EXPECT_EQ(ShowsDeviceRow(*row, job), choice.kind == "check" ? ticked : true) << row->what;
    RestoreWindow(sheets, spec, first);
  }
}

// The document's record as a fresh printer has it, by its quick set.
void FactoryDefaults(SheetsDriver& sheets) {
  ASSERT_TRUE(sheets.Open("document")) << sheets.Problem();
  EXPECT_TRUE(sheets.Choose(kQuickSets, "Factory Defaults")) << sheets.Problem();
  NoMessageBox(sheets);
  ASSERT_TRUE(sheets.Act({{"action", "ok"}})) << sheets.Problem();
}

class ShippedDeviceSheetLabelsTest : public testing::TestWithParam<size_t> {};

// A model's device sheet, window by window: every list entry and check box
// offered there has a row, and each, chosen and confirmed, gives the
// document what its label names.
TEST_P(ShippedDeviceSheetLabelsTest, EveryDeviceChoicePrintsWhatItsLabelSays) {
  const std::string model = kShippedModels[GetParam()];
  SheetsWebEnvironment environment(SheetsWebEnvironment::Pixels::kNone);
  const std::filesystem::path script = WriteBoxPage(environment.Work());
  ASSERT_TRUE(environment.StartSheets(true, ShippedModelFile(model))) << environment.SheetsErrors();
  SheetsDriver sheets(environment);
  const auto print = [&] { return PrintExpectingJob(environment, script); };
  // Each window starts from the document as a fresh printer has it: the
  // rows before may have left a type or a source the next choices question.
  for (const DeviceWindow& spec : kWindows) {
    WalkWindow(sheets, spec, GetParam(), print);
    FactoryDefaults(sheets);
  }
  EXPECT_EQ(environment.StopSheets(), 0) << environment.SheetsErrors();
}

INSTANTIATE_TEST_SUITE_P(Models, ShippedDeviceSheetLabelsTest,
                         testing::Range<size_t>(0, std::size(kShippedModels)),
                         ShippedModelTestName);

// The Font DIMMs dialog's lists hold the printer's DIMMs and their fonts;
// its buttons say what they do. A cartridge of one font installed through
// "New DIMM..." is listed with its font enabled; with the font chosen the
// button offers to disable it, and after the click the font reads disabled
// and the button offers to enable it again. The state is stored with OK
// and shown by the next sheet. "Remove" takes the DIMM out of the list, and
// after OK the next sheet lists it no more.
TEST(ShippedDeviceSheetFontDimmsTest, EnableAndRemoveDoWhatTheirLabelsSay) {
  constexpr int kFontStorage = 7047, kFontSettings = 7048, kDimms = 7105, kFonts = 7109,
                kToggleFont = 7106, kRemoveDimm = 7107, kNewDimm = 7110, kBrowse = 7201;
  SheetsWebEnvironment environment(SheetsWebEnvironment::Pixels::kNone);
  ASSERT_TRUE(environment.StartSheets(true, ShippedModelFile("office-mono")))
      << environment.SheetsErrors();
  pfmbuild::PfmSpec font;
  font.face = "Small Face";
  font.xlSelection = "!19U!Small Face!";
  const pfmbuild::Bytes cartridge = pfmbuild::BuildPcm("Small", {pfmbuild::BuildPfm(font)});
  std::filesystem::create_directories(environment.Files());
  std::ofstream(environment.Files() / "small.pcm", std::ios::binary)
      .write(reinterpret_cast<const char*>(cartridge.data()),
             static_cast<std::streamsize>(cartridge.size()));
  SheetsDriver sheets(environment);
  const auto select = [&](int control, int index) {
    return sheets.Act({{"action", "select"},
                       {"dialog", sheets.TopDialog()},
                       {"control", control},
                       {"index", index}});
  };
  const auto items = [&](int control) {
    return sheets.Control(control, true).value("items", Json::array());
  };
  // The device sheet's More Options, then the manager over it.
  const auto openManager = [&] {
    ASSERT_TRUE(sheets.Open("device")) << sheets.Problem();
    ASSERT_TRUE(sheets.Click(kMoreOptions)) << sheets.Problem();
    const bool stored = sheets.Control(kFontStorage, true).value("checked", false);
    ASSERT_TRUE(sheets.ClickInDialog(stored ? kFontSettings : kFontStorage)) << sheets.Problem();
    ASSERT_EQ(sheets.TopDialogState().value("title", ""), "Font DIMMs");
  };
  // OK in the manager, in More Options and on the sheet.
  const auto closeAll = [&] {
    for (int dialog = 0; dialog < 2; ++dialog)
      ASSERT_TRUE(sheets.ClickInDialog(kDialogOk)) << sheets.Problem();
    ASSERT_TRUE(sheets.Act({{"action", "ok"}})) << sheets.Problem();
  };
  // The state the font list shows for the DIMM's one font (the font's
  // name, then its state).
  const auto fontState = [&]() -> std::string {
    EXPECT_TRUE(select(kDimms, 0)) << sheets.Problem();
    const Json fonts = items(kFonts);
    if (fonts.size() != 1) return fonts.dump();
    const std::string line = fonts[0].get<std::string>();
    if (line.rfind("Small Face", 0) != 0) return line;
    return line.substr(line.rfind(" ("));
  };

  ASSERT_NO_FATAL_FAILURE(openManager());
  ASSERT_TRUE(sheets.ClickInDialog(kNewDimm)) << sheets.Problem();
  ASSERT_TRUE(sheets.ClickInDialog(kBrowse)) << sheets.Problem();
  ASSERT_EQ(items(kUiOpenFileList), Json{"small.pcm"});
  ASSERT_TRUE(select(kUiOpenFileList, 0)) << sheets.Problem();
  // A cartridge picked installs at once; the report that may follow is
  // closed with OK.
  ASSERT_TRUE(sheets.ClickInDialog(kDialogOk)) << sheets.Problem();
  while (sheets.TopDialogState().value("title", "") != "Font DIMMs")
    ASSERT_TRUE(sheets.ClickInDialog(kDialogOk)) << sheets.Problem();
  ASSERT_EQ(items(kDimms).size(), 1u) << items(kDimms).dump();

  EXPECT_EQ(fontState(), " (Enable)");
  ASSERT_TRUE(select(kFonts, 0)) << sheets.Problem();
  EXPECT_EQ(sheets.Control(kToggleFont, true).value("text", ""), "Disable Font");
  ASSERT_TRUE(sheets.ClickInDialog(kToggleFont)) << sheets.Problem();
  EXPECT_EQ(fontState(), " (Disable)");
  ASSERT_TRUE(select(kFonts, 0)) << sheets.Problem();
  EXPECT_EQ(sheets.Control(kToggleFont, true).value("text", ""), "Enable Font");
  ASSERT_NO_FATAL_FAILURE(closeAll());

  ASSERT_NO_FATAL_FAILURE(openManager());
  EXPECT_EQ(fontState(), " (Disable)") << "stored with OK";
  ASSERT_TRUE(select(kFonts, 0)) << sheets.Problem();
  ASSERT_TRUE(sheets.ClickInDialog(kToggleFont)) << sheets.Problem();
  EXPECT_EQ(fontState(), " (Enable)") << "Enable Font";
  EXPECT_TRUE(Offered(sheets.Control(kRemoveDimm, true)));
  ASSERT_TRUE(sheets.ClickInDialog(kRemoveDimm)) << sheets.Problem();
  EXPECT_EQ(items(kDimms), Json::array());
  ASSERT_NO_FATAL_FAILURE(closeAll());

  ASSERT_NO_FATAL_FAILURE(openManager());
  EXPECT_EQ(items(kDimms), Json::array()) << "removed for good";
  for (int dialog = 0; dialog < 2; ++dialog)
    ASSERT_TRUE(sheets.ClickInDialog(kDialogCancel)) << sheets.Problem();
  ASSERT_TRUE(sheets.Act({{"action", "cancel"}})) << sheets.Problem();
  EXPECT_EQ(environment.StopSheets(), 0) << environment.SheetsErrors();
}

}  // namespace shipped_device_labels
