// GRasterGraphic: an image drawn on the page. A bitmap, the rectangle of the
// bitmap to take (source, in bitmap pixels), the rectangle of the page to fill
// (destination, in device units) and a second bitmap that is carried, copied,
// compared and stored with the graphic but never read by it.
//
// GRasterGraphic is the general case, in which the back end scales the source
// to the destination; GPreScaledRasterGraphic is the same command for a bitmap
// that is already scaled and says so through IsPreScaled. Both play
// PlayRaster. The bitmaps are GBitmap handles held by value: they share their
// pixel stores with the creator's handles until Retain.
//
// Persisted form after the graphic-base part: version word 1; the bitmap
// (pointer form, read back into the handle); the source and destination
// rectangles as four int16 each (left, top, right, bottom); the second bitmap
// (pointer form). GPreScaledRasterGraphic adds nothing, not even a version
// word: only its class ID tells the two apart.
#pragma once

#include <cstdint>

#include "foundation/GRect16.h"
#include "graphics/GBitmap.h"
#include "graphics/GGraphicBase.h"

class GClipBase;

class GRasterGraphic : public GGraphicBase {
  G_DECLARE_COLLECTABLE(GRasterGraphic)

 public:
  static constexpr RWClassID kClassId = ClassId::GRasterGraphic;

  // Null bitmaps, zero rectangles, no bundle, ID 0.
  GRasterGraphic();
  // Copies the handles (sharing the callers' pixel stores) and the
  // rectangles.
  GRasterGraphic(const GBitmap& bitmap, const GRect16& source, const GRect16& destination,
                 const GBitmap& secondBitmap, GGraphicBundle* bundle, const int32_t& id = 0);
  // A new command (ID 0) sharing the bundle and the pixel stores; assignment
  // does the same into this graphic.
  GRasterGraphic(const GRasterGraphic& other) = default;
  GRasterGraphic& operator=(const GRasterGraphic& other) = default;
  ~GRasterGraphic() override;

  RWspace binaryStoreSize() const override;
  // Nothing after the version word is read unless it is 1. A bitmap slot that
  // holds nil or another class fails the stream; on any failure the graphic
  // keeps its bitmaps and rectangles.
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GGraphicBase::restoreGuts;
  using GGraphicBase::saveGuts;
  // True for 604, 602, 601 and 751.
  int IsKindOf(RWClassID classId) const override;
  // The same object; otherwise the same class, the graphic-base parts, both
  // bitmaps (by GBitmap::IsSame) and both rectangles.
  int IsSame(const GObjectBase& other) const override;
  // The first bitmap takes its own copy of borrowed pixel data; the second is
  // left as it is.
  void Retain() override;
  // PlayRaster (for both classes).
  int16_t Play(GPeripheralBase* peripheral) override;

  // 0 here, 1 for GPreScaledRasterGraphic.
  virtual int32_t IsPreScaled() const;

  GRect16& GetSourceRectangle(GRect16& out) const;
  GRect16& GetDestinationRectangle(GRect16& out) const;
  GBitmap& GetBitmap(GBitmap& out) const;
  GBitmap& GetSecondBitmap(GBitmap& out) const;

  // Clips the transfer to `clip` (none: no clipping): writes the part of the
  // source that still lands inside the clip to `source` and where it lands to
  // `destination`. Only a clip of region 0 (keep the inside) trims; a
  // transfer that misses the clip entirely, or an empty source or
  // destination, gives zero rectangles. Returns 1 when `destination` is
  // exactly the visible part of the destination, 0 when it covers slightly
  // more because the source edges were rounded outward to whole pixels.
  int32_t ClipTransfer(const GClipBase* clip, GRect16& source, GRect16& destination) const;

 private:
  GBitmap bitmap_;
  GRect16 source_;
  GRect16 destination_;
  GBitmap secondBitmap_;
};

class GPreScaledRasterGraphic : public GRasterGraphic {
  G_DECLARE_COLLECTABLE(GPreScaledRasterGraphic)

 public:
  static constexpr RWClassID kClassId = ClassId::GPreScaledRasterGraphic;

  GPreScaledRasterGraphic() = default;
  GPreScaledRasterGraphic(const GBitmap& bitmap, const GRect16& source, const GRect16& destination,
                          const GBitmap& secondBitmap, GGraphicBundle* bundle,
                          const int32_t& id = 0);
  GPreScaledRasterGraphic(const GPreScaledRasterGraphic& other) = default;
  GPreScaledRasterGraphic& operator=(const GPreScaledRasterGraphic& other) = default;

  // True for 609, 604, 602, 601 and 751.
  int IsKindOf(RWClassID classId) const override;
  int32_t IsPreScaled() const override;
};
