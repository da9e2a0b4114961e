/*
 * Converts between UTF-8 narrow strings and UTF-16 wide strings. WideOf and NarrowOf wrap the
 * converting functions for callers that want the result returned.
 */
#include "foundation/GStringConversion.h"

#include <string>
#include <string_view>
#include <utility>

int NarrowToWide(const RWCString& narrow, RWWString& wide) {
  wide = RWWString(RWUtf8ToUtf16(narrow.str()));
  return 1;
}

int NarrowToWide(const char* const& narrow, RWWString& wide) {
  // A string_view must not be built from a null pointer, so null becomes an empty view.
  wide = RWWString(RWUtf8ToUtf16(narrow ? std::string_view(narrow) : std::string_view()));
  return 1;
}

int WideToNarrow(const RWWString& wide, RWCString& narrow) {
  if (!wide.isAscii()) {
    narrow = RWCString(RWUtf16ToUtf8(wide.str()));
    return 1;
  }
  std::string text;
  text.reserve(wide.length());
  // The cast loses nothing, since isAscii has ruled out units above 0x7F.
  for (char16_t unit : wide.str()) text.push_back(static_cast<char>(unit));
  narrow = RWCString(std::move(text));
  return 1;
}

int WideToWide(const RWWString& source, RWWString& result) {
  result = source;
  return 1;
}

RWWString WideOf(const RWCString& narrow) {
  RWWString wide;
  NarrowToWide(narrow, wide);
  return wide;
}

RWCString NarrowOf(const RWWString& wide) {
  RWCString narrow;
  WideToNarrow(wide, narrow);
  return narrow;
}
