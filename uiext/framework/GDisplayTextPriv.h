// A display string of the resource module cut to the length the item that
// shows it takes (tab labels, notes and radio-button labels).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "rw/RWWString.h"
#include "uiext/framework/GUIUtilities.h"

namespace uiext_detail {

// The string, at most `limit` characters of it; the number of characters
// kept, 0 (and `out` empty) when it is missing.
inline int32_t LoadLimitedString(uint16_t id, size_t limit, RWWString& out) {
  RWWString text;
  LoadDisplayString(id, text);
  out = RWWString(text.data(), std::min(text.length(), limit));
  return static_cast<int32_t>(out.length());
}

}  // namespace uiext_detail
