// A bitmap palette as the RGB colours the back ends write into their jobs.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/GColorBase.h"

class GPaletteTable;

// The palette's colours, at most `entries` of them, as RGB triples; an entry
// without a colour gives black.
std::vector<GRGBColor> PaletteColors(const GPaletteTable& palette, uint32_t entries);
