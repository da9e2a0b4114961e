/*
 * Looks after a downloaded font's record and reads the raw glyph data that goes with it.
 * NameDownloadedFont fills in a new record and ends in AttachDownloadedFont, which settles whether
 * it survives. MakeRoomForFonts and CharsToDownload decide what is evicted or sent again.
 * GlyphFitsItsData and CompositeComponents work on big-endian bytes and check the length before
 * they read.
 */
#include "pdl/GFontRecords.h"

#include <cstdio>

#include "fonts/GDownloadedFontBase.h"
#include "fonts/GTTFont.h"
#include "fonts/GTextString.h"
#include "foundation/GMemoryBudget.h"
#include "graphics/GFontBase.h"
#include "rw/RWCString.h"

namespace {

constexpr int32_t kCharsetJapanese = 17;

uint32_t Big16(const uint8_t* p) { return static_cast<uint32_t>(p[0] << 8 | p[1]); }

}  // namespace

GDownloadedFontBase* AttachDownloadedFont(GFontBase& font, GDownloadedFontBase* record) {
  font.SetDownloadedFont(record);
  // Reading the record back shows whether the font kept it. After a null answer the record is
  // gone, so callers must go on with the returned pointer.
  if (font.GetDownloadedFont() != record) {
    delete record;
    return nullptr;
  }
  return record;
}

GDownloadedFontBase* NameDownloadedFont(GFontBase& font, GDownloadedFontBase* record, int32_t kind,
                                        int32_t number, int32_t downloadId) {
  // The longest text, "-2147483648BM", takes 13 characters and a closing zero.
  char text[16];
  std::snprintf(text, sizeof text, kind == GDownloadedFontImpBase::kKindBitmap ? "%dBM" : "%dTT",
                number);
  RWCString name(text);
  name += font.GetFaceName();
  record->SetKind(kind);
  record->SetName(name);
  record->SetDownloadId(downloadId);
  return AttachDownloadedFont(font, record);
}

void MakeRoomForFonts(const GMemoryBudget& budget, GDownloadedFontCacheBase* cache,
                      int64_t needed) {
  while (static_cast<int64_t>(budget.GetAvailable()) < needed) {
    // EvictOldest answers 0 once nothing is left, which ends the loop even when the evictions
    // freed too little.
    if (cache == nullptr || cache->EvictOldest() == 0) break;
  }
}

int64_t CharsToDownload(GDownloadedFontBase& record, const GTextString& codes, uint32_t length) {
  int64_t missing = 0;
  for (uint32_t i = 0; i < length; ++i) missing += record.IsCharDownloaded(codes.GetCharAt(i)) == 0;
  if (missing == 0) return 0;
  // With font number 255, 250 glyphs held and 6 missing, 255 < 256, so the font is released. A
  // missing code that occurs twice in the text counts twice.
  if (static_cast<uint16_t>(record.GetFontNumber()) < missing + record.GetGlyphCount()) {
    record.Release();
    return length;
  }
  return missing;
}

uint32_t JapanesePlaceholderGlyph(GTTFont& font, GDownloadedFontBase& record, uint16_t* code) {
  *code = 0;
  if (font.GetCharsetCode() != kCharsetJapanese) return 0;
  const int32_t id = record.GetDownloadId();
  if (id == kCharsetJapanese || id == GTextString::kEncodingDownloadCode) {
    *code = 165;
    record.MarkCharDownloaded(*code);
    return font.CharToGlyph(*code, kCharsetJapanese);
  }
  if (id == GTextString::kEncodingUnicode) {
    *code = 0xFF65;
    record.MarkCharDownloaded(*code);
    return font.CharToGlyph(*code, GTextString::kEncodingUnicode);
  }
  return 0;
}

bool GlyphFitsItsData(const uint8_t* data, uint32_t length) {
  if (length == 0) return true;
  if (data == nullptr || length < 10) return false;
  const int32_t contours = static_cast<int16_t>(Big16(data));
  if (contours < 0) return contours == -1;
  // The header, a 16-bit end point per contour, the instructions' length and
  // the instructions.
  const uint64_t instructionsAt = 10 + 2 * static_cast<uint64_t>(contours);
  // Two contours put the instructions' length at 10 + 4 = 14, so 16 bytes are needed, and 21 with
  // 5 bytes of instructions.
  if (instructionsAt + 2 > length) return false;
  return instructionsAt + 2 + Big16(data + instructionsAt) <= length;
}

std::vector<uint32_t> CompositeComponents(const uint8_t* data, uint32_t length) {
  std::vector<uint32_t> components;
  if (data == nullptr || length < 10 || static_cast<int16_t>(Big16(data)) >= 0) return components;
  uint32_t at = 10;
  while (at + 4 <= length) {
    const uint32_t flags = Big16(data + at);
    components.push_back(Big16(data + at + 2));
    // The flags give the entry's size: 0x0001 makes the two arguments 16-bit, and 0x0080, 0x0040
    // or 0x0008 adds four, two or one scale values. 0x0020 says another component follows.
    at += 4 + ((flags & 0x0001) != 0 ? 4 : 2);
    if ((flags & 0x0080) != 0) {
      at += 8;
    } else if ((flags & 0x0040) != 0) {
      at += 4;
    } else if ((flags & 0x0008) != 0) {
      at += 2;
    }
    if ((flags & 0x0020) == 0) break;
  }
  return components;
}
