/*
 * Checks the job states and PJL brackets of GJobChannel with a channel that keeps its bytes in
 * memory. BeginJob with 1 as its second argument writes kUel and a JOB line; EndJob then writes
 * kUel, an EOJ line and kUel again. With 0 neither writes anything. Fixture tests get their
 * channel through the process-wide port registry, while the state tests build it directly.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/GJobChannel.h"
#include "foundation/GPjlText.h"
#include "foundation/GPortHandler.h"
#include "foundation/GPortRegistry.h"

namespace {

const std::string kUel = "\x1B%-12345X";

// Collects what it is given; delivers at most `limit` bytes per write.
class GMemoryChannel : public GJobChannel {
 public:
  explicit GMemoryChannel(const RWWString& portName, size_t limit = SIZE_MAX)
      : GJobChannel(portName), limit_(limit) {}
  // A short write stores what fits and returns 5, a code unlike the 1 that BeginJob and EndJob
  // report. With a limit of 4, the 9 bytes of kUel leave 4 in the buffer.
  int16_t Write(const char* data, int32_t length, int32_t& written) override {
    const size_t taken = std::min(static_cast<size_t>(length), limit_);
    bytes.append(data, taken);
    written = static_cast<int32_t>(taken);
    return taken == static_cast<size_t>(length) ? 0 : 5;
  }
  int32_t IsUsable() override { return 1; }

  std::string bytes;

 private:
  size_t limit_;
};

// A channel capability no real handler has, so that the process-wide registry
// hands the test its own handler's channel.
constexpr uint32_t kTestCapability = 0x8000;

// Opens memory channels; stands in for the spooler provider.
class GMemoryHandler : public GPortHandler {
 public:
  // The caller owns the new channel; Job holds it in a unique_ptr.
  GJobChannel* OpenChannel(void*, const RWCString&, uint32_t, const RWWString& portName) override {
    return new GMemoryChannel(portName);
  }
  uint32_t GetCapabilityMask() const override { return kTestCapability | 3; }
};

class GJobChannelTest : public ::testing::Test {
 protected:
  GJobChannelTest() { EXPECT_EQ(GetPortRegistry().Register(&handler_, "Memory Spooler"), 0); }
  // This body runs before handler_ is destroyed, so the registry drops its pointer while the
  // handler still exists.
  ~GJobChannelTest() override { GetPortRegistry().Unregister("Memory Spooler"); }

  // Runs one bracketed job through a channel from the registry; its bytes.
  std::string Job(const char16_t* name, const std::string& data) {
    std::unique_ptr<GJobChannel> channel(
        GetPortRegistry().OpenChannel(nullptr, RWWString(u"FILE:"), kTestCapability));
    EXPECT_NE(channel, nullptr);
    // EXPECT_NE does not stop the function, and the ASSERT macros cannot be used in one that
    // returns a value, so a missing channel needs this explicit exit.
    if (!channel) return std::string();
    EXPECT_TRUE(channel->IsUsable());
    int32_t written = 0;
    EXPECT_EQ(channel->BeginJob(RWWString(name), 1), 0);
    EXPECT_EQ(channel->WriteString(RWCString(data), written), 0);
    EXPECT_EQ(written, static_cast<int32_t>(data.size()));
    EXPECT_EQ(channel->EndJob(), 0);
    EXPECT_EQ(channel->Close(), 0);
    // The cast relies on kTestCapability being offered by GMemoryHandler alone; a channel from
    // another handler would make it invalid.
    return static_cast<GMemoryChannel*>(channel.get())->bytes;
  }

  GMemoryHandler handler_;
};

TEST_F(GJobChannelTest, BracketsAJobOpenedThroughTheRegistry) {
  // The literal is split because a hex escape takes as many hex digits as follow it, and the E
  // would be read as part of the escape.
  EXPECT_EQ(Job(u"Quarterly report",
                "\x1B"
                "E page"),
            kUel + "@PJL JOB NAME=\"Quarterly report\"\r\n" +
                "\x1B"
                "E page" +
                kUel + "@PJL EOJ NAME=\"Quarterly report\"\r\n" + kUel);
}

TEST_F(GJobChannelTest, JobNameCannotLeaveItsQuotes) {
  // A name that tries to end the quotes, start a new PJL line and escape to
  // another language.
  const std::string bytes = Job(u"a\"\r\n@PJL SET X=1\x1B%-12345X\tz", "data");
  // Replacement is one for one: the quote becomes an apostrophe, while CR, LF, escape and tab each
  // become one blank. The PJL text stays, but only as part of the quoted name.
  const std::string name = "a'  @PJL SET X=1 %-12345X z";
  EXPECT_EQ(bytes, kUel + "@PJL JOB NAME=\"" + name + "\"\r\n" + "data" + kUel +
                       "@PJL EOJ NAME=\"" + name + "\"\r\n" + kUel);
}

TEST(GPjlTextTest, FiltersQuotesAndControlBytesOnly) {
  struct Case {
    const char* edge;
    std::string text;
    std::string expected;
  };
  // The NUL case needs its length of 5, or the string would end after the x. Bytes from 0x80 up
  // must pass unchanged, or the UTF-8 letters would be broken.
  const Case cases[] = {
      {"plain text unchanged", "Letter (2).doc", "Letter (2).doc"},
      {"double quote becomes apostrophe", "say \"hi\"", "say 'hi'"},
      {"line breaks become blanks", "a\r\nb", "a  b"},
      {"escape, NUL and DEL become blanks",
       std::string("\x1B"
                   "x\0y\x7F",
                   5),
       " x y "},
      {"multibyte characters pass",
       "Gr\xC3\xBC\xC3\x9F"
       "e",
       "Gr\xC3\xBC\xC3\x9F"
       "e"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    EXPECT_EQ(FilterPjlQuotedText(RWCString(c.text)).str(), c.expected);
  }
}

TEST(GJobChannelStateTest, WithoutPjlNothingIsWritten) {
  GMemoryChannel channel(u"LPT1:");
  EXPECT_EQ(channel.IsOutsideJob(), 1);
  EXPECT_EQ(channel.BeginJob(u"doc", 0), 0);
  EXPECT_EQ(channel.IsOutsideJob(), 0);
  EXPECT_TRUE(channel.IsInJob());
  EXPECT_EQ(channel.EndJob(), 0);
  EXPECT_EQ(channel.IsOutsideJob(), 1);
  EXPECT_EQ(channel.bytes, "");
  EXPECT_EQ(channel.GetCount(), 0u);
  EXPECT_EQ(channel.GetPortName(), RWWString(u"LPT1:"));
}

TEST(GJobChannelStateTest, EmptyNameGivesAdjacentQuotes) {
  GMemoryChannel channel(u"x");
  EXPECT_EQ(channel.BeginJob(u"", 1), 0);
  EXPECT_EQ(channel.bytes, kUel + "@PJL JOB NAME=\"\"\r\n");
}

TEST(GJobChannelStateTest, CallsInTheWrongStateChangeNothing) {
  GMemoryChannel channel(u"x");
  EXPECT_EQ(channel.EndJob(), 1) << "not in a job";
  EXPECT_EQ(channel.BeginJob(u"first", 1), 0);
  // This snapshot shows that the refused second BeginJob adds no bytes, and later which bytes
  // Close adds.
  const std::string afterBegin = channel.bytes;
  EXPECT_EQ(channel.BeginJob(u"second", 1), 1);
  EXPECT_EQ(channel.bytes, afterBegin);
  EXPECT_EQ(channel.GetJobName(), RWCString("first"));

  EXPECT_EQ(channel.Close(), 0) << "close ends the open job first";
  EXPECT_EQ(channel.bytes, afterBegin + kUel + "@PJL EOJ NAME=\"first\"\r\n" + kUel);
  EXPECT_EQ(channel.GetState(), GJobChannel::kClosed);
  EXPECT_EQ(channel.BeginJob(u"third", 0), 1) << "closed for good";
  EXPECT_EQ(channel.EndJob(), 1);
  // Closing a closed channel succeeds, although BeginJob and EndJob on it both fail.
  EXPECT_EQ(channel.Close(), 0);
}

TEST(GJobChannelStateTest, CloseWhenIdleWritesNothing) {
  GMemoryChannel channel(u"x");
  EXPECT_EQ(channel.Close(), 0);
  EXPECT_EQ(channel.bytes, "");
  EXPECT_EQ(channel.GetState(), GJobChannel::kClosed);
}

TEST(GJobChannelStateTest, ShortBracketWritesFailButKeepTheStateMachineGoing) {
  GMemoryChannel channel(u"x", 4);
  EXPECT_EQ(channel.BeginJob(u"doc", 1), 1);
  EXPECT_TRUE(channel.IsInJob()) << "the job is begun even so";
  EXPECT_EQ(channel.EndJob(), 1);
  EXPECT_FALSE(channel.IsInJob());
  // Each bracket stops at its first short write: BeginJob leaves 4 bytes of kUel without a JOB
  // line, and EndJob leaves 4 more.
  EXPECT_EQ(channel.bytes, kUel.substr(0, 4) + kUel.substr(0, 4));
}

}  // namespace
