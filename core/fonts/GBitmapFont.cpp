/*
 * Gives callers a font handle whose glyph queries are passed to the bitmap implementation held by
 * the base class. The handle adds no data fields of its own, so storing it adds just a version
 * word. Both queries first check the kind of the held implementation and answer 0 if it does not
 * fit.
 */
#include "fonts/GBitmapFont.h"

#include "fonts/GBitmapFontImp.h"

G_DEFINE_COLLECTABLE(GBitmapFont)

GBitmapFont::GBitmapFont() = default;

GBitmapFont::GBitmapFont(int32_t fontId, const FontDescription& description,
                         const FontRequest& request, GCommandRecorder* owner)
    : GFontBase(new GBitmapFontImp(fontId, description, request), owner) {}

GBitmapFont::GBitmapFont(GFontImpBase* implementation, GCommandRecorder* owner)
    : GFontBase(implementation, owner) {}

GBitmapFont::GBitmapFont(const GBitmapFont& other) = default;

GBitmapFont::~GBitmapFont() = default;

RWspace GBitmapFont::binaryStoreSize() const { return GFontBase::binaryStoreSize() + 4; }

void GBitmapFont::saveGuts(RWvostream& stream) const {
  GFontBase::saveGuts(stream);
  stream << kVersion;
}

void GBitmapFont::restoreGuts(RWvistream& stream) {
  GFontBase::restoreGuts(stream);
  // The version is read to move the stream past its word; no fields follow it, so the result is
  // not needed here.
  if (stream.good()) GReadVersion(stream, kVersion);
}

int GBitmapFont::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GFontBase::IsKindOf(classId);
}

// The class check comes before the static cast, since the base can hold another kind of
// implementation or none. Classes derived from GBitmapFontImp pass too.
GBitmapFontImp* GBitmapFont::GetBitmapImplementation() const {
  GFontImpBase* implementation = GetImplementation();
  return implementation != nullptr && implementation->IsKindOf(GBitmapFontImp::kClassId)
             ? static_cast<GBitmapFontImp*>(implementation)
             : nullptr;
}

// Without a bitmap implementation, `metrics` and `bitmap` are left untouched, so a caller must
// test for 0 before using them.
int32_t GBitmapFont::GetGlyphBitmap(uint16_t code, int32_t mode, GGlyphMetrics* metrics,
                                    GByteBuffer** bitmap) {
  GBitmapFontImp* implementation = GetBitmapImplementation();
  return implementation != nullptr ? implementation->GetGlyphBitmap(code, mode, metrics, bitmap)
                                   : 0;
}

int32_t GBitmapFont::GetGlyphMetrics(uint16_t code, GGlyphMetrics* metrics) {
  GBitmapFontImp* implementation = GetBitmapImplementation();
  return implementation != nullptr ? implementation->GetGlyphMetrics(code, metrics) : 0;
}
