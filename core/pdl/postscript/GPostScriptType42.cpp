// GPostScript's TrueType fonts sent as Type 42 fonts: a sub-font's tables
// go as the strings of its sfnts array with its 'glyf' strings allocated
// empty, and each glyph's outline is put into its string the first time the
// sub-font shows it (a downloaded face sends them all at once).

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "fonts/GTTFont.h"
#include "fonts/GTextString.h"
#include "graphics/GFontBase.h"
#include "pdl/GFontRecords.h"
#include "pdl/postscript/GPostScript.h"
#include "pdl/postscript/GPostScriptTextPriv.h"
#include "pdl/postscript/PsType1.h"
#include "pdl/postscript/PsWriter.h"

using namespace PsText;

namespace {

// Composite glyphs nest no deeper than this.
constexpr int kMaxCompositeDepth = 8;

// The support definitions of Type 42 fonts, written once per document.
constexpr char kType42Definitions[] = R"PS(%%BeginResource: procset KQ_Type42_Support 1.0 0
% the matrix of the fonts text selects: their glyphs turned y down, as the
% page is
/fM [1 0 0 -1 0 0] def
% n -> string: n in decimal, in three digits at least
/t42dg {dup 1000 lt {1000 add 12 string cvs 1 3 getinterval} {12 string cvs} ifelse} bind def
% a b -> string: the two strings joined
/t42cat {1 index length 1 index length add string dup 0 4 index putinterval
 dup 4 -1 roll length 4 -1 roll putinterval} bind def
% index sub -> : the name of the sub-font's base font: "DDL", the index in
% three digits at least (every digit of a larger one) and the sub-font in
% three
/initFont {/T42S exch def /T42I exch def
 /t42newfontname (DDL) T42I t42dg t42cat T42S t42dg t42cat cvn def} bind def
% new base -> : the font text selects, a copy of the base font with room for
% three more entries made with fM, defined and kept here under the new name
/t42mF {findfont dup length 3 add dict begin {1 index /FID ne {def} {pop pop} ifelse} forall
 currentdict end 1 index exch definefont //fM makefont def} bind def
/t42CSB {/CharStrings 266 dict dup /.notdef 0 put def} bind def
/t42BBC {/T42NumChars exch def} bind def
/t42EBC {CharStrings begin T42NumChars {def} repeat end} bind def
/Type42Encoding {/Encoding 256 array def 0 1 255 {Encoding exch dup 10 string cvs
 dup length 1 add string dup 0 (G) putinterval dup 3 -1 roll 1 exch putinterval cvn put} for} bind def
/Type42DictBegin {/PaintType 0 def /FontType 42 def /FontMatrix [1 0 0 1 0 0] def
 /FontBBox [0 0 0 0] def /sfnts} bind def
%%EndResource
)PS";

void Put16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}
void Put32(std::vector<uint8_t>& out, uint32_t value) {
  Put16(out, value >> 16);
  Put16(out, value & 0xFFFF);
}

// The array "/fontstring<index><sub-font>" of the sub-font's sfnt: the
// tables before 'glyf' in strings of their own, then one empty string per
// 'glyf' chunk, filled as glyphs are sent.
void WriteSfnts(PsWriter& writer, GTTFont& font, GPostScriptTrueTypeFont& kept, int32_t index,
                int32_t subFont) {
  // The sfnt without 'glyf' data: the directory, then the tables padded to
  // four bytes; 'glyf' follows in strings of its own.
  struct Table {
    const char* tag;
    uint32_t index;
    bool required;
  };
  static constexpr Table kTables[] = {
      {"cvt ", kCvt, false},  {"fpgm", kFpgm, false}, {"head", kHead, true},
      {"hhea", kHhea, true},  {"hmtx", kHmtx, true},  {"maxp", kMaxp, true},
      {"prep", kPrep, false}, {"loca", kLoca, false}, {"vmtx", kVmtx, false},
      {"vhea", kVhea, false}, {"glyf", kGlyf, true}};
  std::vector<std::pair<const Table*, std::vector<uint8_t>>> tables;
  for (const Table& table : kTables) {
    std::vector<uint8_t> data =
        table.index == kGlyf ? std::vector<uint8_t>() : ReadTable(font, table.index);
    if (data.empty() && !table.required) continue;
    tables.emplace_back(&table, std::move(data));
  }
  const auto count = static_cast<uint32_t>(tables.size());
  uint32_t power = 1;
  uint32_t log = 0;
  while (power * 2 <= count) {
    power *= 2;
    ++log;
  }
  std::vector<uint8_t> block;
  Put32(block, 0x00010000);
  Put16(block, count);
  Put16(block, power * 16);
  Put16(block, log);
  Put16(block, count * 16 - power * 16);
  uint32_t offset = 12 + 16 * count;
  for (auto& [table, data] : tables) {
    const uint32_t length = table->index == kGlyf ? static_cast<uint32_t>(kept.glyf.size())
                                                  : static_cast<uint32_t>(data.size());
    data.resize((data.size() + 3) & ~size_t{3}, 0);
    uint32_t sum = 0;
    for (size_t i = 0; i + 4 <= data.size(); i += 4) sum += Be32(&data[i]);
    block.insert(block.end(), table->tag, table->tag + 4);
    Put32(block, sum);
    Put32(block, offset);
    Put32(block, length);
    if (table->index != kGlyf) offset += static_cast<uint32_t>(data.size());
  }
  for (auto& [table, data] : tables) block.insert(block.end(), data.begin(), data.end());

  // The tables go as strings of at most kMaxString bytes, cut where a table
  // starts when one does, so a string never ends inside a table needlessly.
  const std::string name = Format("%03d%03d", index, subFont);
  writer.WriteText("/fontstring" + name + " [");
  size_t from = 0;
  int32_t strings = 0;
  while (from < block.size()) {
    size_t to = std::min(block.size(), from + kMaxString);
    if (to < block.size()) {
      size_t cut = from;
      size_t at = 12 + 16 * count;
      for (auto& [table, data] : tables) {
        if (at > from && at <= to && at % 2 == 0) cut = at;
        at += data.size();
      }
      if (cut > from) to = cut;
      to &= ~size_t{1};
    }
    writer.WriteText("<\r\n");
    writer.WriteHex(block.data() + from, to - from);
    writer.WriteText(">\r\n");
    from = to;
    ++strings;
  }
  kept.tableStrings = strings;
  for (size_t c = 0; c + 1 < kept.chunks.size(); ++c) {
    const uint32_t size = kept.chunks[c + 1] - kept.chunks[c];
    writer.WriteText(std::to_string(size + (size & 1)) + " string ");
  }
  writer.WriteText("] def\r\n\r\n");
}

}  // namespace

