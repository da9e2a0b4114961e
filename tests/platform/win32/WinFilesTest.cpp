// OpenFile(OF_EXIST): a bare file name looked for in the driver directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/ScopedEnvironment.h"
#include "win32/WinFiles.h"

namespace {

class WinOpenFileTest : public ::testing::Test {
 protected:
  // The driver directory is a folder of the temporary one, which holds a
  // file beside it.
  WinOpenFileTest() {
    std::filesystem::create_directories(drivers_ / "folder");
    std::ofstream(drivers_ / "zrkeys32.dll") << "x";
    std::ofstream(root_.Path() / "outside.dll") << "x";
  }

  ScopedTemporaryDirectory root_;
  std::filesystem::path drivers_ = root_.Path() / "drivers";
  ScopedEnvironmentVariable variable_{"ZR_DRIVER_DIR", drivers_.c_str()};
};

TEST_F(WinOpenFileTest, ExistsAnswersForABareNameOfTheDriverDirectory) {
  OFSTRUCT record{};
  EXPECT_EQ(OpenFile("zrkeys32.dll", &record, OF_EXIST), 1);
  EXPECT_EQ(record.cBytes, sizeof(OFSTRUCT));
  EXPECT_EQ(std::string(record.szPathName), (drivers_ / "zrkeys32.dll").string());
  EXPECT_EQ(OpenFile("zrkeys32.dll", nullptr, OF_EXIST), 1) << "the record is optional";

  struct Case {
    const char* edge;
    const char* name;
    DWORD style;
  };
  const Case cases[] = {
      {"missing", "zrkeys64.dll", OF_EXIST},
      {"a directory", "folder", OF_EXIST},
      {"another style", "zrkeys32.dll", 0},
      {"a path", "../outside.dll", OF_EXIST},
      {"a Windows path", "..\\outside.dll", OF_EXIST},
      {"a drive", "C:outside.dll", OF_EXIST},
      {"empty", "", OF_EXIST},
      {"no name", nullptr, OF_EXIST},
  };
  for (const Case& c : cases) EXPECT_EQ(OpenFile(c.name, nullptr, c.style), HFILE_ERROR) << c.edge;
}

TEST_F(WinOpenFileTest, TheRecordHoldsALongPathCut) {
  const std::string name(100, 'n');
  std::ofstream(drivers_ / name) << "x";
  OFSTRUCT record{};
  ASSERT_EQ(OpenFile(name.c_str(), &record, OF_EXIST), 1);
  const std::string full = (drivers_ / name).string();
  ASSERT_GT(full.size(), 127u);
  EXPECT_EQ(std::string(record.szPathName), full.substr(0, 127));
}

}  // namespace
