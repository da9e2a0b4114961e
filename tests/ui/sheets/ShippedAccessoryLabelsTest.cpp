// The document sheet's choices that only an installed accessory offers say
// what prints: each accessory is installed on the device sheet of a fresh
// printer of every shipped model, and the windows of the document sheet
// whose choices hang on it (the output bins and stacker modes, the Staple
// box and its finishing positions, the paper sources) are swept as the
// labels test sweeps a fresh printer's: each choice made, applied, printed
// with the saved record and read in the job.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/ui/sheets/SheetsDriver.h"
#include "tests/ui/sheets/SheetsSweep.h"
#include "tests/ui/sheets/SheetsWebTestSupport.h"

// A named namespace: the unity build joins this file with the other sheet
// tests, whose helpers live in namespaces of the same names.
namespace shipped_accessory_labels {

using namespace sheets_sweep;

constexpr int kDialogOk = 1;
// The device sheet.
constexpr int kInputDrawer = 7022, kOutputAccessory = 7033, kInputAccessory = 7037;
constexpr int kMoreOptions = 7049, kHardDisk = 7046;
// The document sheet.
constexpr int kPaperSize = 2015, kPaperSource = 2020;
constexpr int kStaple = 3027, kAccessoryOptions = 3029;
constexpr int kRetention = 4018, kOutputBin = 4022, kStackerMode = 4024;

// A page with a grey box.
std::filesystem::path WriteBoxPage(const std::filesystem::path& folder) {
  const std::filesystem::path file = folder / "box.json";
  std::ofstream(file, std::ios::binary) << R"({"title": "accessories", "pages": [
    {"operations": [{"op": "rectangle", "rect": [72, 150, 300, 300],
     "brush": {"color": "#A0A0A0"}}]}]})";
  return file;
}

// The stacker mode's "None" sends no bin process of its own.
bool NoBinProcess(const std::string& job, const std::string&) {
  return job.find("OUTBINPROCESS") == std::string::npos;
}

