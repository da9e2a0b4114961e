// Character-code mapping of GTTFontFileImpBase: the "cmap" subtable choice,
// formats 2 and 4, and the vertical substitutions of "mort" and "GSUB".
// Every read is checked against the table it comes from; a check that fails
// gives glyph 0 (mapping) or the glyph unchanged (vertical substitution).

#include <cstring>
#include <memory>

#include "fonts/GTTBytesPriv.h"
#include "fonts/GTTFontFileImpBase.h"
#include "fonts/GUnicodeConverterBase.h"
#include "foundation/GByteBuffer.h"

namespace {

constexpr uint16_t kPlatformWindows = 3;
constexpr uint16_t kEncodingSymbol = 0;
constexpr uint16_t kEncodingUnicode = 1;

// Encoding IDs in falling order of preference; only the first `count` entries are valid.
struct Preference {
  uint16_t encodings[2];
  uint32_t count;
};

// The character sets with an encoding of their own prefer that subtable, which takes their codes
// as they are, and fall back to Unicode (1), for which CharToGlyph has to convert the code. Set 3
// asks for the symbol encoding only, and all others for Unicode only.
Preference PreferenceFor(int32_t charset) {
  switch (charset) {
    case 3:
      return {{0, 0}, 1};
    case 17:
      return {{2, 1}, 2};
    case 18:
    case 19:
      return {{3, 1}, 2};
    case 20:
    case 21:
      return {{5, 1}, 2};
    case 22:
      return {{6, 1}, 2};
    case 23:
      return {{4, 1}, 2};
    default:
      return {{1, 0}, 1};
  }
}

// Position of the encoding in the preference list; unlisted ones rank last.
uint32_t RankOf(const Preference& preference, uint16_t encoding) {
  // For charset 17 encoding 2 ranks 0, encoding 1 ranks 1 and any other ranks 2.
  for (uint32_t i = 0; i < preference.count; ++i) {
    if (preference.encodings[i] == encoding) return i;
  }
  return preference.count;
}

// The driver's character set of a Windows encoding ID, 0 when none.
int32_t CharsetOfEncoding(uint16_t encoding) {
  // Reverses the first choices of PreferenceFor. Where two sets share an encoding one of them
  // stands for both: 3 gives 18 and 5 gives 21.
  switch (encoding) {
    case 2:
      return 17;
    case 3:
      return 18;
    case 4:
      return 23;
    case 5:
      return 21;
    case 6:
      return 22;
    default:
      return 0;
  }
}

// Conversions between the driver's character sets and Unicode through the
// process's Unicode converter; 0 (failure) without a converter, for codes
// beyond 16 bits, and when a nonzero code has no counterpart.
int32_t ConvertToUnicode(uint32_t code, int32_t charset, uint32_t* unicode) {
  GUnicodeConverterBase* converter = GUnicodeConverterBase::Instance();
  if (converter == nullptr || code > 0xFFFF) return 0;
  const uint16_t result = converter->ToUnicode(static_cast<uint16_t>(code), charset);
  // The converter's 0 means "no counterpart" except for code 0, which maps to itself. The output
  // is written only on success.
  if (result == 0 && code != 0) return 0;
  *unicode = result;
  return 1;
}
// The opposite direction, needed when a Unicode code meets a subtable in another Windows encoding.
int32_t ConvertFromUnicode(uint32_t unicode, int32_t charset, uint32_t* code) {
  GUnicodeConverterBase* converter = GUnicodeConverterBase::Instance();
  if (converter == nullptr || unicode > 0xFFFF) return 0;
  const uint16_t result = converter->FromUnicode(static_cast<uint16_t>(unicode), charset);
  if (result == 0 && unicode != 0) return 0;
  *code = result;
  return 1;
}

// Owns a buffer from GetTable.
using GBufferHolder = std::unique_ptr<GByteBuffer>;

// The fixed layout of a "mort" table with one non-contextual vertical
// substitution: (offset, bytes) runs.
struct MortRun {
  // Offset from the start of the table. Only the first `length` bytes are compared; the rest of
  // the array is filler.
  uint32_t offset;
  uint8_t length;
  uint8_t bytes[16];
};
// The runs leave out bytes 12 to 15, 56 to 57 and 68 to 75, so these may differ between fonts;
// MortVertical reads its pair count from byte 68.
constexpr MortRun kMortLayout[] = {
    {0, 12, {0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1}},
    {16, 12, {0, 3, 0, 1, 0, 3, 0, 0, 0, 0, 0, 1}},
    {28, 16, {0xFF, 0xFF, 0xFF, 0xFF, 0, 3, 0, 1, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFE}},
    {44, 12, {0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {58, 10, {0x80, 4, 0, 0, 0, 1, 0, 6, 0, 4}},
};
// Offset of the first glyph pair, just past the fixed part.
constexpr uint32_t kMortUnits = 76;

// The coverage index of `glyph` in the coverage table at `at`, or -1.
int64_t CoverageIndex(const uint8_t* table, uint32_t length, uint32_t at, uint32_t glyph,
                      bool* broken) {
  // `broken` tells an unreadable table from a glyph that is merely not covered: GsubVertical gives
  // up on the first but tries the next subtable on the second.
  if (!GFitsIn(at, 4, length)) {
    *broken = true;
    return -1;
  }
  const uint16_t format = GReadBigU16(table + at);
  const uint16_t count = GReadBigU16(table + at + 2);
  if (format == 1) {
    // The 64-bit constants keep the sum from wrapping when `at` is close to the 32-bit limit.
    if (!GFitsIn(at + 4ull, 2ull * count, length)) {
      *broken = true;
      return -1;
    }
    // Format 1 is a plain list of glyphs, and the position in it is the coverage index.
    for (uint32_t i = 0; i < count; ++i) {
      if (GReadBigU16(table + at + 4 + 2 * i) == glyph) return i;
    }
    return -1;
  }
  if (format == 2) {
    if (!GFitsIn(at + 4ull, 6ull * count, length)) {
      *broken = true;
      return -1;
    }
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* range = table + at + 4 + 6 * i;
      const uint16_t start = GReadBigU16(range);
      const uint16_t end = GReadBigU16(range + 2);
      // Each range carries the coverage index of its first glyph: for 100 to 110 starting at index
      // 5, glyph 103 gives 8.
      if (glyph >= start && glyph <= end) return GReadBigU16(range + 4) + (glyph - start);
    }
    return -1;
  }
  // An unknown format counts as "not covered", not as broken, so the caller goes on to its next
  // subtable.
  return -1;
}

}  // namespace

// Walks the 8-byte encoding records after the 4-byte header and keeps the Windows record of the
// best rank. An encoding outside the preference list is still taken when nothing better turns up,
// so CharToGlyph must look at the encoding actually chosen. Without any usable record `found`
// stays unset.
void GTTFontFileImpBase::SelectCmapSubtable(const uint8_t* cmap, uint32_t length, int32_t charset,
                                            CmapChoice* choice) {
  *choice = CmapChoice{};
  if (cmap == nullptr || length < 4) return;
  const Preference preference = PreferenceFor(charset);
  const uint32_t count = GReadBigU16(cmap + 2);
  uint32_t currentRank = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t at = 4ull + 8ull * i;
    // A table cut short ends the search but keeps a choice already made.
    if (!GFitsIn(at, 8, length)) break;
    const uint8_t* record = cmap + at;
    const uint16_t platform = GReadBigU16(record);
    const uint16_t encoding = GReadBigU16(record + 2);
    const uint32_t offset = GReadBigU32(record + 4);
    // Only the two bytes of the format word are checked here; CharToGlyph checks the rest of the
    // subtable header.
    if (platform != kPlatformWindows || !GFitsIn(offset, 2, length)) continue;
    const uint32_t rank = RankOf(preference, encoding);
    // Among records of equal rank the first one wins.
    if (choice->found && rank >= currentRank) continue;
    choice->found = 1;
    choice->format = GReadBigU16(cmap + offset);
    choice->offset = offset;
    choice->platformId = platform;
    choice->encodingId = encoding;
    currentRank = rank;
    if (rank == 0) break;
  }
}

