// Bitmaps, brushes and the calls that draw pixels into a device context's
// surface.
#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

#include "win32/WinGdiPriv.h"

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// What a memory device context hands on: the screen's 96 dots an inch, text
// measured in the screen face, no escapes; its text is drawn by the context.
class ScreenSink : public WinGdiSink {
 public:
  int DeviceCaps(int index) override { return index == LOGPIXELSX || index == LOGPIXELSY ? 96 : 0; }
  BOOL MeasureText(const LOGFONTW& font, const WCHAR* text, int count, SIZE* size) override {
    return WinMeasureScreenText(font, 0, text, count, size);
  }
  int Escape(const WinGdiState&, int, const BYTE*, int, BYTE*, int) override { return 0; }
  BOOL TextOut(const WinGdiState&, int, int, UINT, const RECT*, const WCHAR*, UINT,
               const INT*) override {
    return TRUE;
  }
};

bool IsBitmap(HGDIOBJ object) {
  return object != nullptr && object->kind == WinGdiObject::Kind::kBitmap;
}

bool ValidSide(int side) { return side >= 1 && side <= kWinDibMaxSide; }

HGDIOBJ NewBitmap(int width, int height, int bitsPerPixel, COLORREF fill) {
  auto* object = new WinGdiObject;
  object->kind = WinGdiObject::Kind::kBitmap;
  object->bitsPerPixel = bitsPerPixel;
  object->image.width = width;
  object->image.height = height;
  object->image.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), fill);
  return object;
}

// The nearer of black and white, for a one-bit surface.
COLORREF ToMono(COLORREF color) {
  const int sum = static_cast<int>((color & 0xFF) + ((color >> 8) & 0xFF) + ((color >> 16) & 0xFF));
  return sum * 2 >= 3 * 255 ? kWhite : kBlack;
}

// The device rectangle a context may draw in: its surface cut by its clip.
RECT DrawableArea(HDC dc) {
  const WinDibImage& image = dc->surface->image;
  RECT area{0, 0, image.width, image.height};
  if (dc->state.clip) {
    area.left = std::max(area.left, dc->state.clip->left);
    area.top = std::max(area.top, dc->state.clip->top);
    area.right = std::min(area.right, dc->state.clip->right);
    area.bottom = std::min(area.bottom, dc->state.clip->bottom);
  }
  return area;
}

bool Contains(const RECT& area, LONG x, LONG y) {
  return x >= area.left && x < area.right && y >= area.top && y < area.bottom;
}

POINT ToDevice(HDC dc, int x, int y) {
  return POINT{x - dc->state.windowOrigin.x + dc->state.viewportOrigin.x,
               y - dc->state.windowOrigin.y + dc->state.viewportOrigin.y};
}

COLORREF& PixelAt(HDC dc, LONG x, LONG y) {
  WinDibImage& image = dc->surface->image;
  return image
      .pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)];
}

// A source pixel in the destination's depth (see the header).
COLORREF Convert(HDC source, HDC dc, COLORREF pixel) {
  const bool fromMono = source->surface->bitsPerPixel == 1;
  const bool toMono = dc->surface->bitsPerPixel == 1;
  if (fromMono == toMono) return pixel;
  if (toMono) return pixel == source->state.backgroundColor ? kWhite : kBlack;
  return pixel == kBlack ? dc->state.textColor : dc->state.backgroundColor;
}

bool Combine(DWORD rop, COLORREF source, COLORREF* target) {
  switch (rop) {
    case SRCCOPY:
      *target = source;
      return true;
    case SRCPAINT:
      *target |= source;
      return true;
    case SRCAND:
      *target &= source;
      return true;
    case SRCINVERT:
      *target ^= source;
      return true;
    default:
      return false;
  }
}

// The fill colour of the selected brush on the context's surface.
COLORREF BrushColor(HDC dc, HBRUSH brush) {
  const COLORREF color = brush != nullptr ? brush->color : dc->stockBrush.color;
  return dc->surface->bitsPerPixel == 1 ? ToMono(color) : color & 0xFFFFFF;
}

}  // namespace

