#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

// A file that cannot be opened because the process has no descriptor left
// is told so, with the limit, not taken for a file that cannot be read. In a
// child whose limit is the descriptors it has open.
TEST(WinInputFile, NoDescriptorLeftIsToldWithTheLimit) {
  ScopedTemporaryDirectory folder;
  const std::filesystem::path path = folder.Path() / "font.ttf";
  std::ofstream(path) << "bytes";
  const pid_t child = ::fork();
  if (child == 0) {
    const int next = ::dup(0);
    if (next < 0) ::_exit(2);
    ::close(next);
    const rlimit limit{static_cast<rlim_t>(next), static_cast<rlim_t>(next)};
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(2);
    WinInputFile file;
    const bool told = file.Open(path.string(), 100) == WinInputStatus::kNoDescriptor &&
                      WinDescriptorLimitText() == "the process may have at most " +
                                                      std::to_string(next) +
                                                      " files open (ulimit -n)";
    ::_exit(told ? 0 : 1);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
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

// Room is made by the spelling named least often, however long ago it was
// named (a spelling named many times before the limit was reached stays),
// and of spellings named as often by the one held longest. A copy makes
// room among its own spellings, after the one it was copied from is gone.
TEST(WinKnownFiles, RoomIsMadeByTheSpellingNamedLeastOften) {
  ScopedTemporaryDirectory folder;
  constexpr size_t kMax = WinKnownFiles::kMaxSpellings;
  const auto spelling = [&folder](size_t i) {
    return (folder.Path() / std::to_string(i)).string();
  };
  // The one asked about again is the only one that left.
  const auto left = [&spelling](WinKnownFiles& known) {
    std::vector<size_t> gone;
    for (size_t i = 0; i < kMax; ++i) {
      const uint64_t before = WinIdentifyFileCalls();
      known.Identify(spelling(i));
      if (WinIdentifyFileCalls() != before) gone.push_back(i);
    }
    return gone;
  };
  WinKnownFiles copy;
  {
    WinKnownFiles known;
    // Spelling i named 1 + (7 i + 5) mod 64 times, all of it before the
    // limit is reached: once for spelling 45 only.
    for (size_t i = 0; i < kMax; ++i) {
      for (size_t n = 0; n <= (7 * i + 5) % kMax; ++n) known.Identify(spelling(i));
    }
    copy = known;
    known.Identify(spelling(kMax));
    EXPECT_EQ(left(known), std::vector<size_t>{45});
  }
  copy.Identify(spelling(kMax));
  EXPECT_EQ(left(copy), std::vector<size_t>{45});

  WinKnownFiles even;
  for (size_t i = 0; i < kMax; ++i) even.Identify(spelling(kMax - 1 - i));
  even.Identify(spelling(kMax));
  EXPECT_EQ(left(even), std::vector<size_t>{kMax - 1}) << "the one held longest";
}

}  // namespace
