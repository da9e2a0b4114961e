// Where windows lie (2 pixels to a dialog unit), their pixels, the device
// contexts that draw into them and the owner-drawn items' painting.
#include <algorithm>
#include <string>

#include "winui/WinWindowsPriv.h"

namespace {

// The records a recording device context made while painting.
class PaintSink : public WinGdiSink {
 public:
  // `log` may be null, which drops the records. It is not owned and must outlive the sink.
  explicit PaintSink(std::vector<std::string>* log) : log_(log) {}
  int DeviceCaps(int index) override { return index == 88 || index == 90 ? 96 : 0; }
  BOOL MeasureText(const LOGFONTW& font, const WCHAR* text, int count, SIZE* size) override {
    return WinMeasureScreenText(font, 0, text, count, size);
  }
  int Escape(const WinGdiState&, int escape, const BYTE*, int, BYTE*, int) override {
    if (log_ != nullptr) log_->push_back("Escape " + std::to_string(escape));
    return 0;
  }
  BOOL TextOut(const WinGdiState&, int x, int y, UINT, const RECT*, const WCHAR* text, UINT count,
               const INT*) override {
    std::string line = "TextOut " + std::to_string(x) + " " + std::to_string(y) + " ";
    // `text` is read by `count`, not up to a terminator. Each UTF-16 unit outside ASCII is logged
    // as one '?', so a surrogate pair gives two.
    for (UINT i = 0; i < count; ++i)
      line.push_back(text[i] < 0x80 ? static_cast<char>(text[i]) : '?');
    if (log_ != nullptr) log_->push_back(line);
    return TRUE;
  }

 private:
  std::vector<std::string>* log_;
};

// A window's size in pixels: 2 to a dialog unit.
constexpr LONG kPixelsPerUnit = 2;

SIZE PixelSize(const WinWindow* window) {
  const RECT& rect = window->info.rect;
  // A rectangle whose ends are reversed counts as empty instead of giving a negative size.
  return SIZE{std::max<LONG>(0, rect.right - rect.left) * kPixelsPerUnit,
              std::max<LONG>(0, rect.bottom - rect.top) * kPixelsPerUnit};
}

// The window's pixels, made (button face) on first use; null for a window
// without area.
HGDIOBJ Pixels(WinWindow* window) {
  // The bitmap is kept for the life of the window, so what is drawn through one device context is
  // still there for the next. MoveWindow drops it when the size changes, and DestroyTree deletes
  // it.
  if (window->pixels != nullptr) return window->pixels;
  const SIZE size = PixelSize(window);
  window->pixels = CreateBitmap(size.cx, size.cy, 1, 32, nullptr);
  if (window->pixels == nullptr) return nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ previous = SelectObject(dc, window->pixels);
  const RECT all{0, 0, size.cx, size.cy};
  FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
  // The bitmap is taken out of the context before that is deleted, because it lives on in
  // `window->pixels`.
  SelectObject(dc, previous);
  DeleteDC(dc);
  return window->pixels;
}

// A device context on the window's pixels (none for a window without area)
// sending text and escapes to `sink`.
HDC PixelDeviceContext(WinWindow* window, WinGdiSink* sink) {
  // Without pixels the context still reports to `sink`, so the text an empty control draws is
  // recorded all the same.
  HGDIOBJ pixels = Pixels(window);
  return pixels != nullptr ? WinCreateSurfaceDeviceContext(pixels, sink)
                           : WinCreateDeviceContext(sink);
}

// Moves `point` from the window's client pixels to the screen's
// (`toScreen`) or back; FALSE for an unknown window or a null point.
BOOL MoveByWindowOrigin(HWND window, POINT* point, bool toScreen) {
  // The client area starts at the window's own corner, since the model has no borders or captions.
  // A window at screen x 30 maps client x 5 to 35, and 35 back to 5.
  RECT rect{};
  if (point == nullptr || !GetWindowRect(window, &rect)) return FALSE;
  point->x = toScreen ? point->x + rect.left : point->x - rect.left;
  point->y = toScreen ? point->y + rect.top : point->y - rect.top;
  return TRUE;
}

}  // namespace

BOOL GetClientRect(HWND window, RECT* rect) {
  WinWindow* found = WinLiveWindow(window);
  if (found == nullptr || rect == nullptr) return FALSE;
  const SIZE size = PixelSize(found);
  *rect = RECT{0, 0, size.cx, size.cy};
  return TRUE;
}

