// Lookups the printer-language stages share when they read their settings
// and configuration.
#pragma once

#include <cstdint>

#include "device/GAttributeComposite.h"
#include "device/GStringAttribute.h"
#include "foundation/MPersistentComposite.h"

// The string attribute with `id` found in `in` (null `in`: none).
inline GStringAttribute* FindStringById(GObjectBase* in, int32_t id) {
  return in != nullptr ? dynamic_cast<GStringAttribute*>(in->FindById(id)) : nullptr;
}

// The children of a composite found in a configuration, or null when the
// object is not one.
inline const GCountedPtrVector* ChildrenOf(GObjectBase* object) {
  if (auto* composite = dynamic_cast<GAttributeComposite*>(object)) return &composite->Children();
  if (auto* composite = dynamic_cast<MPersistentComposite*>(object)) return &composite->Children();
  return nullptr;
}
