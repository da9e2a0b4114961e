/*
 * Fits rows pulled from a source stage to the destination rectangle's size by repeating or
 * dropping pixels and rows, without blending. Prepare must succeed before Fetch delivers rows or
 * SkipRows moves the source. Fetch passes over source rows when reducing, pulls one row, and
 * reports vertical enlargement as a repeat count; a row whose width changes goes through input_ on
 * its way to the caller's buffer. verticalRemainder_ carries the leftover fraction between Fetch
 * and SkipRows, so both must round alike.
 */
#include "foundation/GScalingStage.h"

#include <algorithm>
#include <cstring>

namespace {

// Rounds up to whole bytes: 10 pixels of 1 bit take 2 bytes.
uint32_t RowBytes(uint32_t depth, uint32_t width) { return (depth * width + 7) / 8; }

// Packed pixels start at the high bits: at 1 bit, pixel 10 is byte 1 shifted right by 5; at 4
// bits, odd pixels are the low half.
uint8_t ReadPixel(const uint8_t* row, uint32_t index, uint32_t depth) {
  switch (depth) {
    case 1:
      return (row[index >> 3] >> (7 - (index & 7))) & 0x01;
    case 4:
      return (row[index >> 1] >> ((index & 1) ? 0 : 4)) & 0x0F;
    default:
      return row[index];
  }
}

// 1- and 4-bit rows are written into a zeroed row.
void WritePixel(uint8_t* row, uint32_t index, uint32_t depth, uint8_t pixel) {
  switch (depth) {
    case 1:
      row[index >> 3] = static_cast<uint8_t>(row[index >> 3] | (pixel << (7 - (index & 7))));
      break;
    case 4:
      row[index >> 1] = static_cast<uint8_t>(row[index >> 1] | (pixel << ((index & 1) ? 0 : 4)));
      break;
    default:
      row[index] = pixel;
      break;
  }
}

}  // namespace

int GScalingStage::Prepare() {
  ready_ = 0;
  if (source_ == nullptr) return 0;
  rowCounter_ = 0;
  source_->GetRect(sourceRect_);
  sourceWidth_ = sourceRect_.GetRight() - sourceRect_.GetLeft();
  sourceHeight_ = sourceRect_.GetBottom() - sourceRect_.GetTop();
  destinationWidth_ = destination_.GetRight() - destination_.GetLeft();
  destinationHeight_ = destination_.GetBottom() - destination_.GetTop();
  // The steps divide by every one of these.
  if (sourceWidth_ <= 0 || sourceHeight_ <= 0 || destinationWidth_ <= 0 || destinationHeight_ <= 0)
    return 0;

  scaleHorizontally_ = sourceWidth_ != destinationWidth_;
  scaleVertically_ = sourceHeight_ != destinationHeight_;
  reduceHorizontally_ = destinationWidth_ < sourceWidth_;
  reduceVertically_ = destinationHeight_ < sourceHeight_;
  // Starting at the full source height makes the first reducing step yield n = 1, so the first
  // output row is source row 0.
  verticalRemainder_ = reduceVertically_ ? sourceHeight_ : 0;

  depth_ = source_->GetDepth();
  bufferSize_ = RowBytes(depth_, static_cast<uint32_t>(destinationWidth_));
  sourceBufferSize_ = source_->GetBufferSize();
  input_.clear();
  if (scaleHorizontally_) {
    // Large enough for the source's rows and for the pixels the scaling reads.
    input_.assign(
        std::max(sourceBufferSize_, RowBytes(depth_, static_cast<uint32_t>(sourceWidth_))), 0);
  }
  ready_ = 1;
  return 1;
}

uint32_t GScalingStage::GetBufferSize() const {
  // Without a width change the source writes straight into the caller's buffer, so its own size
  // demand counts too.
  if (!scaleHorizontally_) return std::max(bufferSize_, sourceBufferSize_);
  return bufferSize_;
}

int GScalingStage::Fetch(uint8_t* buffer, int16_t& rowNumber, uint32_t& length,
                         uint8_t& repeatCount, uint8_t& rowStep) {
  length = 0;
  if (!ready_) return 0;
  // Must run before the source's Fetch, because a reducing step skips source rows to reach the
  // wanted one.
  const uint32_t repeat = scaleVertically_ ? VerticalStep() : 1;
  uint8_t* target = scaleHorizontally_ ? input_.data() : buffer;
  const int result = source_->Fetch(target, rowNumber, length, repeatCount, rowStep);
  if (length == 0) return result;

  repeatCount = static_cast<uint8_t>(repeat);
  rowNumber = static_cast<int16_t>(rowCounter_);
  rowCounter_ = static_cast<uint16_t>(rowCounter_ + repeat);
  if (scaleHorizontally_) length = ScaleRow(buffer);
  return result;
}

// Returns the next row's repeat count, first skipping source rows when reducing. From 5 rows to 2,
// n is 1 then 2, so source rows 0 and 2 are used. From 2 rows to 5, the repeats are 3 then 2, the
// remainder of 1 shortening the second.
uint32_t GScalingStage::VerticalStep() {
  const int64_t source = sourceHeight_;
  const int64_t destination = destinationHeight_;
  if (reduceVertically_) {
    // Use the last source row of the group that makes one output row.
    const int64_t n = (source + destination - verticalRemainder_) / destination;
    verticalRemainder_ = static_cast<int32_t>(n * destination + verticalRemainder_ - source);
    SkipSourceRows(static_cast<uint32_t>(n - 1));
    return 1;
  }
  const int64_t owed = destination - verticalRemainder_;
  verticalRemainder_ = 0;
  int64_t repeat = owed / source;
  if (owed % source != 0) {
    ++repeat;
    verticalRemainder_ = static_cast<int32_t>(source - owed % source);
  }
  return static_cast<uint32_t>(repeat);
}