BOOL GetWindowRect(HWND window, RECT* rect) {
  WinWindow* found = WinLiveWindow(window);
  if (found == nullptr || rect == nullptr) return FALSE;
  POINT origin{0, 0};
  // Rectangles are kept relative to the parent, so the origin is gathered by recursion up the
  // chain of live parents. A child at unit 5 in a top-level dialog at unit 10 gets left = 20 + 10
  // = 30 pixels.
  if (found->parent != nullptr && WinLiveWindow(found->parent) != nullptr) {
    RECT parent{};
    GetWindowRect(found->parent, &parent);
    origin = POINT{parent.left, parent.top};
  }
  const RECT& units = found->info.rect;
  *rect = RECT{origin.x + units.left * kPixelsPerUnit, origin.y + units.top * kPixelsPerUnit,
               origin.x + units.right * kPixelsPerUnit, origin.y + units.bottom * kPixelsPerUnit};
  return TRUE;
}

BOOL MapDialogRect(HWND dialog, RECT* rect) {
  if (WinLiveWindow(dialog) == nullptr || rect == nullptr) return FALSE;
  *rect = RECT{rect->left * kPixelsPerUnit, rect->top * kPixelsPerUnit,
               rect->right * kPixelsPerUnit, rect->bottom * kPixelsPerUnit};
  return TRUE;
}

// Takes pixels and stores dialog units, so odd values lose a pixel: x 7 and width 7 become left 3
// and right 6, which GetWindowRect reports as 6 and 12. Position and width are divided separately,
// so the size does not depend on where the window lies. Negative sizes become 0.
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL) {
  WinWindow* found = WinLiveWindow(window);
  if (found == nullptr) return FALSE;
  // A dialog is placed in screen pixels like a top-level window, though it
  // is kept relative to its parent.
  if (found->dialog && found->parent != nullptr && WinLiveWindow(found->parent) != nullptr) {
    // Taking off the parent's screen origin gives the relative position that `info.rect` holds. A
    // control skips this, as its x and y are relative to the parent already.
    RECT parent{};
    GetWindowRect(found->parent, &parent);
    x -= parent.left;
    y -= parent.top;
  }
  const LONG left = x / kPixelsPerUnit;
  const LONG top = y / kPixelsPerUnit;
  const RECT moved{left, top, left + std::max(0, width) / kPixelsPerUnit,
                   top + std::max(0, height) / kPixelsPerUnit};
  // `old` refers to the stored rectangle itself, so `resized` has to be worked out before `moved`
  // is assigned, or the two would compare equal.
  const RECT& old = found->info.rect;
  const bool resized = moved.right - moved.left != old.right - old.left ||
                       moved.bottom - moved.top != old.bottom - old.top;
  found->info.rect = moved;
  // Pixels of another size are made again on next use.
  if (resized && found->pixels != nullptr) {
    DeleteObject(found->pixels);
    found->pixels = nullptr;
  }
  return TRUE;
}

BOOL ScreenToClient(HWND window, POINT* point) { return MoveByWindowOrigin(window, point, false); }

BOOL ClientToScreen(HWND window, POINT* point) { return MoveByWindowOrigin(window, point, true); }

// Nothing is repainted; the call is only counted in the window's info, whatever rectangle it
// names.
BOOL InvalidateRect(HWND window, const RECT*, BOOL) {
  WinWindow* found = WinLiveWindow(window);
  if (found == nullptr) return FALSE;
  ++found->info.invalidations;
  return TRUE;
}

HDC GetDC(HWND window) {
  WinWindow* found = WinLiveWindow(window);
  if (found == nullptr) return nullptr;
  // Static because the context goes on using the sink after this call returns. It has no log and
  // so no state, which lets all windows share it.
  static PaintSink sink(nullptr);
  HDC dc = PixelDeviceContext(found, &sink);
  // Remembered so that ReleaseDC can check whose context it is given, and DestroyTree can delete
  // those never released.
  found->deviceContexts.push_back(dc);
  return dc;
}

int ReleaseDC(HWND window, HDC dc) {
  WinWindow* found = WinLiveWindow(window);
  // Erasing from the list comes first and decides the answer: a context of another window, or one
  // already released, is not found and is not deleted a second time.
  if (found == nullptr || dc == nullptr || std::erase(found->deviceContexts, dc) == 0) return 0;
  DeleteDC(dc);
  return 1;
}

