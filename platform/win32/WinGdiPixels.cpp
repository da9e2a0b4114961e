// Bitmaps, brushes and the calls that draw pixels into a device context's
// surface.
#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

#include "win32/WinGdiPriv.h"

namespace {

// Holds the pixel side of device contexts: bitmaps store one COLORREF for each pixel whatever
// their depth, and the drawing calls read and write those values through the context's selected
// surface. A call maps its logical coordinates to device pixels, cuts them to the surface and
// clip, brings colours to the surface's depth and then stores them. Stored values have no high
// byte, and one-bit surfaces hold only black and white, so comparisons and raster operations can
// work on plain integers. A context without a surface is handled before any of the helpers here is
// reached, because they dereference it unchecked.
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

// Both sides must have passed ValidSide, as nothing is checked here. The object comes from new
// with no selections, and the caller takes it over.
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
  // Averages the three channels without dividing: grey 128 sums to 384, doubled 768, which reaches
  // 765 and gives white; grey 127 gives 762 and so black. The high byte plays no part.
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

POINT ToDevice(HDC dc, int x, int y) { return WinToDevice(dc->state, x, y); }

// Rows are stored top first without padding. There is no bounds check, so callers test the point
// against DrawableArea or the image's sides first.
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
  return pixel == kBlack ? dc->state.textColor & 0xFFFFFF : dc->state.backgroundColor;
}

// An unsupported operation returns false and leaves the target alone, which lets BitBlt test a
// code on a dummy value. With black as 0 and white as 0xFFFFFF, each of the four operations on
// one-bit pixels yields black or white again.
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
  // Selecting through the helper raises the bitmap's selection count, so it is known to be in use
  // by this context.
  if (dc != nullptr) WinReplaceSelection(&dc->surface, bitmap);
  return dc;
}

// The argument is ignored. The new context starts on its one-bit stock bitmap, so
// CreateCompatibleBitmap on it gives a one-bit bitmap until a 32-bit one is selected.
HDC CreateCompatibleDC(HDC) {
  HDC dc = WinCreateDeviceContext(WinScreenSink());
  dc->memory = true;
  WinReplaceSelection(&dc->surface, &dc->stockBitmap);
  return dc;
}

// Depth follows the surface selected now; a context without a surface, such as a printer's, gets
// 32 bits.
HGDIOBJ CreateCompatibleBitmap(HDC dc, int width, int height) {
  if (dc == nullptr || !ValidSide(width) || !ValidSide(height)) return nullptr;
  const bool mono = dc->surface != nullptr && dc->surface->bitsPerPixel == 1;
  return NewBitmap(width, height, mono ? 1 : 32, kBlack);
}

// Null bits give an all-black bitmap. Otherwise the buffer must hold height full rows, top row
// first, including the padding of one-bit rows.
HGDIOBJ CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  if (planes != 1 || (bitsPerPixel != 1 && bitsPerPixel != 32) || !ValidSide(width) ||
      !ValidSide(height))
    return nullptr;
  HGDIOBJ bitmap = NewBitmap(width, height, static_cast<int>(bitsPerPixel), kBlack);
  if (bits == nullptr) return bitmap;
  const auto* bytes = static_cast<const uint8_t*>(bits);
  // One-bit rows are padded to whole 16-bit words: a width of 16 takes 2 bytes and a width of 17
  // takes 4. In a row the highest bit of a byte is the leftmost pixel; 32-bit pixels lie as blue,
  // green, red and an unused byte.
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

// The drawable area is worked out once here, so a writer must not be kept across a change of the
// context's clip or surface.
WinPixelWriter::WinPixelWriter(HDC dc) : dc_(dc), area_(DrawableArea(dc)) {}

COLORREF WinPixelWriter::Native(COLORREF color) const {
  return dc_->surface->bitsPerPixel == 1 ? ToMono(color) : color & 0xFFFFFF;
}

// Stores the colour as given; pass it through Native first, or a one-bit surface could end up
// holding a value other than black or white.
void WinPixelWriter::Put(LONG x, LONG y, COLORREF nativeColor) const {
  if (Contains(area_, x, y)) PixelAt(dc_, x, y) = nativeColor;
}

void WinPixelWriter::Span(LONG y, LONG left, LONG right, COLORREF nativeColor) const {
  if (y < area_.top || y >= area_.bottom) return;
  for (LONG x = std::max(left, area_.left); x < std::min(right, area_.right); ++x)
    PixelAt(dc_, x, y) = nativeColor;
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
    {COLOR_INFOBK, RGB(255, 255, 225)},
};
// Sizes the brush array in GetSysColorBrush, whose entries pair with this table by position.
constexpr size_t kSysColorCount = std::size(kSysColors);

}  // namespace

// An unknown index gives 0, the same value as black; GetSysColorBrush returns null for it and so
// tells the two apart.
DWORD GetSysColor(int index) {
  for (const SysColor& entry : kSysColors)
    if (entry.index == index) return entry.color;
  return 0;
}

