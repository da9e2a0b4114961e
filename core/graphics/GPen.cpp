/*
 * Implements a plain, an invisible and a dashed pen that share one base holding a width and a
 * counted paint. Each class level writes its own version word and fields after those of its base,
 * and restoring reads them back in the same order, so size, save and restore must change together.
 * Restored values are collected in locals and stored once the level's reads have succeeded.
 * Comparison goes through IsSamePen, to which each class adds its own tests, and ApplyTo picks the
 * peripheral call that fits the class.
 */
#include "graphics/GPen.h"

#include <algorithm>

#include "device/GPeripheralBase.h"
#include "graphics/GPaintBase.h"

G_DEFINE_COLLECTABLE(GPen)
G_DEFINE_COLLECTABLE(GNoPen)
G_DEFINE_COLLECTABLE(GDashedPen)

namespace {

// Either no paint on both sides or paints that are IsSame.
int IsSamePaint(const GPaintBase* mine, const GPaintBase* theirs) {
  // With a null on either side, only two nulls compare equal, and the dereference below is never
  // reached with one.
  if (mine == nullptr || theirs == nullptr) return mine == theirs;
  return mine == theirs || mine->IsSame(*theirs);
}

}  // namespace

// GPen

GPen::GPen(int16_t width, GPaintBase* paint, const int32_t& attributeId)
    : GGraphicAttributeBase(attributeId), width_(width), paint_(paint) {}

GPen::~GPen() = default;

void GPen::SetPaint(GPaintBase* paint) {
  // Setting the paint already held does nothing, so the pen's reference is not dropped and taken
  // again.
  if (paint_.Get() != paint) paint_ = paint;
}

GPaintBase* GPen::GetPaint() const { return static_cast<GPaintBase*>(paint_.Get()); }

RWspace GPen::binaryStoreSize() const {
  // The version word takes 4 bytes and the width 2. The paint's share depends on the object, or on
  // the null, that is written for it.
  return GGraphicAttributeBase::binaryStoreSize() + 4 + 2 + rwStoreSizeOf(paint_.Get());
}

void GPen::saveGuts(RWvostream& stream) const {
  GGraphicAttributeBase::saveGuts(stream);
  stream << kVersion << width_ << paint_.Get();
}

void GPen::restoreGuts(RWvistream& stream) {
  GGraphicAttributeBase::restoreGuts(stream);
  if (!GReadVersion(stream, kVersion)) return;
  int16_t width = 0;
  stream >> width;
  if (!stream.good()) return;
  // The paint is read before width_ is touched, so a paint that fails to restore leaves both the
  // old width and the old paint in place.
  GPaintBase* paint = GRestorePaint(stream);
  if (!stream.good()) return;
  width_ = width;
  SetPaint(paint);
}

int GPen::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GGraphicAttributeBase::IsKindOf(classId);
}

// Compares ID, width and paint but not the class, so callers test isA first. The derived pens
// build their own IsSame on it.
int GPen::IsSamePen(const GPen& other) const {
  return other.GetId() == GetId() && other.width_ == width_ &&
         IsSamePaint(GetPaint(), other.GetPaint());
}

int GPen::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  if (other.isA() != isA()) return 0;
  return IsSamePen(static_cast<const GPen&>(other));
}

int16_t GPen::ApplyTo(GPeripheralBase* peripheral) {
  return peripheral != nullptr ? peripheral->ApplyPen(this) : 0;
}

// GNoPen

GNoPen::GNoPen() : GPen(0, nullptr, 0) {}

GNoPen::GNoPen(const int32_t& attributeId) : GPen(1, nullptr, attributeId) {}

GNoPen::~GNoPen() = default;

RWspace GNoPen::binaryStoreSize() const { return GPen::binaryStoreSize() + 4; }

void GNoPen::saveGuts(RWvostream& stream) const {
  GPen::saveGuts(stream);
  stream << kVersion;
}

void GNoPen::restoreGuts(RWvistream& stream) {
  GPen::restoreGuts(stream);
  // The result is ignored because no fields follow. The call is still needed to consume the word
  // that saveGuts wrote, or the next reader would start 4 bytes too early.
  GReadVersion(stream, kVersion);
}

int GNoPen::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GPen::IsKindOf(classId);
}

int GNoPen::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  if (other.isA() != isA()) return 0;
  // IsSamePen already requires matching paints, so testing this pen's paint for null covers the
  // other pen as well.
  return IsSamePen(static_cast<const GPen&>(other)) && GetPaint() == nullptr;
}

int16_t GNoPen::ApplyTo(GPeripheralBase* peripheral) {
  return peripheral != nullptr ? peripheral->ApplyNoPen(this) : 0;
}

