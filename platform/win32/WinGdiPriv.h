// The gdi32 stand-in's objects and device contexts, shared by its files
// (WinGdi.cpp: state, map modes, fonts, regions, text; WinGdiPixels.cpp:
// bitmaps, brushes and the calls that draw pixels; WinGdiShapes.cpp: pens,
// lines, rectangles and polygons; WinGdiText.cpp: text on pixels;
// WinGdiFonts.cpp: the font families).
#pragma once

#include <string>
#include <vector>

#include "win32/WinGdi.h"

struct WinGdiObject {
  enum class Kind { kFont, kRegion, kBitmap, kBrush, kPen };
  Kind kind = Kind::kFont;
  LOGFONTW font{};
  RECT rect{};
  // A bitmap's pixels (COLORREF values; a one-bit bitmap holds only black
  // and white) and its depth, 1 or 32.
  WinDibImage image;
  int bitsPerPixel = 32;
  COLORREF color = 0;   // a brush's or a pen's
  bool hollow = false;  // a brush that fills nothing (NULL_BRUSH)
  int penStyle = 0;     // a pen's PS_ style
  int penWidth = 1;     // a pen's width in pixels
  int selections = 0;   // device contexts that have it selected
};

struct WinDeviceContext {
  WinGdiSink* sink = nullptr;
  WinGdiState state;
  HFONT font = nullptr;    // the selected font object; null: the stock font
  HBRUSH brush = nullptr;  // the selected brush; null: the stock white brush
  HPEN pen = nullptr;      // the selected pen; null: the stock black pen
  POINT position{0, 0};    // the current position (MoveToEx, LineTo), logical
  // The pixels drawn into: the selected bitmap of a memory device context,
  // a window's pixels, or null (a printer's context draws none).
  HGDIOBJ surface = nullptr;
  // A memory device context selects bitmaps; another keeps its surface.
  bool memory = false;
  struct Saved {
    WinGdiState state;
    HFONT font;
    HBRUSH brush;
    HGDIOBJ surface;
    HPEN pen;
  };
  std::vector<Saved> saved;
  WinGdiObject stockFont;
  WinGdiObject stockBrush;
  WinGdiObject stockPen;
  WinGdiObject stockBitmap;  // a memory context's first surface: 1 x 1, one bit
};

// Moves the reference of a device context from `from` to `to` (either may be
// null), keeping the objects' selection counts.
inline void WinReplaceSelection(HGDIOBJ* slot, HGDIOBJ to) {
  if (*slot != nullptr) --(*slot)->selections;
  *slot = to;
  if (to != nullptr) ++to->selections;
}

// Pixel drawing on a context without a sink of its own: memory contexts.
WinGdiSink* WinScreenSink();

// Logical to device units by the state's origins and extents, rounded to
// the nearest unit; and back.
POINT WinToDevice(const WinGdiState& state, LONG x, LONG y);
POINT WinToLogical(const WinGdiState& state, LONG x, LONG y);
// Device units a logical unit measures across and down (without sign).
double WinScaleAcross(const WinGdiState& state);
double WinScaleDown(const WinGdiState& state);

// Writes device pixels of a context with a surface, inside its surface and
// its clip only; colours are stored as the surface holds them.
class WinPixelWriter {
 public:
  explicit WinPixelWriter(HDC dc);
  // The colour `color` becomes on this surface (one bit: black or white).
  COLORREF Native(COLORREF color) const;
  void Put(LONG x, LONG y, COLORREF nativeColor) const;
  // Fills device rows [top, bottom) from column left to right (excluded).
  void Span(LONG y, LONG left, LONG right, COLORREF nativeColor) const;
  const RECT& Area() const { return area_; }

 private:
  HDC dc_;
  RECT area_;
};

// Fills the device polygon (corners in device units, not rounded) with the
// native colour: the pixels whose centres (integer positions) lie inside
// by `fillMode` (ALTERNATE or WINDING), edges on the right and at the bottom
// left out.
struct WinDevicePoint {
  double x;
  double y;
};
void WinFillDevicePolygon(const WinPixelWriter& writer, const std::vector<WinDevicePoint>& corners,
                          int fillMode, COLORREF nativeColor);

// Draws text into the surface of `dc` (which has one) as ExtTextOutW
// promises (WinGdiText.cpp).
void WinDrawScreenText(HDC dc, int x, int y, const WCHAR* text, UINT count, const INT* spacing);
