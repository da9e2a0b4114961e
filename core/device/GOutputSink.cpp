/*
 * Moves filled stream buffers to a job channel: the buffer flushes itself into WriteBlock, which
 * writes the block, notes a failure and empties the buffer. After a failure, blocks are discarded
 * until the sink is made good again.
 */
#include "device/GOutputSink.h"

#include "foundation/GJobChannel.h"
#include "foundation/GStatusCodes.h"

void GOutputBuffer::FlushToSink() {
  if (sink != nullptr) sink->WriteBlock(this, userValue, buffer, Used());
  Empty();
}

bool GOutputBuffer::FlushForRoom(int32_t count) {
  // Relies on WriteBlock to empty the buffer; with no sink nothing is freed and the answer is
  // false. With size 512 and 3 free, a request for 8 hands over 509 bytes.
  if (sink != nullptr) sink->WriteBlock(this, userValue, buffer, Used());
  return free >= count;
}

int16_t GOutputBuffer::Open(int32_t bufferSize, GOutputSink* target, uint32_t value) {
  buffer = new (std::nothrow) uint8_t[static_cast<size_t>(bufferSize)];
  if (buffer == nullptr) return kBufferOutOfMemory;
  size = bufferSize;
  end = buffer + bufferSize;
  total = 0;
  sink = target;
  userValue = value;
  Empty();
  return kBufferOk;
}

void GOutputBuffer::Close() {
  delete[] buffer;
  buffer = cursor = end = nullptr;
  size = free = 0;
}

GOutputSink::~GOutputSink() = default;

void GOutputSink::WriteBlock(GOutputBuffer* stream, uint32_t, const uint8_t* data, int32_t length) {
  if (length <= 0) return;
  if (channelGood_ != 0) {
    GJobChannel* channel = GetSinkChannel();
    int16_t status = Status::kSuccess;
    if (channel == nullptr) {
      // A back end without a channel has nowhere to deliver: the job fails
      // rather than losing its bytes unnoticed.
      status = Status::kFailed;
    } else {
      int32_t written = 0;
      status = channel->Write(reinterpret_cast<const char*>(data), length, written);
    }
    if (status != 0) {
      channelGood_ = 0;
      // A status not yet taken is kept, so the first failure is the one reported.
      if (pendingStatus_ == 0) pendingStatus_ = status;
    }
  }
  if (stream != nullptr) stream->Empty();
}

void GOutputSink::ResetSink() {
  channelGood_ = 1;
  pendingStatus_ = 0;
}
