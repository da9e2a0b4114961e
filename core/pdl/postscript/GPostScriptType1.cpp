// GPostScript's TrueType fonts sent as Type 1 fonts: a sub-font's public
// part and encrypted private part when it is first used, then the
// charstrings of new codes in encrypted sections of bounded size.

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "pdl/postscript/GPostScript.h"
#include "pdl/postscript/GPostScriptTextPriv.h"
#include "pdl/postscript/PsType1.h"
#include "pdl/postscript/PsWriter.h"

using namespace PsText;

namespace {

// The support definitions of Type 1 fonts, written once per document. A
// font is defined in two steps: DefineNewType1Font makes its public part
// and reads the encrypted private part that follows it; glyphs are added
// later in encrypted sections of their own. Glyph names are "G" and the
// code in two hexadecimal digits.
constexpr char kType1Definitions[] = R"PS(%%BeginResource: procset KQ_Type1_Support 1.0 0
% n -> string: n in decimal, in three digits at least
/t1dg {dup 1000 lt {1000 add 12 string cvs 1 3 getinterval} {12 string cvs} ifelse} bind def
% a b -> string: the two strings joined
/t1cat {1 index length 1 index length add string dup 0 4 index putinterval
 dup 4 -1 roll length 4 -1 roll putinterval} bind def
/GBufHex (0123456789ABCDEF) def
% the text of one G-name; cvn copies it, so the buffer serves every code
/GBufGlyph (G00) def
% -> : the Encoding of G-names
/GInitEncoding {/Encoding 256 array def 0 1 255 {GBufGlyph 1 GBufHex 3 index -4 bitshift get put
 GBufGlyph 2 GBufHex 3 index 15 and get put GBufGlyph cvn Encoding 3 1 roll put} for} bind def
% id sub -> : the name of the sub-font's base font: "DDL", the id in three
% digits at least (every digit of a larger one) and the sub-font in three
/T1InitFont {/T1S exch def /T1I exch def
 /T1Name (DDL) T1I t1dg t1cat T1S t1dg t1cat cvn def} bind def
% unitsPerEm sub id -> font: the public part; the private part follows
/DefineNewType1Font {exch T1InitFont /T1Size exch def
 11 dict dup begin /FontType 1 def /PaintType 0 def /FontName T1Name def
 /FontMatrix [1 T1Size div 0 0 1 T1Size div 0 0] def GInitEncoding
 /FontBBox {0 0 0 0} def /FontInfo 1 dict def end
 currentfile eexec} bind def
% the matrix of the fonts text selects: their glyphs turned y down, as the
% page is
/fM [1 0 0 -1 0 0] def
% new base -> : the font text selects, a copy of the base font with room for
% three more entries made with fM, defined and kept here under the new name
/t1mF {findfont dup length 3 add dict begin {1 index /FID ne {def} {pop pop} ifelse} forall
 currentdict end 1 index exch definefont //fM makefont def} bind def
% new base -> : both fonts gone from the printer's memory
/t1uF {FontDirectory 1 index known {undefinefont} {pop} ifelse
 dup FontDirectory exch known {dup undefinefont} if dup where {exch undef} {pop} ifelse} bind def
%%EndResource
)PS";

// Encrypted Type 1 sections stay below this many bytes of plain text.
constexpr size_t kType1BlockLimit = 31500;

// The encrypted Type 1 charstring of `glyph`: its outline with the advance
// and side bearing from 'hmtx', where glyphs past the long metrics keep the
// last advance.
std::vector<uint8_t> GlyphToCharString(const GPostScriptTrueTypeFont& kept, uint32_t glyph) {
  int32_t advance = 0;
  int32_t bearing = 0;
  if (kept.longMetrics > 0 && kept.hmtx.size() >= 4 * kept.longMetrics) {
    const uint32_t metric = std::min(glyph, kept.longMetrics - 1);
    advance = Be16(&kept.hmtx[4 * metric]);
    if (glyph < kept.longMetrics) {
      bearing = static_cast<int16_t>(Be16(&kept.hmtx[4 * glyph + 2]));
    } else if (4 * kept.longMetrics + 2 * (glyph - kept.longMetrics) + 2 <= kept.hmtx.size()) {
      bearing = static_cast<int16_t>(
          Be16(&kept.hmtx[4 * kept.longMetrics + 2 * (glyph - kept.longMetrics)]));
    }
  }
  return Type1Encrypt(
      Type1CharString(ReadTrueTypeOutline(kept.glyf, kept.loca, glyph), bearing, advance),
      kCharStringKey);
}

// The most bytes the glyph's charstring takes in the job, as its outline's
// bytes in hexadecimal: a charstring is about as long as the outline.
int64_t Type1GlyphBytes(const GPostScriptTrueTypeFont& kept, uint32_t glyph) {
  if (glyph + 1 >= kept.loca.size()) return 0;
  return 2 * static_cast<int64_t>(kept.loca[glyph + 1] - kept.loca[glyph]) + 32;
}

// The bytes a sub-font's definition takes.
constexpr int64_t kType1DefinitionBytes = 2048;

}  // namespace

