// GTTFont: the handle of a TrueType font (GTTFontImp). It adds the reader
// operations of the implementation to the bitmap font handle.
//
// Persisted form: the GBitmapFont form, then uint32 version 1.
#pragma once

#include <cstdint>

#include "fonts/GBitmapFont.h"
#include "rw/RWWString.h"

class GTTFontImp;

class GTTFont : public GBitmapFont {
  G_DECLARE_COLLECTABLE(GTTFont)

 public:
  static constexpr RWClassID kClassId = ClassId::GTTFont;

  GTTFont();
  // Builds a new GTTFontImp for the font (see its constructor for
  // `fileName`) and holds it.
  GTTFont(int32_t fontId, const FontDescription& description, const FontRequest& request,
          GCommandRecorder* owner, const RWWString& fileName = RWWString());
  // Takes one use of `implementation`.
  GTTFont(GFontImpBase* implementation, GCommandRecorder* owner);
  GTTFont(const GTTFont& other);
  GTTFont& operator=(const GTTFont&) = delete;
  ~GTTFont() override;

  RWspace binaryStoreSize() const override;
  void saveGuts(RWvostream& stream) const override;
  void restoreGuts(RWvistream& stream) override;
  using GBitmapFont::restoreGuts;
  using GBitmapFont::saveGuts;
  int IsKindOf(RWClassID classId) const override;

  // Forwarded to the implementation; 0 when the handle holds no TrueType
  // implementation.
  virtual uint32_t GetTable(uint32_t index, int32_t useCache, GByteBuffer** buffer);
  virtual uint32_t ReadTableBytes(uint32_t index, uint32_t offset, int32_t useCache,
                                  uint8_t* destination, uint32_t length);
  virtual uint32_t GetGlyphData(int32_t useCache, uint32_t glyph, GByteBuffer** buffer);
  virtual uint32_t GetPlatformGlyph(int32_t useCache, uint32_t glyph, uint32_t code, int32_t nested,
                                    int32_t charset, const FontDescription& description,
                                    GByteBuffer** buffer);
  virtual uint32_t EstimatePlatformGlyphSize(uint32_t glyph, const FontDescription& description);
  virtual uint32_t GetGlyphOffset(uint32_t glyph);
  virtual int32_t GetFontBox(int16_t box[4]);
  virtual uint32_t CharToGlyph(uint32_t code, int32_t charsetCode);
  virtual int32_t GetGlyphCount(uint16_t* count);
  virtual int32_t GetTypoDescender(int16_t* descender);
  virtual int32_t GetHorizontalMetrics(uint32_t glyph, uint16_t* advance, int16_t* bearing);
  virtual int32_t GetVerticalMetrics(uint32_t glyph, uint16_t* advance, int16_t* bearing);
  virtual uint32_t GetTableLength(uint32_t index);

 protected:
  // The implementation as a TrueType implementation, or null.
  GTTFontImp* GetTrueTypeImplementation() const;
};
