// Engine surfaces and bitmaps, palettes, and the engine's own drawing
// functions that a driver hands calls back to.
//
// A device surface has no bits: the driver draws on it. An engine bitmap has
// bits in memory laid out by format (BMF_1BPP .. BMF_32BPP), top-down when
// created with BMF_TOPDOWN, else bottom-up (pvScan0 at the last row in
// memory and a negative lDelta).
// The drawing functions (DdiDraw.cpp) draw on engine bitmaps of 1, 4, 8, 16,
// 24 and 32 bits, and paint device surfaces through the driver's DrvBitBlt
// (the device's function table, DdiSetDeviceFunctions) when the surface
// was associated with HOOK_BITBLT; without it a call
// on a device surface is only counted (DdiHost.h). Calls with a null or
// unusable object answer FALSE and leave the target as it was. A solid brush
// colour is a pixel value of the target's format unless the brush carries
// the application's colour (DdiSetBrushRgb): then 8-bit targets get its grey
// (30 R + 59 G + 11 B) / 100 and 1-bit targets a halftone of that grey
// through a 16 x 16 ordered threshold matrix anchored at the bitmap's first
// pixel (index 1 white).
#pragma once

#include "ddi/DdiObjects.h"

// A device surface of that size and format whose driver handle is
// `driverSurface`; null for a size that is not positive.
HSURF EngCreateDeviceSurface(DHSURF driverSurface, SIZEL size, ULONG format);
// An engine bitmap. `width` is the row stride in bytes (0: the smallest
// stride that is a multiple of 4). The bits are `bits` when given (the caller
// keeps them alive until the bitmap is deleted), else zeroed memory the
// engine owns. Null for a size that is not positive, an unknown or
// run-length format, a stride shorter than a row, or more than 2 GiB of bits.
HBITMAP EngCreateBitmap(SIZEL size, LONG width, ULONG format, FLONG flags, PVOID bits);
// Records the driver's hooks and binds the surface to the device; FALSE for
// an unknown surface or device.
BOOL EngAssociateSurface(HSURF surface, HDEV device, FLONG hooks);
BOOL EngMarkBandingSurface(HSURF surface);
// Deletes the surface (and the bits the engine owns). A surface still locked
// goes when its last lock is released. FALSE for an unknown surface.
BOOL EngDeleteSurface(HSURF surface);
// The surface's record, valid until the matching EngUnlockSurface; null for
// an unknown surface.
SURFOBJ* EngLockSurface(HSURF surface);
void EngUnlockSurface(SURFOBJ* surface);
// Fills `rect` (clipped to the bitmap) with the colour in the bitmap's
// format (an index, or 0x00RRGGBB stored blue first for 24 and 32 bits).
BOOL EngEraseSurface(SURFOBJ* surface, RECTL* rect, ULONG color);

// A palette of `count` colours (PAL_INDEXED; `colors` may be null for
// zeroed entries) or of the given kind and bit masks. Null for an unknown
// mode.
HPALETTE EngCreatePalette(ULONG mode, ULONG count, ULONG* colors, FLONG red, FLONG green,
                          FLONG blue);
BOOL EngDeletePalette(HPALETTE palette);
// The mode a palette was made with; 0 for an unknown palette.
ULONG DdiGetPaletteMode(HPALETTE palette);
// The number of colours of an indexed palette; 0 for another or an unknown
// palette.
ULONG DdiGetPaletteSize(HPALETTE palette);

// The engine's drawing functions. Paths fill under FP_ALTERNATEMODE or
// FP_WINDINGMODE, pixel (x, y) (the square from (x, y) to (x + 1, y + 1))
// being inside when its centre is; geometric lines
// (LA_GEOMETRIC) are stroked with their width, joins, caps, miter limit and
// dashes in world units under the transform; other lines are one pixel wide,
// the pixels of PATHOBJ_vEnumStartClipLines (LA_ALTERNATE: every other one;
// a style array: the pixels on its dashes, in style units of the device's
// style step, DdiSetDeviceStyleStep).
// The mix's foreground ROP2 combines the brush with the target.
// EngStrokeAndFillPath fills, then strokes.
BOOL EngStrokePath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform,
                   BRUSHOBJ* brush, POINTL* brushOrigin, LINEATTRS* lineAttributes, MIX mix);
