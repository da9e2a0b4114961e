// GDeltaRowStage: compresses each row against the previous one (PCL raster
// compression method 3, delta row).
//
// The seed row is the previous row as the printer holds it, all zero after
// Prepare. Bytes equal to the seed are skipped; changed bytes go out in runs of
// at most 8, each after a command byte (count - 1) x 32 + offset, where the
// offset counts the unchanged bytes since the previous run. An offset of 31 or
// more is written as 31 in the command byte, then (offset - 31) / 255 bytes of
// 255 and one byte (offset - 31) mod 255. Run bytes are inverted when the
// invert flag is set; the seed keeps them as they came. An unchanged row
// encodes to nothing (length 0). Rows are not padded.
#pragma once

#include <vector>

#include "foundation/GRasterStage.h"

class GDeltaRowStage : public GCompressionStage {
 public:
  GDeltaRowStage(uint16_t alignment, int32_t invert) : GCompressionStage(alignment, invert) {}

  // Fetches the source's row and encodes it into `buffer`; `length` becomes
  // the encoded size. The other outputs and the result are the source's.
  int Fetch(uint8_t* buffer, int16_t& rowNumber, uint32_t& length, uint8_t& repeatCount,
            uint8_t& rowStep) override;
  // 0 without a source. Zeroes the seed row.
  int Prepare() override;
  // R + ceil(R / 8): no row encodes longer.
  uint32_t GetBufferSize() const override;

  // Encodes one row of R bytes into `out` (GetBufferSize() bytes), updates the
  // seed row and returns the encoded length. Valid after Prepare.
  uint32_t EncodeRow(const uint8_t* row, uint8_t* out);
  // The R bytes of the seed row.
  uint8_t* GetSeedRow() { return seed_.data(); }

 private:
  std::vector<uint8_t> input_;
  std::vector<uint8_t> seed_;
  uint32_t rowBytes_ = 0;
};
