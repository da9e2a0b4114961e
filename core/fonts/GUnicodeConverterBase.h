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

  // The process's converter, created once from the installed services
  // object under the module's lock (failures of that lock are fatal); null
  // while no services object is installed or it has no converter.
  static GUnicodeConverterBase* Instance();
  // Deletes the process's converter; the next Instance asks the services
  // object again. The library does this when it unloads.
  static void ReleaseInstance();
};
