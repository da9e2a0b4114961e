// GUnicodeConverterUser: the user-mode Unicode converter, over the
// platform's code-page conversions (WinCodePages.h). The services object
// (GOSFactoryUser) hands it out.
//
// Encoding codes map to Windows code pages as in the graphics driver:
// 4 1252, 5 1250, 6 1254, 7 1253, 8 1255, 9 1256, 12 1257, 14 1251, 15 874,
// 17 932, 18 and 19 936, 20 and 21 949, 22 1361, 23 950; every other code
// uses code page 0, the system's ANSI page. Unicode (16) converts to itself.
//
// ToUnicode takes the low byte of a code as one character; on a double-byte
// page a code above 0xFF is read as lead byte (high) and trail byte (low).
// FromUnicode answers one byte zero-extended, or two with the lead byte
// high; a unit the page lacks gives its default character '?'.
#pragma once

#include <cstdint>

#include "fonts/GUnicodeConverterBase.h"

class GUnicodeConverterUser : public GUnicodeConverterBase {
 public:
  GUnicodeConverterUser() = default;

  uint16_t ToUnicode(uint16_t code, int32_t encoding) override;
  uint16_t FromUnicode(uint16_t code, int32_t encoding) override;
};
