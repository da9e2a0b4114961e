// Helpers the PCL XL back end's font download shares inside its folder.
#pragma once

#include <cstdint>
#include <vector>

class GFontBase;

// A font's number of characters in a soft font header (its span, capped at
// kMaxChars) and the 256-character blocks of printer memory they take.
struct OcelinCharSpan {
  static constexpr uint32_t kMaxChars = 1024;
  uint32_t numChars = 0;
  uint32_t blocks = 1;
  uint32_t extra = 0;
  static OcelinCharSpan Of(const GFontBase& font);
};

// Big-endian bytes of the font header and character formats.
struct OcelinBytes {
  std::vector<uint8_t> bytes;
  void Put16(uint32_t value);
  void Put32(uint32_t value);
  // A segment's identifier and the size of its data.
  void PutSegmentHead(uint16_t id, uint32_t size);
};
