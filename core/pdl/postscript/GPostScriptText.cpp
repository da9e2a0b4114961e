// GPostScript's text: printer-resident fonts selected by name under a
// re-encoding table; TrueType fonts sent as Type 42 or Type 1 fonts and
// bitmap fonts as Type 3 fonts, their glyphs going to the printer as text
// needs them, each once per job.
//
// A downloaded font is split into sub-fonts of 256 codes: sub-font s holds
// the codes whose high byte is s, each sub-font a font "/F<index><sub-font>"
// of its own. Codes are Unicode values for text in a character encoding and
// glyph indexes for glyph-index text. A Type 42 sub-font's 'glyf' strings
// are allocated empty when it is defined and a glyph's outline is put into
// its string the first time the sub-font shows it; a Type 1 sub-font gets
// the charstrings of new codes in encrypted sections; a Type 3 sub-font the
// bitmaps of new codes.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "device/GAttributeIds.h"
#include "device/GDeviceFontDescription.h"
#include "device/GDeviceFontList.h"
#include "device/GDeviceFontListComposite.h"
#include "fonts/FontDescription.h"
#include "fonts/FontRequest.h"
#include "fonts/GBitmapFont.h"
#include "fonts/GGlyphCacheNode.h"
#include "fonts/GTTFont.h"
#include "fonts/GTextEscapements.h"
#include "fonts/GTextString.h"
#include "foundation/GByteBuffer.h"
#include "graphics/GDownloadFace.h"
#include "graphics/GFontBase.h"
#include "graphics/GTextGraphic.h"
#include "pdl/GFontRecords.h"
#include "pdl/postscript/GPostScript.h"
#include "pdl/postscript/GPostScriptFontCache.h"
#include "pdl/postscript/PsEncodings.h"
#include "pdl/postscript/PsType1.h"
#include "pdl/postscript/PsWriter.h"

namespace {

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
// The largest advance sent as a character of a string (126, the last
// printable character, less 32).
constexpr int16_t kMaxStringAdvance = 94;
// Composite glyphs nest no deeper than this.
constexpr int kMaxCompositeDepth = 8;

// The support definitions of Type 42 fonts, written once per document.
constexpr char kType42Definitions[] = R"PS(%%BeginResource: procset KQ_Type42_Support 1.0 0
% string pos n -> string: n as three decimal digits at pos
/p3 {exch 2 add exch 3 {3 copy 10 mod 48 add put 10 idiv exch 1 sub exch} repeat pop pop} bind def
% index sub -> : the name of the sub-font's base font
/initFont {/T42S exch def /T42I exch def
 /t42newfontname (DDL000000) dup length string copy 3 T42I p3 6 T42S p3 cvn def} bind def
% new base -> : the font text selects, a copy of the base font
/t42mF {findfont dup length dict begin {1 index /FID ne {def} {pop pop} ifelse} forall
 currentdict end definefont pop} bind def
/t42CSB {/CharStrings 266 dict dup /.notdef 0 put def} bind def
/t42BBC {/T42NumChars exch def} bind def
/t42EBC {CharStrings begin T42NumChars {def} repeat end} bind def
/Type42Encoding {/Encoding 256 array def 0 1 255 {Encoding exch dup 10 string cvs
 dup length 1 add string dup 0 (G) putinterval dup 3 -1 roll 1 exch putinterval cvn put} for} bind def
/Type42DictBegin {/PaintType 0 def /FontType 42 def /FontMatrix [1 0 0 1 0 0] def
 /FontBBox [0 0 0 0] def /sfnts} bind def
%%EndResource
)PS";

// The support definitions of Type 1 fonts, written once per document. A
// font is defined in two steps: DefineNewType1Font makes its public part
// and reads the encrypted private part that follows it; glyphs are added
// later in encrypted sections of their own. Glyph names are "G" and the
// code in two hexadecimal digits.
constexpr char kType1Definitions[] = R"PS(%%BeginResource: procset KQ_Type1_Support 1.0 0
% string pos n -> string: n as three decimal digits at pos
/t1p3 {exch 2 add exch 3 {3 copy 10 mod 48 add put 10 idiv exch 1 sub exch} repeat pop pop} bind def
/GBufHex (0123456789ABCDEF) def
% -> : the Encoding of G-names
/GInitEncoding {/Encoding 256 array def 0 1 255 {3 string dup 0 71 put
 dup 1 GBufHex 4 index -4 bitshift get put dup 2 GBufHex 4 index 15 and get put
 cvn Encoding 3 1 roll put} for} bind def
% id sub -> : the name of the sub-font's base font
/T1InitFont {/T1S exch def /T1I exch def
 /T1Name (DDL000000) dup length string copy 3 T1I t1p3 6 T1S t1p3 cvn def} bind def
% unitsPerEm sub id -> font: the public part; the private part follows
/DefineNewType1Font {exch T1InitFont /T1Size exch def
 11 dict dup begin /FontType 1 def /PaintType 0 def /FontName T1Name def
 /FontMatrix [1 T1Size div 0 0 1 T1Size div 0 0] def GInitEncoding
 /FontBBox {0 0 0 0} def /FontInfo 1 dict def end
 currentfile eexec} bind def
% new base -> : the font text selects, a copy of the base font
/t1mF {findfont dup length dict begin {1 index /FID ne {def} {pop pop} ifelse} forall
 currentdict end definefont pop} bind def
%%EndResource
)PS";

// Encrypted Type 1 sections stay below this many bytes of plain text.
constexpr size_t kType1BlockLimit = 31500;

