#include "foundation/GPackBitsStage.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kMaxPacket = 128;

}  // namespace

int GPackBitsStage::Prepare() {
  ready_ = 0;
  if (source_ == nullptr) return 0;
  rowBytes_ = SourceRowBytes();
  fill_ = FillCount(rowBytes_);
  input_.assign(std::max(source_->GetBufferSize(), rowBytes_), 0);
  ready_ = 1;
  return 1;
}

uint32_t GPackBitsStage::EncodedBound(uint32_t rowBytes, uint32_t fill) {
  const uint32_t padded = rowBytes + fill;
  return std::max(rowBytes + (rowBytes + 126) / 127 + (fill != 0 ? 2 : 0),
                  padded + (padded + 126) / 127);
}

uint32_t GPackBitsStage::GetBufferSize() const { return EncodedBound(rowBytes_, fill_); }

int GPackBitsStage::Fetch(uint8_t* buffer, int16_t& rowNumber, uint32_t& length,
                          uint8_t& repeatCount, uint8_t& rowStep) {
  length = 0;
  if (!ready_) return 0;
  const int result = source_->Fetch(input_.data(), rowNumber, length, repeatCount, rowStep);
  if (length == 0) return result;
  length = EncodeRow(input_.data(), buffer);
  return result;
}

uint32_t GPackBitsStage::EncodeRow(const uint8_t* row, uint8_t* out) const {
  // States: no open packet; a literal of one byte; a literal of two or more;
  // a literal ending in a pair of equal bytes; a repeat.
  enum class State { kNone, kSingle, kLiteral, kLiteralPair, kRepeat };
  State state = State::kNone;
  uint32_t position = 0;  // end of the output so far
  uint32_t header = 0;    // where the open packet's header is
  uint32_t count = 0;     // bytes of the open literal, or copies of the open repeat
  uint8_t last = 0;
  const uint32_t total = rowBytes_ + fill_;
  for (uint32_t i = 0; i < total; ++i) {
    uint8_t byte = 0;
    if (i < rowBytes_) byte = invert_ ? static_cast<uint8_t>(~row[i]) : row[i];
    const bool same = state != State::kNone && byte == last;
    last = byte;
    switch (state) {
      case State::kNone:
        header = position;
        out[position++] = 0;
        out[position++] = byte;
        count = 1;
        state = State::kSingle;
        break;
      case State::kSingle:
        if (same) {
          out[header] = 0xFF;
          count = 2;
          state = State::kRepeat;
        } else {
          out[position++] = byte;
          count = 2;
          out[header] = 1;
          state = State::kLiteral;
        }
        break;
      case State::kLiteral:
        out[position++] = byte;
        out[header] = static_cast<uint8_t>(count++);
        if (same) {
          state = State::kLiteralPair;
        } else if (count == kMaxPacket) {
          state = State::kNone;
        }
        break;
      case State::kLiteralPair:
        if (same) {
          // The pair and this byte become a repeat of 3 where the pair began.
          count -= 2;
          out[header] = static_cast<uint8_t>(count - 1);
          header = position - 2;
          out[header] = 0xFE;
          out[header + 1] = byte;
          position = header + 2;
          count = 3;
          state = State::kRepeat;
        } else if (count == kMaxPacket) {
          header = position;
          out[position++] = 0;
          out[position++] = byte;
          count = 1;
          state = State::kSingle;
        } else {
          out[position++] = byte;
          out[header] = static_cast<uint8_t>(count++);
          state = count == kMaxPacket ? State::kNone : State::kLiteral;
        }
        break;
      case State::kRepeat:
        if (same) {
          ++count;
          out[header] = static_cast<uint8_t>(1 - static_cast<int32_t>(count));
          if (count == kMaxPacket) state = State::kNone;
        } else {
          header = position;
          out[position++] = 0;
          out[position++] = byte;
          count = 1;
          state = State::kSingle;
        }
        break;
    }
    // A repeat takes the rest of its run of equal row bytes at once.
    if (state == State::kRepeat && i + 1 < rowBytes_) {
      const uint32_t limit = std::min(rowBytes_ - (i + 1), kMaxPacket - count);
      const uint8_t value = row[i];
      const uint64_t eight = 0x0101010101010101ULL * value;
      uint32_t run = 0;
      // Eight bytes at a time, then byte by byte.
      for (uint64_t word = 0; run + 8 <= limit; run += 8) {
        std::memcpy(&word, row + i + 1 + run, sizeof word);
        if (word != eight) break;
      }
      while (run < limit && row[i + 1 + run] == value) ++run;
      if (run != 0) {
        i += run;
        count += run;
        out[header] = static_cast<uint8_t>(1 - static_cast<int32_t>(count));
        if (count == kMaxPacket) state = State::kNone;
      }
    }
  }
  return position;
}
