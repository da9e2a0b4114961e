// GPostScript's text: printer-resident fonts selected by name, and TrueType
// fonts sent as Type 42 fonts whose glyph outlines go to the printer as text
// needs them.
//
// A downloaded font is split into sub-fonts of 256 codes: sub-font s holds
// the codes whose high byte is s. Codes are Unicode values for text in a
// character encoding and glyph indexes for glyph-index text. Each sub-font is
// a Type 42 font "/F<index><sub-font>" whose 'glyf' strings are allocated
// empty when it is defined; a glyph's outline is put into its string the
// first time the sub-font shows it.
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
#include "fonts/GTTFont.h"
#include "fonts/GTextEscapements.h"
#include "fonts/GTextString.h"
#include "foundation/GByteBuffer.h"
#include "graphics/GFontBase.h"
#include "graphics/GTextGraphic.h"
#include "pdl/postscript/GPostScript.h"
#include "pdl/postscript/GPostScriptFontCache.h"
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

// What one job keeps of a font it sent as Type 42.
struct GPostScriptType42Font {
  std::vector<uint8_t> glyf;
  // Glyph offsets in 'glyf' (glyph count + 1 of them).
  std::vector<uint32_t> loca;
  // The start of each 'glyf' string; the last entry is the table's end.
  std::vector<uint32_t> chunks;
  GCharacterMap map;
  bool glyphIndexes = false;
  // The strings the tables before 'glyf' take; the 'glyf' strings follow.
  int32_t tableStrings = 1;
  // Per sub-font: the glyph of each code, and the glyphs already sent.
  std::map<int32_t, std::vector<uint32_t>> codes;
  std::map<int32_t, std::set<uint32_t>> sent;
};

struct GPostScriptTextState {
  GPostScriptFontCache cache;
  int32_t fontCounter = 0;
  bool type42Written = false;
  std::set<int32_t> encodingsWritten;
  std::map<int32_t, std::unique_ptr<GPostScriptType42Font>> type42;
};

namespace {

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

void GPostScript::ClearTextState() { text_.reset(); }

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
  font->SetDownloadedFont(record);
  if (font->GetDownloadedFont() != record) {
    delete record;
    return nullptr;
  }
  return record;
}

GDownloadedFontBase* GPostScript::CreateType42Font(GFontBase* font, int32_t encoding) {
  if ((font->GetDownloadKinds() & 2) == 0 || !font->IsKindOf(ClassId::GTTFont)) return nullptr;
  GPostScriptTextState& state = TextState();
  auto& trueType = static_cast<GTTFont&>(*font);
  auto kept = std::make_unique<GPostScriptType42Font>();
  kept->glyphIndexes = encoding == GTextString::kEncodingGlyphIndex;
  if (!kept->map.Load(ReadTable(trueType, kCmap)) && !kept->glyphIndexes) return nullptr;
  // Glyph offsets from 'loca' in the format 'head' gives, bounded by 'glyf'.
  kept->glyf = ReadTable(trueType, kGlyf);
  const std::vector<uint8_t> head = ReadTable(trueType, kHead);
  const std::vector<uint8_t> maxp = ReadTable(trueType, kMaxp);
  const std::vector<uint8_t> loca = ReadTable(trueType, kLoca);
  if (head.size() < 54 || maxp.size() < 6 || loca.empty()) return nullptr;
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
  // 'glyf' strings cut at glyph boundaries; a glyph longer than a string
  // stays whole in one of its own.
  kept->chunks.push_back(0);
  for (uint32_t g = 1; g <= glyphs; ++g) {
    if (kept->loca[g] - kept->chunks.back() > kMaxString && kept->loca[g - 1] > kept->chunks.back())
      kept->chunks.push_back(kept->loca[g - 1]);
  }
  kept->chunks.push_back(static_cast<uint32_t>(kept->glyf.size()));

  auto* record = new GPostScriptDownloadedFont(this);
  record->SetKind(GDownloadedFontImpBase::kKindTrueTypeSecondForm);
  RWCString name(Format("%dTT", state.fontCounter, 0).c_str());
  name += font->GetFaceName();
  state.fontCounter = state.fontCounter == 999999 ? 0 : state.fontCounter + 1;
  record->SetName(name);
  record->SetDownloadId(encoding);
  font->SetDownloadedFont(record);
  if (font->GetDownloadedFont() != record) {
    delete record;
    return nullptr;
  }
  state.type42[FontIndexFromName(name)] = std::move(kept);
  state.cache.Add(font->GetDescription(), font->GetRequest(), record->Clone());
  return record;
}

