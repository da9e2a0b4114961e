// GInvertPadStage: passes rows on uncompressed, inverted (bitwise NOT) when the
// invert flag is set and padded with zero bytes (never inverted) to a multiple
// of the row alignment.
#pragma once

#include "foundation/GRasterStage.h"

class GInvertPadStage : public GCompressionStage {
 public:
  GInvertPadStage(uint16_t alignment, int32_t invert) : GCompressionStage(alignment, invert) {}

  int Fetch(uint8_t* buffer, int16_t& rowNumber, uint32_t& length, uint8_t& repeatCount,
            uint8_t& rowStep) override;
  // 0 without a source. The buffer size becomes the source's plus the
  // alignment less (the previous buffer size modulo the alignment), which
  // covers every padded row.
  int Prepare() override;
  uint32_t GetBufferSize() const override { return bufferSize_; }
};