// Works in stages: choose a cmap subtable, bring the code into that subtable's encoding, map it to
// a glyph, and for vertical text replace the glyph by its vertical form. A stage that cannot go on
// before the vertical one answers glyph 0.
uint32_t GTTFontFileImpBase::CharToGlyph(void* font, int32_t vertical, uint32_t code,
                                         int32_t charset) {
  if (charset == kCharsetGlyphIndex) {
    GByteBuffer* maxpRaw = nullptr;
    GetTable(font, kMaxp, 1, &maxpRaw);
    GBufferHolder maxp(maxpRaw);
    // The glyph count stands at byte 4 of "maxp". Without a readable count the index is taken as
    // given; an index at or beyond the count falls through to the cmap lookup.
    if (maxp == nullptr || maxp->GetLength() < 6) return code;
    if (code < GReadBigU16(maxp->GetData() + 4)) return code;
  }
  GByteBuffer* os2Raw = nullptr;
  GetTable(font, kOs2, 1, &os2Raw);
  GBufferHolder os2(os2Raw);
  GByteBuffer* cmapRaw = nullptr;
  GetTable(font, kCmap, 1, &cmapRaw);
  GBufferHolder cmap(cmapRaw);
  // The first and last character fields read below end at byte 68 of "OS/2".
  if (os2 == nullptr || cmap == nullptr || os2->GetLength() < 68) return 0;

  CmapChoice choice;
  SelectCmapSubtable(cmap->GetData(), cmap->GetLength(), charset, &choice);
  if (!choice.found) return 0;

  const uint16_t firstChar = GReadBigU16(os2->GetData() + 64);
  const uint16_t lastChar = GReadBigU16(os2->GetData() + 66);
  // The top four bits of the first character show where the font keeps its codes, such as 0xF000
  // for a symbol font starting at 0xF020.
  const uint32_t high = firstChar & 0xF000u;
  uint32_t c = code;
  if (choice.platformId == kPlatformWindows && choice.encodingId == kEncodingSymbol) {
    if (high != 0) {
      // Moves a one-byte code into the font's own range: with `high` 0xF000, code 0x41 becomes
      // 0xF041. Larger codes are taken as already complete.
      if (c < 256) c |= high;
    } else if (lastChar >= 256 && charset != kCharsetUnicode) {
      // Here the font's characters start low but reach past one byte, so the subtable is looked up
      // by Unicode value. If neither branch applies, the code is used unchanged.
      if (!ConvertToUnicode(code, charset, &c)) return 0;
    }
  } else if (choice.platformId == kPlatformWindows && choice.encodingId == kEncodingUnicode) {
    if (charset == kCharsetUnicode || charset == kCharsetSymbol) {
      // already Unicode (or symbol codes used as they are)
    } else if (high == 0xF000) {
      // A Unicode subtable whose characters start in the 0xF000 range is treated like a symbol
      // one, without any conversion.
      if (c < 256) c |= 0xF000u;
    } else if (!ConvertToUnicode(code, charset, &c)) {
      return 0;
    }
  } else if (charset == kCharsetUnicode) {
    // The subtable uses one of the other encodings. A Unicode code is converted to it first; codes
    // of other character sets skip this branch and go in as they are.
    const int32_t target = CharsetOfEncoding(choice.encodingId);
    if (target == 0 || !ConvertFromUnicode(code, target, &c)) return 0;
  }

  if (!GFitsIn(choice.offset, 6, cmap->GetLength())) return 0;
  // Skips the format, length and language words; the offsets in MapFormat2 and MapFormat4 count
  // from here.
  const uint8_t* data = cmap->GetData() + choice.offset + 6;
  // The limit is the end of the whole cmap table, not the length stated in the subtable.
  const size_t dataLength = cmap->GetLength() - choice.offset - 6;
  uint32_t glyph = 0;
  if (choice.format == 2) {
    glyph = MapFormat2(data, dataLength, c);
  } else if (choice.format == 4) {
    glyph = MapFormat4(data, dataLength, c);
  } else {
    return 0;
  }
  if (!vertical) return glyph;

  GByteBuffer* mortRaw = nullptr;
  GetTable(font, kMort, 1, &mortRaw);
  GBufferHolder mort(mortRaw);
  // A "mort" table settles the matter even when it leaves the glyph unchanged; "GSUB" is asked
  // only when there is no "mort".
  if (mort != nullptr) return MortVertical(mort->GetData(), mort->GetLength(), glyph);
  GByteBuffer* gsubRaw = nullptr;
  GetTable(font, kGsub, 1, &gsubRaw);
  GBufferHolder gsub(gsubRaw);
  if (gsub != nullptr) return GsubVertical(gsub->GetData(), gsub->GetLength(), glyph);
  return glyph;
}

