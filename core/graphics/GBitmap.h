// Bitmaps: GBitmap, a light handle on a shared pixel store (GBitmapImp), and
// GHatchPattern, an 8 x 8 one-bit bitmap made from a hatch style and two
// colours.
//
// The store describes the layouts the graphics engine hands over (1, 4, 8, 16,
// 24 or 32 bits per sample, one or three planes, top-down or bottom-up rows,
// padded rows, channel masks, run-length or LZW-compressed data) and delivers
// any horizontal run of a row in a few normalised forms through GetRow, which
// is what the raster sources read.
//
// Sharing: copies of a handle (copy construction, copy(), assignment) share
// one store, which counts its handles in a plain 16-bit holder count (not the
// library's reference counting; changed without a lock: a bitmap belongs to
// one thread at a time). The handle that drops the count to 0 deletes the
// store.
//
// Persisted forms, after the root part:
//   GBitmapImp: version word 1, owns data (int32), data size (uint32), bounds
//     (4 x int16), bits per sample (uint8), planes (uint8), colour order
//     (int32), compression (int32), bottom-up (int32), row alignment (uint8),
//     rows per band (int16), band offset (uint32), band step (uint16), working
//     size (uint32), working size valid (int32), stride (uint32), row bytes
//     (uint32), masks given (int32), then mask (uint32), shift (uint8) and bit
//     count (uint8) of red, green and blue, the palette (pointer form, nil
//     allowed) and, when the size is nonzero, the data bytes.
//   GBitmap: version word 1 and the store (pointer form, nil for a null
//     bitmap; two handles saved together that share a store write it once).
//   GHatchPattern: the GBitmap part and version word 1.
// A restored store owns its data. The restore checks the layout before it
// accepts it: bits per sample, planes, bounds and row alignment must be valid,
// the row geometry (row bytes, stride, channel shifts and bit counts) is
// computed again and must agree with what was stored, and the data must hold
// every row of an uncompressed layout (or the size word of an LZW one). Bad
// input fails the stream; the object then keeps no half-read pixels.
#pragma once

#include <cstdint>

#include "foundation/GObjectBase.h"
#include "foundation/GRect16.h"

class GColorBase;
class GPaletteTable;

// How a bitmap is built. `data` is borrowed unless `ownsData` is 1; owned data
// must have been allocated with new uint8_t[] (the store frees it with
// delete[]). The palette (may be null) always passes to the store.
struct GBitmapDescription {
  int32_t ownsData = 0;
  uint8_t* data = nullptr;
  uint32_t dataSize = 0;
  uint8_t rowAlignment = 1;
  GRect16 bounds;
  uint8_t bitsPerSample = 8;
  uint8_t planes = 1;
  // 1: the samples of a pixel are red, green, blue; otherwise blue, green, red.
  int32_t colorOrder = 0;
  // GBitmapImp::kCompression* values.
  int32_t compression = 0;
  GPaletteTable* palette = nullptr;
  int32_t bottomUp = 0;
  int32_t masksGiven = 0;
  uint32_t redMask = 0;
  uint32_t greenMask = 0;
  uint32_t blueMask = 0;
  uint16_t bandStep = 0;
  int16_t rowsPerBand = 0;
  uint32_t bandOffset = 0;
};

// The shared pixel store. Built only through GBitmap (or by the factory for a
// restore); everything a user needs is on the handle.
class GBitmapImp : public GObjectBase {
  G_DECLARE_COLLECTABLE(GBitmapImp)

 public:
  static constexpr RWClassID kClassId = ClassId::GBitmapImp;
  static constexpr uint32_t kVersion = 1;

  static constexpr int32_t kCompressionNone = 0;
  // Run-length encodings of 4- and 8-bit device-independent bitmaps; decoded
  // when the store is built, so never stored.
  static constexpr int32_t kCompressionRle4 = 1;
  static constexpr int32_t kCompressionRle8 = 2;
  // Any other nonzero value: a uint32 expanded size followed by LZW codes
  // (GLZWCodec). The graphics driver uses this one.
  static constexpr int32_t kCompressionLzw = 3;

  // An empty store (no data, zero bounds, 8 bits, one plane); the factory's
  // object for a restore.
  GBitmapImp();
  // Takes over the description's fields (see GBitmap's constructor).
  explicit GBitmapImp(const GBitmapDescription& description);
  // Keeps the root part, duplicates the pixel data into a buffer the copy owns
  // and copies the palette; the copy has one holder.
  GBitmapImp(const GBitmapImp& other);
  GBitmapImp& operator=(const GBitmapImp&) = delete;
  ~GBitmapImp() override;

  RWspace binaryStoreSize() const override;
  void saveGuts(RWvostream& stream) const override;
  void restoreGuts(RWvistream& stream) override;
  using GObjectBase::restoreGuts;
  using GObjectBase::saveGuts;
  int IsKindOf(RWClassID classId) const override {
    return classId == kClassId || GObjectBase::IsKindOf(classId);
  }
  // Same object, or same class with equal fields and data bytes; palettes are
  // compared only when both stores have one.
  int IsSame(const GObjectBase& other) const override;

