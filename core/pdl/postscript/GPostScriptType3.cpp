// GPostScript's bitmap fonts sent as Type 3 fonts: a sub-font is defined
// when first used and the bitmaps of new codes follow, each once per job
// (once per page for East Asian character sets).

#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include "fonts/GBitmapFont.h"
#include "fonts/GGlyphCacheNode.h"
#include "fonts/GTextString.h"
#include "foundation/GByteBuffer.h"
#include "graphics/GFontBase.h"
#include "pdl/GFontRecords.h"
#include "pdl/postscript/GPostScript.h"
#include "pdl/postscript/GPostScriptTextPriv.h"
#include "pdl/postscript/PsEncodings.h"
#include "pdl/postscript/PsWriter.h"

using namespace PsText;

namespace {

// The support definitions of Type 3 fonts, written once per document. A
// font's glyphs are device-pixel bitmaps, y down from the baseline. Each
// glyph is a procedure built when the glyph is added, its rows read from the
// job right after it: it sets the glyph's metrics and, when it has rows,
// leaves what imagemask takes with a data procedure that hands the rows out
// piece by piece, so that a glyph may be larger than one string. Text glyphs
// are named "p", the font index and the code; a downloaded face's glyphs take
// the standard name of their code in the Windows Latin 1 code page
// (StdWinLatin1Encoding, put between the two halves of the text).
constexpr char kType3DefinitionsHead[] = R"PS(%%BeginResource: procset KQ_Type3_Support 1.0 0
% string pos n -> string: n as three decimal digits at pos
/insertnum {exch 2 add exch 3 {3 copy 10 mod 48 add put 10 idiv exch 1 sub exch} repeat pop pop}
 bind def
% n -> string: n in decimal, in three digits at least (every digit of a
% larger n, so that font 1000 is not taken for font 0)
/T3dg {dup 1000 lt {1000 add 12 string cvs 1 3 getinterval} {12 string cvs} ifelse} bind def
% a b -> string: the two strings joined
/T3cat {1 index length 1 index length add string dup 0 4 index putinterval
 dup 4 -1 roll length 4 -1 roll putinterval} bind def
% prefix n m -> string: the prefix, n in three digits at least, m in three
/T3nm {T3dg 3 1 roll T3dg T3cat exch T3cat} bind def
% the standard glyph name of each code of the Windows Latin 1 code page
/StdWinLatin1Encoding [
)PS";
constexpr char kType3DefinitionsTail[] = R"PS(] def
% bytes mode -> pieces: that many bytes of glyph rows read from the job in
% strings of at most 1000 bytes; mode 0 reads hexadecimal, any other ASCII85
% up to and including its end marker
/T3FastDL {/T3Mode exch def /T3Left exch def T3Mode 0 eq {{currentfile exch readhexstring pop}}
 {currentfile /ASCII85Decode filter /T3Src exch def {T3Src exch readstring pop}} ifelse
 /T3Rd exch def
 [{T3Left 0 le {exit} if T3Left 1000 2 copy gt {exch} if pop
   dup T3Left exch sub /T3Left exch def string T3Rd} loop]
 T3Mode 0 ne {{T3Src read {pop} {exit} ifelse} loop} if} bind def
% the matrix of the fonts text selects: the glyphs are drawn as they are
/fM [1 0 0 1 0 0] def
% new base -> : the font text selects, a copy of the base font with room for
% three more entries made with fM, defined and kept here under the new name
/t3mF {findfont dup length 3 add dict begin {1 index /FID ne {def} {pop pop} ifelse} forall
 currentdict end 1 index exch definefont //fM makefont def} bind def
% id sub width size -> width size: the names of the sub-font's base font,
% as a font (T3FN, "DDL") and as the key it is kept under here (T3FK, "ddl"),
% each followed by the id and the sub-font (T3nm)
/T3initFont {4 2 roll /T3S exch def /T3I exch def
 (DDL) T3I T3S T3nm dup cvn /T3FN exch def
 dup 0 (ddl) putinterval cvn /T3FK exch def} bind def
% font code -> : runs the glyph procedure of the code, imagemask when it
% leaves true
/T3BuildChar {1 index /Encoding get exch get exch /CharProcs get exch
 2 copy known {get exec {imagemask} if} {pop pop 0 0 0 0 0 0 setcachedevice} ifelse} bind def
% width size -> font: a Type 3 font dictionary without glyphs but an empty
% .notdef; CharProcs has room for every code and .notdef
/PSNewDict {/T3Sz exch def /T3W exch def
 8 dict begin /FontType 3 def /FontMatrix [1 T3W div 0 0 -1 T3Sz div 0 0] def
 /FontBBox [0 0 0 0] def /Encoding 256 array def 0 1 255 {Encoding exch /.notdef put} for
 /CharProcs 257 dict def CharProcs /.notdef {0 0 0 0 0 0 setcachedevice false} put
 /BuildChar /T3BuildChar load def currentdict end} bind def
% id sub width size -> : defines the sub-font's base font
/DefineNewFont {T3initFont PSNewDict dup /FontName T3FN put T3FN exch definefont T3FK exch def}
 bind def
% [id code advance 0 x y width height sub] -> name: reads the glyph, its rows
% following in hexadecimal, into the procedure T3P; the glyph's name is "p",
% the font index and the code (T3nm)
/T3DdlCh {aload pop /T3Sb exch def /T3H exch def /T3Wd exch def /T3Y exch def /T3X exch def pop
 /T3A exch def /T3C exch def /T3Id exch def T3Id T3Sb 0 0 T3initFont pop pop
 T3FK where {T3FK get} {T3FN findfont} ifelse /T3F exch def
 T3Wd 0 gt T3H 0 gt and {
  T3Wd 7 add 8 idiv T3H mul 0 T3FastDL /T3D exch def /T3K [0] def
  [T3K 0 0 /put load T3A 0 T3X T3Y T3X T3Wd add T3Y T3H add 1 add /setcachedevice load
   T3Wd T3H true [1 0 0 1 T3X neg T3Y neg]
   [T3D T3K 0 /get load /get load T3K 0 T3K 0 /get load 1 /add load /put load] cvx true] cvx}
 {[T3A 0 T3X T3Y T3X T3Wd add T3Y T3H add 1 add /setcachedevice load false] cvx} ifelse
 /T3P exch def (p) T3Id T3C T3nm cvn} bind def
% as T3DdlCh, the glyph named by the standard name of its code; a code the
% code page leaves without a character keeps the name T3DdlCh gives it, so
% that the empty .notdef stays empty
/T3DdlChStd {T3DdlCh StdWinLatin1Encoding T3C get dup /.notdef eq {pop} {exch pop} ifelse}
 bind def
% name -> : the glyph read last under that name, at its code
/T3PutImg {/T3N exch def T3F /CharProcs get T3N /T3P load put T3F /Encoding get T3C T3N put} bind def
% [id code advance 0 x y width height sub] -> : the glyph, its rows following
/AddImg {T3DdlCh T3PutImg} bind def
% as AddImg, the glyph under the standard name of its code
/AddImgStd {T3DdlChStd T3PutImg} bind def
%%EndResource
)PS";

// A downloaded face sends codes from here to 255: the code page names no
// character below it.
constexpr uint16_t kFirstFaceCode = 32;

// An estimate of the bytes a glyph of a font `em` device pixels high takes in
// the job: an em square of rows in hexadecimal and the operands before them.
// A glyph wider or taller than the em (a wide or slanted glyph, an accent
// above a capital) takes more; what it takes is booked as it is written. The
// record's capacity and the room made for glyphs ahead of a download are
// counted in these.
int64_t Type3GlyphBytes(int32_t em) {
  const int64_t side = std::max<int32_t>(em, 1);
  return side * (2 * ((side + 7) / 8) + 2) + 64;
}

// The bytes a sub-font's definition line takes at most.
constexpr int64_t kType3DefinitionBytes = 128;

const std::string& Type3Definitions() {
  static const std::string definitions =
      kType3DefinitionsHead + PsEncodingNames(0) + kType3DefinitionsTail;
  return definitions;
}

// Writes one glyph of `font` for `procedure` (AddImg or AddImgStd): its
// operands, its own advance among them (text shown without advances moves
// by it), then its rows in hexadecimal (the printer reads them in pieces, so
// a glyph of any size prints). Answers the bytes written.
uint64_t WriteType3Glyph(PsWriter& writer, GBitmapFont& font, int32_t index, uint16_t code,
                         int32_t subFont, const char* procedure) {
  static const char kDigits[] = "0123456789ABCDEF";
  const uint64_t start = writer.Position();
  GGlyphMetrics metrics;
  GByteBuffer* bitmap = nullptr;
  const int32_t got = font.GetGlyphBitmap(code, 0, &metrics, &bitmap);
  std::unique_ptr<GByteBuffer> owned(bitmap);
  const int32_t rowBytes = (std::max<int32_t>(metrics.width, 0) + 7) / 8;
  const int32_t paddedRow = (rowBytes + 3) / 4 * 4;
  const bool usable = got > 0 && bitmap != nullptr && rowBytes > 0 && metrics.height > 0 &&
                      static_cast<int64_t>(paddedRow) * metrics.height <= bitmap->GetLength();
  std::string head("[");
  head.append(std::to_string(index))
      .append(" ")
      .append(std::to_string(code & 0xFF))
      .append(" ")
      .append(std::to_string(metrics.advance))
      .append(" 0 ");
  if (!usable) {
    writer.WriteText(head + "0 0 0 0 " + std::to_string(subFont) + "] " + procedure + " \r\n\r\n");
    return writer.Position() - start;
  }
  head += std::to_string(metrics.xOrigin) + " " + std::to_string(-metrics.yOrigin) + " " +
          std::to_string(metrics.width) + " " + std::to_string(metrics.height) + " " +
          std::to_string(subFont) + "] " + procedure + "\r\n";
  writer.WriteText(head);
  std::string row;
  for (int32_t y = 0; y < metrics.height; ++y) {
    row.clear();
    const uint8_t* bits = bitmap->GetData() + static_cast<size_t>(y) * paddedRow;
    for (int32_t x = 0; x < rowBytes; ++x) {
      row += kDigits[bits[x] >> 4];
      row += kDigits[bits[x] & 15];
    }
    writer.WriteText(row + "\r\n");
  }
  writer.WriteText("\r\n");
  return writer.Position() - start;
}

}  // namespace

