// Plays a page's drawing operations the way the graphics engine would for an
// application: each shape becomes an engine path (PATHOBJ), the clip a clip
// object (CLIPOBJ), pen and brush a brush (BRUSHOBJ) with line attributes,
// and the call goes to the driver's DrvStrokePath, DrvFillPath or
// DrvStrokeAndFillPath when the driver hooked it, or to the engine's own
// drawing function when it did not. A fill or a solid wide stroke the driver
// did not take is broken down as the engine does for a device surface: the
// region it covers, cut by the clip, is painted through DrvBitBlt when that
// is hooked. Hatch brushes carry the engine's 8 x 8
// hatch bitmap and a two-colour translation; the driver realizes them on
// demand (BRUSHOBJ_pvGetRbrush). A clip path becomes the region it encloses,
// row by row, as the engine turns a selected clip path into a region. A
// bitmap becomes an engine bitmap over the image's pixels with a colour
// translation of its palette, handed to DrvBitBlt (or DrvCopyBits) at its
// own size and to DrvStretchBlt when scaled.
//
// Text takes the job's engine font of its file, size and angle (GJobFonts)
// and goes to DrvTextOut, or to EngTextOut when the driver declines
// (GEnginePlayerText.cpp).
//
// Which kinds are played at all is decided by the operation table
// (OperationKinds): the host refuses scripts with kinds the driver does not
// draw before a job starts.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "zrprint/GDdiEntryPoints.h"
#include "zrprint/GDeviceGeometry.h"
#include "zrprint/GPrintScript.h"

class GJobFonts;

class GEnginePlayer {
 public:
  // `surface` is the locked device surface, `hooks` the hooks the driver
  // associated it with. Nothing is owned but the player's own engine
  // objects.
  GEnginePlayer(const GDdiFunctions& functions, SURFOBJ* surface, FLONG hooks, int32_t xResolution,
                int32_t yResolution);
  ~GEnginePlayer();
  GEnginePlayer(const GEnginePlayer&) = delete;
  GEnginePlayer& operator=(const GEnginePlayer&) = delete;

  // The kind of the device's palette (DEVINFO's hpalDefault): colours are
  // handed to the driver in its order. PAL_BGR (0x00RRGGBB) until set.
  void SetPaletteMode(ULONG mode) { paletteMode_ = mode; }
  // The number of colours of an indexed palette: 2 (black, white) or 256
  // greys, whose index a colour takes by its grey level.
  void SetPaletteSize(ULONG size) { paletteSize_ = size; }
  // The job's engine fonts (kept by the caller); text fails without them.
  void SetFonts(GJobFonts* fonts) { fonts_ = fonts; }

  // Draws the page's operations for the band whose top-left corner is at
  // `bandOrigin` (device pixels; (0, 0) for an unbanded page). The clip is
  // reset at the start. False and a message naming the operation when an
  // engine object cannot be made or an operation cannot be played; a driver
  // call answering FALSE is not an error (the engine gives the call to its
  // own drawing function instead, as it does for unhooked calls).
  bool PlayPage(const GScriptPage& page, POINTL bandOrigin, std::string* error);

  // Engine objects made, for the tests.
  struct Counts {
    int paths = 0;
    int driverCalls = 0;
    int engineCalls = 0;
    int bitmaps = 0;
  };
  const Counts& GetCounts() const { return counts_; }

 private:
  bool PlayOperation(const GScriptOperation& operation, const GDeviceMapping& mapping,
                     std::string* error);
  bool DrawPath(const GScriptOperation& operation, const GDeviceMapping& mapping,
                std::string* error);
  bool SetClipRectangles(const GScriptOperation& operation, const GDeviceMapping& mapping,
                         std::string* error);
  bool SetClipPath(const GScriptOperation& operation, const GDeviceMapping& mapping,
                   std::string* error);
  bool DrawBitmap(const GScriptOperation& operation, const GDeviceMapping& mapping,
                  std::string* error);
  bool DrawText(const GScriptOperation& operation, const GDeviceMapping& mapping,
                std::string* error);
  // A brush of the colour or hatch; null when the engine cannot make it.
  BRUSHOBJ* MakeBrush(const GScriptBrush& brush, XLATEOBJ** translation, HSURF* pattern);
  ULONG DeviceColor(GScriptColor color) const;
  // A solid brush of the colour in the device's palette, carrying the colour
  // itself for the engine's own drawing; null when out of memory.
  BRUSHOBJ* SolidBrush(GScriptColor color) const;
  // The solid brush kept in `*kept`, made anew as SolidBrush makes it, or
  // made when there is none; null when out of memory. A driver keeps nothing
  // of a brush or a path between calls, so the fill's and the pen's brush
  // and the drawing path are the same objects from one drawing to the next,
  // each as fresh as a new one.
  BRUSHOBJ* KeptSolidBrush(BRUSHOBJ** kept, GScriptColor color);
  // The drawing path emptied and filled with the operation's figures; null
  // when the engine refuses a piece.
  PATHOBJ* DrawingPath(const GScriptOperation& operation, const GDeviceMapping& mapping);
  void ResetClip();
  // The clip to pass: the current region, or the whole surface.
  CLIPOBJ* CurrentClip();
  // Without a region, the surface's clip as the engine gives it for a
  // drawing whose pixels lie within `bounds`: trivial when they lie on the
  // surface, the surface's rectangle when they reach past it, so that the
  // driver clips what the application drew off the printable area.
  void FitSurfaceClip(CLIPOBJ* clip, const RECTL& bounds);

  const GDdiFunctions& functions_;
  SURFOBJ* surface_;
  FLONG hooks_;
  int32_t xResolution_;
  int32_t yResolution_;
  CLIPOBJ* regionClip_ = nullptr;    // from clip-rectangles; owned
  CLIPOBJ* surfaceClip_ = nullptr;   // the trivial clip of the whole surface; owned
  XFORMOBJ* identity_ = nullptr;     // owned
  PATHOBJ* path_ = nullptr;          // owned; DrawingPath's
  BRUSHOBJ* fillBrush_ = nullptr;    // owned; KeptSolidBrush's
  BRUSHOBJ* strokeBrush_ = nullptr;  // owned; KeptSolidBrush's
  ULONG paletteMode_ = PAL_BGR;
  ULONG paletteSize_ = 0;
  GJobFonts* fonts_ = nullptr;
  bool clippedAway_ = false;  // the clip region is empty
  // The last clip path's region and what it was made of: a page after page
  // under the same clip path makes its region once.
  struct GPathRegion {
    std::vector<GFixFigure> figures;
    bool winding = false;
    RECTL bounds{};
    std::vector<RECTL> region;
  };
  GPathRegion lastPathRegion_;
  Counts counts_;
};

// 0x00RRGGBB as a colour of a device palette of that kind: unchanged for
// PAL_BGR (blue in the low byte), red in the low byte for PAL_RGB.
inline ULONG ToEngineColor(GScriptColor color, ULONG paletteMode = PAL_BGR) {
  if (paletteMode == PAL_BGR) return color & 0x00FFFFFF;
  return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}

// The row-by-row region a set of figures encloses under the fill mode, in
// whole device pixels (a pixel is inside when its centre is), cut to
// `bounds`: rows with the same spans are merged, so a rectangle gives one
// rectangle. Top to bottom, left to right.
std::vector<RECTL> RegionOfFigures(const std::vector<GFixFigure>& figures, bool winding,
                                   const RECTL& bounds);
