// Type 1 font pieces made from TrueType data: glyph outlines read from a
// font's 'glyf' table, turned into Type 1 charstrings, and the two published
// Type 1 encryptions (eexec sections and charstrings).
#pragma once

#include <cstdint>
#include <vector>

// One point of a TrueType contour, in font units.
struct PsOutlinePoint {
  int32_t x = 0;
  int32_t y = 0;
  bool onCurve = true;
};

using PsContour = std::vector<PsOutlinePoint>;

// The contours of `glyph`: a simple glyph's own, a composite glyph's those
// of its components moved and scaled as the component records say (to a
// bounded depth). Every read stays inside the glyph's bytes; a glyph that
// cannot be read has no contours. `loca` holds the glyph offsets in `glyf`
// (glyph count + 1 of them).
std::vector<PsContour> ReadTrueTypeOutline(const std::vector<uint8_t>& glyf,
                                           const std::vector<uint32_t>& loca, uint32_t glyph);

// The plain Type 1 charstring of an outline (before encryption): four
// leading bytes, sbw with the side bearing and advance, per contour a move,
// lines and curves (quadratic pieces raised to cubic ones) and closepath,
// and endchar.
std::vector<uint8_t> Type1CharString(const std::vector<PsContour>& contours, int32_t sideBearing,
                                     int32_t advance);

// Appends a number in the Type 1 charstring encoding.
void EncodeCharStringNumber(std::vector<uint8_t>& out, int32_t value);

// The Type 1 encryption with the given starting key: 55665 for eexec
// sections, 4330 for charstrings.
std::vector<uint8_t> Type1Encrypt(const std::vector<uint8_t>& plain, uint16_t key);
std::vector<uint8_t> Type1Decrypt(const std::vector<uint8_t>& cipher, uint16_t key);

inline constexpr uint16_t kEexecKey = 55665;
inline constexpr uint16_t kCharStringKey = 4330;
