// The "Basic Spooler" provider and the file channel: which channel a document
// gets with and without a printer handle, registration with the port
// registry, the provider's persisted form, and the file channel's call order,
// truncation, PJL brackets and failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "assembly/GOSFactoryUser.h"
#include "foundation/GFileChannel.h"
#include "foundation/GPortRegistry.h"
#include "pdl/GSpoolerProvider.h"
#include "rw/RWvstream.h"
#include "tests/support/ScopedEnvironment.h"

namespace {

namespace fs = std::filesystem;

RWWString Wide(const fs::path& path) { return RWWString(RWUtf8ToUtf16(path.string())); }

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int16_t WriteText(GJobChannel& channel, const std::string& text, int32_t& written) {
  return channel.Write(text.data(), static_cast<int32_t>(text.size()), written);
}

class GSpoolerProviderTest : public ::testing::Test {
 protected:
  const fs::path& Root() const { return root_.Path(); }

  GOSFactory* installed_ = InstallUserOSFactory();
  ScopedSettingsRoot root_;
};

TEST_F(GSpoolerProviderTest, RegisteredProviderOpensASpoolerChannelWithAHandleAndAFileWithout) {
  GPortRegistry& registry = GetPortRegistry();
  GSpoolerProvider provider;
  ASSERT_EQ(registry.Register(&provider, GSpoolerProvider::kRegisteredName), 0);
  EXPECT_EQ(registry.FindHandler("Basic Spooler"), &provider);
  EXPECT_EQ(registry.Register(&provider, "Basic Spooler"), 1) << "the name is taken";

  // With a printer handle: the services object's spooler, which here keeps
  // each port's job in the port's file.
  int printerHandle = 0;
  std::unique_ptr<GJobChannel> spooled(
      provider.OpenChannel(&printerHandle, "Basic Spooler", 3, u"LPT1:"));
  ASSERT_NE(spooled, nullptr);
  EXPECT_EQ(spooled->BeginJob(u"Letter", 0), 0);
  int32_t written = 0;
  EXPECT_EQ(WriteText(*spooled, "to the spooler", written), 0);
  EXPECT_EQ(spooled->EndJob(), 0);
  EXPECT_EQ(ReadFile(GOSFactoryUser::SpoolerFilePathFor(u"LPT1:")), "to the spooler");

  // Without one, through the registry: the file the output name names.
  const fs::path output = Root() / "job.prn";
  std::unique_ptr<GJobChannel> file(registry.OpenChannel(nullptr, Wide(output), 3));
  ASSERT_NE(file, nullptr);
  EXPECT_NE(dynamic_cast<GFileChannel*>(file.get()), nullptr);
  EXPECT_EQ(file->GetPortName(), Wide(output));
  EXPECT_EQ(file->BeginJob(u"Letter", 0), 0);
  EXPECT_EQ(WriteText(*file, "to the file", written), 0);
  EXPECT_EQ(file->EndJob(), 0);
  EXPECT_EQ(ReadFile(output), "to the file");
  EXPECT_EQ(ReadFile(GOSFactoryUser::SpoolerFilePathFor(u"LPT1:")), "to the spooler");

  EXPECT_EQ(registry.Unregister("Basic Spooler"), 0);
  EXPECT_EQ(registry.FindHandler("Basic Spooler"), nullptr);
}

TEST_F(GSpoolerProviderTest, WithoutAServicesObjectAHandleGetsNoChannel) {
  GOSFactory* services = GetOSFactory();
  SetOSFactory(nullptr);
  GSpoolerProvider provider;
  int printerHandle = 0;
  std::unique_ptr<GJobChannel> channel(provider.OpenChannel(&printerHandle, "", 3, u"LPT1:"));
  SetOSFactory(services);
  EXPECT_EQ(channel, nullptr);
}

TEST_F(GSpoolerProviderTest, PersistedFormIsThePortHandlersFollowedByVersionOne) {
  GSpoolerProvider provider;
  EXPECT_EQ(provider.GetCapabilityMask(), 3u);
  for (const RWClassID kind :
       {ClassId::GSpoolerProvider, ClassId::GPortHandler, ClassId::GObjectBase})
    EXPECT_TRUE(provider.IsKindOf(kind)) << kind;
  EXPECT_FALSE(provider.IsKindOf(ClassId::GPeripheralBase));

  std::ostringstream bytes;
  {
    RWbostream stream(bytes);
    provider.saveGuts(stream);
  }
  const std::string guts = bytes.str();
  ASSERT_EQ(guts.size(), provider.binaryStoreSize());
  ASSERT_GE(guts.size(), 8u);
  EXPECT_EQ(guts.substr(guts.size() - 8), std::string("\1\0\0\0\1\0\0\0", 8))
      << "the port handler's version word, then the provider's";
}

// --- The file channel -------------------------------------------------------

TEST_F(GSpoolerProviderTest, FileChannelTruncatesAndWritesTheJobBinaryWithItsBrackets) {
  const fs::path output = Root() / "job.prn";
  std::ofstream(output, std::ios::binary) << std::string(100, 'x');

  GFileChannel channel(Wide(output));
  EXPECT_EQ(channel.IsUsable(), 1);
  int32_t written = 7;
  EXPECT_EQ(WriteText(channel, "early", written), 1) << "no writes before the job";
  EXPECT_EQ(written, 0);

  ASSERT_EQ(channel.BeginJob(u"Q\"1", 1), 0);
  EXPECT_EQ(ReadFile(output), "") << "the old content is gone at once";
  const std::string data("a\r\nb\0c\x1A", 7);
  EXPECT_EQ(WriteText(channel, data, written), 0);
  EXPECT_EQ(written, 7);
  EXPECT_EQ(channel.EndJob(), 0);
  EXPECT_EQ(channel.GetState(), GJobChannel::kIdle);

  const std::string uel = "\x1B%-12345X";
  const std::string begin = uel + "@PJL JOB NAME=\"Q'1\"\r\n";
  const std::string end = uel + "@PJL EOJ NAME=\"Q'1\"\r\n" + uel;
  EXPECT_EQ(ReadFile(output), begin + data + end);
  EXPECT_EQ(channel.GetCount(), begin.size() + data.size() + end.size())
      << "the count holds every byte, brackets included";

  // A second job on the same channel starts the file and the count afresh.
  ASSERT_EQ(channel.BeginJob(u"again", 0), 0);
  EXPECT_EQ(WriteText(channel, "two", written), 0);
  EXPECT_EQ(channel.EndJob(), 0);
  EXPECT_EQ(ReadFile(output), "two");
  EXPECT_EQ(channel.GetCount(), 3u);
}

TEST_F(GSpoolerProviderTest, FileChannelThatCannotCreateItsFileStaysIdle) {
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
    EXPECT_EQ(channel.IsUsable(), 0) << c.edge;
    int32_t written = 5;
    EXPECT_EQ(WriteText(channel, "data", written), 1) << c.edge;
    EXPECT_EQ(written, 0) << c.edge;
    EXPECT_EQ(channel.EndJob(), 1) << c.edge;
  }
  EXPECT_FALSE(fs::exists(Root() / "missing"));
}

