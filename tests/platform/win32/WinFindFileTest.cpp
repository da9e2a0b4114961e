// FindFirstFileW / FindNextFileW over a fixture folder, and the attributes
// that GetFileAttributesW and SetFileAttributesW keep with a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "rw/RWWString.h"
#include "tests/support/ScopedEnvironment.h"
#include "win32/WinErrors.h"
#include "win32/WinFindFile.h"
#include "win32/WinLastError.h"

namespace {

// A folder "fonts" under a fresh settings root, filled with names that differ in case, extension
// and kind, for the listing and attribute tests.
class WinFindFileTest : public ::testing::Test {
 protected:
  WinFindFileTest() {
    // Each file holds its own name as text, so its size is the length of its name: 9 bytes for
    // ARIAL.PFM.
    for (const char* name : {"ARIAL.PFM", "times.pfm", "Courier.Pfm", "notes.txt", "readme",
                             "a.pfm.bak", ".hidden.pfm"})
      std::ofstream(Folder() / name) << name;
    // A folder with a font file's extension, to show that patterns match folders as well as files.
    std::filesystem::create_directories(Folder() / "sub.pfm");
  }

  std::filesystem::path Folder() const { return root_.Path() / "fonts"; }
  // The name as CopyFileW takes it, with backslashes inside the folder.
  std::u16string Name(const std::string& relative) const {
    return RWUtf8ToUtf16(Folder().string() + "\\" + relative);
  }
  // Every name the pattern lists, in order; empty when FindFirstFileW fails.
  std::vector<std::string> List(const std::u16string& pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW data{};
    HANDLE search = FindFirstFileW(pattern.c_str(), &data);
    // A failed search gives no handle to close, so this returns before the loop and FindClose.
    if (search == INVALID_HANDLE_VALUE) return names;
    // FindFirstFileW has already filled in the first match, so the name is stored before the next
    // one is asked for.
    do names.push_back(RWUtf16ToUtf8(data.cFileName));
    while (FindNextFileW(search, &data));
    // The loop ends on any FALSE; this tells a listing that ran to its end from one that broke
    // off. It is read before FindClose, which could change the last error.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(search));
    return names;
  }

