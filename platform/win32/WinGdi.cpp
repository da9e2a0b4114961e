/*
 * Keeps the state of a device context and passes what reaches the device to the sink the context
 * was made with. Setters change fields of dc->state; the unit conversions, the clip and the text
 * measuring read its origins and extents, and ExtEscape and ExtTextOutW hand the whole state to
 * the sink with the call. Selected objects carry a count, which saved levels add to, and
 * DeleteObject refuses an object while that count is above zero. The recording sink and the
 * FreeType functions at the end answer calls and measure text without a driver.
 */
#include "win32/WinGdi.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "win32/WinFreeType.h"
#include "win32/WinGdiPriv.h"

namespace {

// Changes the font handle and the copy of its description in the state together, since sinks and
// text measuring read the copy and not the handle. A null font stands for the stock font: the
// description becomes all zero, and its empty face name means the device's default font.
void Select(HDC dc, HFONT font) {
  WinReplaceSelection(&dc->font, font);
  dc->state.font = font != nullptr ? font->font : LOGFONTW{};
}

// Takes back the counts SaveDC added for one saved level. The objects themselves are not freed;
// they still belong to the caller.
void Release(const WinDeviceContext::Saved& saved) {
  for (HGDIOBJ object : {saved.font, saved.brush, saved.surface, saved.pen})
    if (object != nullptr) --object->selections;
}

}  // namespace

// A null sink is refused here because later calls use dc->sink without checking it.
HDC WinCreateDeviceContext(WinGdiSink* sink) {
  if (sink == nullptr) return nullptr;
  auto* dc = new WinDeviceContext;
  dc->sink = sink;
  // The stock objects are never deleted: they count as always selected.
  dc->stockFont.selections = 1;
  dc->stockBrush.kind = WinGdiObject::Kind::kBrush;
  dc->stockBrush.color = RGB(255, 255, 255);
  dc->stockBrush.selections = 1;
  dc->stockPen.kind = WinGdiObject::Kind::kPen;
  dc->stockPen.color = RGB(0, 0, 0);
  dc->stockPen.selections = 1;
  dc->stockBitmap.kind = WinGdiObject::Kind::kBitmap;
  dc->stockBitmap.bitsPerPixel = 1;
  // One black pixel, matching the 1 x 1 size that GetObjectW reports for this bitmap.
  dc->stockBitmap.image = WinDibImage{1, 1, {RGB(0, 0, 0)}};
  dc->stockBitmap.selections = 1;
  return dc;
}

// Gives up the current selections and those held by saved levels before the context goes, so that
// the caller can pass these objects to DeleteObject afterwards. The stock objects are part of the
// context, so handles to them that SelectObject returned end here too.
BOOL DeleteDC(HDC dc) {
  if (dc == nullptr) return FALSE;
  Select(dc, nullptr);
  WinReplaceSelection(&dc->brush, nullptr);
  WinReplaceSelection(&dc->pen, nullptr);
  WinReplaceSelection(&dc->surface, nullptr);
  for (auto& saved : dc->saved) Release(saved);
  delete dc;
  return TRUE;
}

// Points into the context itself, so the caller sees later changes through it and must not use it
// after DeleteDC.
const WinGdiState* WinGetDeviceContextState(HDC dc) { return dc != nullptr ? &dc->state : nullptr; }

int GetDeviceCaps(HDC dc, int index) {
  if (dc == nullptr) return 0;
  if (dc->surface != nullptr) {
    // Every surface is drawn in 32-bit colours (a one-bit bitmap as black
    // and white), as a true-colour screen is.
    if (index == BITSPIXEL) return 32;
    if (index == PLANES) return 1;
    if (index == NUMCOLORS) return -1;
  }
  return dc->sink->DeviceCaps(index);
}

