// Helpers shared by the settings-model classes of this folder; not for users
// of the model.
#pragma once

#include <ios>

#include "device/GAttributeBase.h"
#include "rw/RWFile.h"

// Disposes of an object a container refused. Only an object handed over and
// not kept is deleted: one that something still shares by counted pointer (a
// container already holding it, or a caller keeping its own reference) stays.
inline void DisposeRefused(GObjectBase* object) {
  if (object != nullptr && object->References() == 0) delete object;
}

// The object as an attribute, or null when it is none (a restored composite
// may hold children that never passed the kind test).
inline GAttributeBase* AsAttribute(GObjectBase* object) { return GAsKind<GAttributeBase>(object); }

// GRestoreOwned over a record file: the file read as a portable stream.
template <typename T>
RWFile& GRestoreOwnedFromFile(RWFile& file, T*& object) {
  RWpistream stream(file.stream());
  GRestoreOwned(stream, object);
  if (stream.fail()) file.stream().setstate(std::ios::failbit);
  return file;
}
