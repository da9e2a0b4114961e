// What the text files of GPostScript share: the job's font state, what a
// job keeps of each font it sends, the TrueType tables Type 42 and Type 1
// fonts are made from, and the writers of names and support definitions.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "pdl/postscript/GPostScriptFontCache.h"
#include "rw/RWCString.h"

class GTTFont;
class PsWriter;
struct GPostScriptTrueTypeFont;
struct GPostScriptTextState;

namespace PsText {

// TrueType tables by the index the font readers use.
constexpr uint32_t kCmap = 0;
constexpr uint32_t kHead = 1;
constexpr uint32_t kGlyf = 2;
constexpr uint32_t kLoca = 3;
constexpr uint32_t kMaxp = 4;
constexpr uint32_t kCvt = 9;
constexpr uint32_t kFpgm = 13;
constexpr uint32_t kHhea = 16;
constexpr uint32_t kHmtx = 17;
constexpr uint32_t kVhea = 18;
constexpr uint32_t kVmtx = 19;
constexpr uint32_t kPrep = 23;

// One PostScript string holds at most this many bytes.
constexpr uint32_t kMaxString = 65534;

inline uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
inline uint32_t Be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// A count of bytes as a record books them: at most UINT32_MAX.
inline uint32_t Clamp32(uint64_t value) {
  return value > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(value);
}

// A whole table of the font; empty when the font has none.
std::vector<uint8_t> ReadTable(GTTFont& font, uint32_t index);

// The glyph of each code of sub-font `subFont` (0 for none): codes 32 to
// 255 in sub-font 0 of text in characters, all 256 otherwise. Kept as the
// sub-font's mark.
const std::vector<uint32_t>& BuildGlyphTable(GPostScriptTrueTypeFont& kept, int32_t subFont);

// Writes a procedure set's definitions the first time a job needs them.
void WriteDefinitionsOnce(PsWriter& writer, bool* written, const char* definitions);

// The TrueType font kept under `index`, or null.
GPostScriptTrueTypeFont* FindTrueType(GPostScriptTextState& state, int32_t index);

// The font index of a download name: its leading decimal digits (at most
// 32 characters looked at, a leading "-" negates).
int32_t FontIndexFromName(const RWCString& name);

std::string Format(const char* format, int32_t a, int32_t b);

// The character map of a font: the (3, 1) subtable, else the (1, 0) one.
class GCharacterMap {
 public:
  bool Load(std::vector<uint8_t> cmap) {
    table_ = std::move(cmap);
    if (table_.size() < 4) return false;
    const uint32_t count = Be16(&table_[2]);
    uint32_t chosen = 0;
    int rank = 0;
    for (uint32_t i = 0; i < count && 4 + 8 * i + 8 <= table_.size(); ++i) {
      const uint8_t* entry = &table_[4 + 8 * i];
      const uint16_t platform = Be16(entry);
      const uint16_t encoding = Be16(entry + 2);
      const int entryRank = platform == 3 && encoding == 1 ? 2 : platform == 1 && encoding == 0;
      if (entryRank > rank) {
        rank = entryRank;
        chosen = Be32(entry + 4);
      }
    }
    if (rank == 0 || chosen + 4 > table_.size()) return false;
    offset_ = chosen;
    format_ = Be16(&table_[offset_]);
    return format_ == 0 || format_ == 4;
  }

  // The glyph of `code`, 0 when the map has none.
  uint32_t Glyph(uint32_t code) const {
    const size_t size = table_.size();
    if (format_ == 0) {
      return code < 256 && offset_ + 6 + code < size ? table_[offset_ + 6 + code] : 0;
    }
    if (offset_ + 14 > size || code > 0xFFFF) return 0;
    const uint32_t segments = Be16(&table_[offset_ + 6]) / 2;
    const size_t ends = offset_ + 14;
    const size_t starts = ends + 2 * segments + 2;
    const size_t deltas = starts + 2 * segments;
    const size_t ranges = deltas + 2 * segments;
    if (ranges + 2 * segments > size) return 0;
    for (uint32_t i = 0; i < segments; ++i) {
      if (code > Be16(&table_[ends + 2 * i])) continue;
      const uint16_t start = Be16(&table_[starts + 2 * i]);
      if (code < start) return 0;
      const uint16_t delta = Be16(&table_[deltas + 2 * i]);
      const uint16_t range = Be16(&table_[ranges + 2 * i]);
      if (range == 0) return static_cast<uint16_t>(code + delta);
      const size_t at = ranges + 2 * i + range + 2 * (code - start);
      if (at + 2 > size) return 0;
      const uint16_t glyph = Be16(&table_[at]);
      return glyph == 0 ? 0 : static_cast<uint16_t>(glyph + delta);
    }
    return 0;
  }

 private:
  std::vector<uint8_t> table_;
  size_t offset_ = 0;
  uint16_t format_ = 0;
};

}  // namespace PsText

// What one job keeps of a TrueType font it sent as Type 42 or Type 1.
struct GPostScriptTrueTypeFont {
  // The record's kind: Type 1 or Type 42.
  int32_t kind = 0;
  std::vector<uint8_t> glyf;
  // Advances and left side bearings ('hmtx', the first `longMetrics` glyphs
  // with both) and the design units per em, for Type 1 charstrings.
  std::vector<uint8_t> hmtx;
  uint32_t longMetrics = 0;
  int32_t unitsPerEm = 2048;
  // Glyph offsets in 'glyf' (glyph count + 1 of them).
  std::vector<uint32_t> loca;
  // The start of each 'glyf' string; the last entry is the table's end.
  std::vector<uint32_t> chunks;
  PsText::GCharacterMap map;
  bool glyphIndexes = false;
  // The strings the tables before 'glyf' take; the 'glyf' strings follow.
  int32_t tableStrings = 1;
  // Per sub-font: the glyph of each code (the sub-font is defined once it
  // has them), and the glyphs (Type 42) or codes (Type 1) already sent.
  std::map<int32_t, std::vector<uint32_t>> codes;
  std::map<int32_t, std::set<uint32_t>> sent;
};

// What one job keeps of a bitmap font it sent as Type 3: the sub-fonts
// defined and, per sub-font, the codes whose glyphs were sent.
struct GPostScriptBitmapFont {
  std::map<int32_t, std::set<uint32_t>> sent;
};

struct GPostScriptTextState {
  GPostScriptFontCache cache;
  int32_t fontCounter = 0;
  // The next use stamp: a record takes it when one of its fonts is defined
  // or shows text, so that the font unused longest is the first evicted.
  int32_t useStamp = 0;
  bool type42Written = false;
  bool type1Written = false;
  bool type3Written = false;
  // Set by text in East Asian character sets: Type 3 fonts are defined and
  // their glyphs sent afresh on each page.
  bool type3CleanUp = false;
  std::set<int32_t> encodingsWritten;
  std::map<int32_t, std::unique_ptr<GPostScriptTrueTypeFont>> trueType;
  std::map<int32_t, GPostScriptBitmapFont> bitmaps;
};