// Pushes a copy of the state with the four object handles and answers the new depth of the stack,
// which is the level RestoreDC takes: the first save gives 1, the next 2.
int SaveDC(HDC dc) {
  if (dc == nullptr) return 0;
  dc->saved.push_back({dc->state, dc->font, dc->brush, dc->surface, dc->pen});
  // A saved level counts as a selection of its own. Without this, an object replaced in the
  // context after the save could be deleted while RestoreDC still has to select it again.
  for (HGDIOBJ object : {dc->font, dc->brush, dc->surface, dc->pen})
    if (object != nullptr) ++object->selections;
  return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC dc, int level) {
  if (dc == nullptr || level == 0) return FALSE;
  const int depth = static_cast<int>(dc->saved.size());
  // A negative level counts back from the top: with 3 levels saved, -1 gives 3 + (-1) + 1 = 3, the
  // latest one, and -3 gives 1, the first. A result outside 1 to depth is refused with nothing
  // changed.
  const int target = level > 0 ? level : depth + level + 1;
  if (target < 1 || target > depth) return FALSE;
  // Removes the target level and those above it. Going from depth 3 to level 1 pops three entries,
  // and just the last one popped is applied; the others merely give back their counts.
  while (static_cast<int>(dc->saved.size()) >= target) {
    WinDeviceContext::Saved saved = dc->saved.back();
    dc->saved.pop_back();
    if (static_cast<int>(dc->saved.size()) + 1 == target) {
      // Selected before Release below takes back the saved level's counts, so an object on its way
      // back into the context stays counted throughout.
      Select(dc, saved.font);
      WinReplaceSelection(&dc->brush, saved.brush);
      WinReplaceSelection(&dc->surface, saved.surface);
      WinReplaceSelection(&dc->pen, saved.pen);
      // Assigned after Select, which writes state.font from the font object; the state as it was
      // saved has the last word.
      dc->state = saved.state;
    }
    Release(saved);
  }
  return TRUE;
}

// Neither mode is 0, so 0 can mark a refused call. The number is stored and passed to the sink
// with the state, and no conversion here looks at it.
int SetGraphicsMode(HDC dc, int mode) {
  if (dc == nullptr || (mode != GM_COMPATIBLE && mode != GM_ADVANCED)) return 0;
  return std::exchange(dc->state.graphicsMode, mode);
}

namespace {

// Logical units an inch in the metric map modes; 0 for the others.
int UnitsPerInch(int mode) {
  switch (mode) {
    case MM_LOMETRIC:
      return 254;
    case MM_HIMETRIC:
      return 2540;
    case MM_LOENGLISH:
      return 100;
    case MM_HIENGLISH:
      return 1000;
    case MM_TWIPS:
      return 1440;
    default:
      return 0;
  }
}

bool ScalesFreely(int mode) { return mode == MM_ISOTROPIC || mode == MM_ANISOTROPIC; }

// Shrinks the viewport extent on the axis that scales more, so that a
// logical unit is as long across as down on the device.
void KeepAspect(HDC dc) {
  WinGdiState& state = dc->state;
  // The sink may answer 0 for a resolution; 1 then takes its place so that the divisions below
  // stay defined. The window extents are not zero either, as SetWindowExtEx refuses that.
  const int dpiX = dc->sink->DeviceCaps(LOGPIXELSX);
  const int dpiY = dc->sink->DeviceCaps(LOGPIXELSY);
  // Inches a logical unit measures on each axis.
  const double across = std::fabs(static_cast<double>(state.viewportExtent.cx) /
                                  state.windowExtent.cx / (dpiX > 0 ? dpiX : 1));
  const double down = std::fabs(static_cast<double>(state.viewportExtent.cy) /
                                state.windowExtent.cy / (dpiY > 0 ? dpiY : 1));
  if (across == down) return;
  // With equal resolutions, a window extent of 100 x 100 and a viewport extent of 200 x 100, a
  // unit is twice as long across as down. The factor is 0.5 and the viewport becomes 100 x 100.
  LONG* shrunk = across > down ? &state.viewportExtent.cx : &state.viewportExtent.cy;
  const double factor = across > down ? down / across : across / down;
  // An extent that rounds to 0 becomes 1 or -1 instead: WinToLogical divides by it, and its sign
  // holds the direction of the axis.
  const LONG sign = *shrunk < 0 ? -1 : 1;
  const LONG value = static_cast<LONG>(std::lround(*shrunk * factor));
  *shrunk = value != 0 ? value : sign;
}

}  // namespace