WinGdiSink* WinScreenSink() {
  static ScreenSink sink;
  return &sink;
}

HDC WinCreateSurfaceDeviceContext(HGDIOBJ bitmap, WinGdiSink* sink) {
  if (!IsBitmap(bitmap)) return nullptr;
  HDC dc = WinCreateDeviceContext(sink);
  if (dc != nullptr) WinReplaceSelection(&dc->surface, bitmap);
  return dc;
}

HDC CreateCompatibleDC(HDC) {
  HDC dc = WinCreateDeviceContext(WinScreenSink());
  dc->memory = true;
  WinReplaceSelection(&dc->surface, &dc->stockBitmap);
  return dc;
}

HGDIOBJ CreateCompatibleBitmap(HDC dc, int width, int height) {
  if (dc == nullptr || !ValidSide(width) || !ValidSide(height)) return nullptr;
  const bool mono = dc->surface != nullptr && dc->surface->bitsPerPixel == 1;
  return NewBitmap(width, height, mono ? 1 : 32, kBlack);
}

HGDIOBJ CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  if (planes != 1 || (bitsPerPixel != 1 && bitsPerPixel != 32) || !ValidSide(width) ||
      !ValidSide(height))
    return nullptr;
  HGDIOBJ bitmap = NewBitmap(width, height, static_cast<int>(bitsPerPixel), kBlack);
  if (bits == nullptr) return bitmap;
  const auto* bytes = static_cast<const uint8_t*>(bits);
  const size_t rowBytes =
      bitsPerPixel == 1 ? static_cast<size_t>(width + 15) / 16 * 2 : static_cast<size_t>(width) * 4;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = bytes + static_cast<size_t>(y) * rowBytes;
    for (int x = 0; x < width; ++x) {
      COLORREF& pixel = bitmap->image.pixels[static_cast<size_t>(y) * width + x];
      if (bitsPerPixel == 1)
        pixel = (row[x / 8] & (0x80 >> (x % 8))) != 0 ? kWhite : kBlack;
      else
        pixel = RGB(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
    }
  }
  return bitmap;
}

HBRUSH CreateSolidBrush(COLORREF color) {
  auto* object = new WinGdiObject;
  object->kind = WinGdiObject::Kind::kBrush;
  object->color = color & 0xFFFFFF;
  return object;
}

namespace {

struct SysColor {
  int index;
  COLORREF color;
};
constexpr SysColor kSysColors[] = {
    {COLOR_WINDOW, kWhite},
    {COLOR_WINDOWTEXT, kBlack},
    {COLOR_HIGHLIGHT, RGB(0, 120, 215)},
    {COLOR_HIGHLIGHTTEXT, kWhite},
    {COLOR_BTNFACE, RGB(240, 240, 240)},
    {COLOR_BTNSHADOW, RGB(160, 160, 160)},
    {COLOR_GRAYTEXT, RGB(109, 109, 109)},
    {COLOR_BTNTEXT, kBlack},
    {COLOR_BTNHIGHLIGHT, kWhite},
};
constexpr size_t kSysColorCount = std::size(kSysColors);

}  // namespace

DWORD GetSysColor(int index) {
  for (const SysColor& entry : kSysColors)
    if (entry.index == index) return entry.color;
  return 0;
}

HBRUSH GetSysColorBrush(int index) {
  static std::array<WinGdiObject, kSysColorCount> brushes = [] {
    std::array<WinGdiObject, kSysColorCount> made;
    for (size_t i = 0; i < kSysColorCount; ++i) {
      made[i].kind = WinGdiObject::Kind::kBrush;
      made[i].color = kSysColors[i].color;
      made[i].selections = 1;  // never deleted
    }
    return made;
  }();
  for (size_t i = 0; i < kSysColorCount; ++i)
    if (kSysColors[i].index == index) return &brushes[i];
  return nullptr;
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
  if (dc == nullptr) return CLR_INVALID;
  return std::exchange(dc->state.backgroundColor, color & 0xFFFFFF);
}

