// The PostScript page's "Use the printer's own fonts" list says what prints:
// each entry, chosen on the document sheet through the web view's HTTP
// interface and applied, is printed by zrprint with the saved record, on a
// copy of office-colour-ps whose resident Nimbus Sans also answers to the
// sample's TrueType face (DejaVu Sans) and on the shipped office-colour-ps.
// The job is read for the font the text goes in (the resident font selected
// by its name, or the TrueType font downloaded) and rendered by Ghostscript.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/Files.h"
#include "tests/support/PclRender.h"
#include "tests/support/RenderChecks.h"
#include "tests/support/TestPrograms.h"
#include "tests/ui/sheets/SheetsDriver.h"
#include "tests/ui/sheets/SheetsWebTestSupport.h"

// A named namespace: the unity build joins this file with the other sheet
// tests, whose helpers live in anonymous namespaces.
namespace printer_fonts_entries {

using Json = nlohmann::json;

constexpr int kPrinterFonts = 6515;
constexpr char kResidentName[] = "NimbusSans-Regular";
constexpr char kResidentEntry[] =
    "\"faceNames\": \"Nimbus Sans\", \"deviceName\": \"NimbusSans-Regular\"";
constexpr char kAnsweringEntry[] =
    "\"faceNames\": \"DejaVu Sans,Nimbus Sans\", \"deviceName\": \"NimbusSans-Regular\"";

// office-colour-ps built by zrmodel (beside zrprint in the build's program
// folder) from a copy of the model sources whose resident NimbusSans-Regular
// also answers to the face name "DejaVu Sans"; the model file, or empty with
// the reason in `problem`.
std::string BuildAnsweringModel(const std::filesystem::path& folder, std::string* problem) {
  const std::filesystem::path sources = folder / "model-sources";
  std::filesystem::copy(std::filesystem::path(ZR_SOURCE_ROOT) / "models", sources,
                        std::filesystem::copy_options::recursive);
  const std::filesystem::path fonts = sources / "family" / "postscript-configuration.json";
  std::string text = ReadWholeFile(fonts);
  const size_t at = text.find(kResidentEntry);
  if (at == std::string::npos) {
    *problem = "no resident NimbusSans-Regular in " + fonts.string();
    return {};
  }
  text.replace(at, std::string(kResidentEntry).size(), kAnsweringEntry);
  std::ofstream(fonts, std::ios::binary | std::ios::trunc) << text;
  const std::filesystem::path model = folder / "answering" / "office-colour-ps.zrm";
  std::filesystem::create_directories(model.parent_path());
  const std::filesystem::path zrmodel =
      std::filesystem::path(ZR_PRINT_TOOL).parent_path() / "zrmodel";
  const std::filesystem::path errors = folder / "zrmodel.err";
  if (RunProgramCapturingErrors(
          zrmodel, {"zrmodel", (sources / "office-colour-ps.json").string(), model.string()},
          errors) != 0) {
    *problem = ReadWholeFile(errors);
    return {};
  }
  return model.string();
}

// How the job prints its text: in the resident font, selected by its name,
// or in the TrueType font it downloads (Type 42, the model's choice).
struct TextFont {
  bool resident = false;
  bool downloaded = false;
};
TextFont FontOf(const std::string& job) {
  const std::string postScript = PostScriptOfJob(job);
  return {postScript.find(std::string("(") + kResidentName) != std::string::npos,
          postScript.find("/FontType 42 def") != std::string::npos};
}

// What an entry's label says it prints, by its words: the printer's font
// where one matches the face, or never a printer font.
struct Named {
  bool resident;
  bool downloaded;
};
Named NamedBy(const std::string& label, bool faceMatches) {
  if (label == "Where they match") return {faceMatches, !faceMatches};
  if (label.find("Always") != std::string::npos) return {true, false};
  const bool never =
      label.find("Never") != std::string::npos || label.find("No,") != std::string::npos;
  if (never) return {false, true};
  ADD_FAILURE() << "'" << label << "' names nothing this test knows";
  return {false, false};
}

// Every entry of the list, in its order, chosen and applied on one document
// sheet of printer "Office" installed with `model`; the job each prints.
std::map<std::string, std::string> PrintEveryEntry(const std::string& model) {
  std::map<std::string, std::string> jobs;
  SheetsWebEnvironment environment(SheetsWebEnvironment::Pixels::kNone);
  const std::filesystem::path script =
      std::filesystem::path(ZR_SOURCE_ROOT) / "samples" / "text-and-image.json";
  EXPECT_TRUE(environment.StartSheets(true, model)) << environment.SheetsErrors();
  SheetsDriver sheets(environment);
  EXPECT_TRUE(sheets.Open("document")) << sheets.Problem();
  const Json items = sheets.Control(kPrinterFonts).value("items", Json::array());
  EXPECT_EQ(items.size(), 3u) << items.dump();
  for (const Json& item : items) {
    const std::string entry = item.get<std::string>();
    if (!sheets.Choose(kPrinterFonts, entry) || !sheets.Act({{"action", "apply"}})) {
      ADD_FAILURE() << entry << ": " << sheets.Problem();
      continue;
    }
    jobs[entry] = PrintExpectingJob(environment, script);
  }
  EXPECT_TRUE(sheets.Act({{"action", "cancel"}})) << sheets.Problem();
  EXPECT_EQ(environment.StopSheets(), 0) << environment.SheetsErrors();
  return jobs;
}

// The text line of the sample ("Hello from zrprint", 24 points at 72, 96),
// rendered by Ghostscript at 72 dpi: its pixels.
std::vector<uint8_t> TextLine(const std::string& job) {
  const std::vector<PsRaster> pages = RenderJob(job, 72, "printer-fonts");
  EXPECT_EQ(pages.size(), 1u);
  if (pages.empty()) return {};
  std::vector<uint8_t> line;
  for (int y = 40; y < 130; ++y)
    for (int x = 60; x < 400; ++x) line.push_back(pages[0].At(x, y));
  return line;
}

TEST(PrinterFontsEntriesTest, EachEntryPrintsTheFontItsLabelNames) {
  ScopedTemporaryDirectory folder;
  std::string problem;
  const std::string answering = BuildAnsweringModel(folder.Path(), &problem);
  ASSERT_FALSE(answering.empty()) << problem;
  const struct {
    const char* model;
    std::string file;
    bool faceMatches;  // the sample's face has a resident font
  } models[] = {
      {"office-colour-ps", std::string(ZR_MODEL_BUILD_DIR) + "/office-colour-ps.zrm", false},
      // Last: its renders may skip the rest of the test.
      {"office-colour-ps whose Nimbus Sans answers to DejaVu Sans", answering, true},
  };
  std::map<bool, std::vector<uint8_t>> lines;  // by whether the resident font prints
  for (const auto& model : models) {
    SCOPED_TRACE(model.model);
    const std::map<std::string, std::string> jobs = PrintEveryEntry(model.file);
    ASSERT_EQ(jobs.size(), 3u);
    std::vector<std::string> downloads;
    for (const auto& [entry, job] : jobs) {
      SCOPED_TRACE("'" + entry + "'");
      ASSERT_FALSE(job.empty());
      const TextFont printed = FontOf(job);
      const Named named = NamedBy(entry, model.faceMatches);
      EXPECT_EQ(printed.resident, named.resident) << "the resident font selected";
      EXPECT_EQ(printed.downloaded, named.downloaded) << "the TrueType font downloaded";
      if (printed.downloaded) downloads.push_back(job);
    }
    // The entries that download print the same job, byte for byte.
    for (const std::string& job : downloads) EXPECT_TRUE(job == downloads.front());
    if (!model.faceMatches) continue;
    GhostscriptOrSkip();
    for (const auto& [entry, job] : jobs) lines[FontOf(job).resident] = TextLine(job);
  }
  // Ghostscript inks the line in either font, in glyphs of its own: the
  // resident Nimbus Sans is not the downloaded DejaVu Sans.
  ASSERT_EQ(lines.size(), 2u);
  for (const auto& [resident, line] : lines) {
    size_t inked = 0;
    for (const uint8_t pixel : line) inked += pixel < 128 ? 1 : 0;
    EXPECT_GT(inked, 300u) << (resident ? "resident font" : "downloaded font");
  }
  EXPECT_NE(lines[true], lines[false]);
}

}  // namespace printer_fonts_entries