// Only the extents depend on the mode; the origins stay as they were. MM_ANISOTROPIC matches no
// branch and so keeps the extents left by the mode before it.
int SetMapMode(HDC dc, int mode) {
  if (dc == nullptr || mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
  WinGdiState& state = dc->state;
  const int previous = std::exchange(state.mapMode, mode);
  if (mode == MM_TEXT) {
    state.windowExtent = SIZE{1, 1};
    state.viewportExtent = SIZE{1, 1};
  } else if (const int units = UnitsPerInch(mode); units != 0) {
    const int dpiX = dc->sink->DeviceCaps(LOGPIXELSX);
    const int dpiY = dc->sink->DeviceCaps(LOGPIXELSY);
    state.windowExtent = SIZE{units, units};
    // The negative height makes y grow upwards. In MM_LOMETRIC at 600 dots an inch the extents are
    // 254 and 600 / -600, so the logical point (254, 254) lies 600 pixels across and -600 down,
    // before the origins are added.
    state.viewportExtent = SIZE{dpiX > 0 ? dpiX : 1, -(dpiY > 0 ? dpiY : 1)};
  } else if (mode == MM_ISOTROPIC) {
    KeepAspect(dc);
  }
  return previous;
}

int GetMapMode(HDC dc) { return dc != nullptr ? dc->state.mapMode : 0; }

BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous) {
  if (dc == nullptr) return FALSE;
  if (previous != nullptr) *previous = dc->state.viewportOrigin;
  dc->state.viewportOrigin = POINT{x, y};
  return TRUE;
}

BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* previous) {
  if (dc == nullptr) return FALSE;
  if (previous != nullptr) *previous = dc->state.windowOrigin;
  dc->state.windowOrigin = POINT{x, y};
  return TRUE;
}

// `previous` is filled before the mode and the arguments are checked, so the caller gets the
// current extent even when the call changes nothing or fails. Zero is refused because the extent
// is a divisor in WinToDevice.
BOOL SetWindowExtEx(HDC dc, int x, int y, SIZE* previous) {
  if (dc == nullptr) return FALSE;
  if (previous != nullptr) *previous = dc->state.windowExtent;
  if (!ScalesFreely(dc->state.mapMode)) return TRUE;
  if (x == 0 || y == 0) return FALSE;
  dc->state.windowExtent = SIZE{x, y};
  if (dc->state.mapMode == MM_ISOTROPIC) KeepAspect(dc);
  return TRUE;
}

// Works as SetWindowExtEx does, with zero refused because WinToLogical divides by this extent. In
// MM_ISOTROPIC the extent kept may be smaller than the one asked for; GetViewportExtEx tells the
// one in use.
BOOL SetViewportExtEx(HDC dc, int x, int y, SIZE* previous) {
  if (dc == nullptr) return FALSE;
  if (previous != nullptr) *previous = dc->state.viewportExtent;
  if (!ScalesFreely(dc->state.mapMode)) return TRUE;
  if (x == 0 || y == 0) return FALSE;
  dc->state.viewportExtent = SIZE{x, y};
  if (dc->state.mapMode == MM_ISOTROPIC) KeepAspect(dc);
  return TRUE;
}

BOOL GetWindowExtEx(HDC dc, SIZE* extent) {
  if (dc == nullptr || extent == nullptr) return FALSE;
  *extent = dc->state.windowExtent;
  return TRUE;
}

BOOL GetViewportExtEx(HDC dc, SIZE* extent) {
  if (dc == nullptr || extent == nullptr) return FALSE;
  *extent = dc->state.viewportExtent;
  return TRUE;
}

namespace {

// Halves go away from zero. The clamp comes before the cast because converting a double that a
// LONG cannot hold is undefined.
LONG Rounded(double value) {
  return static_cast<LONG>(std::clamp<double>(std::round(value), INT32_MIN, INT32_MAX));
}

}  // namespace

