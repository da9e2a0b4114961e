// Builds small TrueType files in memory for the font-file reader tests, and
// opens DejaVu fonts with FreeType, which the tests use as the oracle.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/Files.h"

namespace ttbuild {

using Bytes = std::vector<uint8_t>;

inline void U16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}
inline void U32(Bytes& b, uint32_t v) {
  U16(b, v >> 16);
  U16(b, v & 0xFFFF);
}
inline void Tag(Bytes& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }
inline void Put16(Bytes& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v >> 8);
  b[at + 1] = static_cast<uint8_t>(v);
}

// A font file holding the given tables (tag, bytes), each 4-byte aligned.
inline Bytes BuildFont(const std::vector<std::pair<std::string, Bytes>>& tables) {
  Bytes file;
  U32(file, 0x00010000);
  U16(file, static_cast<uint32_t>(tables.size()));
  U16(file, 0);
  U16(file, 0);
  U16(file, 0);
  uint32_t offset = static_cast<uint32_t>(12 + 16 * tables.size());
  for (const auto& [tag, bytes] : tables) {
    Tag(file, tag.c_str());
    U32(file, 0);
    U32(file, offset);
    U32(file, static_cast<uint32_t>(bytes.size()));
    offset += static_cast<uint32_t>((bytes.size() + 3) & ~size_t{3});
  }
  for (const auto& table : tables) {
    file.insert(file.end(), table.second.begin(), table.second.end());
    while (file.size() % 4) file.push_back(0);
  }
  return file;
}

// "head" with the font box and the index-to-location format.
inline Bytes Head(int16_t xMin, int16_t yMin, int16_t xMax, int16_t yMax, uint16_t locaFormat) {
  Bytes b(54, 0);
  Put16(b, 36, static_cast<uint16_t>(xMin));
  Put16(b, 38, static_cast<uint16_t>(yMin));
  Put16(b, 40, static_cast<uint16_t>(xMax));
  Put16(b, 42, static_cast<uint16_t>(yMax));
  Put16(b, 50, locaFormat);
  return b;
}
inline Bytes Maxp(uint16_t glyphs) {
  Bytes b(6, 0);
  Put16(b, 4, glyphs);
  return b;
}
inline Bytes Hhea(uint16_t metrics) {
  Bytes b(36, 0);
  Put16(b, 34, metrics);
  return b;
}
inline Bytes Os2(uint16_t firstChar, uint16_t lastChar, int16_t descender) {
  Bytes b(78, 0);
  Put16(b, 64, firstChar);
  Put16(b, 66, lastChar);
  Put16(b, 70, static_cast<uint16_t>(descender));
  return b;
}

// A format 4 subtable (whole, from its format word) mapping each segment
// [start, end] by delta.
struct Segment {
  uint16_t start, end, delta;
};
inline Bytes Format4(std::vector<Segment> segments) {
  segments.push_back({0xFFFF, 0xFFFF, 1});
  const uint32_t n = static_cast<uint32_t>(segments.size());
  Bytes b;
  U16(b, 4);
  U16(b, 16 + 8 * n);
  U16(b, 0);
  U16(b, 2 * n);
  U16(b, 0);
  U16(b, 0);
  U16(b, 0);
  for (const Segment& s : segments) U16(b, s.end);
  U16(b, 0);
  for (const Segment& s : segments) U16(b, s.start);
  for (const Segment& s : segments) U16(b, s.delta);
  for (uint32_t i = 0; i < n; ++i) U16(b, 0);
  return b;
}

// "cmap" with the given (platform, encoding, subtable) records.
struct CmapRecord {
  uint16_t platform, encoding;
  Bytes subtable;
};
inline Bytes Cmap(const std::vector<CmapRecord>& records) {
  Bytes b;
  U16(b, 0);
  U16(b, static_cast<uint32_t>(records.size()));
  uint32_t offset = static_cast<uint32_t>(4 + 8 * records.size());
  for (const CmapRecord& r : records) {
    U16(b, r.platform);
    U16(b, r.encoding);
    U32(b, offset);
    offset += static_cast<uint32_t>(r.subtable.size());
  }
  for (const CmapRecord& r : records) b.insert(b.end(), r.subtable.begin(), r.subtable.end());
  return b;
}

inline const char* kDejaVuDir = "/usr/share/fonts/truetype/dejavu/";

// A FreeType face over a file, closed with the object.
class FreeTypeFace {
 public:
  explicit FreeTypeFace(const std::string& path) {
    if (FT_Init_FreeType(&library_) == 0) FT_New_Face(library_, path.c_str(), 0, &face_);
  }
  ~FreeTypeFace() {
    if (face_ != nullptr) FT_Done_Face(face_);
    if (library_ != nullptr) FT_Done_FreeType(library_);
  }
  FreeTypeFace(const FreeTypeFace&) = delete;
  FreeTypeFace& operator=(const FreeTypeFace&) = delete;
  FT_Face get() const { return face_; }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

}  // namespace ttbuild