bool GPostScript::DefineType42SubFont(GTTFont& font, int32_t index, int32_t subFont) {
  GPostScriptTextState& state = TextState();
  auto found = state.type42.find(index);
  if (found == state.type42.end()) return false;
  GPostScriptType42Font& kept = *found->second;
  if (kept.codes.count(subFont) != 0) return true;
  if (!state.type42Written) {
    state.type42Written = true;
    writer_->WriteText(kType42Definitions);
  }
  // The glyph of each code of the sub-font.
  std::vector<uint32_t>& codes = kept.codes[subFont];
  codes.assign(256, 0);
  const uint32_t glyphs = static_cast<uint32_t>(kept.loca.size() - 1);
  for (uint32_t low = subFont == 0 && !kept.glyphIndexes ? 32 : 0; low < 256; ++low) {
    const uint32_t code = static_cast<uint32_t>(subFont) * 256 + low;
    const uint32_t glyph = kept.glyphIndexes ? code : kept.map.Glyph(code);
    if (glyph != 0 && glyph < glyphs) codes[low] = glyph;
  }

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
  writer_->WriteText("/fontstring" + name + " [");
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
    writer_->WriteText("<\r\n");
    writer_->WriteHex(block.data() + from, to - from);
    writer_->WriteText(">\r\n");
    from = to;
    ++strings;
  }
  kept.tableStrings = strings;
  for (size_t c = 0; c + 1 < kept.chunks.size(); ++c) {
    const uint32_t size = kept.chunks[c + 1] - kept.chunks[c];
    writer_->WriteText(std::to_string(size + (size & 1)) + " string ");
  }
  writer_->WriteText("] def\r\n\r\n");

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

void GPostScript::SendType42Glyph(GPostScriptType42Font& kept, int32_t index, int32_t subFont,
                                  uint32_t glyph, int depth) {
  if (depth > kMaxCompositeDepth || glyph + 1 >= kept.loca.size()) return;
  if (!kept.sent[subFont].insert(glyph).second) return;
  const uint32_t start = kept.loca[glyph];
  const uint32_t end = kept.loca[glyph + 1];
  if (end <= start) return;
  // The string that holds the glyph: the 'glyf' strings follow the tables'.
  const auto chunk =
      std::upper_bound(kept.chunks.begin(), kept.chunks.end() - 1, start) - kept.chunks.begin() - 1;
  writer_->WriteText(Format("\r\n fontstring%03d%03d ", index, subFont) +
                     std::to_string(chunk + kept.tableStrings) + " get<\r\n");
  writer_->WriteHex(kept.glyf.data() + start, end - start);
  writer_->WriteText("> " + std::to_string(start - kept.chunks[static_cast<size_t>(chunk)]) +
                     " exch putinterval \r\n");

  // A composite glyph's components follow, read inside the glyph only.
  const uint8_t* data = kept.glyf.data() + start;
  const uint32_t length = end - start;
  if (length < 10 || static_cast<int16_t>(Be16(data)) >= 0) return;
  uint32_t at = 10;
  for (;;) {
    if (at + 4 > length) return;
    const uint16_t flags = Be16(data + at);
    const uint16_t component = Be16(data + at + 2);
    SendType42Glyph(kept, index, subFont, component, depth + 1);
    at += 4 + ((flags & 1) != 0 ? 4 : 2);
    if ((flags & 8) != 0) {
      at += 2;
    } else if ((flags & 0x40) != 0) {
      at += 4;
    } else if ((flags & 0x80) != 0) {
      at += 8;
    }
    if ((flags & 0x20) == 0) return;
  }
}

