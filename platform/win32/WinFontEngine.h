// The user-mode stand-in for the graphics engine's font objects: font files
// registered under the font IDs the library's fonts carry, glyph bitmaps
// and advance widths rendered by FreeType.
//
// Stand-in difference: the engine knows the font behind every font object
// it hands the driver; here whoever builds a font (a tool, a test) registers
// its file under the font ID first. Glyphs are rendered as 1-bit images by
// FreeType's monochrome rasteriser, which can differ from the engine's by a
// pixel here and there.
//
// All functions are safe to call from any thread (one lock around FreeType).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win32/WinTypes.h"

// What a font's character codes are.
enum class WinFontCodes : int32_t {
  kGlyphIndex = 0,  // glyph indices of the face, as the engine's glyph handles
  kUnicode = 1,     // Unicode characters, through the face's Unicode cmap
};

struct WinFontObject {
  std::string path;  // the font file, this machine's own path (UTF-8)
  uint32_t faceIndex = 0;
  // Pixels per em for the width queries and for rendering without a height.
  int32_t emHeight = 0;
  WinFontCodes codes = WinFontCodes::kGlyphIndex;
};

// A glyph image: 1 bit per pixel, most significant bit leftmost, rows
// padded to 32 bits, top row first.
struct WinGlyphBitmap {
  int32_t originX = 0;   // pixels from the pen position to the left column
  int32_t originY = 0;   // pixels from the baseline up to the top row
  int32_t width = 0;     // pixels per row
  int32_t height = 0;    // rows
  int32_t rowBytes = 0;  // ((width + 31) / 32) * 4
  int32_t advance = 0;   // pixels along x from the pen position to the next glyph's
  std::vector<uint8_t> bits;
};

// Registers (or replaces) the font under `fontId`. FALSE when the file
// cannot be opened by FreeType as a face (nothing is registered then).
BOOL WinRegisterFont(uint32_t fontId, const WinFontObject& font);
// FALSE when nothing was registered under `fontId`.
BOOL WinUnregisterFont(uint32_t fontId);

// Renders the glyph of `code` at `height` pixels per em (the registered em
// height when 0 or less), stretched horizontally by `horizontalScale` and
// vertically by `verticalScale`, turned `orientation` degrees
// counter-clockwise. FALSE for an unknown font ID, a code the face cannot
// render, sizes beyond what a printer glyph needs or a failure of FreeType.
// A glyph without pixels (a space) succeeds, with whatever blank image
// FreeType gives it (1 x 1 pixels).
BOOL WinRenderGlyph(uint32_t fontId, uint32_t code, double orientation, int32_t height,
                    double horizontalScale, double verticalScale, WinGlyphBitmap* glyph);

// The horizontal advance of `code` in whole pixels at the registered em
// height (FreeType's hinted advance). FALSE for an unknown font ID, a font
// registered without an em height, or a code the face lacks.
BOOL WinGetGlyphAdvance(uint32_t fontId, uint32_t code, int32_t* advance);