int32_t GPostScript::NextUseStamp() {
  GPostScriptTextState& state = TextState();
  const int32_t stamp = state.useStamp;
  state.useStamp = stamp == INT32_MAX ? stamp : stamp + 1;
  return stamp;
}

void GPostScript::MakeRoomForFonts(int64_t needed) {
  ::MakeRoomForFonts(GetPrinterMemory(), &TextState().cache, needed);
}

GDownloadedFontBase* GPostScript::CreateType3Font(GFontBase* font, int32_t encoding) {
  if ((font->GetDownloadKinds() & 1) == 0 || !font->IsKindOf(ClassId::GBitmapFont)) return nullptr;
  GPostScriptTextState& state = TextState();
  GDownloadedFontBase* record =
      NameDownloadedFont(*font, new GPostScriptDownloadedFont(this),
                         GDownloadedFontImpBase::kKindBitmap, state.fontCounter, encoding);
  state.fontCounter = state.fontCounter == 999999 ? 0 : state.fontCounter + 1;
  if (record == nullptr) return nullptr;
  // The record holds as many glyphs as the printer's memory holds em
  // squares of the font.
  const int64_t glyphs =
      GetPrinterMemory().GetLimit() / Type3GlyphBytes(std::max<int32_t>(1, font->GetHeight()));
  record->SetFontNumber(static_cast<int16_t>(std::clamp<int64_t>(glyphs, 1, INT16_MAX)));
  state.bitmaps[FontIndexFromName(record->GetName())];
  state.cache.Add(font->GetDescription(), font->GetRequest(), record->Clone());
  const int32_t charset = font->GetDescription().charsetCode;
  if (charset >= 17 && charset <= 23) state.type3CleanUp = true;
  return record;
}

