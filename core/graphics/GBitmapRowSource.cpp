/*
 * Reads rows out of a bitmap and converts palette-indexed rows to RGB or to dithered single bits.
 * The row source keeps two counters, one for the bitmap row and one for the output row number. The
 * converters must be linked to a source and prepared before use: Prepare sizes the input row and
 * fills lookup tables, then Fetch pulls a source row into input_ and calls the subclass's Convert.
 * Both subclasses index their tables with a pixel's bits left in place, which FillTables and
 * PixelBits have to agree on.
 */
#include "graphics/GBitmapRowSource.h"

#include <algorithm>
#include <cstring>

#include "foundation/GColorBase.h"
#include "foundation/GDitherMatrix.h"
#include "foundation/GPaletteTable.h"

namespace {

bool IsIndexedDepth(uint8_t depth) { return depth == 1 || depth == 4 || depth == 8; }

// Black comes first so that index 1 is white, matching the bits that GDitheredBitmapSource sets.
GPaletteTable* BlackAndWhite() {
  GRGBColor black(0, 0, 0, 255);
  GRGBColor white(255, 255, 255, 255);
  return new GPaletteTable(std::vector<GColorBase*>{&black, &white});
}

}  // namespace

// ---------------------------------------------------------------------------
// GBitmapRowSource

GBitmapRowSource::GBitmapRowSource(int32_t mode, const GRect16& source, const GBitmap& bitmap)
    : bitmap_(bitmap),
      source_(source),
      left_(source.GetLeft()),
      right_(source.GetRight()),
      row_(source.GetTop()),
      bottom_(source.GetBottom()),
      mode_(mode) {
  // Depth stays 0 here, which makes a converter placed behind this source refuse to prepare.
  if (bitmap_.IsNull()) return;
  const uint32_t depth = bitmap_.GetBitsPerPixel();
  depth_ = static_cast<uint8_t>(depth);
  const bool grayMode = mode == GBitmap::kModeGray || mode == GBitmap::kModeInvertedGray ||
                        mode == GBitmap::kModeInverted;
  if (grayMode && depth == 24) {
    deepAsGray_ = true;
    depth_ = 8;
  }
  // Checked before the casts, as a left of -1 would become 4294967295.
  if (left_ >= 0 && right_ >= left_) {
    bufferSize_ = bitmap_.GetRowBytes(static_cast<uint32_t>(left_), static_cast<uint32_t>(right_));
  }
  const GPaletteTable* palette = bitmap_.GetPalette();
  // Indexed rows keep their bytes in this mode and the colours are inverted instead: (10, 20, 30)
  // becomes (245, 235, 225).
  if (mode == GBitmap::kModeInvertedGray && palette != nullptr) {
    std::vector<GRGBColor> inverted;
    inverted.reserve(palette->Entries());
    for (uint32_t i = 0; i < palette->Entries(); ++i) {
      GRGBColor rgb;
      palette->At(i)->ToRGB(rgb);
      inverted.emplace_back(static_cast<uint8_t>(255 - rgb.GetRed()),
                            static_cast<uint8_t>(255 - rgb.GetGreen()),
                            static_cast<uint8_t>(255 - rgb.GetBlue()), 255);
    }
    std::vector<GColorBase*> entries;
    // Pointers are taken only once the vector is full, since growth could move its elements.
    for (GRGBColor& color : inverted) entries.push_back(&color);
    invertedPalette_ = std::make_unique<GPaletteTable>(entries);
  }
}

// Defined here because unique_ptr needs the full GPaletteTable type to delete it, and the header
// only declares that class.
GBitmapRowSource::~GBitmapRowSource() = default;

int GBitmapRowSource::Fetch(uint8_t* buffer, int16_t& rowNumber, uint32_t& length,
                            uint8_t& repeatCount, uint8_t& rowStep) {
  repeatCount = 1;
  rowStep = 1;
  // Counts output rows from 0, whatever the top of the source rectangle, and goes on counting
  // after the bottom is reached.
  rowNumber = outputRow_++;
  length = 0;
  if (row_ >= bottom_ || bitmap_.IsNull() || row_ < 0 || left_ < 0 || right_ < left_) return 0;
  length = bitmap_.GetRow(buffer, static_cast<uint32_t>(left_), static_cast<uint32_t>(right_),
                          static_cast<uint32_t>(row_), mode_);
  ++row_;
  // Indexed rows in mode 1 are left alone, as their palette already carries the inversion and
  // doing both would cancel out. The complement equals 255 minus the byte: 48 becomes 207.
  if ((mode_ == GBitmap::kModeInvertedGray && deepAsGray_) || mode_ == GBitmap::kModeInverted) {
    for (uint32_t i = 0; i < length; ++i) buffer[i] = static_cast<uint8_t>(~buffer[i]);
  }
  return 0;
}

