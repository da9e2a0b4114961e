// GBitmapGlyphCache: the base of the platform's glyph renderer. It keeps the
// rendered bitmaps in a GGlyphCache (owned, created by the first AddGlyph)
// and supplies the bitmap operations with which the renderer simulates bold
// glyphs. The renderer supplies RenderGlyph and GetGlyphMetricsFor.
//
// Bitmaps are 1 bit per pixel, rows padded to 32 bits, first row at the top,
// most significant bit leftmost. A shift of x moves pixels to the right, a
// shift of y moves them upward (toward the first row).
//
// Persisted form after the root level: uint32 version 1, then the cache in
// the pointer form (nil when there is none). The class is abstract and is not
// registered with the factory.
#pragma once

#include <cstdint>

#include "fonts/GGlyphCacheNode.h"
#include "foundation/GObjectBase.h"
#include "foundation/GReal.h"

class GByteBuffer;
class GGlyphCache;

class GBitmapGlyphCache : public GObjectBase {
 public:
  static constexpr RWClassID kClassId = ClassId::GBitmapGlyphCache;
  // Bold strokes are this fraction of the glyph height (at least 1 pixel).
  static constexpr double kBoldStrokeRatio = 0.029909;
  // Glyphs larger than this in either direction (about the length of the
  // longest paper at the highest resolution; 400-point text at 1200 dpi is
  // 6,667 pixels to the em), or bold offsets beyond kMaxBoldOffset, are
  // refused: they are beyond any printed glyph and would make the smearing
  // work grow without bound.
  static constexpr int32_t kMaxBitmapExtent = 16384;
  static constexpr int32_t kMaxBoldOffset = 128;

  GBitmapGlyphCache() = default;
  GBitmapGlyphCache(const GBitmapGlyphCache& other);
  GBitmapGlyphCache& operator=(const GBitmapGlyphCache& other);
  ~GBitmapGlyphCache() override;

  RWClassID isA() const override { return kClassId; }
  RWCollectable* newSpecies() const override = 0;
  RWCollectable* copy() const override = 0;

  // Stores a glyph: the node takes `bitmap` (null allowed) as GGlyphCacheNode
  // does.
  void AddGlyph(uint16_t code, GByteBuffer* bitmap, const GGlyphMetrics& metrics);
  // When `code` holds a bitmap glyph: a new buffer borrowing its bitmap (owned
  // by the caller, null for an empty bitmap) and its metrics; returns 1. Else
  // 0 and nothing is stored. Either output may be null.
  int32_t GetGlyph(uint16_t code, GByteBuffer** bitmap, GGlyphMetrics* metrics) const;
  int32_t GetGlyphMetrics(uint16_t code, GGlyphMetrics* metrics) const;
  // Renders the glyph with store mode 1 (so that it lands in the cache) and
  // frees the bitmap the renderer returns. Returns 1.
  int32_t RealizeGlyph(int32_t fontId, uint16_t code, GReal orientation, int16_t height,
                       GReal horizontalScale, GReal verticalScale, int32_t bold);
  // Null until the first AddGlyph; owned by this object.
  const GGlyphCache* GetCache() const { return cache_; }