HBRUSH GetSysColorBrush(int index) {
  // Built once on the first call and kept for the life of the program, so repeated calls for an
  // index return the same pointer.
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
  // Dropping the high byte matters to Convert, which compares this colour with stored pixels for
  // equality.
  return std::exchange(dc->state.backgroundColor, color & 0xFFFFFF);
}

COLORREF GetBkColor(HDC dc) { return dc != nullptr ? dc->state.backgroundColor : CLR_INVALID; }

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  if (dc == nullptr || rect == nullptr || brush == nullptr ||
      brush->kind != WinGdiObject::Kind::kBrush)
    return 0;
  // Having no surface or a hollow brush counts as success with nothing drawn; only bad arguments
  // return 0.
  if (dc->surface == nullptr || brush->hollow) return 1;
  const WinPixelWriter writer(dc);
  const POINT corner = ToDevice(dc, rect->left, rect->top);
  const POINT opposite = ToDevice(dc, rect->right, rect->bottom);
  // A turned axis (a negative extent) swaps the sides; right and bottom
  // stay excluded on the device.
  const LONG left = std::min(corner.x, opposite.x), right = std::max(corner.x, opposite.x);
  const LONG top = std::min(corner.y, opposite.y), bottom = std::max(corner.y, opposite.y);
  const COLORREF color = BrushColor(dc, brush);
  for (LONG y = top; y < bottom; ++y) writer.Span(y, left, right, color);
  return 1;
}

// CLR_INVALID also comes back for a pixel that exists but lies outside the clip.
COLORREF GetPixel(HDC dc, int x, int y) {
  if (dc == nullptr || dc->surface == nullptr) return CLR_INVALID;
  const POINT at = ToDevice(dc, x, y);
  return Contains(DrawableArea(dc), at.x, at.y) ? PixelAt(dc, at.x, at.y) : CLR_INVALID;
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
  if (dc == nullptr || dc->surface == nullptr) return CLR_INVALID;
  const POINT at = ToDevice(dc, x, y);
  if (!Contains(DrawableArea(dc), at.x, at.y)) return CLR_INVALID;
  // The return value is the colour really stored, so on a one-bit surface it is black or white and
  // may differ from the one asked for.
  const COLORREF set = dc->surface->bitsPerPixel == 1 ? ToMono(color) : color & 0xFFFFFF;
  PixelAt(dc, at.x, at.y) = set;
  return set;
}

