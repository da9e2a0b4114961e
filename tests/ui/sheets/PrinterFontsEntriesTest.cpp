// The PostScript page's "Use the printer's own fonts" list says what prints:
// each entry, chosen on the document sheet through the web view's HTTP
// interface and applied, is printed by zrprint with the saved record, on the
// shipped office-colour-ps and on copies built by zrmodel whose resident
// fonts answer to the sample's TrueType face (DejaVu Sans) in the built-in
// list, in a font list 424 or in both. An entry that prints as another on a
// model is not offered there. The job is read for the font the text goes in
// (the resident font selected by its name, or the TrueType font downloaded)
// and rendered by Ghostscript.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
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

// The model sources' resident font list, as the copies change it.
constexpr char kBuiltInList[] = "{\"_comment\": \"The built-in fonts.\",";
constexpr char kLists[] = "\"lists\": [";
// A font list 424 of one font, put before the built-in list.
std::string List424(const char* faceNames) {
  return std::string(kLists) + "{\"id\": 424, \"fonts\": [{\"faceNames\": \"" + faceNames +
         "\", \"deviceName\": \"NimbusSans-Regular\", \"symbolSet\": 4, \"symbolSets\": [4, 5, "
         "6, 12, 16], \"weight\": 400, \"style\": 0}]},";
}

// office-colour-ps built by zrmodel (beside zrprint in the build's program
// folder) into `folder`/`name` from a copy of the model sources whose
// resident fonts the pairs of `edits` change (each text replaced once); the
// model file, or empty with the reason in `problem`.
std::string BuildModel(const std::filesystem::path& folder, const std::string& name,
                       const std::vector<std::pair<std::string, std::string>>& edits,
                       std::string* problem) {
  const std::filesystem::path sources = folder / (name + "-sources");
  std::filesystem::copy(std::filesystem::path(ZR_SOURCE_ROOT) / "models", sources,
                        std::filesystem::copy_options::recursive);
  const std::filesystem::path fonts = sources / "family" / "postscript-configuration.json";
  std::string text = ReadWholeFile(fonts);
  for (const auto& [from, to] : edits) {
    const size_t at = text.find(from);
    if (at == std::string::npos) {
      *problem = "no '" + from + "' in " + fonts.string();
      return {};
    }
    text.replace(at, from.size(), to);
  }
  std::ofstream(fonts, std::ios::binary | std::ios::trunc) << text;
  const std::filesystem::path model = folder / name / "office-colour-ps.zrm";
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

// Which of a model's resident font lists have a font for the sample's face.
struct Answering {
  bool anyList = false;
  bool list424 = false;
};

// What an entry's label says it prints, by its words: the printer's font
// where one matches the face (of any list, or of list 424 only), or never a
// printer font.
struct Named {
  bool resident;
  bool downloaded;
};
Named NamedBy(const std::string& label, const Answering& answering) {
  if (label == "Where they match") return {answering.anyList, !answering.anyList};
  if (label == "Where they match, from font list 424 only")
    return {answering.list424, !answering.list424};
  if (label == "Never") return {false, true};
  ADD_FAILURE() << "'" << label << "' names nothing this test knows";
  return {false, false};
}

// Every entry of the list, in its order, chosen and applied on one document
// sheet of printer "Office" installed with `model`; the job each prints.
std::vector<std::pair<std::string, std::string>> PrintEveryEntry(const std::string& model) {
  std::vector<std::pair<std::string, std::string>> jobs;
  SheetsWebEnvironment environment(SheetsWebEnvironment::Pixels::kNone);
  const std::filesystem::path script =
      std::filesystem::path(ZR_SOURCE_ROOT) / "samples" / "text-and-image.json";
  EXPECT_TRUE(environment.StartSheets(true, model)) << environment.SheetsErrors();
  SheetsDriver sheets(environment);
  EXPECT_TRUE(sheets.Open("document")) << sheets.Problem();
  const Json items = sheets.Control(kPrinterFonts).value("items", Json::array());
  for (const Json& item : items) {
    const std::string entry = item.get<std::string>();
    if (!sheets.Choose(kPrinterFonts, entry) || !sheets.Act({{"action", "apply"}})) {
      ADD_FAILURE() << entry << ": " << sheets.Problem();
      continue;
    }
    jobs.emplace_back(entry, PrintExpectingJob(environment, script));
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
  const std::string answeringFace =
      "\"faceNames\": \"DejaVu Sans,Nimbus Sans\", \"deviceName\": "
      "\"NimbusSans-Regular\"";
  const std::pair<std::string, std::string> builtInAnswers{kResidentEntry, answeringFace};
  const struct {
    const char* model;
    std::vector<std::pair<std::string, std::string>> edits;  // empty: the shipped model
    Answering answering;
    std::vector<std::string> entries;  // in the list's order
  } models[] = {
      {"office-colour-ps", {}, {false, false}, {"Where they match", "Never"}},
      {"list 424 answers, the built-in list does not",
       {{kLists, List424("DejaVu Sans,Nimbus Sans")}},
       {true, true},
       {"Where they match", "Where they match, from font list 424 only", "Never"}},
      {"the built-in list answers, list 424 does not",
       {builtInAnswers, {kLists, List424("Nimbus Sans")}},
       {true, false},
       {"Where they match", "Where they match, from font list 424 only", "Never"}},
      {"list 424 is the only list and answers",
       {builtInAnswers, {kBuiltInList, std::string(kBuiltInList) + " \"id\": 424,"}},
       {true, true},
       {"Where they match", "Never"}},
      // Last: its renders may skip the rest of the test.
      {"the built-in list answers, no list 424",
       {builtInAnswers},
       {true, false},
       {"Where they match", "Never"}},
  };
  std::map<bool, std::vector<uint8_t>> lines;  // by whether the resident font prints
  for (const auto& model : models) {
    SCOPED_TRACE(model.model);
    std::string file = std::string(ZR_MODEL_BUILD_DIR) + "/office-colour-ps.zrm";
    if (!model.edits.empty()) {
      std::string problem;
      file = BuildModel(folder.Path(), "model" + std::to_string(&model - models), model.edits,
                        &problem);
      ASSERT_FALSE(file.empty()) << problem;
    }
    const std::vector<std::pair<std::string, std::string>> jobs = PrintEveryEntry(file);
    std::vector<std::string> entries;
    for (const auto& [entry, job] : jobs) entries.push_back(entry);
    EXPECT_EQ(entries, model.entries);
    std::vector<std::string> downloads;
    for (const auto& [entry, job] : jobs) {
      SCOPED_TRACE("'" + entry + "'");
      ASSERT_FALSE(job.empty());
      const TextFont printed = FontOf(job);
      const Named named = NamedBy(entry, model.answering);
      EXPECT_EQ(printed.resident, named.resident) << "the resident font selected";
      EXPECT_EQ(printed.downloaded, named.downloaded) << "the TrueType font downloaded";
      if (printed.downloaded) downloads.push_back(job);
    }
    // The entries that download print the same job, byte for byte.
    for (const std::string& job : downloads) EXPECT_TRUE(job == downloads.front());
    if (&model != &models[std::size(models) - 1]) continue;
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