void GPostScript::MakeRoomForType1(GDownloadedFontBase& record, int32_t index, int32_t subFont,
                                   const uint8_t* codes, uint32_t count) {
  record.SetSequence(NextUseStamp());
  GPostScriptTrueTypeFont* found = FindTrueType(TextState(), index);
  if (found == nullptr) return;
  GPostScriptTrueTypeFont& kept = *found;
  const bool defined = kept.codes.count(subFont) != 0;
  std::vector<uint32_t> glyphs =
      defined ? kept.codes[subFont] : std::vector<uint32_t>(BuildGlyphTable(kept, subFont));
  if (!defined) kept.codes.erase(subFont);
  const std::set<uint32_t>& sent = kept.sent[subFont];
  int64_t needed = defined ? 0 : kType1DefinitionBytes;
  std::set<uint8_t> counted;
  for (uint32_t i = 0; i < count; ++i) {
    if (sent.count(codes[i]) == 0 && counted.insert(codes[i]).second)
      needed += Type1GlyphBytes(kept, glyphs[codes[i]]);
  }
  if (needed > 0) MakeRoomForFonts(needed);
}

bool GPostScript::DefineType1SubFont(GDownloadedFontBase& record, int32_t index, int32_t subFont) {
  GPostScriptTextState& state = TextState();
  GPostScriptTrueTypeFont* found = FindTrueType(state, index);
  if (found == nullptr) return false;
  GPostScriptTrueTypeFont& kept = *found;
  if (kept.codes.count(subFont) != 0) return true;
  WriteDefinitionsOnce(*writer_, &state.type1Written, kType1Definitions);
  BuildGlyphTable(kept, subFont);
  // The private part: the charstring procedures, an empty .notdef and the
  // font's definition; it ends by closing the encrypted section.
  const std::vector<uint8_t> notdef = Type1Encrypt(Type1CharString({}, 0, 0), kCharStringKey);
  std::string plain(4, '\0');
  plain +=
      "dup/Private 8 dict dup begin/RD{string currentfile exch readstring pop}def/ND{\r\n"
      "def}def/NP{put}def/BlueValues[-250 0 2200 2200]def/MinFeature{16 16}def\r\n"
      "/password 5839 def/Subrs 43 array def 2 index/CharStrings 256 dict dup begin\r\n"
      "/.notdef " +
      std::to_string(notdef.size()) + " RD ";
  plain.append(notdef.begin(), notdef.end());
  plain +=
      " ND end end put put dup/FontName get exch definefont pop mark currentfile\r\n"
      "closefile ";
  const uint64_t start = writer_->Position();
  writer_->WriteText("\r\n\r\n" + std::to_string(kept.unitsPerEm) + " " + std::to_string(subFont) +
                     " " + std::to_string(index) + " DefineNewType1Font\r\n");
  WriteEexecData(std::vector<uint8_t>(plain.begin(), plain.end()));
  writer_->WriteText(Format("/F%03d%03d ", index, subFont) +
                     Format("/DDL%03d%03d t1mF \r\n", index, subFont));
  record.AddReservedBytes(Clamp32(writer_->Position() - start));
  record.SetSequence(NextUseStamp());
  return true;
}

void GPostScript::WriteEexecData(const std::vector<uint8_t>& plain) {
  static const char kDigits[] = "0123456789ABCDEF";
  const std::vector<uint8_t> cipher = Type1Encrypt(plain, kEexecKey);
  std::string line;
  for (const uint8_t byte : cipher) {
    line += kDigits[byte >> 4];
    line += kDigits[byte & 15];
    if (line.size() == 64) {
      writer_->WriteText(line + "\r\n");
      line.clear();
    }
  }
  if (!line.empty()) writer_->WriteText(line + "\r\n");
  // The zeros that end an encrypted section, and the mark it left.
  for (int i = 0; i < 8; ++i) writer_->WriteText(std::string(64, '0') + "\r\n");
  writer_->WriteText("cleartomark\r\n");
}

void GPostScript::DownloadType1Glyphs(GDownloadedFontBase& record, int32_t index, int32_t subFont,
                                      const uint8_t* codes, uint32_t count) {
  GPostScriptTextState& state = TextState();
  GPostScriptTrueTypeFont* found = FindTrueType(state, index);
  if (found == nullptr) return;
  GPostScriptTrueTypeFont& kept = *found;
  const std::vector<uint32_t>& glyphs = kept.codes[subFont];
  std::set<uint32_t>& sent = kept.sent[subFont];
  const std::string opening = std::string(4, '\0') + Format("/DDL%03d%03d ", index, subFont) +
                              "findfont dup /Private get begin /CharStrings get begin";
  const std::string closing = "end end mark currentfile closefile ";
  std::string block;
  const auto flush = [&]() {
    if (block.empty()) return;
    block += closing;
    const uint64_t start = writer_->Position();
    writer_->WriteText("currentfile eexec\r\n");
    WriteEexecData(std::vector<uint8_t>(block.begin(), block.end()));
    record.AddReservedBytes(Clamp32(writer_->Position() - start));
    block.clear();
  };
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t code = codes[i];
    if (!sent.insert(code).second) continue;
    record.AddGlyphCount(1);
    record.MarkCharDownloaded(static_cast<uint32_t>(subFont) << 8 | code);
    if (glyphs.size() != 256 || glyphs[code] == 0) continue;
    const std::vector<uint8_t> charString = GlyphToCharString(kept, glyphs[code]);
    if (block.empty()) block = opening;
    block += Format("/G%02X %d RD ", code, static_cast<int32_t>(charString.size()));
    block.append(charString.begin(), charString.end());
    block += " ND ";
    if (block.size() > kType1BlockLimit) flush();
  }
  flush();
}
