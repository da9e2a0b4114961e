// Engine paths: built with moves, lines and Bezier curves in 28.4 fixed
// point, enumerated batch by batch, and cut into runs of a clip region for
// cosmetic lines.
//
// Enumeration: each sub-path gives one batch per stretch of lines or of
// curves; the first batch of a sub-path has PD_BEGINSUBPATH and its start
// point first, the last one PD_ENDSUBPATH (and PD_CLOSEFIGURE when closed);
// a batch of curves has PD_BEZIERS and three points per curve. A sub-path
// with a start point only is not enumerated.
#pragma once

#include "ddi/DdiObjects.h"

// An empty path; null when out of memory.
PATHOBJ* EngCreatePath();
// Deletes a path of EngCreatePath or CLIPOBJ_ppoGetPath; null is ignored.
void EngDeletePath(PATHOBJ* path);
// Empties a path of EngCreatePath, which then is what EngCreatePath gives
// (the same object, its lists' room kept), for a caller that draws path
// after path; FALSE for a path the engine does not know.
BOOL DdiResetPath(PATHOBJ* path);

void PATHOBJ_vEnumStart(PATHOBJ* path);
// The next batch into `data` (its points stay valid until the next call or
// a change of the path); TRUE while more batches follow. An empty path gives
// a batch of 0 points and FALSE.
BOOL PATHOBJ_bEnum(PATHOBJ* path, PATHDATA* data);

// Starts a new sub-path at the point.
BOOL PATHOBJ_bMoveTo(PATHOBJ* path, POINTFIX point);
// Lines, or curves of three points each, from the current point; FALSE
// without a current point, for a null array, or (curves) a count that is not
// a multiple of 3.
BOOL PATHOBJ_bPolyLineTo(PATHOBJ* path, POINTFIX* points, ULONG count);
BOOL PATHOBJ_bPolyBezierTo(PATHOBJ* path, POINTFIX* points, ULONG count);
// Closes the current sub-path; the next line or curve starts a new one at its
// start point. FALSE without a sub-path.
BOOL PATHOBJ_bCloseFigure(PATHOBJ* path);
// The smallest rectangle that holds every point (control points included);
// all zero for an empty path.
void PATHOBJ_vGetBounds(PATHOBJ* path, RECTFX* bounds);

// Cuts the path's lines (curves flattened) by the clip region (all of the
// surface when the clip is null or trivial, and never beyond the surface).
// A pixel of a line is index i of len / 16 + 1, where len = max(|dx|, |dy|)
// of the line in 28.4; its point is A + i * 16 * (dx, dy) / len rounded to
// the nearest pixel, and it is inside when that pixel lies in a clip
// rectangle. Runs are the stretches of inside indices. A styled cosmetic
// line's style runs on through the path: each line's lStyleState is the
// style position at A in style steps of the surface's device (see
// DdiCosmeticStyle), where the engine packs an element index and an offset.
void PATHOBJ_vEnumStartClipLines(PATHOBJ* path, CLIPOBJ* clip, SURFOBJ* surface,
                                 LINEATTRS* lineAttributes);
// The next line that has runs, with as many of its runs as `bytes` holds
// (the remaining ones in the next call, with the same line); c is 0 when no
// line is left or the buffer holds no run. TRUE while more runs follow.
BOOL PATHOBJ_bEnumClipLines(PATHOBJ* path, ULONG bytes, CLIPLINE* line);
