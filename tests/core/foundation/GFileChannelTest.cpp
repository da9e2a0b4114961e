// The file channel: its call order, truncation, PJL brackets and failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "assembly/GOSFactoryUser.h"
#include "foundation/GFileChannel.h"
#include "tests/support/Files.h"
#include "tests/support/ScopedEnvironment.h"

namespace {

namespace fs = std::filesystem;

RWWString Wide(const fs::path& path) { return RWWString(RWUtf8ToUtf16(path.string())); }

int16_t WriteText(GJobChannel& channel, const std::string& text, int32_t& written) {
  return channel.Write(text.data(), static_cast<int32_t>(text.size()), written);
}

class GFileChannelTest : public ::testing::Test {
 protected:
  const fs::path& Root() const { return root_.Path(); }

  // Members are built in this order, so the factory is installed before the settings root is made.
  GOSFactory* installed_ = InstallUserOSFactory();
  ScopedSettingsRoot root_;
};

TEST_F(GFileChannelTest, TruncatesAndWritesTheJobBinaryWithItsBrackets) {
  const fs::path output = Root() / "job.prn";
  // The temporary stream closes at the end of this statement, so the 100 old bytes are in the file
  // before the channel opens it.
  std::ofstream(output, std::ios::binary) << std::string(100, 'x');

  GFileChannel channel(Wide(output));
  EXPECT_EQ(channel.IsUsable(), 1);
  // The preset 7 shows that a refused write sets the count to 0 instead of leaving it alone.
  int32_t written = 7;
  EXPECT_EQ(WriteText(channel, "early", written), 1) << "no writes before the job";
  EXPECT_EQ(written, 0);

  ASSERT_EQ(channel.BeginJob(u"Q\"1", 1), 0);
  // The begin bracket has been written but still sits in the stream's buffer. A flush inside
  // BeginJob would make this read return the bracket.
  EXPECT_EQ(ReadWholeFile(output), "") << "the old content is gone at once";
  // The length of 7 keeps the bytes after the NUL. The line break and the 0x1A would show up a
  // text-mode write.
  const std::string data("a\r\nb\0c\x1A", 7);
  EXPECT_EQ(WriteText(channel, data, written), 0);
  EXPECT_EQ(written, 7);
  EXPECT_EQ(channel.EndJob(), 0);
  EXPECT_EQ(channel.GetState(), GJobChannel::kIdle);

  const std::string uel = "\x1B%-12345X";
  // The double quote in the job name turns into an apostrophe, so the name cannot end its own
  // quotes.
  const std::string begin = uel + "@PJL JOB NAME=\"Q'1\"\r\n";
  const std::string end = uel + "@PJL EOJ NAME=\"Q'1\"\r\n" + uel;
  EXPECT_EQ(ReadWholeFile(output), begin + data + end);
  // The begin bracket has 30 bytes, the data 7 and the end bracket 39, so the count is 76.
  EXPECT_EQ(channel.GetCount(), begin.size() + data.size() + end.size())
      << "the count holds every byte, brackets included";

  // A second job on the same channel starts the file and the count afresh.
  ASSERT_EQ(channel.BeginJob(u"again", 0), 0);
  EXPECT_EQ(WriteText(channel, "two", written), 0);
  EXPECT_EQ(channel.EndJob(), 0);
  EXPECT_EQ(ReadWholeFile(output), "two");
  EXPECT_EQ(channel.GetCount(), 3u);
}

TEST_F(GFileChannelTest, ThatCannotCreateItsFileStaysIdle) {
  struct Case {
    const char* edge;
    RWWString name;
  };
  const Case cases[] = {
      {"folder missing", Wide(Root() / "missing" / "job.prn")},
      {"a directory", Wide(Root())},
      {"empty name", RWWString()},
  };
  for (const Case& c : cases) {
    GFileChannel channel(c.name);
    EXPECT_EQ(channel.BeginJob(u"job", 0), 1) << c.edge;
    EXPECT_EQ(channel.GetState(), GJobChannel::kIdle) << c.edge;
    // A channel that has not tried to open its file reports 1, as the test above shows; the failed
    // BeginJob is what turns this to 0.
    EXPECT_EQ(channel.IsUsable(), 0) << c.edge;
    int32_t written = 5;
    EXPECT_EQ(WriteText(channel, "data", written), 1) << c.edge;
    EXPECT_EQ(written, 0) << c.edge;
    EXPECT_EQ(channel.EndJob(), 1) << c.edge;
  }
  EXPECT_FALSE(fs::exists(Root() / "missing"));
}

TEST_F(GFileChannelTest, CloseAbortsWithoutTheEndBracket) {
  const fs::path output = Root() / "aborted.prn";
  GFileChannel channel(Wide(output));
  ASSERT_EQ(channel.BeginJob(u"job", 1), 0);
  int32_t written = 0;
  EXPECT_EQ(WriteText(channel, "page", written), 0);
  // Close flushes what was written but adds no EOJ line, so the file shows an unfinished job. The
  // destructor, in the next test, ends the job with its bracket.
  EXPECT_EQ(channel.Close(), 0);
  EXPECT_EQ(channel.GetState(), GJobChannel::kClosed);
  EXPECT_EQ(ReadWholeFile(output), "\x1B%-12345X@PJL JOB NAME=\"job\"\r\npage");

  EXPECT_EQ(WriteText(channel, "late", written), 1);
  EXPECT_EQ(written, 0);
  EXPECT_EQ(channel.BeginJob(u"job", 0), 1) << "closed for good";
}

TEST_F(GFileChannelTest, DestroyedInAJobEndsIt) {
  const fs::path output = Root() / "dropped.prn";
  {
    GFileChannel channel(Wide(output));
    // The channel goes out of scope while in the job; the file is read only after that, when the
    // destructor has written the end bracket and closed it.
    ASSERT_EQ(channel.BeginJob(u"job", 1), 0);
  }
  const std::string uel = "\x1B%-12345X";
  EXPECT_EQ(ReadWholeFile(output),
            uel + "@PJL JOB NAME=\"job\"\r\n" + uel + "@PJL EOJ NAME=\"job\"\r\n" + uel);
}

TEST_F(GFileChannelTest, ReportsAFullDevice) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // Small: the bytes sit in the stream's buffer, and the failure shows when
  // the job ends and the file is flushed.
  {
    GFileChannel channel(u"/dev/full");
    ASSERT_EQ(channel.BeginJob(u"job", 0), 0);
    int32_t written = 0;
    EXPECT_EQ(WriteText(channel, "small", written), 0);
    EXPECT_EQ(channel.EndJob(), 1) << "a job that did not reach the file is no success";
  }
  // Larger than any stream buffer: the write itself fails.
  {
    GFileChannel channel(u"/dev/full");
    ASSERT_EQ(channel.BeginJob(u"job", 0), 0);
    int32_t written = 0;
    EXPECT_EQ(WriteText(channel, std::string(1 << 20, 'x'), written), 1);
    // No brackets were asked for, so the channel's count comes from this write alone and must
    // match the bytes it reports, even though it failed.
    EXPECT_EQ(static_cast<uint32_t>(written), channel.GetCount());
    EXPECT_EQ(channel.IsUsable(), 0);
  }
}

}  // namespace
