// A reader for uncompressed BMP files of 1, 8 or 24 bits per pixel: the
// images a page-description script places on a page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win32/WinHostProcess.h"

struct GBmpImage {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerPixel = 0;  // 1, 8 or 24
  // Colours of the 1- and 8-bit images as 0x00RRGGBB; empty for 24 bits.
  std::vector<uint32_t> palette;
  // Rows from the top down, each `stride` bytes (a multiple of 4), pixels as
  // the file holds them: 24-bit pixels in blue, green, red order; 1-bit
  // pixels from the most significant bit.
  std::vector<uint8_t> bits;
  uint32_t stride = 0;

  // The row stride of an image of that width and depth.
  static uint32_t StrideFor(int32_t width, int32_t bitsPerPixel) {
    return ((static_cast<uint32_t>(width) * static_cast<uint32_t>(bitsPerPixel) + 31) / 32) * 4;
  }
};

// The largest width or height accepted, and the largest pixel data.
inline constexpr int32_t kMaxBmpDimension = 30000;
inline constexpr size_t kMaxBmpDataBytes = 256u << 20;

// Decodes a BMP file's bytes. False and a message (lower-case, naming the
// problem and the numbers, without the file name) for anything that is not a
// complete uncompressed 1-, 8- or 24-bit BMP; `*image` is then unchanged.
bool DecodeBmp(const std::vector<uint8_t>& file, GBmpImage* image, std::string* error);

// Reads and decodes a BMP file; the message names the file. `held` (when
// given) gets the file read, held (WinHeldFile).
bool ReadBmpFile(const std::string& path, GBmpImage* image, std::string* error,
                 std::shared_ptr<const WinHeldFile>* held = nullptr);
