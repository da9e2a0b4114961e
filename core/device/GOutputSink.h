// GOutputSink: where a back end's stream writer hands its filled buffer.
//
// Every back end formats its output into a stream record with a fixed buffer
// (GOutputBuffer). The stream never writes to the job channel itself: when
// its buffer is full, or when the back end flushes it, it calls WriteBlock on
// its sink, which is the back end itself (the printer-language device base,
// GPdlDeviceBase, is a sink). The sink writes the block to the back end's
// job channel, keeps the first write failure as the pending status and
// empties the buffer, whether or not the block reached the channel, so the
// writer can go on filling.
//
// After a failed write no further byte reaches the channel: the back end goes
// on formatting and its device operation reports the failure once
// (TakePendingStatus). ResetSink, called when the back end starts the next
// job, makes the sink good again, so a back end that is kept between jobs
// never silently writes nothing.
#pragma once

#include <cstdint>
#include <new>

class GJobChannel;
class GOutputSink;

// The buffer part of a stream record: the stream writers derive their
// records from it, so one sink serves them all. It owns what every writer
// needs around its bytes (the buffer, the sink, creation, destruction and
// flushing); a derived record adds only its encoding.
struct GOutputBuffer {
  // Creation failures, shared by the stream records. They are negative, so
  // that none is taken for a status of the class library (GStatusCodes.h, 0
  // and up); a record's own error enum repeats them under its names.
  static constexpr int16_t kBufferOk = 0;
  static constexpr int16_t kBufferOutOfMemory = -4;
  static constexpr int16_t kBufferZeroSize = -5;
  static constexpr int16_t kBufferNoSink = -8;

  uint8_t* buffer = nullptr;
  int32_t size = 0;
  int32_t free = 0;
  uint8_t* cursor = nullptr;
  uint8_t* end = nullptr;
  // Every byte ever put into the stream.
  int32_t total = 0;
  // Nonzero: the record failed and drops every byte put into it.
  int16_t error = 0;
  GOutputSink* sink = nullptr;
  // Handed back to the sink with each block.
  uint32_t userValue = 0;

  // Free = size, cursor at the start.
  void Empty() {
    free = size;
    cursor = buffer;
  }
  int32_t Used() const { return size - free; }

  // Hands the filled part of the buffer to the sink (none: dropped) and
  // empties the buffer.
  void FlushToSink();
  // True when `count` bytes (at most the buffer's size) are free, after
  // handing the filled buffer to the sink if fewer were.
  bool MakeFree(int32_t count) { return free >= count || FlushForRoom(count); }
  // Stores one byte; the caller made room.
  void Store(uint8_t byte) {
    *cursor++ = byte;
    --free;
    ++total;
  }

  // A new record of type `Stream` with a `size`-byte buffer, or null: no
  // sink, size 0 or less, no memory (the reason goes to `*reason` when
  // given). Destroy frees the buffer and the record without flushing and
  // answers the total byte count (0 for null).
  template <class Stream>
  static Stream* Create(int32_t size, GOutputSink* sink, uint32_t userValue, int16_t* reason);
  template <class Stream>
  static int32_t Destroy(Stream* stream);

 private:
  // MakeFree when fewer than `count` bytes are free.
  bool FlushForRoom(int32_t count);
  // The buffer of a new record; the creation failure or kBufferOk.
  int16_t Open(int32_t bufferSize, GOutputSink* target, uint32_t value);
  void Close();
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
  int16_t TakePendingStatus() {
    const int16_t status = pendingStatus_;
    pendingStatus_ = 0;
    return status;
  }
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

template <class Stream>
Stream* GOutputBuffer::Create(int32_t size, GOutputSink* sink, uint32_t userValue,
                              int16_t* reason) {
  int16_t status = kBufferOk;
  Stream* stream = nullptr;
  if (sink == nullptr) {
    status = kBufferNoSink;
  } else if (size <= 0) {
    status = kBufferZeroSize;
  } else {
    stream = new (std::nothrow) Stream;
    if (stream == nullptr) {
      status = kBufferOutOfMemory;
    } else {
      status = stream->Open(size, sink, userValue);
      if (status != kBufferOk) {
        delete stream;
        stream = nullptr;
      }
    }
  }
  if (reason != nullptr) *reason = status;
  return stream;
}

template <class Stream>
int32_t GOutputBuffer::Destroy(Stream* stream) {
  if (stream == nullptr) return 0;
  const int32_t count = stream->total;
  stream->Close();
  delete stream;
  return count;
}