  // The glyph's bitmap (a new buffer the caller owns) and metrics for the
  // font and angle. Mode 1 also stores the result with AddGlyph; bold 1 asks
  // for a simulated bold glyph made with EmboldenGlyph.
  virtual int32_t RenderGlyph(int32_t fontId, uint16_t code, int32_t mode, GReal orientation,
                              int16_t height, GReal horizontalScale, GReal verticalScale,
                              GGlyphMetrics* metrics, GByteBuffer** bitmap, int32_t bold) = 0;
  // ORs `source` shifted x pixels right and y pixels up into `destination`
  // (both `rowBytes` * `rows` bytes); pixels shifted past an edge are dropped.
  virtual void ShiftOr(const uint8_t* source, uint8_t* destination, int32_t rowBytes, int32_t rows,
                       int32_t y, int32_t x);
  // ORs `source` into `destination` at every step along (dx, dy), see the
  // source file. `source` is thickened once, at the first diagonal unit
  // step, unless `diagonalDone`; returns the updated diagonal-done flag.
  virtual int32_t SmearAlong(uint8_t* source, uint8_t* destination, int32_t rowBytes, int32_t rows,
                             int32_t dx, int32_t dy, int32_t diagonalDone);
  // Places the glyph (`width` x `height` pixels, rows of `sourceRowBytes`)
  // into `destination` (`rowBytes` * `rows` bytes, zeroed) leaving room for
  // the offset vectors P and Q, adjusts the metrics' origins, and smears it
  // along P then Q. Returns 1; 0 (destination untouched) when the sizes do
  // not fit together.
  virtual int32_t EmboldenBitmap(const uint8_t* source, int32_t sourceRowBytes, int32_t width,
                                 int32_t height, uint8_t* destination, int32_t rowBytes,
                                 int32_t rows, int16_t px, int16_t py, int16_t qx, int16_t qy,
                                 GGlyphMetrics* metrics);
  // Both outputs trunc(height * 0.029909), but at least 1.
  virtual void GetBoldOffsets(int16_t* x, int16_t* y, int32_t height);
  // Turns the offsets into the vectors P and Q for the orientation (degrees).
  virtual void RotateOffsets(int16_t* px, int16_t* py, int16_t* qx, int16_t* qy, GReal orientation,
                             GReal horizontalScale, GReal verticalScale, int16_t xOffset,
                             int16_t yOffset);
  // Makes a simulated bold glyph. `bitmap` holds `width` x `height` pixels in
  // rows padded to 32 bits. On success returns 1, deletes `bitmap`, stores a
  // new owning buffer (the caller owns it) in `*newBitmap` and its byte count
  // in `*newSize`, and updates the metrics. On bad sizes or a too short
  // bitmap returns 0 and changes nothing (the caller keeps `bitmap`).
  virtual int32_t EmboldenGlyph(GByteBuffer* bitmap, int32_t width, int32_t height,
                                GReal orientation, GReal horizontalScale, GReal verticalScale,
                                int32_t strokeHeight, GGlyphMetrics* metrics, uint32_t* newSize,
                                GByteBuffer** newBitmap);
  // The cache's insertion count; 0 without a cache.
  virtual uint32_t GetGlyphCount() const;
  virtual int32_t GetGlyphMetricsFor(int32_t fontId, uint16_t code, GReal orientation,
                                     GGlyphMetrics* metrics) = 0;

  // What RenderGlyph implementations share. A new owning buffer with a copy
  // of `bytes` (an empty owning buffer for none); null when memory runs out.
  static GByteBuffer* OwnedCopy(const uint8_t* bytes, uint32_t length);
  // When `code` is cached: answers it as RenderGlyph does (a copy of the
  // bitmap into `*bitmap` when asked, the metrics, the byte count or 0 when
  // memory runs out) in `*answer` and returns true. False when not cached.
  bool AnswerFromCache(uint16_t code, GGlyphMetrics* metrics, GByteBuffer** bitmap,
                       int32_t* answer) const;
  // A glyph that could not be rendered: empty metrics and bitmap, answer 0.
  static int32_t AnswerNoGlyph(GGlyphMetrics* metrics, GByteBuffer** bitmap);
  // A freshly rendered glyph (`bits`, `width` x `height` pixels in 32-bit
  // rows, with `rendered` metrics): emboldened when `bold` is 1, stored when
  // `mode` is 1, and answered as RenderGlyph does.
  int32_t AnswerRendered(uint16_t code, int32_t mode, const uint8_t* bits, uint32_t length,
                         int32_t width, int32_t height, GGlyphMetrics rendered, GReal orientation,
                         int16_t strokeHeight, GReal horizontalScale, GReal verticalScale,
                         int32_t bold, GGlyphMetrics* metrics, GByteBuffer** bitmap);

  RWspace binaryStoreSize() const override;
  void saveGuts(RWvostream& stream) const override;
  void restoreGuts(RWvistream& stream) override;
  using GObjectBase::restoreGuts;
  using GObjectBase::saveGuts;

  int IsKindOf(RWClassID classId) const override {
    return classId == kClassId || GObjectBase::IsKindOf(classId);
  }

 private:
  GGlyphCache* cache_ = nullptr;
};
