// Wide string of the class library: UTF-16 code units (2 bytes each), as the
// stored forms expect. Stand-in difference: only the operations the library uses.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "rw/RWDefs.h"

class RWvistream;
class RWvostream;

class RWWString {
 public:
  RWWString() = default;
  RWWString(const char16_t* text)
      : text_(text ? text : u"") {}  // NOLINT: implicit like the original
  RWWString(const char16_t* text, size_t length) : text_(text, length) {}
  RWWString(std::u16string text) : text_(std::move(text)) {}  // NOLINT
  RWWString(std::u16string_view text) : text_(text) {}        // NOLINT

  const char16_t* data() const { return text_.c_str(); }
  size_t length() const { return text_.size(); }
  bool isNull() const { return text_.empty(); }
  char16_t operator[](size_t i) const { return text_[i]; }
  char16_t& operator[](size_t i) { return text_[i]; }
  bool isAscii() const;

  RWWString& operator+=(const RWWString& other) {
    text_ += other.text_;
    return *this;
  }

  const std::u16string& str() const { return text_; }
  std::u16string& str() { return text_; }

  friend bool operator==(const RWWString& a, const RWWString& b) { return a.text_ == b.text_; }
  friend auto operator<=>(const RWWString& a, const RWWString& b) { return a.text_ <=> b.text_; }

  // Stored size: 4 (unit count) + 2 per unit.
  RWspace binaryStoreSize() const;

 private:
  std::u16string text_;
};

// Stored form: unsigned 32-bit count of code units, then each unit as an
// unsigned 16-bit number. A count beyond the remaining input fails the stream.
RWvostream& operator<<(RWvostream& stream, const RWWString& text);
RWvistream& operator>>(RWvistream& stream, RWWString& text);

// UTF-8 <-> UTF-16, the system code page of this platform layer. Malformed input
// becomes U+FFFD; nothing is dropped silently.
std::u16string RWUtf8ToUtf16(std::string_view text);
std::string RWUtf16ToUtf8(std::u16string_view text);
