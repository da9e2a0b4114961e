/*
 * Keeps an image command from construction to playback, stores and restores it, and works out
 * which part survives a clip. Play passes the graphic itself to the peripheral, so the getters and
 * ClipTransfer are how its data is read from outside. Saving, restoring and the size calculation
 * have to agree on the same fields in the same order. The pre-scaled class reuses all of this and
 * changes only its identity and its answer to IsPreScaled.
 */
#include "graphics/GRasterGraphic.h"

#include "device/GPeripheralBase.h"
#include "graphics/GClipBase.h"

G_DEFINE_COLLECTABLE(GRasterGraphic)
G_DEFINE_COLLECTABLE(GPreScaledRasterGraphic)

namespace {

// Version word and two rectangles.
constexpr RWspace kFixedSize = 20;

void SaveRectangle(RWvostream& stream, const GRect16& rectangle) {
  stream << rectangle.GetLeft() << rectangle.GetTop() << rectangle.GetRight()
         << rectangle.GetBottom();
}

GRect16 RestoreRectangle(RWvistream& stream) {
  int16_t left = 0;
  int16_t top = 0;
  int16_t right = 0;
  int16_t bottom = 0;
  stream >> left >> top >> right >> bottom;
  return GRect16(left, top, right, bottom);
}

// Reads a bitmap stored in the pointer form into `bitmap` (sharing its
// store). Nil, which a raster graphic never writes, or an object that is not
// a bitmap fails the stream and leaves `bitmap` as it was.
void RestoreBitmap(RWvistream& stream, GBitmap& bitmap) {
  GBitmap* restored = nullptr;
  GRestoreOwned(stream, restored);
  if (restored == nullptr) {
    stream.markFailed();
    return;
  }
  // The assignment must precede the delete: `bitmap` takes its share of the pixel store while the
  // temporary handle still holds it.
  bitmap = *restored;
  delete restored;
}

// Edge differences are taken as unsigned 16-bit values, as the device
// coordinates wrap at 16 bits.
uint32_t Span(int16_t from, int16_t to) { return static_cast<uint16_t>(to - from); }

int16_t Narrow(uint32_t value) { return static_cast<int16_t>(value); }

}  // namespace

// GRasterGraphic

GRasterGraphic::GRasterGraphic() = default;

GRasterGraphic::GRasterGraphic(const GBitmap& bitmap, const GRect16& source,
                               const GRect16& destination, const GBitmap& secondBitmap,
                               GGraphicBundle* bundle, const int32_t& id)
    : GGraphicBase(bundle, id),
      bitmap_(bitmap),
      source_(source),
      destination_(destination),
      secondBitmap_(secondBitmap) {}

GRasterGraphic::~GRasterGraphic() = default;

RWspace GRasterGraphic::binaryStoreSize() const {
  // The fixed part is 4 bytes of version plus two rectangles of four 2-byte edges, 4 + 16 = 20. A
  // field added to saveGuts has to be counted here too.
  return GGraphicBase::binaryStoreSize() + kFixedSize + bitmap_.recursiveStoreSize() +
         secondBitmap_.recursiveStoreSize();
}

void GRasterGraphic::saveGuts(RWvostream& stream) const {
  GGraphicBase::saveGuts(stream);
  stream << kVersion << bitmap_;
  SaveRectangle(stream, source_);
  SaveRectangle(stream, destination_);
  stream << secondBitmap_;
}

void GRasterGraphic::restoreGuts(RWvistream& stream) {
  GGraphicBase::restoreGuts(stream);
  if (stream.fail() || !GReadVersion(stream, kVersion)) return;
  // Everything is read into locals and assigned together at the end, so a failure in the second
  // bitmap cannot leave a new first bitmap paired with old rectangles.
  GBitmap bitmap;
  RestoreBitmap(stream, bitmap);
  if (stream.fail()) return;
  const GRect16 source = RestoreRectangle(stream);
  const GRect16 destination = RestoreRectangle(stream);
  if (stream.fail()) return;
  GBitmap secondBitmap;
  RestoreBitmap(stream, secondBitmap);
  if (stream.fail()) return;
  bitmap_ = bitmap;
  source_ = source;
  destination_ = destination;
  secondBitmap_ = secondBitmap;
}

int GRasterGraphic::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GGraphicBase::IsKindOf(classId);
}

int GRasterGraphic::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  // The exact class is compared, so a pre-scaled graphic never equals a general one with the same
  // data. The test also makes the cast below valid.
  if (other.isA() != isA() || !GGraphicBase::IsSame(other)) return 0;
  const auto& raster = static_cast<const GRasterGraphic&>(other);
  return bitmap_.IsSame(raster.bitmap_) && source_ == raster.source_ &&
         destination_ == raster.destination_ && secondBitmap_.IsSame(raster.secondBitmap_);
}

