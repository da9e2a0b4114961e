// Shared by the spooler stand-in's sources: handle checks and the packing of
// answers into a caller's buffer.
#pragma once

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "win32/WinTypes.h"

// The registry key (below HKEY_LOCAL_MACHINE) of an open printer, or false for
// a handle the spooler did not hand out.
bool WinPrinterKeyOf(HANDLE printer, std::u16string* key);

// The unit, or the text, with ASCII letters in lower case: printer, value and
// form names compare as the hive compares key names.
inline char16_t WinFoldedUnit(char16_t unit) {
  return (unit >= u'A' && unit <= u'Z') ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
}
inline bool WinSameName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (WinFoldedUnit(a[i]) != WinFoldedUnit(b[i])) return false;
  }
  return true;
}
inline std::u16string WinFoldedName(std::u16string_view text) {
  std::u16string folded(text);
  for (char16_t& unit : folded) unit = WinFoldedUnit(unit);
  return folded;
}

// Lays out an answer: fixed records first, then variable parts (strings,
// DEVMODE bytes), each placed at an 8-byte boundary. Measure with a null
// buffer, then pack for real.
class WinAnswerPacker {
 public:
  WinAnswerPacker(BYTE* buffer, size_t fixedSize) : buffer_(buffer), used_(fixedSize) {}

  // Places a copy of the string (with its terminator); null for a null text.
  LPWSTR Place(const std::u16string* text) {
    if (text == nullptr) return nullptr;
    return reinterpret_cast<LPWSTR>(
        PlaceBytes(text->c_str(), (text->size() + 1) * sizeof(char16_t)));
  }
  void* PlaceBytes(const void* bytes, size_t length) {
    used_ = (used_ + 7) & ~static_cast<size_t>(7);
    void* at = buffer_ != nullptr ? buffer_ + used_ : nullptr;
    if (at != nullptr && length > 0) std::memcpy(at, bytes, length);
    used_ += length;
    return at;
  }
  size_t Used() const { return used_; }

 private:
  BYTE* buffer_;
  size_t used_;
};