// GDashedPen

GDashedPen::GDashedPen() : GPen(0, nullptr, 0) {}

// count_ is declared before capacity_ and so is initialized first, which lets capacity_ copy the
// corrected count. Null dashes with a count of 5 give 0 for both.
GDashedPen::GDashedPen(int16_t* dashes, uint32_t count, int16_t width, GPaintBase* paint,
                       int16_t offset, const int32_t& attributeId)
    : GPen(width, paint, attributeId),
      dashes_(dashes),
      count_(dashes != nullptr ? count : 0),
      capacity_(count_),
      offset_(offset) {}

// The new block is sized to the lengths in use, not to the source's capacity: a pen with room for
// 8 and 3 in use yields a copy with room for 3.
GDashedPen::GDashedPen(const GDashedPen& other)
    : GPen(other), count_(other.count_), capacity_(other.count_), offset_(other.offset_) {
  if (other.dashes_ != nullptr) {
    dashes_.reset(new int16_t[count_]);
    std::copy_n(other.dashes_.get(), count_, dashes_.get());
  }
}

GDashedPen& GDashedPen::operator=(const GDashedPen& other) {
  if (this == &other) return *this;
  GPen::operator=(other);
  // The temporary makes the duplicate block, which is then moved into this pen. Its capacity must
  // come along, since it describes that block and not the one being replaced.
  GDashedPen copy(other);
  dashes_ = std::move(copy.dashes_);
  count_ = other.count_;
  capacity_ = copy.capacity_;
  offset_ = other.offset_;
  return *this;
}

GDashedPen::~GDashedPen() = default;

void GDashedPen::SetDashes(const int16_t* dashes, uint32_t count, int16_t offset) {
  if (count == 0 || dashes == nullptr) {
    dashes_.reset();
    count_ = 0;
    capacity_ = 0;
  } else {
    // The block grows but does not shrink here. With room for 4, setting 2 lengths reuses it and
    // keeps capacity_ at 4, while setting 5 allocates a block of exactly 5.
    if (count > capacity_ || dashes_ == nullptr) {
      std::unique_ptr<int16_t[]> block(new int16_t[count]);
      // Copied before the old block is released, so dashes may point into the pen's own lengths.
      std::copy_n(dashes, count, block.get());
      dashes_ = std::move(block);
      capacity_ = count;
    } else if (dashes != dashes_.get()) {
      std::copy_n(dashes, count, dashes_.get());
    }
    count_ = count;
  }
  offset_ = offset;
}

RWspace GDashedPen::binaryStoreSize() const {
  // Version word 4, offset 2, count 4 and 2 for each length: three dashes add 16 bytes to the
  // pen's part. Spare capacity is not stored.
  return GPen::binaryStoreSize() + 4 + 2 + 4 + 2 * static_cast<RWspace>(count_);
}

void GDashedPen::saveGuts(RWvostream& stream) const {
  GPen::saveGuts(stream);
  stream << kVersion << offset_ << count_;
  for (uint32_t i = 0; i < count_; ++i) stream << dashes_[i];
}

void GDashedPen::restoreGuts(RWvistream& stream) {
  GPen::restoreGuts(stream);
  if (!GReadVersion(stream, kVersion)) return;
  int16_t offset = 0;
  uint32_t count = 0;
  stream >> offset >> count;
  if (!stream.good()) return;
  // Checked before allocating, so a damaged count cannot ask for more memory than the remaining
  // bytes justify.
  if (!stream.canHold(count, 2)) {
    stream.markFailed();
    return;
  }
  std::unique_ptr<int16_t[]> dashes(count != 0 ? new int16_t[count] : nullptr);
  for (uint32_t i = 0; i < count; ++i) stream >> dashes[i];
  // A failure among the lengths discards the new block and keeps the old dashes, though the base
  // pen's fields may already have been replaced.
  if (!stream.good()) return;
  dashes_ = std::move(dashes);
  count_ = count;
  capacity_ = count;
  offset_ = offset;
}

int GDashedPen::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GPen::IsKindOf(classId);
}

int GDashedPen::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  if (other.isA() != isA()) return 0;
  const auto& pen = static_cast<const GDashedPen&>(other);
  // The counts must agree before the lengths are compared, because std::equal below reads count_
  // entries from the other pen without a bound of its own.
  if (!IsSamePen(pen) || pen.count_ != count_ || pen.offset_ != offset_) return 0;
  return std::equal(dashes_.get(), dashes_.get() + count_, pen.dashes_.get());
}

int16_t GDashedPen::ApplyTo(GPeripheralBase* peripheral) {
  return peripheral != nullptr ? peripheral->ApplyDashedPen(this) : 0;
}