// Subtracts the window origin, scales, then adds the viewport origin. The sums are done in double,
// so that coordinates and origins near the 32-bit limits do not overflow on the way.
POINT WinToDevice(const WinGdiState& state, LONG x, LONG y) {
  const double across = static_cast<double>(state.viewportExtent.cx) / state.windowExtent.cx;
  const double down = static_cast<double>(state.viewportExtent.cy) / state.windowExtent.cy;
  return POINT{
      Rounded((static_cast<double>(x) - state.windowOrigin.x) * across + state.viewportOrigin.x),
      Rounded((static_cast<double>(y) - state.windowOrigin.y) * down + state.viewportOrigin.y)};
}

// The inverse of WinToDevice, apart from rounding: with a window extent of 10 and a viewport
// extent of 1, logical 14 becomes device 1, which comes back as 10.
POINT WinToLogical(const WinGdiState& state, LONG x, LONG y) {
  const double across = static_cast<double>(state.windowExtent.cx) / state.viewportExtent.cx;
  const double down = static_cast<double>(state.windowExtent.cy) / state.viewportExtent.cy;
  return POINT{
      Rounded((static_cast<double>(x) - state.viewportOrigin.x) * across + state.windowOrigin.x),
      Rounded((static_cast<double>(y) - state.viewportOrigin.y) * down + state.windowOrigin.y)};
}

// The scale without its sign, for lengths such as font sizes and character spacing; positions need
// the signed ratio in WinToDevice.
double WinScaleAcross(const WinGdiState& state) {
  return std::fabs(static_cast<double>(state.viewportExtent.cx) / state.windowExtent.cx);
}

double WinScaleDown(const WinGdiState& state) {
  return std::fabs(static_cast<double>(state.viewportExtent.cy) / state.windowExtent.cy);
}

BOOL LPtoDP(HDC dc, POINT* points, int count) {
  if (dc == nullptr || points == nullptr || count < 0) return FALSE;
  for (int i = 0; i < count; ++i) points[i] = WinToDevice(dc->state, points[i].x, points[i].y);
  return TRUE;
}

BOOL DPtoLP(HDC dc, POINT* points, int count) {
  if (dc == nullptr || points == nullptr || count < 0) return FALSE;
  for (int i = 0; i < count; ++i) points[i] = WinToLogical(dc->state, points[i].x, points[i].y);
  return TRUE;
}

// 0 is a valid alignment (TA_LEFT with TA_TOP), so failure needs GDI_ERROR.
UINT SetTextAlign(HDC dc, UINT align) {
  if (dc == nullptr) return GDI_ERROR;
  return std::exchange(dc->state.textAlign, align);
}

// Spacing may be 0 or negative, so the failure value is the lowest 32-bit integer.
int SetTextCharacterExtra(HDC dc, int extra) {
  if (dc == nullptr) return static_cast<int>(0x80000000u);
  return std::exchange(dc->state.characterExtra, extra);
}

int GetTextCharacterExtra(HDC dc) {
  return dc != nullptr ? dc->state.characterExtra : static_cast<int>(0x80000000u);
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
  if (dc == nullptr) return CLR_INVALID;
  return std::exchange(dc->state.textColor, color);
}

COLORREF GetTextColor(HDC dc) { return dc != nullptr ? dc->state.textColor : CLR_INVALID; }

int SetBkMode(HDC dc, int mode) {
  if (dc == nullptr || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  return std::exchange(dc->state.backgroundMode, mode);
}

int GetBkMode(HDC dc) { return dc != nullptr ? dc->state.backgroundMode : 0; }

HFONT CreateFontIndirectW(const LOGFONTW* font) {
  if (font == nullptr) return nullptr;
  auto* object = new WinGdiObject;
  object->kind = WinGdiObject::Kind::kFont;
  object->font = *font;
  // The caller's array may be full without a terminator, while MeasureText reads the name up to
  // the first zero. A name of 32 characters therefore loses its last one.
  object->font.lfFaceName[LF_FACESIZE - 1] = 0;
  return object;
}

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  auto* object = new WinGdiObject;
  object->kind = WinGdiObject::Kind::kRegion;
  object->rect = RECT{std::min(left, right), std::min(top, bottom), std::max(left, right),
                      std::max(top, bottom)};
  return object;
}

