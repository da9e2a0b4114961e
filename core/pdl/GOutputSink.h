// GOutputSink: where a back end's stream writer hands its filled buffer.
//
// Every back end formats its output into a stream record with a fixed buffer
// (GOutputBuffer). The stream never writes to the job channel itself: when
// its buffer is full, or when the back end flushes it, it calls WriteBlock on
// its sink, which is the back end itself (a second base next to the device
// base). The sink writes the block to the back end's job channel, keeps the
// first write failure as the pending status and empties the buffer, whether
// or not the block reached the channel, so the writer can go on filling.
//
// After a failed write no further byte reaches the channel: the back end goes
// on formatting and its device operation reports the failure once
// (TakePendingStatus). ResetSink, called when the back end starts the next
// job, makes the sink good again, so a back end that is kept between jobs
// never silently writes nothing.
#pragma once

#include <cstdint>

class GJobChannel;

// The buffer part of a stream record: the stream writers derive their
// records from it, so one sink serves them all.
struct GOutputBuffer {
  uint8_t* buffer = nullptr;
  int32_t size = 0;
  int32_t free = 0;
  uint8_t* cursor = nullptr;
  uint8_t* end = nullptr;
  // Every byte ever put into the stream.
  int32_t total = 0;

  // Free = size, cursor at the start.
  void Empty() {
    free = size;
    cursor = buffer;
  }
  int32_t Used() const { return size - free; }
};

class GOutputSink {
 public:
  GOutputSink() = default;
  GOutputSink(const GOutputSink&) = default;
  GOutputSink& operator=(const GOutputSink&) = default;
  virtual ~GOutputSink();

  // Takes `length` bytes at `data` (the filled part of `stream`'s buffer).
  // A length of 0 does nothing at all. While the channel is good the block
  // goes to the channel; a nonzero write result clears the channel-good flag
  // and becomes the pending status; else the block is dropped. Then the
  // stream's buffer is emptied.
  virtual void WriteBlock(GOutputBuffer* stream, uint32_t userValue, const uint8_t* data,
                          int32_t length);

  // The pending status (the first failed write's), which is cleared.
  int16_t TakePendingStatus();
  int16_t PeekPendingStatus() const { return pendingStatus_; }
  int32_t IsChannelGood() const { return channelGood_; }
  // Good again, nothing pending: for the start of the next job.
  void ResetSink();

 protected:
  // The channel blocks go to; null drops them.
  virtual GJobChannel* GetSinkChannel() = 0;
  // For a restored back end: the stored channel-good flag and pending status.
  void RestoreSinkState(int32_t channelGood, int16_t pendingStatus) {
    channelGood_ = channelGood;
    pendingStatus_ = pendingStatus;
  }

 private:
  int32_t channelGood_ = 1;
  int16_t pendingStatus_ = 0;
};
