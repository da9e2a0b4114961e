// GScalingStage: scales the source's rows to the destination rectangle by
// pixel replication.
//
// Vertically it never builds rows: enlarging reports a repeat count above 1,
// reducing skips source rows (each output row is the last of its group).
// Horizontally it scales rows of 1, 4, 8 and 24 bits per pixel; rows of other
// depths are not touched. At 1, 4 and 8 bits a 16.16 fixed-point step is
// used, at 24 bits an integer error term, so the two distribute copies
// differently: enlarging 2 pixels to 5 gives 2 + 3 copies at 1, 4 and 8 bits
// and 3 + 2 at 24 bits.
#pragma once

#include <vector>

#include "foundation/GRasterStage.h"

class GScalingStage : public GRectStage {
 public:
  explicit GScalingStage(const GRect16& destination) : GRectStage(destination) {}

  int Fetch(uint8_t* buffer, int16_t& rowNumber, uint32_t& length, uint8_t& repeatCount,
            uint8_t& rowStep) override;
  void SkipRows(uint16_t count) override;
  // 0 without a source or when either rectangle is empty.
  int Prepare() override;
  // The scaled row size, (depth x destination width + 7) / 8. When rows are
  // not scaled horizontally the source writes straight into the caller's
  // buffer, so the source's buffer size is reported when it is larger.
  uint32_t GetBufferSize() const override;

 private:
  // Source rows to use for the next output row: skips the source rows a
  // reduction drops and returns the repeat count of the row.
  uint32_t VerticalStep();
  void SkipSourceRows(uint32_t count);
  // Scales the input row into `out`; returns the bytes written.
  uint32_t ScaleRow(uint8_t* out) const;
  uint32_t ScaleRowByStep(uint8_t* out) const;
  uint32_t ScaleRow24(uint8_t* out) const;

  GRect16 sourceRect_;
  int32_t sourceWidth_ = 0;
  int32_t destinationWidth_ = 0;
  int32_t sourceHeight_ = 0;
  int32_t destinationHeight_ = 0;
  int32_t verticalRemainder_ = 0;
  uint8_t depth_ = 0;
  uint32_t sourceBufferSize_ = 0;
  std::vector<uint8_t> input_;  // the source row, when scaling horizontally
  uint16_t rowCounter_ = 0;
  bool reduceHorizontally_ = false;
  bool reduceVertically_ = false;
  bool scaleHorizontally_ = false;
  bool scaleVertically_ = false;
};