// The support definitions of Type 3 fonts, written once per document. A
// font's glyphs are device-pixel bitmaps, y down from the baseline; each
// glyph is stored as [advance x y width height data], its rows read from the
// job in hexadecimal when it is added.
constexpr char kType3Definitions[] = R"PS(%%BeginResource: procset KQ_Type3_Support 1.0 0
% string pos n -> string: n as three decimal digits at pos
/t3p3 {exch 2 add exch 3 {3 copy 10 mod 48 add put 10 idiv exch 1 sub exch} repeat pop pop} bind def
% id sub -> name: the sub-font's base font
/T3FontName {/T3S exch def /T3I exch def (DDL000000) dup length string copy 3 T3I t3p3 6 T3S t3p3 cvn}
 bind def
% font code -> : draws the glyph of the code
/T3BuildChar {1 index /Encoding get exch get exch /CharProcs get exch
 2 copy known {get} {pop pop null} ifelse
 dup null eq {pop 0 0 0 0 0 0 setcachedevice} {aload pop
  6 dict begin /D exch def /H exch def /W exch def /Y exch def /X exch def /A exch def
  A 0 X Y X W add Y H add 1 add setcachedevice
  W 0 gt H 0 gt and D length 0 gt and {W H true [1 0 0 1 X neg Y neg] {D} imagemask} if end}
 ifelse} bind def
% id sub width size -> : defines the sub-font's base font
/DefineNewFont {/T3Sz exch def /T3W exch def T3FontName /T3Name exch def
 8 dict begin /FontType 3 def /FontMatrix [1 T3W div 0 0 -1 T3Sz div 0 0] def
 /FontBBox [0 0 0 0] def /Encoding 256 array def 0 1 255 {Encoding exch /.notdef put} for
 /CharProcs 257 dict def /BuildChar /T3BuildChar load def /FontName T3Name def
 T3Name currentdict end definefont pop} bind def
% [id code advance 0 x y width height sub] -> : the glyph, its rows following
/AddImg {aload pop /T3Sb exch def /T3H exch def /T3Wd exch def /T3Y exch def /T3X exch def pop
 /T3A exch def /T3C exch def T3Sb T3FontName findfont /T3F exch def
 T3Wd 7 add 8 idiv T3H mul dup 0 gt {string currentfile exch readhexstring pop} {pop ()} ifelse
 /T3D exch def /T3N (p000) dup length string copy 1 T3C t3p3 cvn def
 T3F /CharProcs get T3N [T3A T3X T3Y T3Wd T3H T3D] put T3F /Encoding get T3C T3N put} bind def
% new base -> : the font text selects, a copy of the base font
/t3mF {findfont dup length dict begin {1 index /FID ne {def} {pop pop} ifelse} forall
 currentdict end definefont pop} bind def
%%EndResource
)PS";

uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t Be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}
void Put16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}
void Put32(std::vector<uint8_t>& out, uint32_t value) {
  Put16(out, value >> 16);
  Put16(out, value & 0xFFFF);
}

// A whole table of the font; empty when the font has none.
std::vector<uint8_t> ReadTable(GTTFont& font, uint32_t index) {
  const uint32_t length = font.GetTableLength(index);
  if (length == 0) return {};
  GByteBuffer* buffer = nullptr;
  const uint32_t got = font.GetTable(index, 0, &buffer);
  std::unique_ptr<GByteBuffer> owned(buffer);
  if (buffer == nullptr || got < length || buffer->GetLength() < length) return {};
  return std::vector<uint8_t>(buffer->GetData(), buffer->GetData() + length);
}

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

}  // namespace

