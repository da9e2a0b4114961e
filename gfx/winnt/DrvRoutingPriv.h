// What the drawing entry points share: owners of engine paths and clip
// objects, rectangular clip objects, and the band-drawing scope.
#pragma once

#include <memory>

#include "ddi/DdiClip.h"
#include "ddi/DdiObjects.h"
#include "ddi/DdiPath.h"
#include "winnt/GNTBandingSurface.h"

struct GEnginePathDeleter {
  void operator()(PATHOBJ* path) const { EngDeletePath(path); }
};
using GEnginePath = std::unique_ptr<PATHOBJ, GEnginePathDeleter>;

struct GEngineClipDeleter {
  void operator()(CLIPOBJ* clip) const { EngDeleteClip(clip); }
};
using GEngineClip = std::unique_ptr<CLIPOBJ, GEngineClipDeleter>;

// A new rectangular clip object (DC_RECT, FC_RECT, TC_RECTANGLES) of
// `bounds` with `options`; null when out of memory.
inline CLIPOBJ* MakeRectClip(const RECTL& bounds, BYTE options) {
  CLIPOBJ* clip = EngCreateClip();
  if (clip == nullptr) return nullptr;
  clip->rclBounds = bounds;
  clip->iDComplexity = DC_RECT;
  clip->iFComplexity = FC_RECT;
  clip->iMode = TC_RECTANGLES;
  clip->fjOptions = options;
  return clip;
}

// Ends the band drawing that RouteSurface began, also when a call in between
// throws: the band restores the caller's clip object and drops its scaled
// path.
class GBandDrawingScope {
 public:
  explicit GBandDrawingScope(GNTBandingSurface& band) : band_(band) {}
  GBandDrawingScope(const GBandDrawingScope&) = delete;
  GBandDrawingScope& operator=(const GBandDrawingScope&) = delete;
  ~GBandDrawingScope() {
    if (open_) band_.EndBandDrawing();
  }
  // Ends it now (the text path must end it before drawing on the caller's
  // surface again).
  void End() {
    if (open_) band_.EndBandDrawing();
    open_ = false;
  }

 private:
  GNTBandingSurface& band_;
  bool open_ = true;
};

// Calls `draw(piece)` for each band piece of `clip` (GNTBandClipEnumerator);
// TRUE when nothing of it is in the band, FALSE when a piece's drawing
// failed or the pieces cannot be enumerated.
template <typename Draw>
BOOL DrawBandPieces(GNTBandingSurface& band, CLIPOBJ* clip, Draw draw) {
  GNTBandClipEnumerator pieces(band);
  if (!pieces.Start(band.GetBandSurface(), clip)) return FALSE;
  BOOL result = TRUE;
  for (CLIPOBJ* piece = pieces.Next(); piece != nullptr; piece = pieces.Next()) {
    if (draw(piece) == FALSE) result = FALSE;
  }
  return result;
}
