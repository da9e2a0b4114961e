// OpenFile(OF_EXIST): a bare file name looked for in the driver directory.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

namespace {

// Replacing a file in a folder other users may write: a link one of them
// planted under the name a writer once used beside the file ("<name>.new"),
// or under the file's own name, is never written through; the file is
// replaced whole, also when its name is as long as a file name may be.
TEST(WinReplaceFileTest, NothingPlantedBesideTheFileIsWrittenThrough) {
  ScopedTemporaryDirectory root;
  const std::filesystem::path victim = root.Path() / "victim";
  const auto contents = [](const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const struct {
    const char* edge;
    std::string name;
    bool linkAtName;  // the file's own name is a link to the victim
  } cases[] = {
      {"a count file", "p.generation", false},
      {"a name of 255 bytes", std::string(244, 'p') + ".generation", false},
      {"a file whose own name is a link", "win.ini", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    std::ofstream(victim, std::ios::trunc) << "not yours";
    const std::filesystem::path file = root.Path() / c.name;
    std::filesystem::path planted = file;
    planted += ".new";
    if (c.name.size() + 4 <= 255) std::filesystem::create_symlink(victim, planted);
    if (c.linkAtName) std::filesystem::create_symlink(victim, file);
    int error = -1;
    ASSERT_TRUE(WinReplaceFile(file, "2", &error));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(contents(victim), "not yours");
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(file)));
    EXPECT_EQ(contents(file), "2");
    ASSERT_TRUE(WinReplaceFile(file, "3", &error));
    EXPECT_EQ(contents(file), "3");
    std::error_code ignored;
    std::filesystem::remove(planted, ignored);
    std::filesystem::remove(file, ignored);
  }
  // Nothing else was left in the folder.
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(root.Path()))
    left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"victim"});
}

// A file that cannot replace what is there (a folder by that name) is
// refused with the system's reason and leaves nothing beside it.
TEST(WinReplaceFileTest, AFileThatCannotBeReplacedIsRefusedWithTheReason) {
  ScopedTemporaryDirectory root;
  const std::filesystem::path file = root.Path() / "p.generation";
  std::filesystem::create_directory(file);
  int error = 0;
  EXPECT_FALSE(WinReplaceFile(file, "2", &error));
  EXPECT_EQ(error, EISDIR);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root.Path()), {}), 1);
}

// A copy's new file (a model, a DEVMODE) is made only where nothing is: a
// file, a link or a folder another user put under its name first is refused
// and left as it was, and what it points to is never written.
TEST(WinWriteNewFileTest, OnlyANameNothingHoldsIsWritten) {
  ScopedTemporaryDirectory root;
  const std::filesystem::path victim = root.Path() / "victim";
  std::ofstream(victim) << "not yours";
  const auto contents = [](const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::filesystem::path name = root.Path() / ".model.zrm.12.0123456789abcdef.partial";
  const struct {
    const char* edge;
    void (*plant)(const std::filesystem::path& name, const std::filesystem::path& victim);
  } cases[] = {
      {"a link to another file",
       [](const std::filesystem::path& at, const std::filesystem::path& to) {
         std::filesystem::create_symlink(to, at);
       }},
      {"a link to nothing",
       [](const std::filesystem::path& at, const std::filesystem::path& to) {
         std::filesystem::create_symlink(to.string() + ".missing", at);
       }},
      {"a file", [](const std::filesystem::path& at,
                    const std::filesystem::path&) { std::ofstream(at) << "planted"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    c.plant(name, victim);
    int error = 0;
    EXPECT_FALSE(WinWriteNewFile(name, "copy", &error));
    EXPECT_EQ(error, EEXIST);
    EXPECT_EQ(contents(victim), "not yours");
    EXPECT_FALSE(std::filesystem::exists(victim.string() + ".missing"));
    std::filesystem::remove(name);
  }
  int error = -1;
  ASSERT_TRUE(WinWriteNewFile(name, "copy", &error));
  EXPECT_EQ(contents(name), "copy");
  EXPECT_TRUE(WinFlushFolder(root.Path(), &error));
  EXPECT_FALSE(WinFlushFolder(root.Path() / "missing", &error));
  EXPECT_EQ(error, ENOENT);
}

}  // namespace
