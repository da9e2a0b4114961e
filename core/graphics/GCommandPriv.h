// Helpers shared by the command classes of this folder; not for users of the
// graphics model.
#pragma once

#include "foundation/GObjectBase.h"
#include "foundation/MPersistentComposite.h"

// Disposes of an object a command or command composite refused: only an
// object handed over and not kept is deleted; one that something still shares
// by counted reference stays with its holders.
inline void DisposeRefusedObject(GObjectBase* object) {
  if (object != nullptr && object->References() == 0) delete object;
}

// Reads the child list a command composite stores (an MPersistentComposite in
// the pointer form) into `children`, sharing the restored children; the list
// takes the restored id and serial too, so that a restored command saves the
// bytes it was restored from. A stored nil, which no command composite
// writes, or another class fails the stream and leaves `children` as it was.
inline void RestoreCommandChildren(RWvistream& stream, MPersistentComposite& children) {
  MPersistentComposite* restored = nullptr;
  GRestoreOwned(stream, restored);
  if (restored == nullptr) {
    stream.markFailed();
    return;
  }
  children.SetId(restored->GetId());
  children.SetSerial(restored->GetSerial());
  children.Children() = restored->Children();
  delete restored;
}
