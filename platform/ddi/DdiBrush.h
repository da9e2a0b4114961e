// Engine brushes, colour translations and transforms.
//
// Stand-in difference: brushes and translations the engine hands to a driver
// are made by the host or a test (DdiCreateBrush, DdiCreateXlate); the brush
// and translation services also accept records a driver made itself, reading
// their public fields only.
#pragma once

#include "ddi/DdiObjects.h"

// The driver's DrvRealizeBrush as the engine calls it.
using DdiRealizeBrushFunction = BOOL (*)(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern,
                                         SURFOBJ* mask, XLATEOBJ* translation, ULONG hatch);

// `bytes` zeroed bytes for the driver's realization of the brush, stored in
// pvRbrush (a previous realization is freed); null when out of memory. The
// engine frees it with the brush.
PVOID BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* brush, ULONG bytes);
// The realization; when there is none, the engine asks the driver with
// what the brush was made from and answers what the driver allocated, or
// null when it declined. The driver is the one of the device the brush's
// target surface is associated with (its DrvRealizeBrush in the device's
// function table, DdiHost.h); a brush without such a target is not
// realized.
PVOID BRUSHOBJ_pvGetRbrush(BRUSHOBJ* brush);
// The solid colour (0xFFFFFFFF for a pattern brush).
ULONG BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* brush);

// A brush as the engine hands it to the driver: solid (0xFFFFFFFF for a
// pattern) with what DrvRealizeBrush receives; null when out of memory.
BRUSHOBJ* DdiCreateBrush(ULONG solidColor, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask,
                         XLATEOBJ* translation, ULONG hatch);
// The colour the application asked for (0x00RRGGBB), which the engine's own
// drawing uses instead of the solid colour where the target's format needs
// it: a grey level on 8-bit targets, a halftone on 1-bit ones.
void DdiSetBrushRgb(BRUSHOBJ* brush, ULONG rgb);
// Deletes a brush of DdiCreateBrush and its realization.
void DdiDeleteBrush(BRUSHOBJ* brush);
// Makes a brush of DdiCreateBrush what DdiCreateBrush(solidColor, its
// target, null, null, null, 0) and then DdiSetBrushRgb(rgb) give, the same
// object (its realization freed), for a caller that draws with brush after
// brush; FALSE for a brush the engine did not make.
BOOL DdiResetSolidBrush(BRUSHOBJ* brush, ULONG solidColor, ULONG rgb);
// Frees the realizations allocated for brushes the engine did not make.
void DdiReleaseForeignRealizations();

// The colour an index translates to: itself for XO_TRIVIAL, the vector's
// entry when there is one and the index is inside it, else 0.
ULONG XLATEOBJ_iXlate(XLATEOBJ* translation, ULONG index);
// The translation vector (pulXlate, or the engine's own); null when none.
ULONG* XLATEOBJ_piVector(XLATEOBJ* translation);
// Copies up to `count` colours of the source (XO_SRCPALETTE) or destination
// (XO_DESTPALETTE) palette; with a null `colors`, answers the palette's size.
ULONG XLATEOBJ_cGetPalette(XLATEOBJ* translation, ULONG which, ULONG count, ULONG* colors);

// A translation as the engine hands it to the driver: flags, kinds and the
// translation vector of `count` entries (copied; exposed in pulXlate when
// `exposeVector`, else only through XLATEOBJ_piVector), and optional source
// and destination palettes (copied). Null when out of memory.
XLATEOBJ* DdiCreateXlate(FLONG flags, USHORT sourceType, USHORT targetType, const ULONG* vector,
                         ULONG count, BOOL exposeVector, const ULONG* sourcePalette,
                         ULONG sourceCount, const ULONG* targetPalette, ULONG targetCount);
void DdiDeleteXlate(XLATEOBJ* translation);

// A transform as the engine hands it to the driver; null when out of memory.
XFORMOBJ* DdiCreateXform(const XFORML* coefficients);
void DdiDeleteXform(XFORMOBJ* transform);
// The transform's kind (GX_*) and its coefficients; GX_IDENTITY with the
// identity for a null transform.
ULONG XFORMOBJ_iGetXform(XFORMOBJ* transform, XFORML* coefficients);
ULONG XFORMOBJ_iGetFloatObjXform(XFORMOBJ* transform, FLOATOBJ_XFORM* coefficients);
// Applies the transform to `count` points (mode XF_LTOL, or XF_INV_LTOL for
// its inverse), results rounded to the nearest integer; FALSE for another
// mode or a transform without an inverse.
BOOL XFORMOBJ_bApplyXform(XFORMOBJ* transform, ULONG mode, ULONG count, PVOID input, PVOID output);