bool GPostScript::DefineType42SubFont(GTTFont& font, GDownloadedFontBase& record, int32_t index,
                                      int32_t subFont) {
  GPostScriptTextState& state = TextState();
  GPostScriptTrueTypeFont* found = FindTrueType(state, index);
  if (found == nullptr) return false;
  GPostScriptTrueTypeFont& kept = *found;
  record.SetSequence(NextUseStamp());
  if (kept.codes.count(subFont) != 0) return true;
  WriteDefinitionsOnce(*writer_, &state.type42Written, kType42Definitions);
  // The sub-font takes its tables and 'glyf' strings of the whole table's
  // size at once.
  MakeRoomForFonts(2 * static_cast<int64_t>(kept.glyf.size()));
  const std::vector<uint32_t>& codes = BuildGlyphTable(kept, subFont);
  const uint64_t start = writer_->Position();

  WriteSfnts(*writer_, font, kept, index, subFont);
  const std::string name = Format("%03d%03d", index, subFont);
  writer_->WriteText(Format("%d %d initFont\r\n", index, subFont));
  writer_->WriteText("25 dict begin\r\n/FontName t42newfontname def\r\n");
  int32_t defined = 0;
  for (uint32_t low = 0; low < 256; ++low) defined += codes[low] != 0 ? 1 : 0;
  writer_->WriteText("t42CSB " + std::to_string(defined) + " t42BBC\r\n");
  int32_t onLine = 0;
  for (uint32_t low = 0; low < 256; ++low) {
    if (codes[low] == 0) continue;
    writer_->WriteText(
        Format("/G%d %d ", static_cast<int32_t>(low), static_cast<int32_t>(codes[low])));
    if (++onLine == 10) {
      writer_->WriteText("\r\n");
      onLine = 0;
    }
  }
  if (onLine != 0) writer_->WriteText("\r\n");
  writer_->WriteText("t42EBC\r\nType42Encoding\r\nType42DictBegin fontstring" + name + " def\r\n");
  writer_->WriteText("currentdict dup\r\n/FontName get exch definefont pop end\r\n");
  writer_->WriteText("/F" + name + " t42newfontname t42mF\r\n");
  const uint64_t booked = writer_->Position() - start + kept.glyf.size();
  record.AddReservedBytes(Clamp32(booked));
  return true;
}

void GPostScript::DownloadType42Glyphs(GPostScriptTrueTypeFont& kept, int32_t index,
                                       int32_t subFont, const uint8_t* codes, uint32_t count) {
  const std::vector<uint32_t>& glyphs = kept.codes[subFont];
  for (uint32_t i = 0; i < count; ++i) {
    if (glyphs[codes[i]] != 0) SendType42Glyph(kept, index, subFont, glyphs[codes[i]], 0);
  }
}

void GPostScript::SendType42Glyph(GPostScriptTrueTypeFont& kept, int32_t index, int32_t subFont,
                                  uint32_t glyph, int depth) {
  if (depth > kMaxCompositeDepth || glyph + 1 >= kept.loca.size()) return;
  if (!kept.sent[subFont].insert(glyph).second) return;
  const uint32_t start = kept.loca[glyph];
  const uint32_t end = kept.loca[glyph + 1];
  if (end <= start) return;
  // A glyph that claims more than its bytes hold stays as the zeros its
  // string was made of: an empty glyph, where the interpreter would fail the
  // job on it.
  if (end > kept.glyf.size() || !GlyphFitsItsData(kept.glyf.data() + start, end - start)) return;
  // The string that holds the glyph: the 'glyf' strings follow the tables'.
  const auto chunk =
      std::upper_bound(kept.chunks.begin(), kept.chunks.end() - 1, start) - kept.chunks.begin() - 1;
  writer_->WriteText(Format("\r\n fontstring%03d%03d ", index, subFont) +
                     std::to_string(chunk + kept.tableStrings) + " get<\r\n");
  writer_->WriteHex(kept.glyf.data() + start, end - start);
  writer_->WriteText("> " + std::to_string(start - kept.chunks[static_cast<size_t>(chunk)]) +
                     " exch putinterval \r\n");

  // A composite glyph's components follow, read inside the glyph only.
  for (uint32_t component : CompositeComponents(kept.glyf.data() + start, end - start)) {
    SendType42Glyph(kept, index, subFont, component, depth + 1);
  }
}

GDownloadedFontBase* GPostScript::CreateFaceRecord(GFontBase* face) {
  return CreateTrueTypeFont(face, GTextString::kEncodingUnicode,
                            GDownloadedFontImpBase::kKindTrueTypeSecondForm);
}