 private:
  friend class GBitmap;

  void ComputeGeometry();
  void DecodeRunLength();
  void FreeData();
  // Checks a restored layout; false when it cannot be read safely.
  bool RestoredLayoutIsValid(const GBitmapImp& stored) const;
  uint32_t GetBitsPerPixel() const;
  uint32_t GetRow(uint8_t* buffer, uint32_t x0, uint32_t x1, uint32_t y, int32_t mode) const;
  // The bytes of row y (all planes) or null when the data cannot hold them.
  const uint8_t* RowAddress(uint32_t y) const;

  int32_t ownsData_ = 0;
  uint8_t* data_ = nullptr;
  uint32_t dataSize_ = 0;
  GRect16 bounds_;
  uint8_t bitsPerSample_ = 8;
  uint8_t planes_ = 1;
  int32_t colorOrder_ = 0;
  int32_t compression_ = 0;
  int32_t bottomUp_ = 0;
  uint8_t rowAlignment_ = 1;
  int16_t rowsPerBand_ = 0;
  uint32_t bandOffset_ = 0;
  uint16_t bandStep_ = 0;
  mutable uint32_t workingSize_ = 0;
  mutable int32_t workingSizeValid_ = 0;
  uint32_t stride_ = 0;
  uint32_t rowBytes_ = 0;
  int32_t masksGiven_ = 0;
  uint32_t redMask_ = 0;
  uint8_t redShift_ = 0;
  uint8_t redBits_ = 0;
  uint32_t greenMask_ = 0;
  uint8_t greenShift_ = 0;
  uint8_t greenBits_ = 0;
  uint32_t blueMask_ = 0;
  uint8_t blueShift_ = 0;
  uint8_t blueBits_ = 0;
  GPaletteTable* palette_ = nullptr;
  // Not persisted.
  int16_t holders_ = 1;
  // False for a freshly restored store until the first handle takes it, so
  // that a second handle reaching it through a back-reference adds a holder.
  bool claimed_ = true;
};

class GBitmap : public GObjectBase {
  G_DECLARE_COLLECTABLE(GBitmap)

 public:
  static constexpr RWClassID kClassId = ClassId::GBitmap;
  static constexpr uint32_t kVersion = 1;

  // Row reader modes (GetRow).
  // Grey for deep depths (one byte a pixel); used by the raster sources.
  static constexpr int32_t kModeGray = 0;
  // Grey for deep depths; the raster source inverts these rows.
  static constexpr int32_t kModeInvertedGray = 1;
  // Samples as stored; deep depths in blue, green, red order.
  static constexpr int32_t kModeBgr = 2;
  // Samples as stored; deep depths in red, green, blue order.
  static constexpr int32_t kModeRgb = 3;
  // Grey for deep depths; the raster source inverts every row.
  static constexpr int32_t kModeInverted = 4;

  // A null bitmap.
  GBitmap() = default;
  // A new store from the description:
  // - row bytes := (bits per sample x width + 7) / 8, stride := row bytes
  //   rounded up to the row alignment (an alignment of 0 counts as 1);
  // - channel masks of 16- and 32-bit samples: given ones get the position of
  //   their lowest set bit as shift and their number of set bits; without
  //   given masks 32 bits use 0xFF0000/0xFF00/0xFF and 16 bits
  //   0x7C00/0x3E0/0x1F;
  // - run-length data (compression 1 and 2) is decoded at once into data the
  //   store owns (stride x (height + 1) bytes, compression 0); encoded data
  //   the description owned is freed. Pixels right of the width are dropped
  //   up to the next end of line or move; input past the last row or the
  //   end of the encoded data is ignored.
  explicit GBitmap(const GBitmapDescription& description);
  GBitmap(const GBitmap& other);
  GBitmap& operator=(const GBitmap& other);
  ~GBitmap() override;

  bool IsNull() const { return imp_ == nullptr; }

