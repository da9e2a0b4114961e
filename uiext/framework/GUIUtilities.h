// The UI extension's process-wide module handles, the counted loading of its
// resource module (the strings, dialog templates and bitmaps, in a module
// without code whose name the device configuration gives), and the small
// utilities every page and control uses: strings, message boxes, item texts
// without flicker, bitmaps drawn plain, on the button face or with a
// transparency colour, and the maps from option values to string IDs.
//
// The handles and the use count are plain values: every caller runs on a
// property-sheet thread, and only UI_INITIALIZE and UI_DESTROY change them.
#pragma once

#include <cstdint>

#include "rw/RWWString.h"
#include "winui/WinWindows.h"

class GSettingsDocument;

// Pixels of this colour are transparent in the extension's bitmaps.
inline constexpr COLORREF kTransparencyColor = 0x008080;  // RGB(128, 128, 0)

HMODULE GetOwnModule();
void SetOwnModule(HMODULE module);
HMODULE GetResourceModule();
// Loads the module on the first call and counts each call that has it
// loaded: 1 then. A module that does not load gives 0 and is not counted (the
// caller frees nothing), so the next call tries to load it again.
int32_t LoadResourceModule(const RWWString& path);
// Uncounts one call; the last frees the module.
void FreeResourceModule();

// The string from the resource module (at most 255 characters); the number
// of characters, 0 (and an empty text) when missing.
int32_t LoadDisplayString(uint16_t id, RWWString& out);
// The same string as a value: empty when the module lacks it.
RWWString LoadDisplayString(uint16_t id);
int ShowMessage(HWND owner, const char16_t* text, const char16_t* caption, UINT style);
// SetWindowTextW only when the item's whole text differs.
void SetItemTextIfChanged(HWND dialog, int itemId, const RWWString& text);
int32_t IsPaperId8To16(int16_t paperId);

void FillButtonFace(HDC dc, const RECT& rect);
// {0, 0, width, height}, or an empty rectangle when the bitmap is missing.
void GetBitmapRect(uint16_t bitmapId, RECT& out);
void DrawBitmap(HWND window, int x, int y, uint16_t bitmapId);
void DrawBitmapOnFace(HWND window, int x, int y, uint16_t bitmapId);
// Mask 0: the bitmap's top-left colour is transparent.
void DrawTransparentBitmap(HWND window, int x, int y, uint16_t bitmapId, uint16_t maskId);
// Alignment 0 centres, 1 centres vertically, 2 horizontally, others (0, 0);
// kind 1 on the button face, 2 transparent, others plain.
void DrawBitmapInWindow(HWND window, uint16_t bitmapId, uint16_t maskId, int alignment, int kind);

// Value -> string-resource ID maps; -1 for a value not listed.
int16_t MapTwoValueA(int16_t value);
int16_t MapSixValue(int16_t value);
int16_t MapSparse(int16_t value);
int16_t MapFourValueA(int16_t value);
int16_t MapElevenValue(int16_t value);
int16_t MapFourValueB(int16_t value);
int16_t MapTwoValueB(int16_t value);
// Through the document's resource (tray) mappings: the string ID of the
// first mapping with that device value.
int16_t MapResource(GSettingsDocument* document, int16_t value);
int16_t MapTray(GSettingsDocument* document, int16_t value);