void GPostScript::WriteFontSelection(GFontBase* font, const std::string& name, bool scaled) {
  double size = font->GetHeight();
  if (size == 0) size = 0.01;
  const FontDescription& description = font->GetDescription();
  double scaleX = scaled ? RealToFloat(description.horizontalScale) : 1.0;
  double scaleY = scaled ? RealToFloat(description.verticalScale) : 1.0;
  if (scaleX == 0) scaleX = 0.01;
  if (scaleY == 0) scaleY = 0.01;
  const bool synthesizedItalic = font->IsItalic() == 0 && font->GetRequest().effectiveItalic != 0;
  const double skew = synthesizedItalic ? 0.31623 : 0.0;
  writer_->WriteText("[ ");
  writer_->WriteReal(size * scaleX);
  writer_->WriteReal(0);
  writer_->WriteReal(skew * size * scaleX);
  writer_->WriteReal(-(size * scaleY));
  writer_->WriteText("0 0 ] ");
  writer_->WriteReal(-font->GetOrientation().GetDegrees());
  writer_->WriteText(name + " DF ");
}

void GPostScript::ShowRun(GFontBase* font, const std::string& name, const uint8_t* codes,
                          const int16_t* xAdvances, const int16_t* yAdvances, uint32_t count,
                          int32_t x, int32_t y, bool scaled) {
  writer_->WriteInt(x);
  writer_->WriteInt(y);
  writer_->WriteText("Q\r\n");
  WriteFontSelection(font, name, scaled);
  writer_->WriteText("\r\n<");
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (uint32_t i = 0; i < count; ++i) {
    hex += kDigits[codes[i] >> 4];
    hex += kDigits[codes[i] & 15];
  }
  writer_->WriteText(hex + "> ");
  const bool withX = xAdvances != nullptr;
  const bool withY = yAdvances != nullptr;
  if ((withX || withY) && count > 1) {
    writer_->WriteText("[");
    for (uint32_t i = 0; i < count; ++i) {
      if (withX) writer_->WriteInt(xAdvances[i]);
      if (withY) writer_->WriteInt(yAdvances[i]);
    }
    writer_->WriteText("] 0  ");
    writer_->WriteText(withX && withY ? "XYS\r\n" : withX ? "XS\r\n" : "YS\r\n");
  } else {
    writer_->WriteText(" 0  SH\r\n");
  }
}

