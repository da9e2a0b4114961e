// A fixture for tests that run the host program zrprint (ZR_PRINT_TOOL):
// scripts are written into a folder of the test's own, the job goes into
// another, and the program's standard error is kept.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/Files.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestPrograms.h"

class ZrPrintFixture : public ::testing::Test {
 protected:
  // Runs zrprint with `arguments`; its standard error ends up in errors_.
  int Run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "zrprint");
    const int code = RunProgramCapturingErrors(ZR_PRINT_TOOL, arguments, errorFile_);
    errors_ = ReadWholeFile(errorFile_);
    return code;
  }
  // Where the job goes: job.pjl in the output folder.
  std::string Output() const { return (out_.Path() / "job.pjl").string(); }
  // Writes `text` to `name` in the test's folder; its path.
  std::string Write(const std::string& name, const std::string& text) {
    const auto path = dir_.Path() / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }

  ScopedTemporaryDirectory dir_;
  ScopedTemporaryDirectory out_;
  std::filesystem::path errorFile_ = dir_.Path() / "stderr.txt";
  std::string errors_;
};
