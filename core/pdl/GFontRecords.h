// The download-record bookkeeping the back ends share: naming a new record
// and handing it to its font, making room in the printer's memory, deciding
// which characters of a text still have to go, the placeholder glyph of a
// Japanese font, and the components of a composite TrueType glyph.
#pragma once

#include <cstdint>
#include <vector>

class GDownloadedFontBase;
class GDownloadedFontCacheBase;
class GFontBase;
class GMemoryBudget;
class GTextString;
class GTTFont;

// Hands `record` to `font` to keep (SetDownloadedFont). A font that does not
// keep it leaves the record deleted and answers null; otherwise the record.
GDownloadedFontBase* AttachDownloadedFont(GFontBase& font, GDownloadedFontBase* record);

// Gives a new record its `kind`, the name "<number>BM<face name>" for a
// bitmap font (kind 2) or "<number>TT<face name>" for the TrueType kinds, and
// `downloadId`, then attaches it to `font` as AttachDownloadedFont does.
GDownloadedFontBase* NameDownloadedFont(GFontBase& font, GDownloadedFontBase* record, int32_t kind,
                                        int32_t number, int32_t downloadId);

// Evicts the cache's least recently used fonts until `budget` has `needed`
// bytes free or nothing is left to evict. A null cache evicts nothing.
void MakeRoomForFonts(const GMemoryBudget& budget, GDownloadedFontCacheBase* cache, int64_t needed);

// How many of the first `length` characters of `codes` the record has not
// downloaded. When there are some and the font cannot hold them beside the
// characters it has (its font number, read unsigned, below the sum), the
// record is released, so the printer forgets the font and every character
// goes again: the answer is then `length`.
int64_t CharsToDownload(GDownloadedFontBase& record, const GTextString& codes, uint32_t length);

// The placeholder glyph a Japanese font (charset code 17) carries from its
// download on: code 165 for a record with download ID 2 or 17, 0xFF65 for
// one with Unicode. The code is marked downloaded in the record and written
// to `*code`; the answer is its glyph in `font`, 0 for none (and for a font
// of any other charset).
uint32_t JapanesePlaceholderGlyph(GTTFont& font, GDownloadedFontBase& record, uint16_t* code);

// The component glyphs a composite TrueType glyph's records name, read only
// inside its `length` bytes; empty for a simple glyph.
std::vector<uint32_t> CompositeComponents(const uint8_t* data, uint32_t length);

// True when a TrueType glyph's `length` bytes hold what its header claims: a
// simple glyph's contour ends and instructions lie inside them (a composite
// glyph's components are read by CompositeComponents). An interpreter that
// takes a glyph claiming thousands of contours in a few bytes may run out of
// memory on the whole job.
bool GlyphFitsItsData(const uint8_t* data, uint32_t length);