// Fonts, brushes and pens are held as null while the stock object is selected, so handles are
// translated both ways: null is answered as the stock object's address, and that address is stored
// as null. A caller can thus put back whatever it was given.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  if (dc == nullptr || object == nullptr) return nullptr;
  switch (object->kind) {
    case WinGdiObject::Kind::kFont: {
      HFONT previous = dc->font != nullptr ? dc->font : &dc->stockFont;
      Select(dc, object == &dc->stockFont ? nullptr : object);
      return previous;
    }
    case WinGdiObject::Kind::kBrush: {
      HBRUSH previous = dc->brush != nullptr ? dc->brush : &dc->stockBrush;
      WinReplaceSelection(&dc->brush, object == &dc->stockBrush ? nullptr : object);
      return previous;
    }
    case WinGdiObject::Kind::kPen: {
      HPEN previous = dc->pen != nullptr ? dc->pen : &dc->stockPen;
      WinReplaceSelection(&dc->pen, object == &dc->stockPen ? nullptr : object);
      return previous;
    }
    case WinGdiObject::Kind::kBitmap: {
      // A bitmap is the surface of one device context at a time.
      if (!dc->memory) return nullptr;
      HGDIOBJ previous = dc->surface;
      // Checked before the count, because the bitmap's selection in this very context would
      // otherwise make it look taken.
      if (object == previous) return previous;
      // The stock bitmap starts with a count of 1, so for it 1 still means free; for other bitmaps
      // free is 0.
      if (object->selections > (object == &dc->stockBitmap ? 1 : 0)) return nullptr;
      WinReplaceSelection(&dc->surface, object);
      return previous;
    }
    case WinGdiObject::Kind::kRegion:
      return nullptr;
  }
  return nullptr;
}

// Copies the rectangle and keeps no link to the region, so the caller may delete the region at
// once. It is taken in device units, with no conversion.
int SelectClipRgn(HDC dc, HRGN region) {
  if (dc == nullptr) return RGN_ERROR;
  if (region == nullptr) {
    dc->state.clip.reset();
    return SIMPLEREGION;
  }
  if (region->kind != WinGdiObject::Kind::kRegion) return RGN_ERROR;
  dc->state.clip = region->rect;
  return SIMPLEREGION;
}

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
  if (dc == nullptr) return RGN_ERROR;
  // Both corners are converted first and sorted afterwards, since a negative scale swaps top and
  // bottom: at a vertical scale of -1, logical 0 to 100 becomes 0 to -100, and the clip's top is
  // -100.
  const POINT from = WinToDevice(dc->state, left, top);
  const POINT to = WinToDevice(dc->state, right, bottom);
  RECT clip{std::min(from.x, to.x), std::min(from.y, to.y), std::max(from.x, to.x),
            std::max(from.y, to.y)};
  if (dc->state.clip) {
    const RECT& old = *dc->state.clip;
    clip = RECT{std::max(clip.left, old.left), std::max(clip.top, old.top),
                std::min(clip.right, old.right), std::min(clip.bottom, old.bottom)};
  }
  if (clip.left >= clip.right || clip.top >= clip.bottom) {
    // Stored as an empty rectangle and not reset, because a state without a clip means the whole
    // device.
    dc->state.clip = RECT{0, 0, 0, 0};
    return NULLREGION;
  }
  dc->state.clip = clip;
  return SIMPLEREGION;
}

int SetPolyFillMode(HDC dc, int mode) {
  if (dc == nullptr || (mode != ALTERNATE && mode != WINDING)) return 0;
  return std::exchange(dc->state.polyFillMode, mode);
}

int GetPolyFillMode(HDC dc) { return dc != nullptr ? dc->state.polyFillMode : 0; }

