/*
 * Keeps rendered 1-bit glyph bitmaps by character code and makes simulated bold versions of them.
 * AnswerFromCache serves a stored glyph, while AnswerRendered takes fresh bits, emboldens them on
 * request, stores a copy and hands out the result. For bold, EmboldenGlyph gets stroke offsets
 * from GetBoldOffsets, lets RotateOffsets turn them into two vectors P and Q, and sizes a larger
 * bitmap. EmboldenBitmap then fills that bitmap by smearing the glyph along P and the outcome
 * along Q, each smear being a series of ShiftOr calls.
 */
#include "fonts/GBitmapGlyphCache.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "fonts/GGlyphCache.h"
#include "foundation/GAngle.h"
#include "foundation/GByteBuffer.h"

namespace {

// The range tests come before the cast because converting an out-of-range double or a NaN to an
// integer is undefined. 40000 gives 32767, NaN gives 0, and a fraction in range is cut toward
// zero.
int16_t ClampToInt16(double value) {
  if (std::isnan(value)) return 0;
  if (value > std::numeric_limits<int16_t>::max()) return std::numeric_limits<int16_t>::max();
  if (value < std::numeric_limits<int16_t>::min()) return std::numeric_limits<int16_t>::min();
  return static_cast<int16_t>(value);
}

// Pixel x = 10 lies in byte 1 of its row under mask 0x80 >> 2 = 0x20. Nothing is checked here, so
// callers must keep x below rowBytes * 8 and y inside the bitmap.
bool PixelAt(const uint8_t* bits, int32_t rowBytes, int32_t x, int32_t y) {
  return (bits[static_cast<size_t>(y) * rowBytes + x / 8] & (0x80 >> (x % 8))) != 0;
}

void SetPixel(uint8_t* bits, int32_t rowBytes, int32_t x, int32_t y) {
  bits[static_cast<size_t>(y) * rowBytes + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
}

// l * d / n rounded to the nearest integer, halves away from zero (n > 0).
int32_t StepShift(int32_t l, int32_t d, int32_t n) {
  // Adding n before dividing by 2n does the rounding in integers. With l = 1, d = -3, n = 2 the
  // magnitude is (6 + 2) / 4 = 2, so -1.5 becomes -2. The sign is taken off first because integer
  // division truncates toward zero.
  const int64_t scaled = static_cast<int64_t>(l) * d;
  const int64_t magnitude =
      (2 * (scaled < 0 ? -scaled : scaled) + n) / (2 * static_cast<int64_t>(n));
  return static_cast<int32_t>(scaled < 0 ? -magnitude : magnitude);
}

// The 32-bit result lets -32768 give 32768, which int16_t cannot hold.
int32_t Magnitude(int16_t v) { return v < 0 ? -int32_t{v} : int32_t{v}; }
int32_t NegativePart(int16_t v) { return v < 0 ? -int32_t{v} : 0; }
int32_t PositivePart(int16_t v) { return v > 0 ? int32_t{v} : 0; }

// Rounds up to whole 32-bit words: a width of 32 gives 4 bytes, 33 gives 8.
int32_t PaddedRowBytes(int32_t width) { return (width + 31) / 32 * 4; }

}  // namespace

GBitmapGlyphCache::GBitmapGlyphCache(const GBitmapGlyphCache& other) : GObjectBase(other) {
  if (other.cache_ != nullptr) cache_ = new GGlyphCache(*other.cache_);
}

GBitmapGlyphCache& GBitmapGlyphCache::operator=(const GBitmapGlyphCache& other) {
  // Without this test a self-assignment would delete the very cache it is about to copy.
  if (this == &other) return *this;
  GObjectBase::operator=(other);
  delete cache_;
  cache_ = other.cache_ == nullptr ? nullptr : new GGlyphCache(*other.cache_);
  return *this;
}

GBitmapGlyphCache::~GBitmapGlyphCache() { delete cache_; }

void GBitmapGlyphCache::AddGlyph(uint16_t code, GByteBuffer* bitmap, const GGlyphMetrics& metrics) {
  if (cache_ == nullptr) cache_ = new GGlyphCache;
  cache_->Insert(code, new GBitmapGlyphCacheNode(bitmap, metrics));
}

int32_t GBitmapGlyphCache::GetGlyph(uint16_t code, GByteBuffer** bitmap,
                                    GGlyphMetrics* metrics) const {
  if (cache_ == nullptr) return 0;
  const GGlyphCacheNode* node = cache_->Find(code);
  // The class test is what makes the static_cast below valid; a node of another class counts as a
  // miss.
  if (node == nullptr || !node->IsKindOf(GBitmapGlyphCacheNode::kClassId)) return 0;
  if (bitmap != nullptr) *bitmap = node->GetBlock1();
  static_cast<const GBitmapGlyphCacheNode*>(node)->GetMetrics(metrics);
  return 1;
}

int32_t GBitmapGlyphCache::GetGlyphMetrics(uint16_t code, GGlyphMetrics* metrics) const {
  // Passing no bitmap output means no borrowing buffer is created that would have to be freed.
  return GetGlyph(code, nullptr, metrics);
}

int32_t GBitmapGlyphCache::RealizeGlyph(int32_t fontId, uint16_t code, GReal orientation,
                                        int16_t height, GReal horizontalScale, GReal verticalScale,
                                        int32_t bold) {
  GGlyphMetrics metrics;
  // Starts as null so that the delete below is harmless if the renderer sets no bitmap.
  GByteBuffer* bitmap = nullptr;
  RenderGlyph(fontId, code, 1, orientation, height, horizontalScale, verticalScale, &metrics,
              &bitmap, bold);
  delete bitmap;
  return 1;
}

// Builds each destination byte from two neighbouring source bytes. The buffers must be distinct:
// in place, a right shift would read bytes it has already changed.
void GBitmapGlyphCache::ShiftOr(const uint8_t* source, uint8_t* destination, int32_t rowBytes,
                                int32_t rows, int32_t y, int32_t x) {
  if (source == nullptr || destination == nullptr || rowBytes <= 0 || rows <= 0) return;
  // A shift of a full row width or more leaves no pixel inside. The comparison is done in 64 bits
  // so that neither rowBytes * 8 nor the negation overflows.
  if (int64_t{x} >= int64_t{rowBytes} * 8 || -int64_t{x} >= int64_t{rowBytes} * 8) return;
  const int32_t magnitude = x < 0 ? -x : x;
  // For x = 11 these are 1 and 3: destination byte b takes in[b - 1] >> 3 and, from in[b - 2], the
  // low three bits moved to the top.
  const int32_t byteShift = magnitude / 8;
  const int32_t bitShift = magnitude % 8;
  // Byte b of the source row, 0 outside the row.
  const auto at = [rowBytes](const uint8_t* row, int32_t b) -> uint32_t {
    return b >= 0 && b < rowBytes ? row[b] : 0;
  };
  for (int32_t row = 0; row < rows; ++row) {
    // A positive y reads from a lower source row, which moves the picture up. Rows that would come
    // from outside the bitmap add nothing.
    const int64_t sourceRow = int64_t{row} + y;
    if (sourceRow < 0 || sourceRow >= rows) continue;
    const uint8_t* in = source + static_cast<size_t>(sourceRow) * rowBytes;
    uint8_t* out = destination + static_cast<size_t>(row) * rowBytes;
    for (int32_t b = 0; b < rowBytes; ++b) {
      uint32_t bits = 0;
      if (x >= 0) {
        bits = at(in, b - byteShift) >> bitShift;
        if (bitShift != 0) bits |= at(in, b - byteShift - 1) << (8 - bitShift);
      } else {
        bits = at(in, b + byteShift) << bitShift;
        if (bitShift != 0) bits |= at(in, b + byteShift + 1) >> (8 - bitShift);
      }
      // The cast drops the bits that a left shift pushed above the byte; the neighbouring byte's
      // own pass picks them up.
      out[b] |= static_cast<uint8_t>(bits);
    }
  }
}

// The source is ORed in unshifted, then once per step l = 1 .. n (n the
// larger magnitude of dx and dy) shifted by the nearest integers to l*dx/n
// and l*dy/n. A diagonal unit step would leave a chequered stroke, so the
// first one thickens the source by one pixel to the right beforehand.
int32_t GBitmapGlyphCache::SmearAlong(uint8_t* source, uint8_t* destination, int32_t rowBytes,
                                      int32_t rows, int32_t dx, int32_t dy, int32_t diagonalDone) {
  if (source == nullptr || destination == nullptr || rowBytes <= 0 || rows <= 0)
    return diagonalDone;
  const size_t bytes = static_cast<size_t>(rowBytes) * rows;
  for (size_t i = 0; i < bytes; ++i) destination[i] |= source[i];
  // For a zero vector n is 0, so the loop is skipped, StepShift never divides by zero, and the
  // result is the plain copy made above.
  const int32_t n = std::max(std::abs(dx), std::abs(dy));
  for (int32_t l = 1; l <= n; ++l) {
    // Along the longer axis the shift is exactly l pixels. For (3, 1) the steps are (1, 0), (2, 1)
    // and (3, 1).
    const int32_t sx = StepShift(l, dx, n);
    const int32_t sy = StepShift(l, dy, n);
    // Since the longer axis moves l pixels, this can only hold at l = 1.
    if (!diagonalDone && std::abs(sx) == 1 && std::abs(sy) == 1) {
      // If the caller passed a zeroed destination, it now holds just the source and its copy one
      // pixel to the right, so ORing it back widens the source. This changes the source buffer,
      // which must therefore be scratch memory.
      ShiftOr(source, destination, rowBytes, rows, 0, 1);
      for (size_t i = 0; i < bytes; ++i) source[i] |= destination[i];
      diagonalDone = 1;
    }
    ShiftOr(source, destination, rowBytes, rows, sy, sx);
  }
  return diagonalDone;
}

int32_t GBitmapGlyphCache::EmboldenBitmap(const uint8_t* source, int32_t sourceRowBytes,
                                          int32_t width, int32_t height, uint8_t* destination,
                                          int32_t rowBytes, int32_t rows, int16_t px, int16_t py,
                                          int16_t qx, int16_t qy, GGlyphMetrics* metrics) {
  if (source == nullptr || destination == nullptr || metrics == nullptr || width < 0 ||
      height < 0 || sourceRowBytes < 0 || int64_t{width} > int64_t{sourceRowBytes} * 8 ||
      rowBytes <= 0 || rows <= 0)
    return 0;
  // Room is needed on the left only for negative x components. With px = 3 and qx = -2 the glyph
  // starts at column 2 and the width grows by 5. Positive y means up, so the positive y parts make
  // the room at the top.
  const int32_t left = NegativePart(px) + NegativePart(qx);
  const int32_t top = PositivePart(py) + PositivePart(qy);
  const int32_t bottom = NegativePart(py) + NegativePart(qy);
  if (int64_t{width} + Magnitude(px) + Magnitude(qx) > int64_t{rowBytes} * 8 ||
      int64_t{height} + top + bottom > rows)
    return 0;

  const size_t bytes = static_cast<size_t>(rowBytes) * rows;
  // A scratch copy, because SmearAlong may thicken its source while the caller's bitmap is const.
  std::vector<uint8_t> placed(bytes, 0);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      if (PixelAt(source, sourceRowBytes, x, y))
        SetPixel(placed.data(), rowBytes, x + left, y + top);
    }
  }
  // The original glyph now begins `left` columns and `top` rows inside the larger bitmap, so the
  // origins move by the same amounts.
  metrics->xOrigin = ClampToInt16(static_cast<double>(metrics->xOrigin) - left);
  metrics->yOrigin = ClampToInt16(static_cast<double>(metrics->yOrigin) + top);

  std::vector<uint8_t> alongP(bytes, 0);
  // The flag is carried into the second pass so that the strokes are thickened at most once over
  // both.
  const int32_t diagonalDone = SmearAlong(placed.data(), alongP.data(), rowBytes, rows, px, py, 0);
  // SmearAlong only ORs, so old contents of the destination would show through. Clearing this late
  // leaves it untouched when the size checks fail.
  std::memset(destination, 0, bytes);
  SmearAlong(alongP.data(), destination, rowBytes, rows, qx, qy, diagonalDone);
  return 1;
}