COLORREF GetBkColor(HDC dc) { return dc != nullptr ? dc->state.backgroundColor : CLR_INVALID; }

BOOL DPtoLP(HDC dc, POINT* points, int count) {
  if (dc == nullptr || points == nullptr || count < 0) return FALSE;
  for (int i = 0; i < count; ++i) {
    points[i].x += dc->state.windowOrigin.x - dc->state.viewportOrigin.x;
    points[i].y += dc->state.windowOrigin.y - dc->state.viewportOrigin.y;
  }
  return TRUE;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  if (dc == nullptr || rect == nullptr || brush == nullptr ||
      brush->kind != WinGdiObject::Kind::kBrush)
    return 0;
  if (dc->surface == nullptr) return 1;
  const RECT area = DrawableArea(dc);
  const POINT from = ToDevice(dc, rect->left, rect->top);
  const POINT to = ToDevice(dc, rect->right, rect->bottom);
  const COLORREF color = BrushColor(dc, brush);
  for (LONG y = std::max(from.y, area.top); y < std::min(to.y, area.bottom); ++y)
    for (LONG x = std::max(from.x, area.left); x < std::min(to.x, area.right); ++x)
      PixelAt(dc, x, y) = color;
  return 1;
}

COLORREF GetPixel(HDC dc, int x, int y) {
  if (dc == nullptr || dc->surface == nullptr) return CLR_INVALID;
  const POINT at = ToDevice(dc, x, y);
  return Contains(DrawableArea(dc), at.x, at.y) ? PixelAt(dc, at.x, at.y) : CLR_INVALID;
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
  if (dc == nullptr || dc->surface == nullptr) return CLR_INVALID;
  const POINT at = ToDevice(dc, x, y);
  if (!Contains(DrawableArea(dc), at.x, at.y)) return CLR_INVALID;
  const COLORREF set = dc->surface->bitsPerPixel == 1 ? ToMono(color) : color & 0xFFFFFF;
  PixelAt(dc, at.x, at.y) = set;
  return set;
}

BOOL BitBlt(HDC dc, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
            DWORD rop) {
  if (dc == nullptr || source == nullptr || dc->surface == nullptr || source->surface == nullptr)
    return FALSE;
  COLORREF probe = 0;
  if (!Combine(rop, 0, &probe)) return FALSE;
  const POINT to = ToDevice(dc, x, y);
  const POINT from = ToDevice(source, sourceX, sourceY);
  const RECT area = DrawableArea(dc);
  const WinDibImage& sourceImage = source->surface->image;
  // Read the source first: it may be the destination itself.
  std::vector<std::pair<POINT, COLORREF>> copied;
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      const LONG sx = from.x + column, sy = from.y + row;
      const LONG dx = to.x + column, dy = to.y + row;
      if (sx < 0 || sy < 0 || sx >= sourceImage.width || sy >= sourceImage.height ||
          !Contains(area, dx, dy))
        continue;
      copied.push_back({POINT{dx, dy}, Convert(source, dc, PixelAt(source, sx, sy))});
    }
  }
  for (const auto& [at, pixel] : copied) Combine(rop, pixel, &PixelAt(dc, at.x, at.y));
  return TRUE;
}

