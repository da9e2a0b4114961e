// The device's text output and the fonts that font management works on.
#include "winnt/GNTPrinterDevice.h"

BOOL GNTPrinterDevice::TextOut(STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*,
                               POINTL*, MIX) {
  if (CheckCallState(kOpDraw) != kCallAllowed) return FALSE;
  return FALSE;
}

GFontBase* GNTPrinterDevice::GetManagedFont(FONTOBJ*, int32_t* bitmapFont,
                                            GDeviceFontDescription** match) {
  if (bitmapFont != nullptr) *bitmapFont = 0;
  if (match != nullptr) *match = nullptr;
  return nullptr;
}
