// Class IDs of the persistable classes: the number each class registers with
// the factory and answers in its kind test. One registry for the whole library,
// so two classes can never share a number.
#pragma once

#include "RWDefs.h"

namespace ClassId {
// Byte blocks.
inline constexpr RWClassID GBinaryData = 4;

// Object model and persistence.
inline constexpr RWClassID GObjectBase = 751;
inline constexpr RWClassID MPersistentComposite = 752;
inline constexpr RWClassID MPersistentAssociation = 771;
inline constexpr RWClassID MAssociationList = 772;
inline constexpr RWClassID GCountedPtr = 773;
inline constexpr RWClassID GPersistableLong = 777;
inline constexpr RWClassID GPersistableULong = 778;
}  // namespace ClassId
