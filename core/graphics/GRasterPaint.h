// GRasterPaint: a paint made of a pattern bitmap, and GRasterPaintImp, the
// pattern it shares with its copies. Applied as the pen paint a raster paint
// calls the device's SetPenRasterPaint, as the brush paint
// SetBrushRasterPaint.
//
// The implementation carries the pattern and a 16-bit tag that the back ends
// set and read when they send the pattern: a tag set through one paint is
// seen through every paint over the same implementation. It counts the paints
// that hold it in a plain 16-bit holder count (changed without a lock: a
// paint belongs to one thread at a time); the paint that brings the count to
// 0 deletes it.
//
// Style and flags: the graphics driver makes hatch patterns and solid-colour
// dither patterns with style 0 and extra flags 1, brush bitmaps with 0 and 0;
// back ends choose between two pattern treatments by whether the flags are
// nonzero.
//
// Persisted forms, after the root part:
//   GRasterPaint (after the paint level): version word 1, the implementation
//     in the pointer form (nil for none; paints saved together that share an
//     implementation write it once and restore sharing it), style (int32),
//     flags (int32).
//   GRasterPaintImp: version word 1, the pattern (a GBitmap in the pointer
//     form), the tag (int16). The holder count is not persisted.
#pragma once

#include <cstdint>

#include "graphics/GBitmap.h"
#include "graphics/GPaintBase.h"

class GRasterPaintImp : public GObjectBase {
  G_DECLARE_COLLECTABLE(GRasterPaintImp)

 public:
  static constexpr RWClassID kClassId = ClassId::GRasterPaintImp;

  // An empty pattern, tag 0, one holder.
  GRasterPaintImp() = default;
  // Shares the bitmap's pixel store; tag 0, one holder.
  explicit GRasterPaintImp(const GBitmap& pattern);
  // A new object (ID 0, a fresh serial) sharing the pattern, with the same
  // tag and one holder.
  GRasterPaintImp(const GRasterPaintImp& other);
  GRasterPaintImp& operator=(const GRasterPaintImp&) = delete;
  ~GRasterPaintImp() override;

  // `out` becomes a handle on the same pixel store; returns `out`.
  GBitmap& GetPattern(GBitmap& out) const { return out = pattern_; }
  GBitmap& Pattern() { return pattern_; }
  int16_t GetTag() const { return tag_; }
  void SetTag(int16_t tag) { tag_ = tag; }

  RWspace binaryStoreSize() const override;
  // With version word 1 the pattern and tag are replaced by the stored ones;
  // a pattern slot that holds nil or no bitmap fails the stream.
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GObjectBase::restoreGuts;
  using GObjectBase::saveGuts;
  // True for 154 and 751.
  int IsKindOf(RWClassID classId) const override;
  // The same class and tag and patterns that are IsSame.
  int IsSame(const GObjectBase& other) const override;

 private:
  friend class GRasterPaint;

  GBitmap pattern_;
  int16_t tag_ = 0;
  // Not persisted.
  int16_t holders_ = 1;
  // False for a freshly restored implementation until the first paint takes
  // it, so that a second paint reaching it through a back-reference adds a
  // holder.
  bool claimed_ = true;
};

class GRasterPaint : public GPaintBase {
  G_DECLARE_COLLECTABLE(GRasterPaint)

 public:
  static constexpr RWClassID kClassId = ClassId::GRasterPaint;

  // No implementation, style 0, flags 0, ID 0.
  GRasterPaint() = default;
  // A new implementation over a copy of the handle (sharing the pixel store);
  // style := `style`, flags := `style` OR `extraFlags`.
  GRasterPaint(const GBitmap& pattern, int32_t style, int32_t extraFlags);
  // Share the implementation (one more holder) and copy style and flags.
  GRasterPaint(const GRasterPaint& other);
  GRasterPaint& operator=(const GRasterPaint& other);
  ~GRasterPaint() override;

  int16_t ApplyAsPen(GPdlDevice* device) override;
  int16_t ApplyAsBrush(GPdlDevice* device) override;
  // The implementation's tag; 0 without one.
  virtual int16_t GetPatternTag() const;
  // The implementation's pattern; a paint without an implementation first
  // makes one over an empty (null) bitmap.
  virtual GBitmap& GetPattern();
  virtual int32_t GetPatternStyle() const { return style_; }
  virtual int32_t GetPatternFlags() const { return flags_; }
  // Sets the shared tag; nothing without an implementation.
  virtual void SetPatternTag(int16_t tag);

  RWspace binaryStoreSize() const override;
  // With version word 1 the implementation is released and replaced by the
  // stored one, then style and flags are read; an object that is not an
  // implementation fails the stream and leaves none.
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GPaintBase::restoreGuts;
  using GPaintBase::saveGuts;
  // True for 153, 151 and 751.
  int IsKindOf(RWClassID classId) const override;
  // The same class and either no implementation on both sides or
  // implementations that are IsSame; style, flags and ID take no part.
  int IsSame(const GObjectBase& other) const override;

 private:
  void Release();
  void Hold(GRasterPaintImp* imp);

  GRasterPaintImp* imp_ = nullptr;
  int32_t style_ = 0;
  int32_t flags_ = 0;
};
