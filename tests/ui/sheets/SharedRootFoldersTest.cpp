// Installs as root in a settings root other users may write: a folder of
// the root that another user replaced by a link, or made first, is refused
// by name, and nothing is written where it points or in it.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/support/OtherUser.h"
#include "tests/support/TestPrograms.h"
#include "tests/ui/sheets/SheetsWebTestSupport.h"

namespace {

std::filesystem::path SharedRoot() { return std::getenv("ZR_SETTINGS_ROOT"); }

std::string InstalledModelFile() { return std::string(ZR_UITEST_MODEL_DIR) + "/office-uitest.zrm"; }

// Every entry under `folder` (links not followed) with its mode, owner and
// bytes: a private root's files, to be shown exactly as they were.
std::map<std::string, std::string> FilesAsTheyAre(const std::filesystem::path& folder) {
  std::map<std::string, std::string> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    struct stat info {};
    ::lstat(entry.path().c_str(), &info);
    std::string description = std::to_string(info.st_mode) + " " + std::to_string(info.st_uid);
    if (S_ISREG(info.st_mode)) description += " " + ReadWholeFile(entry.path());
    found[entry.path().lexically_relative(folder).string()] = description;
  }
  return found;
}

class SharedRootFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = NoOtherUser(); !why.empty()) GTEST_SKIP() << why;
  }
  // Installs printer `printer` with the test model as this (root) user; the
  // exit code, its standard error in Errors().
  int Install(const std::string& printer) {
    return RunProgramCapturingErrors(
        ZR_PRINT_TOOL,
        {"zrprint", "-q", "--printer", printer, "--model", InstalledModelFile(), "-o",
         (environment_.Work() / "job.pjl").string()},
        errors_);
  }
  std::string Errors() const { return ReadWholeFile(errors_); }

  SheetsWebEnvironment environment_{SheetsWebEnvironment::Pixels::kNone};
  std::filesystem::path errors_ = environment_.Work() / "install.err";
};

// Another user of a root every user may write (mode 0777) renames one of
// the folders an install writes in and puts a link to that folder of a
// private root in its place: the install is refused naming the folder, and
// the private root's hive, counts, locks and models stay as they were (the
// same bytes, modes and owners). With the folder back, installs go on.
TEST_F(SharedRootFoldersTest, AFolderReplacedByALinkIsRefusedAndNothingIsWrittenThere) {
  ASSERT_EQ(Install("P"), 0) << Errors();
  const ScopedTemporaryDirectory privateRoot;
  ASSERT_EQ(::chmod(SharedRoot().c_str(), 0777), 0);
  for (const char* name : {"registry", "printers", "models"}) {
    SCOPED_TRACE(name);
    const std::filesystem::path folder = SharedRoot() / name;
    const std::filesystem::path moved = SharedRoot() / (std::string(name) + ".moved");
    const std::filesystem::path target = privateRoot.Path() / name;
    // The private root's folder: what this root's holds, readable by its
    // owner only.
    std::filesystem::copy(folder, target, std::filesystem::copy_options::recursive);
    for (const auto& entry : std::filesystem::directory_iterator(target))
      ::chmod(entry.path().c_str(), 0600);
    ::chmod(target.c_str(), 0700);
    const std::map<std::string, std::string> before = FilesAsTheyAre(privateRoot.Path());
    ASSERT_TRUE(AsOtherUser([&] {
      return ::rename(folder.c_str(), moved.c_str()) == 0 &&
             ::symlink(target.c_str(), folder.c_str()) == 0;
    }));

    EXPECT_EQ(Install("Q"), 3);
    EXPECT_NE(Errors().find("the folder '" + folder.string() +
                            "' of the settings root is a symbolic link, which is never followed"),
              std::string::npos)
        << Errors();
    EXPECT_EQ(FilesAsTheyAre(privateRoot.Path()), before) << "nothing was written through the link";

    std::filesystem::remove(folder);
    std::filesystem::rename(moved, folder);
    std::filesystem::remove_all(target);
  }
  EXPECT_EQ(Install("Q"), 0) << Errors();
}

