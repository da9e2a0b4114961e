// GBitmapFont: the handle of a bitmap font (GBitmapFontImp). It adds the
// glyph bitmap queries to the font handle.
//
// Persisted form: the GFontBase form, then uint32 version 1.
#pragma once

#include <cstdint>

#include "fonts/GGlyphCacheNode.h"
#include "graphics/GFontBase.h"

class GBitmapFontImp;
class GByteBuffer;
struct FontDescription;
struct FontRequest;

class GBitmapFont : public GFontBase {
  G_DECLARE_COLLECTABLE(GBitmapFont)

 public:
  static constexpr RWClassID kClassId = ClassId::GBitmapFont;

  GBitmapFont();
  // Builds a new GBitmapFontImp for the font and holds it.
  GBitmapFont(int32_t fontId, const FontDescription& description, const FontRequest& request,
              GCommandRecorder* owner);
  // Takes one use of `implementation`.
  GBitmapFont(GFontImpBase* implementation, GCommandRecorder* owner);
  GBitmapFont(const GBitmapFont& other);
  GBitmapFont& operator=(const GBitmapFont&) = delete;
  ~GBitmapFont() override;

  RWspace binaryStoreSize() const override;
  void saveGuts(RWvostream& stream) const override;
  void restoreGuts(RWvistream& stream) override;
  using GFontBase::restoreGuts;
  using GFontBase::saveGuts;
  int IsKindOf(RWClassID classId) const override;

  // Forwarded to the implementation; 0 when the handle holds no bitmap
  // implementation.
  virtual int32_t GetGlyphBitmap(uint16_t code, int32_t mode, GGlyphMetrics* metrics,
                                 GByteBuffer** bitmap);
  virtual int32_t GetGlyphMetrics(uint16_t code, GGlyphMetrics* metrics);

 protected:
  // The implementation as a bitmap implementation, or null.
  GBitmapFontImp* GetBitmapImplementation() const;
};