void GRasterGraphic::Retain() {
  if (!bitmap_.IsNull()) bitmap_.OwnData();
}

int16_t GRasterGraphic::Play(GPeripheralBase* peripheral) {
  // Both classes arrive at the same call, where IsPreScaled tells them apart.
  return peripheral != nullptr ? peripheral->PlayRaster(this) : 0;
}

int32_t GRasterGraphic::IsPreScaled() const { return 0; }

GRect16& GRasterGraphic::GetSourceRectangle(GRect16& out) const { return out = source_; }

GRect16& GRasterGraphic::GetDestinationRectangle(GRect16& out) const { return out = destination_; }

// Hands out another handle, not a copy of the pixels.
GBitmap& GRasterGraphic::GetBitmap(GBitmap& out) const { return out = bitmap_; }

GBitmap& GRasterGraphic::GetSecondBitmap(GBitmap& out) const { return out = secondBitmap_; }

int32_t GRasterGraphic::ClipTransfer(const GClipBase* clip, GRect16& source,
                                     GRect16& destination) const {
  const GRect16& s = source_;
  const GRect16& d = destination_;
  // Cleared first, so that the early returns for empty or wholly clipped transfers leave zero
  // rectangles.
  source = GRect16();
  destination = GRect16();
  // Has to come before the divisions below, which use the widths and heights as divisors.
  if (s.IsEmpty() || d.IsEmpty()) return 1;
  if (clip == nullptr) {
    source = s;
    destination = d;
    return 1;
  }
  GRect16 visible = d;
  GRect16 bounds;
  if (clip->GetBounds(bounds) != 0) bounds.Intersect(d, visible);
  // The transfer stays whole when the clip has no bounds to offer, when its bounds contain the
  // destination, or when its region is not 0.
  if (visible == d || clip->GetClipRegion() != 0) {
    source = s;
    destination = d;
    return 1;
  }
  if (visible.IsEmpty()) return 1;

  // Map the visible part back into the source, rounding the source edges
  // outward to whole pixels, then forward again to where those pixels land.
  const uint32_t sw = Span(s.GetLeft(), s.GetRight());
  const uint32_t sh = Span(s.GetTop(), s.GetBottom());
  const uint32_t dw = Span(d.GetLeft(), d.GetRight());
  const uint32_t dh = Span(d.GetTop(), d.GetBottom());
  // Left and top round down, right and bottom round up. With a source 10 wide, a destination from
  // 0 to 25 and 6 to 14 visible, left is 60 / 25 = 2 and right is (140 + 24) / 25 = 6. Spans are
  // at most 65535, so even the largest product plus the rounding term fits in 32 bits.
  GRect16 mapped(Narrow(Span(d.GetLeft(), visible.GetLeft()) * sw / dw),
                 Narrow(Span(d.GetTop(), visible.GetTop()) * sh / dh),
                 Narrow((Span(d.GetLeft(), visible.GetRight()) * sw + dw - 1) / dw),
                 Narrow((Span(d.GetTop(), visible.GetBottom()) * sh + dh - 1) / dh));
  mapped.Intersect(GRect16(0, 0, Narrow(sw), Narrow(sh)), mapped);
  // Turns a source offset into a device coordinate. In the example above, 2 gives 2 * 25 / 10 = 5
  // and 6 gives 15, so 5 to 15 covers the visible 6 to 14 and the result is 0. A negative origin
  // works through unsigned wrap: -10 plus 5 narrows to -5.
  const auto along = [](int16_t origin, int16_t edge, uint32_t to, uint32_t from) {
    return Narrow(static_cast<uint32_t>(origin) + static_cast<uint16_t>(edge) * to / from);
  };
  destination = GRect16(
      along(d.GetLeft(), mapped.GetLeft(), dw, sw), along(d.GetTop(), mapped.GetTop(), dh, sh),
      along(d.GetLeft(), mapped.GetRight(), dw, sw), along(d.GetTop(), mapped.GetBottom(), dh, sh));
  // Until here the edges count from the source's own corner, which the forward mapping needs; only
  // now do they become bitmap coordinates.
  mapped.Offset(GPoint16(s.GetLeft(), s.GetTop()));
  source = mapped;
  return destination == visible ? 1 : 0;
}

// GPreScaledRasterGraphic

GPreScaledRasterGraphic::GPreScaledRasterGraphic(const GBitmap& bitmap, const GRect16& source,
                                                 const GRect16& destination,
                                                 const GBitmap& secondBitmap,
                                                 GGraphicBundle* bundle, const int32_t& id)
    : GRasterGraphic(bitmap, source, destination, secondBitmap, bundle, id) {}

int GPreScaledRasterGraphic::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GRasterGraphic::IsKindOf(classId);
}

int32_t GPreScaledRasterGraphic::IsPreScaled() const { return 1; }
