// Helpers shared by the DEVMODE sources of this folder: reading and writing
// settings and configuration values, and the duplex binding rule.
#pragma once

#include <cstdint>
#include <vector>

#include "device/GAttributeIds.h"
#include "device/GAttributeValue.h"
#include "driver/DevModeLayout.h"
#include "rw/RWCString.h"

class GObjectBase;

namespace DevModePriv {

// The first descendant with that ID, or null (also for a null holder).
GObjectBase* FindIn(GObjectBase* holder, int32_t id);
// ReadValue16 of the descendant `id` of `holder`.
bool ReadValueIn(GObjectBase* holder, int32_t id, int16_t* value);
// Sets the value of an existing value, range or 32-bit value attribute (a
// range clamps it) and marks it changed when it differs; false when there is
// no such attribute (settings are never created here).
bool WriteValue(GObjectBase* attribute, int16_t value);
bool WriteValueIn(GObjectBase* holder, int32_t id, int16_t value);
// The narrow text of a string attribute; false for anything else.
bool ReadString(const GObjectBase* attribute, RWCString* text);
bool WriteString(GObjectBase* attribute, const RWCString& text);
// The direct children of `list`, in order (empty for null or a leaf).
std::vector<GObjectBase*> ChildrenOf(GObjectBase* list);
// 1 when `value` lies in the range attribute `range`; 0 for a missing range.
bool InRange(GObjectBase* range, int16_t value);

// The printer-side binding of a public duplex value, with the orientation
// it is printed in: 1 gives one-sided; 2 long edge in portrait, short edge
// otherwise; 3 long edge in landscape, short edge otherwise; any other value
// one-sided.
inline int16_t BindingOf(int16_t duplex, int16_t orientation) {
  switch (duplex) {
    case DevModeLayout::kDuplexVertical:
      return orientation == DevModeLayout::kPortrait ? AttributeId::kDuplexLongEdge
                                                     : AttributeId::kDuplexShortEdge;
    case DevModeLayout::kDuplexHorizontal:
      return orientation == DevModeLayout::kLandscape ? AttributeId::kDuplexLongEdge
                                                      : AttributeId::kDuplexShortEdge;
    default:
      return AttributeId::kDuplexOff;
  }
}

}  // namespace DevModePriv
