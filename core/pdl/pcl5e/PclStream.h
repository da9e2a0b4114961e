// PclStream: the PCL 5e back end's byte stream.
//
// A caller-sized buffer (the back end asks for 8192 bytes) that hands its
// filled part to an output sink, procedural like the PCL XL stream: one
// record and functions that take it first. Bytes go in one at a time or as
// runs; a run is copied in chunks of what is free. Before a byte is stored
// into a full buffer the sink is called with the filled part and must empty
// the buffer (the back end's sink does); the stream never calls the sink
// after the last byte of a put, so a command's bytes stay buffered until the
// buffer fills or the back end flushes.
//
// Errors: a stream whose error code is nonzero drops every byte put into it.
// Creation is the only source of errors; write failures of the job channel
// are the sink's to record.
#pragma once

#include <cstdint>

#include "device/GOutputSink.h"

struct PclStream : GOutputBuffer {
  // The stream's own error codes (`error`), the PCL XL stream's numbers for
  // the same failures. They are negative, so that none is taken for a status
  // of the class library (GStatusCodes.h, 0 and up).
  enum Error : int16_t {
    kOk = kBufferOk,
    kOutOfMemory = kBufferOutOfMemory,
    kZeroBufferSize = kBufferZeroSize,
    kNoSink = kBufferNoSink,
  };

  uint16_t errorCount = 0;

  // A new stream with a `size`-byte buffer, or null: no sink (-8), size 0
  // or less (-5), no memory (-4); the reason goes to `*reason` when given.
  static PclStream* Create(int32_t size, GOutputSink* sink, uint32_t userValue,
                           int16_t* reason = nullptr);
  // Frees the buffer and the record without flushing; the total byte count
  // (0 for null).
  static int32_t Destroy(PclStream* stream);
  // Hands the filled part of the buffer to the sink and empties the buffer.
  static void Flush(PclStream* stream);
  static void PutByte(PclStream* stream, uint8_t byte);
  static void PutBytes(PclStream* stream, const uint8_t* data, uint32_t length);
};
