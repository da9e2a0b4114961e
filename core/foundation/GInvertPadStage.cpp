/*
 * Works in place: the source writes its row straight into the caller's buffer, which therefore
 * needs room for the padding too.
 */
#include "foundation/GInvertPadStage.h"

int GInvertPadStage::Prepare() {
  ready_ = 0;
  if (source_ == nullptr) return 0;
  bufferSize_ = source_->GetBufferSize() + alignment_ - bufferSize_ % alignment_;
  ready_ = 1;
  return 1;
}

int GInvertPadStage::Fetch(uint8_t* buffer, int16_t& rowNumber, uint32_t& length,
                           uint8_t& repeatCount, uint8_t& rowStep) {
  length = 0;
  if (!ready_) return 0;
  const int result = source_->Fetch(buffer, rowNumber, length, repeatCount, rowStep);
  // An empty row stays empty and gets no padding.
  if (length == 0) return result;
  if (invert_) {
    for (uint32_t i = 0; i < length; ++i) buffer[i] = static_cast<uint8_t>(~buffer[i]);
  }
  // Filled after the inversion, which keeps the padding zero.
  const uint32_t fill = FillCount(length);
  for (uint32_t i = 0; i < fill; ++i) buffer[length + i] = 0;
  length += fill;
  return result;
}
