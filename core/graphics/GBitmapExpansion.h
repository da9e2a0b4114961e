// Expansion of LZW-compressed bitmaps for the back ends that send samples.
#pragma once

#include "graphics/GBitmap.h"

// An LZW-compressed bitmap (a little-endian uint32 expanded size, then the
// codes) expanded into a new uncompressed bitmap with the same layout; the
// bitmap itself when it is not compressed or cannot be expanded.
GBitmap ExpandedBitmap(const GBitmap& bitmap);
