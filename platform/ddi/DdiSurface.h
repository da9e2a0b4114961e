// Engine surfaces and bitmaps, palettes, and the engine's own drawing
// functions that a driver hands calls back to.
//
// A device surface has no bits: the driver draws on it. An engine bitmap has
// bits in memory laid out by format (BMF_1BPP .. BMF_32BPP), top-down when
// created with BMF_TOPDOWN, else bottom-up (pvScan0 at the last row in
// memory and a negative lDelta).
// Stand-in differences: the engine drawing functions answer TRUE and only
// count their calls (DdiHost.h), except that EngCopyBits and EngBitBlt copy
// between two bitmaps of the same format when no colour translation, clip,
// mask or brush is involved (ROP 0xCCCC for EngBitBlt); EngEraseSurface
// fills bitmaps and only counts on device surfaces; EngTextOut on a device
// surface whose driver hooked DrvBitBlt paints through the driver (below).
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

// The engine's drawing functions.
BOOL EngStrokePath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform,
                   BRUSHOBJ* brush, POINTL* brushOrigin, LINEATTRS* lineAttributes, MIX mix);
BOOL EngFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush,
                 POINTL* brushOrigin, MIX mix, FLONG options);
BOOL EngStrokeAndFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform,
                          BRUSHOBJ* strokeBrush, LINEATTRS* lineAttributes, BRUSHOBJ* fillBrush,
                          POINTL* brushOrigin, MIX mix, FLONG options);
BOOL EngPaint(SURFOBJ* surface, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brushOrigin, MIX mix);
BOOL EngBitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
               XLATEOBJ* translation, RECTL* targetRect, POINTL* sourcePoint, POINTL* maskPoint,
               BRUSHOBJ* brush, POINTL* brushOrigin, ROP4 rop4);
BOOL EngCopyBits(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* translation,
                 RECTL* targetRect, POINTL* sourcePoint);
BOOL EngStretchBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                   XLATEOBJ* translation, void* colorAdjustment, POINTL* halftoneOrigin,
                   RECTL* targetRect, RECTL* sourceRect, POINTL* maskPoint, ULONG mode);
// On a device surface associated with HOOK_BITBLT, and with the driver's
// DrvBitBlt set (DdiSetBitBltHook): the opaque rectangle with the opaque
// brush (ROP 0xF0F0), then the string's glyph bits (FO_GLYPHBITS) gathered
// into one 1-bpp bitmap over the glyphs' box, handed over as the source of
// ROP 0xB8B8 with the foreground brush (ink bits black, the rest white, so
// the brush lands where the ink is), then each extra rectangle (the list ends
// at an empty one) with the foreground brush. FALSE when the driver declines
// a call or an engine object cannot be made; TRUE and only counted on an
// engine bitmap or without the hook.
BOOL EngTextOut(SURFOBJ* surface, STROBJ* string, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra,
                RECTL* opaque, BRUSHOBJ* foreground, BRUSHOBJ* opaqueBrush, POINTL* origin,
                MIX mix);
using DdiBitBltFunction = BOOL (*)(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                                   XLATEOBJ* translation, RECTL* targetRect, POINTL* sourcePoint,
                                   POINTL* maskPoint, BRUSHOBJ* brush, POINTL* brushOrigin,
                                   ROP4 rop4);
// The driver's DrvBitBlt that EngTextOut paints device surfaces with; null
// for none.
void DdiSetBitBltHook(DdiBitBltFunction bitBlt);

// Test control: the next `count` EngCreateBitmap calls fail.
void DdiFailNextBitmaps(ULONG count);
