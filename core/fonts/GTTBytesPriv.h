// Big-endian reads of TrueType data, shared by the font-file readers.
// Callers check the extent against their buffer first.
#pragma once

#include <cstddef>
#include <cstdint>

inline uint16_t GReadBigU16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline int16_t GReadBigS16(const uint8_t* p) { return static_cast<int16_t>(GReadBigU16(p)); }
inline uint32_t GReadBigU32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}
// True when `count` bytes at `offset` lie inside a buffer of `length` bytes.
inline bool GFitsIn(uint64_t offset, uint64_t count, uint64_t length) {
  return offset <= length && count <= length - offset;
}
