#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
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
    EXPECT_EQ(name.rfind("zrtestroot.", 0), 0u) << name;
    std::filesystem::create_directories(std::filesystem::path(path) / "inner");
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(WinProcessRootTest, VariableNamesTheRootOnEveryCall) {
  ScopedTemporaryDirectory directory;
  const std::string first = (directory.Path() / "first").string();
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

}  // namespace