// The rows of the windows an accessory adds to. The bins' names are the
// model's own (its paper path); a bin's PJL name follows from its code: the
// standard bin UPPER, the stacker (code 2, not in mailbox mode) LOWER, the
// stapler's bin (code 3) and the first mailbox bin OPTIONALOUTBIN2, and
// each further mailbox bin the next optional bin.
const SweepRow kRows[] = {
    {"Destination",
     kOutputBin,
     "Standard bin (face down)",
     nullptr,
     "OUTBIN=UPPER",
     false,
     {"@PJL SET OUTBIN=UPPER"}},
    {"Destination",
     kOutputBin,
     "Stacker (face down)",
     nullptr,
     "OUTBIN=LOWER, the output the stacker is mounted on",
     false,
     {"@PJL SET OUTBIN=LOWER"}},
    {"Destination",
     kOutputBin,
     "Stapler bin",
     nullptr,
     "OUTBIN=OPTIONALOUTBIN2, the stapler's bin",
     false,
     {"@PJL SET OUTBIN=OPTIONALOUTBIN2"}},
    // Offered once the stacker's bin is chosen: no bin process, or the
    // stacker's bin process 0, which stacks the jobs without offsetting them.
    {"Destination", kStackerMode, "None", NoBinProcess,
     "no OUTBINPROCESS line (with the stacker's bin chosen first)"},
    {"Destination",
     kStackerMode,
     "Stack without offset",
     nullptr,
     "OUTBINPROCESS =0 (with the stacker's bin chosen first)",
     false,
     {"@PJL SET OUTBINPROCESS =0"}},
    // With the printer's disk: the list shows the mode the Settings dialog
    // holds, whose radio buttons the job-retention test reads in the job.
    {"Destination", kRetention, "As set under Settings", nullptr,
     "the Settings dialog's retention mode (read by the job-retention test)"},
    // Mailbox bins, with A4 chosen first: on Letter paper (but for a booklet
    // on another paper) a mailbox bin asks to send the job to the standard bin.
    {"Destination",
     kOutputBin,
     "Mailbox bin 1",
     nullptr,
     "OPTIONALOUTBIN2 (A4 chosen first)",
     false,
     {"@PJL SET OUTBIN=OPTIONALOUTBIN2"}},
    {"Destination",
     kOutputBin,
     "Mailbox bin 2",
     nullptr,
     "OPTIONALOUTBIN3 (A4 chosen first)",
     false,
     {"@PJL SET OUTBIN=OPTIONALOUTBIN3"}},
    {"Destination",
     kOutputBin,
     "Mailbox bin 3",
     nullptr,
     "OPTIONALOUTBIN4 (A4 chosen first)",
     false,
     {"@PJL SET OUTBIN=OPTIONALOUTBIN4"}},
    {"Destination",
     kOutputBin,
     "Mailbox bin 4",
     nullptr,
     "OPTIONALOUTBIN5 (A4 chosen first)",
     false,
     {"@PJL SET OUTBIN=OPTIONALOUTBIN5"}},
    {"Destination",
     kOutputBin,
     "Mailbox bin 5",
     nullptr,
     "OPTIONALOUTBIN6 (A4 chosen first)",
     false,
     {"@PJL SET OUTBIN=OPTIONALOUTBIN6"}},
    {"Destination",
     kOutputBin,
     "Mailbox bin 6",
     nullptr,
     "OPTIONALOUTBIN7 (A4 chosen first)",
     false,
     {"@PJL SET OUTBIN=OPTIONALOUTBIN7"}},
    {"Destination",
     kOutputBin,
     "Mailbox bin 7",
     nullptr,
     "OPTIONALOUTBIN8 (A4 chosen first)",
     false,
     {"@PJL SET OUTBIN=OPTIONALOUTBIN8"}},
    {"Destination",
     kOutputBin,
     "Mailbox bin 8",
     nullptr,
     "OPTIONALOUTBIN9 (A4 chosen first)",
     false,
     {"@PJL SET OUTBIN=OPTIONALOUTBIN9"}},
    {"Destination",
     kOutputBin,
     "Mailbox bin 9",
     nullptr,
     "OPTIONALOUTBIN10 (A4 chosen first)",
     false,
     {"@PJL SET OUTBIN=OPTIONALOUTBIN10"}},
    {"Destination",
     kOutputBin,
     "Mailbox bin 10",
     nullptr,
     "OPTIONALOUTBIN11 (A4 chosen first)",
     false,
     {"@PJL SET OUTBIN=OPTIONALOUTBIN11"}},
    {"Destination",
     kOutputBin,
     "Mailbox bin 11",
     nullptr,
     "OPTIONALOUTBIN12 (A4 chosen first)",
     false,
     {"@PJL SET OUTBIN=OPTIONALOUTBIN12"}},
    {"Destination",
     kOutputBin,
     "Mailbox bin 12",
     nullptr,
     "OPTIONALOUTBIN13 (A4 chosen first)",
     false,
     {"@PJL SET OUTBIN=OPTIONALOUTBIN13"}},
    // The Staple box (its label is its text) of the stapler and the mailbox.
    // Stapling sends the job to the accessory's own bin, the second optional
    // bin of the stapler and the mailbox alike.
    {"Finishing",
     kStaple,
     "Staple",
     nullptr,
     "FINISH=STAPLE, into the accessory's bin",
     false,
     {"@PJL SET FINISH=STAPLE", "@PJL SET OUTBIN=OPTIONALOUTBIN2"}},
    // The stapler's finishing positions, offered once Staple is ticked.
    {"Accessory Options",
     3502,
     "One staple in the corner",
     nullptr,
     "STAPLEOPTION=ONE (Staple ticked first)",
     false,
     {"@PJL SET STAPLEOPTION=ONE"}},
    {"Accessory Options",
     3503,
     "Angled",
     nullptr,
     "STAPLEOPTION=ONEANGLED (Staple ticked first)",
     false,
     {"@PJL SET STAPLEOPTION=ONEANGLED"}},
    {"Accessory Options",
     3504,
     "Two staples",
     nullptr,
     "STAPLEOPTION=TWO (Staple ticked first)",
     false,
     {"@PJL SET STAPLEOPTION=TWO"}},
    {"Accessory Options",
     3505,
     "Three staples",
     nullptr,
     "STAPLEOPTION=THREE (Staple ticked first)",
     false,
     {"@PJL SET STAPLEOPTION=THREE"}},
    {"Accessory Options",
     3506,
     "Six staples",
     nullptr,
     "STAPLEOPTION=SIX (Staple ticked first)",
     false,
     {"@PJL SET STAPLEOPTION=SIX"}},
    {"Accessory Options",
     3507,
     "Custom staple pattern",
     nullptr,
     "STAPLEOPTION=CUSTOM, the printer's own pattern (Staple ticked first)",
     false,
     {"@PJL SET STAPLEOPTION=CUSTOM"}},
    // Paper sources with the optional tray: the PCL XL page's MediaSource,
    // the PostScript page device's MediaPosition (ManualFeed for manual feed).
    {"Paper", kPaperSource, "Automatically select", AnySource, "paper from any tray"},
    {"Paper",
     kPaperSource,
     "Tray 1 (multipurpose)",
     nullptr,
     "the multipurpose tray",
     false,
     {"MediaSource=eMultiPurposeTray|/MediaPosition 2"}},
    {"Paper",
     kPaperSource,
     "Tray 2",
     nullptr,
     "tray 2, the upper cassette",
     false,
     {"MediaSource=eUpperCassette|/MediaPosition 0"}},
    {"Paper",
     kPaperSource,
     "Manual feed",
     nullptr,
     "manual feed",
     false,
     {"MediaSource=eManualFeed|/ManualFeed true"}},
    {"Paper",
     kPaperSource,
     "Tray 3",
     nullptr,
     "tray 3, the lower cassette under tray 2",
     false,
     {"MediaSource=eLowerCassette|/MediaPosition 1"}},
};

