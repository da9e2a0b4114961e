// GTTFontFileNT: the graphics driver's TrueType reader. It reads a font file
// straight from the view the engine maps for a font: whole tables and glyph
// data are handed out as buffers that borrow the view's bytes, so nothing is
// copied and no table is cached (the view stays valid while the engine keeps
// the font).
//
// The font source that the base passes to every raw operation is the
// engine's font (a FONTOBJ); a view resolver turns it into the file view (the
// mapped bytes, their size and the offset of the face in a collection). The
// text path may install a resolver of its own (SetViewResolver); without one
// the engine is asked (FONTOBJ_pvTrueTypeFontFile, FindCollectionFace; a
// collection none of whose faces carries the font's face name is read from
// its first face). A font that cannot be resolved counts as a missing
// source: every raw operation answers 0.
//
// Every read is clamped to the view: a table whose directory record points
// outside the file counts as missing, and a read that would leave the table
// or the file gives 0 (CopyTableBytes and MapTableBytes answer
// kSfntTableMissing only for a missing table).
//
// Glyph outlines come from the engine's glyph paths (FONTOBJ_cGetGlyphs),
// brought back to font units through the inverse of the font's transform,
// as the outline record below; underline and strike-out metrics from the
// engine's metrics scaled to the em height.
//
// Outline record (little-endian): a header of 5 signed 16-bit values (the
// em height of the font description in device pixels, left x, right x,
// -top y, -bottom y of the glyph's bounds in font units); per contour a
// polygon header (32-bit byte length of the contour with its records, 32-bit
// type 0, the start point as two 16.16 values), then line records (16-bit
// type 1, 16-bit count n, n points) and curve records (16-bit type 130,
// 16-bit count 3, 3 points of one cubic Bezier segment). Points are two
// 16.16 values (fraction 0), y pointing up. A path whose bounds' right or
// bottom coordinate is exactly 0 counts as empty (0).
//
// Persisted form: the base's, then a 32-bit version word 1 (read back, not
// checked).
#pragma once

#include <cstdint>

#include "fonts/GTTFontFileImpBase.h"
#include "foundation/GClassIds.h"

class GByteBuffer;

// The bytes of one font file as the engine maps them.
struct GTTFaceViewNT {
  const uint8_t* file = nullptr;
  uint32_t size = 0;
  uint32_t faceOffset = 0;  // the face's offset table in a collection, else 0
};

// Fills `view` for the engine font `font`; false when it has none.
using GTTViewResolverNT = bool (*)(void* font, GTTFaceViewNT* view);

class GTTFontFileNT : public GTTFontFileImpBase {
 public:
  static constexpr RWClassID kClassId = ClassId::GTTFontFileNT;
  // The platform-independent reader's kind (answered in kind tests only).
  static constexpr RWClassID kReaderBaseClassId = 860;
  static constexpr uint32_t kVersion = 1;
  // The answers of CopyTableBytes and MapTableBytes for a missing table.
  static constexpr uint32_t kMissing = 0xFFFFFFFFu;
  static constexpr uint8_t kLocaUnknown = 255;

  // Font ID 0: for the class factory.
  GTTFontFileNT();
  explicit GTTFontFileNT(uint32_t fontId);
  ~GTTFontFileNT() override;

  // The resolver for every reader (null: none).
  static void SetViewResolver(GTTViewResolverNT resolver);

  RWCollectable* newSpecies() const override;
  // A new reader of the same font ID; caches are not copied.
  RWCollectable* copy() const override;
  RWClassID isA() const override { return kClassId; }
  int IsKindOf(RWClassID id) const override;
  RWspace binaryStoreSize() const override;
  void saveGuts(RWvostream& stream) const override;
  void restoreGuts(RWvistream& stream) override;
  using GTTFontFileImpBase::restoreGuts;
  using GTTFontFileImpBase::saveGuts;

  // --- Raw operations of the base ---
  // Underline and strike-out position and thickness (signed, in device
  // pixels, carried in the 16-bit outputs): 1, or 0 without a source.
  int32_t GetPlatformMetrics(void* font, uint16_t* position, uint16_t* thickness) override;
  int32_t GetPlatformExtents(void* font, uint16_t* position, uint16_t* thickness) override;
  // MapTable: `length` bytes from the table's start in a borrowing buffer
  // when exactly that many are there; else 0 (and an empty owning buffer
  // without a source).
  uint32_t ReadWholeTable(void* font, uint32_t tag, GByteBuffer** buffer, uint32_t length) override;
  // ReadTableExact: `length` when CopyTableBytes copied exactly that, else 0.
  uint32_t ReadTablePart(void* font, uint32_t tag, uint32_t offset, uint8_t* destination,
                         uint32_t length) override;
  // GetTableLength: 0 for a missing table.
  uint32_t GetRawTableLength(void* font, uint32_t tag) override;
  int32_t CanCacheTables() override { return 0; }
  // GetGlyphOutline: the outline record of glyph handle `glyph` in a new
  // owning buffer (a copy goes to the glyph cache as the glyph's auxiliary
  // data when `cache` is set); its length, or 0. `fontRequest` is the
  // FontDescription whose em height heads the record.
  int32_t BuildPlatformGlyph(void* font, int32_t cache, uint32_t glyph, uint32_t code,
                             GByteBuffer** buffer, int32_t nested, int32_t charset,
                             const void* fontRequest) override;
  // GetGlyphOutlineSize: an upper bound of the record's length, or 0.
  uint32_t EstimatePlatformGlyphSize(void* font, uint32_t glyph, const void* fontRequest) override;

  // The em height in device pixels: eM22 of the font's transform times its
  // units per em, rounded; 0 without a source.
  int32_t GetEmHeight(void* font);
  // (value * em + unitsPerEm - 1) / unitsPerEm in integer division; 0 for
  // 0 units per em.
  static int16_t ScaleToDevice(int16_t value, int16_t em, uint16_t unitsPerEm);
  // The glyph's 'glyf' bytes through 'loca' in a borrowing buffer (a copy
  // goes to the glyph cache when `useCache` is set); 0 and an empty buffer for
  // an empty glyph, 0 and null for one that cannot be read.
  uint32_t GetGlyphData(void* font, int32_t useCache, uint32_t glyph,
                        GByteBuffer** buffer) override;

  // --- Table access over the view ---
  // Tag 0 is the face itself. Copies `length` bytes at `offset` of the table
  // and answers `length`; with no destination and length 0 answers the
  // table's length; length 0 at offset 0 copies the whole table. 0 without a
  // source or when the range leaves the table; kMissing for a missing table.
  uint32_t CopyTableBytes(void* font, uint32_t tag, uint32_t offset, uint8_t* destination,
                          uint32_t length);
  // Points `*pointer` at the table's bytes from `offset` on; answers `length`
  // when it is nonzero and fits in the table, else what is left of the table
  // from `offset`. 0 (and null) without a source or past the table's end;
  // kMissing for a missing table.
  uint32_t MapTableBytes(void* font, uint32_t tag, uint32_t offset, const uint8_t** pointer,
                         uint32_t length);

  uint8_t GetLocaFormat() const { return locaFormat_; }

 private:
  uint8_t locaFormat_ = kLocaUnknown;
};
