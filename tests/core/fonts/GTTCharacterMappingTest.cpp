// Character mapping and vertical substitution of GTTFontFileImpBase.
#include <gtest/gtest.h>

#include <memory>

#include "fonts/GTTFontFileImpBase.h"
#include "fonts/GTTFontFileUser.h"
#include "tests/core/fonts/TTFontBuilder.h"

using namespace ttbuild;

namespace {

// Builds a font with just enough tables for character mapping. The glyph count of 500 is the limit
// that the glyph-index test probes with 499 and 500.
Bytes MinimalTables(const Bytes& cmap, const Bytes& os2,
                    std::vector<std::pair<std::string, Bytes>> extra = {}) {
  std::vector<std::pair<std::string, Bytes>> tables = {
      {"head", Head(0, 0, 1, 1, 0)}, {"maxp", Maxp(500)}, {"OS/2", os2}};
  // An empty cmap leaves the table out altogether, which is not the same as a table of length 0.
  if (!cmap.empty()) tables.push_back({"cmap", cmap});
  for (auto& table : extra) tables.push_back(std::move(table));
  return BuildFont(tables);
}

// A format 2 subtable: single bytes 0x20-0x7E map to 1 + (code - 0x20) and
// lead byte 0x81 starts two-byte codes whose second byte 0x40-0x42 maps to
// 200, 201, 0 (a zero entry).
Bytes Format2() {
  Bytes b;
  U16(b, 2);
  U16(b, 0);  // length (not used)
  U16(b, 0);
  // subHeaderKeys: all 0 except 0x81 -> subheader 1 (offset 8).
  for (int i = 0; i < 256; ++i) U16(b, i == 0x81 ? 8 : 0);
  // Subheader 0: firstCode 0x20, 95 entries, delta 0, range offset to array.
  // Subheader 1: firstCode 0x40, 3 entries, delta 100.
  const size_t sub0 = b.size();
  // The last word of each subheader is its range offset. It is written as 0 here and patched
  // below, once the positions of the arrays are known.
  U16(b, 0x20);
  U16(b, 95);
  U16(b, 0);
  U16(b, 0);
  U16(b, 0x40);
  U16(b, 3);
  U16(b, 100);
  U16(b, 0);
  const size_t array0 = b.size();
  for (int i = 0; i < 95; ++i) U16(b, 1 + i);
  const size_t array1 = b.size();
  // The delta of 100 is added to entries other than zero: 100 and 101 become 200 and 201, while
  // the 0 stays 0 and does not become 100.
  U16(b, 100);
  U16(b, 101);
  U16(b, 0);
  // A range offset counts from its own position. Subheader 0 starts at 518 and its array at 534,
  // so the word at 524 holds 10; for subheader 1 the word at 532 holds 724 - 532 = 192.
  Put16(b, sub0 + 6, static_cast<uint32_t>(array0 - (sub0 + 6)));
  Put16(b, sub0 + 14, static_cast<uint32_t>(array1 - (sub0 + 14)));
  return b;
}

// The "mort" layout the reader accepts, substituting (glyph, substitute).
Bytes Mort(const std::vector<std::pair<uint16_t, uint16_t>>& units) {
  // The fixed part takes 76 bytes and the glyph pairs are appended after it. Bytes that neither a
  // run nor the count covers stay 0.
  Bytes b(76, 0);
  // Each row begins with the offset at which its bytes go. Shorter rows are filled up with zeros,
  // so lengths tells how many bytes of a row count.
  const uint8_t runs[][17] = {
      {0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1},
      {16, 0, 3, 0, 1, 0, 3, 0, 0, 0, 0, 0, 1},
      {28, 0xFF, 0xFF, 0xFF, 0xFF, 0, 3, 0, 1, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFE},
      {44, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {58, 0x80, 4, 0, 0, 0, 1, 0, 6, 0, 4}};
  const int lengths[] = {12, 12, 16, 12, 10};
  for (int r = 0; r < 5; ++r) {
    for (int i = 0; i < lengths[r]; ++i) b[runs[r][0] + i] = runs[r][1 + i];
  }
  // The number of pairs is stored at offset 68, just behind the last run, which covers 58 to 67.
  Put16(b, 68, static_cast<uint32_t>(units.size()));
  for (const auto& [glyph, substitute] : units) {
    U16(b, glyph);
    U16(b, substitute);
  }
  return b;
}

// A GSUB with one "vert" feature over the given lookups; each lookup has a
// type and one subtable's bytes (its coverage offset relative to the subtable).
Bytes Gsub(const std::vector<std::pair<uint16_t, Bytes>>& lookups) {
  Bytes b;
  U32(b, 0x00010000);
  // The script list offset stays 0, so a substitution found in this table cannot have come through
  // a script.
  U16(b, 0);   // script list
  U16(b, 10);  // feature list
  U16(b, 0);   // lookup list, patched below
  // Feature list at 10: one record, then the feature table.
  U16(b, 1);
  Tag(b, "vert");
  // Counted from the start of the feature list: 2 bytes of count and a 6-byte record put the
  // feature table at 10 + 8 = 18.
  U16(b, 8);
  U16(b, 0);
  U16(b, static_cast<uint32_t>(lookups.size()));
  // The feature names the lookups in the order given, which the cases with two lookups depend on.
  for (size_t i = 0; i < lookups.size(); ++i) U16(b, static_cast<uint32_t>(i));
  const size_t list = b.size();
  // The lookup list follows the feature table, whose length depends on the number of lookups. With
  // one lookup it starts at 18 + 4 + 2 = 24.
  Put16(b, 8, static_cast<uint32_t>(list));
  U16(b, static_cast<uint32_t>(lookups.size()));
  // Lookup offsets count from the start of the list, so the first lookup lies behind the count and
  // all the offsets: at 4 for one lookup, at 6 for two.
  size_t next = 2 + 2 * lookups.size();
  for (const auto& lookup : lookups) {
    U16(b, static_cast<uint32_t>(next));
    next += 8 + lookup.second.size();
  }
  for (const auto& [type, subtable] : lookups) {
    // Type, flags, subtable count and subtable offset take 8 bytes, which is both the offset
    // written last and the 8 added to next above.
    U16(b, type);
    U16(b, 0);
    U16(b, 1);
    U16(b, 8);
    b.insert(b.end(), subtable.begin(), subtable.end());
  }
  return b;
}

// Format 1 substitution: the coverage starts at 6, right after the three header words, and lists
// single glyphs. A negative delta is stored modulo 65536, so -9 becomes 0xFFF7.
Bytes SingleDelta(int16_t delta, std::vector<uint16_t> glyphs) {
  Bytes b;
  U16(b, 1);
  U16(b, 6);
  U16(b, static_cast<uint16_t>(delta));
  U16(b, 1);
  U16(b, static_cast<uint32_t>(glyphs.size()));
  for (uint16_t g : glyphs) U16(b, g);
  return b;
}

// Format 2 substitution over one coverage range [start, end].
Bytes SingleList(uint16_t start, uint16_t end, const std::vector<uint16_t>& substitutes) {
  Bytes b;
  U16(b, 2);
  // The coverage follows the substitutes: with three of them it starts at 6 + 6 = 12.
  U16(b, static_cast<uint32_t>(6 + 2 * substitutes.size()));
  U16(b, static_cast<uint32_t>(substitutes.size()));
  for (uint16_t s : substitutes) U16(b, s);
  U16(b, 2);
  U16(b, 1);
  U16(b, start);
  U16(b, end);
  // The coverage index of the range's first glyph. Glyph 21 in the range 20 to 22 has index 1 and
  // so takes the second substitute.
  U16(b, 0);
  return b;
}

}  // namespace

// Every code of the Basic Multilingual Plane maps as FreeType maps it.
TEST(GTTCharacterMappingTest, DejaVuBmpMatchesFreeType) {
  for (const char* name : {"DejaVuSans.ttf", "DejaVuSerif-Italic.ttf", "DejaVuSansMono-Bold.ttf"}) {
    SCOPED_TRACE(name);
    const std::string path = std::string(kDejaVuDir) + name;
    std::unique_ptr<GTTFontFileUser> reader(
        GTTFontFileUser::Open(RWWString(std::u16string(path.begin(), path.end())), 1, nullptr));
    ASSERT_NE(reader, nullptr);
    FreeTypeFace face(path);
    ASSERT_NE(face.get(), nullptr);
    ASSERT_EQ(FT_Select_Charmap(face.get(), FT_ENCODING_UNICODE), 0);
    uint32_t mapped = 0;
    // The counter is wider than 16 bits because a uint16_t would wrap to 0 after 0xFFFF and the
    // loop would not end.
    for (uint32_t code = 0; code <= 0xFFFF; ++code) {
      const uint32_t glyph = reader->CharToGlyph(nullptr, 0, code, 16);
      ASSERT_EQ(glyph, FT_Get_Char_Index(face.get(), code)) << "code " << code;
      mapped += glyph != 0;
    }
    // Guards against a run in which both sides map nearly everything to 0 and so agree without
    // showing anything.
    EXPECT_GT(mapped, 1000u);
  }
}

TEST(GTTCharacterMappingTest, GlyphIndexSetPassesCodesBelowTheGlyphCount) {
  GTTFontFileUser reader(1, MinimalTables({}, Os2(0x20, 0x7E, 0)), "no cmap");
  EXPECT_EQ(reader.CharToGlyph(nullptr, 0, 499, 1), 499u);
  // Asked between the two lookups, since it is the code beyond the glyph count that calls for the
  // cmap.
  EXPECT_EQ(reader.IsTableCached(GTTFontFileImpBase::kCmap), 0) << "cmap was not read";
  EXPECT_EQ(reader.CharToGlyph(nullptr, 0, 500, 1), 0u) << "past the count needs a cmap";
}

TEST(GTTCharacterMappingTest, SymbolFontsMapThroughTheF000Page) {
  // The delta works modulo 65536 and takes 0xF020 to glyph 3, so 0xF041 gives 3 + 0x21 = 36. The
  // code 0x41 reaches that glyph only when it is moved up to the F000 page, and 0xF041 must not be
  // moved again.
  const Bytes cmap = Cmap({{3, 0, Format4({{0xF020, 0xF0FF, static_cast<uint16_t>(3 - 0xF020)}})}});
  GTTFontFileUser reader(1, MinimalTables(cmap, Os2(0xF020, 0xF0FF, 0)), "symbol");
  EXPECT_EQ(reader.CharToGlyph(nullptr, 0, 0x41, 3), 3u + 0x21);
  EXPECT_EQ(reader.CharToGlyph(nullptr, 0, 0x41, 16), 3u + 0x21);
  EXPECT_EQ(reader.CharToGlyph(nullptr, 0, 0xF041, 3), 3u + 0x21);
}

TEST(GTTCharacterMappingTest, SubtableChoiceFollowsThePreferenceList) {
  // The three subtables map the same code to 10, 20 and 30, so the glyph returned tells which of
  // them was used.
  const Bytes unicode = Format4({{0x41, 0x41, static_cast<uint16_t>(10 - 0x41)}});
  const Bytes symbol = Format4({{0x41, 0x41, static_cast<uint16_t>(20 - 0x41)}});
  const Bytes sjis = Format4({{0x41, 0x41, static_cast<uint16_t>(30 - 0x41)}});
  struct Case {
    const char* edge;
    std::vector<CmapRecord> records;
    int32_t charset;
    uint16_t encoding;
  } cases[] = {
      {"symbol and Unicode, set 4", {{3, 0, symbol}, {3, 1, unicode}}, 4, 1},
      {"symbol and Unicode, set 3", {{3, 1, unicode}, {3, 0, symbol}}, 3, 0},
      {"Unicode before Shift-JIS, set 17", {{3, 1, unicode}, {3, 2, sjis}}, 17, 2},
      {"Shift-JIS before Unicode, set 17", {{3, 2, sjis}, {3, 1, unicode}}, 17, 2},
      {"other platforms ignored", {{0, 3, unicode}, {1, 0, symbol}, {3, 1, unicode}}, 16, 1},
      {"unlisted encoding kept when alone", {{3, 10, unicode}}, 16, 10},
  };
  for (const Case& c : cases) {
    const Bytes cmap = Cmap(c.records);
    // The reader has no tables of its own; the choice is made from the cmap bytes passed in.
    GTTFontFileUser reader(1, {}, "none");
    GTTFontFileImpBase::CmapChoice choice;
    reader.SelectCmapSubtable(cmap.data(), static_cast<uint32_t>(cmap.size()), c.charset, &choice);
    EXPECT_EQ(choice.found, 1) << c.edge;
    EXPECT_EQ(choice.encodingId, c.encoding) << c.edge;
    EXPECT_EQ(choice.format, 4) << c.edge;
  }
  // Set 17 text meets the Shift-JIS subtable unchanged.
  const Bytes cmap = Cmap({{3, 1, unicode}, {3, 2, sjis}});
  GTTFontFileUser reader(1, MinimalTables(cmap, Os2(0x20, 0x7E, 0)), "sjis");
  EXPECT_EQ(reader.CharToGlyph(nullptr, 0, 0x41, 17), 30u);
  // A record pointing past the table is skipped.
  Bytes broken = Cmap({{3, 1, unicode}});
  // Byte 8 begins the 32-bit offset of the first record, so this sets its upper half and moves the
  // subtable far beyond the end of the table.
  Put16(broken, 8, 0x7FFF);
  GTTFontFileImpBase::CmapChoice choice;
  reader.SelectCmapSubtable(broken.data(), static_cast<uint32_t>(broken.size()), 16, &choice);
  EXPECT_EQ(choice.found, 0);
}

TEST(GTTCharacterMappingTest, Format2AndFormat4Lookups) {
  const Bytes f2 = Format2();
  struct Case {
    const char* edge;
    uint32_t code;
    uint32_t glyph;
  } format2[] = {
      {"first single byte", 0x20, 1},
      {"last single byte", 0x7E, 95},
      {"below firstCode", 0x1F, 0},
      {"two bytes, delta added", 0x8140, 200},
      {"two bytes, second entry", 0x8141, 201},
      {"zero array entry", 0x8142, 0},
      {"past entryCount", 0x8143, 0},
      {"lead byte without subheader looks itself up", 0x4141, 0x22},
      {"beyond 16 bits", 0x10020, 0},
  };
  // The pointer skips format, length and language, so the lookup starts at the subheader keys, and
  // the length passed is shorter by the same 6 bytes.
  for (const Case& c : format2) {
    EXPECT_EQ(GTTFontFileImpBase::MapFormat2(f2.data() + 6, f2.size() - 6, c.code), c.glyph)
        << c.edge;
  }
  // The entry for 0x8141 lies 720 bytes into this data, so the keys and subheaders are still
  // present but the entry itself is cut off.
  EXPECT_EQ(GTTFontFileImpBase::MapFormat2(f2.data() + 6, 600, 0x8141), 0u) << "truncated";

  // The second delta wraps: 0x105 is 261, and 261 + 65330 = 65591, which is 55 modulo 65536.
  const Bytes f4 = Format4({{0x30, 0x39, 5}, {0x100, 0x1FF, static_cast<uint16_t>(-0x100 + 50)}});
  struct Case4 {
    const char* edge;
    uint32_t code;
    uint32_t glyph;
  } format4[] = {
      {"segment start", 0x30, 0x35},
      {"segment end", 0x39, 0x3E},
      {"below the next segment's start", 0x40, 0},
      {"delta wraps", 0x105, 55},
      {"final segment", 0xFFFF, 0},
  };
  for (const Case4& c : format4) {
    EXPECT_EQ(GTTFontFileImpBase::MapFormat4(f4.data() + 6, f4.size() - 6, c.code), c.glyph)
        << c.edge;
  }
  EXPECT_EQ(GTTFontFileImpBase::MapFormat4(f4.data() + 6, 10, 0x30), 0u) << "truncated";
  // A range offset pointing past the table maps to 0.
  Bytes ranged = f4;
  // With the closing 0xFFFF segment there are three segments. The range offsets therefore start
  // after 14 header bytes, three arrays of 6 bytes and 2 bytes of padding, at 34.
  Put16(ranged, 6 + 10 + 3 * 6, 0x2000);
  EXPECT_EQ(GTTFontFileImpBase::MapFormat4(ranged.data() + 6, ranged.size() - 6, 0x30), 0u);
}

TEST(GTTCharacterMappingTest, MortVerticalSubstitutionNeedsTheExactLayout) {
  const Bytes mort = Mort({{7, 70}, {8, 80}});
  EXPECT_EQ(GTTFontFileImpBase::MortVertical(mort.data(), static_cast<uint32_t>(mort.size()), 8),
            80u);
  EXPECT_EQ(GTTFontFileImpBase::MortVertical(mort.data(), static_cast<uint32_t>(mort.size()), 9),
            9u);
  // The count still says two pairs, but 80 bytes hold only the first. The pair for glyph 8 starts
  // at byte 80.
  EXPECT_EQ(GTTFontFileImpBase::MortVertical(mort.data(), 80, 8), 8u) << "units cut short";
  Bytes changed = mort;
  // Byte 61 lies in the last run, where the accepted layout has 0. The pairs themselves are
  // untouched, so the result of 8 comes from the layout check alone.
  changed[61] = 2;
  EXPECT_EQ(
      GTTFontFileImpBase::MortVertical(changed.data(), static_cast<uint32_t>(changed.size()), 8),
      8u);

  // Through CharToGlyph: a mismatching "mort" wins over a "GSUB" that would
  // substitute.
  const Bytes cmap = Cmap({{3, 1, Format4({{0x41, 0x41, static_cast<uint16_t>(8 - 0x41)}})}});
  // Turns glyph 8 into 108, while the "mort" table gives 80 and no substitution leaves 8, so each
  // result below names its source.
  const Bytes gsub = Gsub({{1, SingleDelta(100, {8})}});
  GTTFontFileUser withMort(
      1, MinimalTables(cmap, Os2(0x20, 0x7E, 0), {{"mort", mort}, {"GSUB", gsub}}), "m");
  EXPECT_EQ(withMort.CharToGlyph(nullptr, 1, 0x41, 16), 80u);
  EXPECT_EQ(withMort.CharToGlyph(nullptr, 0, 0x41, 16), 8u);
  GTTFontFileUser badMort(
      1, MinimalTables(cmap, Os2(0x20, 0x7E, 0), {{"mort", changed}, {"GSUB", gsub}}), "b");
  EXPECT_EQ(badMort.CharToGlyph(nullptr, 1, 0x41, 16), 8u);
  GTTFontFileUser onlyGsub(1, MinimalTables(cmap, Os2(0x20, 0x7E, 0), {{"GSUB", gsub}}), "g");
  EXPECT_EQ(onlyGsub.CharToGlyph(nullptr, 1, 0x41, 16), 108u);
}

TEST(GTTCharacterMappingTest, GsubVerticalSingleSubstitutions) {
  // In the last case the second lookup alone would give 13. The expected 8 shows that a first
  // lookup of another type ends the search, whereas one that merely does not cover the glyph lets
  // it go on.
  struct Case {
    const char* edge;
    Bytes gsub;
    uint32_t glyph;
    uint32_t expected;
  } cases[] = {
      {"format 1 delta", Gsub({{1, SingleDelta(5, {3, 8})}}), 8, 13},
      {"format 1 delta wraps", Gsub({{1, SingleDelta(-9, {8})}}), 8, 0xFFFF},
      {"format 1 not covered", Gsub({{1, SingleDelta(5, {3})}}), 8, 8},
      {"format 2 range", Gsub({{1, SingleList(20, 22, {120, 121, 122})}}), 21, 121},
      {"second lookup covers", Gsub({{1, SingleDelta(5, {3})}, {1, SingleList(8, 8, {99})}}), 8,
       99},
      {"first lookup of type 4", Gsub({{4, SingleDelta(5, {8})}, {1, SingleDelta(5, {8})}}), 8, 8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GTTFontFileImpBase::GsubVertical(c.gsub.data(), static_cast<uint32_t>(c.gsub.size()),
                                               c.glyph),
              c.expected)
        << c.edge;
    // Every truncation of the table leaves the glyph as it was or finds the
    // same substitute, and never reads past the given length.
    for (uint32_t cut = 0; cut < c.gsub.size(); ++cut) {
      // A copy of exactly cut bytes makes the allocation end at the cut, so a memory checker can
      // notice a read beyond it, which a short length over the full table would hide.
      Bytes part(c.gsub.begin(), c.gsub.begin() + cut);
      const uint32_t got = GTTFontFileImpBase::GsubVertical(part.data(), cut, c.glyph);
      EXPECT_TRUE(got == c.glyph || got == c.expected) << c.edge << " cut " << cut;
    }
  }
  Bytes version = Gsub({{1, SingleDelta(5, {8})}});
  // Makes the major version 2. The lookup itself would still turn 8 into 13, so the unchanged
  // glyph shows that the version is checked.
  version[1] = 2;
  EXPECT_EQ(
      GTTFontFileImpBase::GsubVertical(version.data(), static_cast<uint32_t>(version.size()), 8),
      8u);
}
