// Device-independent bitmaps: the pictures of the resource module.
//
// A bitmap resource is a packed DIB, as a BMP file holds it after its
// 14-byte file header: a 40-byte BITMAPINFOHEADER (little-endian), the
// colour table (4 bytes an entry: blue, green, red, 0) and the pixel rows,
// each padded to 4 bytes, bottom row first (a negative height: top row
// first). Served: 1, 4, 8, 24 and 32 bits a pixel, uncompressed (BI_RGB),
// at most kWinDibMaxSide pixels a side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "win32/WinTypes.h"

inline constexpr int32_t kWinDibMaxSide = 8192;
inline constexpr size_t kWinDibHeaderSize = 40;
inline constexpr size_t kWinBmpFileHeaderSize = 14;

// A decoded picture: `width` x `height` pixels, top row first, each
// 0x00BBGGRR (a COLORREF).
struct WinDibImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<DWORD> pixels;
};

// Decodes a packed DIB; false with the reason when it is not exactly one of
// the kinds served (the sizes must add up to the bytes given).
bool WinDecodeDib(const uint8_t* bytes, size_t size, WinDibImage* image, std::string* why);

// The packed DIB of a BMP file's picture: the file header checked and taken
// off, a larger info header cut to its first 40 bytes, the colour table
// kept (none above 8 bits a pixel) and the rows taken from where the file
// header says they start. False with the reason for anything WinDecodeDib
// would refuse, or a file that ends early.
bool WinDibFromBmpFile(const std::vector<uint8_t>& file, std::vector<uint8_t>* dib,
                       std::string* why);

// A 24-bit BMP file (bottom row first) of the picture.
std::vector<uint8_t> WinEncodeBmpFile(const WinDibImage& image);