int16_t GPostScript::PlayTextString(GTextStringGraphic* command) {
  if (command == nullptr) return Status();
  GFontBase* font = command->GetFont();
  const GTextString* text = command->GetTextString();
  if (font == nullptr || text == nullptr || text->GetLength() == 0) return Status();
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
  if (record == nullptr && fontFormat_ == 8) {
    record = CreateType42Font(font, encoding == GTextString::kEncodingGlyphIndex
                                        ? GTextString::kEncodingGlyphIndex
                                        : GTextString::kEncodingUnicode);
  }
  if (record == nullptr) return Status();

  const GTextEscapements* escapements = command->GetEscapements();
  const int16_t* xAdvances = escapements != nullptr ? escapements->GetXEscapements() : nullptr;
  const int16_t* yAdvances = escapements != nullptr ? escapements->GetYEscapements() : nullptr;
  const GPoint16& start = command->GetStartPoint();
  writer_->WriteText("BRUSH_TYPE psisfill pop\r\n");

  if (record->GetKind() == GDownloadedFontImpBase::kKindDeviceFont) {
    const GDeviceFontDescription* device = record->GetDeviceFont();
    if (device == nullptr) return Status();
    // Resident fonts take single-byte Windows Latin 1 text, re-encoded by
    // the first encoding table.
    const GTextString latin(*text, 5, nullptr);
    std::vector<uint8_t> codes(latin.GetLength());
    for (uint32_t i = 0; i < latin.GetLength(); ++i)
      codes[i] = static_cast<uint8_t>(latin.GetCharAt(i));
    WriteEncodingTable(0);
    std::string name = "(";
    for (size_t i = 0; i < device->GetDeviceName().length(); ++i) {
      const char c = device->GetDeviceName().data()[i];
      if (c > 0x20 && c < 0x7F && c != '(' && c != ')' && c != '\\') name += c;
    }
    name += "000)";
    ShowRun(font, name, codes.data(), xAdvances, yAdvances, latin.GetLength(), start.GetX(),
            start.GetY(), true);
    return Status();
  }

  if (record->GetKind() != GDownloadedFontImpBase::kKindTrueTypeSecondForm ||
      !font->IsKindOf(ClassId::GTTFont))
    return Status();
  const int32_t index = FontIndexFromName(record->GetName());
  auto found = state.type42.find(index);
  if (found == state.type42.end()) return Status();
  GPostScriptType42Font& kept = *found->second;
  auto& trueType = static_cast<GTTFont&>(*font);
  const GTextString converted = kept.glyphIndexes || encoding == GTextString::kEncodingUnicode
                                    ? GTextString(*text)
                                    : GTextString(*text, GTextString::kEncodingUnicode, nullptr);

  // Runs of one sub-font each; their glyphs first go to the printer.
  const uint32_t count = converted.GetLength();
  int32_t x = start.GetX();
  int32_t y = start.GetY();
  uint32_t from = 0;
  while (from < count) {
    const int32_t subFont = converted.GetCharAt(from) >> 8;
    uint32_t to = from;
    while (to < count && (converted.GetCharAt(to) >> 8) == subFont) ++to;
    if (!DefineType42SubFont(trueType, index, subFont)) return Status();
    const std::vector<uint32_t>& codes = kept.codes[subFont];
    std::vector<uint8_t> low;
    for (uint32_t i = from; i < to; ++i) {
      const uint32_t code = converted.GetCharAt(i) & 0xFF;
      low.push_back(static_cast<uint8_t>(code));
      if (codes[code] != 0) SendType42Glyph(kept, index, subFont, codes[code], 0);
    }
    ShowRun(font, Format("/F%03d%03d", index, subFont), low.data(),
            xAdvances != nullptr ? xAdvances + from : nullptr,
            yAdvances != nullptr ? yAdvances + from : nullptr, to - from, x, y, true);
    for (uint32_t i = from; i < to; ++i) {
      x += xAdvances != nullptr ? xAdvances[i] : 0;
      y += yAdvances != nullptr ? yAdvances[i] : 0;
    }
    from = to;
  }
  return Status();
}

void GPostScript::WriteEncodingTable(int32_t table) {
  GPostScriptTextState& state = TextState();
  if (applicationMode_ != 0 || !state.encodingsWritten.insert(table).second) return;
  // Windows Latin 1: the standard names of its printable characters.
  static const char* const kNames[] = {
      "space",       "exclam",    "quotedbl",   "numbersign", "dollar", "percent", "ampersand",
      "quotesingle", "parenleft", "parenright", "asterisk",   "plus",   "comma",   "hyphen",
      "period",      "slash",     "zero",       "one",        "two",    "three",   "four",
      "five",        "six",       "seven",      "eight",      "nine",   "colon",   "semicolon",
      "less",        "equal",     "greater",    "question",   "at"};
  std::string text = "mappings " + std::to_string(table) + " [";
  for (int code = 0; code < 256; ++code) {
    std::string name = ".notdef";
    if (code >= 32 && code <= 64) {
      name = kNames[code - 32];
    } else if ((code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z')) {
      name = std::string(1, static_cast<char>(code));
    } else if (code >= 91 && code <= 126) {
      static const char* const kMore[] = {"bracketleft", "backslash",  "bracketright",
                                          "asciicircum", "underscore", "grave"};
      static const char* const kLast[] = {"braceleft", "bar", "braceright", "asciitilde"};
      name = code <= 96 ? kMore[code - 91] : kLast[code - 123];
    }
    text += "/" + name + (code % 8 == 7 ? "\r\n" : " ");
  }
  text += "] put\r\n";
  writer_->WriteText(text);
}
