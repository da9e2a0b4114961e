// GRasterStage: one stage of a raster chain, and the small abstract stages the
// others build on.
//
// Contract of every stage:
// - Ownership. A stage does not own its source; whoever builds the chain (the
//   bitmap raster pipeline) owns every stage and deletes them.
// - Call order. Link with SetSource, then Prepare. A stage whose Prepare
//   returns 0 cannot work with that source and is left out of the chain.
//   After a successful Prepare, GetBufferSize is the row size a caller of
//   Fetch must provide, and GetRect/GetDepth/GetPalette describe the rows.
// - Fetch(buffer, rowNumber, length, repeatCount, rowStep) pulls one row:
//   `buffer` (at least GetBufferSize bytes) receives the bytes, `length` the
//   number of valid bytes, 0 meaning the source has no more rows (the end of
//   data: nothing else in the outputs is meaningful then); `rowNumber` the
//   row's number in this stage's output (0 first); `repeatCount` how many times
//   the consumer emits the row (8 bits; 1 for a plain row); `rowStep` how many
//   output rows one emission accounts for (1 unless a stage encodes repeats
//   itself).
// - Result. 0 from the sources; other stages pass on their source's result. A
//   result of 1 asks the consumer to call GetBufferSize again, provide a
//   buffer of that size and fetch the row again.
// - Early end. A stage whose source reports length 0 reports length 0 too; it
//   never invents a row.
#pragma once

#include <cstdint>

#include "foundation/GPoint16.h"
#include "foundation/GRect16.h"

class GPaletteTable;

class GRasterStage {
 public:
  GRasterStage() = default;
  GRasterStage(const GRasterStage&) = delete;
  GRasterStage& operator=(const GRasterStage&) = delete;
  virtual ~GRasterStage();

  virtual int Fetch(uint8_t* buffer, int16_t& rowNumber, uint32_t& length, uint8_t& repeatCount,
                    uint8_t& rowStep) = 0;
  // Skips rows of the output without delivering them (base: nothing).
  virtual void SkipRows(uint16_t count);
  // Base: ready, 1.
  virtual int Prepare();
  // The defaults below ask the source (0, an empty rectangle, 0 and null
  // without one).
  virtual uint32_t GetBufferSize() const;
  // The area the rows cover in the output's coordinates (right and bottom
  // exclusive); its width times GetDepth gives the bits of a row.
  virtual GRect16& GetRect(GRect16& out) const;
  // Bits per pixel.
  virtual uint8_t GetDepth() const;
  // The rows' palette (owned elsewhere), or null.
  virtual GPaletteTable* GetPalette() const;

  GRasterStage* SetSource(GRasterStage* source) {
    source_ = source;
    return source;
  }
  GRasterStage* GetSource() const { return source_; }

 protected:
  GRasterStage* source_ = nullptr;
  int32_t ready_ = 0;
  uint32_t bufferSize_ = 0;
};

// A stage with a destination rectangle of its own, which GetRect reports.
class GRectStage : public GRasterStage {
 public:
  explicit GRectStage(const GRect16& destination) : destination_(destination) {}
  GRect16& GetRect(GRect16& out) const override;

 protected:
  GRect16 destination_;
};

// Passes the source's rows through unchanged (all five outputs included)
// under its own rectangle; depth, palette and buffer size are the source's.
class GSourceRowStage : public GRectStage {
 public:
  explicit GSourceRowStage(const GRect16& destination) : GRectStage(destination) {}
  int Fetch(uint8_t* buffer, int16_t& rowNumber, uint32_t& length, uint8_t& repeatCount,
            uint8_t& rowStep) override;
};

// Base of the palette-converting sources; keeps the point it is built with.
class GParamStage : public GRasterStage {
 public:
  explicit GParamStage(const GPoint16& point) : point_(point) {}

 protected:
  GPoint16 point_;
};

// Base of the stages that pad rows to a multiple of `alignment` bytes and may
// invert them (bitwise NOT). An alignment of 0 counts as 1.
class GCompressionStage : public GRasterStage {
 public:
  GCompressionStage(uint16_t alignment, int32_t invert)
      : alignment_(alignment == 0 ? 1 : alignment), invert_(invert) {}

  uint16_t GetAlignment() const { return alignment_; }
  int32_t GetInvert() const { return invert_; }

 protected:
  // Zero bytes that make `rowBytes` a multiple of the alignment.
  uint32_t FillCount(uint32_t rowBytes) const {
    const uint32_t rest = rowBytes % alignment_;
    return rest == 0 ? 0 : alignment_ - rest;
  }
  // Bytes of one source row: (depth x rectangle width + 7) / 8.
  uint32_t SourceRowBytes() const;

  uint16_t alignment_;
  int32_t invert_;
};