uint32_t GTTFontFileImpBase::MapFormat2(const uint8_t* data, size_t length, uint32_t code) {
  // The subtable opens with 256 two-byte keys, one for each high byte, and the subheaders follow
  // at byte 512.
  if (code > 0xFFFF || !GFitsIn(0, 512, length)) return 0;
  const uint32_t high = code >> 8;
  // A key is the subheader's number times 8, which is already its byte offset.
  const uint32_t key = GReadBigU16(data + 2 * high);
  // Key 0 marks a one-byte character. If the code has a high byte nevertheless, that byte is
  // looked up and the low one ignored: 0x4100 with key 0 looks up 0x41.
  const uint32_t byte = (key == 0 && high != 0) ? high : (code & 0xFF);
  const uint64_t header = 512ull + key;
  if (!GFitsIn(header, 8, length)) return 0;
  const uint16_t firstCode = GReadBigU16(data + header);
  const uint16_t entryCount = GReadBigU16(data + header + 2);
  const int16_t idDelta = GReadBigS16(data + header + 4);
  const uint16_t idRangeOffset = GReadBigU16(data + header + 6);
  // The unsigned wrap lets one comparison cover both ends: byte 0x30 with first code 0x40 gives
  // 0xFFF0, which fails against the entry count.
  const uint16_t index = static_cast<uint16_t>(byte - firstCode);
  if (index >= entryCount) return 0;
  // The range offset counts from its own position, 6 bytes into the subheader.
  const uint64_t at = header + 6 + idRangeOffset + 2ull * index;
  if (!GFitsIn(at, 2, length)) return 0;
  const uint16_t glyph = GReadBigU16(data + at);
  // A stored 0 means a missing glyph and must not have the delta added.
  if (glyph == 0) return 0;
  return static_cast<uint16_t>(glyph + idDelta);
}

