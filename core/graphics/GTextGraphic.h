// Text graphics: GTextStringGraphic, one run of characters in one font, and
// GTextGraphic, the graphic composite that groups the runs of one text output
// call. Both carry the graphic bundle they are drawn with; GTextGraphic plays
// PlayText, GTextStringGraphic PlayTextString.
//
// A run owns its font handle, its text (a GTextString: count, character size
// 1 or 2, encoding, codes) and its escapements (a GTextEscapements: how far
// each character moves the pen in x and in y), plus the start point and the
// run's total advance. Codes and advances a creator hands over may be
// borrowed; the creator keeps them alive until the run is retained (Retain),
// after which its glyphs are prepared in the font and its codes are its own.
//
// The text classes belong to the fonts, which the graphics folder does not
// see: the operations of GTextStringGraphic that build, copy, compare, store
// or retain them are defined in core/fonts/GTextStringGraphicOperations.cpp.
// The character-set tests below need nothing of the fonts.
//
// Persisted forms, after the graphic-composite part (GTextGraphic) or the
// graphic-base part (GTextStringGraphic):
//   GTextGraphic: version word 1.
//   GTextStringGraphic: version word 1; the font, the text and the
//     escapements in the pointer form (nil when absent); the total advance
//     (uint16); start x and start y (int16). Saving first prepares the text's
//     glyphs in the font, so a stored run names glyphs the font has prepared.
#pragma once

#include <cstdint>

#include "foundation/GPoint16.h"
#include "graphics/GGraphicBase.h"
#include "graphics/GPointArray.h"

class GFontBase;
class GTextEscapements;
class GTextJustification;
class GTextString;

class GTextGraphic : public GGraphicComposite {
  G_DECLARE_COLLECTABLE(GTextGraphic)

 public:
  static constexpr RWClassID kClassId = ClassId::GTextGraphic;

  // No bundle (or the given one), no children.
  explicit GTextGraphic(const int32_t& id = 0);
  GTextGraphic(GGraphicBundle* bundle, const int32_t& id);
  // As the graphic composite: ID 0, sharing the bundle and the children.
  GTextGraphic(const GTextGraphic& other) = default;
  GTextGraphic& operator=(const GTextGraphic& other) = default;
  ~GTextGraphic() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GGraphicComposite::restoreGuts;
  using GGraphicComposite::saveGuts;
  // True for 801, 607, 602, 601 and 751.
  int IsKindOf(RWClassID classId) const override;
  // The peripheral's PlayText(this).
  int16_t Play(GPeripheralBase* peripheral) override;
};

class GTextStringGraphic : public GGraphicBase {
  G_DECLARE_COLLECTABLE(GTextStringGraphic)

 public:
  static constexpr RWClassID kClassId = ClassId::GTextStringGraphic;

  // How an encoding's bytes become characters (GetCodeKind).
  static constexpr int32_t kSingleBytes = 0;
  static constexpr int32_t kSixteenBitUnits = 1;
  static constexpr int32_t kDoubleByteSet = 2;