// One window of the document sheet, walked for the choices of `controls`
// only: the window's other choices are the fresh printer's and swept there.
struct AccessoryWindow {
  SweepWindow window;
  std::vector<int> controls;  // empty: all of the window's choices
};

// A choice of the document sheet's pages: a list entry, or a box by its text.
struct Offer {
  int control;
  const char* choice;
};

// The windows walked after an optional step on the document sheet that
// makes them offer what they offer only after another choice. `offers`
// names the choices the accessory must add, so that an accessory whose
// choices went missing fails rather than leaves nothing to walk.
struct AccessoryPhase {
  std::function<void(SheetsDriver&)> prepare;
  std::vector<Offer> offers;
  std::vector<AccessoryWindow> windows;
};

// Whether the sheet's pages offer `offer`: its control shown and enabled,
// holding the entry (a list) or showing the text (a box).
bool Offers(const SheetsDriver& sheets, const Offer& offer) {
  const nlohmann::json control = sheets.Control(offer.control);
  if (!control.value("visible", false) || !control.value("enabled", false)) return false;
  if (control.value("kind", "") != "combo") return control.value("text", "") == offer.choice;
  const nlohmann::json items = control.value("items", nlohmann::json::array());
  return std::find(items.begin(), items.end(), offer.choice) != items.end();
}

// An accessory installed on the device sheet, and the phases of the
// document sheet's sweep with it. The PJL stage and the sheets are the
// family's, so the bins and staples are walked on one PCL XL model and the
// PostScript one (whose PostScript options can hold the output bin), and
// the twelve mailbox bins on the PostScript model only.
struct AccessoryCase {
  const char* name;
  std::vector<const char*> models;
  std::function<void(SheetsDriver&)> install;
  std::vector<AccessoryPhase> phases;
};

void ChooseOutputAccessory(SheetsDriver& sheets, const char* accessory) {
  ASSERT_TRUE(sheets.Choose(kOutputAccessory, accessory)) << sheets.Problem();
}

void ApplyDocument(SheetsDriver& sheets) {
  ASSERT_TRUE(sheets.Act({{"action", "apply"}})) << sheets.Problem();
}

const SweepWindow kDestination{"Destination", kOutputBin, false};
const SweepWindow kFinishing{"Finishing", kStaple, false};
const SweepWindow kPaper{"Paper", kPaperSource, false};
const SweepWindow kAccessoryOptionsDialog{"Accessory Options", kAccessoryOptions, true};

