/*
 * Converts one character per call between a code page and UTF-16, using only local buffers and
 * keeping no state between calls.
 */
#include "runtime/GNTCodePageConverter.h"

#include "ddi/DdiText.h"

uint16_t GNTCodePageConverter::ToUnicode(uint16_t code, int32_t encoding) {
  char byte = static_cast<char>(code & 0xFF);
  WCHAR unit = 0;
  if (EngMultiByteToWideChar(CodePageOf(encoding), &unit, sizeof unit, &byte, 1) !=
      static_cast<int32_t>(sizeof unit)) {
    return 0;
  }
  return unit;
}

uint16_t GNTCodePageConverter::FromUnicode(uint16_t code, int32_t encoding) {
  WCHAR unit = code;
  char bytes[2] = {};
  int32_t written =
      EngWideCharToMultiByte(CodePageOf(encoding), &unit, sizeof unit, bytes, sizeof bytes);
  if (written == 1) return static_cast<uint8_t>(bytes[0]);
  if (written == 2) {
    // Going through uint8_t stops a signed char from sign-extending: bytes 0x82 and 0xA0 give
    // 0x82A0.
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[0]) << 8 |
                                 static_cast<uint8_t>(bytes[1]));
  }
  return 0;
}
