/*
 * Makes a document name fit for a quoted PJL value by replacing bytes one for one, then cutting
 * where a character starts.
 */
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

RWCString MakePjlJobName(const RWCString& documentName) {
  const RWCString filtered = FilterPjlQuotedText(documentName);
  size_t characters = 0;
  for (size_t i = 0; i < filtered.length(); ++i) {
    const auto byte = static_cast<unsigned char>(filtered[i]);
    // UTF-8 continuation bytes look like 10xxxxxx, so the cut falls on the first byte of the 81st
    // character.
    const bool continuation = (byte & 0xC0) == 0x80;
    if (!continuation && ++characters > kMaxPjlJobNameCharacters)
      return RWCString(filtered.data(), i);
  }
  return filtered;
}
