// Helpers shared by the two rendering selectors (GColorMap, GHalftone); not
// for users of the graphics model.
#pragma once

#include <cstdint>

#include "device/GValueAttribute.h"
#include "foundation/GCountedPtr.h"
#include "foundation/MPersistentComposite.h"

// The device value that the mapping under `mappingId` in `settings` keeps for
// `selector`: the mapping is an association list whose keys and values are
// value attributes; the key that matches is a value attribute holding the
// selector with attribute ID 0. 0 when there is no such mapping, no matching
// key, or the value is not a value attribute.
inline int16_t MapRenderingSelector(const GCountedPtr& settings, int32_t mappingId,
                                    int32_t selector) {
  if (settings.IsEmpty()) return 0;
  GObjectBase* found = settings->FindById(mappingId);
  auto* mapping = dynamic_cast<MAssociationList*>(found);
  if (mapping == nullptr) return 0;
  const GValueAttribute key(static_cast<int16_t>(selector), 0);
  const auto* value = dynamic_cast<const GValueAttribute*>(mapping->FindValue(key));
  return value != nullptr ? value->GetValue() : int16_t{0};
}
