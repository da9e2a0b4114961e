// The PCL 5e back end's command templates (PclCommands.h): every row passes
// the check the model builder runs on a model's templates, the table the
// checks walk holds every row of the header, and every escape-sequence row
// expands into sequences the tests' PCL reader (written from the published
// formats) reads cleanly, each data block exactly its count.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "pdl/pcl5e/PclCommands.h"
#include "pdl/pcl5e/PclTemplateWriter.h"
#include "tests/support/PclTokenizer.h"

namespace {

// `text` expanded with register A at `a`, the others 0.
std::string Expand(const char* text, int32_t a = 0) {
  PclTemplateWriter writer;
  writer.Set('A', a);
  writer.SetTemplate(text);
  std::string bytes(4096, '\0');
  const int32_t count = writer.CaptureTemplate(reinterpret_cast<uint8_t*>(bytes.data()),
                                               static_cast<int32_t>(bytes.size()));
  bytes.resize(static_cast<size_t>(count));
  return bytes;
}

TEST(PclCommands, EveryRowPassesTheTemplateCheck) {
  std::set<std::string> names;
  std::set<const char*> texts;
  for (const PclCommandRow& row : PclCommand::kAllCommands) {
    EXPECT_TRUE(names.insert(row.name).second) << row.name << " stands twice in the table";
    EXPECT_TRUE(texts.insert(row.text).second) << row.name << ": a row already in the table";
    ASSERT_NE(row.text, nullptr) << row.name;
    EXPECT_NE(row.text[0], '\0') << row.name << " is empty";
    EXPECT_EQ(PclTemplateWriter::Check(row.text), "") << row.name << ": " << row.text;
  }
}

// A row declared in the header but missing from the table would escape
// every check: the header's own text lists the rows.
TEST(PclCommands, TheTableHoldsEveryRowOfTheHeader) {
  const std::filesystem::path header =
      std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path() /
      "core" / "pdl" / "pcl5e" / "PclCommands.h";
  std::ifstream file(header);
  ASSERT_TRUE(file) << header;
  std::stringstream text;
  text << file.rdbuf();
  const std::string source = text.str();
  const std::regex declaration(R"(inline constexpr char (k\w+)\[\])");
  std::set<std::string> declared;
  for (std::sregex_iterator it(source.begin(), source.end(), declaration), end; it != end; ++it) {
    declared.insert((*it)[1].str());
  }
  std::set<std::string> listed;
  for (const PclCommandRow& row : PclCommand::kAllCommands) listed.insert(row.name);
  EXPECT_GT(declared.size(), 100u);
  EXPECT_EQ(declared, listed);
}

// The escape-sequence rows, registers 0: escape sequences only (and the
// page's form feed), so a data block (the logical page, the colour
// treatments, the pattern headers) longer or shorter than the count in front
// of it leaves a stray byte or cuts a sequence short.
TEST(PclCommands, EscapeRowsReadAsWellFormedSequences) {
  // What a row needs around it to stand alone: leaving the vector mode
  // needs it entered; a transparent byte needs its byte; the media name's
  // count covers its operation byte.
  struct Context {
    const char* before;
    int32_t a;
    const char* after;
  };
  const std::map<std::string, Context> contexts = {
      {PclCommand::kLeaveVectorMode, {"\x1B%0B", 0, ""}},
      {PclCommand::kPrintNextByte, {"", 0, "x"}},
      {PclCommand::kSetMediaTypeByName, {"", 1, ""}},
  };
  int rows = 0;
  for (const PclCommandRow& row : PclCommand::kAllCommands) {
    if (std::string(row.text).rfind("#1B", 0) != 0) continue;
    ++rows;
    Context context{"", 0, ""};
    if (const auto found = contexts.find(row.text); found != contexts.end()) {
      context = found->second;
    }
    const PclJob job = TokenizePcl(context.before + Expand(row.text, context.a) + context.after);
    EXPECT_EQ(job.error, "") << row.name << ": " << row.text;
    for (const PclToken& token : job.tokens) {
      EXPECT_TRUE(token.kind == PclToken::kEscape || token.Is("FF"))
          << row.name << ": stray " << token.Text() << " in\n"
          << job.Listing();
    }
  }
  EXPECT_GT(rows, 50);
}

}  // namespace
