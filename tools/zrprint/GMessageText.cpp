/*
 * Renders strings and numbers as printable text. Escaped passes printable ASCII and well-formed
 * UTF-8 through and writes control characters and malformed bytes as escapes; a backslash passes
 * unchanged, so the result cannot be decoded back unambiguously. FormatNumber picks plain or
 * exponent notation by magnitude.
 */
#include "zrprint/GMessageText.h"

#include <charconv>
#include <cstdint>

namespace {

constexpr char kHex[] = "0123456789abcdef";

void AppendHexByte(std::string* out, const char* prefix, uint32_t value) {
  *out += prefix;
  for (int shift = prefix[1] == 'u' ? 12 : 4; shift >= 0; shift -= 4)
    *out += kHex[(value >> shift) & 0xF];
}

// The length of the well-formed UTF-8 sequence at `i` (2 to 4), or 0.
size_t Utf8Length(const std::string& text, size_t i, uint32_t* code) {
  const auto byte = [&text](size_t at) { return static_cast<uint8_t>(text[at]); };
  const uint8_t lead = byte(i);
  size_t length = 0;
  uint32_t value = 0;
  uint32_t minimum = 0;
  // C0 and C1 could only begin overlong forms, and leads above F4 only codes past 0x10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
    minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    minimum = 0x10000;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    value = value << 6 | (byte(i + k) & 0x3F);
  }
  // Refuses overlong forms (E0 80 80 decodes to 0, below 0x800), surrogates and codes past
  // 0x10FFFF; `*code` is set only on success.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *code = value;
  return length;
}

}  // namespace

std::string Escaped(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const uint8_t c = static_cast<uint8_t>(text[i]);
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    if (c < 0x80) {
      if (c == '\n') {
        out += "\\n";
      } else if (c == '\r') {
        out += "\\r";
      } else if (c == '\t') {
        out += "\\t";
      } else {
        AppendHexByte(&out, "\\x", c);
      }
      ++i;
      continue;
    }
    uint32_t code = 0;
    const size_t length = Utf8Length(text, i, &code);
    if (length == 0) {
      // Only one byte is consumed, so valid text after it survives: C3 41 becomes \xc3A.
      AppendHexByte(&out, "\\x", c);
      ++i;
    } else if (code >= 0x80 && code <= 0x9F) {
      AppendHexByte(&out, "\\u", code);
      i += length;
    } else {
      out.append(text, i, length);
      i += length;
    }
  }
  return out;
}

std::string FormatNumber(double value) {
  char buffer[400];
  // Plain decimals for the numbers a script holds; exponents only for the
  // very large and the very small.
  const double magnitude = value < 0 ? -value : value;
  // NaN fails both comparisons and takes the scientific branch; 1e15 itself prints as 1e+15.
  const auto format = magnitude == 0 || (magnitude >= 1e-6 && magnitude < 1e15)
                          ? std::chars_format::fixed
                          : std::chars_format::scientific;
  // Without a precision, to_chars writes the shortest digits that read back as the same value, and
  // no terminating null.
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, format);
  if (result.ec != std::errc()) return "?";
  return std::string(buffer, result.ptr);
}
