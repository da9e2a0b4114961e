// GBitmapFontImp: the implementation of a font whose glyphs the printer
// receives as bitmaps. The platform's glyph renderer (a GBitmapGlyphCache,
// owned) draws each glyph at the font's size and orientation and keeps it in
// its cache; the back ends fetch the bitmaps to download them. Simulated bold
// is asked for when the request's effective weight is above the face's
// weight.
//
// Persisted form: the GFontImpBase form, uint32 version 1, then the renderer
// in the pointer form (nil when there is none).
#pragma once

#include <cstdint>

#include "fonts/GFontImpBase.h"
#include "fonts/GGlyphCacheNode.h"

class GBitmapGlyphCache;
class GByteBuffer;

class GBitmapFontImp : public GFontImpBase {
  G_DECLARE_COLLECTABLE(GBitmapFontImp)

 public:
  static constexpr RWClassID kClassId = ClassId::GBitmapFontImp;
  // Codes RealizeRange prepares.
  static constexpr uint16_t kFirstRangeCode = 32;
  static constexpr uint16_t kLastRangeCode = 255;

  // No renderer: the state a restore starts from.
  GBitmapFontImp();
  // Gets its renderer from the installed services object (none when there is
  // no services object or it offers none).
  GBitmapFontImp(int32_t fontId, const FontDescription& description, const FontRequest& request);
  // Copies the renderer with its cache.
  GBitmapFontImp(const GBitmapFontImp& other);
  GBitmapFontImp& operator=(const GBitmapFontImp&) = delete;
  ~GBitmapFontImp() override;

  RWspace binaryStoreSize() const override;
  void saveGuts(RWvostream& stream) const override;
  void restoreGuts(RWvistream& stream) override;
  using GFontImpBase::restoreGuts;
  using GFontImpBase::saveGuts;
  int IsKindOf(RWClassID classId) const override;
  // The same class, the base's IsSame and renderers that are the same object
  // or the same by their IsSame.
  int IsSame(const GObjectBase& other) const override;

  int32_t GetDownloadKinds() const override { return kBitmapGlyphs; }
  int32_t IsDownloadable() override { return 1; }
  // Deletes its own renderer and takes the other's when `other` is a bitmap
  // implementation too; the other is left without one.
  void AdoptGlyphStore(GFontImpBase& other) override;
  // Renders the glyph into the renderer's cache; bumps the revision when the
  // cache grew. 1, or 0 without a renderer. The charset code is not used.
  int32_t RealizeGlyph(uint16_t code, int32_t charsetCode) override;
  // With kBitmapGlyphs in `kinds`: RealizeGlyph for codes 32..255, stopping
  // at the first failure (0). Otherwise nothing is done. 1 on success.
  int32_t RealizeRange(int32_t kinds, int32_t charsetCode) override;
  // The same for the characters of `text`, in the text's encoding.
  int32_t RealizeText(const GTextString& text, int32_t kinds) override;

  // The renderer's glyph bitmap (a new buffer the caller owns) and metrics;
  // mode 1 also stores the glyph in the renderer's cache (the revision then
  // grows when the cache grew). The renderer's result; 0 without a renderer.
  virtual int32_t GetGlyphBitmap(uint16_t code, int32_t mode, GGlyphMetrics* metrics,
                                 GByteBuffer** bitmap);
  // The renderer's metrics of the glyph at the font's orientation.
  virtual int32_t GetGlyphMetrics(uint16_t code, GGlyphMetrics* metrics);

  GBitmapGlyphCache* GetRenderer() const { return renderer_; }

 private:
  int32_t IsBold() const;

  GBitmapGlyphCache* renderer_ = nullptr;
};
