// CopyFileW: the print server's driver share under the settings root, local
// absolute paths, and the names it refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "rw/RWWString.h"
#include "tests/support/Files.h"
#include "tests/support/ScopedEnvironment.h"
#include "win32/WinCopyFile.h"
#include "win32/WinErrors.h"
#include "win32/WinLastError.h"

namespace {

// The parent folders are made first because an ofstream creates the file but not a missing folder
// above it.
void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

TEST(WinCopyFileTest, ServerShareCopiesOverALocalFile) {
  ScopedSettingsRoot root;
  // The first two parts of a share name become folders under "shares":
  // \\srv\print$\w32x86\2\fonts.dat is read from shares/srv/print$/w32x86/2/fonts.dat.
  WriteFile(root.Path() / "shares/srv/print$/w32x86/2/fonts.dat", "from the server");
  const std::filesystem::path local = root.Path() / "driver/fonts.dat";
  WriteFile(local, "old");

  // The target mixes separators on purpose: a host path with slashes, then a backslash before the
  // file name, which must still land in driver/fonts.dat.
  const std::u16string target = RWUtf8ToUtf16(root.Path().string() + "/driver\\fonts.dat");
  // TRUE asks to fail when the target exists. This call comes before the one with FALSE, which
  // replaces the "old" text that the check below relies on.
  EXPECT_FALSE(CopyFileW(u"\\\\srv\\print$\\w32x86\\2\\fonts.dat", target.c_str(), TRUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  EXPECT_EQ(ReadWholeFile(local), "old");
  EXPECT_TRUE(CopyFileW(u"\\\\srv\\print$\\w32x86\\2\\fonts.dat", target.c_str(), FALSE));
  EXPECT_EQ(ReadWholeFile(local), "from the server");
  // A finished copy must leave no file of the target's name plus ".partial" beside it.
  EXPECT_FALSE(std::filesystem::exists(root.Path() / "driver/fonts.dat.partial"));
}

TEST(WinCopyFileTest, RefusedAndMissingNames) {
  ScopedSettingsRoot root;
  WriteFile(root.Path() / "secret", "x");
  const std::u16string target = RWUtf8ToUtf16(root.Path().string() + "/copy");
  struct Case {
    const char* edge;
    const char16_t* source;
    LONG error;
  };
  const Case cases[] = {
      {"parent folder in a share name", u"\\\\srv\\print$\\..\\..\\secret", ERROR_INVALID_NAME},
      {"share without a path", u"\\\\srv\\print$", ERROR_INVALID_NAME},
      {"empty part", u"\\\\srv\\\\x", ERROR_INVALID_NAME},
      {"relative name", u"secret", ERROR_INVALID_NAME},
      {"drive letter", u"C:\\secret", ERROR_INVALID_NAME},
      {"missing file on the share", u"\\\\srv\\print$\\none", ERROR_FILE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    // Five of the six cases expect the same error, so a code left by the case before could pass
    // for this one's unless it is cleared.
    SetLastError(0);
    EXPECT_FALSE(CopyFileW(c.source, target.c_str(), FALSE)) << c.edge;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(c.error)) << c.edge;
  }
  // The cases share one target, so a single look after the loop covers them all.
  EXPECT_FALSE(std::filesystem::exists(root.Path() / "copy"));
}

// A share's folders are reached from the settings root one at a time
// without following a link: a share that is a link to a folder elsewhere is
// refused naming it, and nothing is read from where it points.
TEST(WinCopyFileTest, AShareReachedThroughALinkIsRefused) {
  ScopedSettingsRoot root;
  ScopedTemporaryDirectory elsewhere;
  WriteFile(elsewhere.Path() / "fonts.dat", "from elsewhere");
  // Only the last folder, print$, is a link; srv above it is a real folder, so the refusal can
  // only be about print$.
  std::filesystem::create_directories(root.Path() / "shares/srv");
  std::filesystem::create_directory_symlink(elsewhere.Path(), root.Path() / "shares/srv/print$");
  const std::u16string target = RWUtf8ToUtf16(root.Path().string() + "/copy");
  SetLastError(0);
  EXPECT_FALSE(CopyFileW(u"\\\\srv\\print$\\fonts.dat", target.c_str(), FALSE));
  // The file does exist behind the link, so the answer must be a denial and not
  // ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(WinCopyFileFailure(), "the folder '" + (root.Path() / "shares/srv/print$").string() +
                                      "' of the settings root is a symbolic link, which is never "
                                      "followed");
  EXPECT_FALSE(std::filesystem::exists(root.Path() / "copy"));
}

}  // namespace