void GBitmapGlyphCache::GetBoldOffsets(int16_t* x, int16_t* y, int32_t height) {
  // A height of 100 gives 2.99, cut to 2; a height of 20 gives 0.59, raised to 1. Zero and
  // negative heights also end at 1.
  double stroke = std::trunc(height * kBoldStrokeRatio);
  if (stroke < 1) stroke = 1;
  const int16_t offset = ClampToInt16(stroke);
  if (x != nullptr) *x = offset;
  if (y != nullptr) *y = offset;
}

// P is the horizontal offset turned by the angle and Q the vertical one, at a right angle to P
// when the scales are equal. Offsets of 10 at 45 degrees with scales of 1 give P = (7, 7) and Q =
// (-7, 7).
void GBitmapGlyphCache::RotateOffsets(int16_t* px, int16_t* py, int16_t* qx, int16_t* qy,
                                      GReal orientation, GReal horizontalScale, GReal verticalScale,
                                      int16_t xOffset, int16_t yOffset) {
  if (px == nullptr || py == nullptr || qx == nullptr || qy == nullptr) return;
  const int16_t s = xOffset;
  const int16_t t = yOffset;
  // Goes through double so that negating -32768 saturates at 32767.
  const auto negate = [](int16_t v) { return ClampToInt16(-static_cast<double>(v)); };
  const GAngle angle(RealToFloat(orientation));
  const float degrees = angle.GetDegrees();
  // Right angles are exact and ignore the scales.
  if (degrees == 0.0f) {
    *px = s, *py = 0, *qx = 0, *qy = t;
  } else if (degrees == 90.0f) {
    *px = 0, *py = s, *qx = negate(t), *qy = 0;
  } else if (degrees == 180.0f) {
    *px = negate(s), *py = 0, *qx = 0, *qy = negate(t);
  } else if (degrees == 270.0f) {
    *px = 0, *py = negate(s), *qx = t, *qy = 0;
  } else {
    const double cosine = angle.Cos();
    const double sine = angle.Sin();
    *px = ClampToInt16(std::trunc(s * double{RealToFloat(horizontalScale)} * cosine));
    *py = ClampToInt16(std::trunc(s * double{RealToFloat(horizontalScale)} * sine));
    *qx = ClampToInt16(std::trunc(-t * double{RealToFloat(verticalScale)} * sine));
    *qy = ClampToInt16(std::trunc(t * double{RealToFloat(verticalScale)} * cosine));
  }
}

