// Static controls, the pictures they show (SS_BITMAP) and the bitmaps of
// the resource module.
#include "winui/WinWindowsPriv.h"

namespace {

LRESULT StaticDialogCode(const WinWindow*) { return DLGC_STATIC; }

// STM_SETIMAGE and STM_GETIMAGE of a bitmap (IMAGE_BITMAP); 0 for another kind.
bool PictureMessage(WinWindow* picture, UINT message, WPARAM wParam, LPARAM lParam,
                    LRESULT* answer) {
  // False leaves the message unhandled, and the class dispatcher then answers 0 for it.
  if (message != STM_SETIMAGE && message != STM_GETIMAGE) return false;
  *answer = 0;
  if (wParam != IMAGE_BITMAP) return true;
  *answer = reinterpret_cast<LRESULT>(picture->image);
  // The answer was read before this store, so STM_SETIMAGE hands back the picture it replaces.
  // That bitmap is not deleted here. A null lParam leaves the control without a picture.
  if (message == STM_SETIMAGE) picture->image = reinterpret_cast<HGDIOBJ>(lParam);
  return true;
}

}  // namespace

constexpr WinControlClass kWinStaticClass{
    "static", StaticDialogCode, 0, 0, nullptr, PictureMessage, nullptr,
};

HGDIOBJ WinLoadPictureNamed(HINSTANCE instance, const std::u16string& text) {
  // Accepts "#" with one to five digits. The length limit keeps `id` at 99999 or less, so the sum
  // below cannot overflow.
  if (text.size() < 2 || text.size() > 6 || text[0] != u'#') return nullptr;
  uint32_t id = 0;
  for (size_t i = 1; i < text.size(); ++i) {
    if (text[i] < u'0' || text[i] > u'9') return nullptr;
    id = id * 10 + static_cast<uint32_t>(text[i] - u'0');
  }
  // Rejected before the cast to 16 bits, which would otherwise turn "#70000" into resource 4464.
  if (id == 0 || id > 0xFFFF) return nullptr;
  return LoadBitmapW(instance, MAKEINTRESOURCEW(static_cast<uint16_t>(id)));
}

HGDIOBJ LoadBitmapW(HINSTANCE instance, LPCWSTR name) {
  // The name must be an integer id carried in the pointer, as MAKEINTRESOURCEW makes it. A pointer
  // to a real string lies above 0xFFFF and gets null without being read.
  const auto id = reinterpret_cast<uintptr_t>(name);
  std::vector<uint8_t> bytes;
  if (id == 0 || id > 0xFFFF ||
      !WinFindResource(instance, kWinResourceBitmap, static_cast<uint16_t>(id), &bytes))
    return nullptr;
  return WinCreateBitmapFromDib(bytes.data(), bytes.size());
}

HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags) {
  if (type != IMAGE_BITMAP || (flags & (LR_SHARED | LR_LOADFROMFILE)) != 0) return nullptr;
  HGDIOBJ bitmap = LoadBitmapW(instance, name);
  BITMAP size{};
  if (bitmap == nullptr || GetObjectW(bitmap, sizeof size, &size) == 0) return nullptr;
  // Nothing is scaled: a size of 0 accepts what the resource has, and another size must match
  // exactly or the fresh bitmap is deleted again.
  if ((cx != 0 && cx != size.bmWidth) || (cy != 0 && cy != size.bmHeight)) {
    DeleteObject(bitmap);
    return nullptr;
  }
  return reinterpret_cast<HANDLE>(bitmap);
}

bool UiGetPicture(HWND control, WinDibImage* image) {
  WinWindow* found = WinLiveWindow(control);
  return found != nullptr && WinIsClass(found, "static") && found->image != nullptr &&
         WinGetBitmapImage(found->image, image);
}