const AccessoryCase kCases[] = {
    // The stacker modes are offered once the stacker's bin is chosen.
    {"Stacker",
     {"office-mono", "office-colour-ps"},
     [](SheetsDriver& sheets) { ChooseOutputAccessory(sheets, "Stacker (500 sheets)"); },
     {{nullptr,
       {{kOutputBin, "Stacker (face down)"}},
       {{kDestination, {kOutputBin, kStackerMode}}}},
      {[](SheetsDriver& sheets) {
         ASSERT_TRUE(sheets.Choose(kOutputBin, "Stacker (face down)")) << sheets.Problem();
         ApplyDocument(sheets);
       },
       {{kStackerMode, "Stack without offset"}},
       {{kDestination, {kStackerMode}}}}}},
    // The finishing positions are offered once Staple is ticked.
    {"Stapler",
     {"office-colour", "office-colour-ps"},
     [](SheetsDriver& sheets) { ChooseOutputAccessory(sheets, "Stapler (500 sheets)"); },
     {{nullptr,
       {{kStaple, "Staple"}, {kOutputBin, "Stapler bin"}},
       {{kFinishing, {kStaple}}, {kDestination, {kOutputBin, kStackerMode}}}},
      {[](SheetsDriver& sheets) {
         ASSERT_TRUE(sheets.Click(kStaple)) << sheets.Problem();
         ASSERT_TRUE(sheets.Checked(kStaple)) << "Staple";
         ApplyDocument(sheets);
       },
       {{kAccessoryOptions, "Accessory Options..."}},
       {{kAccessoryOptionsDialog, {}}}}}},
    // The mailbox's bins take A4 (see the rows).
    {"Mailbox",
     {"office-colour-ps"},
     [](SheetsDriver& sheets) { ChooseOutputAccessory(sheets, "Mailbox (12 bins)"); },
     {{[](SheetsDriver& sheets) {
         ASSERT_TRUE(sheets.Choose(kPaperSize, "A4")) << sheets.Problem();
         ApplyDocument(sheets);
       },
       {{kOutputBin, "Mailbox bin 12"}, {kStaple, "Staple"}},
       {{kDestination, {kOutputBin, kStackerMode}}, {kFinishing, {kStaple}}}}}},
    // The paper sources in each language.
    {"Tray3",
     {"office-colour", "office-colour-ps"},
     [](SheetsDriver& sheets) {
       ASSERT_TRUE(sheets.Choose(kInputAccessory, "Tray 3 (500-sheet drawer)")) << sheets.Problem();
     },
     {{nullptr, {{kPaperSource, "Tray 3"}}, {{kPaper, {kPaperSource}}}}}},
    // The additional input drawer and the printer's disk together: the
    // drawer adds to the paper sources, the disk to the destination.
    {"InputDrawerAndDisk",
     {"office-mono"},
     [](SheetsDriver& sheets) {
       ASSERT_TRUE(sheets.Click(kInputDrawer)) << sheets.Problem();
       ASSERT_TRUE(sheets.Checked(kInputDrawer)) << "additional input drawer";
       ASSERT_TRUE(sheets.Click(kMoreOptions)) << sheets.Problem();
       if (!sheets.Control(kHardDisk, true).value("checked", false)) {
         ASSERT_TRUE(sheets.ClickInDialog(kHardDisk)) << sheets.Problem();
       }
       ASSERT_TRUE(sheets.ClickInDialog(kDialogOk)) << sheets.Problem();
     },
     {{nullptr,
       {{kPaperSource, "Tray 3"}, {kRetention, "As set under Settings"}},
       {{kPaper, {kPaperSource}}, {kDestination, {kRetention, kOutputBin, kStackerMode}}}}}},
};

class ShippedAccessoryLabelsTest : public testing::TestWithParam<AccessoryCase> {};

// With the accessory installed, each choice the document sheet's windows
// offer because of it prints what its row names, and each box prints what
// it names exactly when it is ticked.
TEST_P(ShippedAccessoryLabelsTest, EachChoiceTheAccessoryOffersPrintsWhatItsLabelSays) {
  const AccessoryCase& accessory = GetParam();
  for (const char* model : accessory.models) {
    SCOPED_TRACE(model);
    SheetsWebEnvironment environment(SheetsWebEnvironment::Pixels::kNone);
    const std::filesystem::path script = WriteBoxPage(environment.Work());
    ASSERT_TRUE(environment.StartSheets(true, ShippedModelFile(model)))
        << environment.SheetsErrors();
    SheetsDriver sheets(environment);
    ASSERT_TRUE(sheets.Open("device")) << sheets.Problem();
    accessory.install(sheets);
    if (testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(sheets.Act({{"action", "ok"}})) << sheets.Problem();

    ASSERT_TRUE(sheets.Open("document")) << sheets.Problem();
    const auto print = [&] { return PrintExpectingJob(environment, script); };
    for (const AccessoryPhase& phase : accessory.phases) {
      if (phase.prepare) {
        phase.prepare(sheets);
        if (testing::Test::HasFatalFailure()) return;
      }
      for (const Offer& offer : phase.offers)
        EXPECT_TRUE(Offers(sheets, offer))
            << "control " << offer.control << " offers no '" << offer.choice << "'";
      for (const AccessoryWindow& window : phase.windows) {
        ASSERT_GE(sheets.PageOf(window.window.pageControl), 0)
            << "no window '" << window.window.title << "' with the accessory";
        SweepWindowChoices(sheets, window.window, kRows, print, model, window.controls);
      }
    }
    ASSERT_TRUE(sheets.Act({{"action", "cancel"}})) << sheets.Problem();
    EXPECT_EQ(environment.StopSheets(), 0) << environment.SheetsErrors();
    EXPECT_EQ(environment.SheetsErrors(), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Accessories, ShippedAccessoryLabelsTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<AccessoryCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace shipped_accessory_labels
