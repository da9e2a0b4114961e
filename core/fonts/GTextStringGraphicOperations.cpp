// The operations of the text-run command (GTextStringGraphic, declared in
// core/graphics) that build, copy, compare, store or retain its text string
// and escapements, which belong to the fonts.
#include <algorithm>
#include <memory>

#include "fonts/GTextEscapements.h"
#include "fonts/GTextString.h"
#include "graphics/GFontBase.h"
#include "graphics/GTextGraphic.h"

namespace {

template <typename T>
T* CopyOf(const T* object) {
  return object != nullptr ? static_cast<T*>(object->copy()) : nullptr;
}

// Either the same object, or both present and IsSame.
bool IsSameOrBothSame(const GObjectBase* mine, const GObjectBase* theirs) {
  if (mine == theirs) return true;
  return mine != nullptr && theirs != nullptr && mine->IsSame(*theirs);
}

// The escapement array along one axis of `count` positions: the difference
// to the next position, 0 for the last; null when the coordinate never
// changes.
GEscapementArray* PositionDeltas(const GPoint16* positions, uint16_t count, bool alongX) {
  auto coordinate = [&](uint16_t i) { return alongX ? positions[i].GetX() : positions[i].GetY(); };
  bool changes = false;
  // Stops at the first change. No positions or a single one cannot change, so counts of 0 and 1
  // also give null.
  for (uint16_t i = 1; i < count && !changes; ++i) changes = coordinate(i) != coordinate(i - 1);
  if (!changes) return nullptr;
  // The constructor fills in zeros, and the loop below leaves the last one alone because it has no
  // next position. Coordinates 10, 25, 45 give 15, 20, 0.
  auto* deltas = new GEscapementArray(count);
  for (uint16_t i = 0; i + 1 < count; ++i) {
    deltas->Set(i, static_cast<int16_t>(coordinate(i + 1) - coordinate(i)));
  }
  return deltas;
}

// The characters of an encoded string and their advances.
struct DecodedRun {
  std::unique_ptr<GCharArray> characters;
  // Characters after decoding, not bytes given: a pair counts once.
  uint16_t count = 0;
  // Has to agree with the element size of `characters`, as GTextString reads 0 for every code when
  // the two differ.
  int32_t charSize = 1;
  // Given advances (borrowed, one per character) or rebuilt ones (owned);
  // empty when none were given.
  GEscapementArray advances;
  // Kept apart from `advances`, because an array given with length 0 looks the same as none.
  bool advancesGiven = false;
};

DecodedRun DecodeSingleBytes(const uint8_t* bytes, const int16_t* advances, uint16_t length) {
  DecodedRun run;
  // Borrows the caller's bytes; they have to live until Retain makes the text own its codes.
  run.characters = std::make_unique<GCharArray>(bytes, length);
  run.count = length;
  if (advances != nullptr) {
    // The array assignment copies the values, so spacing added later changes the run's own copy
    // and not the caller's array.
    run.advances = GEscapementArray(advances, length);
    run.advancesGiven = true;
  }
  return run;
}

// 16-bit units: bytes when every unit fits in one, else the units borrowed.
DecodedRun DecodeSixteenBitUnits(const uint16_t* units, const int16_t* advances, uint16_t length) {
  // Also true for an empty run, which therefore becomes size 1. Units 0x41, 0x42 are stored as two
  // bytes; 0x41, 0x3042 stay 16-bit and borrowed.
  const bool narrow =
      std::all_of(units, units + length, [](uint16_t unit) { return unit <= 0xFF; });
  DecodedRun run;
  run.count = length;
  if (narrow) {
    run.characters.reset(GCharArray::NewOwned(length, 1));
    if (uint8_t* bytes = run.characters != nullptr ? run.characters->MutableBytes() : nullptr) {
      for (uint16_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(units[i]);
    }
  } else {
    run.characters = std::make_unique<GCharArray>(units, length);
    run.charSize = 2;
  }
  if (advances != nullptr) {
    run.advances = GEscapementArray(advances, length);
    run.advancesGiven = true;
  }
  return run;
}

// A double-byte character set: a lead byte with a byte after it makes one
// character (lead x 256 + trail); every other byte stands alone, a lead byte
// at the end included.
DecodedRun DecodeDoubleBytes(int32_t encoding, const uint8_t* bytes, const int16_t* advances,
                             uint16_t length) {
  auto isPairAt = [&](uint32_t i) {
    return i + 1 < length && GTextStringGraphic::IsLeadByte(encoding, bytes[i]) != 0;
  };
  uint16_t count = 0;
  bool anyPair = false;
  // The first pass counts characters so that the arrays can be sized. The second pass has to step
  // in the same way, by isPairAt, or its index would no longer fit that count. A plain byte, a
  // pair and a lead byte at the end make 3 characters from 4 bytes.
  for (uint32_t i = 0; i < length; ++count) {
    const bool pair = isPairAt(i);
    anyPair = anyPair || pair;
    i += pair ? 2 : 1;
  }
  if (!anyPair) return DecodeSingleBytes(bytes, advances, length);

  DecodedRun run;
  run.count = count;
  run.charSize = 2;
  run.characters.reset(GCharArray::NewOwned(count, 2));
  uint16_t* codes = run.characters != nullptr ? run.characters->MutableCodes() : nullptr;
  if (advances != nullptr) {
    run.advances = GEscapementArray(count);
    run.advancesGiven = true;
  }
  uint32_t character = 0;
  for (uint32_t i = 0; i < length; ++character) {
    const bool pair = isPairAt(i);
    if (codes != nullptr) {
      // A lead byte 0x82 followed by 0xA0 becomes 0x82A0.
      codes[character] = pair ? static_cast<uint16_t>(bytes[i] << 8 | bytes[i + 1]) : bytes[i];
    }
    if (advances != nullptr) {
      // Advances come one per byte, so a pair gets the sum of its two: 6 and 6 become 12.
      run.advances.Set(character, static_cast<int16_t>(advances[i] + (pair ? advances[i + 1] : 0)));
    }
    i += pair ? 2 : 1;
  }
  return run;
}

// Adds the spacing object's extras to the advances (its break extra to the
// font's break character, its character extra to every other character) and
// returns the sum of the advances in 16-bit arithmetic.
int16_t ApplyCharacterSpacing(GTextJustification* spacing, GFontBase* font, const GTextString& text,
                              GEscapementArray& advances) {
  const uint16_t count = text.GetLength();
  // Each character asks for one extra, in run order, and asking changes the steppers in `spacing`,
  // so a second pass over the same run could give other extras.
  if (spacing != nullptr && spacing->IsTextOffsetActive() != 0) {
    // Without a font there is no break character to compare with, so every character gets the
    // character extra.
    const bool hasBreak = font != nullptr;
    const uint16_t breakChar = hasBreak ? font->GetBreakChar() : 0;
    for (uint16_t i = 0; i < count; ++i) {
      const bool isBreak = hasBreak && text.GetCharAt(i) == breakChar;
      const int16_t extra = isBreak ? spacing->NextBreakExtra() : spacing->NextCharacterExtra();
      advances.Set(i, static_cast<int16_t>(advances.Get(i) + extra));
    }
  }
  // The sum wraps at 16 bits: advances of 30000 and 10000 add up to 40000, which is returned as
  // -25536.
  uint16_t total = 0;
  for (uint16_t i = 0; i < count; ++i) total = static_cast<uint16_t>(total + advances.Get(i));
  return static_cast<int16_t>(total);
}

}  // namespace

GTextStringGraphic::GTextStringGraphic() = default;

GTextStringGraphic::GTextStringGraphic(GFontBase* font, uint16_t* codes, int32_t ownCodes,
                                       int32_t encoding, const GPoint16* positions, uint16_t count,
                                       GGraphicBundle* bundle)
    : GGraphicBase(bundle, 0), font_(font) {
  // A count of 0 from here on keeps the positions from being read and makes the text and
  // escapements empty.
  if (codes == nullptr) count = 0;
  if (positions != nullptr && count != 0) start_ = positions[0];
  GCharArray* characters = nullptr;
  if (ownCodes != 0) {
    characters = GCharArray::NewOwned(count, 2);
    if (characters != nullptr && count != 0) {
      std::copy_n(codes, count, characters->MutableCodes());
    }
    // With `ownCodes` set the array passes to this constructor, which frees it after copying, so
    // it has to come from new[]. The copy is needed because GCharArray keeps its own storage as
    // bytes.
    delete[] codes;
  } else {
    // Only borrowed: the codes have to outlive this command or stay until Retain copies them.
    characters = new GCharArray(codes, count);
  }
  text_ = new GTextString(characters, count, 2, encoding);
  // A null array means no movement along that axis; without positions both are null, but the count
  // is still recorded.
  GEscapementArray* x = positions != nullptr ? PositionDeltas(positions, count, true) : nullptr;
  GEscapementArray* y = positions != nullptr ? PositionDeltas(positions, count, false) : nullptr;
  escapements_ = new GTextEscapements(x, y, count);
}

GTextStringGraphic::GTextStringGraphic(GFontBase* font, int32_t encoding, const void* string,
                                       const int16_t* advances, uint16_t length,
                                       const GPoint16& start, GTextJustification* spacing,
                                       GGraphicBundle* bundle)
    : GGraphicBase(bundle, 0), font_(font), start_(start) {
  if (string == nullptr) length = 0;
  const auto* bytes = static_cast<const uint8_t*>(string);
  DecodedRun run;
  switch (GetCodeKind(encoding)) {
    case kSixteenBitUnits:
      run = DecodeSixteenBitUnits(static_cast<const uint16_t*>(string), advances, length);
      break;
    case kDoubleByteSet:
      run = DecodeDoubleBytes(encoding, bytes, advances, length);
      break;
    default:
      run = DecodeSingleBytes(bytes, advances, length);
      break;
  }
  text_ = new GTextString(run.characters.release(), run.count, run.charSize, encoding);
  // Without given advances the font measures the text just built; if there is no font either, they
  // stay 0.
  if (!run.advancesGiven) {
    run.advances = GEscapementArray(run.count);
    if (font_ != nullptr) font_->GetTextWidths(*text_, run.advances);
  }
  // Spacing has to go in before the escapements are built, since they are computed once from these
  // advances.
  totalAdvance_ = ApplyCharacterSpacing(spacing, font_, *text_, run.advances);
  const GAngle angle = font_ != nullptr ? font_->GetEscapement() : GAngle();
  escapements_ = new GTextEscapements(angle, run.advances.GetData(), run.count);
}

GTextStringGraphic::GTextStringGraphic(const GTextStringGraphic& other)
    : GGraphicBase(other),
      font_(CopyOf(other.font_)),
      text_(CopyOf(other.text_)),
      escapements_(CopyOf(other.escapements_)),
      totalAdvance_(other.totalAdvance_),
      start_(other.start_) {}

// The font is deleted too: the command owns the font pointer it was given.
GTextStringGraphic::~GTextStringGraphic() {
  delete text_;
  delete escapements_;
  delete font_;
}

void GTextStringGraphic::PrepareGlyphs() const {
  if (font_ == nullptr || text_ == nullptr) return;
  const int32_t mode = font_->GetFontKind() == GFontBase::kBitmapFont ? 1 : 2;
  font_->RealizeTextGlyphs(*text_, mode);
}

// Turns borrowed codes into the text's own, which a command needs before it can outlive the
// caller's buffer.
void GTextStringGraphic::Retain() {
  PrepareGlyphs();
  if (text_ != nullptr) text_->MakeOwned();
}

int32_t GTextStringGraphic::HasUserDefinedCharacters() const {
  if (text_ == nullptr || text_->GetCharSize() != 2) return 0;
  for (uint32_t i = 0; i < text_->GetLength(); ++i) {
    if (IsUserDefinedCharacter(text_->GetEncoding(), text_->GetCharAt(i)) != 0) return 1;
  }
  return 0;
}

int32_t GTextStringGraphic::ContainsAnyCharacter(const uint16_t* list) const {
  if (list == nullptr || list[0] == 0 || text_ == nullptr) return 0;
  // The first element is the number of entries after it, and these have to be in ascending order
  // for the binary search, as in 3, 0x20, 0x41, 0x3042.
  const uint16_t* first = list + 1;
  const uint16_t* last = first + list[0];
  for (uint32_t i = 0; i < text_->GetLength(); ++i) {
    const uint16_t character = text_->GetCharAt(i);
    const uint16_t* entry = std::lower_bound(first, last, character);
    if (entry != last && *entry == character) return 1;
  }
  return 0;
}

RWspace GTextStringGraphic::binaryStoreSize() const {
  return GGraphicBase::binaryStoreSize() + 4 + rwStoreSizeOf(font_) + rwStoreSizeOf(text_) +
         rwStoreSizeOf(escapements_) + 2 + 4;
}

void GTextStringGraphic::saveGuts(RWvostream& stream) const {
  // The font realizes this run's glyphs before it is written to the stream below.
  PrepareGlyphs();
  GGraphicBase::saveGuts(stream);
  stream << kVersion << static_cast<const RWCollectable*>(font_)
         << static_cast<const RWCollectable*>(text_)
         << static_cast<const RWCollectable*>(escapements_) << static_cast<uint16_t>(totalAdvance_)
         << start_.GetX() << start_.GetY();
}

void GTextStringGraphic::restoreGuts(RWvistream& stream) {
  GGraphicBase::restoreGuts(stream);
  if (!GReadVersion(stream, kVersion)) return;
  GFontBase* font = nullptr;
  GTextString* text = nullptr;
  GTextEscapements* escapements = nullptr;
  stream >> font;
  // Each object is read only while the stream is good, in the order saveGuts writes them. Objects
  // not reached stay null, so the failure branch below can delete all three.
  if (stream.good()) GRestoreOwned(stream, text);
  if (stream.good()) GRestoreOwned(stream, escapements);
  uint16_t totalAdvance = 0;
  int16_t x = 0;
  int16_t y = 0;
  stream >> totalAdvance >> x >> y;
  if (!stream.good()) {
    delete font;
    delete text;
    delete escapements;
    return;
  }
  SetFont(font);
  delete text_;
  text_ = text;
  delete escapements_;
  escapements_ = escapements;
  totalAdvance_ = static_cast<int16_t>(totalAdvance);
  start_.Set(x, y);
}

int GTextStringGraphic::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  if (!IsSameCommand(other)) return 0;
  const auto& run = static_cast<const GTextStringGraphic&>(other);
  return run.totalAdvance_ == totalAdvance_ && run.start_ == start_ &&
         IsSameOrBothSame(font_, run.font_) && IsSameOrBothSame(text_, run.text_) &&
         IsSameOrBothSame(escapements_, run.escapements_);
}
