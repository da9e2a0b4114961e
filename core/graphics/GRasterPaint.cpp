/*
 * Splits a raster paint into a small handle and a counted implementation that holds the pattern
 * bitmap and its tag. Copying or assigning a paint shares the implementation, so a pattern or tag
 * changed through one paint shows in those sharing it, while style and flags belong to the single
 * paint. Release and Hold keep the count, and restoring rebuilds it from the paints that refer to
 * the same stored object.
 */
#include "graphics/GRasterPaint.h"

#include "device/GPdlDevice.h"
#include "graphics/GCommandPriv.h"

G_DEFINE_COLLECTABLE(GRasterPaintImp)
G_DEFINE_COLLECTABLE(GRasterPaint)

// GRasterPaintImp

GRasterPaintImp::GRasterPaintImp(const GBitmap& pattern) : pattern_(pattern) {}

// The holder count and the claim mark are not copied, as they describe who holds the source
// object.
GRasterPaintImp::GRasterPaintImp(const GRasterPaintImp& other)
    : GObjectBase(), pattern_(other.pattern_), tag_(other.tag_) {}

GRasterPaintImp::~GRasterPaintImp() = default;

RWspace GRasterPaintImp::binaryStoreSize() const {
  return GObjectBase::binaryStoreSize() + 4 + 2 + pattern_.recursiveStoreSize();
}

void GRasterPaintImp::saveGuts(RWvostream& stream) const {
  GObjectBase::saveGuts(stream);
  stream << kVersion << pattern_ << tag_;
}

void GRasterPaintImp::restoreGuts(RWvistream& stream) {
  GObjectBase::restoreGuts(stream);
  // Starts at one holder, unclaimed: the first paint to take the object uses that count, and later
  // ones add to it.
  holders_ = 1;
  claimed_ = false;
  if (!GReadVersion(stream, kVersion)) return;
  GBitmap* pattern = nullptr;
  GRestoreOwned(stream, pattern);
  if (pattern == nullptr) {
    stream.markFailed();
    return;
  }
  int16_t tag = 0;
  stream >> tag;
  if (stream.good()) {
    pattern_ = *pattern;
    tag_ = tag;
  }
  delete pattern;
}

int GRasterPaintImp::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GObjectBase::IsKindOf(classId);
}

int GRasterPaintImp::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  if (other.isA() != isA()) return 0;
  const auto& imp = static_cast<const GRasterPaintImp&>(other);
  return imp.tag_ == tag_ && pattern_.IsSame(imp.pattern_);
}

// GRasterPaint

GRasterPaint::GRasterPaint(const GBitmap& pattern, int32_t style, int32_t extraFlags)
    : imp_(new GRasterPaintImp(pattern)), style_(style), flags_(style | extraFlags) {}

GRasterPaint::GRasterPaint(const GRasterPaint& other)
    : GPaintBase(), style_(other.style_), flags_(other.flags_) {
  Hold(other.imp_);
}

GRasterPaint& GRasterPaint::operator=(const GRasterPaint& other) {
  if (this == &other) return *this;
  // Paints that already share an implementation leave its count alone.
  if (imp_ != other.imp_) {
    Release();
    Hold(other.imp_);
  }
  style_ = other.style_;
  flags_ = other.flags_;
  return *this;
}

GRasterPaint::~GRasterPaint() { Release(); }

void GRasterPaint::Release() {
  if (imp_ == nullptr) return;
  // With two paints sharing, the first release takes the count from 2 to 1 and the second to 0,
  // which deletes the object.
  if (--imp_->holders_ <= 0) delete imp_;
  imp_ = nullptr;
}

void GRasterPaint::Hold(GRasterPaintImp* imp) {
  imp_ = imp;
  if (imp_ != nullptr) ++imp_->holders_;
}

int16_t GRasterPaint::ApplyAsPen(GPdlDevice* device) {
  return device != nullptr ? device->SetPenRasterPaint(this) : 0;
}

int16_t GRasterPaint::ApplyAsBrush(GPdlDevice* device) {
  return device != nullptr ? device->SetBrushRasterPaint(this) : 0;
}

int16_t GRasterPaint::GetPatternTag() const { return imp_ != nullptr ? imp_->tag_ : int16_t{0}; }

GBitmap& GRasterPaint::GetPattern() {
  // A paint without an implementation gets one on first use, so the returned reference always has
  // an object behind it. Before that, SetPatternTag has no effect.
  if (imp_ == nullptr) imp_ = new GRasterPaintImp;
  return imp_->pattern_;
}

void GRasterPaint::SetPatternTag(int16_t tag) {
  if (imp_ != nullptr) imp_->tag_ = tag;
}

RWspace GRasterPaint::binaryStoreSize() const {
  return GPaintBase::binaryStoreSize() + 4 + 8 + rwStoreSizeOf(imp_);
}

void GRasterPaint::saveGuts(RWvostream& stream) const {
  GPaintBase::saveGuts(stream);
  stream << kVersion << static_cast<const RWCollectable*>(imp_) << style_ << flags_;
}

void GRasterPaint::restoreGuts(RWvistream& stream) {
  GPaintBase::restoreGuts(stream);
  if (!GReadVersion(stream, kVersion)) return;
  // The old implementation goes before the new one is read, so a failure in the object slot leaves
  // the paint without one.
  Release();
  // Shared slot: paints saved together that share an implementation write it
  // once; each restored paint counts as one holder.
  GObjectBase* restored = GRestoreShared(stream);
  if (stream.fail()) return;
  if (restored != nullptr) {
    if (!restored->IsKindOf(GRasterPaintImp::kClassId)) {
      DisposeRefusedObject(restored);
      stream.markFailed();
      return;
    }
    imp_ = static_cast<GRasterPaintImp*>(restored);
    // For two paints sharing one stored object, the first finds it unclaimed and keeps the count
    // at 1; the second raises it to 2.
    if (imp_->claimed_) {
      ++imp_->holders_;
    } else {
      imp_->claimed_ = true;
    }
  }
  int32_t style = 0;
  int32_t flags = 0;
  stream >> style >> flags;
  if (!stream.good()) return;
  style_ = style;
  flags_ = flags;
}

int GRasterPaint::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GPaintBase::IsKindOf(classId);
}

int GRasterPaint::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  if (other.isA() != isA()) return 0;
  const GRasterPaintImp* theirs = static_cast<const GRasterPaint&>(other).imp_;
  // Two paints without a pattern object are equal, and one without never equals one with. Style
  // and flags take no part.
  if (imp_ == nullptr || theirs == nullptr) return imp_ == theirs;
  return imp_ == theirs || imp_->IsSame(*theirs);
}
