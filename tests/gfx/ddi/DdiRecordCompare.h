// Equality of the engine's small records, for the tests' comparisons.
#pragma once

#include "ddi/DdiObjects.h"

inline bool operator==(const POINTL& a, const POINTL& b) { return a.x == b.x && a.y == b.y; }
inline bool operator==(const POINTFIX& a, const POINTFIX& b) { return a.x == b.x && a.y == b.y; }
inline bool operator==(const RECTL& a, const RECTL& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline bool operator==(const RUN& a, const RUN& b) {
  return a.iStart == b.iStart && a.iStop == b.iStop;
}
