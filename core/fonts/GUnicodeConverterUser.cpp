/*
 * Converts one character per call by laying the code out as bytes or as one wide unit and passing
 * it to the Windows conversion functions with the page from CodePageOf. Encoding 16 bypasses them.
 */
#include "fonts/GUnicodeConverterUser.h"

#include <new>

#include "win32/WinCodePages.h"

namespace {

constexpr int32_t kEncodingUnicode = 16;

bool IsDoubleBytePage(uint32_t codePage) {
  return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950 ||
         codePage == 1361;
}

}  // namespace

uint16_t GUnicodeConverterUser::ToUnicode(uint16_t code, int32_t encoding) {
  if (encoding == kEncodingUnicode) return code;
  const uint32_t codePage = CodePageOf(encoding);
  char bytes[2];
  int32_t count = 0;
  // Lead byte first: 0x82A0 on page 932 becomes 82 A0 with count 2. On a single-byte page the high
  // byte is dropped, so 0x0141 converts as 0x41.
  if (code > 0xFF && IsDoubleBytePage(codePage)) bytes[count++] = static_cast<char>(code >> 8);
  bytes[count++] = static_cast<char>(code & 0xFF);
  WCHAR wide[2] = {};
  // Failure (0) and a pair that decodes to two units both give 0.
  return MultiByteToWideChar(codePage, 0, bytes, count, wide, 2) == 1 ? wide[0] : 0;
}

uint16_t GUnicodeConverterUser::FromUnicode(uint16_t code, int32_t encoding) {
  if (encoding == kEncodingUnicode) return code;
  const WCHAR unit = static_cast<WCHAR>(code);
  char bytes[2] = {};
  switch (WideCharToMultiByte(CodePageOf(encoding), 0, &unit, 1, bytes, 2, nullptr, nullptr)) {
    case 1:
      return static_cast<uint8_t>(bytes[0]);
    case 2:
      // The uint8_t casts stop a signed char such as 0x82 from sign-extending over the other byte.
      return static_cast<uint16_t>(static_cast<uint8_t>(bytes[0]) << 8 |
                                   static_cast<uint8_t>(bytes[1]));
    default:
      return 0;
  }
}
