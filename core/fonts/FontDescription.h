// FontDescription: what a font is: its metrics at the device resolution, its
// styles, its character range and its face name. The graphics driver fills it
// when it builds a font; every font implementation keeps a copy, and the
// downloaded-font caches compare copies.
//
// All sizes are in device pixels unless noted. Plain value record; copies are
// deep.
#pragma once

#include <cstdint>

#include "foundation/GReal.h"
#include "rw/RWCString.h"

struct FontDescription {
  // Family codes.
  static constexpr int32_t kFamilyDontCare = 0;
  static constexpr int32_t kFamilyRoman = 16;
  static constexpr int32_t kFamilySwiss = 32;
  static constexpr int32_t kFamilyModern = 48;
  static constexpr int32_t kFamilyScript = 64;
  static constexpr int32_t kFamilyDecorative = 80;

  int16_t resolutionY = 0;  // dots per inch
  int16_t resolutionX = 0;
  int16_t ascent = 0;
  int16_t internalLeading = 0;
  int16_t externalLeading = 0;
  int32_t italic = 0;
  int32_t underline = 0;
  int32_t strikeOut = 0;
  uint16_t weight = 0;
  int32_t charsetCode = 0;    // the encoding codes of GTextString
  GReal horizontalScale = 1;  // width-to-height stretch
  GReal verticalScale = 1;
  int16_t height = 0;  // em height
  int32_t fixedPitch = 0;
  int32_t family = kFamilyDontCare;
  int16_t averageWidth = 0;
  int16_t maximumWidth = 0;
  uint16_t firstChar = 0;
  uint16_t lastChar = 0;
  uint16_t defaultChar = 0;  // its width stands in for missing characters
  uint16_t breakChar = 0;
  RWCString faceName;
  int32_t vertical = 0;    // 1 for a vertical-writing face
  int16_t unitsPerEm = 0;  // design units

  // Stores the family name. A leading '@' marks a vertical-writing face: it
  // is removed and `vertical` becomes 1; otherwise `vertical` becomes 0.
  void SetFaceName(const RWCString& name) {
    if (name.length() > 0 && name[0] == '@') {
      faceName = RWCString(name.data() + 1, name.length() - 1);
      vertical = 1;
    } else {
      faceName = name;
      vertical = 0;
    }
  }

  // Every field equal; the face name byte for byte, the scales by value.
  bool operator==(const FontDescription& other) const = default;
};
