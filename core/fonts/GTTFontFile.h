// A counted handle on a pooled TrueType font-file reader. A handle holds one
// use on its reader; its destructor gives the use back through the pool, which
// deletes the reader when nobody uses it any more. Reader operations run with
// the reader locked.
//
// Stored form: the root object's level, the version word, then (version 1) the
// reader's font ID and revision. A handle without a reader writes version 0
// alone, so its restore reads nothing more. Restoring takes the reader from
// the pool when the pool holds that font ID at the same or a later revision.
#pragma once

#include <cstdint>

#include "foundation/GClassIds.h"
#include "foundation/GObjectBase.h"

class GByteBuffer;
class GTTFontFileImpBase;
class GTTFontPoolBase;

class GTTFontFile : public GObjectBase {
  G_DECLARE_COLLECTABLE(GTTFontFile)
 public:
  static constexpr RWClassID kClassId = ClassId::GTTFontFile;
  static constexpr uint32_t kVersion = 1;
  static constexpr uint32_t kVersionNoReader = 0;

  GTTFontFile() = default;
  GTTFontFile(GTTFontPoolBase* pool, GTTFontFileImpBase* reader);
  // A copy keeps only the identity: it refers to no reader.
  GTTFontFile(const GTTFontFile& other);
  GTTFontFile& operator=(const GTTFontFile&) = delete;
  ~GTTFontFile() override;

  GTTFontFileImpBase* GetReader() const { return reader_; }

  int32_t HasDownloadTables(void* font);
  uint32_t GetTableLength(void* font, uint32_t index);
  uint32_t GetTable(void* font, uint32_t index, int32_t useCache, GByteBuffer** buffer);
  uint32_t CharToGlyph(void* font, int32_t vertical, uint32_t code, int32_t charset);
  int32_t GetGlyphCount(void* font, uint16_t* count);
  // Adds `device` to the reader's pending devices and registers the reader
  // with the pool; 1.
  int32_t MarkForSpool(uint32_t device);

  RWspace binaryStoreSize() const override;
  void saveGuts(RWvostream& stream) const override;
  void restoreGuts(RWvistream& stream) override;
  using GObjectBase::restoreGuts;
  using GObjectBase::saveGuts;
  int IsKindOf(RWClassID id) const override { return id == kClassId || GObjectBase::IsKindOf(id); }
  int IsSame(const GObjectBase& other) const override;

 private:
  void Detach();

  GTTFontFileImpBase* reader_ = nullptr;
  GTTFontPoolBase* pool_ = nullptr;
};
