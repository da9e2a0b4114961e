#include "foundation/GPoint16.h"

// Every operation of the point classes is inline; this file keeps the header
// compiled on its own.
static_assert(sizeof(GPoint16) == 4, "a point is two 16-bit coordinates");
static_assert(sizeof(GPointTriple16) == 12, "a triple is three points in a row");
