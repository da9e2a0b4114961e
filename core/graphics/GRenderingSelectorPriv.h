// Helpers shared by the two rendering selectors (GColorMap, GHalftone); not
// for users of the graphics model.
#pragma once

#include <cstdint>

#include "device/GColorOptions.h"
#include "foundation/GCountedPtr.h"

// The device value that the mapping under `mappingId` in `settings` keeps for
// `selector` (GetAttributeMapValue): 0 when there is no such mapping, no
// matching key, or the value is not a value attribute.
inline int16_t MapRenderingSelector(const GCountedPtr& settings, int32_t mappingId,
                                    int32_t selector) {
  return GetAttributeMapValue(mappingId, settings, selector);
}
