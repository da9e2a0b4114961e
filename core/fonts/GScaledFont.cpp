/*
 * Presents a borrowed font at two scale factors: plain queries go straight to the font,
 * measurements are multiplied and cut toward zero, and bitmaps go through Resample. Resample works
 * on bare 1-bit rows and needs no font. GetGlyphBitmap fetches the unscaled glyph, checks that its
 * buffer covers the size in the metrics, resamples it and only then scales the metrics in place.
 */
#include "fonts/GScaledFont.h"

#include <cmath>
#include <new>

#include "fonts/FontDescription.h"
#include "fonts/GBitmapFont.h"
#include "foundation/GByteBuffer.h"

namespace {

// Keeps the stored factors from being zero, because Resample divides by them.
float FactorOrOne(float factor) { return factor == 0.0f ? 1.0f : factor; }

int16_t Scale(int32_t value, float factor) {
  // Cuts toward zero on both sides: 7 at factor 0.5 gives 3 and -7 gives -3, not -4.
  return static_cast<int16_t>(std::trunc(static_cast<double>(value) * factor));
}

// Rounds up to whole 32-bit words: widths 1 to 32 give 4 bytes, 33 gives 8, and 0 gives 0.
uint32_t RowBytes(int32_t width) { return ((static_cast<uint32_t>(width) + 31u) / 32u) * 4u; }

// The leftmost pixel is the top bit: x = 10 lies in byte 1 under the mask 0x20.
bool PixelAt(const uint8_t* row, int32_t x) { return (row[x / 8] & (0x80 >> (x % 8))) != 0; }

// Whether any source pixel in rows [top, bottom) and columns [left, right) is
// set.
bool AnySet(const uint8_t* source, uint32_t rowBytes, int32_t top, int32_t bottom, int32_t left,
            int32_t right) {
  for (int32_t y = top; y < bottom; ++y) {
    const uint8_t* row = source + static_cast<size_t>(y) * rowBytes;
    for (int32_t x = left; x < right; ++x) {
      if (PixelAt(row, x)) return true;
    }
  }
  return false;
}

}  // namespace

GScaledFont::GScaledFont(GFontBase* font, float xFactor, float yFactor)
    : font_(font), xFactor_(FactorOrOne(xFactor)), yFactor_(FactorOrOne(yFactor)) {}

GScaledFont::~GScaledFont() = default;

GDownloadedFontBase* GScaledFont::GetDownloadedFont() const { return font_->GetDownloadedFont(); }
int16_t GScaledFont::GetResolutionX() const { return font_->GetResolutionX(); }
int16_t GScaledFont::GetResolutionY() const { return font_->GetResolutionY(); }
uint16_t GScaledFont::GetFirstChar() const { return font_->GetFirstChar(); }
uint16_t GScaledFont::GetLastChar() const { return font_->GetLastChar(); }
GAngle GScaledFont::GetOrientation() const { return font_->GetOrientation(); }
const RWCString& GScaledFont::GetFaceName() const { return font_->GetFaceName(); }

int16_t GScaledFont::GetHeight() const {
  if (yFactor_ == 1.0f) return font_->GetHeight();
  return Scale(font_->GetHeight(), yFactor_);
}

void GScaledFont::GetDescription(FontDescription* description) const {
  *description = font_->GetDescription();
  if (IsUnscaled()) return;
  description->ascent = Scale(description->ascent, yFactor_);
  description->internalLeading = Scale(description->internalLeading, yFactor_);
  description->externalLeading = Scale(description->externalLeading, yFactor_);
  description->height = Scale(description->height, yFactor_);
  description->averageWidth = Scale(description->averageWidth, xFactor_);
  description->maximumWidth = Scale(description->maximumWidth, xFactor_);
}

