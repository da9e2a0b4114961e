/*
 * Hands out strings and bitmaps from one counted resource module, draws those bitmaps into windows
 * and turns option values into string IDs. The string and bitmap loaders read the shared module
 * handle, so LoadResourceModule has to succeed before they are used and the last
 * FreeResourceModule belongs after them. Drawing goes through three scope guards, for the loaded
 * picture, the window's context and the memory surfaces between them. DrawBitmapInWindow measures
 * the picture, works out its corner and hands over to one of three drawing functions. The fixed
 * maps search small tables; MapResource and MapTray ask the document's mapping lists instead.
 */
#include "uiext/framework/GUIUtilities.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "device/GResourceMapping.h"
#include "uiext/framework/GSettingsDocument.h"

namespace {

HMODULE gOwnModule = nullptr;
HMODULE gResourceModule = nullptr;
// Successful loads not yet freed. gResourceModule is non-null exactly while this is above 0.
uint16_t gResourceUseCount = 0;

// LoadStringW's buffer: longer strings are cut to 255 characters.
constexpr int32_t kStringBufferSize = 256;

struct GValueString {
  int16_t value;
  int16_t stringId;
};

// Linear search, so a table needs neither order nor consecutive values. For example, MapSparse(1)
// passes 0, 2, 3, 4 and 5 without a match and returns -1.
template <size_t N>
int16_t Lookup(const std::array<GValueString, N>& map, int16_t value) {
  for (const GValueString& entry : map)
    if (entry.value == value) return entry.stringId;
  return -1;
}

// The window's whole text: read again with a larger buffer while it fills
// the buffer.
std::u16string ReadWindowText(HWND window) {
  std::vector<char16_t> buffer(kStringBufferSize);
  while (true) {
    const int read = GetWindowTextW(window, buffer.data(), static_cast<int>(buffer.size()));
    // Has to come before the casts below: a negative count would turn into a huge size.
    if (read < 0) return {};
    // A text that fills the buffer may have been cut. With 256 units, 254 characters are accepted
    // as whole, while 255 lead to a second read with 512 units.
    if (static_cast<size_t>(read) + 1 < buffer.size())
      return std::u16string(buffer.data(), static_cast<size_t>(read));
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

HMODULE GetOwnModule() { return gOwnModule; }
void SetOwnModule(HMODULE module) { gOwnModule = module; }
HMODULE GetResourceModule() { return gResourceModule; }

int32_t LoadResourceModule(const RWWString& path) {
  // While the module is loaded the path is not looked at: a caller with another path shares the
  // module loaded first.
  if (gResourceUseCount != 0) {
    ++gResourceUseCount;
    return 1;
  }
  // A load that failed holds nothing: the next caller tries again, and no
  // caller is told of a module that is not there.
  gResourceModule = LoadLibraryW(path.data());
  if (gResourceModule == nullptr) return 0;
  gResourceUseCount = 1;
  return 1;
}

void FreeResourceModule() {
  // A surplus call must stop here, since the unsigned count would otherwise wrap from 0 to 65535.
  if (gResourceUseCount == 0) return;
  // After two loads the count is 2: the first free leaves 1 and returns here, the second reaches 0
  // and unloads the library.
  if (--gResourceUseCount != 0 || gResourceModule == nullptr) return;
  FreeLibrary(gResourceModule);
  gResourceModule = nullptr;
}

int32_t LoadDisplayString(uint16_t id, RWWString& out) {
  std::array<char16_t, kStringBufferSize> buffer{};
  const int32_t count = LoadStringW(gResourceModule, id, buffer.data(), kStringBufferSize);
  // LoadStringW's count leaves out the terminator, so it is the text's length. A missing string
  // gives 0, which also replaces whatever `out` held before.
  out = RWWString(buffer.data(), static_cast<size_t>(count > 0 ? count : 0));
  return count > 0 ? count : 0;
}

RWWString LoadDisplayString(uint16_t id) {
  RWWString text;
  LoadDisplayString(id, text);
  return text;
}

int ShowMessage(HWND owner, const char16_t* text, const char16_t* caption, UINT style) {
  return MessageBoxW(owner, text, caption, style);
}

void SetItemTextIfChanged(HWND dialog, int itemId, const RWWString& text) {
  HWND item = GetDlgItem(dialog, itemId);
  if (item == nullptr) return;
  // The comparison needs the whole text: against a cut one, a long text would look different on
  // every call and be set again each time.
  if (ReadWindowText(item) != text.str()) SetWindowTextW(item, text.data());
}

// Both ends belong to the range: 8 and 16 give 1, 7 and 17 give 0.
int32_t IsPaperId8To16(int16_t paperId) { return paperId >= 8 && paperId <= 16 ? 1 : 0; }

int16_t MapTwoValueA(int16_t value) {
  static constexpr std::array<GValueString, 2> kMap{{{0, 11301}, {1, 11302}}};
  return Lookup(kMap, value);
}

int16_t MapSixValue(int16_t value) {
  // The values start at 7, not 0: 7 gives 13000, 12 gives 13005 and 6 gives -1.
  static constexpr std::array<GValueString, 6> kMap{
      {{7, 13000}, {8, 13001}, {9, 13002}, {10, 13003}, {11, 13004}, {12, 13005}}};
  return Lookup(kMap, value);
}

int16_t MapSparse(int16_t value) {
  // The IDs do not rise with the values (3 gives 11159, 5 gives 11157) and 1 has no entry, so no
  // offset could replace the table.
  static constexpr std::array<GValueString, 5> kMap{
      {{0, 11150}, {2, 11155}, {3, 11159}, {4, 11158}, {5, 11157}}};
  return Lookup(kMap, value);
}

int16_t MapFourValueA(int16_t value) {
  static constexpr std::array<GValueString, 4> kMap{
      {{0, 12120}, {1, 12121}, {2, 12122}, {3, 12123}}};
  return Lookup(kMap, value);
}

int16_t MapElevenValue(int16_t value) {
  // The run of IDs breaks after 8: 8 gives 11040, but 9 gives 13524.
  static constexpr std::array<GValueString, 11> kMap{{{0, 11032},
                                                      {1, 11033},
                                                      {2, 11034},
                                                      {3, 11035},
                                                      {4, 11036},
                                                      {5, 11037},
                                                      {6, 11038},
                                                      {7, 11039},
                                                      {8, 11040},
                                                      {9, 13524},
                                                      {10, 13525}}};
  return Lookup(kMap, value);
}

int16_t MapFourValueB(int16_t value) {
  static constexpr std::array<GValueString, 4> kMap{
      {{0, 11047}, {1, 11048}, {2, 11049}, {3, 11050}}};
  return Lookup(kMap, value);
}

int16_t MapTwoValueB(int16_t value) {
  static constexpr std::array<GValueString, 2> kMap{{{0, 11351}, {1, 11352}}};
  return Lookup(kMap, value);
}

namespace {

// A missing list and a value without a mapping both give -1, the same answer as Lookup, so callers
// test one value for all the maps. String IDs must not exceed 32767 to survive the cast.
int16_t MapThrough(GResourceMappingList* list, int16_t value) {
  if (list == nullptr) return -1;
  GResourceMapping* mapping = list->FindByDeviceId(value);
  return mapping != nullptr ? static_cast<int16_t>(mapping->GetStringId()) : -1;
}

}  // namespace

int16_t MapResource(GSettingsDocument* document, int16_t value) {
  return document != nullptr ? MapThrough(document->GetResourceMappings(), value) : -1;
}

int16_t MapTray(GSettingsDocument* document, int16_t value) {
  return document != nullptr ? MapThrough(document->GetTrayMappings(), value) : -1;
}

// --- Bitmaps ------------------------------------------------------------------

namespace {

// A bitmap of the resource module, deleted at the end of the scope.
class GLoadedBitmap {
 public:
  explicit GLoadedBitmap(uint16_t id) {
    // ID 0 means no bitmap. DrawTransparentBitmap relies on this when it constructs its mask
    // object with a mask ID of 0.
    if (id == 0) return;
    bitmap_ = LoadBitmapW(GetResourceModule(), MAKEINTRESOURCEW(id));
    BITMAP info{};
    // If the size cannot be read, both dimensions stay 0 and IsValid refuses the bitmap, yet the
    // destructor still deletes the handle.
    if (bitmap_ != nullptr && GetObjectW(bitmap_, sizeof info, &info) != 0) {
      width_ = info.bmWidth;
      height_ = info.bmHeight;
    }
  }
  ~GLoadedBitmap() {
    if (bitmap_ != nullptr) DeleteObject(bitmap_);
  }
  // A copy would delete the same handle a second time.
  GLoadedBitmap(const GLoadedBitmap&) = delete;
  GLoadedBitmap& operator=(const GLoadedBitmap&) = delete;

  HGDIOBJ Get() const { return bitmap_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool IsValid() const { return bitmap_ != nullptr && width_ > 0 && height_ > 0; }

 private:
  HGDIOBJ bitmap_ = nullptr;
  int width_ = 0;
  int height_ = 0;
};

// A memory device context with one bitmap (and perhaps a brush) selected;
// both deselected before the context is deleted. The bitmap is owned when
// made here, borrowed when given.
class GMemoryContext {
 public:
  // Over a borrowed bitmap.
  GMemoryContext(HDC like, HGDIOBJ bitmap) { Select(like, bitmap, false); }
  // Over a new bitmap: compatible with `like` when `oneBit` is false.
  GMemoryContext(HDC like, int width, int height, bool oneBit) {
    HGDIOBJ bitmap = oneBit ? CreateBitmap(width, height, 1, 1, nullptr)
                            : CreateCompatibleBitmap(like, width, height);
    // Without a bitmap no context is made at all, and Get returns null.
    if (bitmap != nullptr) Select(like, bitmap, true);
  }
  ~GMemoryContext() {
    if (dc_ != nullptr) {
      // The order matters: GDI does not delete a bitmap that is still selected, so the old objects
      // go back first, then the context goes, and the owned bitmap last.
      if (oldBrush_ != nullptr) SelectObject(dc_, oldBrush_);
      if (oldBitmap_ != nullptr) SelectObject(dc_, oldBitmap_);
      DeleteDC(dc_);
    }
    if (ownedBitmap_ != nullptr) DeleteObject(ownedBitmap_);
  }
  GMemoryContext(const GMemoryContext&) = delete;
  GMemoryContext& operator=(const GMemoryContext&) = delete;

  // Null also when the context exists but the bitmap was not selected: a new memory context holds
  // only a one-pixel bitmap, so drawing there would be lost.
  HDC Get() const { return oldBitmap_ != nullptr ? dc_ : nullptr; }
  // The brush stays the caller's; it is deselected with the context.
  void SelectBrush(HBRUSH brush) {
    HGDIOBJ old = SelectObject(dc_, brush);
    // Only the first replaced brush is kept, so after several calls the destructor still restores
    // the context's original one.
    if (oldBrush_ == nullptr) oldBrush_ = old;
  }

 private:
  void Select(HDC like, HGDIOBJ bitmap, bool owned) {
    // Recorded before the context is made, so that the bitmap is deleted even if
    // CreateCompatibleDC fails.
    if (owned) ownedBitmap_ = bitmap;
    dc_ = CreateCompatibleDC(like);
    if (dc_ != nullptr && bitmap != nullptr) oldBitmap_ = SelectObject(dc_, bitmap);
  }

  HDC dc_ = nullptr;
  HGDIOBJ ownedBitmap_ = nullptr;
  HGDIOBJ oldBitmap_ = nullptr;
  HGDIOBJ oldBrush_ = nullptr;
};

// The window's device context, released at the end of the scope.
class GWindowContext {
 public:
  explicit GWindowContext(HWND window) : window_(window), dc_(GetDC(window)) {}
  ~GWindowContext() {
    if (dc_ != nullptr) ReleaseDC(window_, dc_);
  }
  GWindowContext(const GWindowContext&) = delete;
  GWindowContext& operator=(const GWindowContext&) = delete;
  HDC Get() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

// A size in device units as logical units of `dc`: the distance between
// the two converted corners, so that the context's origins do not move it.
SIZE LogicalSize(HDC dc, int width, int height) {
  POINT corners[2] = {{0, 0}, {width, height}};
  if (DPtoLP(dc, corners, 2) == FALSE) return {width, height};
  // With a window origin of (10, 10) in MM_TEXT, a 32 by 16 size converts to (10, 10) and (42,
  // 26), and the difference is 32 by 16 again. In modes whose y axis points up, the height comes
  // out negative.
  return {corners[1].x - corners[0].x, corners[1].y - corners[0].y};
}

}  // namespace

// Takes the rectangle in device units and converts it, because FillRect expects logical ones. The
// system colour brush belongs to the system and must not be deleted.
void FillButtonFace(HDC dc, const RECT& rect) {
  POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
  DPtoLP(dc, corners, 2);
  const RECT logical{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  FillRect(dc, &logical, GetSysColorBrush(COLOR_BTNFACE));
}

void GetBitmapRect(uint16_t bitmapId, RECT& out) {
  const GLoadedBitmap bitmap(bitmapId);
  out = bitmap.IsValid() ? RECT{0, 0, bitmap.Width(), bitmap.Height()} : RECT{0, 0, 0, 0};
}

void DrawBitmap(HWND window, int x, int y, uint16_t bitmapId) {
  const GLoadedBitmap bitmap(bitmapId);
  if (!bitmap.IsValid()) return;
  const GWindowContext windowDc(window);
  if (windowDc.Get() == nullptr) return;
  // Declared after the bitmap, so it is destroyed first and has deselected the bitmap by the time
  // that is deleted.
  const GMemoryContext source(windowDc.Get(), bitmap.Get());
  if (source.Get() == nullptr) return;
  // Both contexts need the same mapping mode, since BitBlt reads the one logical size on the
  // source side too.
  SetMapMode(source.Get(), GetMapMode(windowDc.Get()));
  const SIZE size = LogicalSize(windowDc.Get(), bitmap.Width(), bitmap.Height());
  BitBlt(windowDc.Get(), x, y, size.cx, size.cy, source.Get(), 0, 0, SRCCOPY);
}

void DrawBitmapOnFace(HWND window, int x, int y, uint16_t bitmapId) {
  const GLoadedBitmap bitmap(bitmapId);
  RECT client{};
  if (!bitmap.IsValid() || GetClientRect(window, &client) == FALSE) return;
  const GWindowContext windowDc(window);
  if (windowDc.Get() == nullptr) return;
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;
  // Covers the whole client area, so the window changes in a single copy and the bare face never
  // shows in between.
  GMemoryContext offscreen(windowDc.Get(), width, height, false);
  GMemoryContext source(windowDc.Get(), bitmap.Get());
  if (offscreen.Get() == nullptr || source.Get() == nullptr) return;
  FillButtonFace(offscreen.Get(), {0, 0, width, height});
  // The picture's background (the area of its top-left colour) becomes the face.
  source.SelectBrush(GetSysColorBrush(COLOR_BTNFACE));
  // Only the area joined to the corner is filled; the same colour enclosed elsewhere in the
  // picture stays. This alters the bitmap itself, which was loaded for this call alone.
  ExtFloodFill(source.Get(), 0, 0, GetPixel(source.Get(), 0, 0), FLOODFILLSURFACE);
  BitBlt(offscreen.Get(), x, y, bitmap.Width(), bitmap.Height(), source.Get(), 0, 0, SRCCOPY);
  BitBlt(windowDc.Get(), 0, 0, width, height, offscreen.Get(), 0, 0, SRCCOPY);
}

void DrawTransparentBitmap(HWND window, int x, int y, uint16_t bitmapId, uint16_t maskId) {
  const GLoadedBitmap bitmap(bitmapId);
  if (!bitmap.IsValid()) return;
  const int width = bitmap.Width();
  const int height = bitmap.Height();
  const GWindowContext windowDc(window);
  if (windowDc.Get() == nullptr) return;
  HDC like = windowDc.Get();
  const GMemoryContext source(like, bitmap.Get());
  if (source.Get() == nullptr) return;

  // The mask: 1 where the window shows through, 0 where the picture shows.
  const GLoadedBitmap loadedMask(maskId);
  // The two branches use different constructors and the class cannot be copied, hence the pointer.
  std::unique_ptr<GMemoryContext> mask;
  if (maskId != 0) {
    // A mask that was asked for but cannot be loaded ends the call; the colour method is not tried
    // instead.
    if (!loadedMask.IsValid()) return;
    mask = std::make_unique<GMemoryContext>(like, loadedMask.Get());
  } else {
    // The picture's top-left area takes the transparency colour, and every
    // pixel of that colour becomes 1 in a one-bit copy.
    mask = std::make_unique<GMemoryContext>(like, width, height, true);
    HBRUSH transparent = CreateSolidBrush(kTransparencyColor);
    bool made = false;
    {
      // This scope ends before the brush is deleted, because the copy still has it selected until
      // its destructor runs. The fill goes to a copy since the combining steps below need the
      // picture unchanged.
      GMemoryContext copy(like, width, height, false);
      made = copy.Get() != nullptr && mask->Get() != nullptr && transparent != nullptr;
      if (made) {
        BitBlt(copy.Get(), 0, 0, width, height, source.Get(), 0, 0, SRCCOPY);
        copy.SelectBrush(transparent);
        ExtFloodFill(copy.Get(), 0, 0, GetPixel(copy.Get(), 0, 0), FLOODFILLSURFACE);
        // In a copy from colour to one bit, pixels equal to the source's background colour become
        // 1 and the others 0.
        SetBkColor(copy.Get(), kTransparencyColor);
        BitBlt(mask->Get(), 0, 0, width, height, copy.Get(), 0, 0, SRCCOPY);
      }
    }
    if (transparent != nullptr) DeleteObject(transparent);
    if (!made) return;
  }
  if (mask->Get() == nullptr) return;

  // window ^ picture, & mask, ^ picture: the window where the mask is 1,
  // the picture where it is 0.
  const GMemoryContext offscreen(like, width, height, false);
  if (offscreen.Get() == nullptr) return;
  // Worked on one colour byte, window 0x5A and picture 0x3C: the first XOR gives 0x66. Where the
  // mask is 1 it stays 0x66, and the second XOR gives back 0x5A; where the mask is 0 it becomes
  // 0x00, and the second XOR gives 0x3C.
  BitBlt(offscreen.Get(), 0, 0, width, height, like, x, y, SRCCOPY);
  BitBlt(offscreen.Get(), 0, 0, width, height, source.Get(), 0, 0, SRCINVERT);
  // A one-bit mask expands to the destination's background colour for 1 and its text colour for 0.
  // The new context's defaults, white and black, make these all ones and all zeros.
  BitBlt(offscreen.Get(), 0, 0, width, height, mask->Get(), 0, 0, SRCAND);
  BitBlt(offscreen.Get(), 0, 0, width, height, source.Get(), 0, 0, SRCINVERT);
  BitBlt(like, x, y, width, height, offscreen.Get(), 0, 0, SRCCOPY);
}

void DrawBitmapInWindow(HWND window, uint16_t bitmapId, uint16_t maskId, int alignment, int kind) {
  RECT client{};
  RECT picture{};
  GetClientRect(window, &client);
  GetBitmapRect(bitmapId, picture);
  // The picture's rectangle starts at 0, so its right edge is its width. A client 200 wide and a
  // picture 50 wide give 75; a picture of 240 gives -20, which cuts both sides equally.
  const int centredX = (client.right - client.left - picture.right) / 2;
  const int centredY = (client.bottom - client.top - picture.bottom) / 2;
  int x = 0;
  int y = 0;
  switch (alignment) {
    case 0:
      x = centredX;
      y = centredY;
      break;
    case 1:
      y = centredY;
      break;
    case 2:
      x = centredX;
      break;
    default:
      break;
  }
  switch (kind) {
    case 1:
      DrawBitmapOnFace(window, x, y, bitmapId);
      break;
    case 2:
      DrawTransparentBitmap(window, x, y, bitmapId, maskId);
      break;
    default:
      DrawBitmap(window, x, y, bitmapId);
      break;
  }
}