uint32_t GTTFontFileImpBase::MapFormat4(const uint8_t* data, size_t length, uint32_t code) {
  if (code > 0xFFFF || !GFitsIn(0, 2, length)) return 0;
  // Clears a stray low bit, so that the segment count and the array offsets derived from it agree.
  const uint32_t segX2 = GReadBigU16(data) & ~1u;
  const uint32_t segments = segX2 / 2;
  // segCountX2, searchRange, entrySelector, rangeShift, then endCode,
  // reservedPad, startCode, idDelta and idRangeOffset.
  if (!GFitsIn(0, 10ull + 4ull * segX2, length)) return 0;
  // For three segments segX2 is 6: end codes at 8, start codes at 16, deltas at 22, range offsets
  // at 28, and the arrays end at 34, the extent just checked.
  const uint32_t endAt = 8;
  const uint32_t startAt = 10 + segX2;
  const uint32_t deltaAt = 10 + 2 * segX2;
  const uint32_t rangeAt = 10 + 3 * segX2;
  // Finds the first segment whose end code is not below the code, which relies on the end codes
  // being in ascending order.
  uint32_t segment = 0;
  while (segment < segments && GReadBigU16(data + endAt + 2 * segment) < code) ++segment;
  if (segment == segments) return 0;
  const uint16_t start = GReadBigU16(data + startAt + 2 * segment);
  // The code lies in the gap before this segment.
  if (code < start) return 0;
  const uint16_t delta = GReadBigU16(data + deltaAt + 2 * segment);
  const uint16_t rangeOffset = GReadBigU16(data + rangeAt + 2 * segment);
  // The delta works modulo 65536: code 0x41 with delta 0xFFE3 gives glyph 0x24.
  if (rangeOffset == 0) return static_cast<uint16_t>(code + delta);
  // The range offset counts from its own slot. With three segments, segment 1 has its slot at 30;
  // an offset of 4 leads to 34, and the third code of the segment reads its glyph at 38.
  const uint64_t at = rangeAt + 2ull * segment + rangeOffset + 2ull * (code - start);
  if (!GFitsIn(at, 2, length)) return 0;
  const uint16_t glyph = GReadBigU16(data + at);
  if (glyph == 0) return 0;
  return static_cast<uint16_t>(glyph + delta);
}

// Does not interpret the table in general: it compares the fixed parts with kMortLayout and then
// searches the pairs behind them. Any other layout leaves the glyph as it is.
uint32_t GTTFontFileImpBase::MortVertical(const uint8_t* mort, uint32_t length, uint32_t glyph) {
  if (mort == nullptr || length <= kMortUnits) return glyph;
  for (const MortRun& run : kMortLayout) {
    if (std::memcmp(mort + run.offset, run.bytes, run.length) != 0) return glyph;
  }
  const uint32_t units = GReadBigU16(mort + 68);
  if (!GFitsIn(kMortUnits, 4ull * units, length)) return glyph;
  for (uint32_t i = 0; i < units; ++i) {
    // Each pair is 4 bytes, the horizontal glyph and then its replacement.
    const uint8_t* unit = mort + kMortUnits + 4 * i;
    if (GReadBigU16(unit) == glyph) return GReadBigU16(unit + 2);
  }
  return glyph;
}