int32_t GBitmapGlyphCache::EmboldenGlyph(GByteBuffer* bitmap, int32_t width, int32_t height,
                                         GReal orientation, GReal horizontalScale,
                                         GReal verticalScale, int32_t strokeHeight,
                                         GGlyphMetrics* metrics, uint32_t* newSize,
                                         GByteBuffer** newBitmap) {
  if (bitmap == nullptr || metrics == nullptr || newSize == nullptr || newBitmap == nullptr ||
      width <= 0 || height <= 0 || width > kMaxBitmapExtent || height > kMaxBitmapExtent)
    return 0;
  const int32_t sourceRowBytes = PaddedRowBytes(width);
  // Guarantees that EmboldenBitmap, which is not told the buffer length, cannot read past its end.
  if (bitmap->GetData() == nullptr ||
      bitmap->GetLength() < static_cast<uint64_t>(sourceRowBytes) * height)
    return 0;

  int16_t sx = 0;
  int16_t sy = 0;
  GetBoldOffsets(&sx, &sy, strokeHeight);
  int16_t px = 0, py = 0, qx = 0, qy = 0;
  RotateOffsets(&px, &py, &qx, &qy, orientation, horizontalScale, verticalScale, sx, sy);
  for (const int16_t offset : {px, py, qx, qy}) {
    if (Magnitude(offset) > kMaxBoldOffset) return 0;
  }
  // Cannot overflow: the extent is at most 16384 and each offset at most 128.
  const int32_t newWidth = width + Magnitude(px) + Magnitude(qx);
  const int32_t newHeight = height + Magnitude(py) + Magnitude(qy);
  if (newWidth > kMaxBitmapExtent || newHeight > kMaxBitmapExtent) return 0;

  const int32_t rowBytes = PaddedRowBytes(newWidth);
  // At most 2048 * 16384 = 33554432 bytes, well within 32 bits.
  const uint32_t bytes = static_cast<uint32_t>(rowBytes) * static_cast<uint32_t>(newHeight);
  auto* bits = new (std::nothrow) uint8_t[bytes];
  if (bits == nullptr) return 0;
  // The work is done on a copy so that a failure leaves the caller's metrics as they were.
  GGlyphMetrics result = *metrics;
  if (!EmboldenBitmap(bitmap->GetData(), sourceRowBytes, width, height, bits, rowBytes, newHeight,
                      px, py, qx, qy, &result)) {
    delete[] bits;
    return 0;
  }
  // The width reported is that of the padded row, not newWidth: 33 pixels are reported as 64.
  result.width = static_cast<int16_t>(rowBytes * 8);
  result.height = static_cast<int16_t>(newHeight);
  *metrics = result;
  *newSize = bytes;
  *newBitmap = new GByteBuffer(bits, bytes, 1);
  // Deleted only once everything has succeeded, since on failure the caller still owns it.
  delete bitmap;
  return 1;
}

