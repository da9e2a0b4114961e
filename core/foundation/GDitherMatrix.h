// GDitherMatrix: a threshold matrix of width x height bytes, stored row after
// row, for one printer resolution (the parameter). The back ends pick, from a
// list of matrices, the one whose parameter equals the job's resolution, send
// it to the printer or dither images with it.
//
// A cursor (StartRow, NextValue, GetRotatedRow) walks one row cyclically; it is
// not persisted. The state word is 0 at construction; the PCL XL back end sends
// the matrix to the printer when it is nonzero.
//
// Persisted form after the root part: version word 2, width (8-bit), height
// (8-bit), the thresholds, the parameter (16-bit) and the state (32-bit).
// Version 1 is the same without the state (which then keeps its value); any
// other version reads nothing more. A restore that fails leaves the matrix as
// it was.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/GObjectBase.h"

class GDitherMatrix : public GObjectBase {
  G_DECLARE_COLLECTABLE(GDitherMatrix)

 public:
  static constexpr RWClassID kClassId = ClassId::GDitherMatrix;
  static constexpr uint32_t kVersion = 2;

  GDitherMatrix() = default;
  // Copies width x height bytes from `thresholds` (zeros when it is null).
  GDitherMatrix(uint8_t width, uint8_t height, const uint8_t* thresholds, uint16_t parameter,
                const int32_t& id);
  // Copies the fields and the thresholds; the copy gets a new root part.
  GDitherMatrix(const GDitherMatrix& other);
  // Copies the fields and the thresholds; the root part stays.
  GDitherMatrix& operator=(const GDitherMatrix& other);

  // The threshold at (row, column); 0 outside the matrix.
  uint8_t GetValue(uint32_t row, uint32_t column) const;
  // Puts the cursor on `row`, at `column` (both taken modulo the matrix size).
  void StartRow(uint32_t column, uint32_t row);
  // The threshold under the cursor; the cursor then moves one column right,
  // wrapping back to the row's first column. 0 for an empty matrix.
  uint8_t NextValue();
  // Writes the row rotated left by `column` (the thresholds from `column` to
  // the row's end, then those before it) into `buffer`, at most `capacity`
  // bytes of it; sets the cursor like StartRow and returns `column`.
  uint32_t GetRotatedRow(uint8_t* buffer, uint32_t capacity, uint32_t column, uint32_t row);
  // Copies width x height thresholds from the start of the matrix, never more
  // than the matrix holds, and returns the number of bytes copied. Callers pass
  // the matrix's own width and height.
  uint32_t CopyMatrix(uint8_t* buffer, uint8_t width, uint8_t height) const;

  uint8_t GetWidth() const { return width_; }
  uint8_t GetHeight() const { return height_; }
  uint16_t GetParameter() const { return parameter_; }
  uint32_t GetState() const { return state_; }
  void SetState(uint32_t state) { state_ = state; }

  RWspace binaryStoreSize() const override;
  void saveGuts(RWvostream& stream) const override;
  void restoreGuts(RWvistream& stream) override;
  using GObjectBase::restoreGuts;
  using GObjectBase::saveGuts;
  int IsKindOf(RWClassID classId) const override {
    return classId == kClassId || GObjectBase::IsKindOf(classId);
  }
  // Same object, or same class, equal fields and thresholds and then the root
  // comparison.
  int IsSame(const GObjectBase& other) const override;

 private:
  uint8_t width_ = 0;
  uint8_t height_ = 0;
  std::vector<uint8_t> thresholds_;
  uint16_t parameter_ = 0;
  // Cursor: index of the current row's first threshold and the current column.
  uint32_t rowStart_ = 0;
  uint32_t column_ = 0;
  uint32_t state_ = 0;
};
