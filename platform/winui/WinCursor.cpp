// The pointer: where it is, the clicks and moves it makes on a dialog, and
// its cursors (the module's and the system's, the current one and each
// class's).
#include <utility>

#include "winui/WinWindowsPriv.h"

namespace {

// The two cursors are function-local statics, so each call for an id gives the same address and
// handles can be compared as pointers. An id other than these two gives null.
HCURSOR SystemCursor(uint16_t id) {
  static WinCursor arrow{{0, 32512, {0, 0}, {}}, nullptr, {}};
  static WinCursor wait{{0, 32514, {0, 0}, {}}, nullptr, {}};
  return id == 32512 ? &arrow : id == 32514 ? &wait : nullptr;
}

HCURSOR Arrow() { return SystemCursor(32512); }

}  // namespace

BOOL GetCursorPos(POINT* point) {
  if (point == nullptr) return FALSE;
  WinUiState& ui = WinUi();
  std::lock_guard<std::recursive_mutex> guard(ui.mutex);
  *point = ui.cursorPosition;
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  WinUiState& ui = WinUi();
  std::lock_guard<std::recursive_mutex> guard(ui.mutex);
  ui.cursorPosition = POINT{x, y};
  return TRUE;
}

// Takes client coordinates. The pointer is moved before the message goes out, so a handler that
// calls GetCursorPos already sees the new place.
bool UiMoveTo(HWND dialog, int x, int y) {
  POINT screen{x, y};
  if (!ClientToScreen(dialog, &screen)) return false;
  SetCursorPos(screen.x, screen.y);
  SendMessageW(dialog, WM_MOUSEMOVE, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
  return true;
}

bool UiClickAt(HWND dialog, int x, int y) {
  POINT screen{x, y};
  if (!ClientToScreen(dialog, &screen)) return false;
  SetCursorPos(screen.x, screen.y);
  // Each coordinate is cut to 16 bits: -1 travels as 0xFFFF, and a receiver has to sign-extend the
  // half to get -1 back.
  const LPARAM point = MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
  SendMessageW(dialog, WM_LBUTTONDOWN, MK_LBUTTON, point);
  SendMessageW(dialog, WM_LBUTTONUP, 0, point);
  return true;
}

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
  const auto id = reinterpret_cast<uintptr_t>(name);
  // Only integer ids from 1 to 0xFFFF are taken; a pointer to a real name lies above that range
  // and gives null.
  if (id == 0 || id > 0xFFFF) return nullptr;
  if (instance == nullptr) return SystemCursor(static_cast<uint16_t>(id));
  std::vector<uint8_t> record;
  WinCursorResource resource;
  if (!WinFindResource(instance, kWinResourceCursor, static_cast<uint16_t>(id), &record) ||
      !WinDecodeCursor(record, &resource))
    return nullptr;
  WinUiState& ui = WinUi();
  std::lock_guard<std::recursive_mutex> guard(ui.mutex);
  // A repeated load gives back the handle made before. The record's bytes are compared too, so a
  // module handle that now yields different data does not get the old picture.
  for (const auto& cursor : ui.cursors)
    if (cursor->module == instance && cursor->info.resourceId == id && cursor->record == record)
      return cursor.get();
  auto cursor = std::make_unique<WinCursor>();
  std::string why;
  if (!WinDecodeDib(resource.dib.data(), resource.dib.size(), &cursor->info.image, &why))
    return nullptr;
  cursor->info.resourceId = static_cast<uint16_t>(id);
  cursor->info.hotSpot = POINT{resource.hotX, resource.hotY};
  cursor->module = instance;
  cursor->record = std::move(record);
  // The list owns the cursor from here on; the handle is the object's own address, which stays the
  // same when the list grows. A picture that failed to decode has already returned and is never
  // listed.
  ui.cursors.push_back(std::move(cursor));
  return ui.cursors.back().get();
}

HCURSOR SetCursor(HCURSOR cursor) {
  WinUiState& ui = WinUi();
  std::lock_guard<std::recursive_mutex> guard(ui.mutex);
  // The flag tells "never set" from "set to null": after SetCursor(nullptr) the previous cursor is
  // null, not the arrow.
  const HCURSOR previous = ui.cursorSet ? ui.current : Arrow();
  ui.current = cursor;
  ui.cursorSet = true;
  return previous;
}

HCURSOR UiCurrentCursor() {
  WinUiState& ui = WinUi();
  std::lock_guard<std::recursive_mutex> guard(ui.mutex);
  return ui.cursorSet ? ui.current : Arrow();
}

ULONG_PTR GetClassLongPtrW(HWND window, int index) {
  WinWindow* found = WinLiveWindow(window);
  if (found == nullptr || index != GCL_HCURSOR) return 0;
  WinUiState& ui = WinUi();
  std::lock_guard<std::recursive_mutex> guard(ui.mutex);
  // Class cursors are kept per lower-cased class name, so windows of one class share them. A
  // stored 0 is found and answered as 0; only a class without an entry falls back to the arrow.
  const auto set = ui.classCursors.find(WinLowerAscii(found->info.className));
  return static_cast<ULONG_PTR>(set != ui.classCursors.end() ? set->second
                                                             : reinterpret_cast<LONG_PTR>(Arrow()));
}

ULONG_PTR SetClassLongPtrW(HWND window, int index, LONG_PTR value) {
  // Read before the store below, which would overwrite it.
  const ULONG_PTR previous = GetClassLongPtrW(window, index);
  WinWindow* found = WinLiveWindow(window);
  if (found == nullptr || index != GCL_HCURSOR) return 0;
  WinUiState& ui = WinUi();
  std::lock_guard<std::recursive_mutex> guard(ui.mutex);
  ui.classCursors[WinLowerAscii(found->info.className)] = value;
  return previous;
}

bool UiSetCursorOver(HWND window) {
  if (WinLiveWindow(window) == nullptr) return false;
  const LPARAM where = MAKELPARAM(HTCLIENT, static_cast<WORD>(WM_MOUSEMOVE));
  // Asks the ancestors from the nearest outwards; the first nonzero answer means the cursor has
  // been dealt with and the class cursor is left out.
  for (HWND parent = window->parent; parent != nullptr && WinLiveWindow(parent) != nullptr;
       parent = parent->parent) {
    if (SendMessageW(parent, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), where) != 0)
      return true;
    // The handler may have destroyed the window, and then there is no class left to look up.
    if (WinLiveWindow(window) == nullptr) return true;
  }
  // A class cursor of 0 leaves the current cursor as it is.
  if (const ULONG_PTR cursor = GetClassLongPtrW(window, GCL_HCURSOR); cursor != 0)
    SetCursor(reinterpret_cast<HCURSOR>(cursor));
  return true;
}

bool UiGetCursorInfo(HCURSOR cursor, UiCursorInfo* info) {
  if (cursor == nullptr) return false;
  *info = cursor->info;
  return true;
}