void GPostScript::DefineType3SubFont(GFontBase* font, GDownloadedFontBase& record, int32_t index,
                                     int32_t subFont) {
  GPostScriptTextState& state = TextState();
  WriteDefinitionsOnce(*writer_, &state.type3Written, Type3Definitions().c_str());
  GPostScriptBitmapFont& kept = state.bitmaps[index];
  if (kept.sent.count(subFont) != 0) return;
  kept.sent[subFont];
  // The glyphs are drawn one device pixel a unit.
  const int32_t em = std::max<int32_t>(1, font->GetHeight());
  const uint64_t start = writer_->Position();
  writer_->WriteText(Format("%d %d ", index, subFont) + Format("%d %d DefineNewFont ", em, em) +
                     Format("/F%03d%03d ", index, subFont) +
                     Format("/DDL%03d%03d t3mF \r\n\r\n", index, subFont));
  // The base font and the font made of it each hold the definition.
  record.AddReservedBytes(Clamp32(2 * (writer_->Position() - start)));
  record.SetSequence(NextUseStamp());
}

void GPostScript::PrepareType3Glyphs(GFontBase* font, GDownloadedFontBase& record, int32_t index,
                                     int32_t subFont, const std::set<uint32_t>& lows) {
  record.SetSequence(NextUseStamp());
  const auto missingOf = [&]() {
    const auto& sent = TextState().bitmaps[index].sent;
    const auto defined = sent.find(subFont);
    int64_t missing = 0;
    for (const uint32_t low : lows) missing += defined == sent.end() || !defined->second.count(low);
    return missing;
  };
  int64_t missing = missingOf();
  if (missing == 0) return;
  // A record that cannot hold them beside the glyphs it has is emptied: the
  // glyphs it had go again as text needs them.
  if (record.GetGlyphCount() > 0 &&
      record.GetGlyphCount() + missing > static_cast<uint16_t>(record.GetFontNumber())) {
    record.Release();
    missing = missingOf();
  }
  // The record has the newest stamp: it is evicted only when no other font
  // is left, and is then defined again here.
  MakeRoomForFonts(missing * Type3GlyphBytes(std::max<int32_t>(1, font->GetHeight())) +
                   kType3DefinitionBytes);
  DefineType3SubFont(font, record, index, subFont);
}

