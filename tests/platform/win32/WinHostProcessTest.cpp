#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/ScopedEnvironment.h"
#include "win32/WinHostProcess.h"

namespace {

// A held file is the file it was read from while its metadata changes, and
// not a file made under its name after it was deleted, even at once.
TEST(WinHeldFile, IsTheFileItWasReadFromWhateverItsMetadata) {
  ScopedTemporaryDirectory folder;
  const std::filesystem::path path = folder.Path() / "a.bin";
  std::ofstream(path) << "first";
  WinInputFile file;
  ASSERT_EQ(file.Open(path.string(), 100), WinInputStatus::kOpen);
  const WinHeldFile held(&file);
  ASSERT_TRUE(held.Pinned());
  EXPECT_TRUE(held.Is(WinIdentifyFile(path.string())));

  std::filesystem::permissions(path, std::filesystem::perms::owner_read);
  std::filesystem::create_hard_link(path, folder.Path() / "b.bin");
  std::filesystem::remove(folder.Path() / "b.bin");
  EXPECT_TRUE(held.Is(WinIdentifyFile(path.string()))) << "metadata only";

  std::filesystem::remove(path);
  std::ofstream(path) << "other";  // the same size
  EXPECT_FALSE(held.Is(WinIdentifyFile(path.string()))) << "another file";
  EXPECT_FALSE(held.Is(WinIdentifyFile((folder.Path() / "none").string())));
}

// Past kMaxSpellings the spellings named most often stay known: a page that
// names one path again and again between many others asks about it once.
TEST(WinKnownFiles, PastTheLimitTheMostUsedSpellingsStay) {
  ScopedTemporaryDirectory folder;
  const std::string often = (folder.Path() / "often").string();
  WinKnownFiles known;
  const uint64_t before = WinIdentifyFileCalls();
  for (size_t i = 0; i < 3 * WinKnownFiles::kMaxSpellings; ++i) {
    known.Identify(often);
    known.Identify((folder.Path() / std::to_string(i)).string());
  }
  EXPECT_EQ(WinIdentifyFileCalls() - before, 1 + 3 * WinKnownFiles::kMaxSpellings);
}

}  // namespace