// A root with the sticky bit (1777), whose folders another user may make
// before any install: a folder of that user is refused naming it and its
// owner, and nothing is written in it.
TEST_F(SharedRootFoldersTest, AFolderAnotherUserMadeFirstIsRefused) {
  ASSERT_EQ(::chmod(SharedRoot().c_str(), 01777), 0);
  const passwd* other = ::getpwuid(kOtherUserId);
  const std::string owner = other != nullptr ? "user '" + std::string(other->pw_name) + "'"
                                             : "user " + std::to_string(kOtherUserId);
  for (const char* name : {"registry", "printers", "models"}) {
    SCOPED_TRACE(name);
    for (const auto& entry : std::filesystem::directory_iterator(SharedRoot()))
      std::filesystem::remove_all(entry.path());
    const std::filesystem::path folder = SharedRoot() / name;
    ASSERT_TRUE(AsOtherUser([&] { return ::mkdir(folder.c_str(), 0777) == 0; }));

    EXPECT_EQ(Install("P"), 3);
    EXPECT_NE(Errors().find("the folder '" + folder.string() + "' of the settings root is " +
                            "refused: it belongs to " + owner +
                            "; only a folder of root or of this user is used"),
              std::string::npos)
        << Errors();
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << "nothing was written in it";
  }
}

// A root with the sticky bit (1777) whose folders root made for every user
// to write in (mode 1777): another user makes a regular file first where
// the profile, the hive, a lock, the printer's change count or the model's
// copy will be. The profile holds [intl] iCountry=49, which would make the
// install store A4 and every job ask for it. Each install is refused (exit
// 3) naming the file and its owner, the file stays as it was, and no
// printer is stored. The same profile of root's own is read as before: the
// install stores A4 and the printer's jobs ask for it.
TEST_F(SharedRootFoldersTest, AFileAnotherUserMadeFirstIsRefused) {
  ASSERT_EQ(Install("P"), 0) << Errors();
  std::string model;
  for (const auto& entry : std::filesystem::directory_iterator(SharedRoot() / "models"))
    model = entry.path().filename().string();
  ASSERT_FALSE(model.empty());
  ASSERT_EQ(::chmod(SharedRoot().c_str(), 01777), 0);
  const passwd* other = ::getpwuid(kOtherUserId);
  const std::string owner = other != nullptr ? "user '" + std::string(other->pw_name) + "'"
                                             : "user " + std::to_string(kOtherUserId);
  const std::string why =
      "it belongs to " + owner + "; only a file of root or of this user is used";
  const std::filesystem::path hive = SharedRoot() / "registry" / "HKLM.hive";
  const struct {
    std::string file;
    std::string bytes;
    const char* refusal;  // the words before the file's name
  } cases[] = {
      {"win.ini", "[intl]\niCountry=49\n", "the settings file '"},
      {"registry/HKLM.hive", "a hive", "the settings file '"},
      {"registry/HKLM.lock", "", "the lock file '"},
      {"printers/p.lock", "", "the lock file '"},
      {"printers/p.generation", "7", "the settings file '"},
      {"models/" + model, "a model", "the settings file '"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    for (const auto& entry : std::filesystem::directory_iterator(SharedRoot()))
      std::filesystem::remove_all(entry.path());
    for (const char* name : {"registry", "printers", "models"}) {
      ASSERT_TRUE(std::filesystem::create_directory(SharedRoot() / name));
      ASSERT_EQ(::chmod((SharedRoot() / name).c_str(), 01777), 0);
    }
    const std::filesystem::path planted = SharedRoot() / c.file;
    ASSERT_TRUE(AsOtherUser([&] {
      std::ofstream(planted, std::ios::binary) << c.bytes;
      return std::filesystem::exists(planted);
    }));
    const std::map<std::string, std::string> before = FilesAsTheyAre(SharedRoot());

    EXPECT_EQ(Install("P"), 3);
    EXPECT_NE(Errors().find(c.refusal + planted.string() + "'"), std::string::npos) << Errors();
    EXPECT_NE(Errors().find(why), std::string::npos) << Errors();
    EXPECT_EQ(FilesAsTheyAre(SharedRoot()).at(c.file), before.at(c.file))
        << "the other user's file stays as it was";
    if (planted != hive) EXPECT_FALSE(std::filesystem::exists(hive)) << "no printer is stored";
  }

  // Root's own profile, as an administrator would write it, is read.
  for (const auto& entry : std::filesystem::directory_iterator(SharedRoot()))
    std::filesystem::remove_all(entry.path());
  std::ofstream(SharedRoot() / "win.ini") << "[intl]\niCountry=49\n";
  ASSERT_EQ(Install("P"), 0) << Errors();
  const std::filesystem::path job = environment_.Work() / "a4.pjl";
  ASSERT_EQ(RunProgramCapturingErrors(
                ZR_PRINT_TOOL, {"zrprint", "-q", "--printer", "P", "-o", job.string()}, errors_),
            0)
      << Errors();
  EXPECT_NE(ReadWholeFile(job).find("PAPER=A4"), std::string::npos);
}

}  // namespace
