// A solid colour as a 16 x 16 one-bit dither pattern, for back ends that fill
// with a pattern where the printer cannot mix the colour itself (the
// watermark brush).
#pragma once

#include "graphics/GBitmap.h"

class GColorBase;

// Fills `result` with a 16 x 16 one-bit bitmap (rows of two bytes, first
// pixel in the top bit). A cell is ink (bit 0) when its threshold in the
// dither matrix is at most 255 - min(red, green, blue), else white (bit 1).
// Palette entry 0 is the ink: each of red, green and blue 255 when that
// component of `color` is 255, else 0; entry 1 is white.
void MakeDitherPatternBitmap(GBitmap& result, const GColorBase& color);