  // No font, text or escapements; total advance 0, start (0, 0); no bundle,
  // ID 0.
  GTextStringGraphic();
  // From positions: `count` 16-bit codes in `encoding` drawn at `positions`.
  // The font is taken over; the start point is the first position. With
  // `ownCodes` the run takes the codes over (allocated with new[]; it keeps
  // its own copy and frees the given array), otherwise it borrows them. The x
  // escapements are the differences of neighbouring x positions (the last
  // one 0), built only when some neighbours differ in x; likewise y. The
  // total advance is 0.
  GTextStringGraphic(GFontBase* font, uint16_t* codes, int32_t ownCodes, int32_t encoding,
                     const GPoint16* positions, uint16_t count, GGraphicBundle* bundle);
  // The same with the positions in a point array (its points in use; the
  // count is the array's, cut to 65535).
  GTextStringGraphic(GFontBase* font, uint16_t* codes, int32_t ownCodes, int32_t encoding,
                     const GPointArray& positions, GGraphicBundle* bundle);
  // From an encoded string of `length` units: bytes for the single-byte and
  // double-byte encodings, 16-bit units (`string` then points at uint16_t)
  // for the 16-bit ones. `advances` (null: the font measures the characters)
  // holds one value per unit; a double-byte character gets the sum of its two
  // bytes' advances. `spacing` (null: none) adds its character extra to every
  // character and its break extra to the font's break character; the total
  // advance is the sum of the resulting advances (16-bit arithmetic). The
  // escapements follow the font's escapement angle. The font is taken over;
  // the string and the advances are read here, and codes that pass unchanged
  // into the text are borrowed from `string`.
  GTextStringGraphic(GFontBase* font, int32_t encoding, const void* string, const int16_t* advances,
                     uint16_t length, const GPoint16& start, GTextJustification* spacing,
                     GGraphicBundle* bundle);
  // ID 0, sharing the bundle; the font, text and escapements copied by their
  // own copy operations (absent ones stay absent).
  GTextStringGraphic(const GTextStringGraphic& other);
  GTextStringGraphic& operator=(const GTextStringGraphic&) = delete;
  // Deletes the text, the escapements and the font.
  ~GTextStringGraphic() override;

  // The objects themselves (the run keeps them), or null.
  GFontBase* GetFont() const { return font_; }
  GTextString* GetTextString() const { return text_; }
  GTextEscapements* GetEscapements() const { return escapements_; }
  int16_t GetTotalAdvance() const { return totalAdvance_; }
  const GPoint16& GetStartPoint() const { return start_; }
  // Deletes the current font and takes `font` over.
  void SetFont(GFontBase* font);

  // 1 when the text has character size 2 and a character in a user-defined
  // range of its encoding; otherwise 0.
  int32_t HasUserDefinedCharacters() const;
  // `list`: a uint16 count followed by that many codes in ascending order. 1
  // when a character of the text equals an entry; 0 for no list, an empty list
  // or no match. The list is searched as a sorted list (the first entry not
  // below the character decides), so an unsorted list misses matches.
  int32_t ContainsAnyCharacter(const uint16_t* list) const;

  // 1, 2 or 0 (see the constants) for an encoding code: 1 and 16 are read as
  // 16-bit units, 17 to 23 as double-byte character sets, everything else as
  // single bytes.
  static int32_t GetCodeKind(int32_t encoding);
  // 1 when `byte` starts a two-byte character in the double-byte encoding
  // `encoding` (17 Shift-JIS, 18, 19 GBK, 20, 21 unified Hangul, 22 Johab,
  // 23 Big5); 0 for every other encoding.
  static int32_t IsLeadByte(int32_t encoding, uint8_t byte);
  // 1 when the 16-bit character lies in a user-defined range of `encoding`.
  static int32_t IsUserDefinedCharacter(int32_t encoding, uint16_t character);

  RWspace binaryStoreSize() const override;
  // With version word 1 the font, text, escapements and numbers are replaced
  // by the stored ones; a slot that holds another class fails the stream (a
  // font slot holding a non-font gives no font, as font restores do) and the
  // run keeps what it had.
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GGraphicBase::restoreGuts;
  using GGraphicBase::saveGuts;
  // True for 804, 602, 601 and 751.
  int IsKindOf(RWClassID classId) const override;
  // The same object; or the same class, the command parts IsSame, equal
  // total advances and start points, and font, text and escapements each the
  // same object or both present and IsSame.
  int IsSame(const GObjectBase& other) const override;
  // With a font and a text: prepares the text's glyphs in the font (mode 1
  // for a bitmap font, 2 otherwise). Then the text owns its codes.
  void Retain() override;
  // The peripheral's PlayTextString(this).
  int16_t Play(GPeripheralBase* peripheral) override;

 private:
  // Prepares the text's glyphs in the font; nothing without both.
  void PrepareGlyphs() const;

  GFontBase* font_ = nullptr;
  GTextString* text_ = nullptr;
  GTextEscapements* escapements_ = nullptr;
  int16_t totalAdvance_ = 0;
  GPoint16 start_;
};