// `point` is in the parent's client pixels, the same origin the children's rectangles use. Right
// and bottom edges are outside, and where children overlap the first in the list wins, hidden or
// disabled ones included. A point on no child answers the parent itself, one outside the parent
// null.
HWND ChildWindowFromPoint(HWND parent, POINT point) {
  WinWindow* found = WinLiveWindow(parent);
  if (found == nullptr) return nullptr;
  const SIZE size = PixelSize(found);
  if (point.x < 0 || point.y < 0 || point.x >= size.cx || point.y >= size.cy) return nullptr;
  for (HWND child : found->children) {
    const RECT& rect = child->info.rect;
    if (point.x >= rect.left * kPixelsPerUnit && point.x < rect.right * kPixelsPerUnit &&
        point.y >= rect.top * kPixelsPerUnit && point.y < rect.bottom * kPixelsPerUnit)
      return child;
  }
  return parent;
}

// A live window without area is a success with an empty image; false is left for an unknown window
// or pixels that cannot be read.
bool UiGetWindowPixels(HWND window, WinDibImage* image) {
  WinWindow* found = WinLiveWindow(window);
  if (found == nullptr) return false;
  HGDIOBJ pixels = Pixels(found);
  if (pixels == nullptr) {
    *image = WinDibImage{};
    return true;
  }
  return WinGetBitmapImage(pixels, image);
}

bool UiPaint(HWND control, std::vector<std::string>* log) { return UiPaintItem(control, 0, log); }

// Has the parent paint an owner-drawn button or static, as the control does not draw itself. The
// drawing lands in the control's kept pixels, where UiGetWindowPixels finds it, while text and
// escapes go to `log`. Any other control, or one without a parent, answers false and sends
// nothing.
bool UiPaintItem(HWND control, UINT itemState, std::vector<std::string>* log) {
  WinWindow* window = WinLiveWindow(control);
  if (window == nullptr || window->parent == nullptr) return false;
  const bool button =
      WinIsClass(window, "button") && (window->info.style & BS_TYPEMASK) == BS_OWNERDRAW;
  const bool picture =
      WinIsClass(window, "static") && (window->info.style & SS_TYPEMASK) == SS_OWNERDRAW;
  if (!button && !picture) return false;
  // Lives on the stack, so `dc` has to be deleted before this function returns.
  PaintSink sink(log);
  HDC dc = PixelDeviceContext(window, &sink);
  const SIZE size = PixelSize(window);
  DRAWITEMSTRUCT item{button ? ODT_BUTTON : ODT_STATIC,
                      window->info.id,
                      0,
                      ODA_DRAWENTIRE,
                      itemState,
                      control,
                      dc,
                      {0, 0, size.cx, size.cy},
                      0};
  // Sent, not posted: `item` and `dc` are valid only until this call returns.
  SendMessageW(window->parent, WM_DRAWITEM, window->info.id, reinterpret_cast<LPARAM>(&item));
  DeleteDC(dc);
  return true;
}

BOOL DrawFocusRect(HDC dc, const RECT* rect) {
  if (dc == nullptr || rect == nullptr) return FALSE;
  // Inverting makes a second call with the same rectangle restore the picture. The mask clears the
  // top byte, which a COLORREF leaves zero: 0xF0F0F0 becomes 0x0F0F0F. Points where no pixel can
  // be read are skipped.
  const auto invert = [dc](int x, int y) {
    const COLORREF color = GetPixel(dc, x, y);
    if (color != CLR_INVALID) SetPixel(dc, x, y, ~color & 0xFFFFFF);
  };
  // Every other pixel, counted around the frame from the top-left corner.
  for (int x = rect->left; x < rect->right; x += 2) {
    invert(x, rect->top);
    // In a rectangle one row high the bottom edge is the top edge; inverting it twice would undo
    // the dots.
    if (rect->bottom - 1 > rect->top) invert(x, rect->bottom - 1);
  }
  // The corner rows belong to the loop above, so the sides start two rows down and stop before the
  // last row. A 5 by 5 frame gets x 0, 2 and 4 on its top and bottom rows and y 2 on both sides.
  for (int y = rect->top + 2; y < rect->bottom - 1; y += 2) {
    invert(rect->left, y);
    if (rect->right - 1 > rect->left) invert(rect->right - 1, y);
  }
  return TRUE;
}