// Follows the offsets from the feature list to the "vert" feature, from there to its lookups and
// their subtables, and lets the first subtable that covers the glyph decide. Scripts and languages
// are not consulted. Each offset is relative to the structure that holds it, so each step adds to
// the previous position and checks the extent before reading.
uint32_t GTTFontFileImpBase::GsubVertical(const uint8_t* gsub, uint32_t length, uint32_t glyph) {
  if (gsub == nullptr || length < 10) return glyph;
  const uint32_t version = GReadBigU32(gsub);
  if (version != 0x00010000 && version != 0x00001000) return glyph;
  const uint32_t featureList = GReadBigU16(gsub + 6);
  const uint32_t lookupList = GReadBigU16(gsub + 8);
  if (!GFitsIn(featureList, 2, length) || !GFitsIn(lookupList, 2, length)) return glyph;

  const uint32_t featureCount = GReadBigU16(gsub + featureList);
  if (!GFitsIn(featureList + 2ull, 6ull * featureCount, length)) return glyph;
  uint64_t feature = 0;
  bool found = false;
  for (uint32_t i = 0; i < featureCount && !found; ++i) {
    // A record is a 4-byte tag and a 2-byte offset from the start of the feature list.
    const uint8_t* record = gsub + featureList + 2 + 6 * i;
    // The first "vert" record wins; later ones are not looked at.
    if (std::memcmp(record, "vert", 4) == 0) {
      feature = featureList + uint64_t{GReadBigU16(record + 4)};
      found = true;
    }
  }
  if (!found || !GFitsIn(feature, 4, length)) return glyph;
  const uint32_t indexCount = GReadBigU16(gsub + feature + 2);
  if (!GFitsIn(feature + 4, 2ull * indexCount, length)) return glyph;

  const uint32_t lookupCount = GReadBigU16(gsub + lookupList);
  if (!GFitsIn(lookupList + 2ull, 2ull * lookupCount, length)) return glyph;
  for (uint32_t i = 0; i < indexCount; ++i) {
    const uint32_t lookupIndex = GReadBigU16(gsub + feature + 4 + 2 * i);
    if (lookupIndex >= lookupCount) return glyph;
    const uint64_t lookup =
        lookupList + uint64_t{GReadBigU16(gsub + lookupList + 2 + 2 * lookupIndex)};
    if (!GFitsIn(lookup, 6, length)) return glyph;
    // Only type 1, the replacement of one glyph by one other, is handled. Any other type ends the
    // whole search instead of being passed over.
    if (GReadBigU16(gsub + lookup) != 1) return glyph;
    const uint32_t subtableCount = GReadBigU16(gsub + lookup + 4);
    if (!GFitsIn(lookup + 6, 2ull * subtableCount, length)) return glyph;
    for (uint32_t j = 0; j < subtableCount; ++j) {
      const uint64_t subtable = lookup + GReadBigU16(gsub + lookup + 6 + 2 * j);
      if (!GFitsIn(subtable, 6, length)) return glyph;
      const uint16_t format = GReadBigU16(gsub + subtable);
      if (format != 1 && format != 2) return glyph;
      const uint64_t coverage = subtable + GReadBigU16(gsub + subtable + 2);
      if (format == 2) {
        const uint32_t substitutes = GReadBigU16(gsub + subtable + 4);
        // Checking the whole substitute array here is what allows the read at the end of the loop
        // to test only the index against the count.
        if (!GFitsIn(subtable + 6, 2ull * substitutes, length)) return glyph;
      }
      bool broken = false;
      // CoverageIndex takes a 32-bit offset, so a larger one is turned away instead of being cut
      // down to a wrong position.
      const int64_t k =
          coverage > UINT32_MAX
              ? -1
              : CoverageIndex(gsub, length, static_cast<uint32_t>(coverage), glyph, &broken);
      if (broken || coverage > UINT32_MAX) return glyph;
      // Not covered here, but a later subtable or lookup may still cover the glyph.
      if (k < 0) continue;
      if (format == 1) {
        // Format 1 adds one delta for all covered glyphs, modulo 65536: glyph 500 with 0xFFFE
        // gives 498.
        return static_cast<uint16_t>(glyph + GReadBigU16(gsub + subtable + 4));
      }
      // Format 2 lists one substitute per coverage index; an index past the list leaves the glyph
      // unchanged.
      if (k >= GReadBigU16(gsub + subtable + 4)) return glyph;
      return GReadBigU16(gsub + subtable + 6 + 2 * k);
    }
  }
  return glyph;
}
