// GPostScript's text: printer-resident fonts selected by name under a
// re-encoding table; TrueType fonts sent as Type 42 or Type 1 fonts and
// bitmap fonts as Type 3 fonts, their glyphs going to the printer as text
// needs them, each once per job. This file finds or makes a font's record,
// selects the font and shows the text; each font kind's download lives in
// a file of its own (GPostScriptType42.cpp, GPostScriptType1.cpp,
// GPostScriptType3.cpp).
//
// A downloaded font is split into sub-fonts of 256 codes: sub-font s holds
// the codes whose high byte is s, each sub-font a font "/F<index><sub-font>"
// of its own. Codes are Unicode values for text in a character encoding and
// glyph indexes for glyph-index text.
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
#include "pdl/postscript/GPostScriptTextPriv.h"
#include "pdl/postscript/PsEncodings.h"
#include "pdl/postscript/PsType1.h"
#include "pdl/postscript/PsWriter.h"

using namespace PsText;

namespace {

// The largest advance sent as a character of a string (126, the last
// printable character, less 32).
constexpr int16_t kMaxStringAdvance = 94;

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

// The characters of `text` whose entry in `shown` is true, in order, in
// the text's encoding and character size.
GTextString ShownOnly(const GTextString& text, const std::vector<bool>& shown) {
  std::vector<uint16_t> kept;
  for (uint32_t i = 0; i < text.GetLength(); ++i)
    if (shown[i]) kept.push_back(text.GetCharAt(i));
  const int32_t size = text.GetCharSize() == 1 ? 1 : 2;
  GCharArray* characters = GCharArray::NewOwned(static_cast<uint32_t>(kept.size()), size);
  for (size_t i = 0; characters != nullptr && i < kept.size(); ++i) {
    if (size == 1) {
      characters->MutableBytes()[i] = static_cast<uint8_t>(kept[i]);
    } else {
      characters->MutableCodes()[i] = kept[i];
    }
  }
  return GTextString(characters, characters != nullptr ? static_cast<uint16_t>(kept.size()) : 0,
                     size, text.GetEncoding());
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

namespace PsText {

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

}  // namespace PsText

GPostScriptTextState& GPostScript::TextState() {
  if (!text_) text_ = std::make_shared<GPostScriptTextState>();
  return *text_;
}

void GPostScript::ClearTextState() {
  text_.reset();
  fontSlots_.clear();
  firstSlotNumber_ = 0;
  slotInForce_ = -1;
  textColourSet_ = false;
}

void GPostScript::RemakeFontSlots(const std::string* name) {
  for (size_t i = 0; i < fontSlots_.size(); ++i) {
    if (name != nullptr && fontSlots_[i].selection.name != *name) continue;
    fontSlots_[i].fontMade = false;
    if (slotInForce_ == static_cast<int32_t>(i)) slotInForce_ = -1;
  }
}

void GPostScript::ForgetFontSlots() {
  firstSlotNumber_ += static_cast<int32_t>(fontSlots_.size());
  fontSlots_.clear();
  slotInForce_ = -1;
}

size_t GPostScript::SelectFontSlot(const FontSelection& selection) {
  size_t index = 0;
  while (index < fontSlots_.size() && !(fontSlots_[index].selection == selection)) ++index;
  if (index == fontSlots_.size()) {
    fontSlots_.emplace_back();
    fontSlots_.back().selection = selection;
  }
  if (slotInForce_ == static_cast<int32_t>(index)) return index;
  FontSlot& slot = fontSlots_[index];
  const int32_t number = firstSlotNumber_ + static_cast<int32_t>(index);
  if (slot.fontMade) {
    writer_->WriteInt(number);
    writer_->WriteText("FS ");
  } else {
    writer_->WriteText("[ ");
    writer_->WriteReal(selection.matrix[0]);
    writer_->WriteReal(0);
    writer_->WriteReal(selection.matrix[1]);
    writer_->WriteReal(selection.matrix[2]);
    writer_->WriteText("0 0 ] ");
    writer_->WriteReal(selection.angle);
    writer_->WriteText(selection.name + " ");
    writer_->WriteInt(number);
    writer_->WriteText("DS ");
    slot.fontMade = true;
  }
  slotInForce_ = static_cast<int32_t>(index);
  return index;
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
  if (vertical && (mode == 1 || mode == 2)) return kFontNotPrintable;
  if (description.charsetCode >= 17 && description.charsetCode <= 23) return kFontNotPrintable;
  int32_t answer = mode == 0                ? kFontBitmapDownload
                   : mode == 1 || mode == 2 ? kFontQueriedInMode1Or2
                                            : kFontNoResident;
  if ((answer & kFontNoResident) != 0) return answer;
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
      return answer | kFontResidentMatch;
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
  kept->kind = kind;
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

GPostScript::FontSelection GPostScript::SelectionOf(GFontBase* font, const std::string& name,
                                                    GlyphForm form) {
  // Bitmap glyphs are drawn as they are: no skew, scale or rotation.
  const bool bitmapGlyphs = form == GlyphForm::kBitmap;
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
  // The page runs y down: upright glyphs are turned y down by the
  // selection, a font made turned already is selected upright (the skew
  // then leans the other way in the font's own space).
  const bool madeYDown = form == GlyphForm::kMadeYDown;
  selection.matrix[1] = (madeYDown ? -skew : skew) * size * scaleX;
  selection.matrix[2] = madeYDown ? size * scaleY : -(size * scaleY);
  selection.angle = bitmapGlyphs ? 0.0 : -font->GetOrientation().GetDegrees();
  selection.name = name;
  return selection;
}

void GPostScript::ShowText(GFontBase* font, const std::string& name, const uint8_t* codes,
                           const int16_t* xAdvances, const int16_t* yAdvances, uint32_t count,
                           int32_t x, int32_t y, GlyphForm form, int32_t pseudoBold) {
  const FontSelection selection = SelectionOf(font, name, form);
  const std::string literal =
      PsString(std::string_view(reinterpret_cast<const char*>(codes), count));
  const bool withX = xAdvances != nullptr;
  const bool withY = yAdvances != nullptr;
  const bool pathOfItsOwn = !IsInsidePath();

  // The short form: a run along x in a path of its own whose advances are
  // those its slot holds for its codes (those not held yet are sent first),
  // the last one either that too (XV) or 0 (XW, the engine's usual last
  // advance).
  if (pathOfItsOwn && withX && !withY && pseudoBold == 0 && count > 0) {
    size_t index = 0;
    while (index < fontSlots_.size() && !(fontSlots_[index].selection == selection)) ++index;
    const FontSlot* held = index < fontSlots_.size() ? &fontSlots_[index] : nullptr;
    int16_t advances[256];
    bool known[256];
    for (int code = 0; code < 256; ++code) {
      advances[code] = held != nullptr ? held->advances[code] : 0;
      known[code] = held != nullptr && held->known[code];
    }
    std::string added;
    // Whether the advance of the character at `i` is, or can become, the
    // one its code has in the slot.
    const auto fits = [&](uint32_t i) {
      const uint8_t code = codes[i];
      const int16_t advance = xAdvances[i];
      if (known[code]) return advances[code] == advance;
      if (advance < 0 || advance > 255 - 32) return false;
      known[code] = true;
      advances[code] = advance;
      added += static_cast<char>(code);
      added += static_cast<char>(advance + 32);
      return true;
    };
    bool fitting = true;
    for (uint32_t i = 0; fitting && i + 1 < count; ++i) fitting = fits(i);
    const bool lastIsZero = xAdvances[count - 1] == 0;
    if (fitting && (lastIsZero || fits(count - 1))) {
      const size_t slotIndex = SelectFontSlot(selection);
      FontSlot& slot = fontSlots_[slotIndex];
      std::copy(std::begin(advances), std::end(advances), std::begin(slot.advances));
      std::copy(std::begin(known), std::end(known), std::begin(slot.known));
      if (!added.empty()) writer_->WriteText(PsString(added) + " WD ");
      writer_->WriteText(literal + " ");
      writer_->WriteInt(x);
      writer_->WriteInt(y);
      writer_->WriteText(lastIsZero ? "XW\r\n" : "XV\r\n");
      textColourSet_ = true;
      textColourEnd_ = writer_->Position();
      return;
    }
  }

  // The long form: the path, the brush's colour (unless the text before
  // has just set it), the start, the font and the run with its advances.
  if (pathOfItsOwn) writer_->WriteNewPath();
  if (!textColourSet_ || writer_->Position() != textColourEnd_)
    writer_->WriteText("BRUSH_TYPE psisfill pop\r\n");
  writer_->WriteInt(x);
  writer_->WriteInt(y);
  writer_->WriteText("Q\r\n");
  SelectFontSlot(selection);
  // The codes as a literal string where that is shorter than two
  // hexadecimal digits each (plain text mostly is), else in hexadecimal.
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
    // Appended, not added to a literal: the optimiser misreads the sum as
    // an overlapping copy.
    std::string line(" ");
    line.append(std::to_string(pseudoBold)).append("  SH\r\n");
    writer_->WriteText(line);
  }
  textColourSet_ = true;
  textColourEnd_ = writer_->Position();
}

int16_t GPostScript::PlayTextString(GTextStringGraphic* command) {
  if (command == nullptr) return Status();
  GFontBase* font = command->GetFont();
  const GTextString* text = command->GetTextString();
  if (font == nullptr || text == nullptr || text->GetLength() == 0) return Status();
  SetOutputMode(kOutputDriver);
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
  if (record->GetKind() == GDownloadedFontImpBase::kKindDeviceFont) {
    const GDeviceFontDescription* device = record->GetDeviceFont();
    if (device == nullptr) return Status();
    ShowResidentText(font, *device, *text, xAdvances, yAdvances, start);
    return Status();
  }

  const int32_t kind = record->GetKind();
  const int32_t index = FontIndexFromName(record->GetName());
  // Runs of one sub-font (the high byte of the code) each: the sub-font is
  // defined and the run's missing glyphs sent, then the run is shown. A
  // character `shown` leaves out ends a run and only moves the start of the
  // next one by its advance.
  const auto showRuns = [&](const GTextString& codes, const auto& prepare, GlyphForm form,
                            int32_t pseudoBold, const std::vector<bool>* shown = nullptr) {
    const uint32_t count = codes.GetLength();
    const auto isShown = [shown](uint32_t i) { return shown == nullptr || (*shown)[i]; };
    int32_t x = start.GetX();
    int32_t y = start.GetY();
    uint32_t from = 0;
    while (from < count) {
      if (!isShown(from)) {
        x += xAdvances != nullptr ? xAdvances[from] : 0;
        y += yAdvances != nullptr ? yAdvances[from] : 0;
        ++from;
        continue;
      }
      const int32_t subFont = codes.GetCharAt(from) >> 8;
      uint32_t to = from;
      while (to < count && isShown(to) && (codes.GetCharAt(to) >> 8) == subFont) ++to;
      std::vector<uint8_t> low;
      for (uint32_t i = from; i < to; ++i) low.push_back(static_cast<uint8_t>(codes.GetCharAt(i)));
      const uint64_t beforePreparing = writer_->Position();
      const bool prepared = prepare(subFont, from, to, low);
      const std::string name = Format("/F%03d%03d", index, subFont);
      // A download may have defined the font anew.
      if (writer_->Position() != beforePreparing) RemakeFontSlots(&name);
      if (!prepared) return;
      ShowText(font, name, low.data(), xAdvances != nullptr ? xAdvances + from : nullptr,
               yAdvances != nullptr ? yAdvances + from : nullptr, to - from, x, y, form,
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
    // The glyphs are the font's in the encoding the record was made for:
    // text in another encoding is converted into it first (through
    // Unicode). A character without a code there (it does not come back
    // from the conversion as it was) is left out, in its own room; the
    // others print. Text of glyph indexes has no characters to convert.
    const int32_t recordEncoding = record->GetDownloadId();
    std::unique_ptr<GTextString> converted;
    std::vector<bool> shown;
    if (recordEncoding != encoding) {
      if (encoding == GTextString::kEncodingGlyphIndex) return Status();
      constexpr int32_t kUnicode = GTextString::kEncodingUnicode;
      const GTextString unicode =
          encoding == kUnicode ? *text : GTextString(*text, kUnicode, nullptr);
      converted = std::make_unique<GTextString>(unicode, recordEncoding, nullptr);
      const GTextString back =
          recordEncoding == kUnicode ? *converted : GTextString(*converted, kUnicode, nullptr);
      if (converted->GetLength() != text->GetLength() || back.GetLength() != text->GetLength())
        return Status();
      shown.resize(text->GetLength());
      for (uint32_t i = 0; i < text->GetLength(); ++i)
        shown[i] = back.GetCharAt(i) == unicode.GetCharAt(i);
      // Text without advances moves by the glyphs' own: the characters
      // shown follow one another, closing up where one is left out.
      if (xAdvances == nullptr && yAdvances == nullptr) {
        converted = std::make_unique<GTextString>(ShownOnly(*converted, shown));
        shown.assign(converted->GetLength(), true);
      }
    }
    const GTextString& codes = converted ? *converted : *text;
    showRuns(
        codes,
        [&](int32_t subFont, uint32_t from, uint32_t to, const std::vector<uint8_t>& low) {
          PrepareType3Glyphs(font, *record, index, subFont,
                             std::set<uint32_t>(low.begin(), low.end()));
          DownloadType3Glyphs(font, *record, index, codes, from, to);
          return true;
        },
        GlyphForm::kBitmap, 0, converted ? &shown : nullptr);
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
          const auto count = static_cast<uint32_t>(low.size());
          MakeRoomForType1(*record, index, subFont, low.data(), count);
          if (!DefineType1SubFont(*record, index, subFont)) return false;
          DownloadType1Glyphs(*record, index, subFont, low.data(), count);
          return true;
        },
        GlyphForm::kMadeYDown, pseudoBold);
    return Status();
  }
  showRuns(
      converted,
      [&](int32_t subFont, uint32_t, uint32_t, const std::vector<uint8_t>& low) {
        if (!DefineType42SubFont(trueType, *record, index, subFont)) return false;
        DownloadType42Glyphs(kept, index, subFont, low.data(), static_cast<uint32_t>(low.size()));
        return true;
      },
      GlyphForm::kMadeYDown, pseudoBold);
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
  // The face's fonts are defined anew: slots made of them are made again.
  RemakeFontSlots();
  const int32_t index = FontIndexFromName(record->GetName());
  if (record->GetKind() == GDownloadedFontImpBase::kKindTrueTypeSecondForm &&
      face->IsKindOf(ClassId::GTTFont)) {
    auto found = state.trueType.find(index);
    if (found == state.trueType.end() ||
        !DefineType42SubFont(static_cast<GTTFont&>(*face), *record, index, 0))
      return Status();
    GPostScriptTrueTypeFont& kept = *found->second;
    for (const uint32_t glyph : kept.codes[0]) {
      if (glyph != 0) SendType42Glyph(kept, index, 0, glyph, 0);
    }
  } else if (record->GetKind() == GDownloadedFontImpBase::kKindBitmap &&
             face->IsKindOf(ClassId::GBitmapFont)) {
    DownloadType3Face(face, *record, index);
  }
  return Status();
}

void GPostScript::RemoveDownloadedFont(const RWCString& fontName) {
  if (!text_) return;
  const int32_t index = FontIndexFromName(fontName);
  if (text_->bitmaps.count(index) != 0) {
    EmptyType3Font(index);
    return;
  }
  GPostScriptTrueTypeFont* kept = FindTrueType(*text_, index);
  // Of the TrueType fonts only Type 1 ones are removed: the font cache never
  // evicts a Type 42 font, which stays for the whole job.
  if (kept == nullptr || kept->kind != GDownloadedFontImpBase::kKindTrueType) return;
  // The sub-fonts leave the printer's font directory.
  for (const auto& entry : kept->codes) {
    const std::string name = Format("/F%03d%03d", index, entry.first);
    writer_->WriteText(name + Format(" /DDL%03d%03d t1uF\r\n", index, entry.first));
    RemakeFontSlots(&name);
  }
  kept->codes.clear();
  kept->sent.clear();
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
  if (writer_->Position() != beforeTable) RemakeFontSlots();
  const std::string name =
      PsString(std::string(device.GetDeviceName().data(), device.GetDeviceName().length()) +
               Format("%03d", table, 0));
  ShowText(font, name, codes.data(), xAdvances, yAdvances, static_cast<uint32_t>(codes.size()),
           start.GetX(), start.GetY(), GlyphForm::kResident, 0);
}

void GPostScript::WriteEncodingTable(int32_t table) {
  GPostScriptTextState& state = TextState();
  if (applicationMode_ != 0 || !state.encodingsWritten.insert(table).second) return;
  writer_->WriteText(PsEncodingTable(table));
}
