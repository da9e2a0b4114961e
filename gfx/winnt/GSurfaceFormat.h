// Bits per pixel of the engine's uncompressed surface formats, shared by the
// operations that read surfaces; each adds its own rule for the run-length
// and unknown formats.
#pragma once

#include <cstdint>

#include "ddi/DdiObjects.h"

// 1, 4, 8, 16, 24 or 32 for BMF_1BPP to BMF_32BPP; 0 for any other format.
inline uint32_t UncompressedBitsPerPixel(ULONG format) {
  switch (format) {
    case BMF_1BPP:
      return 1;
    case BMF_4BPP:
      return 4;
    case BMF_8BPP:
      return 8;
    case BMF_16BPP:
      return 16;
    case BMF_24BPP:
      return 24;
    case BMF_32BPP:
      return 32;
    default:
      return 0;
  }
}
