// Helpers shared by the tray and bin classes of this folder; not for users of
// the model.
#pragma once

#include <cstdint>

#include "device/GDisplayString.h"
#include "rw/RWvstream.h"

// Capacity and level of a tray or bin when the device does not report them.
inline constexpr int32_t kLevelNotReported = -1;

// The level rule of trays and bins. A count of sheets is accepted only below
// the capacity. A percentage is refused when the capacity is not reported or
// not positive, or when it is above 100; otherwise the level becomes that
// share of the capacity (integer division, computed wide so a large capacity
// cannot overflow). Returns 1 and stores the new level in *level when
// accepted; 0, leaving *level as it was, when refused.
inline int ApplyLevelRule(const int32_t& capacity, const int32_t& value, const int32_t& isPercent,
                          int32_t* level) {
  if (!isPercent) {
    if (value >= capacity) return 0;
    *level = value;
    return 1;
  }
  if (capacity == kLevelNotReported || capacity <= 0 || value > 100) return 0;
  *level = value == 0 ? 0 : static_cast<int32_t>(static_cast<int64_t>(capacity) * value / 100);
  return 1;
}

// Restores an embedded display name stored in the pointer form into `name`.
// A stored nil or an object of another class fails the stream; `name` changes
// only on success.
inline void RestoreDisplayName(RWvistream& stream, GDisplayString& name) {
  GDisplayString* restored = nullptr;
  GRestoreOwned(stream, restored);
  if (restored == nullptr) {
    stream.markFailed();
    return;
  }
  if (stream.good()) name = *restored;
  delete restored;
}
