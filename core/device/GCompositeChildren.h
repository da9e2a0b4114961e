// The children of a configuration composite, whichever of the two composite
// kinds holds them (a built attribute composite or one restored from a file).
#pragma once

#include "device/GAttributeComposite.h"
#include "foundation/MPersistentComposite.h"

// The children of `object`, or null when it is not a composite (or null).
inline const GCountedPtrVector* ChildrenOf(GObjectBase* object) {
  if (auto* composite = dynamic_cast<GAttributeComposite*>(object)) return &composite->Children();
  if (auto* composite = dynamic_cast<MPersistentComposite*>(object)) return &composite->Children();
  return nullptr;
}
