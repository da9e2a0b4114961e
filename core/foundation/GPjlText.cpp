#include "foundation/GPjlText.h"

RWCString FilterPjlQuotedText(const RWCString& text) {
  RWCString filtered(text);
  for (char& c : filtered.str()) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '"') {
      c = '\'';
    } else if (byte < 0x20 || byte == 0x7F) {
      c = ' ';
    }
  }
  return filtered;
}
