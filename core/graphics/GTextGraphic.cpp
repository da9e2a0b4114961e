/*
 * Implements the text composite's storage and playback, and those parts of a text run that work
 * without knowing the font's inner structure. The character-set tests are pure functions of an
 * encoding number and a code: one tells how bytes group into characters, one spots the first byte
 * of a pair, and one finds user-defined characters. They keep no state, so they can be called in
 * any order.
 */
#include "graphics/GTextGraphic.h"

#include <algorithm>
#include <initializer_list>

#include "device/GPeripheralBase.h"
#include "graphics/GFontBase.h"

G_DEFINE_COLLECTABLE(GTextGraphic)
G_DEFINE_COLLECTABLE(GTextStringGraphic)

namespace {

struct CodeRange {
  uint16_t first;
  uint16_t last;
};

// Both ends of a range are included. A 16-bit code is compared as one number, so its trail byte is
// not tested separately.
bool InRanges(uint16_t value, std::initializer_list<CodeRange> ranges) {
  for (const CodeRange& range : ranges) {
    if (value >= range.first && value <= range.last) return true;
  }
  return false;
}

// The user-defined area of the GBK-style encoding 19: rows 0xA1..0xA7 with
// trail bytes 0x40..0x7E or 0x80..0xA0, and rows 0xAA..0xAF and 0xF8..0xFE
// with trail bytes 0xA1..0xFE.
bool IsGbkUserDefined(uint16_t character) {
  // Lead and trail bytes are tested apart because the area is not one run of numbers: 0xA2A1 lies
  // between 0xA140 and 0xA7A0, yet its trail byte 0xA1 is above 0xA0, so it is rejected.
  const auto high = static_cast<uint8_t>(character >> 8);
  const auto low = static_cast<uint8_t>(character & 0xFF);
  if (high >= 0xA1 && high <= 0xA7) {
    return (low >= 0x40 && low <= 0x7E) || (low >= 0x80 && low <= 0xA0);
  }
  if ((high >= 0xAA && high <= 0xAF) || (high >= 0xF8 && high <= 0xFE)) {
    return low >= 0xA1 && low <= 0xFE;
  }
  return false;
}

}  // namespace

// GTextGraphic

GTextGraphic::GTextGraphic(const int32_t& id) : GGraphicComposite(id) {}

GTextGraphic::GTextGraphic(GGraphicBundle* bundle, const int32_t& id)
    : GGraphicComposite(bundle, id) {}

GTextGraphic::~GTextGraphic() = default;

RWspace GTextGraphic::binaryStoreSize() const { return GGraphicComposite::binaryStoreSize() + 4; }

void GTextGraphic::saveGuts(RWvostream& stream) const {
  GGraphicComposite::saveGuts(stream);
  stream << kVersion;
}

void GTextGraphic::restoreGuts(RWvistream& stream) {
  GGraphicComposite::restoreGuts(stream);
  GReadVersion(stream, kVersion);
}

int GTextGraphic::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GGraphicComposite::IsKindOf(classId);
}

int16_t GTextGraphic::Play(GPeripheralBase* peripheral) {
  return peripheral != nullptr ? peripheral->Play(this) : 0;
}

// GTextStringGraphic: the parts that need nothing of the fonts.

int32_t GTextStringGraphic::GetCodeKind(int32_t encoding) {
  if (encoding == 1 || encoding == 16) return kSixteenBitUnits;
  if (encoding >= 17 && encoding <= 23) return kDoubleByteSet;
  return kSingleBytes;
}

int32_t GTextStringGraphic::IsLeadByte(int32_t encoding, uint8_t byte) {
  switch (encoding) {
    case 17:  // Shift-JIS
      // Bytes 0xA0 to 0xDF lie between the two lead ranges and give 0; Shift-JIS uses 0xA1 to 0xDF
      // for single-byte katakana.
      return InRanges(byte, {{0x81, 0x9F}, {0xE0, 0xFC}});
    case 18:
    case 20:
      return InRanges(byte, {{0xA1, 0xFE}});
    case 19:  // GBK
    case 21:  // unified Hangul code
    case 23:  // Big5
      return InRanges(byte, {{0x81, 0xFE}});
    case 22:  // Johab
      return InRanges(byte, {{0x84, 0xF9}});
    default:
      return 0;
  }
}

int32_t GTextStringGraphic::IsUserDefinedCharacter(int32_t encoding, uint16_t character) {
  switch (encoding) {
    case 16:
      return InRanges(character, {{0xE000, 0xEDE7}});
    case 17:
      return InRanges(character, {{0xF040, 0xF9FC}});
    case 18:
      return InRanges(character, {{0x9A41, 0xA0FE}, {0xAA41, 0xAFFE}, {0xF8A1, 0xFEFE}});
    case 19:
      return IsGbkUserDefined(character);
    case 21:
      return InRanges(character, {{0xC9A1, 0xC9FE}, {0xFEA1, 0xFEFE}});
    case 23:
      return InRanges(character,
                      {{0x8140, 0x8DFE}, {0x8E40, 0xA0FE}, {0xC6A1, 0xC8FE}, {0xFA40, 0xFEFE}});
    // Encodings 20 and 22 also end here: they are double-byte sets, but no user-defined range is
    // kept for them.
    default:
      return 0;
  }
}

// Delegates to the pointer form, whose count is 16 bits wide. The cut to 65535 comes before the
// cast, because 65536 positions would otherwise become a count of 0.
GTextStringGraphic::GTextStringGraphic(GFontBase* font, uint16_t* codes, int32_t ownCodes,
                                       int32_t encoding, const GPointArray& positions,
                                       GGraphicBundle* bundle)
    : GTextStringGraphic(font, codes, ownCodes, encoding, positions.First(),
                         static_cast<uint16_t>(std::min<uint32_t>(positions.Count(), 0xFFFF)),
                         bundle) {}

void GTextStringGraphic::SetFont(GFontBase* font) {
  // Setting the font already held must do nothing: without this test the run would delete it and
  // then keep a dangling pointer. A null font deletes the current one and leaves the run without
  // any.
  if (font == font_) return;
  delete font_;
  font_ = font;
}

int GTextStringGraphic::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GGraphicBase::IsKindOf(classId);
}

int16_t GTextStringGraphic::Play(GPeripheralBase* peripheral) {
  return peripheral != nullptr ? peripheral->Play(this) : 0;
}
