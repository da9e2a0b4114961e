// Jobs through the page filters that hold a whole job (reverse order, manual
// duplex), printed by the built zrprint program and read back with the tests'
// PCL XL reader: page k of the script draws k bars, so the bars of each
// printed page say which page it is.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/Files.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestPrograms.h"
#include "tests/support/XLDecoder.h"

namespace fs = std::filesystem;

namespace {

// A script of `pages` pages; page k draws k bars.
std::string BarsScript(int pages) {
  std::string script = R"({"pages": [)";
  for (int page = 1; page <= pages; ++page) {
    if (page > 1) script += ", ";
    script += R"({"operations": [)";
    for (int bar = 0; bar < page; ++bar) {
      if (bar > 0) script += ", ";
      const int x = 36 + 40 * bar;
      script += R"({"op": "rectangle", "rect": [)" + std::to_string(x) + ", 72, " +
                std::to_string(x + 20) + R"(, 300], "brush": {"color": "#000000"}})";
    }
    script += "]}";
  }
  return script + "]}";
}

// The bars of each page of one PCL XL stream.
std::vector<int> BarsPerPage(const XLJob& job) {
  std::vector<int> bars;
  for (const XLOperator& op : job.operators) {
    if (op.code == xl::kBeginPage) bars.push_back(0);
    if (op.code == xl::kRectanglePath && !bars.empty()) ++bars.back();
  }
  return bars;
}

// The PJL jobs of a job file: each from its "@PJL JOB" line to the next.
std::vector<std::string> PjlJobs(const std::string& file) {
  std::vector<std::string> jobs;
  size_t at = file.find("@PJL JOB ");
  while (at != std::string::npos) {
    const size_t next = file.find("@PJL JOB ", at + 1);
    jobs.push_back(file.substr(at, next == std::string::npos ? std::string::npos : next - at));
    at = next;
  }
  return jobs;
}

// The PJL header of a job: everything before the PCL XL stream.
std::string Header(const std::string& job) { return job.substr(0, job.find("ENTER LANGUAGE")); }

class ZrPrintSpooling : public ::testing::Test {
 protected:
  // Prints a script of `pages` bar pages with the options; the exit code.
  int Print(int pages, std::vector<std::string> options) {
    std::ofstream(dir_.Path() / "bars.json", std::ios::binary) << BarsScript(pages);
    options.insert(options.begin(), {"zrprint", "-q", "-o", Output().string()});
    options.push_back((dir_.Path() / "bars.json").string());
    return RunProgramCapturingErrors(ZR_PRINT_TOOL, options, dir_.Path() / "stderr.txt");
  }
  fs::path Output() const { return dir_.Path() / "job.pjl"; }
  std::string Errors() const { return ReadWholeFile(dir_.Path() / "stderr.txt"); }
  fs::path SpoolDirectory() const {
    return engineRoot_.Path() / "SystemRoot" / "System32" / "Spool" / "Printers";
  }
  // Whatever the driver left in the engine's spool directory.
  std::vector<std::string> SpoolLeftovers() const {
    std::vector<std::string> names;
    if (!fs::is_directory(SpoolDirectory())) return names;
    for (const auto& entry : fs::recursive_directory_iterator(SpoolDirectory()))
      names.push_back(entry.path().filename().string());
    return names;
  }

