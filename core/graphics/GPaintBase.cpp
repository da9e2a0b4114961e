/*
 * Stores the paint level, which has a version word but no fields, and restores shared paints after
 * checking their kind.
 */
#include "graphics/GPaintBase.h"

#include "graphics/GCommandPriv.h"

GPaintBase::~GPaintBase() = default;

RWspace GPaintBase::binaryStoreSize() const { return GObjectBase::binaryStoreSize() + 4; }

void GPaintBase::saveGuts(RWvostream& stream) const {
  GObjectBase::saveGuts(stream);
  stream << kVersion;
}

void GPaintBase::restoreGuts(RWvistream& stream) {
  GObjectBase::restoreGuts(stream);
  GReadVersion(stream, kVersion);
}

int GPaintBase::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GObjectBase::IsKindOf(classId);
}

GPaintBase* GRestorePaint(RWvistream& stream) {
  GObjectBase* object = GRestoreShared(stream);
  if (object == nullptr) return nullptr;
  // The test makes the cast below valid. Marking the stream failed separates a wrong object from a
  // stored nil, since both return null.
  if (!object->IsKindOf(GPaintBase::kClassId)) {
    DisposeRefusedObject(object);
    stream.markFailed();
    return nullptr;
  }
  return static_cast<GPaintBase*>(object);
}