void GBitmapRowSource::SkipRows(uint16_t count) {
  if (count == 0) return;
  outputRow_ = static_cast<int16_t>(outputRow_ + count);
  // With row 5 and bottom 10, skipping 20 stops at 10 while the output counter still grows by 20.
  // The inner max keeps a row that starts below the bottom from moving back.
  row_ = std::min(row_ + static_cast<int32_t>(count), std::max(row_, bottom_));
}

GRect16& GBitmapRowSource::GetRect(GRect16& out) const {
  out = source_;
  return out;
}

GPaletteTable* GBitmapRowSource::GetPalette() const {
  // With no palette reported, a converter uses its identity tables, which suit 8-bit grey.
  if (deepAsGray_) return nullptr;
  if (mode_ == GBitmap::kModeInvertedGray && invertedPalette_ != nullptr) {
    return invertedPalette_.get();
  }
  return bitmap_.IsNull() ? nullptr : bitmap_.GetPalette();
}

// ---------------------------------------------------------------------------
// GIndexedRowConverter

GIndexedRowConverter::GIndexedRowConverter(const GRect16& rectangle)
    : GParamStage(rectangle.TopLeft()), palette_(BlackAndWhite()) {}

GIndexedRowConverter::~GIndexedRowConverter() = default;

// Clears ready_ first, so that a failed call leaves Fetch returning empty rows; the subclass's
// Prepare sets it again once its tables and buffer size are done.
bool GIndexedRowConverter::PrepareSource() {
  ready_ = 0;
  pendingRepeats_ = 0;
  if (source_ == nullptr) return false;
  sourceDepth_ = source_->GetDepth();
  if (!IsIndexedDepth(sourceDepth_)) return false;
  GRect16 rect;
  source_->GetRect(rect);
  sourceLeft_ = rect.GetLeft();
  sourceTop_ = rect.GetTop();
  // A rectangle with right before left is treated as zero pixels wide, which keeps the unsigned
  // width from wrapping.
  sourceRight_ = std::max(rect.GetRight(), rect.GetLeft());
  const uint32_t pixels = static_cast<uint32_t>(sourceRight_ - sourceLeft_);
  // Large enough for the source's rows and for every pixel converted.
  input_.assign(std::max<size_t>(source_->GetBufferSize(), (pixels * sourceDepth_ + 7) / 8), 0);
  return true;
}

template <typename Store>
bool GIndexedRowConverter::FillTables(Store store) const {
  const GPaletteTable* palette = source_->GetPalette();
  if (palette == nullptr) return false;
  const uint32_t values = 1u << sourceDepth_;
  // Entries beyond the pixel range are ignored. Pixel values beyond a short palette keep what the
  // table already held, zero after construction.
  const uint32_t count = std::min(palette->Entries(), values);
  for (uint32_t i = 0; i < count; ++i) {
    GRGBColor rgb;
    palette->At(i)->ToRGB(rgb);
    // The same entry at every position a pixel can take inside a byte, so
    // that the masked bits index the table without a shift.
    for (uint32_t j = 0; j < 8u / sourceDepth_; ++j) store(i << (sourceDepth_ * j), rgb);
  }
  return true;
}

// The leftmost pixel sits in the highest bits. At 1 bit, pixel 10 is mask 0x20 of byte 1; at 4
// bits, pixel 5 is the low half of byte 2.
uint8_t GIndexedRowConverter::PixelBits(uint32_t n) const {
  switch (sourceDepth_) {
    case 1:
      return input_[n >> 3] & static_cast<uint8_t>(0x80 >> (n & 7));
    case 4:
      return input_[n >> 1] & ((n & 1u) ? 0x0F : 0xF0);
    default:
      return input_[n];
  }
}

int GIndexedRowConverter::Fetch(uint8_t* buffer, int16_t& rowNumber, uint32_t& length,
                                uint8_t& repeatCount, uint8_t& rowStep) {
  if (!ready_ || source_ == nullptr) {
    length = 0;
    return 0;
  }
  // input_ still holds the repeated source row. It is converted again rather than copied because
  // the dither result depends on the row number.
  if (pendingRepeats_ > 0) {
    --pendingRepeats_;
    rowNumber = nextRepeatedRow_++;
    repeatCount = 1;
    rowStep = 1;
    Convert(buffer, rowNumber);
    length = bufferSize_;
    return 0;
  }
  const int result = source_->Fetch(input_.data(), rowNumber, length, repeatCount, rowStep);
  // An empty source row is passed on without converting, so stale input is not drawn.
  if (length == 0) return result;
  if (repeatCount > 1) {
    // Row 7 with repeat count 3 is returned now as row 7, and the next two calls return rows 8 and
    // 9 without asking the source.
    pendingRepeats_ = repeatCount - 1u;
    nextRepeatedRow_ = static_cast<int16_t>(rowNumber + 1);
    repeatCount = 1;
  }
  Convert(buffer, rowNumber);
  // Replaces the source row's length with the converted one, which is fixed by Prepare.
  length = bufferSize_;
  return result;
}

