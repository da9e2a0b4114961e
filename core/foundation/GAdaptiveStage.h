// GAdaptiveStage: PCL raster compression method 5 (adaptive). Each row becomes
// one block: a method byte, the encoded length as a 16-bit big-endian number
// and the encoded bytes, where the method is chosen per row:
// - 0 (unencoded: the R bytes, inverted when asked, then the alignment's zero
//   bytes) when both the bytes equal to the seed row and the bytes equal to
//   their left neighbour number fewer than R / 3;
// - else 2 (PackBits, as GPackBitsStage) when the seed matches are fewer than
//   the repeats;
// - else 3 (delta row, as GDeltaRowStage).
// Methods 0 and 2 make the raw row the seed row; method 3 updates it. The first
// row after Prepare or ResetSeedRow counts no seed matches.
//
// A row that arrives with a repeat count n above 1 and a row step of 1 gets a
// duplicate-row block (5, 0, n - 1) after its block and is reported with
// repeat count 1 and row step n: the consumer emits it once and counts n rows.
#pragma once

#include <memory>
#include <vector>

#include "foundation/GDeltaRowStage.h"
#include "foundation/GPackBitsStage.h"

class GAdaptiveStage : public GCompressionStage {
 public:
  GAdaptiveStage(uint16_t alignment, int32_t invert);
  ~GAdaptiveStage() override;

  int Fetch(uint8_t* buffer, int16_t& rowNumber, uint32_t& length, uint8_t& repeatCount,
            uint8_t& rowStep) override;
  // 0 without a source. Builds the PackBits and delta-row encoders on the same
  // source and zeroes the seed row.
  int Prepare() override;
  // Room for the largest block of any method (an unencoded block includes its
  // padding) and a duplicate-row block: R + 6 + the largest of the PackBits
  // excess (GPackBitsStage::EncodedBound - R), ceil(R / 8) and the padding.
  uint32_t GetBufferSize() const override;

  // Zeroes the seed row and counts the next row as a first row; call it where
  // the printer resets its seed row.
  void ResetSeedRow();

 private:
  std::vector<uint8_t> input_;
  std::unique_ptr<GPackBitsStage> packBits_;
  std::unique_ptr<GDeltaRowStage> deltaRow_;
  uint32_t rowBytes_ = 0;
  uint32_t fill_ = 0;
  // Set once the first row after Prepare or ResetSeedRow is encoded.
  bool firstRowDone_ = false;
};
