/*
 * Checks the directory a process uses as its root: the one an environment variable names, or else
 * a temporary one that is removed with the WinProcessRoot object. The variable is read on each
 * call of Path, so one object can give different answers, and the directory exists by the time
 * Path returns it. SweepAbandoned deletes the temporary roots that ended processes left behind,
 * going by the prefix and process id in their names.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/ScopedEnvironment.h"
#include "win32/WinProcessRoot.h"
#include "win32/WinSettingsRoot.h"

namespace {

constexpr const char* kVariable = "ZR_TEST_PROCESS_ROOT";

TEST(WinProcessRootTest, TemporaryRootIsMadeOnceAndRemovedWithTheObject) {
  ScopedEnvironmentVariable unset(kVariable, nullptr);
  std::string path;
  {
    WinProcessRoot root(kVariable, "zrtestroot");
    path = root.Path();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(root.Path(), path);
    EXPECT_TRUE(std::filesystem::is_directory(path));
    const std::string name = std::filesystem::path(path).filename().string();
    // rfind from position 0 matches only at the start, so this is a test for the prefix.
    EXPECT_EQ(name.rfind("zrtestroot.", 0), 0u) << name;
    // Puts something inside, so that the removal has to be recursive.
    std::filesystem::create_directories(std::filesystem::path(path) / "inner");
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(WinProcessRootTest, VariableNamesTheRootOnEveryCall) {
  ScopedTemporaryDirectory directory;
  const std::string first = (directory.Path() / "first").string();
  // Its parent "a" does not exist yet, so the missing levels must be created too.
  const std::string second = (directory.Path() / "a" / "second").string();
  WinProcessRoot root(kVariable, "zrtestroot");
  {
    ScopedEnvironmentVariable set(kVariable, first.c_str());
    EXPECT_EQ(root.Path(), first);
    EXPECT_TRUE(std::filesystem::is_directory(first));
  }
  {
    ScopedEnvironmentVariable set(kVariable, second.c_str());
    EXPECT_EQ(root.Path(), second);
    EXPECT_TRUE(std::filesystem::is_directory(second));
  }
  {
    // A file where the root should be: no root.
    const std::string file = (directory.Path() / "file").string();
    std::FILE* stream = std::fopen(file.c_str(), "w");
    ASSERT_NE(stream, nullptr);
    std::fclose(stream);
    ScopedEnvironmentVariable set(kVariable, file.c_str());
    // An empty path is how a failure is reported.
    EXPECT_EQ(root.Path(), "");
  }
  {
    // An empty value counts as unset.
    ScopedEnvironmentVariable set(kVariable, "");
    const std::string temporary = root.Path();
    EXPECT_NE(temporary.find("zrtestroot."), std::string::npos) << temporary;
  }
}

TEST(WinProcessRootTest, SettingsRootFollowsItsVariable) {
  ScopedTemporaryDirectory directory;
  ScopedEnvironmentVariable set("ZR_SETTINGS_ROOT", directory.Path().c_str());
  EXPECT_EQ(WinSettingsRoot(), directory.Path().string());
}

// Roots of a process that no longer runs go, for every prefix asked; the
// roots of running processes, entries that are not directories and other
// names stay.
TEST(WinProcessRootTest, SweepRemovesOnlyTheRootsOfEndedProcesses) {
  ScopedTemporaryDirectory directory;
  // Confines the sweep to entries made here, so the count of 2 below does not depend on what else
  // the machine's temporary directory holds.
  ScopedEnvironmentVariable temporary("TMPDIR", directory.Path().c_str());
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // _exit leaves at once, without running the exit handlers or flushing the streams copied from
  // the parent.
  if (child == 0) _exit(0);
  // Until it is waited for, an ended child still holds its process id and would look like a
  // running process.
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  const std::string ended = std::to_string(child);
  const std::string running = std::to_string(getpid());
  const auto at = [&directory](const std::string& name) { return directory.Path() / name; };
  // A root is named prefix, process id and six characters, with dots between. The first two names
  // fit; each of the others breaks one condition: a running process, a prefix not asked for, eight
  // characters at the end, and an id that is not a number.
  for (const std::string& name :
       {"zrsettings." + ended + ".Ab12Cd", "zrengine." + ended + ".Xy34Zw",
        "zrsettings." + running + ".Ab12Cd", "zrother." + ended + ".Ab12Cd",
        "zrsettings." + ended + ".toolong1", "zrsettings.x" + ended + ".Ab12Cd"})
    std::filesystem::create_directories(at(name) / "inner");
  std::ofstream(at("zrengine." + ended + ".File00")) << "kept";
  // The name fits and the link leads to a directory, so the sweep must look at the link itself and
  // not at its target.
  std::filesystem::create_directory_symlink(at("zrother." + ended + ".Ab12Cd"),
                                            at("zrsettings." + ended + ".Link00"));

  EXPECT_EQ(WinProcessRoot::SweepAbandoned({"zrsettings", "zrengine"}), 2);
  EXPECT_FALSE(std::filesystem::exists(at("zrsettings." + ended + ".Ab12Cd")));
  EXPECT_FALSE(std::filesystem::exists(at("zrengine." + ended + ".Xy34Zw")));
  // symlink_status does not follow links, so the link counts as present by itself.
  for (const std::string& name :
       {"zrsettings." + running + ".Ab12Cd", "zrother." + ended + ".Ab12Cd",
        "zrsettings." + ended + ".toolong1", "zrsettings.x" + ended + ".Ab12Cd",
        "zrengine." + ended + ".File00", "zrsettings." + ended + ".Link00"})
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(at(name)))) << name;
}

}  // namespace