void GPostScript::DownloadType3Glyphs(GFontBase* font, GDownloadedFontBase& record, int32_t index,
                                      const GTextString& text, uint32_t from, uint32_t to) {
  auto& bitmapFont = static_cast<GBitmapFont&>(*font);
  GPostScriptBitmapFont& kept = TextState().bitmaps[index];
  for (uint32_t i = from; i < to; ++i) {
    const uint16_t code = text.GetCharAt(i);
    const int32_t subFont = code >> 8;
    if (!kept.sent[subFont].insert(code & 0xFF).second) continue;
    record.AddReservedBytes(
        Clamp32(WriteType3Glyph(*writer_, bitmapFont, index, code, subFont, "AddImg")));
    record.AddGlyphCount(1);
    record.MarkCharDownloaded(code);
  }
}

void GPostScript::DownloadType3Face(GFontBase* face, GDownloadedFontBase& record, int32_t index) {
  auto& bitmapFont = static_cast<GBitmapFont&>(*face);
  std::set<uint32_t> lows;
  for (uint16_t code = kFirstFaceCode; code < 256; ++code) lows.insert(code);
  PrepareType3Glyphs(face, record, index, 0, lows);
  std::set<uint32_t>& sent = TextState().bitmaps[index].sent[0];
  for (uint16_t code = kFirstFaceCode; code < 256; ++code) {
    if (!sent.insert(code).second) continue;
    record.AddReservedBytes(
        Clamp32(WriteType3Glyph(*writer_, bitmapFont, index, code, 0, "AddImgStd")));
    record.AddGlyphCount(1);
    record.MarkCharDownloaded(code);
  }
}

void GPostScript::EmptyType3Font(int32_t index) {
  if (!text_) return;
  const auto found = text_->bitmaps.find(index);
  if (found == text_->bitmaps.end()) return;
  for (const auto& entry : found->second.sent) {
    const int32_t subFont = entry.first;
    const std::string name = Format("/F%03d%03d", index, subFont);
    writer_->WriteText(Format("%d %d 100 100 DefineNewFont ", index, subFont) + name + " " +
                       Format("/DDL%03d%03d t3mF %%Font Delete \r\n\r\n", index, subFont));
    RemakeFontSlots(&name);
  }
  found->second.sent.clear();
}

void GPostScript::CleanUpType3Fonts() {
  if (!text_ || !text_->type3CleanUp) return;
  for (GDownloadedFontBase* record = text_->cache.First(); record != nullptr;
       record = text_->cache.Next()) {
    if (record->GetKind() == GDownloadedFontImpBase::kKindBitmap) record->Release();
  }
  // A font whose record holds nothing is emptied all the same.
  for (auto& entry : text_->bitmaps) EmptyType3Font(entry.first);
}