  ScopedSettingsRoot root_;
  // Members are initialised in the order they are declared, so the folder is made after root_
  // exists and before the constructor's body writes files into it.
  bool created_ = std::filesystem::create_directories(root_.Path() / "fonts");
};

TEST_F(WinFindFileTest, PatternsMatchWithoutRegardToCase) {
  using Names = std::vector<std::string>;
  const struct {
    const char* edge;
    const char* pattern;
    Names names;
  } cases[] = {
      {"an extension in any case, folders and dot files too",
       "*.PFM",
       {".hidden.pfm", "ARIAL.PFM", "Courier.Pfm", "sub.pfm", "times.pfm"}},
      {"lower case pattern",
       "*.pfm",
       {".hidden.pfm", "ARIAL.PFM", "Courier.Pfm", "sub.pfm", "times.pfm"}},
      {"one name", "TIMES.PFM", {"times.pfm"}},
      {"question marks", "?????.pfm", {"ARIAL.PFM", "times.pfm"}},
      {"star in the middle", "c*r.pfm", {"Courier.Pfm"}},
      {"star star dot star is every name",
       "*.*",
       {".hidden.pfm", "ARIAL.PFM", "Courier.Pfm", "a.pfm.bak", "notes.txt", "readme", "sub.pfm",
        "times.pfm"}},
      {"the extension must end the name", "a*.pfm", {"ARIAL.PFM"}},
  };
  // Whole vectors are compared, so a wrong order or a repeated name fails as well as a missing
  // one.
  for (const auto& c : cases) EXPECT_EQ(List(Name(c.pattern)), c.names) << c.edge;

  // Over a share path under the settings root, with a slash as separator too.
  std::filesystem::create_directories(root_.Path() / "shares/srv/fonts$");
  std::ofstream(root_.Path() / "shares/srv/fonts$/Book.PFM") << "x";
  EXPECT_EQ(List(u"\\\\srv\\fonts$\\*.pfm"), Names{"Book.PFM"});
  // A pattern without wildcards lists that one entry, and the record holds its bare name, not the
  // path that was asked for.
  EXPECT_EQ(List(RWUtf8ToUtf16(Folder().string() + "/readme")), Names{"readme"});
}

TEST_F(WinFindFileTest, RecordsAndFailures) {
  WIN32_FIND_DATAW data{};
  HANDLE search = FindFirstFileW(Name("ARIAL.PFM").c_str(), &data);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  // The text "ARIAL.PFM" written by the fixture is 9 bytes; the size is split into two 32-bit
  // halves, so the high one is 0.
  EXPECT_EQ(data.nFileSizeLow, 9u);
  EXPECT_EQ(data.nFileSizeHigh, 0u);
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
  // A FILETIME counts steps of 100 ns, so one step of its high half is 2^32 of them, about 429.5
  // seconds.
  EXPECT_GT(data.ftLastWriteTime.dwHighDateTime, 0x01D00000u) << "a time after 2015 since 1601";
  EXPECT_FALSE(FindNextFileW(search, &data));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  EXPECT_TRUE(FindClose(search));
  // The last error still holds ERROR_NO_MORE_FILES from the finished search, so it is cleared
  // before the closed handle is tried.
  SetLastError(0);
  EXPECT_FALSE(FindNextFileW(search, &data)) << "closed";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(FindClose(search));

  ASSERT_NE(search = FindFirstFileW(Name("sub.pfm").c_str(), &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
  FindClose(search);

  // The errors tell apart a folder that was searched without a match, a folder that cannot be
  // searched because it is missing or is a file, and a name refused for its form.
  const struct {
    const char* edge;
    std::u16string pattern;
    LONG error;
  } cases[] = {
      {"nothing matches", Name("*.ttf"), ERROR_FILE_NOT_FOUND},
      {"missing folder", Name("none\\*.pfm"), ERROR_PATH_NOT_FOUND},
      {"a file as folder", Name("readme\\*"), ERROR_PATH_NOT_FOUND},
      {"a wildcard before the last part", Name("s*\\*.pfm"), ERROR_INVALID_NAME},
      {"a relative name", u"*.pfm", ERROR_INVALID_NAME},
      {"a parent folder in a share", u"\\\\srv\\fonts$\\..\\*", ERROR_INVALID_NAME},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_EQ(FindFirstFileW(c.pattern.c_str(), &data), INVALID_HANDLE_VALUE) << c.edge;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(c.error)) << c.edge;
  }
  // The record is required here: a null one fails even though "*" would match.
  EXPECT_EQ(FindFirstFileW(Name("*").c_str(), nullptr), INVALID_HANDLE_VALUE);
}

TEST_F(WinFindFileTest, AttributesRoundTripAndStayWithTheFile) {
  const std::u16string arial = Name("ARIAL.PFM");
  // The cases run in order on one file, and each call replaces the whole set of flags. After
  // read-only and hidden, setting system and archive reads back as just those two. When no kept
  // flag remains, the file reads as FILE_ATTRIBUTE_NORMAL.
  const struct {
    const char* edge;
    DWORD set, read;
  } cases[] = {
      {"hidden", FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_HIDDEN},
      {"read-only and hidden", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN,
       FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN},
      {"system and archive, writable again", FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE,
       FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE},
      {"bits it does not keep are ignored", FILE_ATTRIBUTE_DIRECTORY | 0x100,
       FILE_ATTRIBUTE_NORMAL},
      {"read-only alone", FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_READONLY},
      {"normal clears everything", FILE_ATTRIBUTE_NORMAL, FILE_ATTRIBUTE_NORMAL},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(SetFileAttributesW(arial.c_str(), c.set)) << c.edge;
    EXPECT_EQ(GetFileAttributesW(arial.c_str()), c.read) << c.edge;
  }

  // The flag goes with the file when it is renamed, and a new file of the
  // old name starts without it.
  ASSERT_TRUE(SetFileAttributesW(arial.c_str(), FILE_ATTRIBUTE_HIDDEN));
  std::filesystem::rename(Folder() / "ARIAL.PFM", Folder() / "moved.pfm");
  EXPECT_EQ(GetFileAttributesW(Name("moved.pfm").c_str()), FILE_ATTRIBUTE_HIDDEN);
  // The old name is used again for a new file; flags remembered by path instead of with the file
  // would show up here.
  std::ofstream(Folder() / "ARIAL.PFM") << "new";
  EXPECT_EQ(GetFileAttributesW(arial.c_str()), FILE_ATTRIBUTE_NORMAL);
  // The listing reports it too, and keeps hidden entries.
  WIN32_FIND_DATAW data{};
  HANDLE search = FindFirstFileW(Name("moved.pfm").c_str(), &data);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_HIDDEN);
  FindClose(search);

  const std::u16string folder = RWUtf8ToUtf16(Folder().string());
  EXPECT_TRUE(SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));
  // The directory flag is reported although the call did not set it, and of the two flags that
  // were set only hidden comes back.
  EXPECT_EQ(GetFileAttributesW(folder.c_str()), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN)
      << "a folder keeps no read-only flag";
  EXPECT_TRUE(SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_NORMAL));

  // Reading and setting attributes must fail with the same error for the same name, so both run
  // over one table.
  const struct {
    const char* edge;
    std::u16string name;
    LONG error;
  } missing[] = {
      {"missing file", Name("none.pfm"), ERROR_FILE_NOT_FOUND},
      {"missing folder", Name("none\\x.pfm"), ERROR_PATH_NOT_FOUND},
      {"a file as folder", Name("readme\\x"), ERROR_PATH_NOT_FOUND},
      {"a relative name", u"ARIAL.PFM", ERROR_INVALID_NAME},
  };
  for (const auto& c : missing) {
    SetLastError(0);
    EXPECT_EQ(GetFileAttributesW(c.name.c_str()), INVALID_FILE_ATTRIBUTES) << c.edge;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(c.error)) << c.edge;
    // Cleared again between the two calls, or the error left by GetFileAttributesW would hide a
    // SetFileAttributesW that reports none.
    SetLastError(0);
    EXPECT_FALSE(SetFileAttributesW(c.name.c_str(), FILE_ATTRIBUTE_HIDDEN)) << c.edge;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(c.error)) << c.edge;
  }
}

}  // namespace
