// GTTFontImp: the implementation of a TrueType font. It is a bitmap font too
// (glyph bitmaps come from the inherited renderer) and adds a handle on the
// font's pooled TrueType file reader (GTTFontFile, owned), through which the
// back ends read tables and glyph data for an outline download. Every reader
// operation runs with the reader locked and passes the font ID as the
// platform's font.
//
// Realizing a glyph here loads it (with its components) into the reader's
// caches instead of rendering a bitmap; RealizeRange and RealizeText try
// every character and report a failure in their result.
//
// Persisted form: the GBitmapFontImp form, uint32 version 1, then the
// font-file handle in the pointer form (nil when there is none).
#pragma once

#include <cstdint>

#include "fonts/GBitmapFontImp.h"
#include "rw/RWWString.h"

class GTTFontFile;

class GTTFontImp : public GBitmapFontImp {
  G_DECLARE_COLLECTABLE(GTTFontImp)

 public:
  static constexpr RWClassID kClassId = ClassId::GTTFontImp;

  // No font file: the state a restore starts from.
  GTTFontImp();
  // Takes a handle on the pool's reader for `fontId`. Where the platform
  // pool does not know the font by its ID alone (user mode), `fileName`
  // names the font file the reader is made from. Without a reader the font
  // cannot be downloaded as TrueType data.
  GTTFontImp(int32_t fontId, const FontDescription& description, const FontRequest& request,
             const RWWString& fileName = RWWString());
  // Takes `file`, a handle the platform pool has already opened for the
  // font (null: the font cannot be downloaded as TrueType data).
  GTTFontImp(int32_t fontId, const FontDescription& description, const FontRequest& request,
             GTTFontFile* file);
  // Shares the other's reader through a new handle.
  GTTFontImp(const GTTFontImp& other);
  GTTFontImp& operator=(const GTTFontImp&) = delete;
  // Deletes the handle, which gives the reader back to the pool.
  ~GTTFontImp() override;

  RWspace binaryStoreSize() const override;
  void saveGuts(RWvostream& stream) const override;
  void restoreGuts(RWvistream& stream) override;
  using GBitmapFontImp::restoreGuts;
  using GBitmapFontImp::saveGuts;
  int IsKindOf(RWClassID classId) const override;
  // The same class, the bitmap implementation's IsSame and font files that
  // are the same object or the same by their IsSame.
  int IsSame(const GObjectBase& other) const override;

  int32_t GetDownloadKinds() const override { return kBitmapGlyphs | kTrueTypeData; }
  // 1 when the file has every table a download needs.
  int32_t IsDownloadable() override;
  // Also marks the font file for the device's spool file.
  void MarkForSaving(uint32_t deviceHandle) override;
  // The reader's two platform metric queries; they write *a and *b.
  int32_t QueryMetricsA(uint16_t* a, uint16_t* b) override;
  int32_t QueryMetricsB(uint16_t* a, uint16_t* b) override;
  // Loads the reader's preload tables; 1 when that worked.
  int32_t IsRealizable() override;
  // Loads the glyph of `code` into the reader's caches: the charset code
  // asks for the platform's own glyph form, the request's word A selects the
  // reader's character set, and the description goes with it as the
  // platform's font request. Nonzero on success.
  int32_t RealizeGlyph(uint16_t code, int32_t charsetCode) override;
  // With kTrueTypeData in `kinds`: RealizeGlyph for every code 32..255; 1
  // when all succeeded. Otherwise nothing is done and the result is 1.
  int32_t RealizeRange(int32_t kinds, int32_t charsetCode) override;
  // The same for the characters of `text`, in the text's encoding.
  int32_t RealizeText(const GTextString& text, int32_t kinds) override;

  // Reader operations for this font (0 without a reader).
  uint32_t GetTable(uint32_t index, int32_t useCache, GByteBuffer** buffer);
  uint32_t ReadTableBytes(uint32_t index, uint32_t offset, int32_t useCache, uint8_t* destination,
                          uint32_t length);
  uint32_t GetGlyphData(int32_t useCache, uint32_t glyph, GByteBuffer** buffer);
  // The platform form of a glyph: the cached one when there is one, else
  // built by the platform (and cached when `useCache` is set). `description`
  // is passed on as a copy. The byte count (0 when none).
  uint32_t GetPlatformGlyph(int32_t useCache, uint32_t glyph, uint32_t code, int32_t nested,
                            int32_t charset, const FontDescription& description,
                            GByteBuffer** buffer);
  uint32_t EstimatePlatformGlyphSize(uint32_t glyph, const FontDescription& description);
  uint32_t GetGlyphOffset(uint32_t glyph);
  int32_t GetFontBox(int16_t box[4]);
  // The glyph index of `code` in `charsetCode`, with the vertical forms for
  // a vertical face; 0 when it cannot be mapped.
  uint32_t CharToGlyph(uint32_t code, int32_t charsetCode);
  int32_t GetGlyphCount(uint16_t* count);
  int32_t GetTypoDescender(int16_t* descender);
  int32_t GetHorizontalMetrics(uint32_t glyph, uint16_t* advance, int16_t* bearing);
  int32_t GetVerticalMetrics(uint32_t glyph, uint16_t* advance, int16_t* bearing);
  uint32_t GetTableLength(uint32_t index);

  GTTFontFile* GetFontFile() const { return fontFile_; }

 private:
  // The platform's font for the reader: the font ID.
  void* PlatformFont() const;

  GTTFontFile* fontFile_ = nullptr;
};
