/*
 * Implements a brush attribute that shares a counted paint, plus a variant that reaches the
 * peripheral through a call of its own. ApplyTo hands the brush to the peripheral, so the object's
 * class picks the call. Saving, restoring and sizing each run the base level first and then add
 * their own part, so the three must change together.
 */
#include "graphics/GBrush.h"

#include "device/GPeripheralBase.h"
#include "graphics/GPaintBase.h"

G_DEFINE_COLLECTABLE(GBrush)
G_DEFINE_COLLECTABLE(GNoBrush)

// GBrush

GBrush::GBrush(GPaintBase* paint, const int32_t& attributeId)
    : GGraphicAttributeBase(attributeId), paint_(paint) {}

GBrush::~GBrush() = default;

void GBrush::SetPaint(GPaintBase* paint) {
  if (paint_.Get() != paint) paint_ = paint;
}

// The cast holds because the constructor and SetPaint put nothing but a GPaintBase into paint_.
GPaintBase* GBrush::GetPaint() const { return static_cast<GPaintBase*>(paint_.Get()); }

RWspace GBrush::binaryStoreSize() const {
  return GGraphicAttributeBase::binaryStoreSize() + 4 + rwStoreSizeOf(paint_.Get());
}

void GBrush::saveGuts(RWvostream& stream) const {
  GGraphicAttributeBase::saveGuts(stream);
  stream << kVersion << paint_.Get();
}

void GBrush::restoreGuts(RWvistream& stream) {
  GGraphicAttributeBase::restoreGuts(stream);
  if (!GReadVersion(stream, kVersion)) return;
  GPaintBase* paint = GRestorePaint(stream);
  // A failed read leaves the old paint in place.
  if (stream.good()) SetPaint(paint);
}

int GBrush::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GGraphicAttributeBase::IsKindOf(classId);
}

int GBrush::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  // Comparing isA keeps a GBrush and a GNoBrush apart although both answer the same GetClassId,
  // and makes the cast below valid.
  if (other.isA() != isA() || other.GetId() != GetId()) return 0;
  const GPaintBase* mine = GetPaint();
  const GPaintBase* theirs = static_cast<const GBrush&>(other).GetPaint();
  // With a paint missing on either side, the brushes match only if both are null.
  if (mine == nullptr || theirs == nullptr) return mine == theirs;
  return mine == theirs || mine->IsSame(*theirs);
}

int16_t GBrush::ApplyTo(GPeripheralBase* peripheral) {
  return peripheral != nullptr ? peripheral->ApplyBrush(this) : 0;
}

// GNoBrush

GNoBrush::GNoBrush(const int32_t& attributeId) : GBrush(nullptr, attributeId) {}

GNoBrush::~GNoBrush() = default;

RWspace GNoBrush::binaryStoreSize() const { return GBrush::binaryStoreSize() + 4; }

void GNoBrush::saveGuts(RWvostream& stream) const {
  GBrush::saveGuts(stream);
  stream << kVersion;
}

void GNoBrush::restoreGuts(RWvistream& stream) {
  GBrush::restoreGuts(stream);
  GReadVersion(stream, kVersion);
}

int GNoBrush::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GBrush::IsKindOf(classId);
}

int GNoBrush::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  // Paint is left out, so two of these match even if SetPaint gave them different paints.
  return other.isA() == isA() && other.GetId() == GetId();
}

int16_t GNoBrush::ApplyTo(GPeripheralBase* peripheral) {
  return peripheral != nullptr ? peripheral->ApplyNoBrush(this) : 0;
}
