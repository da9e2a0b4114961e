/*
 * Holds a table of threshold bytes and hands them out by position, as a block, or through a cursor
 * that walks one row in a circle. StartRow reduces any position to one inside the matrix, and
 * NextValue and GetRotatedRow rely on that to index without further checks. Whatever replaces the
 * table also resets the cursor, because the old position may lie outside the new size. Saving and
 * restoring must keep the same field order.
 */
#include "foundation/GDitherMatrix.h"

#include <algorithm>
#include <cstring>

G_DEFINE_COLLECTABLE(GDitherMatrix)

namespace {

// The stored form before version 2 had no state word.
constexpr uint32_t kVersionWithoutState = 1;

}  // namespace

GDitherMatrix::GDitherMatrix(uint8_t width, uint8_t height, const uint8_t* thresholds,
                             uint16_t parameter, const int32_t& id)
    : GObjectBase(id),
      width_(width),
      height_(height),
      thresholds_(static_cast<size_t>(width) * height, 0),
      parameter_(parameter) {
  if (thresholds != nullptr && !thresholds_.empty())
    std::memcpy(thresholds_.data(), thresholds, thresholds_.size());
}

// The cursor is not copied: the new matrix starts at row 0, column 0.
GDitherMatrix::GDitherMatrix(const GDitherMatrix& other)
    : GObjectBase(),
      width_(other.width_),
      height_(other.height_),
      thresholds_(other.thresholds_),
      parameter_(other.parameter_),
      state_(other.state_) {}

GDitherMatrix& GDitherMatrix::operator=(const GDitherMatrix& other) {
  if (this == &other) return *this;
  width_ = other.width_;
  height_ = other.height_;
  thresholds_ = other.thresholds_;
  parameter_ = other.parameter_;
  state_ = other.state_;
  rowStart_ = 0;
  column_ = 0;
  return *this;
}

uint8_t GDitherMatrix::GetValue(uint32_t row, uint32_t column) const {
  if (row >= height_ || column >= width_) return 0;
  return thresholds_[static_cast<size_t>(row) * width_ + column];
}

void GDitherMatrix::StartRow(uint32_t column, uint32_t row) {
  // An empty matrix has to leave here, since the modulo below would divide by zero.
  if (width_ == 0 || height_ == 0) {
    rowStart_ = 0;
    column_ = 0;
    return;
  }
  // For a matrix 4 wide and 3 high, row 7 and column 6 give rowStart_ 4 and column_ 2.
  rowStart_ = (row % height_) * width_;
  column_ = column % width_;
}

uint8_t GDitherMatrix::NextValue() {
  if (thresholds_.empty()) return 0;
  const uint8_t value = thresholds_[rowStart_ + column_];
  column_ = column_ + 1 == width_ ? 0 : column_ + 1;
  return value;
}

uint32_t GDitherMatrix::GetRotatedRow(uint8_t* buffer, uint32_t capacity, uint32_t column,
                                      uint32_t row) {
  StartRow(column, row);
  const uint32_t count = std::min<uint32_t>(width_, capacity);
  if (thresholds_.empty()) return column;
  // A local index does the walking, so the cursor stays on the starting column and a following
  // NextValue returns the same threshold as buffer[0]. With width 4 and column 6 the columns come
  // out as 2, 3, 0, 1, and 6 is returned unreduced.
  uint32_t source = column_;
  for (uint32_t i = 0; i < count; ++i) {
    buffer[i] = thresholds_[rowStart_ + source];
    source = source + 1 == width_ ? 0 : source + 1;
  }
  return column;
}

uint32_t GDitherMatrix::CopyMatrix(uint8_t* buffer, uint8_t width, uint8_t height) const {
  // Copies from the start without regard to rows, so a width other than the matrix's own would
  // shift the rows in the buffer.
  const size_t count = std::min(static_cast<size_t>(width) * height, thresholds_.size());
  if (count != 0) std::memcpy(buffer, thresholds_.data(), count);
  return static_cast<uint32_t>(count);
}

RWspace GDitherMatrix::binaryStoreSize() const {
  // The 12 bytes are the version (4), width and height (1 each), parameter (2) and state (4).
  return GObjectBase::binaryStoreSize() + 12 + static_cast<RWspace>(thresholds_.size());
}

void GDitherMatrix::saveGuts(RWvostream& stream) const {
  GObjectBase::saveGuts(stream);
  stream << kVersion << width_ << height_;
  if (!thresholds_.empty()) stream.put(thresholds_.data(), thresholds_.size());
  stream << parameter_ << state_;
}

void GDitherMatrix::restoreGuts(RWvistream& stream) {
  GObjectBase::restoreGuts(stream);
  uint32_t version = 0;
  stream >> version;
  if (stream.fail() || (version != kVersion && version != kVersionWithoutState)) return;
  uint8_t width = 0;
  uint8_t height = 0;
  stream >> width >> height;
  const size_t size = static_cast<size_t>(width) * height;
  // Checked before the vector is allocated. Width and height are one byte each, so the size is at
  // most 255 x 255 = 65025.
  if (stream.fail() || !stream.canHold(size, 1)) {
    stream.markFailed();
    return;
  }
  // Everything is read into locals first and the members change only after the last check, so a
  // stream that breaks off midway cannot leave a size that disagrees with the table.
  std::vector<uint8_t> thresholds(size);
  if (size != 0) stream.get(thresholds.data(), size);
  uint16_t parameter = 0;
  uint32_t state = state_;
  stream >> parameter;
  if (version == kVersion) stream >> state;
  if (stream.fail()) return;
  width_ = width;
  height_ = height;
  thresholds_.swap(thresholds);
  parameter_ = parameter;
  state_ = state;
  rowStart_ = 0;
  column_ = 0;
}

int GDitherMatrix::IsSame(const GObjectBase& other) const {
  if (&other == this) return 1;
  // The cast below depends on this check of the exact class.
  if (other.isA() != isA()) return 0;
  const auto& matrix = static_cast<const GDitherMatrix&>(other);
  if (width_ != matrix.width_ || height_ != matrix.height_ || parameter_ != matrix.parameter_ ||
      state_ != matrix.state_ || thresholds_ != matrix.thresholds_)
    return 0;
  return GObjectBase::IsSame(other);
}
