// Shared by the sources that read and write the little-endian files of the
// stand-ins (device-independent bitmaps, resource files): 16- and 32-bit
// values, low byte first.
#pragma once

#include <cstdint>
#include <vector>

inline void WinPut16(std::vector<uint8_t>* out, uint16_t value) {
  out->push_back(static_cast<uint8_t>(value));
  out->push_back(static_cast<uint8_t>(value >> 8));
}

inline void WinPut32(std::vector<uint8_t>* out, uint32_t value) {
  WinPut16(out, static_cast<uint16_t>(value));
  WinPut16(out, static_cast<uint16_t>(value >> 16));
}

inline uint16_t WinGet16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

inline uint32_t WinGet32(const uint8_t* at) {
  return static_cast<uint32_t>(WinGet16(at)) | static_cast<uint32_t>(WinGet16(at + 2)) << 16;
}
