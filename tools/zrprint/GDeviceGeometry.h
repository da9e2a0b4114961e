// Script geometry in device terms: points (1/72 inch) become device pixels
// at the job's resolution and then the engine's 28.4 fixed point, and each
// shape becomes the figures of an engine path (moves, lines and cubic
// Béziers), as the engine builds them for an application's drawing calls.
#pragma once

#include <cstdint>
#include <vector>

#include "zrprint/GPrintScript.h"

struct GFixPoint {
  int32_t x = 0;  // sixteenths of a device pixel
  int32_t y = 0;
  bool operator==(const GFixPoint&) const = default;
};

struct GFixSegment {
  bool bezier = false;
  std::vector<GFixPoint> points;  // Béziers: three per curve
  bool operator==(const GFixSegment&) const = default;
};

struct GFixFigure {
  GFixPoint start;
  std::vector<GFixSegment> segments;
  bool closed = false;
  bool operator==(const GFixFigure&) const = default;
};

// From script points to the device surface: scale by resolution / 72, then
// shift by the band origin (device pixels; (0, 0) for an unbanded page).
class GDeviceMapping {
 public:
  GDeviceMapping(int32_t xResolution, int32_t yResolution, int32_t bandX = 0, int32_t bandY = 0)
      : xResolution_(xResolution),
        yResolution_(yResolution),
        bandX_(bandX),
        bandY_(bandY),
        xResolutionValue_(xResolution),
        yResolutionValue_(yResolution),
        bandXValue_(bandX),
        bandYValue_(bandY) {}

  // Rounded to the nearest sixteenth of a pixel.
  GFixPoint ToFix(const GScriptPoint& point) const;
  // Rounded to the nearest pixel.
  int32_t ToPixelsX(double points) const;
  int32_t ToPixelsY(double points) const;
  // A length in device pixels along x (pen widths).
  double LengthToPixels(double points) const;
  // The rectangle in whole device pixels (left and top inclusive, right and
  // bottom exclusive), shifted by the band origin.
  void ToPixelRect(const GScriptRect& rect, int32_t* left, int32_t* top, int32_t* right,
                   int32_t* bottom) const;
  // The band's top-left corner on the page, in device pixels.
  int32_t BandX() const { return bandX_; }
  int32_t BandY() const { return bandY_; }

 private:
  int32_t xResolution_;
  int32_t yResolution_;
  int32_t bandX_;
  int32_t bandY_;
  // The same as doubles (exactly), for the conversion of every point.
  double xResolutionValue_;
  double yResolutionValue_;
  double bandXValue_;
  double bandYValue_;
};

// The Bézier handle length of a quarter ellipse, as a fraction of its radius.
inline constexpr double kQuarterArcHandle = 0.55228474983079339840;

// The figures of a drawing operation's outline in device fixed point: line,
// polyline, bezier and arc give one open figure; polygon, rectangle,
// roundrect and ellipse one closed figure; path and clip-path their own
// figures. Other kinds give none.
std::vector<GFixFigure> BuildFigures(const GScriptOperation& operation,
                                     const GDeviceMapping& mapping);

// Takes the figures BuildFigures makes as they are made, without holding
// them: for each figure its start, its points in order (consecutive points
// of one kind make one segment; Béziers come three to a curve) and its end.
class GFigureSink {
 public:
  virtual ~GFigureSink() = default;
  virtual void Start(GFixPoint start) = 0;
  virtual void Add(bool bezier, GFixPoint point) = 0;
  virtual void Finish(bool closed) = 0;
};
void BuildFigures(const GScriptOperation& operation, const GDeviceMapping& mapping,
                  GFigureSink& sink);
