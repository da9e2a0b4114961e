// Engine fonts and glyph strings: a font's metrics, file, transform and
// glyphs; the glyph positions of a string handed out in batches, and the
// string's code page.
//
// Stand-in difference: the fonts and strings the engine hands to a driver
// are made by the host or a test (DdiCreateFont, DdiCreateString).
#pragma once

#include "ddi/DdiObjects.h"

void STROBJ_vEnumStart(STROBJ* string);
// The next batch of glyph positions (valid until the string is deleted):
// TRUE while more follow, FALSE with the last batch (or none), and DDI_ERROR
// (as a BOOL, -1) when the engine cannot produce them.
BOOL STROBJ_bEnum(STROBJ* string, ULONG* count, GLYPHPOS** glyphs);
// The code page of the string's characters; 0 for a string the engine did
// not make.
DWORD STROBJ_dwGetCodePage(STROBJ* string);

struct DdiStringParams {
  const GLYPHPOS* glyphs = nullptr;  // copied
  ULONG count = 0;
  const WCHAR* text = nullptr;  // `count` characters, copied; may be null
  ULONG batch = 0;              // glyphs per STROBJ_bEnum batch; 0: all at once
  BOOL exposeGlyphs = FALSE;    // pgp points at the copied positions
  DWORD codePage = 1252;
  FLONG accel = 0;
  ULONG charInc = 0;
  RECTL background{};
  BOOL failEnumeration = FALSE;  // STROBJ_bEnum answers DDI_ERROR
};
// A string as the engine hands it to a driver; null when out of memory.
STROBJ* DdiCreateString(const DdiStringParams& params);
void DdiDeleteString(STROBJ* string);

// The font's metrics; null for a font the engine did not make.
IFIMETRICS* FONTOBJ_pifi(FONTOBJ* font);
// The font file's bytes and size (the view lives as long as the font); null
// and 0 for a font without a file.
PVOID FONTOBJ_pvTrueTypeFontFile(FONTOBJ* font, ULONG* size);
// The font's transform (from font units to device pixels).
XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* font);
// Glyphs one at a time: FO_GLYPHBITS or FO_PATHOBJ of `*handles` into
// `*glyph` (a GLYPHDATA* whose gdf holds the bits or the path); 1, or 0 when
// the font has no such glyph in that form or `count` is not 1.
ULONG FONTOBJ_cGetGlyphs(FONTOBJ* font, ULONG mode, ULONG count, HGLYPH* handles, PVOID* glyph);

struct DdiFontParams {
  FONTOBJ fields{};                     // copied (pvConsumer is the driver's)
  const IFIMETRICS* metrics = nullptr;  // the fixed part; the names are appended
  const WCHAR* familyName = u"";
  const WCHAR* styleName = u"";
  const WCHAR* faceName = u"";
  // The charset array (dpCharSets), appended after the names; none when
  // null.
  const BYTE* charsets = nullptr;
  ULONG charsetCount = 0;
  const BYTE* file = nullptr;  // copied
  ULONG fileSize = 0;
  XFORML transform{};  // all zero: the identity
};
// A font as the engine hands it to a driver; null when out of memory.
FONTOBJ* DdiCreateFont(const DdiFontParams& params);
void DdiDeleteFont(FONTOBJ* font);
// Glyphs of the font: 1-bpp rows of (size.cx + 7) / 8 bytes, top row first;
// an outline path (the font takes it over when the call succeeds). FALSE
// when out of memory or the font is unknown.
BOOL DdiAddGlyphBits(FONTOBJ* font, HGLYPH glyph, POINTL origin, SIZEL size, const BYTE* rows);
BOOL DdiAddGlyphPath(FONTOBJ* font, HGLYPH glyph, PATHOBJ* path);
