/*
 * Stores and loads narrow and wide strings as a count followed by their units, and converts
 * between UTF-8 and UTF-16. Loading checks the count against the input left before it allocates,
 * and a failed load leaves an empty string. The converters do not fail: they put U+FFFD in place
 * of what they cannot decode.
 */
#include "rw/RWCString.h"
#include "rw/RWWString.h"
#include "rw/RWvstream.h"

RWspace RWCString::binaryStoreSize() const { return static_cast<RWspace>(4 + text_.size()); }

RWvostream& operator<<(RWvostream& stream, const RWCString& text) {
  stream << static_cast<uint32_t>(text.length());
  return stream.put(text.data(), text.length());
}

RWvistream& operator>>(RWvistream& stream, RWCString& text) {
  uint32_t length = 0;
  stream >> length;
  // A corrupt count such as 0xFFFFFFFF is stopped here, before it becomes an allocation of 4 GB. A
  // failed read of the count is caught as well, since canHold() is false on a failed stream.
  if (!stream.canHold(length, 1)) {
    stream.markFailed();
    text = RWCString();
    return stream;
  }
  std::string bytes(length, '\0');
  stream.get(bytes.data(), length);
  text = stream.good() ? RWCString(std::move(bytes)) : RWCString();
  return stream;
}

bool RWWString::isAscii() const {
  for (char16_t c : text_)
    if (c >= 0x80) return false;
  return true;
}

RWspace RWWString::binaryStoreSize() const { return static_cast<RWspace>(4 + 2 * text_.size()); }

RWvostream& operator<<(RWvostream& stream, const RWWString& text) {
  stream << static_cast<uint32_t>(text.length());
  // Written unit by unit, so that the stream can apply its byte order to each.
  for (char16_t c : text.str()) stream << static_cast<uint16_t>(c);
  return stream;
}

RWvistream& operator>>(RWvistream& stream, RWWString& text) {
  uint32_t length = 0;
  stream >> length;
  // With 8 bytes left a count of 5 fails, as only 8 / 2 = 4 units fit.
  if (!stream.canHold(length, 2)) {
    stream.markFailed();
    text = RWWString();
    return stream;
  }
  std::u16string units(length, u'\0');
  for (auto& c : units) {
    uint16_t v = 0;
    stream >> v;
    c = static_cast<char16_t>(v);
  }
  text = stream.good() ? RWWString(std::move(units)) : RWWString();
  return stream;
}

std::u16string RWUtf8ToUtf16(std::string_view text) {
  std::u16string out;
  // Enough for any input: one to three bytes give one unit at most, and four bytes give two.
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    char32_t cp = 0xFFFD;
    size_t extra = 0;
    char32_t min = 0;
    // The lead byte sets how many continuation bytes follow. min is the smallest code point that
    // needs that length, which exposes overlong forms: C0 80 decodes to 0, below 0x80.
    if (b < 0x80) {
      cp = b;
    } else if ((b & 0xE0) == 0xC0) {
      cp = b & 0x1F, extra = 1, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      cp = b & 0x0F, extra = 2, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      cp = b & 0x07, extra = 3, min = 0x10000;
    } else {
      out.push_back(u'\uFFFD');
      ++i;
      continue;
    }
    size_t k = 1;
    for (; k <= extra; ++k) {
      if (i + k >= text.size()) break;
      const unsigned char c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80) break;
      // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
      cp = (cp << 6) | (c & 0x3F);
    }
    // k <= extra means the sequence broke off early. The byte that broke it is not skipped but
    // decoded afresh, so E2 41 gives U+FFFD and then "A".
    if (k <= extra || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(u'\uFFFD');
      i += k;  // skip the lead byte and the continuation bytes seen
      continue;
    }
    i += extra + 1;
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600, whose upper ten bits 0x3D and lower ten 0x200 make the pair D83D
      // DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string RWUtf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    // Only a high surrogate directly followed by a low one forms a pair, and both units are then
    // consumed. A high surrogate at the very end falls through to the lone case.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;  // lone surrogate
    }
    // The length follows from the code point's size: U+00E9 takes two bytes, C3 A9.
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}