// ---------------------------------------------------------------------------
// GPaletteExpandStage

int GPaletteExpandStage::Prepare() {
  if (!PrepareSource()) return 0;
  const bool hasPalette = FillTables([this](uint32_t index, const GRGBColor& rgb) {
    red_[index] = rgb.GetRed();
    green_[index] = rgb.GetGreen();
    blue_[index] = rgb.GetBlue();
  });
  if (!hasPalette) {
    // Equal red, green and blue make 8-bit values without a palette come out as grey.
    for (uint32_t v = 0; v < 256; ++v) red_[v] = green_[v] = blue_[v] = static_cast<uint8_t>(v);
  }
  bufferSize_ = static_cast<uint32_t>(sourceRight_ - sourceLeft_) * 3;
  ready_ = 1;
  return 1;
}

void GPaletteExpandStage::Convert(uint8_t* buffer, int16_t) {
  const uint32_t pixels = static_cast<uint32_t>(sourceRight_ - sourceLeft_);
  for (uint32_t n = 0; n < pixels; ++n) {
    const uint8_t bits = PixelBits(n);
    buffer[3 * n] = red_[bits];
    buffer[3 * n + 1] = green_[bits];
    buffer[3 * n + 2] = blue_[bits];
  }
}

// ---------------------------------------------------------------------------
// GDitheredBitmapSource

GDitheredBitmapSource::GDitheredBitmapSource(const GRect16& rectangle, GDitherMatrix* matrix)
    : GIndexedRowConverter(rectangle),
      matrix_(matrix),
      matrixWidth_(matrix != nullptr ? matrix->GetWidth() : 0),
      matrixHeight_(matrix != nullptr ? matrix->GetHeight() : 0) {}

int GDitheredBitmapSource::Prepare() {
  // Tested before anything else because the matrix sizes are divisors below and in Convert.
  if (matrix_ == nullptr || matrixWidth_ == 0 || matrixHeight_ == 0) {
    ready_ = 0;
    return 0;
  }
  if (!PrepareSource()) return 0;
  const bool hasPalette = FillTables([this](uint32_t index, const GRGBColor& rgb) {
    // The weights add up to 100, so white stays 255; (200, 100, 50) gives 12450 / 100 = 124.
    gray_[index] = static_cast<uint8_t>(
        (59u * rgb.GetGreen() + 30u * rgb.GetRed() + 11u * rgb.GetBlue()) / 100);
  });
  if (!hasPalette) {
    for (uint32_t v = 0; v < 256; ++v) gray_[v] = static_cast<uint8_t>(v);
  }
  // Rounded up to whole bytes: 10 pixels take 2.
  bufferSize_ = (static_cast<uint32_t>(sourceRight_ - sourceLeft_) + 7) / 8;
  const int32_t left = sourceLeft_;
  // The remainder of a negative number is negative in C++, so the width is added and the remainder
  // taken again: left -3 with width 8 gives 5.
  columnPhase_ = static_cast<uint8_t>(((left % matrixWidth_) + matrixWidth_) % matrixWidth_);
  rowPhase_ = sourceTop_;
  while (rowPhase_ < 0) rowPhase_ += matrixHeight_;
  // The matrices in use are at most 64 wide; a wider one gets a row of its
  // own width.
  thresholds_.assign(std::max<size_t>(64, matrixWidth_), 0);
  ready_ = 1;
  return 1;
}

void GDitheredBitmapSource::Convert(uint8_t* buffer, int16_t rowNumber) {
  // Adding the rectangle's top ties the pattern to the page: top 100, row 30 and height 16 give
  // matrix row 2. The second remainder covers negative row numbers.
  const int32_t row = ((rowPhase_ + rowNumber) % matrixHeight_ + matrixHeight_) % matrixHeight_;
  matrix_->GetRotatedRow(thresholds_.data(), static_cast<uint32_t>(thresholds_.size()),
                         columnPhase_, static_cast<uint32_t>(row));
  const uint32_t pixels = static_cast<uint32_t>(sourceRight_ - sourceLeft_);
  // The loop only sets bits, so black pixels and the unused bits of the last byte rely on this
  // clearing.
  std::memset(buffer, 0, bufferSize_);
  for (uint32_t n = 0; n < pixels; ++n) {
    // Thresholds repeat every matrixWidth_ pixels. Equality counts as white, so grey 124 against
    // threshold 124 sets the bit.
    if (gray_[PixelBits(n)] >= thresholds_[n % matrixWidth_]) {
      buffer[n >> 3] = static_cast<uint8_t>(buffer[n >> 3] | (0x80 >> (n & 7)));
    }
  }
}