uint32_t GScaledFont::Resample(const uint8_t* source, int32_t width, int32_t height, float xFactor,
                               float yFactor, uint8_t** result, int32_t* newWidth,
                               int32_t* newHeight) {
  *result = nullptr;
  *newWidth = static_cast<int32_t>(std::trunc(static_cast<double>(width) * xFactor));
  *newHeight = static_cast<int32_t>(std::trunc(static_cast<double>(height) * yFactor));
  // A reduction can leave nothing: width 3 at factor 0.25 gives 0. The new sizes are already
  // stored by then, and *result stays null.
  if (*newWidth <= 0 || *newHeight <= 0 || width <= 0 || height <= 0) return 0;
  const uint32_t sourceRowBytes = RowBytes(width);
  const uint32_t rowBytes = RowBytes(*newWidth);
  const size_t size = static_cast<size_t>(rowBytes) * static_cast<size_t>(*newHeight);
  if (size == 0 || size > UINT32_MAX) return 0;
  // The trailing parentheses zero the block. The loops below only set bits, so the padding and the
  // unset pixels rely on this.
  auto* bits = new (std::nothrow) uint8_t[size]();
  if (bits == nullptr) return 0;
  // Source columns per destination column, 16.16 fixed point.
  const auto step = static_cast<uint32_t>(std::trunc(65536.0 / xFactor));
  // The first source row not yet given to a destination row.
  int32_t top = 0;
  for (int32_t r = 0; r < *newHeight; ++r) {
    // At factor 0.5 destination row 0 ends before source row 2 and row 1 before source row 4, so
    // each covers two rows.
    auto bottom = static_cast<int64_t>(std::trunc((r + 1) / static_cast<double>(yFactor)));
    // The last row takes whatever is left: height 5 at 0.5 gives two rows, and the second covers
    // source rows 2 to 4 instead of losing row 4.
    if (r == *newHeight - 1 || bottom > height) bottom = height;
    uint8_t* row = bits + static_cast<size_t>(r) * rowBytes;
    uint64_t accumulator = 0;
    for (int32_t c = 0; c < *newWidth; ++c) {
      // The upper bits of the accumulator are the source column. At factor 0.5 the step is 131072,
      // so column 0 covers source columns 0 and 1, and column 1 covers 2 and 3.
      const auto left = static_cast<int64_t>(accumulator >> 16);
      accumulator += step;
      int64_t right = static_cast<int64_t>(accumulator >> 16);
      // Keeps AnySet within the source row's width.
      if (right > width) right = width;
      if (left < right && top < bottom &&
          AnySet(source, sourceRowBytes, top, static_cast<int32_t>(bottom),
                 static_cast<int32_t>(left), static_cast<int32_t>(right))) {
        row[c / 8] |= static_cast<uint8_t>(0x80 >> (c % 8));
      }
    }
    // The next row starts where this one ended, so no source row is tested for two destination
    // rows.
    if (bottom > top) top = static_cast<int32_t>(bottom);
  }
  *result = bits;
  return static_cast<uint32_t>(size);
}

int32_t GScaledFont::GetGlyphBitmap(uint16_t code, int32_t mode, GGlyphMetrics* metrics,
                                    GByteBuffer** bitmap) {
  *bitmap = nullptr;
  // The kind test is what makes the cast below valid; for any other font the metrics are left
  // untouched.
  if (font_ == nullptr || !font_->IsKindOf(GBitmapFont::kClassId)) return 0;
  auto* font = static_cast<GBitmapFont*>(font_);
  if (IsUnscaled()) return font->GetGlyphBitmap(code, mode, metrics, bitmap);

  GByteBuffer* source = nullptr;
  // The metrics hold unscaled values from here until the end of the method, and Resample depends
  // on them.
  font->GetGlyphBitmap(code, mode, metrics, &source);
  uint32_t size = 0;
  if (source != nullptr) {
    const int32_t width = metrics->width;
    const int32_t height = metrics->height;
    const size_t needed = static_cast<size_t>(RowBytes(width > 0 ? width : 0)) *
                          static_cast<size_t>(height > 0 ? height : 0);
    // Resample trusts the size it is given, so the buffer must really hold it: 32 x 10 pixels need
    // 40 bytes. A shorter buffer yields no bitmap, but the metrics are still scaled.
    if (source->GetData() != nullptr && source->GetLength() >= needed) {
      uint8_t* bits = nullptr;
      int32_t newWidth = 0;
      int32_t newHeight = 0;
      size = Resample(source->GetData(), width, height, xFactor_, yFactor_, &bits, &newWidth,
                      &newHeight);
      // The bits are not freed here; they go to the caller with the new buffer.
      if (bits != nullptr) *bitmap = new GByteBuffer(bits, size, 1);
    }
    delete source;
  }
  metrics->xOrigin = Scale(metrics->xOrigin, xFactor_);
  metrics->yOrigin = Scale(metrics->yOrigin, yFactor_);
  const int32_t width = Scale(metrics->width, xFactor_);
  // Padded again to match the rows Resample wrote: 64 at factor 0.75 is 48, which becomes 64, the
  // 8 bytes of a resampled row.
  metrics->width = static_cast<int16_t>(((width + 31) / 32) * 32);
  metrics->height = Scale(metrics->height, yFactor_);
  return static_cast<int32_t>(size);
}
