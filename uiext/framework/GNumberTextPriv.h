// Numbers typed into the edits of the extension's controls, read in the C
// locale whatever the process's locale is. A number too large for the
// result saturates instead of wrapping, so that a field's range check sees
// it as out of range.
#pragma once

#include <charconv>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "rw/RWWString.h"

namespace uiext_detail {

// The item's text as ASCII (any other character becomes '?', which no
// number contains).
inline std::string AsciiText(const RWWString& text) {
  std::string ascii;
  ascii.reserve(text.length());
  for (char16_t unit : text.str()) ascii += unit < 0x80 ? static_cast<char>(unit) : '?';
  return ascii;
}

inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

inline std::string_view SkipBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  return text;
}

// The unsigned number at the start of `text` after blanks and an optional
// '+' (as "%u" reads it, without its wrap-around); false when no digit
// comes. Saturates at the largest uint64_t.
inline bool ReadUnsignedPrefix(std::string_view text, uint64_t* value) {
  text = SkipBlanks(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const auto result = std::from_chars(text.data(), text.data() + text.size(), *value);
  if (result.ptr == text.data()) return false;
  if (result.ec == std::errc::result_out_of_range) *value = std::numeric_limits<uint64_t>::max();
  return true;
}

// The whole text as an unsigned number (blanks around it allowed).
inline bool ReadUnsigned(std::string_view text, uint64_t* value) {
  text = SkipBlanks(text);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  if (text.empty() || text.front() < '0' || text.front() > '9') return false;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), *value);
  if (result.ptr != text.data() + text.size()) return false;
  if (result.ec == std::errc::result_out_of_range) *value = std::numeric_limits<uint64_t>::max();
  return true;
}

// The whole text as a signed number (blanks around it and one sign
// allowed); false when it is not one. Saturates at the limits of int64_t, so
// a number past any field's range stays out of that range.
inline bool ReadSigned(std::string_view text, int64_t* value) {
  text = SkipBlanks(text);
  const bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  uint64_t magnitude = 0;
  if (!ReadUnsigned(text, &magnitude)) return false;
  constexpr uint64_t kLargest = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  if (magnitude > kLargest)
    *value = negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  else
    *value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  return true;
}

// The whole text as a decimal number with '.' as its point (blanks around it
// and one sign allowed); false when it is not one: letters, a second point,
// an exponent or any other character after the number make it unreadable.
// Too large saturates at infinity.
inline bool ReadDecimal(std::string_view text, double* value) {
  text = SkipBlanks(text);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  // from_chars would also take "inf" and "nan": only digits and the point start a number.
  const size_t first = !text.empty() && text.front() == '-' ? 1 : 0;
  if (first >= text.size() || !((text[first] >= '0' && text[first] <= '9') || text[first] == '.'))
    return false;
  const auto result =
      std::from_chars(text.data(), text.data() + text.size(), *value, std::chars_format::fixed);
  if (result.ptr != text.data() + text.size()) return false;
  if (result.ec == std::errc::result_out_of_range) {
    *value = first == 1 ? -std::numeric_limits<double>::infinity()
                        : std::numeric_limits<double>::infinity();
  }
  return true;
}

// A message's text with each "%1" to "%9" replaced by that argument (the
// typed text it names, the limits); a number without an argument is left
// out.
inline RWWString FillPlaceholders(const RWWString& text,
                                  std::initializer_list<RWWString> arguments) {
  std::u16string filled;
  const std::u16string& source = text.str();
  for (size_t at = 0; at < source.size(); ++at) {
    const char16_t next = at + 1 < source.size() ? source[at + 1] : u'\0';
    if (source[at] != u'%' || next < u'1' || next > u'9') {
      filled.push_back(source[at]);
      continue;
    }
    const auto number = static_cast<size_t>(next - u'1');
    if (number < arguments.size()) filled += (arguments.begin() + number)->str();
    ++at;
  }
  return RWWString(std::move(filled));
}

}  // namespace uiext_detail
