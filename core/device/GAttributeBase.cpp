/*
 * Adds a changed flag to GObjectBase and carries it through copying, assignment and storage.
 * Saving and restoring both handle the base part first, then the version word and the flag; the
 * two orders must stay the same.
 */
#include "device/GAttributeBase.h"

#include "device/GDeviceModelPriv.h"
#include "foundation/GCountedPtr.h"

GAttributeBase::GAttributeBase() { AddKind(kKindBit); }

GAttributeBase::GAttributeBase(const int32_t& attributeId) : GObjectBase(attributeId) {
  AddKind(kKindBit);
}

GAttributeBase::GAttributeBase(const GAttributeBase& other)
    : GObjectBase(other), changed_(other.changed_) {
  AddKind(kKindBit);
}

GAttributeBase& GAttributeBase::operator=(const GAttributeBase& other) {
  if (this == &other) return *this;
  GObjectBase::operator=(other);
  changed_ = other.changed_;
  return *this;
}

GAttributeBase::~GAttributeBase() = default;

// The 8 bytes are the 32-bit version word and the 32-bit flag written by saveGuts.
RWspace GAttributeBase::binaryStoreSize() const { return GObjectBase::binaryStoreSize() + 8; }

void GAttributeBase::saveGuts(RWvostream& stream) const {
  GObjectBase::saveGuts(stream);
  stream << kVersion << changed_;
}

void GAttributeBase::restoreGuts(RWvistream& stream) {
  GObjectBase::restoreGuts(stream);
  if (!GReadVersion(stream, kVersion)) return;
  int32_t changed = 0;
  // Read into a local first, so a stream that fails here leaves the old flag in place.
  stream >> changed;
  if (stream.good()) changed_ = changed;
}

int GAttributeBase::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GObjectBase::IsKindOf(classId);
}

GIteratorBase* GAttributeBase::CreateIterator() { return new GNullAttributeIterator; }

int GAttributeBase::Assign(GAttributeBase* other) {
  // IsSame also covers self-assignment, so nothing is copied then.
  if (other == nullptr || IsSame(*other)) return 0;
  GObjectBase::operator=(*other);
  changed_ = other->changed_;
  return 1;
}

RWvistream& operator>>(RWvistream& stream, GAttributeBase*& attribute) {
  return GRestoreOwned(stream, attribute);
}

RWFile& operator>>(RWFile& file, GAttributeBase*& attribute) {
  return GRestoreOwnedFromFile(file, attribute);
}
