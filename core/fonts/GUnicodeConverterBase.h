// GUnicodeConverterBase: converts single character codes between Unicode
// and the code pages behind the library's encoding codes (GTextString.h).
// Each platform supplies one (the services object's CreateCodePageConverter)
// and one instance serves the process; it keeps no state that changes, so
// any printing thread may call it.
//
// Codes of a double-byte page travel with the lead byte high (0x82A0 for
// Shift-JIS 82 A0); a single-byte code sits in the low 8 bits.
#pragma once

#include <cstdint>

class GUnicodeConverterBase {
 public:
  GUnicodeConverterBase() = default;
  GUnicodeConverterBase(const GUnicodeConverterBase&) = delete;
  GUnicodeConverterBase& operator=(const GUnicodeConverterBase&) = delete;
  virtual ~GUnicodeConverterBase();

  // The UTF-16 unit for `code` in `encoding`; 0 when there is none.
  virtual uint16_t ToUnicode(uint16_t code, int32_t encoding) = 0;
  // `code` (a UTF-16 unit) in `encoding`; 0 when it cannot be converted.
  virtual uint16_t FromUnicode(uint16_t code, int32_t encoding) = 0;

  // The Windows code page of one of the library's encoding codes (4 ANSI,
  // 5 to 15 the other single-byte pages, 17 to 23 the double-byte pages);
  // 0 for any other code.
  static uint32_t CodePageOf(int32_t encoding) {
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

  // The process's converter, created once from the installed services
  // object under the module's lock (failures of that lock are fatal); null
  // while no services object is installed or it has no converter.
  static GUnicodeConverterBase* Instance();
  // Deletes the process's converter; the next Instance asks the services
  // object again. The library does this when it unloads.
  static void ReleaseInstance();
};
