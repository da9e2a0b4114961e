// GPackBitsStage: compresses each row with PackBits (TIFF; PCL raster
// compression method 2; the run format PostScript's RunLengthDecode reads).
//
// The encoded input of a row is its R bytes (R = (source depth x source width
// + 7) / 8), inverted when the invert flag is set, followed by the zero bytes
// (not inverted) that pad it to a multiple of the row alignment. Packets: a
// literal of n bytes is the header n - 1 (0..127) and the bytes; a repeat of n
// copies is the header 1 - n as a signed byte (0xFF for 2 down to 0x81 for 128)
// and the byte. 0x80 is never written.
#pragma once

#include <vector>

#include "foundation/GRasterStage.h"

class GPackBitsStage : public GCompressionStage {
 public:
  GPackBitsStage(uint16_t alignment, int32_t invert) : GCompressionStage(alignment, invert) {}

  // Fetches the source's row and encodes it into `buffer`; `length` becomes
  // the encoded size. The other outputs and the result are the source's.
  int Fetch(uint8_t* buffer, int16_t& rowNumber, uint32_t& length, uint8_t& repeatCount,
            uint8_t& rowStep) override;
  // 0 without a source.
  int Prepare() override;
  // EncodedBound(R, padding): no row encodes longer.
  uint32_t GetBufferSize() const override;

  // Encodes one row of R bytes into `out` (GetBufferSize() bytes) and returns
  // the encoded length. Valid after Prepare.
  uint32_t EncodeRow(const uint8_t* row, uint8_t* out) const;

  // The longest encoding of a row of `rowBytes` bytes padded with `fill`
  // zeros: R + ceil(R / 127), plus 2 when padded, but never less than
  // N + ceil(N / 127) for the N = R + fill bytes encoded. (The first alone is
  // short by one for a 127-byte literal followed by two or more zeros, and by
  // more for alignments above 128.)
  static uint32_t EncodedBound(uint32_t rowBytes, uint32_t fill);

 private:
  std::vector<uint8_t> input_;
  uint32_t rowBytes_ = 0;
  uint32_t fill_ = 0;
};
