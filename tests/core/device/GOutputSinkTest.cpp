// The back ends' output sink: blocks reach the channel until a write fails,
// the failure is reported once, and the next job starts with a good sink.
#include <gtest/gtest.h>

#include <string>

#include "device/GOutputSink.h"
#include "foundation/GJobChannel.h"
#include "pdl/pclxl/XLStream.h"
#include "rw/RWWString.h"

namespace {

class FailingChannel : public GJobChannel {
 public:
  FailingChannel() : GJobChannel(RWWString(u"test")) {}
  int16_t Write(const char* data, int32_t length, int32_t& written) override {
    ++writes;
    if (writes == failOn) {
      written = 0;
      return 9;
    }
    bytes.append(data, static_cast<size_t>(length));
    written = length;
    return 0;
  }
  int32_t IsUsable() override { return 1; }
  int writes = 0;
  int failOn = 2;
  std::string bytes;
};

class ChannelSink : public GOutputSink {
 public:
  explicit ChannelSink(GJobChannel* channel) : channel_(channel) {}

 protected:
  GJobChannel* GetSinkChannel() override { return channel_; }

 private:
  GJobChannel* channel_;
};

TEST(GOutputSink, FirstFailureIsReportedOnceAndLaterBlocksDropped) {
  FailingChannel channel;
  ChannelSink sink(&channel);
  XLStream* stream = XLStream::Create(4, &sink, 0);
  const uint8_t data[] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'};

  // An empty flush writes nothing.
  XLStream::Flush(stream);
  EXPECT_EQ(channel.writes, 0);

  XLStream::PutRawBytes(stream, data, 4);
  XLStream::Flush(stream);
  EXPECT_EQ(sink.TakePendingStatus(), 0);
  XLStream::PutRawBytes(stream, data + 4, 6);  // the second block fails
  XLStream::Flush(stream);
  EXPECT_EQ(channel.bytes, "abcd");
  EXPECT_EQ(channel.writes, 2);
  EXPECT_EQ(sink.IsChannelGood(), 0);
  EXPECT_EQ(sink.TakePendingStatus(), 9);
  EXPECT_EQ(sink.TakePendingStatus(), 0);
  EXPECT_EQ(stream->free, stream->size);

  // The next job starts with a good sink.
  sink.ResetSink();
  XLStream::PutRawBytes(stream, data, 2);
  XLStream::Flush(stream);
  EXPECT_EQ(channel.bytes, "abcdab");
  XLStream::Destroy(stream);
}

}  // namespace