uint32_t GBitmapGlyphCache::GetGlyphCount() const {
  return cache_ == nullptr ? 0 : cache_->GetInsertCount();
}

RWspace GBitmapGlyphCache::binaryStoreSize() const {
  // The 4 is the version word; the sum must follow what saveGuts writes.
  return GObjectBase::binaryStoreSize() + 4 + rwStoreSizeOf(cache_);
}

void GBitmapGlyphCache::saveGuts(RWvostream& stream) const {
  GObjectBase::saveGuts(stream);
  stream << kVersion << static_cast<const RWCollectable*>(cache_);
}

void GBitmapGlyphCache::restoreGuts(RWvistream& stream) {
  GObjectBase::restoreGuts(stream);
  if (!GReadVersion(stream, kVersion)) return;
  // Reading into a local keeps the present cache until the stream has proved good. An unaccepted
  // version also leaves it in place.
  GGlyphCache* cache = nullptr;
  GRestoreOwned(stream, cache);
  if (stream.fail()) return;
  delete cache_;
  cache_ = cache;
}

// With length 0 the bytes are never touched and may be null. A null result thus means lack of
// memory, not an empty bitmap.
GByteBuffer* GBitmapGlyphCache::OwnedCopy(const uint8_t* bytes, uint32_t length) {
  uint8_t* copy = nullptr;
  if (length > 0) {
    copy = new (std::nothrow) uint8_t[length];
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, bytes, length);
  }
  auto* buffer = new (std::nothrow) GByteBuffer(copy, length, 1);
  if (buffer == nullptr) delete[] copy;
  return buffer;
}

