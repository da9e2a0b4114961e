// A record saved with an output bin of the mailbox accessory in one of its
// modes, printed after the mode was changed on the device sheet, goes where
// the document sheet opened on that record puts it: the job zrprint prints
// with the record asks for the bin the same record asks for once the sheet
// opened on it is closed with OK, and outside the mailbox mode that is the
// accessory's own bin (OPTIONALOUTBIN2), never one of its bins by itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/ui/sheets/SheetsDriver.h"
#include "tests/ui/sheets/SheetsSweep.h"
#include "tests/ui/sheets/SheetsWebTestSupport.h"

// A named namespace: the unity build joins this file with the other sheet
// tests, whose helpers live in anonymous namespaces.
namespace stored_output_bin {

using Json = nlohmann::json;
using sheets_sweep::ShippedModelFile;

constexpr int kOutputAccessory = 7033, kAccessoryMode = 7035;
constexpr int kPaperSize = 2015, kOutputBin = 4022;

// The job's OUTBIN line; empty when it has none.
std::string OutputBinLine(const std::string& job) {
  const size_t at = job.find("@PJL SET OUTBIN=");
  if (at == std::string::npos) return {};
  return job.substr(at, job.find('\r', at) - at);
}

std::filesystem::path WriteBoxPage(const std::filesystem::path& folder) {
  const std::filesystem::path file = folder / "box.json";
  std::ofstream(file, std::ios::binary) << R"({"title": "bins", "pages": [{"operations": [
    {"op": "rectangle", "rect": [10, 10, 14, 14], "brush": {"color": "#000000"}}]}]})";
  return file;
}

// The device sheet: the mailbox accessory in `mode`, OK.
testing::AssertionResult SetMode(SheetsDriver& sheets, const std::string& mode) {
  if (!sheets.Open("device") || !sheets.Choose(kOutputAccessory, "Mailbox (12 bins)") ||
      !sheets.Choose(kAccessoryMode, mode) || !sheets.Act({{"action", "ok"}}))
    return testing::AssertionFailure() << mode << ": " << sheets.Problem();
  return testing::AssertionSuccess();
}

// In each mode of the mailbox a record is saved with the last bin the
// destination list offers (Mailbox bin 12 in mailbox mode, the accessory's
// bins as one elsewhere); printed in each other mode, it asks for the bin
// the sheet opened on it keeps.
TEST(StoredOutputBinTest, ARecordOfOneModePrintsWhereTheSheetPutsItInAnother) {
  const char* const modes[] = {"Mailbox", "Stacker", "Collator", "Job separator"};
  SheetsWebEnvironment environment(SheetsWebEnvironment::Pixels::kNone);
  const std::filesystem::path script = WriteBoxPage(environment.Work());
  ASSERT_TRUE(environment.StartSheets(true, ShippedModelFile("office-colour-ps")))
      << environment.SheetsErrors();
  SheetsDriver sheets(environment);
  for (const std::string saved : modes) {
    for (const std::string printed : modes) {
      if (printed == saved) continue;
      SCOPED_TRACE("saved in " + saved + ", printed in " + printed);
      ASSERT_TRUE(SetMode(sheets, saved));
      // The mailbox's bins take A4, not Letter.
      ASSERT_TRUE(sheets.Open("document")) << sheets.Problem();
      ASSERT_TRUE(sheets.Choose(kPaperSize, "A4")) << sheets.Problem();
      const Json bins = sheets.Control(kOutputBin).value("items", Json::array());
      ASSERT_FALSE(bins.empty());
      const std::string bin = bins.back().get<std::string>();
      if (saved == "Mailbox") EXPECT_EQ(bin, "Mailbox bin 12");
      ASSERT_TRUE(sheets.Choose(kOutputBin, bin)) << sheets.Problem();
      ASSERT_TRUE(sheets.Act({{"action", "ok"}})) << sheets.Problem();
      const std::string asSaved = OutputBinLine(PrintExpectingJob(environment, script));
      if (saved == "Mailbox") EXPECT_EQ(asSaved, "@PJL SET OUTBIN=OPTIONALOUTBIN13");

      ASSERT_TRUE(SetMode(sheets, printed));
      const std::string kept = OutputBinLine(PrintExpectingJob(environment, script));
      ASSERT_TRUE(sheets.Open("document")) << sheets.Problem();
      const std::string shown = sheets.Control(kOutputBin).value("text", "");
      ASSERT_TRUE(sheets.Act({{"action", "ok"}})) << sheets.Problem();
      const std::string afterOk = OutputBinLine(PrintExpectingJob(environment, script));
      EXPECT_EQ(kept, afterOk) << "the sheet shows '" << shown << "'";
      if (printed != "Mailbox") EXPECT_EQ(kept, "@PJL SET OUTBIN=OPTIONALOUTBIN2") << shown;
    }
  }
  EXPECT_EQ(environment.StopSheets(), 0) << environment.SheetsErrors();
}

}  // namespace stored_output_bin
