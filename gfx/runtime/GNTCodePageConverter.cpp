#include "GNTCodePageConverter.h"

#include "DdiText.h"

uint32_t GNTCodePageConverter::CodePageOf(int32_t encoding) {
  switch (encoding) {
    case 4:
      return 1252;
    case 5:
      return 1250;
    case 6:
      return 1254;
    case 7:
      return 1253;
    case 8:
      return 1255;
    case 9:
      return 1256;
    case 12:
      return 1257;
    case 14:
      return 1251;
    case 15:
      return 874;
    case 17:
      return 932;
    case 18:
    case 19:
      return 936;
    case 20:
    case 21:
      return 949;
    case 22:
      return 1361;
    case 23:
      return 950;
    default:
      return 0;
  }
}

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
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[0]) << 8 |
                                 static_cast<uint8_t>(bytes[1]));
  }
  return 0;
}
