// The watermark record: what the user-interface side sends to the graphics
// driver through escape kWatermarkEscape before it draws watermark text
// (mode 1, the text's colour) and after it (mode 0). While the mode is on,
// the driver draws everything in that colour with a raster operation that
// leaves what lies under the watermark visible.
//
// Layout, 12 bytes, each field a little-endian 32-bit word:
//   0  tag     kWatermarkRecordTag: the record is ours
//   4  mode    1 on, 0 off
//   8  colour  red in the low byte, then green, then blue (a COLORREF)
//
// The sender and the driver both take the tag from here, so they cannot
// disagree about it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace WatermarkRecord {

inline constexpr uint32_t kWatermarkEscape = 0x303EB8ED;
// "ZRWM" read as a little-endian word.
inline constexpr uint32_t kWatermarkRecordTag = 0x4D57525A;
inline constexpr size_t kSize = 12;
inline constexpr uint32_t kModeOff = 0;
inline constexpr uint32_t kModeOn = 1;

struct Fields {
  uint32_t mode = kModeOff;
  uint32_t colour = 0;
};

inline uint32_t ReadWord(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

inline void WriteWord(uint8_t* bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The record for `fields`, written into `out` (kSize bytes).
inline void Write(uint8_t* out, const Fields& fields) {
  WriteWord(out, kWatermarkRecordTag);
  WriteWord(out + 4, fields.mode);
  WriteWord(out + 8, fields.colour);
}

// True, with the fields, when `size` is exactly kSize and the tag is ours.
inline bool Read(const void* record, size_t size, Fields* fields) {
  if (record == nullptr || size != kSize) return false;
  const auto* bytes = static_cast<const uint8_t*>(record);
  if (ReadWord(bytes) != kWatermarkRecordTag) return false;
  fields->mode = ReadWord(bytes + 4);
  fields->colour = ReadWord(bytes + 8);
  return true;
}

}  // namespace WatermarkRecord
