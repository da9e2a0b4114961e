// The raster stages that read a GBitmap: the row source at the start of a
// bitmap's chain, and the two converters of palette-indexed rows (to 24-bit
// RGB, and dithered to one bit a pixel). All follow the stage contract of
// GRasterStage.
//
// Modes (the value a back end passes for the kind of rendering; see
// GBitmap::GetRow): in modes 0, 1 and 4 a 24-bit bitmap is read as 8-bit grey
// rows; mode 1 inverts the bytes of those grey rows and reports the bitmap's
// palette inverted; mode 4 inverts the bytes of every row.
//
// Both converters expand repeated rows themselves: a source row reported with
// repeat count r comes out as r rows with repeat count 1 and consecutive row
// numbers.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/GRasterStage.h"
#include "graphics/GBitmap.h"

class GDitherMatrix;
class GPaletteTable;

// An abstract bitmap source: a stage with a pure Fetch and nothing more.
class GBitmapSourceBase : public GRasterStage {
 public:
  int Fetch(uint8_t* buffer, int16_t& rowNumber, uint32_t& length, uint8_t& repeatCount,
            uint8_t& rowStep) override = 0;
};

// Delivers the rows of a rectangle of a bitmap (columns left .. right - 1 and
// rows top .. bottom - 1, counted from 0 inside the bitmap), one row a Fetch.
// A null bitmap delivers no rows.
class GBitmapRowSource : public GRasterStage {
 public:
  GBitmapRowSource(int32_t mode, const GRect16& source, const GBitmap& bitmap);
  ~GBitmapRowSource() override;

  int Fetch(uint8_t* buffer, int16_t& rowNumber, uint32_t& length, uint8_t& repeatCount,
            uint8_t& rowStep) override;
  // The output row counter grows by `count`, the bitmap row as well but not
  // beyond the bottom.
  void SkipRows(uint16_t count) override;
  // The row size at the bitmap's own depth, GBitmap::GetRowBytes(left, right).
  uint32_t GetBufferSize() const override { return bufferSize_; }
  GRect16& GetRect(GRect16& out) const override;
  uint8_t GetDepth() const override { return depth_; }
  // Null for 24-bit rows read as grey; the inverted palette in mode 1; else
  // the bitmap's palette.
  GPaletteTable* GetPalette() const override;

 private:
  GBitmap bitmap_;
  GRect16 source_;
  int16_t left_ = 0;
  int16_t right_ = 0;
  int32_t row_ = 0;
  int16_t outputRow_ = 0;
  uint8_t depth_ = 0;
  bool deepAsGray_ = false;
  int32_t bottom_ = 0;
  int32_t mode_ = 0;
  std::unique_ptr<GPaletteTable> invertedPalette_;
};

// Common part of the two converters of 1-, 4- and 8-bit indexed rows.
class GIndexedRowConverter : public GParamStage {
 public:
  explicit GIndexedRowConverter(const GRect16& rectangle);
  ~GIndexedRowConverter() override;

  int Fetch(uint8_t* buffer, int16_t& rowNumber, uint32_t& length, uint8_t& repeatCount,
            uint8_t& rowStep) override;
  uint32_t GetBufferSize() const override { return bufferSize_; }
  // The two-entry palette: black (0, 0, 0, 255), then white.
  GPaletteTable* GetPalette() const override { return palette_.get(); }

 protected:
  // Takes the source's depth (0 unless 1, 4 or 8), rectangle and row size.
  bool PrepareSource();
  // Calls `store` with (pixel value, entry colour) for every table index
  // that a pixel's masked bits of palette entry i give; false without a
  // palette (the tables are then the identity).
  template <typename Store>
  bool FillTables(Store store) const;
  // The masked bits of pixel n of the input row.
  uint8_t PixelBits(uint32_t n) const;
  // Converts the input row into `buffer`.
  virtual void Convert(uint8_t* buffer, int16_t rowNumber) = 0;

  std::unique_ptr<GPaletteTable> palette_;
  std::vector<uint8_t> input_;
  uint8_t sourceDepth_ = 0;
  int16_t sourceLeft_ = 0;
  int16_t sourceTop_ = 0;
  int16_t sourceRight_ = 0;
  uint32_t pendingRepeats_ = 0;
  int16_t nextRepeatedRow_ = 0;
};

// 1, 4 or 8 bits a pixel to red, green, blue bytes through the source's
// palette (without one every value maps to itself).
class GPaletteExpandStage : public GIndexedRowConverter {
 public:
  explicit GPaletteExpandStage(const GRect16& rectangle) : GIndexedRowConverter(rectangle) {}

  // 0 for a source depth other than 1, 4 or 8.
  int Prepare() override;
  uint8_t GetDepth() const override { return 24; }

 private:
  void Convert(uint8_t* buffer, int16_t rowNumber) override;

  uint8_t red_[256] = {};
  uint8_t green_[256] = {};
  uint8_t blue_[256] = {};
};

// 1, 4 or 8 bits a pixel to one bit a pixel by an ordered dither: a pixel's
// grey level (30 red + 59 green + 11 blue) / 100 through the source's palette
// gives 1 (white) when it is at least the matrix threshold at its place. The
// matrix is aligned to the source rectangle's position on the page. The
// matrix is not owned; any width is handled (a row of thresholds is fetched
// per output row).
class GDitheredBitmapSource : public GIndexedRowConverter {
 public:
  GDitheredBitmapSource(const GRect16& rectangle, GDitherMatrix* matrix);

  // 0 for a source depth other than 1, 4 or 8, and for an empty matrix.
  int Prepare() override;
  uint8_t GetDepth() const override { return 1; }

 private:
  void Convert(uint8_t* buffer, int16_t rowNumber) override;

  uint8_t gray_[256] = {};
  GDitherMatrix* matrix_;
  uint8_t matrixWidth_ = 0;
  uint8_t matrixHeight_ = 0;
  uint8_t columnPhase_ = 0;
  int32_t rowPhase_ = 0;
  std::vector<uint8_t> thresholds_;
};
