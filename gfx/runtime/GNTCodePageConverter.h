// GNTCodePageConverter: the driver's Unicode converter (the kernel services
// object's CreateCodePageConverter), converting single characters through
// the engine.
//
// Encoding codes map to Windows code pages: 4 1252, 5 1250, 6 1254, 7 1253,
// 8 1255, 9 1256, 12 1257, 14 1251, 15 874, 17 932, 18 and 19 936, 20 and 21
// 949, 22 1361, 23 950; every other code passes code page 0 to the engine.
// ToUnicode converts the low byte of a code as a one-byte string and answers
// 0 when the engine writes no unit; FromUnicode answers one byte
// zero-extended, two with the first (lead) byte high, else 0.
#pragma once

#include "fonts/GUnicodeConverterBase.h"

class GNTCodePageConverter : public GUnicodeConverterBase {
 public:
  GNTCodePageConverter() = default;

  uint16_t ToUnicode(uint16_t code, int32_t encoding) override;
  uint16_t FromUnicode(uint16_t code, int32_t encoding) override;
};
