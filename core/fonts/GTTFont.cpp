/*
 * Forwards TrueType queries from a font handle to the implementation object it holds, and adds one
 * version word to the stored form of the bitmap font handle. Each query first asks
 * GetTrueTypeImplementation for the object; if the handle holds none, or one of another class, the
 * query answers 0. The handle keeps no tables, glyphs or metrics of its own here. Sizing, saving
 * and restoring run the base class first and must stay in step with one another.
 */
#include "fonts/GTTFont.h"

#include "fonts/GTTFontImp.h"

G_DEFINE_COLLECTABLE(GTTFont)

GTTFont::GTTFont() = default;

GTTFont::GTTFont(int32_t fontId, const FontDescription& description, const FontRequest& request,
                 GCommandRecorder* owner, const RWWString& fileName)
    : GBitmapFont(new GTTFontImp(fontId, description, request, fileName), owner) {}

// Accepts any GFontImpBase without checking its class here; the queries below answer 0 when it is
// not a GTTFontImp.
GTTFont::GTTFont(GFontImpBase* implementation, GCommandRecorder* owner)
    : GBitmapFont(implementation, owner) {}

GTTFont::GTTFont(const GTTFont& other) = default;

GTTFont::~GTTFont() = default;

// The 4 bytes are the version word that saveGuts writes after the base part, so a field added
// there must be counted here too.
RWspace GTTFont::binaryStoreSize() const { return GBitmapFont::binaryStoreSize() + 4; }

void GTTFont::saveGuts(RWvostream& stream) const {
  GBitmapFont::saveGuts(stream);
  stream << kVersion;
}

void GTTFont::restoreGuts(RWvistream& stream) {
  GBitmapFont::restoreGuts(stream);
  // The version is read only if the base part left the stream good, since otherwise the read
  // position means nothing.
  if (stream.good()) GReadVersion(stream, kVersion);
}

int GTTFont::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GBitmapFont::IsKindOf(classId);
}

GTTFontImp* GTTFont::GetTrueTypeImplementation() const {
  GFontImpBase* implementation = GetImplementation();
  // The class ID is tested before the static_cast, which checks nothing itself and would be
  // undefined for an implementation of another class.
  return implementation != nullptr && implementation->IsKindOf(GTTFontImp::kClassId)
             ? static_cast<GTTFontImp*>(implementation)
             : nullptr;
}

uint32_t GTTFont::GetTable(uint32_t index, int32_t useCache, GByteBuffer** buffer) {
  GTTFontImp* font = GetTrueTypeImplementation();
  // The buffer pointer is cleared on this path so that a result of 0 does not leave a stale
  // pointer with the caller.
  if (font == nullptr) {
    *buffer = nullptr;
    return 0;
  }
  return font->GetTable(index, useCache, buffer);
}

uint32_t GTTFont::ReadTableBytes(uint32_t index, uint32_t offset, int32_t useCache,
                                 uint8_t* destination, uint32_t length) {
  GTTFontImp* font = GetTrueTypeImplementation();
  // Without a TrueType implementation `destination` is left untouched, so the caller must test the
  // result before using the bytes.
  return font != nullptr ? font->ReadTableBytes(index, offset, useCache, destination, length) : 0;
}

uint32_t GTTFont::GetGlyphData(int32_t useCache, uint32_t glyph, GByteBuffer** buffer) {
  GTTFontImp* font = GetTrueTypeImplementation();
  if (font == nullptr) {
    *buffer = nullptr;
    return 0;
  }
  return font->GetGlyphData(useCache, glyph, buffer);
}

uint32_t GTTFont::GetPlatformGlyph(int32_t useCache, uint32_t glyph, uint32_t code, int32_t nested,
                                   int32_t charset, const FontDescription& description,
                                   GByteBuffer** buffer) {
  GTTFontImp* font = GetTrueTypeImplementation();
  if (font == nullptr) {
    *buffer = nullptr;
    return 0;
  }
  return font->GetPlatformGlyph(useCache, glyph, code, nested, charset, description, buffer);
}

uint32_t GTTFont::EstimatePlatformGlyphSize(uint32_t glyph, const FontDescription& description) {
  GTTFontImp* font = GetTrueTypeImplementation();
  return font != nullptr ? font->EstimatePlatformGlyphSize(glyph, description) : 0;
}

uint32_t GTTFont::GetGlyphOffset(uint32_t glyph) {
  GTTFontImp* font = GetTrueTypeImplementation();
  return font != nullptr ? font->GetGlyphOffset(glyph) : 0;
}

int32_t GTTFont::GetFontBox(int16_t box[4]) {
  GTTFontImp* font = GetTrueTypeImplementation();
  return font != nullptr ? font->GetFontBox(box) : 0;
}

uint32_t GTTFont::CharToGlyph(uint32_t code, int32_t charsetCode) {
  GTTFontImp* font = GetTrueTypeImplementation();
  return font != nullptr ? font->CharToGlyph(code, charsetCode) : 0;
}

int32_t GTTFont::GetGlyphCount(uint16_t* count) {
  GTTFontImp* font = GetTrueTypeImplementation();
  return font != nullptr ? font->GetGlyphCount(count) : 0;
}

int32_t GTTFont::GetTypoDescender(int16_t* descender) {
  GTTFontImp* font = GetTrueTypeImplementation();
  return font != nullptr ? font->GetTypoDescender(descender) : 0;
}

int32_t GTTFont::GetHorizontalMetrics(uint32_t glyph, uint16_t* advance, int16_t* bearing) {
  GTTFontImp* font = GetTrueTypeImplementation();
  // When this gives 0 for want of an implementation, neither `advance` nor `bearing` has been
  // written.
  return font != nullptr ? font->GetHorizontalMetrics(glyph, advance, bearing) : 0;
}

int32_t GTTFont::GetVerticalMetrics(uint32_t glyph, uint16_t* advance, int16_t* bearing) {
  GTTFontImp* font = GetTrueTypeImplementation();
  return font != nullptr ? font->GetVerticalMetrics(glyph, advance, bearing) : 0;
}

uint32_t GTTFont::GetTableLength(uint32_t index) {
  GTTFontImp* font = GetTrueTypeImplementation();
  return font != nullptr ? font->GetTableLength(index) : 0;
}