BOOL BitBlt(HDC dc, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
            DWORD rop) {
  if (dc == nullptr || source == nullptr || dc->surface == nullptr || source->surface == nullptr)
    return FALSE;
  COLORREF probe = 0;
  // Tried on a dummy before anything else, so an unsupported operation fails even for an empty
  // rectangle and no pixel is touched.
  if (!Combine(rop, 0, &probe)) return FALSE;
  if (width <= 0 || height <= 0) return TRUE;
  // Both rectangles on their devices; a target of another size than the
  // source (a scaling map mode) takes the nearest source pixel.
  const POINT to = ToDevice(dc, x, y);
  const POINT toEnd = ToDevice(dc, x + width, y + height);
  const POINT from = ToDevice(source, sourceX, sourceY);
  const POINT fromEnd = ToDevice(source, sourceX + width, sourceY + height);
  const LONG targetWidth = toEnd.x - to.x, targetHeight = toEnd.y - to.y;
  const LONG sourceWidth = fromEnd.x - from.x, sourceHeight = fromEnd.y - from.y;
  const RECT area = DrawableArea(dc);
  const WinDibImage& sourceImage = source->surface->image;
  // Read the source first: it may be the destination itself.
  std::vector<std::pair<POINT, COLORREF>> copied;
  // A side that maps to zero device pixels skips the loops, so the divisions by columns and rows
  // below never see zero.
  const LONG rows = std::abs(targetHeight), columns = std::abs(targetWidth);
  for (LONG row = 0; row < rows; ++row) {
    for (LONG column = 0; column < columns; ++column) {
      // On a turned axis the target runs down from the pixel before to.x: with to.x 10 and a width
      // of -4 it covers columns 9, 8, 7 and 6.
      const LONG dx = targetWidth < 0 ? to.x - 1 - column : to.x + column;
      const LONG dy = targetHeight < 0 ? to.y - 1 - row : to.y + row;
      // Scales by whole-number division: 2 source pixels over 4 columns give 0, 0, 1, 1, and 4
      // over 2 give 0, 2. The product is taken in 64 bits so that it cannot overflow.
      const LONG across =
          static_cast<LONG>(static_cast<int64_t>(column) * std::abs(sourceWidth) / columns);
      const LONG down =
          static_cast<LONG>(static_cast<int64_t>(row) * std::abs(sourceHeight) / rows);
      const LONG sx = sourceWidth < 0 ? from.x - 1 - across : from.x + across;
      const LONG sy = sourceHeight < 0 ? from.y - 1 - down : from.y + down;
      // Target pixels whose source falls outside the source bitmap keep their value. The source is
      // limited by its bitmap's sides only, not by its context's clip.
      if (sx < 0 || sy < 0 || sx >= sourceImage.width || sy >= sourceImage.height ||
          !Contains(area, dx, dy))
        continue;
      copied.push_back({POINT{dx, dy}, Convert(source, dc, PixelAt(source, sx, sy))});
    }
  }
  // The result can be ignored because the probe has already accepted this operation.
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
  // The second comparison picks the mode: FLOODFILLSURFACE wants pixels equal to the colour,
  // FLOODFILLBORDER wants pixels that differ from it. Contains comes first and keeps PixelAt
  // within the surface.
  const auto fills = [&](LONG px, LONG py) {
    return Contains(area, px, py) && (PixelAt(dc, px, py) == color) == (type == FLOODFILLSURFACE);
  };
  if (!fills(start.x, start.y)) return FALSE;
  if (dc->brush != nullptr && dc->brush->hollow) return TRUE;
  const COLORREF fill = BrushColor(dc, dc->brush);
  // Filled pixels are marked apart from their colour, which may be the brush's.
  const WinDibImage& image = dc->surface->image;
  // Without these marks a border fill would not end, since a painted pixel still differs from the
  // border colour and would be queued again.
  std::vector<bool> done(image.pixels.size(), false);
  const auto index = [&](LONG px, LONG py) {
    return static_cast<size_t>(py) * static_cast<size_t>(image.width) + static_cast<size_t>(px);
  };
  std::vector<POINT> pending{start};
  done[index(start.x, start.y)] = true;
  while (!pending.empty()) {
    const POINT at = pending.back();
    pending.pop_back();
    // Only the four side neighbours are followed, so the fill does not slip through a diagonal gap
    // in an outline.
    const POINT neighbours[] = {
        {at.x - 1, at.y}, {at.x + 1, at.y}, {at.x, at.y - 1}, {at.x, at.y + 1}};
    for (const POINT& next : neighbours) {
      // The bounds test inside fills must run before index, which would turn a coordinate of -1
      // into a position outside the marks.
      if (!fills(next.x, next.y) || done[index(next.x, next.y)]) continue;
      // Marked when queued rather than when painted, so a pixel enters the list at most once.
      done[index(next.x, next.y)] = true;
      pending.push_back(next);
    }
    PixelAt(dc, at.x, at.y) = fill;
  }
  return TRUE;
}

HGDIOBJ GetStockObject(int index) {
  struct Stock {
    int index;
    WinGdiObject::Kind kind;
    COLORREF color;
  };
  static constexpr Stock kStock[] = {
      {WHITE_BRUSH, WinGdiObject::Kind::kBrush, kWhite},
      {LTGRAY_BRUSH, WinGdiObject::Kind::kBrush, RGB(192, 192, 192)},
      {GRAY_BRUSH, WinGdiObject::Kind::kBrush, RGB(128, 128, 128)},
      {DKGRAY_BRUSH, WinGdiObject::Kind::kBrush, RGB(64, 64, 64)},
      {BLACK_BRUSH, WinGdiObject::Kind::kBrush, kBlack},
      {NULL_BRUSH, WinGdiObject::Kind::kBrush, kBlack},
      {WHITE_PEN, WinGdiObject::Kind::kPen, kWhite},
      {BLACK_PEN, WinGdiObject::Kind::kPen, kBlack},
      {NULL_PEN, WinGdiObject::Kind::kPen, kBlack},
      {DEFAULT_GUI_FONT, WinGdiObject::Kind::kFont, kBlack},
  };
  // Entries match kStock by position, and the lookup below relies on that. They are made once and
  // shared by all callers.
  static std::array<WinGdiObject, std::size(kStock)> objects = [] {
    std::array<WinGdiObject, std::size(kStock)> made;
    for (size_t i = 0; i < made.size(); ++i) {
      made[i].kind = kStock[i].kind;
      made[i].color = kStock[i].color;
      made[i].selections = 1;  // never deleted
      switch (kStock[i].index) {
        case NULL_BRUSH:
          made[i].hollow = true;
          break;
        case NULL_PEN:
          // StrokePath and Rectangle test for this style and draw no outline.
          made[i].penStyle = PS_NULL;
          break;
        case DEFAULT_GUI_FONT:
          made[i].font.lfHeight = -11;  // 8 points at 96 dots an inch
          made[i].font.lfWeight = 400;
          break;
        default:
          break;
      }
    }
    return made;
  }();
  for (size_t i = 0; i < objects.size(); ++i)
    if (kStock[i].index == index) return &objects[i];
  return nullptr;
}