void GScalingStage::SkipRows(uint16_t count) {
  if (!ready_) return;
  rowCounter_ = static_cast<uint16_t>(rowCounter_ + count);
  int64_t rows = count;
  if (scaleVertically_) {
    const int64_t source = sourceHeight_;
    const int64_t destination = destinationHeight_;
    if (reduceVertically_) {
      // Gives the sum of count reducing steps at once: from the start, skipping 2 output rows at 5
      // to 2 gives f = 3 and remainder 1.
      const int64_t f = (rows * source + destination - verticalRemainder_) / destination;
      verticalRemainder_ =
          static_cast<int32_t>(destination * f + verticalRemainder_ - rows * source);
      rows = f;
    } else {
      // A partly used source row is kept and its used share stays in the remainder. At 2 rows to
      // 5, skipping 2 gives d = 4 and no source skip; the next fetch repeats that row once.
      const int64_t d = rows * source + verticalRemainder_;
      verticalRemainder_ = static_cast<int32_t>(d % destination);
      rows = d / destination;
    }
  }
  SkipSourceRows(static_cast<uint32_t>(rows));
}

void GScalingStage::SkipSourceRows(uint32_t count) {
  while (count != 0) {
    // A reduction can turn a 16-bit count into more source rows than one SkipRows call can take.
    const uint16_t chunk = static_cast<uint16_t>(std::min<uint32_t>(count, 0xFFFF));
    source_->SkipRows(chunk);
    count -= chunk;
  }
}

uint32_t GScalingStage::ScaleRow(uint8_t* out) const {
  switch (depth_) {
    case 1:
    case 4:
    case 8:
      return ScaleRowByStep(out);
    case 24:
      return ScaleRow24(out);
    default:
      return bufferSize_;
  }
}

uint32_t GScalingStage::ScaleRowByStep(uint8_t* out) const {
  const uint32_t source = static_cast<uint32_t>(sourceWidth_);
  const uint32_t destination = static_cast<uint32_t>(destinationWidth_);
  // A 16.16 step, rounded up so the last pixel reaches the full width. From 3 pixels to 4 it is
  // 87382, giving 1, 1 and 2 copies; 87381 would end just below 4.0 and lose a pixel.
  const uint64_t step = (static_cast<uint64_t>(destination) * 65536 + source - 1) / source;
  // WritePixel ORs packed pixels into place, so old bits must be cleared; 8-bit pixels are
  // assigned whole.
  if (depth_ != 8) std::memset(out, 0, bufferSize_);

  uint64_t accumulator = 0;
  uint32_t written = 0;
  uint32_t index = 0;
  while (written < destination && index < source) {
    const uint8_t pixel = ReadPixel(input_.data(), index++, depth_);
    WritePixel(out, written++, depth_, pixel);
    uint64_t next = accumulator + step;
    const uint64_t n = (next >> 16) - (accumulator >> 16);
    for (uint64_t copies = n; copies >= 2 && written < destination; --copies)
      WritePixel(out, written++, depth_, pixel);
    accumulator = next;
    if (n != 0) continue;
    // Reducing: the rest of this pixel's group is skipped, including the pixel
    // that completes it, so each output pixel is the first of its group.
    while (index < source) {
      next = accumulator + step;
      ++index;
      const bool changed = (next >> 16) != (accumulator >> 16);
      accumulator = next;
      if (changed) break;
    }
  }
  return RowBytes(depth_, written);
}

uint32_t GScalingStage::ScaleRow24(uint8_t* out) const {
  const uint32_t source = static_cast<uint32_t>(sourceWidth_);
  const uint32_t destination = static_cast<uint32_t>(destinationWidth_);
  const uint8_t* in = input_.data();
  uint32_t accumulator = source;
  uint32_t sourceIndex = 0;
  uint32_t pixel = 0;
  uint32_t written = 0;
  while (written < destination && pixel < source) {
    uint32_t copies = 1;
    if (!reduceHorizontally_) {
      // Counts copies until the source index moves on: 2 pixels to 5 gives 3 copies, then 2.
      copies = 0;
      const uint32_t start = sourceIndex;
      do {
        if (accumulator >= destination) {
          ++sourceIndex;
          accumulator -= destination;
        }
        accumulator += source;
        ++copies;
      } while (sourceIndex == start);
    } else {
      // From 5 pixels to 2, sourceIndex moves to 1 and then 3, while pixel still holds the group's
      // first index, so pixels 0 and 1 are copied.
      while (accumulator <= source) {
        ++sourceIndex;
        accumulator += destination;
      }
      accumulator -= source;
    }
    for (; copies != 0 && written < destination; --copies, ++written)
      std::memcpy(out + 3 * written, in + 3 * pixel, 3);
    pixel = sourceIndex;
  }
  // Never leave part of the reported row unwritten.
  for (; written < destination && written != 0; ++written)
    std::memcpy(out + 3 * written, out + 3 * (written - 1), 3);
  return 3 * destination;
}