BOOL EngFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush,
                 POINTL* brushOrigin, MIX mix, FLONG options);
BOOL EngStrokeAndFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform,
                          BRUSHOBJ* strokeBrush, LINEATTRS* lineAttributes, BRUSHOBJ* fillBrush,
                          POINTL* brushOrigin, MIX mix, FLONG options);
// The clip's region with the brush.
BOOL EngPaint(SURFOBJ* surface, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brushOrigin, MIX mix);
// ROP4 on pixel values: where the mask's bit is set the low ROP3, where it is
// clear the high one (without a mask the low one). Source pixels go through
// the translation: a table (XO_TABLE), nothing (XO_TRIVIAL or none), or
// else their colours (source palette, or the value itself from 16 bits on)
// as the target's format takes colours. A pattern brush repeats its
// pattern from the brush origin. Run-length sources (BMF_8RLE, BMF_4RLE,
// bottom-up) are decoded first. On a device surface the transfer is the
// driver's own: TRUE, nothing drawn.
BOOL EngBitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
               XLATEOBJ* translation, RECTL* targetRect, POINTL* sourcePoint, POINTL* maskPoint,
               BRUSHOBJ* brush, POINTL* brushOrigin, ROP4 rop4);
// EngBitBlt with ROP 0xCCCC.
BOOL EngCopyBits(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* translation,
                 RECTL* targetRect, POINTL* sourcePoint);
// The source rectangle onto the target rectangle, mirrored where one of them
// is inverted. COLORONCOLOR (3) takes one source pixel per target pixel;
// when shrinking, BLACKONWHITE (1) ANDs and WHITEONBLACK (2) ORs the source
// pixel values behind a target pixel, and HALFTONE (4) averages their
// colours and halftones the result on 1 bit, the threshold matrix's first
// cell at the halftone origin (target pixels; (0, 0) when null). At most
// 4 x 4 source pixels are read per target pixel. On a device surface: through a bitmap of the
// target rectangle, copied with the driver's DrvBitBlt.
BOOL EngStretchBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                   XLATEOBJ* translation, void* colorAdjustment, POINTL* halftoneOrigin,
                   RECTL* targetRect, RECTL* sourceRect, POINTL* maskPoint, ULONG mode);
// On a device surface associated with HOOK_BITBLT, and with the driver's
// DrvBitBlt in its device's function table: the opaque rectangle with the opaque
// brush (ROP 0xF0F0), then the string's glyph bits (FO_GLYPHBITS) gathered
// into one 1-bpp bitmap over the glyphs' box, handed over as the source of
// ROP 0xB8B8 with the foreground brush (ink bits black, the rest white, so
// the brush lands where the ink is), then each extra rectangle (the list ends
// at an empty one) with the foreground brush. FALSE when the driver declines
// a call or an engine object cannot be made; TRUE and only counted without
// the driver's DrvBitBlt. On an engine bitmap the same steps go through
// EngBitBlt.
BOOL EngTextOut(SURFOBJ* surface, STROBJ* string, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra,
                RECTL* opaque, BRUSHOBJ* foreground, BRUSHOBJ* opaqueBrush, POINTL* origin,
                MIX mix);
using DdiBitBltFunction = BOOL (*)(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                                   XLATEOBJ* translation, RECTL* targetRect, POINTL* sourcePoint,
                                   POINTL* maskPoint, BRUSHOBJ* brush, POINTL* brushOrigin,
                                   ROP4 rop4);

// Test control: the next `count` EngCreateBitmap calls fail.
void DdiFailNextBitmaps(ULONG count);
