/*
 * Gathers pass-through bytes with equal keys in a fixed block and sends them to the sink as one
 * command. Write flushes on a key change, then sends a large piece directly or copies a small one
 * behind the bytes already held. The stored keys describe those bytes, so they change only while
 * the block is empty.
 */
#include "graphics/GPassThroughBuffer.h"

#include <cassert>
#include <cstring>

#include "foundation/GStatusCodes.h"
#include "graphics/GCommandRecorder.h"

namespace {

// The sink's flags for every block and large piece: keep the command out of
// the flush (it is the flushed data) and play it without starting a page.
constexpr int32_t kHold = 1;
constexpr int32_t kDirect = 0;

}  // namespace

GPassThroughBuffer::~GPassThroughBuffer() = default;

int16_t GPassThroughBuffer::Flush() {
  if (count_ < 1) return Status::kSuccess;
  GCommandRecorder* sink = GetSink();
  if (sink == nullptr) return Status::kNotSupported;
  // The count stays within kCapacity, 11264, so it fits in 16 bits.
  const uint16_t length = static_cast<uint16_t>(count_);
  // Emptied before the send, so a block whose send fails is not sent again.
  count_ = 0;
  return sink->SendPassThrough(buffer_.data(), length, keyA_, static_cast<int32_t>(keyB_), kHold,
                               kDirect);
}

int16_t GPassThroughBuffer::Write(const uint8_t* data, uint16_t length, uint16_t keyA,
                                  uint32_t keyB) {
  assert((data != nullptr || length == 0) && "pass-through data missing for a nonzero length");
  if (data == nullptr) length = 0;
  if (count_ != 0 && (keyA != keyA_ || keyB != keyB_)) {
    if (const int16_t status = Flush()) return status;
  }
  if (count_ == 0) {
    keyA_ = keyA;
    keyB_ = keyB;
  }
  if (length > kLargestBuffered) {
    if (const int16_t status = Flush()) return status;
    GCommandRecorder* sink = GetSink();
    if (sink == nullptr) return Status::kNotSupported;
    return sink->SendPassThrough(data, length, keyA, static_cast<int32_t>(keyB), kHold, kDirect);
  }
  // With 8000 bytes held, a piece of 4000 would make 12000, above 11264, so the 8000 go out and
  // the piece starts the next block.
  if (count_ + length > kCapacity) {
    if (const int16_t status = Flush()) return status;
  }
  if (length != 0) std::memcpy(buffer_.data() + count_, data, length);
  count_ += length;
  return Status::kSuccess;
}

int GPassThroughBuffer::Accepts(RWClassID classId) const {
  return classId == ClassId::GPassThroughCommand;
}