bool GBitmapGlyphCache::AnswerFromCache(uint16_t code, GGlyphMetrics* metrics, GByteBuffer** bitmap,
                                        int32_t* answer) const {
  GGlyphMetrics result;
  GByteBuffer* cached = nullptr;
  if (!GetGlyph(code, &cached, &result)) return false;
  const uint32_t size = cached != nullptr ? cached->GetLength() : 0;
  GByteBuffer* copy = OwnedCopy(cached != nullptr ? cached->GetData() : nullptr, size);
  // This buffer only borrows the cached bytes, so deleting it leaves the stored glyph intact. The
  // copy above is what may outlive the cache.
  delete cached;
  if (metrics != nullptr) *metrics = result;
  if (bitmap != nullptr) {
    *bitmap = copy;
  } else {
    delete copy;
  }
  *answer = copy != nullptr ? static_cast<int32_t>(size) : 0;
  return true;
}

// Nothing is stored in the cache for such a glyph.
int32_t GBitmapGlyphCache::AnswerNoGlyph(GGlyphMetrics* metrics, GByteBuffer** bitmap) {
  if (metrics != nullptr) *metrics = GGlyphMetrics{};
  if (bitmap != nullptr) *bitmap = OwnedCopy(nullptr, 0);
  return 0;
}

int32_t GBitmapGlyphCache::AnswerRendered(uint16_t code, int32_t mode, const uint8_t* bits,
                                          uint32_t length, int32_t width, int32_t height,
                                          GGlyphMetrics rendered, GReal orientation,
                                          int16_t strokeHeight, GReal horizontalScale,
                                          GReal verticalScale, int32_t bold, GGlyphMetrics* metrics,
                                          GByteBuffer** bitmap) {
  GByteBuffer* buffer = OwnedCopy(bits, length);
  if (buffer == nullptr) return AnswerNoGlyph(metrics, bitmap);
  GGlyphMetrics result = rendered;
  uint32_t size = buffer->GetLength();
  // If emboldening fails, the buffer and metrics are unchanged and the plain glyph is used.
  if (bold == 1 && width > 0 && height > 0) {
    GByteBuffer* emboldened = nullptr;
    uint32_t newSize = 0;
    if (EmboldenGlyph(buffer, width, height, orientation, horizontalScale, verticalScale,
                      strokeHeight > 0 ? strokeHeight : height, &result, &newSize, &emboldened)) {
      // EmboldenGlyph has already deleted the old buffer, so the pointer is replaced without
      // freeing it.
      buffer = emboldened;
      size = newSize;
    }
  }
  // The cache gets its own copy because the buffer itself goes to the caller or is deleted below.
  if (mode == 1) AddGlyph(code, OwnedCopy(buffer->GetData(), size), result);
  if (metrics != nullptr) *metrics = result;
  if (bitmap != nullptr) {
    *bitmap = buffer;
  } else {
    delete buffer;
  }
  return static_cast<int32_t>(size);
}
