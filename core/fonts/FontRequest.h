// FontRequest: how a font is to be rendered: the angles of the text, the
// styles after simulation, and how the font reaches the printer. Built by the
// graphics driver beside the FontDescription; kept by every font
// implementation and compared by the downloaded-font caches.
//
// Plain value record.
#pragma once

#include <cstdint>

#include "foundation/GAngle.h"

struct FontRequest {
  // Request flags.
  static constexpr uint32_t kDownloadedGlyphs = 1;  // the font goes as downloaded glyphs
  static constexpr uint32_t kDeviceFont = 2;        // a printer-resident font
  static constexpr uint32_t kUnusableDeviceFont = 4;
  // The values the graphics driver puts into the two platform words.
  static constexpr int32_t kDefaultWordA = 16;
  static constexpr uint32_t kDefaultWordB = 4;

  GAngle escapement;             // angle of the text baseline
  GAngle orientation;            // angle at which glyph bitmaps are rendered
  uint16_t effectiveWeight = 0;  // after simulated bold
  int32_t effectiveItalic = 0;   // after simulated italic
  int32_t effectiveUnderline = 0;
  int32_t effectiveStrikeOut = 0;
  uint32_t requestFlags = 0;
  GAngle rotation;  // applied to text by the back ends
  int32_t wordA = kDefaultWordA;
  uint32_t wordB = kDefaultWordB;  // compared by the PostScript font cache

  bool IsDeviceFont() const { return (requestFlags & kDeviceFont) != 0; }

  // Every field equal, the angles by their degrees.
  bool operator==(const FontRequest& other) const {
    return escapement.GetDegrees() == other.escapement.GetDegrees() &&
           orientation.GetDegrees() == other.orientation.GetDegrees() &&
           effectiveWeight == other.effectiveWeight && effectiveItalic == other.effectiveItalic &&
           effectiveUnderline == other.effectiveUnderline &&
           effectiveStrikeOut == other.effectiveStrikeOut && requestFlags == other.requestFlags &&
           rotation.GetDegrees() == other.rotation.GetDegrees() && wordA == other.wordA &&
           wordB == other.wordB;
  }
};