  ScopedTemporaryDirectory dir_;
  ScopedTemporaryDirectory engineRoot_;
  ScopedEnvironmentVariable engineVariable_{"ZR_ENGINE_ROOT", engineRoot_.Path().c_str()};
};

TEST_F(ZrPrintSpooling, ReverseOrderPrintsTheLastPageFirst) {
  ASSERT_EQ(Print(4, {"--reverse"}), 0) << Errors();
  XLJob job = DecodeXL(ReadWholeFile(Output()));
  ASSERT_TRUE(job.error.empty()) << job.error;
  EXPECT_EQ(CheckXLStructure(job), "");
  EXPECT_EQ(BarsPerPage(job), (std::vector<int>{4, 3, 2, 1}));
  EXPECT_EQ(SpoolLeftovers(), std::vector<std::string>{});
}

TEST_F(ZrPrintSpooling, ManualDuplexSendsOddPagesThenEvenPagesAsASecondJob) {
  ASSERT_EQ(Print(5, {"--duplex", "long", "--manual-duplex"}), 0) << Errors();
  const std::vector<std::string> jobs = PjlJobs(ReadWholeFile(Output()));
  ASSERT_EQ(jobs.size(), 2u);
  const std::vector<std::vector<int>> expected = {{1, 3, 5}, {4, 2}};
  for (size_t i = 0; i < jobs.size(); ++i) {
    SCOPED_TRACE("job " + std::to_string(i + 1));
    // One-sided: the duplex setting is off in the header and on every page.
    EXPECT_EQ(Header(jobs[i]).find("DUPLEX=ON"), std::string::npos) << Header(jobs[i]);
    XLJob xl = DecodeXL(jobs[i]);
    ASSERT_TRUE(xl.error.empty()) << xl.error;
    EXPECT_EQ(CheckXLStructure(xl), "");
    EXPECT_EQ(BarsPerPage(xl), expected[i]);
    for (const XLOperator& op : xl.operators) {
      if (op.code == xl::kBeginPage) {
        EXPECT_FALSE(op.Has(xl::kDuplexPageMode));
      }
    }
  }
  // The printer tells the user what to do before the second job.
  EXPECT_EQ(Header(jobs[0]).find("OPMSG"), std::string::npos);
  EXPECT_NE(Header(jobs[1]).find("@PJL OPMSG DISPLAY = \"TURN STACK, PRESS GO\"\r\n"),
            std::string::npos)
      << Header(jobs[1]);
  EXPECT_EQ(SpoolLeftovers(), std::vector<std::string>{});
}

TEST_F(ZrPrintSpooling, DuplexOptionSetsTheBindingTheDeviceDoesItself) {
  const struct {
    std::vector<std::string> options;
    const char* binding;  // null: one-sided
  } cases[] = {
      {{"--duplex", "none"}, nullptr},
      {{"--duplex", "long"}, "BINDING=LONGEDGE"},
      {{"--duplex", "short"}, "BINDING=SHORTEDGE"},
      {{"--duplex", "long", "--orientation", "landscape"}, "BINDING=LONGEDGE"},
      {{"--duplex", "short", "--orientation", "landscape"}, "BINDING=SHORTEDGE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options[1] + (c.options.size() > 2 ? " landscape" : ""));
    ASSERT_EQ(Print(1, c.options), 0) << Errors();
    const std::string header = Header(ReadWholeFile(Output()));
    if (c.binding == nullptr) {
      EXPECT_EQ(header.find("DUPLEX=ON"), std::string::npos) << header;
    } else {
      EXPECT_NE(header.find(std::string("DUPLEX=ON")), std::string::npos) << header;
      EXPECT_NE(header.find(c.binding), std::string::npos) << header;
    }
  }
}

TEST_F(ZrPrintSpooling, AnAbortedJobLeavesNoSpoolFile) {
  // The held pages go with the abort: nothing was printed (exit 4).
  EXPECT_EQ(Print(3, {"--reverse", "--abort-after-page", "2"}), 4) << Errors();
  EXPECT_EQ(SpoolLeftovers(), std::vector<std::string>{});
}

TEST_F(ZrPrintSpooling, ASpoolDirectoryThatCannotBeUsedFailsTheJob) {
  fs::create_directories(SpoolDirectory().parent_path());
  std::ofstream(SpoolDirectory()) << "not a directory";
  EXPECT_EQ(Print(2, {"--reverse"}), 4) << Errors();
  EXPECT_FALSE(fs::exists(Output()));
  EXPECT_EQ(ReadWholeFile(SpoolDirectory()), "not a directory");
}

}  // namespace