  // The accessors below need a store (not a null bitmap).
  GRect16& GetBounds(GRect16& out) const;
  uint32_t GetDataSize() const { return imp_->dataSize_; }
  uint8_t* GetData() const { return imp_->data_; }
  // Depth of the delivered rows: 24 for 16 and 32 bits per sample, 4 for one
  // bit in three planes, otherwise bits per sample x planes.
  uint32_t GetBitsPerPixel() const { return imp_->GetBitsPerPixel(); }
  uint32_t GetRowBytes(uint32_t x0, uint32_t x1) const;
  // Writes pixels x0 .. x1 - 1 of row y (counted from 0 inside the bitmap,
  // from the top also for bottom-up rows) into `buffer` and returns the bytes
  // written. The buffer holds at least GetRowBytes(x0, x1) bytes. By mode:
  // grey modes (0, 1, 4) deliver one byte a pixel for the 24-bit depth
  // ((30 red + 59 green + 11 blue) / 100), so the result is a third of
  // GetRowBytes; modes 2 and 3 deliver the samples (24-bit depth as blue,
  // green, red for 2 and red, green, blue for 3). One-bit rows start with
  // pixel x0 in the top bit, 4-bit rows with pixel x0 in the high nibble; one
  // bit in three planes gives a 3-bit value a pixel, two a byte, 7 for a
  // nibble without a pixel.
  // Returns 0 and writes nothing for compressed data, for coordinates outside
  // the bitmap and for a row the data does not hold. The banding fields are
  // carried but rows are always addressed as one flat block.
  uint32_t GetRow(uint8_t* buffer, uint32_t x0, uint32_t x1, uint32_t y, int32_t mode) const;
  int32_t GetCompression() const { return imp_->compression_; }
  bool IsCompressed() const { return imp_->compression_ != 0; }
  // Data size, doubled when compressed; computed once and cached.
  uint32_t GetWorkingSize() const;
  // The palette, owned by the store, or null.
  GPaletteTable* GetPalette() const { return imp_->palette_; }
  // Deletes the old palette and takes ownership of the new one (may be null).
  void SetPalette(GPaletteTable* palette);
  uint32_t GetRedMask() const { return imp_->redMask_; }
  uint32_t GetGreenMask() const { return imp_->greenMask_; }
  uint32_t GetBlueMask() const { return imp_->blueMask_; }
  bool HasChannelMasks() const { return imp_->masksGiven_ != 0; }
  uint8_t GetRowAlignment() const { return imp_->rowAlignment_; }
  bool IsBottomUp() const { return imp_->bottomUp_ != 0; }
  int16_t GetRowsPerBand() const { return imp_->rowsPerBand_; }
  uint16_t GetBandStep() const { return imp_->bandStep_; }
  uint32_t GetBandOffset() const { return imp_->bandOffset_; }
  bool IsBanded() const { return imp_->bandStep_ != 0; }
  uint32_t GetStride() const { return imp_->stride_; }
  uint8_t GetBitsPerSample() const { return imp_->bitsPerSample_; }
  uint8_t GetPlanes() const { return imp_->planes_; }
  int32_t GetColorOrder() const { return imp_->colorOrder_; }
  // Borrowed data becomes a copy the store owns, which is returned; data the
  // store already owns gives null (and so does a store without data).
  uint8_t* OwnData();
  // Makes `result` this bitmap with as few bits per pixel as its colours
  // allow: below 8 bits `result` shares this store; deep (24-bit) rows become
  // an 8-bit indexed bitmap of their first 256 colours, and every further
  // colour takes the index of the nearest of those (least squared distance in
  // red, green and blue; the lower index on a tie); an indexed result with at
  // most two palette entries becomes a 1-bit bitmap, rows starting on byte
  // boundaries, a bit set for every nonzero index. Other bitmaps, null and
  // compressed ones included, are shared.
  void ReduceToPalette(GBitmap& result) const;

  RWspace binaryStoreSize() const override;
  void saveGuts(RWvostream& stream) const override;
  void restoreGuts(RWvistream& stream) override;
  using GObjectBase::restoreGuts;
  using GObjectBase::saveGuts;
  int IsKindOf(RWClassID classId) const override {
    return classId == kClassId || GObjectBase::IsKindOf(classId);
  }
  // Same object, or same class and the same store or stores that are the same
  // (two null bitmaps are the same).
  int IsSame(const GObjectBase& other) const override;

 private:
  void Release();

  GBitmapImp* imp_ = nullptr;
};

// An 8 x 8 one-bit hatch: palette entry 0 is the line colour (0 bits), entry 1
// the background colour. Styles: 0 horizontal, 1 vertical, 2 diagonal from
// top left, 3 diagonal from top right, 4 diagonal cross, any other a cross.
class GHatchPattern : public GBitmap {
  G_DECLARE_COLLECTABLE(GHatchPattern)

 public:
  static constexpr RWClassID kClassId = ClassId::GHatchPattern;
  static constexpr uint32_t kVersion = 1;

  // A null bitmap.
  GHatchPattern() = default;
  GHatchPattern(int32_t style, const GColorBase& lineColor, const GColorBase& backgroundColor);
  GHatchPattern(const GHatchPattern& other) = default;
  GHatchPattern& operator=(const GHatchPattern& other) = default;

  RWspace binaryStoreSize() const override;
  void saveGuts(RWvostream& stream) const override;
  void restoreGuts(RWvistream& stream) override;
  using GObjectBase::restoreGuts;
  using GObjectBase::saveGuts;
  int IsKindOf(RWClassID classId) const override {
    return classId == kClassId || GBitmap::IsKindOf(classId);
  }
};