BOOL ExtFloodFill(HDC dc, int x, int y, COLORREF color, UINT type) {
  if (dc == nullptr || dc->surface == nullptr ||
      (type != FLOODFILLSURFACE && type != FLOODFILLBORDER))
    return FALSE;
  const RECT area = DrawableArea(dc);
  const POINT start = ToDevice(dc, x, y);
  color &= 0xFFFFFF;
  const auto fills = [&](LONG px, LONG py) {
    return Contains(area, px, py) && (PixelAt(dc, px, py) == color) == (type == FLOODFILLSURFACE);
  };
  if (!fills(start.x, start.y)) return FALSE;
  const COLORREF fill = BrushColor(dc, dc->brush);
  // Filled pixels are marked apart from their colour, which may be the brush's.
  const WinDibImage& image = dc->surface->image;
  std::vector<bool> done(image.pixels.size(), false);
  const auto index = [&](LONG px, LONG py) {
    return static_cast<size_t>(py) * static_cast<size_t>(image.width) + static_cast<size_t>(px);
  };
  std::vector<POINT> pending{start};
  done[index(start.x, start.y)] = true;
  while (!pending.empty()) {
    const POINT at = pending.back();
    pending.pop_back();
    const POINT neighbours[] = {
        {at.x - 1, at.y}, {at.x + 1, at.y}, {at.x, at.y - 1}, {at.x, at.y + 1}};
    for (const POINT& next : neighbours) {
      if (!fills(next.x, next.y) || done[index(next.x, next.y)]) continue;
      done[index(next.x, next.y)] = true;
      pending.push_back(next);
    }
    PixelAt(dc, at.x, at.y) = fill;
  }
  return TRUE;
}

HPEN CreatePen(int style, int width, COLORREF color) {
  if (style < PS_SOLID || style > PS_NULL) return nullptr;
  auto* object = new WinGdiObject;
  object->kind = WinGdiObject::Kind::kPen;
  object->penStyle = style;
  object->penWidth = std::max(1, width);
  object->color = color & 0xFFFFFF;
  return object;
}

BOOL MoveToEx(HDC dc, int x, int y, POINT* previous) {
  if (dc == nullptr) return FALSE;
  if (previous != nullptr) *previous = dc->position;
  dc->position = POINT{x, y};
  return TRUE;
}

BOOL LineTo(HDC dc, int x, int y) {
  if (dc == nullptr) return FALSE;
  const POINT from = ToDevice(dc, dc->position.x, dc->position.y);
  const POINT to = ToDevice(dc, x, y);
  dc->position = POINT{x, y};
  const HPEN pen = dc->pen != nullptr ? dc->pen : &dc->stockPen;
  if (dc->surface == nullptr || pen->penStyle == PS_NULL) return TRUE;
  const COLORREF color = dc->surface->bitsPerPixel == 1 ? ToMono(pen->color) : pen->color;
  const RECT area = DrawableArea(dc);
  // Bresenham's line, the end point left out as Windows does.
  LONG px = from.x, py = from.y;
  const LONG dx = std::abs(to.x - from.x), dy = -std::abs(to.y - from.y);
  const LONG sx = from.x < to.x ? 1 : -1, sy = from.y < to.y ? 1 : -1;
  LONG error = dx + dy;
  while (px != to.x || py != to.y) {
    if (Contains(area, px, py)) PixelAt(dc, px, py) = color;
    const LONG twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      px += sx;
    }
    if (twice <= dx) {
      error += dx;
      py += sy;
    }
  }
  return TRUE;
}

HGDIOBJ GetStockObject(int index) {
  static WinGdiObject whitePen, blackPen, nullPen, guiFont;
  static const bool made = [] {
    for (WinGdiObject* pen : {&whitePen, &blackPen, &nullPen}) {
      pen->kind = WinGdiObject::Kind::kPen;
      pen->selections = 1;  // never deleted
    }
    whitePen.color = kWhite;
    nullPen.penStyle = PS_NULL;
    guiFont.kind = WinGdiObject::Kind::kFont;
    guiFont.selections = 1;
    guiFont.font.lfHeight = -11;  // 8 points at 96 dots an inch
    guiFont.font.lfWeight = 400;
    return true;
  }();
  (void)made;
  switch (index) {
    case WHITE_PEN:
      return &whitePen;
    case BLACK_PEN:
      return &blackPen;
    case NULL_PEN:
      return &nullPen;
    case DEFAULT_GUI_FONT:
      return &guiFont;
    default:
      return nullptr;
  }
}
