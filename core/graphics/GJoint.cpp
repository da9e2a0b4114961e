/*
 * Stores, compares and applies line-join attributes. Each class level handles its parent's part
 * first, then its own version word and one field, so size, save and restore must change together.
 * ApplyTo passes the object to the peripheral operation for its class, so the call itself tells
 * the peripheral whether a miter limit comes with the join.
 */
#include "graphics/GJoint.h"

#include "device/GPeripheralBase.h"

G_DEFINE_COLLECTABLE(GJoint)
G_DEFINE_COLLECTABLE(GMiterJoint)

// GJoint

GJoint::GJoint(int32_t style, const int32_t& attributeId)
    : GGraphicAttributeBase(attributeId), style_(style == kMiter ? kDefault : style) {}

// The 8 bytes are the version word and the style, 4 each.
RWspace GJoint::binaryStoreSize() const { return GGraphicAttributeBase::binaryStoreSize() + 8; }

void GJoint::saveGuts(RWvostream& stream) const {
  GGraphicAttributeBase::saveGuts(stream);
  stream << kVersion << style_;
}

void GJoint::restoreGuts(RWvistream& stream) {
  GGraphicAttributeBase::restoreGuts(stream);
  // When the version is not accepted, the style word is left unread and the current style stays.
  if (!GReadVersion(stream, kVersion)) return;
  int32_t style = 0;
  stream >> style;
  // The style goes through a local, so a failed read cannot change the member.
  if (stream.good()) style_ = style;
}

int GJoint::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GGraphicAttributeBase::IsKindOf(classId);
}

int GJoint::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  // The class test must come first, because it is what makes the cast valid.
  return other.isA() == isA() && IsSameJoint(static_cast<const GJoint&>(other));
}

int16_t GJoint::ApplyTo(GPeripheralBase* peripheral) {
  return peripheral != nullptr ? peripheral->ApplyJoint(this) : 0;
}

// GMiterJoint

GMiterJoint::GMiterJoint() { SetStyle(kMiter); }

GMiterJoint::GMiterJoint(float limit, const int32_t& attributeId)
    : GJoint(kDefault, attributeId), limit_(limit) {
  // The base constructor turns style 0 into 3, so the miter style has to be set afterwards.
  SetStyle(kMiter);
}

RWspace GMiterJoint::binaryStoreSize() const { return GJoint::binaryStoreSize() + 8; }

void GMiterJoint::saveGuts(RWvostream& stream) const {
  GJoint::saveGuts(stream);
  stream << kVersion << limit_;
}

void GMiterJoint::restoreGuts(RWvistream& stream) {
  GJoint::restoreGuts(stream);
  if (!GReadVersion(stream, kVersion)) return;
  float limit = 0.0f;
  stream >> limit;
  if (stream.good()) limit_ = limit;
}

int GMiterJoint::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GJoint::IsKindOf(classId);
}

int GMiterJoint::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  if (other.isA() != isA()) return 0;
  const auto& joint = static_cast<const GMiterJoint&>(other);
  // The limits are compared exactly, with no tolerance.
  return IsSameJoint(joint) && joint.limit_ == limit_;
}

int16_t GMiterJoint::ApplyTo(GPeripheralBase* peripheral) {
  return peripheral != nullptr ? peripheral->ApplyMiterJoint(this) : 0;
}