// The count covers current selections, saved levels and the stock objects, whose count of 1 is set
// when the context is made.
BOOL DeleteObject(HGDIOBJ object) {
  if (object == nullptr || object->selections > 0) return FALSE;
  delete object;
  return TRUE;
}

HGDIOBJ WinCreateBitmapFromDib(const uint8_t* dib, size_t size) {
  WinDibImage image;
  std::string why;
  if (!WinDecodeDib(dib, size, &image, &why)) return nullptr;
  auto* object = new WinGdiObject;
  object->kind = WinGdiObject::Kind::kBitmap;
  object->image = std::move(image);
  return object;
}

int GetObjectW(HGDIOBJ object, int size, void* buffer) {
  if (object == nullptr || buffer == nullptr || size < 0) return 0;
  if (object->kind == WinGdiObject::Kind::kBitmap) {
    // A larger buffer is accepted; just the bytes of the structure are written, and their number
    // is the answer.
    if (static_cast<size_t>(size) < sizeof(BITMAP)) return 0;
    BITMAP bitmap{};
    bitmap.bmWidth = object->image.width;
    bitmap.bmHeight = object->image.height;
    // One-bit rows are padded to 16 bits: a width of 17 gives (17 + 15) / 16 * 2 = 4 bytes. Others
    // take 4 bytes a pixel.
    bitmap.bmWidthBytes =
        object->bitsPerPixel == 1 ? (object->image.width + 15) / 16 * 2 : object->image.width * 4;
    bitmap.bmPlanes = 1;
    bitmap.bmBitsPixel = static_cast<WORD>(object->bitsPerPixel);
    std::memcpy(buffer, &bitmap, sizeof bitmap);
    return static_cast<int>(sizeof bitmap);
  }
  if (object->kind == WinGdiObject::Kind::kFont) {
    if (static_cast<size_t>(size) < sizeof(LOGFONTW)) return 0;
    std::memcpy(buffer, &object->font, sizeof(LOGFONTW));
    return static_cast<int>(sizeof(LOGFONTW));
  }
  return 0;
}

bool WinGetBitmapImage(HGDIOBJ bitmap, WinDibImage* image) {
  if (bitmap == nullptr || bitmap->kind != WinGdiObject::Kind::kBitmap) return false;
  *image = bitmap->image;
  return true;
}

BOOL GetTextExtentPoint32W(HDC dc, const WCHAR* text, int count, SIZE* size) {
  if (dc == nullptr || size == nullptr || count < 0 || (text == nullptr && count > 0)) return FALSE;
  // The sink gets the font as selected, in logical units and without the map mode.
  if (dc->surface == nullptr) return dc->sink->MeasureText(dc->state.font, text, count, size);
  // Measured on the device at the height the font draws there, then back
  // in logical units.
  const double across = WinScaleAcross(dc->state);
  const double down = WinScaleDown(dc->state);
  LOGFONTW font = dc->state.font;
  // At a scale of 2, a height of -10 is measured as -20, and a measured width of 80 pixels is
  // answered as 40. The scale has no sign, so the height keeps its own, which tells an em height
  // from a cell height.
  font.lfHeight = Rounded(font.lfHeight * down);
  font.lfWidth = Rounded(font.lfWidth * across);
  const int extra = Rounded(dc->state.characterExtra * across);
  if (!WinMeasureScreenText(font, extra, text, count, size)) return FALSE;
  size->cx = Rounded(size->cx / across);
  size->cy = Rounded(size->cy / down);
  return TRUE;
}

int ExtEscape(HDC dc, int escape, int inputSize, const char* input, int outputSize, char* output) {
  if (dc == nullptr || inputSize < 0 || outputSize < 0) return -1;
  return dc->sink->Escape(dc->state, escape, reinterpret_cast<const BYTE*>(input), inputSize,
                          reinterpret_cast<BYTE*>(output), outputSize);
}

BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, const WCHAR* text,
                 UINT count, const INT* spacing) {
  if (dc == nullptr || (text == nullptr && count > 0)) return FALSE;
  // Drawing comes on top of the sink's call and does not replace it; the answer is the sink's
  // alone.
  if (dc->surface != nullptr) WinDrawScreenText(dc, x, y, text, count, spacing);
  return dc->sink->TextOut(dc->state, x, y, options, rect, text, count, spacing);
}

// The product of two 32-bit numbers fits in 64 bits, so only the quotient needs a range check. -1
// is also a possible true result, so it does not prove a failure.
int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  const int64_t product = static_cast<int64_t>(number) * numerator;
  int64_t quotient = product / denominator;
  const int64_t remainder = product % denominator;
  // Division drops the fraction, so a remainder of at least half the denominator moves the result
  // one further from zero: 5 * 1 / 2 gives 2, then 3. The direction comes from the operands'
  // signs, as the quotient may be 0: -1 * 1 / 2 gives 0, then -1.
  if (std::llabs(remainder) * 2 >= std::llabs(static_cast<int64_t>(denominator)))
    quotient += (product < 0) != (denominator < 0) ? -1 : 1;
  if (quotient > INT32_MAX || quotient < INT32_MIN) return -1;
  return static_cast<int>(quotient);
}

// --- The recording sink ----------------------------------------------------

void WinRecordingGdiSink::AddFace(const std::u16string& faceName, const std::string& path) {
  // MeasureText takes the first entry with a matching name, so adding a name again does not
  // replace its file.
  faces_.emplace_back(faceName, path);
}

int WinRecordingGdiSink::DeviceCaps(int index) {
  switch (index) {
    case HORZRES:
      return caps_[0];
    case VERTRES:
      return caps_[1];
    case LOGPIXELSX:
      return caps_[2];
    case LOGPIXELSY:
      return caps_[3];
    default:
      return 0;
  }
}

// The name must match exactly, case included. The height's magnitude is used as pixels per em
// whatever its sign, and a height of 0 is refused by WinMeasureFontText.
BOOL WinRecordingGdiSink::MeasureText(const LOGFONTW& font, const WCHAR* text, int count,
                                      SIZE* size) {
  const std::u16string face(font.lfFaceName);
  for (const auto& [name, path] : faces_) {
    if (name != face) continue;
    return WinMeasureFontText(path, std::abs(font.lfHeight), std::abs(font.lfWidth), text, count,
                              size);
  }
  return FALSE;
}

// Copies the input, since the caller's buffer need not outlive the call. The output buffer is left
// untouched, and the answer is the value last given to SetEscapeResult.
int WinRecordingGdiSink::Escape(const WinGdiState& state, int escape, const BYTE* input,
                                int inputSize, BYTE*, int) {
  Call call;
  call.kind = Call::Kind::kEscape;
  call.state = state;
  call.escape = escape;
  if (input != nullptr) call.input.assign(input, input + inputSize);
  calls_.push_back(std::move(call));
  return escapeResult_;
}

// The rectangle and the spacing are not recorded. The text must not be null when `count` is above
// 0, which ExtTextOutW checks before it calls.
BOOL WinRecordingGdiSink::TextOut(const WinGdiState& state, int x, int y, UINT options, const RECT*,
                                  const WCHAR* text, UINT count, const INT*) {
  Call call;
  call.kind = Call::Kind::kTextOut;
  call.state = state;
  call.x = x;
  call.y = y;
  call.options = options;
  call.text.assign(text, text + count);
  calls_.push_back(std::move(call));
  return TRUE;
}

// --- Measuring with FreeType -----------------------------------------------

