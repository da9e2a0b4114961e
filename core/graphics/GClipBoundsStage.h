// GClipBoundsStage: a raster stage behind a raster source that cuts the
// source's rows down to a clip's bounding rectangle, so that only the part of
// an image inside the clip is sent.
//
// It works only for a clip whose region is 0 (the inside survives) and whose
// bounds cut something off the source's rectangle; otherwise Prepare answers
// 0 and the pipeline leaves the stage out. Rows above the clip are skipped at
// the source before the first row; rows below it are cut from the repeat
// counts; pixels left of it are shifted out (bit-exact for depths below 8)
// and the last byte of each row is masked to the clipped width. The stage
// does not own the clip or its source.
#pragma once

#include <cstdint>

#include "foundation/GRasterStage.h"
#include "foundation/GRect16.h"

class GClipBase;

class GClipBoundsStage : public GRasterStage {
 public:
  explicit GClipBoundsStage(const GClipBase* clip) : clip_(clip) {}

  // 1 when the stage is to be used; then GetBufferSize is the source's
  // buffer size + 1 (the shift reads one byte beyond the row).
  int Prepare() override;
  // Rows are numbered from the clipped top; a row's repeat count is cut to
  // the rows left above the clipped bottom; length is the clipped row length.
  int Fetch(uint8_t* buffer, int16_t& rowNumber, uint32_t& length, uint8_t& repeatCount,
            uint8_t& rowStep) override;
  uint32_t GetBufferSize() const override { return bufferSize_; }
  // The clipped rectangle.
  GRect16& GetRect(GRect16& out) const override;

 private:
  const GClipBase* clip_;
  GRect16 clipped_;
  int32_t topRowsSkipped_ = 0;
  int16_t rowsToSkip_ = 0;
  int16_t pixelsToSkip_ = 0;
  int32_t rowLength_ = 0;
  uint8_t depth_ = 0;
  uint8_t bitShift_ = 0;
  uint8_t lastByteMask_ = 0;
};
