// Narrow string of the class library: a byte string, UTF-8 when it holds text.
// Stand-in difference: only the operations the library uses are present.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "rw/RWDefs.h"

class RWvistream;
class RWvostream;

class RWCString {
 public:
  RWCString() = default;
  RWCString(const char* text) : text_(text ? text : "") {}  // NOLINT: implicit like the original
  RWCString(const char* text, size_t length) : text_(text, length) {}
  RWCString(std::string text) : text_(std::move(text)) {}  // NOLINT
  RWCString(std::string_view text) : text_(text) {}        // NOLINT

  const char* data() const { return text_.c_str(); }
  size_t length() const { return text_.size(); }
  bool isNull() const { return text_.empty(); }
  char operator[](size_t i) const { return text_[i]; }
  char& operator[](size_t i) { return text_[i]; }

  RWCString& operator+=(const RWCString& other) {
    text_ += other.text_;
    return *this;
  }
  RWCString& append(const char* bytes, size_t n) {
    text_.append(bytes, n);
    return *this;
  }

  const std::string& str() const { return text_; }
  std::string& str() { return text_; }

  friend bool operator==(const RWCString& a, const RWCString& b) { return a.text_ == b.text_; }
  friend auto operator<=>(const RWCString& a, const RWCString& b) { return a.text_ <=> b.text_; }

  // Stored form: unsigned 32-bit length, then the bytes.
  RWspace binaryStoreSize() const;

 private:
  std::string text_;
};

// Stored form: unsigned 32-bit length, then the bytes. A restore whose length
// exceeds the remaining input fails the stream and leaves the string empty.
RWvostream& operator<<(RWvostream& stream, const RWCString& text);
RWvistream& operator>>(RWvistream& stream, RWCString& text);