TEST_F(GSpoolerProviderTest, FileChannelCloseAbortsWithoutTheEndBracket) {
  const fs::path output = Root() / "aborted.prn";
  GFileChannel channel(Wide(output));
  ASSERT_EQ(channel.BeginJob(u"job", 1), 0);
  int32_t written = 0;
  EXPECT_EQ(WriteText(channel, "page", written), 0);
  EXPECT_EQ(channel.Close(), 0);
  EXPECT_EQ(channel.GetState(), GJobChannel::kClosed);
  EXPECT_EQ(ReadFile(output), "\x1B%-12345X@PJL JOB NAME=\"job\"\r\npage");

  EXPECT_EQ(WriteText(channel, "late", written), 1);
  EXPECT_EQ(written, 0);
  EXPECT_EQ(channel.BeginJob(u"job", 0), 1) << "closed for good";
}

TEST_F(GSpoolerProviderTest, FileChannelDestroyedInAJobEndsIt) {
  const fs::path output = Root() / "dropped.prn";
  {
    GFileChannel channel(Wide(output));
    ASSERT_EQ(channel.BeginJob(u"job", 1), 0);
  }
  const std::string uel = "\x1B%-12345X";
  EXPECT_EQ(ReadFile(output),
            uel + "@PJL JOB NAME=\"job\"\r\n" + uel + "@PJL EOJ NAME=\"job\"\r\n" + uel);
}

TEST_F(GSpoolerProviderTest, FileChannelReportsAFullDevice) {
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
    EXPECT_EQ(static_cast<uint32_t>(written), channel.GetCount());
    EXPECT_EQ(channel.IsUsable(), 0);
  }
}

}  // namespace
