// GNTRealizedBrush: the driver's realization of a hatch or pattern brush, a
// byte record the engine allocates (BRUSHOBJ_pvAllocRbrush) and keeps with
// its brush. The driver writes it when the engine asks it to realize a brush
// and reads it back whenever a drawing call carries that brush.
//
// Layout, little-endian, field by field:
//   0  guard word 0x4446484D ("MHFD")          uint32
//   4  total size in bytes                       uint32
//   8  colour count                              uint16
//  10  brush type: hatch style 0..5, 6 pattern   uint16
//  12  bits per pixel (0 for formats we cannot read)  uint16
//  14  height (0 for a hatch)                    uint16
//  16  width (0 for a hatch)                     uint16
//  18  byte count of the pattern bits            uint16
//  20  bottom-up flag                            uint32
//  24  colour table: colour count x uint32, then the pattern bits
//  size - 4: the guard word again.
// The size is the pattern's byte count + 4 x colour count + 31, so the
// trailing guard never overlaps the pattern bits.
//
// The reader trusts nothing it did not check: a record whose guards, size
// or counts disagree is treated as no realization at all.
#pragma once

#include <cstddef>
#include <cstdint>

class GNTRealizedBrush {
 public:
  static constexpr uint32_t kGuard = 0x4446484D;
  static constexpr uint16_t kPatternType = 6;
  static constexpr uint32_t kHeaderSize = 24;
  static constexpr uint32_t kSlack = 31;

  // What a realization holds, for writing one.
  struct Fields {
    uint16_t brushType = 0;
    uint16_t bitsPerPixel = 0;
    uint16_t height = 0;
    uint16_t width = 0;
    uint16_t byteCount = 0;
    uint32_t bottomUp = 0;
    uint16_t colorCount = 0;
    const uint32_t* colors = nullptr;  // colorCount entries (null: none copied)
    const uint8_t* bits = nullptr;     // byteCount bytes (null: none copied)
  };

  // The size to request for `patternBytes` bytes of pattern and
  // `colorCount` colours; false when the counts do not fit the record's
  // 16-bit fields or the size would pass 32 bits.
  static bool SizeFor(uint64_t patternBytes, uint64_t colorCount, uint32_t* size);
  // Writes a record of `size` bytes at `record`; false (nothing written)
  // when the fields do not fit in that size.
  static bool Write(void* record, uint32_t size, const Fields& fields);

  // A reader over the engine's realization (may be null).
  explicit GNTRealizedBrush(const void* record) : record_(static_cast<const uint8_t*>(record)) {}

  // True when both guards are in place and the counts fit the size.
  bool IsValid() const;
  // The readers below need IsValid().
  uint32_t GetSize() const { return U32(4); }
  uint16_t GetColorCount() const { return U16(8); }
  uint16_t GetBrushType() const { return U16(10); }
  uint16_t GetBitsPerPixel() const { return U16(12); }
  uint16_t GetHeight() const { return U16(14); }
  uint16_t GetWidth() const { return U16(16); }
  uint16_t GetByteCount() const { return U16(18); }
  bool IsBottomUp() const { return U32(20) != 0; }
  bool IsHatch() const { return GetBrushType() < kPatternType; }
  // Colour `index` of the table; 0 past its end.
  uint32_t GetColor(uint32_t index) const;
  const uint8_t* GetPatternBits() const { return record_ + kHeaderSize + 4u * GetColorCount(); }

 private:
  uint16_t U16(size_t offset) const;
  uint32_t U32(size_t offset) const;

  const uint8_t* record_;
};
