/*
 * Converts palette entries in index order; an entry without a colour still takes its place, so
 * later colours keep their index.
 */
#include "pdl/GPaletteColors.h"

#include <algorithm>

#include "foundation/GPaletteTable.h"

std::vector<GRGBColor> PaletteColors(const GPaletteTable& palette, uint32_t entries) {
  std::vector<GRGBColor> colors;
  const uint32_t count = std::min(palette.Entries(), entries);
  for (uint32_t i = 0; i < count; ++i) {
    GRGBColor rgb;
    if (const GColorBase* color = palette.At(i)) color->ToRGB(rgb);
    colors.push_back(rgb);
  }
  return colors;
}
