// Lookups the printer-language stages share when they read their settings
// and configuration.
#pragma once

#include <cstdint>

#include "device/GAttributeComposite.h"
#include "device/GCompositeChildren.h"
#include "device/GStringAttribute.h"

// The string attribute with `id` found in `in` (null `in`: none).
inline GStringAttribute* FindStringById(GObjectBase* in, int32_t id) {
  return in != nullptr ? dynamic_cast<GStringAttribute*>(in->FindById(id)) : nullptr;
}
