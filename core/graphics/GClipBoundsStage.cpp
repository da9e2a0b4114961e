/*
 * Trims the rows of a raster source to a clip's bounding rectangle. Prepare works out the offsets
 * and must return 1 before Fetch is used; Fetch then pulls a row from the source, renumbers it and
 * cuts it in place.
 */
#include "graphics/GClipBoundsStage.h"

#include <cstring>

#include "graphics/GClipBase.h"

int GClipBoundsStage::Prepare() {
  ready_ = 0;
  // Only an inside clip can be met by cropping to its bounds.
  if (source_ == nullptr || clip_ == nullptr || clip_->GetClipRegion() != GClipBase::kInside) {
    return ready_;
  }
  GRect16 sourceRect;
  source_->GetRect(sourceRect);
  GRect16 bounds(0, 0, 0, 0);
  if (clip_->GetBounds(bounds) == 0) return ready_;
  sourceRect.Intersect(bounds, clipped_);
  // Nothing is left to draw, or nothing needs cutting.
  if (clipped_.Width() == 0 || clipped_.Height() == 0 || clipped_ == sourceRect) return ready_;

  rowsToSkip_ = static_cast<int16_t>(clipped_.GetTop() - sourceRect.GetTop());
  pixelsToSkip_ = static_cast<int16_t>(clipped_.GetLeft() - sourceRect.GetLeft());
  depth_ = source_->GetDepth();
  const int32_t skippedBits = static_cast<int32_t>(pixelsToSkip_) * depth_;
  bitShift_ = static_cast<uint8_t>(skippedBits % 8);
  const int32_t rowBits = static_cast<int32_t>(clipped_.GetRight() - clipped_.GetLeft()) * depth_;
  rowLength_ = (rowBits + 7) / 8;
  // Keeps the used bits of the last byte: 10 row bits take 2 bytes and give mask 0xC0. Whole bytes
  // give 0, which Fetch reads as no masking.
  lastByteMask_ = static_cast<uint8_t>(0xFFu << (8 - rowBits % 8));
  // The extra byte covers the shift loop in Fetch, which reads one byte ahead.
  bufferSize_ = source_->GetBufferSize() + 1;
  topRowsSkipped_ = 0;
  ready_ = 1;
  return ready_;
}

int GClipBoundsStage::Fetch(uint8_t* buffer, int16_t& rowNumber, uint32_t& length,
                            uint8_t& repeatCount, uint8_t& rowStep) {
  // The rows above the clip are skipped once, on the first Fetch after Prepare.
  if (topRowsSkipped_ == 0) {
    if (rowsToSkip_ > 0) source_->SkipRows(static_cast<uint16_t>(rowsToSkip_));
    topRowsSkipped_ = 1;
  }
  const int result = source_->Fetch(buffer, rowNumber, length, repeatCount, rowStep);
  rowNumber = static_cast<int16_t>(rowNumber - rowsToSkip_);
  const int32_t rowsInClip = clipped_.GetBottom() - clipped_.GetTop();
  // Cuts repeats at the clip's bottom: row 8 repeated 5 times in a 10-row clip becomes 2.
  if (rowNumber + repeatCount > rowsInClip) {
    const int32_t left = rowsInClip - rowNumber;
    repeatCount = static_cast<uint8_t>(left > 0 ? left : 0);
  }
  if (length == 0) return result;

  if (pixelsToSkip_ > 0) {
    const size_t offset = static_cast<size_t>(pixelsToSkip_) * depth_ / 8;
    if (bitShift_ == 0) {
      std::memmove(buffer, buffer + offset, static_cast<size_t>(rowLength_));
    } else {
      for (int32_t i = 0; i < rowLength_; ++i) {
        // Joins two neighbouring bytes to realign the pixels: with a shift of 3, the pair moves
        // right by 5 and its low byte holds source bits 3 to 10.
        const uint32_t pair =
            (static_cast<uint32_t>(buffer[offset + i]) << 8) | buffer[offset + i + 1];
        buffer[i] = static_cast<uint8_t>(pair >> (8 - bitShift_));
      }
    }
  }
  if (lastByteMask_ != 0) buffer[rowLength_ - 1] &= lastByteMask_;
  length = static_cast<uint32_t>(rowLength_);
  return result;
}

GRect16& GClipBoundsStage::GetRect(GRect16& out) const {
  out = clipped_;
  return out;
}
