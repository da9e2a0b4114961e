// Engine fonts made from TrueType files, and the glyph strings the engine
// lays out in them.
//
// A font is one face of a file at one em size and angle. The driver sees it
// only through the engine calls of DdiFont.h: its IFIMETRICS come from the
// face's tables ('OS/2', 'hhea', 'head', 'post', 'name'; the charset array
// from the OS/2 code-page ranges), its file view is the file's bytes, its
// transform takes font units to device pixels (scale em / unitsPerEm, turned
// counter-clockwise by the angle, y down on both sides), its glyph handles
// are the face's glyph indices, and FONTOBJ_cGetGlyphs makes a glyph's bits
// (1 bit per pixel, hinted, at the font's angle) or outline (28.4 device
// units relative to the glyph origin) on first demand. Every face of the
// same file bytes shares one iTTUniq, whatever its size or angle.
//
// Stand-in difference: glyphs are rasterised by the FreeType library.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "ddi/DdiObjects.h"
#include "win32/WinHostProcess.h"

struct DdiTrueTypeFontParams {
  std::string path;  // the file, read whole
  // The file the path is known to name (a page's WinKnownFiles answer), or
  // null to ask now: when a live font holds that file's bytes, the font is
  // made of them, even when the path names another file by now, so that a
  // page draws every size of a path from one file.
  const WinFileIdentity* known = nullptr;
  // When given: gets the file the font was made of.
  std::shared_ptr<const WinHeldFile>* file = nullptr;
  ULONG face = 0;       // the face in a collection; 0 for a single-face file
  double emPixels = 0;  // the em height in device pixels; above 0
  double angle = 0;     // degrees, counter-clockwise
  SIZEL resolution{};   // sizLogResPpi: the device's dots per inch
  // A bold or an italic face asked for. A face lighter than semibold is
  // emboldened and an upright face slanted, as the engine simulates them;
  // the font's flFontType then carries FO_SIM_BOLD or FO_SIM_ITALIC.
  bool bold = false;
  bool italic = false;
};
// A font as the engine hands it to a driver (DdiDeleteFont deletes it). Null
// and a reason in `*error` when the file is missing or unreadable, is not a
// TrueType font file (outlines in 'glyf'), has no such face, or the size is
// not positive.
FONTOBJ* DdiCreateTrueTypeFont(const DdiTrueTypeFontParams& params, std::string* error);

// The font files held read whole now: one for each file (by its identity,
// however its path was spelled) that a live font was made from.
size_t DdiTrueTypeFilesHeld();

// Where a laid-out string went: the pen position after its last glyph and
// the box its advances and the font's ascent and descent cover (the corners
// of the turned box, rounded out).
struct DdiTextLayout {
  POINTL end{};
  RECTL box{};
};
struct DdiTextParams {
  const WCHAR* text = nullptr;  // `count` characters
  ULONG count = 0;
  POINTL origin{};   // the start of the baseline, device pixels
  double extra = 0;  // device pixels added to each advance
  DWORD codePage = 1252;
};
// The string of a TrueType font's characters as the engine lays it out:
// glyph handles from the face's character map (for a symbol face, its
// 0xF000 page), a position per glyph from the hinted advances at the font's
// size along the font's angle, `extra` added to each, the box as
// rclBkGround. Null for a font not made by DdiCreateTrueTypeFont or when out
// of memory. Delete with DdiDeleteString.
STROBJ* DdiCreateTextString(FONTOBJ* font, const DdiTextParams& params, DdiTextLayout* layout);

// Sets aside the reserve FreeType's requests are served from when the
// engine heap refuses them (once for the process); false when it cannot be
// had, the process's out-of-memory state then marked.
bool DdiSetAsideFontReserve();
