// GPassThroughBuffer: collects consecutive pass-through pieces with the same
// keys into one block, so that many small escapes become a single
// pass-through command (class 608) instead of one command each.
//
// The block is sent to the sink (SendPassThrough with key A as the kind and
// key B as the bundle flag, hold 1, direct 0) when the keys change, when the
// next piece would not fit, and on Flush, which the recorder calls before
// every other command. A piece above kLargestBuffered bytes (about half the
// block) is never buffered: what is buffered goes first, then the piece is
// sent on its own, so a large piece never costs two commands.
#pragma once

#include <array>
#include <cstdint>

#include "device/GDataStageBase.h"

class GPassThroughBuffer : public GDataStageBase {
 public:
  static constexpr uint32_t kCapacity = 11264;
  static constexpr uint16_t kLargestBuffered = 5631;

  // Empty.
  GPassThroughBuffer() = default;
  // Copies the owner, the sink, the block, the count and both keys.
  GPassThroughBuffer(const GPassThroughBuffer& other) = default;
  GPassThroughBuffer& operator=(const GPassThroughBuffer& other) = default;
  ~GPassThroughBuffer() override;

  // Nothing buffered: 0. Otherwise sends the block and empties it, returning
  // the sink's status; 501 (data kept) without a sink.
  int16_t Flush() override;
  // Buffers the piece (see above). A nonzero status from a flush on the way
  // is returned at once and the piece is not buffered. `data` may be null
  // only with length 0.
  int16_t Write(const uint8_t* data, uint16_t length, uint16_t keyA, uint32_t keyB) override;
  // Only pass-through commands (608).
  int Accepts(RWClassID classId) const override;
  int HasPendingData() const override { return count_ != 0; }

  uint32_t GetCount() const { return count_; }
  uint16_t GetKeyA() const { return keyA_; }
  uint32_t GetKeyB() const { return keyB_; }

 private:
  std::array<uint8_t, kCapacity> buffer_{};
  uint32_t count_ = 0;
  uint16_t keyA_ = 0;
  uint32_t keyB_ = 0;
};
