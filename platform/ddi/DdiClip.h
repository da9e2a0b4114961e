// Engine clip regions: a clip object with its bounds and complexity, whose
// rectangles are enumerated in batches or handed out as a path.
//
// The rectangles of a clip object: its region's rectangles (DC_COMPLEX), or
// its bounds (DC_RECT, DC_TRIVIAL), each cut to the bounds; empty ones are
// skipped. A driver may change the bounds and the complexity of any clip
// object; enumeration reads them when it starts.
//
// Every clip object gets its own iUniq (never 0) when it is made; its region
// never changes after that, so a driver may keep what it made of a region
// under that number, together with the bounds and complexity it saw.
#pragma once

#include <functional>
#include <vector>

#include "ddi/DdiObjects.h"

// A clip object without a region: DC_TRIVIAL, empty bounds. Null when out
// of memory.
CLIPOBJ* EngCreateClip();
// Deletes a clip object of EngCreateClip or DdiCreateRegionClip.
void EngDeleteClip(CLIPOBJ* clip);

// Starts an enumeration of type CT_RECTANGLES in the direction given
// (CD_RIGHTDOWN: top to bottom, left to right within a row; CD_LEFTDOWN,
// CD_RIGHTUP and CD_LEFTUP mirror it; CD_ANY: the region's order). Answers
// the count of rectangles, or 0xFFFFFFFF when `limit` is not 0 and the count
// exceeds it. `all` is ignored.
ULONG CLIPOBJ_cEnumStart(CLIPOBJ* clip, BOOL all, ULONG type, ULONG direction, ULONG limit);
// The next rectangles into `buffer` (an ENUMRECTS of `bytes` bytes: as many
// as fit); TRUE while more follow. A buffer that holds no rectangle gets a
// count of 0 and FALSE.
BOOL CLIPOBJ_bEnum(CLIPOBJ* clip, ULONG bytes, ULONG* buffer);
// The outline of the clip's rectangles, in 28.4: the boundary of their union
// as closed polygons, each starting at its top-left corner and holding only
// corners (runs that touch are merged and points where the boundary runs
// straight on are dropped). Outer boundaries run clockwise on the page and
// holes counter-clockwise, so the path fills the region under either fill
// rule; where two parts touch at a corner only, they are separate polygons.
// Time O(n log n) and memory O(n) for a region of n runs that do not
// overlap. The clip object keeps the outline it traced until its bounds or
// complexity change, so asking again for the same clip only copies it into a
// new path. The caller deletes the path with EngDeletePath. Null when out of
// memory.
PATHOBJ* CLIPOBJ_ppoGetPath(CLIPOBJ* clip);

// A clip object of `count` rectangles: DC_RECT for one, DC_COMPLEX for more,
// DC_TRIVIAL for none; bounds are the rectangles' union, mode TC_RECTANGLES.
// Empty rectangles are dropped. Null when out of memory.
CLIPOBJ* DdiCreateRegionClip(const RECTL* rects, ULONG count);
// The same, taking the rectangles over instead of copying them.
CLIPOBJ* DdiCreateRegionClip(std::vector<RECTL>&& rects);

// A clip object of a path, for a clip path whose region would be too large
// to hand out: mode TC_PATHOBJ, DC_COMPLEX, FC_COMPLEX, `bounds` as given.
// While its bounds and complexity stay so, CLIPOBJ_ppoGetPath hands out a
// copy of the path (closed figures, filled under the even-odd rule), in time
// and memory linear in its points. Its rectangles (an enumeration, the
// engine's own drawing, or an outline for other bounds) are made by
// `region` (rectangles in the order DdiCreateRegionClip takes) when first
// needed. The path stays the caller's. Null when out of memory.
CLIPOBJ* DdiCreatePathClip(PATHOBJ* path, const RECTL& bounds,
                           std::function<std::vector<RECTL>()> region);
