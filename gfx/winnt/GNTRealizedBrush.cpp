/*
 * Writes and reads the brush record one byte at a time, so neither the host's byte order nor the
 * record's alignment matters. SizeFor gives the size to allocate, Write fills a block of that
 * size, and a reader built over the block calls IsValid before the getters. Write and IsValid use
 * the same minimum size: header, colours, pattern bits and closing guard.
 */
#include "winnt/GNTRealizedBrush.h"

#include <cstring>

namespace {

void PutU16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

void PutU32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

bool GNTRealizedBrush::SizeFor(uint64_t patternBytes, uint64_t colorCount, uint32_t* size) {
  if (patternBytes > 0xFFFF || colorCount > 0xFFFF) return false;
  // For 32 pattern bytes and 2 colours this is 32 + 8 + 31 = 71. Write needs 24 + 8 + 32 + 4 = 68,
  // so 3 bytes stay spare before the closing guard.
  const uint64_t total = patternBytes + 4 * colorCount + kSlack;
  if (total > 0xFFFFFFFFu) return false;
  *size = static_cast<uint32_t>(total);
  return true;
}

bool GNTRealizedBrush::Write(void* record, uint32_t size, const Fields& fields) {
  const uint64_t needed =
      uint64_t{kHeaderSize} + 4u * uint64_t{fields.colorCount} + fields.byteCount + 4;
  if (record == nullptr || needed > size) return false;
  auto* bytes = static_cast<uint8_t*>(record);
  PutU32(bytes, kGuard);
  PutU32(bytes + 4, size);
  PutU16(bytes + 8, fields.colorCount);
  PutU16(bytes + 10, fields.brushType);
  PutU16(bytes + 12, fields.bitsPerPixel);
  PutU16(bytes + 14, fields.height);
  PutU16(bytes + 16, fields.width);
  PutU16(bytes + 18, fields.byteCount);
  PutU32(bytes + 20, fields.bottomUp);
  uint8_t* table = bytes + kHeaderSize;
  for (uint32_t i = 0; i < fields.colorCount; ++i)
    PutU32(table + 4 * i, fields.colors != nullptr ? fields.colors[i] : 0);
  uint8_t* bits = table + 4u * fields.colorCount;
  if (fields.byteCount != 0) {
    if (fields.bits != nullptr) {
      std::memcpy(bits, fields.bits, fields.byteCount);
    } else {
      std::memset(bits, 0, fields.byteCount);
    }
  }
  // Placed from the end of the record, not straight after the bits, because IsValid finds it
  // through the stored size.
  PutU32(bytes + size - 4, kGuard);
  return true;
}

uint16_t GNTRealizedBrush::U16(size_t offset) const {
  return static_cast<uint16_t>(record_[offset] | record_[offset + 1] << 8);
}

uint32_t GNTRealizedBrush::U32(size_t offset) const {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | record_[offset + static_cast<size_t>(i)];
  return value;
}

bool GNTRealizedBrush::IsValid() const {
  if (record_ == nullptr || U32(0) != kGuard) return false;
  const uint32_t size = GetSize();
  const uint64_t needed =
      uint64_t{kHeaderSize} + 4u * uint64_t{GetColorCount()} + GetByteCount() + 4;
  // Must come before the last read: it ensures size is at least 28, so size - 4 cannot wrap below
  // zero.
  if (size < needed) return false;
  return U32(size - 4) == kGuard;
}

uint32_t GNTRealizedBrush::GetColor(uint32_t index) const {
  if (index >= GetColorCount()) return 0;
  return U32(kHeaderSize + 4 * static_cast<size_t>(index));
}
