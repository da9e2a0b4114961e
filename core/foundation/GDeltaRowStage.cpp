/*
 * Turns the source stage's rows into delta rows. Prepare sizes the buffers and clears the seed;
 * after that each Fetch pulls one row into input_ and EncodeRow writes its changes. Each row is
 * encoded against the seed the one before it left, so the order of the rows matters.
 */
#include "foundation/GDeltaRowStage.h"

#include <algorithm>

namespace {

constexpr uint32_t kMaxRun = 8;
// Offsets up to this fit in the command byte; 31 says that more bytes follow.
constexpr uint32_t kMaxShortOffset = 30;
constexpr uint32_t kOffsetEscape = 31;

}  // namespace

int GDeltaRowStage::Prepare() {
  ready_ = 0;
  if (source_ == nullptr) return 0;
  rowBytes_ = SourceRowBytes();
  // Sized for both users: the source may fill its whole buffer size, and EncodeRow reads rowBytes_
  // bytes.
  input_.assign(std::max(source_->GetBufferSize(), rowBytes_), 0);
  seed_.assign(rowBytes_, 0);
  ready_ = 1;
  return 1;
}

uint32_t GDeltaRowStage::GetBufferSize() const { return rowBytes_ + (rowBytes_ + 7) / 8; }

int GDeltaRowStage::Fetch(uint8_t* buffer, int16_t& rowNumber, uint32_t& length,
                          uint8_t& repeatCount, uint8_t& rowStep) {
  length = 0;
  if (!ready_) return 0;
  const int result = source_->Fetch(input_.data(), rowNumber, length, repeatCount, rowStep);
  // An empty row bypasses the encoder, so the seed stays as it was.
  if (length == 0) return result;
  length = EncodeRow(input_.data(), buffer);
  return result;
}

uint32_t GDeltaRowStage::EncodeRow(const uint8_t* row, uint8_t* out) {
  uint32_t position = 0;
  uint32_t offset = 0;
  uint32_t i = 0;
  while (i < rowBytes_) {
    if (row[i] == seed_[i]) {
      ++offset;
      ++i;
      continue;
    }
    const uint32_t start = i;
    uint32_t count = 0;
    // Ten changed bytes at the row's start go out as 0xE0 with 8 bytes, then 0x20 with 2.
    while (i < rowBytes_ && count < kMaxRun && row[i] != seed_[i]) {
      seed_[i] = row[i];
      ++i;
      ++count;
    }
    const uint8_t command = static_cast<uint8_t>((count - 1) << 5);
    if (offset <= kMaxShortOffset) {
      out[position++] = static_cast<uint8_t>(command | offset);
    } else {
      out[position++] = static_cast<uint8_t>(command | kOffsetEscape);
      // Offset 300 leaves 269, written as 255 and 14; offset 31 leaves 0 and still writes one byte
      // of 0.
      const uint32_t rest = offset - kOffsetEscape;
      for (uint32_t k = 0; k < rest / 255; ++k) out[position++] = 255;
      out[position++] = static_cast<uint8_t>(rest % 255);
    }
    for (uint32_t k = 0; k < count; ++k) {
      const uint8_t byte = row[start + k];
      out[position++] = invert_ ? static_cast<uint8_t>(~byte) : byte;
    }
    offset = 0;
  }
  return position;
}
