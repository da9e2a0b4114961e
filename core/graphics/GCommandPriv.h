// Helpers shared by the command classes of this folder; not for users of the
// graphics model.
#pragma once

#include "GObjectBase.h"

// Disposes of an object a command or command composite refused: only an
// object handed over and not kept is deleted; one that something still shares
// by counted reference stays with its holders.
inline void DisposeRefusedObject(GObjectBase* object) {
  if (object != nullptr && object->References() == 0) delete object;
}
