#include "device/GScalePair.h"

// Every operation is inline; this file keeps the header compiled on its own.
static_assert(sizeof(GScalePair) == 8, "a scale pair is two 4-byte floats");