// What one job keeps of a TrueType font it sent as Type 42 or Type 1.
struct GPostScriptTrueTypeFont {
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
  GCharacterMap map;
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

namespace {

// The glyph of each code of sub-font `subFont` (0 for none): codes 32 to
// 255 in sub-font 0 of text in characters, all 256 otherwise. Kept as the
// sub-font's mark.
const std::vector<uint32_t>& BuildGlyphTable(GPostScriptTrueTypeFont& kept, int32_t subFont) {
  std::vector<uint32_t>& codes = kept.codes[subFont];
  codes.assign(256, 0);
  const uint32_t glyphs = static_cast<uint32_t>(kept.loca.size() - 1);
  for (uint32_t low = subFont == 0 && !kept.glyphIndexes ? 32 : 0; low < 256; ++low) {
    const uint32_t code = static_cast<uint32_t>(subFont) * 256 + low;
    const uint32_t glyph = kept.glyphIndexes ? code : kept.map.Glyph(code);
    if (glyph != 0 && glyph < glyphs) codes[low] = glyph;
  }
  return codes;
}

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

// Writes a procedure set's definitions the first time a job needs them.
void WriteDefinitionsOnce(PsWriter& writer, bool* written, const char* definitions) {
  if (*written) return;
  *written = true;
  writer.WriteText(definitions);
}

// The TrueType font kept under `index`, or null.
GPostScriptTrueTypeFont* FindTrueType(GPostScriptTextState& state, int32_t index) {
  const auto found = state.trueType.find(index);
  return found != state.trueType.end() ? found->second.get() : nullptr;
}

int32_t FontIndexFromName(const RWCString& name) {
  int32_t value = 0;
  bool negative = false;
  const size_t length = std::min<size_t>(name.length(), 32);
  size_t i = 0;
  if (i < length && name.data()[i] == '-') {
    negative = true;
    ++i;
  }
  for (; i < length && name.data()[i] >= '0' && name.data()[i] <= '9'; ++i) {
    value = value * 10 + (name.data()[i] - '0');
    if (value > 1000000) break;
  }
  return negative ? -value : value;
}

std::string Format(const char* format, int32_t a, int32_t b) {
  char text[64];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

// Whether `face` is one of the comma-separated names of `names`, the last
// one included.
bool NamesInclude(const RWCString& names, const RWCString& face) {
  if (face.length() == 0) return false;
  const std::string list(names.data(), names.length());
  const std::string wanted(face.data(), face.length());
  size_t from = 0;
  while (from <= list.size()) {
    size_t comma = list.find(',', from);
    if (comma == std::string::npos) comma = list.size();
    if (list.compare(from, comma - from, wanted) == 0 && comma - from == wanted.size()) return true;
    from = comma + 1;
  }
  return false;
}

// Text encodings of one byte a character: the Windows code pages, the
// symbol set and the symbol fonts' own sets.
bool IsSingleByteTextEncoding(int32_t encoding) {
  return (encoding >= 3 && encoding <= 9) || encoding == 12 || encoding == 14 || encoding == 15 ||
         (encoding >= 53 && encoding <= 55);
}

// `text` in the first single-byte character set of the resident font in
// which every character has a code: its codes and that set; false when
// there is none.
bool ConvertTextForDevice(const GDeviceFontDescription& device, const GTextString& text,
                          int32_t& encoding, std::vector<uint8_t>& codes) {
  for (const int32_t candidate : device.GetSymbolSets().Values()) {
    if (!IsSingleByteTextEncoding(candidate) || candidate == GTextString::kEncodingSymbol ||
        candidate >= 53)
      continue;
    const GTextString target(text, candidate, nullptr);
    bool complete = target.GetLength() == text.GetLength();
    for (uint32_t i = 0; complete && i < text.GetLength(); ++i)
      complete = target.GetCharAt(i) != 0 || text.GetCharAt(i) == 0;
    if (!complete) continue;
    for (uint32_t i = 0; i < target.GetLength(); ++i)
      codes.push_back(static_cast<uint8_t>(target.GetCharAt(i)));
    encoding = candidate;
    return true;
  }
  return false;
}

// The re-encoding table of a text encoding: Central European, Turkish and
// Baltic have tables of their own, symbol text the symbol table and symbol
// fonts the empty one; every other encoding takes Windows Latin 1.
int32_t EncodingTableOf(int32_t encoding) {
  switch (encoding) {
    case 5:
      return 1;
    case 6:
      return 2;
    case 12:
      return 3;
    case GTextString::kEncodingSymbol:
      return 4;
    case 53:
    case 54:
    case 55:
      return 5;
    default:
      return 0;
  }
}

bool Matches(const GDeviceFontDescription& candidate, const FontDescription& description) {
  if (candidate.GetWeight() != description.weight) return false;
  if (candidate.GetStyle() != description.italic) return false;
  if (candidate.GetSymbolSets().IndexOf(description.charsetCode) < 0) return false;
  if (!NamesInclude(candidate.GetFaceNames(), description.faceName)) return false;
  if (candidate.GetScalability() == GDeviceFontDescription::kFixedSize) {
    if (candidate.GetHeight() != description.height) return false;
    if (RealToFloat(description.horizontalScale) != 1.0f ||
        RealToFloat(description.verticalScale) != 1.0f)
      return false;
  }
  return true;
}

}  // namespace

GPostScriptTextState& GPostScript::TextState() {
  if (!text_) text_ = std::make_shared<GPostScriptTextState>();
  return *text_;
}

void GPostScript::ClearTextState() {
  text_.reset();
  fontSelected_ = false;
  textColourSet_ = false;
}

const GDeviceFontDescription* GPostScript::FindResidentDescription(
    const FontDescription& description) {
  GDeviceFontListComposite* lists = GetDeviceFontList();
  for (uint32_t i = 0; lists != nullptr && i < lists->GetCount(); ++i) {
    const GDeviceFontList* list = lists->GetList(i);
    if (list == nullptr) continue;
    if (fontMatching_ == 2 && list->GetId() != 424) continue;
    for (uint32_t n = 0; n < list->GetCount(); ++n) {
      const GDeviceFontDescription* candidate = list->At(n);
      if (candidate != nullptr && Matches(*candidate, description)) return candidate;
    }
  }
  return nullptr;
}

int32_t GPostScript::FindDeviceFont(const FontDescription& description, int32_t mode,
                                    int32_t coverageKind, const RWCString** coverage, int32_t,
                                    int32_t, const GDeviceFontDescription** match) {
  if (coverage != nullptr) *coverage = nullptr;
  if (match != nullptr) *match = nullptr;
  const bool vertical = description.faceName.length() > 0 && description.faceName.data()[0] == '@';
  if (vertical && (mode == 1 || mode == 2)) return 0x80;
  if (description.charsetCode >= 17 && description.charsetCode <= 23) return 0x80;
  int32_t answer = mode == 0 ? 0x20 : mode == 1 || mode == 2 ? 0x30 : 4;
  if ((answer & 4) != 0) return answer;
  GDeviceFontListComposite* lists = GetDeviceFontList();
  for (uint32_t i = 0; lists != nullptr && i < lists->GetCount(); ++i) {
    const GDeviceFontList* list = lists->GetList(i);
    if (list == nullptr) continue;
    if (fontMatching_ == 2 && list->GetId() != 424) continue;
    for (uint32_t n = 0; n < list->GetCount(); ++n) {
      const GDeviceFontDescription* found = list->At(n);
      if (found == nullptr || !Matches(*found, description)) continue;
      if (coverage != nullptr) {
        if (coverageKind == 0 && found->GetFontNumber() != 0) {
          *coverage = list->FindByFontNumber(found->GetFontNumber());
        } else if (coverageKind == 1) {
          *coverage = list->FindByAlternateKey(static_cast<uint32_t>(description.charsetCode));
        }
      }
      if (match != nullptr) *match = found;
      return answer | 8;
    }
  }
  return answer;
}

GDownloadedFontBase* GPostScript::FindResidentFont(GFontBase* font) {
  if ((font->GetRequestFlags() & FontRequest::kDownloadedGlyphs) != 0) return nullptr;
  const GDeviceFontDescription* found = FindResidentDescription(font->GetDescription());
  if (found == nullptr) return nullptr;
  auto* record = new GPostScriptDownloadedFont(this);
  record->SetKind(GDownloadedFontImpBase::kKindDeviceFont);
  record->SetDeviceFont(found);
  const int32_t span = static_cast<int32_t>(font->GetLastChar()) - font->GetFirstChar();
  record->AddReservedBytes(span > 255 ? static_cast<uint32_t>(span / 256 + 3) * 1024 : 2 * 1024);
  TextState().cache.Add(font->GetDescription(), font->GetRequest(), record->Clone());
  return AttachDownloadedFont(*font, record);
}

GDownloadedFontBase* GPostScript::CreateTrueTypeFont(GFontBase* font, int32_t encoding,
                                                     int32_t kind) {
  if ((font->GetDownloadKinds() & 2) == 0 || !font->IsKindOf(ClassId::GTTFont)) return nullptr;
  GPostScriptTextState& state = TextState();
  auto& trueType = static_cast<GTTFont&>(*font);
  auto kept = std::make_unique<GPostScriptTrueTypeFont>();
  kept->glyphIndexes = encoding == GTextString::kEncodingGlyphIndex;
  if (!kept->map.Load(ReadTable(trueType, kCmap)) && !kept->glyphIndexes) return nullptr;
  // Glyph offsets from 'loca' in the format 'head' gives, bounded by 'glyf'.
  kept->glyf = ReadTable(trueType, kGlyf);
  const std::vector<uint8_t> head = ReadTable(trueType, kHead);
  const std::vector<uint8_t> maxp = ReadTable(trueType, kMaxp);
  const std::vector<uint8_t> loca = ReadTable(trueType, kLoca);
  if (head.size() < 54 || maxp.size() < 6 || loca.empty()) return nullptr;
  kept->unitsPerEm = Be16(&head[18]) != 0 ? Be16(&head[18]) : 2048;
  if (kind == GDownloadedFontImpBase::kKindTrueType) {
    const std::vector<uint8_t> hhea = ReadTable(trueType, kHhea);
    kept->hmtx = ReadTable(trueType, kHmtx);
    if (hhea.size() >= 36) kept->longMetrics = Be16(&hhea[34]);
  }
  const bool longOffsets = Be16(&head[50]) != 0;
  const uint32_t glyphs = Be16(&maxp[4]);
  const size_t entry = longOffsets ? 4 : 2;
  if (loca.size() < (glyphs + 1) * entry) return nullptr;
  for (uint32_t g = 0; g <= glyphs; ++g) {
    uint32_t offset = longOffsets ? Be32(&loca[g * 4]) : Be16(&loca[g * 2]) * 2u;
    offset = std::min<uint32_t>(offset, static_cast<uint32_t>(kept->glyf.size()));
    if (!kept->loca.empty()) offset = std::max(offset, kept->loca.back());
    kept->loca.push_back(offset);
  }
  // 'glyf' strings cut at glyph boundaries of even offset: the interpreter
  // takes every string but the last as an even number of 'glyf' bytes, so a
  // string of odd length would shift the glyphs after it. A glyph longer
  // than a string stays whole in one of its own.
  kept->chunks.push_back(0);
  uint32_t evenBoundary = 0;
  for (uint32_t g = 0; g <= glyphs; ++g) {
    const uint32_t at = kept->loca[g];
    if (at - kept->chunks.back() > kMaxString && evenBoundary > kept->chunks.back())
      kept->chunks.push_back(evenBoundary);
    if (at % 2 == 0) evenBoundary = at;
  }
  kept->chunks.push_back(static_cast<uint32_t>(kept->glyf.size()));

  GDownloadedFontBase* record = NameDownloadedFont(*font, new GPostScriptDownloadedFont(this), kind,
                                                   state.fontCounter, encoding);
  state.fontCounter = state.fontCounter == 999999 ? 0 : state.fontCounter + 1;
  if (record == nullptr) return nullptr;
  state.trueType[FontIndexFromName(record->GetName())] = std::move(kept);
  state.cache.Add(font->GetDescription(), font->GetRequest(), record->Clone());
  return record;
}

namespace {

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

bool GPostScript::DefineType42SubFont(GTTFont& font, int32_t index, int32_t subFont) {
  GPostScriptTextState& state = TextState();
  GPostScriptTrueTypeFont* found = FindTrueType(state, index);
  if (found == nullptr) return false;
  GPostScriptTrueTypeFont& kept = *found;
  if (kept.codes.count(subFont) != 0) return true;
  WriteDefinitionsOnce(*writer_, &state.type42Written, kType42Definitions);
  const std::vector<uint32_t>& codes = BuildGlyphTable(kept, subFont);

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
  return true;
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

void GPostScript::DownloadType42Glyphs(GPostScriptTrueTypeFont& kept, int32_t index,
                                       int32_t subFont, const uint8_t* codes, uint32_t count) {
  const std::vector<uint32_t>& glyphs = kept.codes[subFont];
  for (uint32_t i = 0; i < count; ++i) {
    if (glyphs[codes[i]] != 0) SendType42Glyph(kept, index, subFont, glyphs[codes[i]], 0);
  }
}

bool GPostScript::DefineType1SubFont(int32_t index, int32_t subFont) {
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
  writer_->WriteText("\r\n\r\n" + std::to_string(kept.unitsPerEm) + " " + std::to_string(subFont) +
                     " " + std::to_string(index) + " DefineNewType1Font\r\n");
  WriteEexecData(std::vector<uint8_t>(plain.begin(), plain.end()));
  writer_->WriteText(Format("/F%03d%03d ", index, subFont) +
                     Format("/DDL%03d%03d t1mF \r\n", index, subFont));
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

void GPostScript::DownloadType1Glyphs(int32_t index, int32_t subFont, const uint8_t* codes,
                                      uint32_t count) {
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
    writer_->WriteText("currentfile eexec\r\n");
    WriteEexecData(std::vector<uint8_t>(block.begin(), block.end()));
    block.clear();
  };
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t code = codes[i];
    if (!sent.insert(code).second || glyphs.size() != 256 || glyphs[code] == 0) continue;
    const std::vector<uint8_t> charString = GlyphToCharString(kept, glyphs[code]);
    if (block.empty()) block = opening;
    block += Format("/G%02X %d RD ", code, static_cast<int32_t>(charString.size()));
    block.append(charString.begin(), charString.end());
    block += " ND ";
    if (block.size() > kType1BlockLimit) flush();
  }
  flush();
}

GDownloadedFontBase* GPostScript::CreateFaceRecord(GFontBase* face) {
  return CreateTrueTypeFont(face, GTextString::kEncodingUnicode,
                            GDownloadedFontImpBase::kKindTrueTypeSecondForm);
}

GDownloadedFontBase* GPostScript::CreateType3Font(GFontBase* font, int32_t encoding) {
  if ((font->GetDownloadKinds() & 1) == 0 || !font->IsKindOf(ClassId::GBitmapFont)) return nullptr;
  GPostScriptTextState& state = TextState();
  GDownloadedFontBase* record =
      NameDownloadedFont(*font, new GPostScriptDownloadedFont(this),
                         GDownloadedFontImpBase::kKindBitmap, state.fontCounter, encoding);
  state.fontCounter = state.fontCounter == 999999 ? 0 : state.fontCounter + 1;
  if (record == nullptr) return nullptr;
  state.bitmaps[FontIndexFromName(record->GetName())];
  state.cache.Add(font->GetDescription(), font->GetRequest(), record->Clone());
  const int32_t charset = font->GetDescription().charsetCode;
  if (charset >= 17 && charset <= 23) state.type3CleanUp = true;
  return record;
}

void GPostScript::DefineType3SubFont(GFontBase* font, int32_t index, int32_t subFont) {
  GPostScriptTextState& state = TextState();
  WriteDefinitionsOnce(*writer_, &state.type3Written, kType3Definitions);
  GPostScriptBitmapFont& kept = state.bitmaps[index];
  if (kept.sent.count(subFont) != 0) return;
  kept.sent[subFont];
  // The glyphs are drawn one device pixel a unit.
  const int32_t em = std::max<int32_t>(1, font->GetHeight());
  writer_->WriteText(Format("%d %d ", index, subFont) + Format("%d %d DefineNewFont ", em, em) +
                     Format("/F%03d%03d ", index, subFont) +
                     Format("/DDL%03d%03d t3mF \r\n\r\n", index, subFont));
}

void GPostScript::DownloadType3Glyphs(GFontBase* font, int32_t index, const GTextString& text,
                                      uint32_t from, uint32_t to, const int16_t* xAdvances) {
  static const char kDigits[] = "0123456789ABCDEF";
  auto& bitmapFont = static_cast<GBitmapFont&>(*font);
  GPostScriptBitmapFont& kept = TextState().bitmaps[index];
  for (uint32_t i = from; i < to; ++i) {
    const uint16_t code = text.GetCharAt(i);
    const int32_t subFont = code >> 8;
    if (!kept.sent[subFont].insert(code & 0xFF).second) continue;
    GGlyphMetrics metrics;
    GByteBuffer* bitmap = nullptr;
    const int32_t got = bitmapFont.GetGlyphBitmap(code, 0, &metrics, &bitmap);
    std::unique_ptr<GByteBuffer> owned(bitmap);
    const int32_t advance = xAdvances != nullptr ? xAdvances[i] : metrics.width;
    const int32_t rowBytes = (std::max<int32_t>(metrics.width, 0) + 7) / 8;
    const int32_t paddedRow = (rowBytes + 3) / 4 * 4;
    // A glyph whose rows do not fit one PostScript string is defined empty.
    const bool usable = got > 0 && bitmap != nullptr && rowBytes > 0 && metrics.height > 0 &&
                        static_cast<int64_t>(paddedRow) * metrics.height <= bitmap->GetLength() &&
                        static_cast<int64_t>(rowBytes) * metrics.height <= kMaxString;
    std::string head = "[" + std::to_string(index) + " " + std::to_string(code & 0xFF) + " " +
                       std::to_string(advance) + " 0 ";
    if (!usable) {
      writer_->WriteText(head + "0 0 0 0 " + std::to_string(subFont) + "] AddImg \r\n\r\n");
      continue;
    }
    head += std::to_string(metrics.xOrigin) + " " + std::to_string(-metrics.yOrigin) + " " +
            std::to_string(metrics.width) + " " + std::to_string(metrics.height) + " " +
            std::to_string(subFont) + "] AddImg\r\n";
    writer_->WriteText(head);
    std::string row;
    for (int32_t y = 0; y < metrics.height; ++y) {
      row.clear();
      const uint8_t* bits = bitmap->GetData() + static_cast<size_t>(y) * paddedRow;
      for (int32_t x = 0; x < rowBytes; ++x) {
        row += kDigits[bits[x] >> 4];
        row += kDigits[bits[x] & 15];
      }
      writer_->WriteText(row + "\r\n");
    }
    writer_->WriteText("\r\n");
  }
}

void GPostScript::CleanUpType3Fonts() {
  if (!text_ || !text_->type3CleanUp) return;
  for (auto& [index, kept] : text_->bitmaps) {
    for (const auto& entry : kept.sent) {
      const int32_t subFont = entry.first;
      writer_->WriteText(Format("%d %d 100 100 DefineNewFont ", index, subFont) +
                         Format("/F%03d%03d ", index, subFont) +
                         Format("/DDL%03d%03d t3mF %%Font Delete \r\n\r\n", index, subFont));
    }
    kept.sent.clear();
  }
}

void GPostScript::SelectFont(GFontBase* font, const std::string& name, bool bitmapGlyphs) {
  // Bitmap glyphs are drawn as they are: no skew, scale or rotation.
  double size = font->GetHeight();
  if (size == 0) size = 0.01;
  const FontDescription& description = font->GetDescription();
  double scaleX = bitmapGlyphs ? 1.0 : RealToFloat(description.horizontalScale);
  double scaleY = bitmapGlyphs ? 1.0 : RealToFloat(description.verticalScale);
  if (scaleX == 0) scaleX = 0.01;
  if (scaleY == 0) scaleY = 0.01;
  const bool synthesizedItalic = font->IsItalic() == 0 && font->GetRequest().effectiveItalic != 0;
  const double skew = synthesizedItalic && !bitmapGlyphs ? 0.31623 : 0.0;
  FontSelection selection;
  selection.matrix[0] = size * scaleX;
  selection.matrix[1] = skew * size * scaleX;
  selection.matrix[2] = -(size * scaleY);
  selection.angle = bitmapGlyphs ? 0.0 : -font->GetOrientation().GetDegrees();
  selection.name = name;
  if (fontSelected_ && selection == fontSelection_) return;
  writer_->WriteText("[ ");
  writer_->WriteReal(selection.matrix[0]);
  writer_->WriteReal(0);
  writer_->WriteReal(selection.matrix[1]);
  writer_->WriteReal(selection.matrix[2]);
  writer_->WriteText("0 0 ] ");
  writer_->WriteReal(selection.angle);
  writer_->WriteText(name + " DF ");
  fontSelection_ = std::move(selection);
  fontSelected_ = true;
}

void GPostScript::ShowText(GFontBase* font, const std::string& name, const uint8_t* codes,
                           const int16_t* xAdvances, const int16_t* yAdvances, uint32_t count,
                           int32_t x, int32_t y, bool bitmapGlyphs, int32_t pseudoBold) {
  writer_->WriteInt(x);
  writer_->WriteInt(y);
  writer_->WriteText("Q\r\n");
  SelectFont(font, name, bitmapGlyphs);
  // The codes as a literal string where that is shorter than two
  // hexadecimal digits each (plain text mostly is), else in hexadecimal.
  const std::string literal =
      PsString(std::string_view(reinterpret_cast<const char*>(codes), count));
  if (literal.size() < 2 * static_cast<size_t>(count) + 2) {
    writer_->WriteText("\r\n" + literal + " ");
  } else {
    writer_->WriteText("\r\n<");
    static const char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (uint32_t i = 0; i < count; ++i) {
      hex += kDigits[codes[i] >> 4];
      hex += kDigits[codes[i] & 15];
    }
    writer_->WriteText(hex + "> ");
  }
  const bool withX = xAdvances != nullptr;
  const bool withY = yAdvances != nullptr;
  // Advances along x alone of 0 to 94 (body text's, mostly) go as a string
  // of one character each, the advance plus 32, which XT turns back into the
  // numbers: a third of their digits and spaces.
  bool small = withX && !withY && count > 1;
  for (uint32_t i = 0; small && i < count; ++i)
    small = xAdvances[i] >= 0 && xAdvances[i] <= kMaxStringAdvance;
  if (small) {
    std::string advances(count, ' ');
    for (uint32_t i = 0; i < count; ++i) advances[i] = static_cast<char>(xAdvances[i] + 32);
    writer_->WriteText(PsString(advances) + " " + std::to_string(pseudoBold) + "  XT\r\n");
  } else if ((withX || withY) && count > 1) {
    writer_->WriteText("[");
    for (uint32_t i = 0; i < count; ++i) {
      if (withX) writer_->WriteInt(xAdvances[i]);
      if (withY) writer_->WriteInt(yAdvances[i]);
    }
    writer_->WriteText("] " + std::to_string(pseudoBold) + "  ");
    writer_->WriteText(withX && withY ? "XYS\r\n" : withX ? "XS\r\n" : "YS\r\n");
  } else {
    writer_->WriteText(" " + std::to_string(pseudoBold) + "  SH\r\n");
  }
}

int16_t GPostScript::PlayTextString(GTextStringGraphic* command) {
  if (command == nullptr) return Status();
  GFontBase* font = command->GetFont();
  const GTextString* text = command->GetTextString();
  if (font == nullptr || text == nullptr || text->GetLength() == 0) return Status();
  const uint64_t textStart = writer_->Position();
  BeginShape();
  GPostScriptTextState& state = TextState();

  int32_t encoding = text->GetEncoding();
  GDownloadedFontBase* record = font->GetDownloadedFont();
  if (record != nullptr && record->GetState() == 0) {
    delete font->TakeDownloadedFont();
    record = nullptr;
  }
  if (record == nullptr) record = state.cache.Lookup(*font);
  if (record == nullptr && encoding != GTextString::kEncodingGlyphIndex) {
    record = FindResidentFont(font);
  }
  if (record == nullptr && (font->GetDownloadKinds() & 2) != 0) {
    // TrueType as Type 42 when the job asks for it, else as Type 1.
    record = CreateTrueTypeFont(font,
                                encoding == GTextString::kEncodingGlyphIndex
                                    ? GTextString::kEncodingGlyphIndex
                                    : GTextString::kEncodingUnicode,
                                fontFormat_ == 8 ? GDownloadedFontImpBase::kKindTrueTypeSecondForm
                                                 : GDownloadedFontImpBase::kKindTrueType);
  } else if (record == nullptr && (font->GetDownloadKinds() & 1) != 0) {
    record = CreateType3Font(font, encoding);
  }
  if (record == nullptr) return Status();

  const GTextEscapements* escapements = command->GetEscapements();
  const int16_t* xAdvances = escapements != nullptr ? escapements->GetXEscapements() : nullptr;
  const int16_t* yAdvances = escapements != nullptr ? escapements->GetYEscapements() : nullptr;
  const GPoint16& start = command->GetStartPoint();
  // The text's colour is the brush's, which psisfill sets; text right after
  // text (nothing written in between) finds it set already.
  if (!textColourSet_ || textStart != textColourEnd_)
    writer_->WriteText("BRUSH_TYPE psisfill pop\r\n");
  textColourSet_ = true;
  struct EndOfText {
    GPostScript& backEnd;
    ~EndOfText() { backEnd.textColourEnd_ = backEnd.writer_->Position(); }
  } endOfText{*this};

  if (record->GetKind() == GDownloadedFontImpBase::kKindDeviceFont) {
    const GDeviceFontDescription* device = record->GetDeviceFont();
    if (device == nullptr) return Status();
    ShowResidentText(font, *device, *text, xAdvances, yAdvances, start);
    return Status();
  }

  const int32_t kind = record->GetKind();
  const int32_t index = FontIndexFromName(record->GetName());
  // Runs of one sub-font (the high byte of the code) each: the sub-font is
  // defined and the run's missing glyphs sent, then the run is shown.
  const auto showRuns = [&](const GTextString& codes, const auto& prepare, bool bitmapGlyphs,
                            int32_t pseudoBold) {
    const uint32_t count = codes.GetLength();
    int32_t x = start.GetX();
    int32_t y = start.GetY();
    uint32_t from = 0;
    while (from < count) {
      const int32_t subFont = codes.GetCharAt(from) >> 8;
      uint32_t to = from;
      while (to < count && (codes.GetCharAt(to) >> 8) == subFont) ++to;
      std::vector<uint8_t> low;
      for (uint32_t i = from; i < to; ++i) low.push_back(static_cast<uint8_t>(codes.GetCharAt(i)));
      const uint64_t beforePreparing = writer_->Position();
      const bool prepared = prepare(subFont, from, to, low);
      // A download may have defined the font anew.
      if (writer_->Position() != beforePreparing) fontSelected_ = false;
      if (!prepared) return;
      ShowText(font, Format("/F%03d%03d", index, subFont), low.data(),
               xAdvances != nullptr ? xAdvances + from : nullptr,
               yAdvances != nullptr ? yAdvances + from : nullptr, to - from, x, y, bitmapGlyphs,
               pseudoBold);
      for (uint32_t i = from; i < to; ++i) {
        x += xAdvances != nullptr ? xAdvances[i] : 0;
        y += yAdvances != nullptr ? yAdvances[i] : 0;
      }
      from = to;
    }
  };

  if (kind == GDownloadedFontImpBase::kKindBitmap) {
    if (!font->IsKindOf(ClassId::GBitmapFont)) return Status();
    showRuns(
        *text,
        [&](int32_t subFont, uint32_t from, uint32_t to, const std::vector<uint8_t>&) {
          DefineType3SubFont(font, index, subFont);
          DownloadType3Glyphs(font, index, *text, from, to, xAdvances);
          return true;
        },
        true, 0);
    return Status();
  }

  if ((kind != GDownloadedFontImpBase::kKindTrueTypeSecondForm &&
       kind != GDownloadedFontImpBase::kKindTrueType) ||
      !font->IsKindOf(ClassId::GTTFont))
    return Status();
  GPostScriptTrueTypeFont* found = FindTrueType(state, index);
  if (found == nullptr) return Status();
  GPostScriptTrueTypeFont& kept = *found;
  auto& trueType = static_cast<GTTFont&>(*font);
  const GTextString converted = kept.glyphIndexes || encoding == GTextString::kEncodingUnicode
                                    ? GTextString(*text)
                                    : GTextString(*text, GTextString::kEncodingUnicode, nullptr);
  // Synthesized bold overprints each run a little to the right.
  const uint16_t wanted = font->GetEffectiveWeight();
  const int32_t pseudoBold = font->GetWeight() < wanted && wanted >= 600
                                 ? static_cast<int32_t>(font->GetHeight() * 0.029909)
                                 : 0;
  if (kind == GDownloadedFontImpBase::kKindTrueType) {
    showRuns(
        converted,
        [&](int32_t subFont, uint32_t, uint32_t, const std::vector<uint8_t>& low) {
          if (!DefineType1SubFont(index, subFont)) return false;
          DownloadType1Glyphs(index, subFont, low.data(), static_cast<uint32_t>(low.size()));
          return true;
        },
        false, pseudoBold);
    return Status();
  }
  showRuns(
      converted,
      [&](int32_t subFont, uint32_t, uint32_t, const std::vector<uint8_t>& low) {
        if (!DefineType42SubFont(trueType, index, subFont)) return false;
        DownloadType42Glyphs(kept, index, subFont, low.data(), static_cast<uint32_t>(low.size()));
        return true;
      },
      false, pseudoBold);
  return Status();
}

int16_t GPostScript::PlayDownloadFace(GDownloadFace* command) {
  GFontBase* face = command != nullptr ? command->GetFace() : nullptr;
  if (face == nullptr) return Status();
  GPostScriptTextState& state = TextState();
  GDownloadedFontBase* record = face->GetDownloadedFont();
  if (record != nullptr && record->GetState() == 0) {
    delete face->TakeDownloadedFont();
    record = nullptr;
  }
  if (record == nullptr) record = state.cache.Lookup(*face);
  // The face's first 256 codes go ahead of the text that uses them: a
  // TrueType face as a Type 42 font with every glyph, a bitmap face as a
  // Type 3 font.
  if (record == nullptr && (face->GetDownloadKinds() & 2) != 0) {
    record = CreateFaceRecord(face);
  } else if (record == nullptr && (face->GetDownloadKinds() & 1) != 0) {
    record = CreateType3Font(face, GTextString::kEncodingUnicode);
  }
  if (record == nullptr) return Status();
  const int32_t index = FontIndexFromName(record->GetName());
  if (record->GetKind() == GDownloadedFontImpBase::kKindTrueTypeSecondForm &&
      face->IsKindOf(ClassId::GTTFont)) {
    auto found = state.trueType.find(index);
    if (found == state.trueType.end() ||
        !DefineType42SubFont(static_cast<GTTFont&>(*face), index, 0))
      return Status();
    GPostScriptTrueTypeFont& kept = *found->second;
    for (const uint32_t glyph : kept.codes[0]) {
      if (glyph != 0) SendType42Glyph(kept, index, 0, glyph, 0);
    }
  } else if (record->GetKind() == GDownloadedFontImpBase::kKindBitmap &&
             face->IsKindOf(ClassId::GBitmapFont)) {
    std::vector<uint16_t> codes;
    for (uint16_t code = 32; code < 256; ++code) codes.push_back(code);
    const GTextString all(new GCharArray(codes.data(), static_cast<uint32_t>(codes.size())),
                          static_cast<uint16_t>(codes.size()), 2, GTextString::kEncodingUnicode);
    DefineType3SubFont(face, index, 0);
    DownloadType3Glyphs(face, index, all, 0, all.GetLength(), nullptr);
  }
  return Status();
}

void GPostScript::ShowResidentText(GFontBase* font, const GDeviceFontDescription& device,
                                   const GTextString& text, const int16_t* xAdvances,
                                   const int16_t* yAdvances, const GPoint16& start) {
  // Single-byte text goes as it is; other text is converted into the first
  // single-byte character set of the font in which every character has a
  // code, and shows nothing when there is none. Symbol text keeps its codes:
  // in a symbol font under the font's own encoding, else under the symbol
  // table.
  int32_t encoding = text.GetEncoding();
  if (encoding == GTextString::kEncodingSymbol) {
    for (int32_t symbolFont = 53; symbolFont <= 55; ++symbolFont) {
      if (device.GetSymbolSets().IndexOf(symbolFont) >= 0) {
        encoding = symbolFont;
        break;
      }
    }
  }
  std::vector<uint8_t> codes;
  if (IsSingleByteTextEncoding(encoding)) {
    for (uint32_t i = 0; i < text.GetLength(); ++i)
      codes.push_back(static_cast<uint8_t>(text.GetCharAt(i)));
  } else if (!ConvertTextForDevice(device, text, encoding, codes)) {
    return;
  }
  const int32_t table = EncodingTableOf(encoding);
  const uint64_t beforeTable = writer_->Position();
  WriteEncodingTable(table);
  if (writer_->Position() != beforeTable) fontSelected_ = false;
  const std::string name =
      PsString(std::string(device.GetDeviceName().data(), device.GetDeviceName().length()) +
               Format("%03d", table, 0));
  ShowText(font, name, codes.data(), xAdvances, yAdvances, static_cast<uint32_t>(codes.size()),
           start.GetX(), start.GetY(), false, 0);
}

void GPostScript::WriteEncodingTable(int32_t table) {
  GPostScriptTextState& state = TextState();
  if (applicationMode_ != 0 || !state.encodingsWritten.insert(table).second) return;
  writer_->WriteText(PsEncodingTable(table));
}