BOOL WinMeasureFontText(const std::string& path, int emHeight, int emWidth, const WCHAR* text,
                        int count, SIZE* size) {
  // Sizes far beyond a page are refused rather than handed to FreeType.
  constexpr int kMaxEm = 1 << 15;
  if (size == nullptr || count < 0 || emHeight <= 0 || emHeight > kMaxEm || emWidth < 0 ||
      emWidth > kMaxEm)
    return FALSE;
  static std::mutex mutex;
  std::lock_guard<std::mutex> guard(mutex);
  FT_Library library = nullptr;
  // Has to succeed before WinFreeType() is used below: success means that the function table is
  // loaded and not null.
  if (WinInitFreeType(&library) != 0) return FALSE;
  FT_Face face = nullptr;
  BOOL result = FALSE;
  if (WinFreeType()->New_Face(library, path.c_str(), 0, &face) == 0) {
    if (WinFreeType()->Set_Pixel_Sizes(face, static_cast<FT_UInt>(emWidth),
                                       static_cast<FT_UInt>(emHeight)) == 0) {
      // Each glyph is loaded once a call: a long text repeats few of them.
      std::unordered_map<FT_UInt, FT_Pos> advances;
      int64_t width = 0;
      for (int i = 0; i < count; ++i) {
        // A character the face lacks gives index 0, the face's missing-glyph shape, whose advance
        // is then counted.
        const FT_UInt index = WinFreeType()->Get_Char_Index(face, text[i]);
        auto found = advances.find(index);
        if (found == advances.end()) {
          // A glyph that fails to load counts as 0 wide, and the measuring goes on.
          const FT_Pos advance = WinFreeType()->Load_Glyph(face, index, FT_LOAD_DEFAULT) == 0
                                     ? face->glyph->advance.x
                                     : 0;
          found = advances.emplace(index, advance).first;
        }
        width += found->second;
      }
      const FT_Size_Metrics& metrics = face->size->metrics;
      // FreeType gives these values in 64ths of a pixel; adding 32 before the shift rounds to the
      // nearest: 672 / 64 is 10.5, and (672 + 32) >> 6 is 11.
      size->cx = static_cast<LONG>((width + 32) >> 6);
      // The descender is normally negative, below the baseline, so subtracting it adds its depth.
      // Empty text still gets this height, with a width of 0.
      size->cy = static_cast<LONG>((metrics.ascender - metrics.descender + 32) >> 6);
      result = TRUE;
    }
    WinFreeType()->Done_Face(face);
  }
  WinFreeType()->Done_FreeType(library);
  return result;
}

namespace {

// Runs `use` on the first face of the file under the FreeType lock; false
// when the face cannot be opened.
template <typename Use>
bool WithFace(const std::string& path, Use use) {
  // Each call makes its own library and face and frees both before it returns, so no size or glyph
  // carries over to the next one. `use` must not keep the face or pointers into it.
  static std::mutex mutex;
  std::lock_guard<std::mutex> guard(mutex);
  FT_Library library = nullptr;
  if (WinInitFreeType(&library) != 0) return false;
  FT_Face face = nullptr;
  bool result = false;
  if (WinFreeType()->New_Face(library, path.c_str(), 0, &face) == 0) {
    result = use(face);
    WinFreeType()->Done_Face(face);
  }
  WinFreeType()->Done_FreeType(library);
  return result;
}

}  // namespace

BOOL WinMeasureFontAscent(const std::string& path, int emHeight, LONG* ascent) {
  if (ascent == nullptr || emHeight <= 0 || emHeight > (1 << 15)) return FALSE;
  return WithFace(
             path,
             [&](FT_Face face) {
               // The size metrics read next depend on this call; a width of 0 means the same as
               // the height. `ascent` is written only on success.
               if (WinFreeType()->Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(emHeight)) != 0)
                 return false;
               *ascent = static_cast<LONG>((face->size->metrics.ascender + 32) >> 6);
               return true;
             })
             ? TRUE
             : FALSE;
}

std::string WinFontFamilyName(const std::string& path) {
  std::string name;
  WithFace(path, [&](FT_Face face) {
    if (face->family_name == nullptr) return false;
    // Copied out character by character because the string belongs to the face and goes with it.
    // Bytes from 0x80 up are dropped; the cast keeps them from comparing as negative numbers where
    // char is signed.
    for (const char* c = face->family_name; *c != 0; ++c)
      if (static_cast<unsigned char>(*c) < 0x80) name += *c;
    return true;
  });
  return name;
}
